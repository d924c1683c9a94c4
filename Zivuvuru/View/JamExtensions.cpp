/*
 * Gives a shell folder list the pane's behaviour: key handling, rule colours, view settings kept
 * as text, navigation, selection, clipboard and delete. Sort order, columns and grouping are read
 * and written through fViewState; keys enter at FilterKey, where shortcuts are asked before the
 * fixed table of JamKeyFilterAction. Cut, copy and paste share one file-wide CutSource, which
 * remembers whose rows carry the cut marks. Paste and delete offer the work to fOwner where there
 * is one and fall back to the shell's verbs. Calls that may destroy the view are bracketed by
 * AliveToken: take it before, test it after, and touch no member once it is false.
 */
#include "Zivuvuru/View/JamExtensions.h"

#include <commctrl.h>
#include <propsys.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>

#include "Color/Collection.h"
#include "Common/CommandLine.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/DataObject.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/View/Clipboard.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/View/FileOperationRules.h"
#include "Zivuvuru/View/BrowseRules.h"
#include "Zivuvuru/View/ViewStateText.h"

namespace
{

// Sets a view that lacks the needed interface apart from one whose call failed: the column methods
// then leave without a log line, the grouping methods log another text.
bool IsNoInterface(HRESULT hr)
{
    return hr == E_NOINTERFACE;
}

// The view that last cut items to the clipboard, and its list control then (the marks live there).
struct TCutSource
{
    // Only compared with other views, never followed, so it needs no lifetime of its own.
    const TJamSystemShellView *View = nullptr;
    HWND List = nullptr;
};
// One for the whole program, like the clipboard it describes. Both members are null while no view
// has marked a cut.
TCutSource CutSource;

void ForgetCutSource(const TJamSystemShellView *view)
{
    // Another view's cut stays: only the source itself may withdraw its record.
    if (CutSource.View == view)
        CutSource = {};
}

void ClearCutMarks(HWND list)
{
    // The handle may be a remembered one whose window has gone since.
    if (!list || !IsWindow(list))
        return;
    LVITEMW item{};
    item.stateMask = LVIS_CUT;
    item.state = 0;
    // Item -1 applies the change to all rows at once; state 0 under the LVIS_CUT mask clears that
    // bit and leaves selection and focus alone.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

// The whole block of format, copied while the clipboard is open; empty when there is none.
std::vector<uint8_t> ClipboardBlock(UINT format, const wchar_t *tag)
{
    std::vector<uint8_t> out;
    // Asked before the clipboard is opened, so an absent format costs no open and logs no failure.
    if (!format || !IsClipboardFormatAvailable(format))
        return out;
    Ui::TOpenedClipboard clipboard;
    if (!clipboard)
    {
        XLog::Error(tag, L"Clipboard.Open fail", {}, GetLastError());
        return out;
    }
    HANDLE data = GetClipboardData(format);
    if (!data)
        return out;
    // The size of the memory block, which may exceed what was stored in it: callers must accept
    // extra bytes at the end.
    const SIZE_T size = GlobalSize(data);
    const void *bytes = size ? GlobalLock(data) : nullptr;
    if (!bytes)
        return out;
    // Copied before the unlock, because the memory belongs to the clipboard and may go once that
    // is closed.
    out.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + size);
    GlobalUnlock(data);
    return out;
}

// Folds case through Windows rather than the C runtime, so letters beyond ASCII compare without
// regard to case too.
std::wstring LowerText(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The name after the last "\\" or ":" of a path that holds a "\\" at its third character or later
// (a network or long path begins with two more).
std::wstring NameOfPath(const std::wstring &path)
{
    // "C:\a\b.txt" has its last backslash at 4 and gives "b.txt". "\\server" has it at 1 and comes
    // back whole. "C:\" gives an empty name, which IndexOf treats as not found.
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos || slash < 2)
        return path;
    const size_t last = path.find_last_of(L"\\:");
    return path.substr(last + 1);
}

std::wstring WithoutExtension(const std::wstring &name)
{
    // "a.tar.gz" gives "a.tar"; ".profile" stays whole, since a dot at position 0 starts the name.
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsServerPath(const std::wstring &path)
{
    // Two backslashes in all, both at the front: "\\server" passes, while "\\server\share" has
    // three and does not.
    return path.size() > 2 && path.compare(0, 2, L"\\\\") == 0 && std::count(path.begin(), path.end(), L'\\') == 2;
}

bool SameIdList(PCIDLIST_ABSOLUTE idList, int csidl)
{
    PIDLIST_ABSOLUTE special = nullptr;
    // A folder this system cannot name counts as different, so the caller simply goes on to its
    // next candidate.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &special)) || !special)
        return false;
    const bool same = Shl::IdListsEqual(idList, special);
    CoTaskMemFree(special);
    return same;
}

} // namespace

// A plain table without side effects: it names the action, and RunKeyAction carries it out.
// FilterKey asks it only after every shortcut has had its chance.
TJamKeyAction JamKeyFilterAction(WORD key, unsigned shift)
{
    // Drops the mouse buttons and other state bits, so that none compares as a key without
    // modifiers even while a button is down.
    const unsigned mods = shift & (Ui::ssShift | Ui::ssCtrl | Ui::ssAlt);
    const bool none = mods == 0;
    const bool shiftOnly = mods == Ui::ssShift;
    switch (key)
    {
    case VK_BACK:
        return none ? TJamKeyAction::kaBackspace : TJamKeyAction::kaSwallow;
    case VK_RETURN:
        return none ? TJamKeyAction::kaEnter : TJamKeyAction::kaSwallow;
    case VK_ESCAPE:
        return none ? TJamKeyAction::kaPass : TJamKeyAction::kaSwallow;
    case VK_LEFT:
    case VK_RIGHT:
        // Shift+Left and Shift+Right extend the selection in the list itself; with Ctrl or Alt
        // they are kept from it.
        return none || shiftOnly ? TJamKeyAction::kaPass : TJamKeyAction::kaSwallow;
    case VK_UP:
        return none ? TJamKeyAction::kaUp : shiftOnly ? TJamKeyAction::kaShiftUp : TJamKeyAction::kaSwallow;
    case VK_DOWN:
        return none ? TJamKeyAction::kaDown : shiftOnly ? TJamKeyAction::kaShiftDown : TJamKeyAction::kaSwallow;
    case VK_DELETE:
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case VK_F2:
    case VK_F5:
        // Swallowed whatever modifiers are held. A shortcut bound to one of these keys was already
        // taken in FilterKey; what arrives here must not set off the shell's own delete,
        // clipboard, rename or refresh.
        return TJamKeyAction::kaSwallow;
    default:
        return TJamKeyAction::kaPass;
    }
}

// Picks the row to focus once rows have gone, -1 for none. Row 1 with 5 rows left stays 1, where
// the next item has moved up.
int JamRowAfterDelete(int row, int countAfter)
{
    if (countAfter <= 0 || row < 0)
        return -1;
    const int target = row < countAfter - 1 ? row : row - 1;
    // A delete of many rows can leave the old row far past the end: row 9 with 5 rows left becomes
    // 8, then is capped at 4.
    return target >= 0 ? std::min(target, countAfter - 1) : -1;
}

TJamSystemShellView::TJamSystemShellView(Ui::TComponent *owner)
    : Shl::TShellListView(owner), fViewState(std::make_unique<TShellListViewState>(*this))
{
    // The handlers hold this; they are set here once, so any later assignment to OnRowColors
    // replaces the rule colours.
    OnRowColors = [this](int row, COLORREF &text, COLORREF &back) { return RuleColors(row, text, back); };
    // The shell view opens a folder row by itself: the pane hears of the change beforehand.
    OnListDblClick = [this](Ui::TComponent *) { CheckPathChanging(); };
}

TJamSystemShellView::~TJamSystemShellView()
{
    // A view created later at the same address would otherwise pass for the source of this cut.
    ForgetCutSource(this);
}

namespace
{
// The raw bytes of an ID list, terminator included, as a key for comparing and looking up. The
// length is given explicitly because the bytes may hold zeros. A null list gives an empty key.
std::string IdListBytes(LPCITEMIDLIST idList)
{
    return idList ? std::string(reinterpret_cast<const char *>(idList), ILGetSize(idList)) : std::string();
}
} // namespace

// Finds a row's colours by the colour rules, from a cache kept per folder since painting asks
// again and again. Returns false, with text and back untouched, when no rule matches.
bool TJamSystemShellView::RuleColors(int row, COLORREF &text, COLORREF &back)
{
    if (!IsColorFilterEnabled)
        return false;
    Shl::Pidl item = ItemIdList(row);
    std::string itemKey;
    if (item)
    {
        std::string folder = IdListBytes(IdList());
        const uint64_t generation = ColorFiltersGeneration();
        // Reaching this count empties the whole cache, which bounds its memory in a folder whose
        // items keep changing.
        constexpr size_t MaxKept = 100000;
        // Each of these invalidates every entry: item keys mean something only within their
        // folder, the rules have a generation number, and ShowExtensions decides which text the
        // rules are matched against.
        if (ruleColors_.Folder != folder || ruleColors_.Generation != generation ||
            ruleColors_.ShowExtensions != ShowExtensions || ruleColors_.Items.size() >= MaxKept)
        {
            ruleColors_.Items.clear();
            ruleColors_.Folder = std::move(folder);
            ruleColors_.Generation = generation;
            ruleColors_.ShowExtensions = ShowExtensions;
        }
        // The item's own ID, not its row number, so sorting or filtering the list does not mix up
        // colours.
        itemKey = IdListBytes(ILFindLastID(item.Get()));
    }
    TRuleColorsCache::Entry entry;
    // An empty key means the row gave no ID list. Such a row is never looked up or stored, but
    // worked out each time.
    if (auto it = ruleColors_.Items.find(itemKey); !itemKey.empty() && it != ruleColors_.Items.end())
        entry = it->second;
    else
    {
        std::wstring key;
        if (ShowExtensions)
        {
            // While the row is painted the list has just had its text from the view.
            std::optional<std::wstring> painted = TextPaintedFor(row);
            // The painted text saves a second request to the list. With extensions shown it is
            // enough for the rules; otherwise key stays empty and the path below is used.
            key = (painted ? std::move(*painted) : ItemText(row)).substr(0, MAX_PATH);
        }
        if (key.empty())
        {
            wchar_t path[MAX_PATH] = {};
            if (item && SHGetPathFromIDListW(item.Get(), path))
                key = path;
        }
        entry.Text = ColorNotSet;
        entry.Back = ColorNotSet;
        // The outcome is cached even when no rule matches, so that plain rows, too, are looked up
        // only once.
        entry.Found = !key.empty() && GetColorsForFile(key, entry.Text, entry.Back);
        if (!itemKey.empty())
            ruleColors_.Items.emplace(std::move(itemKey), entry);
    }
    if (!entry.Found)
        return false;
    if (entry.Text != ColorNotSet)
        text = entry.Text;
    // A rule may set only one colour. Without a back colour of its own the row takes the view's
    // background, unless that is CLR_DEFAULT; then the caller's value stays.
    if (entry.Back != ColorNotSet)
        back = entry.Back;
    else if (BackgroundColor() != CLR_DEFAULT)
        back = BackgroundColor();
    return true;
}

void TJamSystemShellView::SetViewState(std::unique_ptr<IShellViewState> state)
{
    // The view owns the state it is given, and the former one is destroyed here.
    fViewState = std::move(state);
}

// Folds view mode and icon size into one code. No value means the mode could not be read, which
// callers must keep apart from any real style.
std::optional<int> TJamSystemShellView::CurrentViewStyle()
{
    if (!fViewState)
        return std::nullopt;
    int style, iconSize;
    const HRESULT hr = fViewState->GetViewMode(style, iconSize);
    if (FAILED(hr))
    {
        XLog::Error(L"TJamSystemShellView.CurrentViewStyle", L"GetViewMode fail", XLog::HResultText(hr),
                    GetLastError());
        return std::nullopt;
    }
    return ViewStyleCode(style, iconSize);
}

bool TJamSystemShellView::IsDetailsView()
{
    int style, iconSize;
    return SUCCEEDED(fViewState->GetViewMode(style, iconSize)) && style == JamViewMode::vmDetails;
}

// Reads the first sort column as text, in the form SetSortColumn accepts. Further sort columns are
// not kept.
std::optional<std::wstring> TJamSystemShellView::SortColumn()
{
    static constexpr wchar_t tag[] = L"TJamSystemShellView.GetSortColumn";
    // Before Windows 6 the order is the shell's arrange parameter, which this view does not read.
    if (!fViewState || !IsVistaOrLater)
        return std::nullopt;
    std::vector<SORTCOLUMN> columns;
    const HRESULT hr = fViewState->GetSortColumns(columns);
    if (FAILED(hr))
    {
        // A view that cannot report its order is an expected case and is logged as such; other
        // failures are errors.
        if (XLog::IsAbsence(hr))
            XLog::ExpectedAbsence(L"GetSortColumns", Rtl::Format(L"%s: GetSortColumns not available", {tag}),
                                  XLog::HResultText(hr));
        else
            XLog::Error(tag, L"GetSortColumns fail", XLog::HResultText(hr), GetLastError());
        return std::nullopt;
    }
    if (columns.empty())
    {
        XLog::Error(tag, L"Empty result", fViewState->FolderPath(), GetLastError());
        return std::nullopt;
    }
    std::optional<std::wstring> text = SortColumnText(columns.front());
    if (!text)
        XLog::Error(tag, L"PSStringFromPropertyKey fail", {}, GetLastError());
    return text;
}

void TJamSystemShellView::SetSortColumn(const std::wstring &value)
{
    static constexpr wchar_t tag[] = L"TJamSystemShellView.SetSortColumn";
    // The Recycle Bin keeps its own order.
    if (!fViewState || !IsVistaOrLater || fViewState->IsRecycleBin())
        return;
    // An empty text is refused rather than taken as "no sorting", so the view keeps its order.
    if (value.empty())
    {
        XLog::Error(tag, L"Empty value", {}, GetLastError());
        return;
    }
    // Read without a log line of its own: a view that cannot sort (E_NOTIMPL) would otherwise log
    // twice on every listing.
    std::vector<SORTCOLUMN> current;
    // Leaves a view alone that is already sorted as asked, which spares it a new sort. A current
    // column that has no text compares unequal to value, and the sort is set.
    if (SUCCEEDED(fViewState->GetSortColumns(current)) && !current.empty() && SortColumnText(current.front()) == value)
        return;
    SORTCOLUMN column{};
    std::wstring error;
    // column is used only if the whole text parses; a malformed text is logged and the order
    // stays.
    if (!ParseSortColumnText(value, column, error))
    {
        XLog::Error(tag, error, LoggedText(value), GetLastError());
        return;
    }
    const HRESULT hr = fViewState->SetSortColumns({column});
    if (XLog::IsAbsence(hr))
        XLog::ExpectedAbsence(L"SetSortColumns", Rtl::Format(L"%s: SetSortColumns not available", {tag}),
                              XLog::HResultText(hr));
    else if (FAILED(hr))
        XLog::Error(tag, L"SetSortColumns fail for " + fViewState->FolderPath(), XLog::HResultText(hr), GetLastError());
}

// Three kinds of answer: no value when the columns cannot be read, an empty text outside details
// view, and otherwise the visible columns with their widths in display order.
std::optional<std::wstring> TJamSystemShellView::Columns()
{
    static constexpr wchar_t tag[] = L"TJamSystemShellView.GetColumns";
    if (!fViewState || !IsVistaOrLater)
        return std::nullopt;
    int style, iconSize;
    if (FAILED(fViewState->GetViewMode(style, iconSize)))
        return std::nullopt;
    // Outside details view no columns are kept, so the shell's own return there.
    if (style != JamViewMode::vmDetails)
        return std::wstring();
    std::vector<PROPERTYKEY> keys;
    HRESULT hr = fViewState->GetColumns(keys);
    if (IsNoInterface(hr))
        return std::nullopt;
    if (FAILED(hr))
    {
        XLog::Error(tag, L"GetColumns fail", XLog::HResultText(hr));
        return std::nullopt;
    }
    std::vector<TShellColumn> columns;
    for (const PROPERTYKEY &key : keys)
    {
        UINT width = 0;
        hr = fViewState->GetColumnWidth(key, width);
        // One unreadable width gives up the whole answer: a partial text would later restore a
        // view with columns missing.
        if (FAILED(hr))
        {
            XLog::Error(tag, L"GetColumnInfo fail", XLog::HResultText(hr));
            return std::nullopt;
        }
        columns.push_back({key, width});
    }
    return ColumnsText(columns);
}

void TJamSystemShellView::SetColumns(const std::wstring &value)
{
    static constexpr wchar_t tag[] = L"TJamSystemShellView.SetColumns";
    // An empty text, as Columns gives outside details view, changes nothing.
    if (!fViewState || value.empty() || !IsVistaOrLater || !IsDetailsView())
        return;
    std::vector<TShellColumn> columns;
    std::wstring error;
    // Parsed completely before the view is touched, so a malformed text leaves the present columns
    // standing.
    if (!ParseColumnsText(value, columns, error))
    {
        XLog::Error(tag, L"Common error: " + error + L" for " + LoggedText(value));
        return;
    }
    // A text without a single entry would leave the view without columns.
    if (columns.empty())
        return;
    std::vector<PROPERTYKEY> keys;
    for (const TShellColumn &c : columns)
        keys.push_back(c.Key);
    HRESULT hr = fViewState->SetColumns(keys);
    if (IsNoInterface(hr))
        return;
    if (FAILED(hr))
    {
        XLog::Error(tag, L"SetColumns fail", XLog::HResultText(hr));
        return;
    }
    // Widths come second, since they belong to columns SetColumns has just put in place. A width
    // that fails is logged and the rest are still set.
    for (const TShellColumn &c : columns)
    {
        hr = fViewState->SetColumnWidth(c.Key, c.Width);
        if (FAILED(hr))
            XLog::Error(tag, L"SetColumnInfo fail", XLog::HResultText(hr));
    }
}

// No value when the grouping cannot be read; empty text when the view is not grouped or not in
// details view; otherwise the key with its direction.
std::optional<std::wstring> TJamSystemShellView::GroupBy()
{
    static constexpr wchar_t tag[] = L"TJamSystemShellView.GetGroupBy";
    if (!fViewState || !IsVistaOrLater)
        return std::nullopt;
    int style, iconSize;
    if (FAILED(fViewState->GetViewMode(style, iconSize)))
        return std::nullopt;
    if (style != JamViewMode::vmDetails)
        return std::wstring();
    PROPERTYKEY key{};
    bool ascending = true;
    const HRESULT hr = fViewState->GetGroupBy(key, ascending);
    if (FAILED(hr))
    {
        XLog::Error(tag, IsNoInterface(hr) ? L"Supports IFolderView2 fail" : L"GetGroupBy fail", XLog::HResultText(hr),
                    GetLastError());
        return std::nullopt;
    }
    // S_FALSE is a success code, so the FAILED test above lets it through. It means the view has
    // no grouping, and key holds nothing to write.
    if (hr == S_FALSE)
        return std::wstring();
    return GroupByText(key, ascending);
}

void TJamSystemShellView::SetGroupBy(const std::wstring &value)
{
    static constexpr wchar_t tag[] = L"TJamSystemShellView.SetGroupBy";
    // An empty text does not remove a grouping: it leaves the view as it is.
    if (!fViewState || value.empty() || !IsVistaOrLater || !IsDetailsView())
        return;
    PROPERTYKEY key{};
    bool ascending = true;
    std::wstring error;
    if (!ParseGroupByText(value, key, ascending, error))
    {
        XLog::Error(tag, L"Common error: " + LoggedText(value) + L" " + error, {}, GetLastError());
        return;
    }
    const HRESULT hr = fViewState->SetGroupBy(key, ascending);
    if (FAILED(hr))
        XLog::Error(tag, IsNoInterface(hr) ? L"Supports IFolderView2 fail" : L"SetGroupBy fail", XLog::HResultText(hr),
                    GetLastError());
}

// --- keys

namespace
{
// Shared by all views and null until set; FilterKey then skips this test.
TRegisteredKeyTest RegisteredKeyTest = nullptr;
} // namespace

void SetRegisteredKeyTest(TRegisteredKeyTest test)
{
    RegisteredKeyTest = test;
}

// Decides a key press before the list and the shell see it. The order is registered shortcuts,
// then the parent forms from the nearest outwards, then the fixed table; the first that claims the
// key ends the search.
Shl::TShellListView::TKeyVerdict TJamSystemShellView::FilterKey(WORD key, Ui::TShiftState shift)
{
    if (!AllowKeyDownHandle)
        return TKeyVerdict::kvPass;
    // A registered shortcut runs its action when the key is released, through the workspace window;
    // neither the list nor the shell act on its press.
    if (RegisteredKeyTest && RegisteredKeyTest(this, key, shift))
        return TKeyVerdict::kvTaken;
    // Other action shortcuts come before the filter and the shell's own accelerators.
    auto alive = AliveToken();
    for (Ui::TForm *form = ParentForm(); form; form = form->ParentForm())
    {
        // A pane's dynamic actions hold no shortcut of their own: the pane looks them up too.
        auto *keyForm = dynamic_cast<IJamKeyForm *>(form);
        // This may run the shortcut's action, and that action may close the pane together with
        // this view.
        if (keyForm ? keyForm->ListKeyShortCut(key, shift) : form->IsShortCut(key, shift))
            return TKeyVerdict::kvTaken;
        // With the view gone the key counts as taken, and neither the next form nor RunKeyAction
        // may be reached through it.
        if (!*alive)
            return TKeyVerdict::kvTaken;
    }
    return RunKeyAction(JamKeyFilterAction(key, shift));
}

Shl::TShellListView::TKeyVerdict TJamSystemShellView::RunKeyAction(TJamKeyAction action)
{
    HWND list = ListViewHandle();
    switch (action)
    {
    case TJamKeyAction::kaPass:
        return TKeyVerdict::kvPass;
    case TJamKeyAction::kaSwallow:
        return TKeyVerdict::kvSwallowed;
    case TJamKeyAction::kaBackspace:
        // The shell view would go up on its own; going up is the pane's, which saves the state first.
        ShowNewItemsAnyway = false;
        FireBeforeRealRefresh();
        return TKeyVerdict::kvTaken;
    case TJamKeyAction::kaEnter:
        // The list still gets the key and opens the item; the pane has to hear of it before the
        // folder changes.
        CheckPathChanging();
        return TKeyVerdict::kvPass;
    case TJamKeyAction::kaUp:
    case TJamKeyAction::kaDown: {
        if (!list)
            return TKeyVerdict::kvPass;
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        const int focused =
            static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        // Steps in only when nothing is selected and the focus is on row 0 or nowhere. From any
        // other row the list's own arrow handling goes on correctly.
        if (count <= 0 || SelCount() != 0 || focused > 0)
            return TKeyVerdict::kvPass;
        // In a list of 10 rows Up starts at row 9 and Down at row 0.
        const int row = action == TJamKeyAction::kaUp ? count - 1 : 0;
        SetRowState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // The mark is where a later Shift+arrow starts its range, so it must move along with the
        // selection.
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, row);
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        return TKeyVerdict::kvTaken;
    }
    case TJamKeyAction::kaShiftUp:
    case TJamKeyAction::kaShiftDown: {
        // Comes first because a list handling Shift+arrow extends from the mark, which may sit on
        // a row no longer selected.
        FixSelectionMark();
        const bool shrunk = IsSelectAll && ShrinkSelectAll(action == TJamKeyAction::kaShiftUp);
        // Cleared whether or not the selection shrank: only the first Shift+arrow after a
        // select-all is special, and later ones are the list's.
        IsSelectAll = false;
        return shrunk ? TKeyVerdict::kvTaken : TKeyVerdict::kvPass;
    }
    }
    return TKeyVerdict::kvPass;
}

// Answers Shift+Up or Shift+Down right after a select-all. With 10 rows, Up drops row 9, focuses
// row 8 and anchors at row 0; Down drops row 0, focuses row 1 and anchors at row 9.
bool TJamSystemShellView::ShrinkSelectAll(bool up)
{
    HWND list = ListViewHandle();
    const int count = list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
    // The select-all flag may be out of date: rows may have been deselected or added since. A
    // single row has no end to give up.
    if (count <= 1 || SelCount() != count)
        return false;
    // The selection gives up its far end instead of growing past the edge.
    const int mark = up ? 0 : count - 1;
    const int focus = up ? count - 2 : 1;
    const int dropped = up ? count - 1 : 0;
    // Mark and focus are both set so that the next Shift+arrow, left to the list, continues from
    // the shrunken range.
    SendMessageW(list, LVM_SETSELECTIONMARK, 0, mark);
    SetRowState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
    SetRowState(dropped, 0, LVIS_SELECTED);
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(focus), FALSE);
    return true;
}

// Moves a selection mark that lies on an unselected row to the focused row. A mark that is
// missing, past the end or on a selected row is left alone.
void TJamSystemShellView::FixSelectionMark()
{
    HWND list = ListViewHandle();
    if (!list || !IsVistaOrLater)
        return;
    const int mark = static_cast<int>(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0));
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (mark < 0 || mark >= count || SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(mark), LVIS_SELECTED))
        return;
    const int focused = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focused >= 0)
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, focused);
}

// Changes only the bits in mask, on one row or, for row -1, on all of them.
void TJamSystemShellView::SetRowState(int row, UINT state, UINT mask)
{
    HWND list = ListViewHandle();
    if (!list)
        return;
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void TJamSystemShellView::ShellViewCreated()
{
    // Select-all and the rename state belonged to the list that went.
    IsSelectAll = false;
    // Null with false is a matching pair for IsEditMode: while no window has the focus, it answers
    // from this pair that nothing is being edited.
    fIsEditLastFocused = nullptr;
    fIsEditLast = false;
    // The cut marks went with the old list, and its handle may soon name another window.
    if (CutSource.View == this && CutSource.List != ListViewHandle())
        CutSource = {};
}

void TJamSystemShellView::FireBeforeRealRefresh()
{
    // Both a listener and the permission to fire events are needed; without either the call does
    // nothing.
    if (OnBeforeRealRefresh && EventsAllowed())
        OnBeforeRealRefresh(this);
}

std::wstring TJamSystemShellView::FolderPath()
{
    // The owner's path wins; only a view on its own reports the path it shows itself.
    return fOwner ? fOwner->OwnerPath() : GetPathDirect();
}

// --- navigation and items

TDirectPathResult TJamSystemShellView::SetPathDirect(const std::wstring &value, bool force, bool beepOnFail)
{
    // A list that shows no folder yet is nowhere, also for the empty path that names the computer folder.
    if (!force && IdList() && fOwner && !fOwner->OwnerIsNonConnected() && value == fOwner->OwnerPath())
        return {true, S_OK};

    std::wstring text = value;
    // Only a text that starts with a variable is expanded; a percent sign further on is an
    // ordinary character of a name.
    if (!text.empty() && text.front() == L'%')
    {
        const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        if (needed > 0)
        {
            std::wstring expanded(needed, L'\0');
            const DWORD written = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
            // Both counts include the terminating NUL: a result "C:\Windows" of 10 characters asks
            // for 11 and is cut back to 10. Should the variable have grown between the two calls,
            // written exceeds needed and the text stays unexpanded.
            if (written > 0 && written <= needed)
            {
                expanded.resize(written - 1);
                text = expanded;
            }
        }
    }

    HRESULT hr = S_OK;
    Shl::ShellItem special;
    if (text.empty())
    {
        special = Shl::ShellItem::FromCsidl(CSIDL_DRIVES);
        hr = special.Valid() ? S_OK : E_FAIL;
    }
    else if (IsSpecialFolderName(text) && GetSpecialFolderIdList(text, special) && special.Valid())
        hr = S_OK;
    else if (HasSwitchForm(text))
        hr = E_INVALIDARG;
    else
    {
        // The parse's own result tells a missing path from other failures.
        PIDLIST_ABSOLUTE parsed = nullptr;
        hr = SHParseDisplayName(text.c_str(), nullptr, &parsed, 0, nullptr);
        // Success without an ID list would leave nothing to browse to, so it counts as failure.
        if (SUCCEEDED(hr) && !parsed)
            hr = E_FAIL;
        special = Shl::ShellItem(Shl::Pidl(parsed));
    }
    if (SUCCEEDED(hr))
    {
        auto alive = AliveToken();
        if (BrowseTo(special.IdList()))
            return {true, S_OK};
        // The view went while it was browsing: neither LastBrowseResult nor anything else may be
        // read from it, and S_OK says there is no failure to report.
        if (!*alive)
            return {false, S_OK};
        hr = LastBrowseResult();
        // BrowseTo said no, so a success code left behind must not reach the caller as the reason.
        if (SUCCEEDED(hr))
            hr = E_FAIL;
    }

    if (beepOnFail)
    {
        MessageBeep(MB_ICONHAND);
        XLog::Info(L"TJamSystemShellView.SetPathDirect", L"MessageBeep");
    }
    // A place that is merely unavailable is an everyday event and logged as information; every
    // other failure is an error.
    if (ClassifyBrowseFailure(hr) == TBrowseFailure::bfUnavailable)
        XLog::Info(L"TJamSystemShellView.SetPath", XLog::HResultText(hr) + L": " + value);
    else
        XLog::Error(L"TJamSystemShellView.SetPath", XLog::HResultText(hr), value, GetLastError());
    return {false, hr};
}

// Tells the pane beforehand when opening the selected item will change the folder: the item is a
// folder or a link to one. With no listener or with several items selected nothing is examined.
void TJamSystemShellView::CheckPathChanging()
{
    if (!OnBeforeRealRefresh || SelCount() != 1)
        return;
    Shl::Pidl selected = ItemIdList(SelectedIndex());
    if (!selected)
        return;
    Shl::ShellItem item(std::move(selected));
    bool changes = item.IsFolder();
    if (!changes && item.IsLink())
    {
        std::wstring target = item.LinkTarget().FileSystemPath();
        // A link to something outside the file system has no path, and opening it counts as no
        // change of folder.
        if (!target.empty())
        {
            // "D:" and "D:\" are accepted by their form alone, without asking the drive.
            if (target.size() <= 3 && target.size() >= 2 && target[1] == L':')
                changes = true; // a drive
            else
            {
                // Stops at three characters, so the root "C:\" would keep its backslash: "C:"
                // alone means the drive's current directory.
                while (target.size() > 3 && target.back() == L'\\')
                    target.pop_back();
                // Paths of MAX_PATH characters or more need the long-path prefix. One that starts
                // with two backslashes is a network path or already carries a prefix, and is left
                // alone.
                if (target.size() >= MAX_PATH && target.compare(0, 2, L"\\\\") != 0)
                    target = L"\\\\?\\" + target;
                const DWORD attributes = GetFileAttributesW(target.c_str());
                // INVALID_FILE_ATTRIBUTES has every bit set and would pass the directory test by
                // itself, so it is ruled out first.
                changes = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            }
        }
    }
    if (changes)
        FireBeforeRealRefresh();
}

void TJamSystemShellView::Refresh(Shl::TRefreshLevel level)
{
    auto alive = AliveToken();
    Shl::TShellListView::Refresh(level);
    // The base refresh may run handlers that destroy the view.
    if (!*alive)
        return;
    HWND list = ListViewHandle();
    HWND focused = GetFocus();
    // In details view a child window of the list that holds the focus hands it to the list, so
    // that keys reach the rows again.
    if (list && focused && GetParent(focused) == list && IsDetailsView())
        ::SetFocus(list);
}

void TJamSystemShellView::ClearHistory()
{
    Shl::TShellListView::ClearHistory();
}

// Finds the row whose whole text equals name without regard to case. The list's own search
// proposes rows, and each proposal is read back and compared. failure is the text logged when a
// row cannot be read.
int TJamSystemShellView::FindRowByText(const std::wstring &name, const wchar_t *failure)
{
    HWND list = ListViewHandle();
    if (!list || name.empty())
        return -1;
    const std::wstring wanted = LowerText(name);
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // The search begins after this row, so -1 takes in row 0.
    int from = -1;
    // Each round must move to a higher row, so count + 1 rounds are enough; the bound ends the
    // loop even if the list misbehaves.
    for (int guard = 0; guard <= count; ++guard)
    {
        const int row = static_cast<int>(
            SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&find)));
        // The search wraps round to the start: a row at or before the last hit ends it.
        if (row < 0 || row <= from)
            return -1;
        wchar_t text[MAX_PATH + 1] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = MAX_PATH + 1;
        SetLastError(0);
        if (SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) <= 0)
        {
            XLog::Error(L"TJamSystemShellView.IndexOf", failure, {}, GetLastError());
            // The row's text cannot be read back, so the list's own match is accepted.
            return row;
        }
        if (LowerText(text) == wanted)
            return row;
        from = row;
    }
    return -1;
}

// Looks for the path's last part in up to three passes: the full name, the name without its
// extension when extensions are hidden, and finally the items' own paths. For "C:\a\b.txt" these
// are "b.txt", "b" and again "b.txt".
int TJamSystemShellView::IndexOf(const std::wstring &aPath)
{
    const std::wstring name = NameOfPath(aPath);
    int row = FindRowByText(name, L"ListView_GetItemText 1 failed");
    if (row < 0 && !ShowExtensions)
        row = FindRowByText(WithoutExtension(name), L"ListView_GetItemText 2 failed");
    if (row >= 0 || name.empty())
        return row;
    // The rows' texts are the shell's display names; the items' own names are the last word.
    const std::wstring wanted = LowerText(name);
    for (int i = 0, n = ItemCount(); i < n; ++i)
    {
        wchar_t path[MAX_PATH] = {};
        Shl::Pidl item = ItemIdList(i);
        // Items without a file system path cannot match a file name and are passed over.
        if (!item || !SHGetPathFromIDListW(item.Get(), path))
            continue;
        const std::wstring full = path;
        const size_t slash = full.find_last_of(L'\\');
        if (LowerText(slash == std::wstring::npos ? full : full.substr(slash + 1)) == wanted)
            return i;
    }
    return -1;
}

// Creates the folder and returns whether it is new: one that exists already gives false. In
// editMode the new folder is also noted for selecting and renaming.
bool TJamSystemShellView::CreateDir(const std::wstring &name, bool editMode)
{
    FireBeforeRealRefresh();
    std::wstring folder = FolderPath();
    if (folder.empty() || name.empty())
        return false;
    // A drive root such as "C:\" already ends in a backslash; other folders need one.
    if (folder.back() != L'\\')
        folder += L'\\';
    const std::wstring path = folder + name;
    const bool created = !XFile::DirectoryExists(path) && XFile::ForceDirectories(path);
    if (created && editMode)
    {
        // Both fields are set before the refresh, so they are in place whenever the new listing
        // arrives.
        fLastSelectedFile = {name};
        fEditLastSelectedFileAfterPopulation = true;
        Refresh(Shl::TRefreshLevel::rfSmart);
    }
    return created;
}

// Answers what may be done with an item, limited to copy, move, delete and drop. When the shell
// reports none of these for a folder with a full path, further sources are tried before 0 is
// returned.
uint32_t TJamSystemShellView::GetAttributes(PCIDLIST_ABSOLUTE idList, const std::wstring &path)
{
    constexpr SFGAOF Wanted = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANDELETE | SFGAO_DROPTARGET;
    if (!idList || path.empty())
        return 0;
    Rtl::ComPtr<IShellItem> item;
    SFGAOF attributes = 0;
    // A failed call may leave anything in attributes, so it is reset before the tests below.
    if (FAILED(SHCreateItemFromIDList(idList, IID_IShellItem, item.PutVoid())) || !item ||
        FAILED(item->GetAttributes(Wanted, &attributes)))
        attributes = 0;
    attributes &= Wanted;
    if (attributes || !IsFullPath(path))
        return attributes;
    SFGAOF folder = 0;
    // Only folders get the second look; for a file without these attributes 0 is the answer.
    if (!item || FAILED(item->GetAttributes(SFGAO_FOLDER, &folder)) || !(folder & SFGAO_FOLDER))
        return 0;
    // The item may be a stale or foreign list for the path: the path's own item may answer.
    if (!IsSpecialFolderName(path))
        if (Shl::ShellItem byPath = Shl::ShellItem::Parse(path); byPath.Valid())
            attributes = byPath.Attributes(Wanted) & Wanted;
    if (attributes)
        return attributes;
    // A server lists its shares: they can be copied from.
    if (IsServerPath(path))
        return SFGAO_CANCOPY;
    XLog::Error(L"TJamSystemShellView.GetAttributes", L"GetAttributes fail", path, GetLastError());
    return 0;
}

// Classifies the folder shown. Lists are compared by identity rather than by path, because most of
// these places have none.
TJamSpecialFolder TJamSystemShellView::SpecialFolder() const
{
    PCIDLIST_ABSOLUTE shown = IdList();
    if (!shown)
        return TJamSpecialFolder::sfNone;
    // The desktop is the root of the shell's namespace, and its ID list is empty. That is
    // different from a null list, where no folder is shown yet.
    if (ILIsEmpty(shown))
        return TJamSpecialFolder::sfDesktop;
    if (SameIdList(shown, CSIDL_DRIVES))
        return TJamSpecialFolder::sfDrives;
    if (SameIdList(shown, CSIDL_BITBUCKET))
        return TJamSpecialFolder::sfRecycleBin;
    if (SameIdList(shown, CSIDL_NETWORK))
        return TJamSpecialFolder::sfNetwork;
    if (SameIdList(shown, CSIDL_CONTROLS))
        return TJamSpecialFolder::sfControlPanel;
    // A folder with a path is in the file system; what remains is some other virtual place.
    return Path().empty() ? TJamSpecialFolder::sfOther : TJamSpecialFolder::sfFileSystem;
}

// --- selection

int TJamSystemShellView::SelCount() const
{
    return SelectedCount();
}

// With several rows selected, prefers the one holding the selection mark, the last anchor, over
// the row the base class would name.
int TJamSystemShellView::SelectedIndex() const
{
    HWND list = ListViewHandle();
    if (!list || !IsVistaOrLater)
        return Shl::TShellListView::SelectedIndex();
    const int mark = static_cast<int>(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0));
    // The mark can stay behind on a row that was deselected, so it counts only while that row is
    // selected.
    if (mark >= 0 && SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(mark), LVIS_SELECTED))
        return mark;
    return Shl::TShellListView::SelectedIndex();
}

void TJamSystemShellView::SelectNone()
{
    // The focus goes as well as the selection. The next Up or Down then starts from an end of the
    // list, as RunKeyAction provides.
    SetRowState(-1, 0, LVIS_SELECTED);
    SetRowState(-1, 0, LVIS_FOCUSED);
}

// Moves focus, scroll position and range anchor to the row without selecting it.
void TJamSystemShellView::ItemFocus(int index)
{
    HWND list = ListViewHandle();
    if (!list || index < 0)
        return;
    SetRowState(index, LVIS_FOCUSED, LVIS_FOCUSED);
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    SendMessageW(list, LVM_SETSELECTIONMARK, 0, index);
}

void TJamSystemShellView::SelectAll()
{
    // Read by the next Shift+Up or Shift+Down, which shrinks the selection instead of extending
    // it.
    IsSelectAll = true;
    // Set on the rows themselves: not every shell view takes its select-all key.
    SetRowState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

void TJamSystemShellView::InvertSelection()
{
    // The selection is no longer a select-all, even if the inversion of an empty one happens to
    // cover all rows.
    IsSelectAll = false;
    HWND list = ListViewHandle();
    if (!list)
        return;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
    {
        const bool selected = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) != 0;
        SetRowState(i, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    }
}

void TJamSystemShellView::ItemRename()
{
    HWND list = ListViewHandle();
    const int row = SelectedIndex();
    if (list && row >= 0)
        SendMessageW(list, LVM_EDITLABELW, static_cast<WPARAM>(row), 0);
}

// True while a row's name is being edited, recognised by an Edit window that is a child of the
// list and has the focus.
bool TJamSystemShellView::IsEditMode()
{
    HWND focused = GetFocus();
    // Callers may ask often: the class name is looked up only when the focus has moved to another
    // window.
    if (focused == fIsEditLastFocused)
        return fIsEditLast;
    fIsEditLastFocused = focused;
    fIsEditLast = false;
    HWND list = ListViewHandle();
    if (focused && list && GetParent(focused) == list)
    {
        wchar_t className[64] = {};
        if (GetClassNameW(focused, className, 64) == 0)
            XLog::Error(L"TJamSystemShellView.IsEditMode", L"GetClassName fail", {}, GetLastError());
        else
            fIsEditLast = lstrcmpiW(className, L"Edit") == 0;
    }
    return fIsEditLast;
}

// --- clipboard and delete

HWND CutSourceListView()
{
    // Null while no list carries cut marks.
    return CutSource.List;
}

namespace
{

// Puts the data under format; replace: also over data the clipboard holds under it already.
bool PutClipboardBuffer(UINT format, const void *buffer, size_t size, bool replace)
{
    if (!format || !buffer)
        return false;
    // Data already there counts as success: the caller wants the format present, not its own
    // bytes.
    if (!replace && IsClipboardFormatAvailable(format))
        return true;
    Ui::TOpenedClipboard clipboard;
    if (!clipboard)
    {
        XLog::Error(L"SetClipboardBuffer", L"Clipboard.Open fail", {}, GetLastError());
        return false;
    }
    // A block of 0 bytes could not be locked, so empty data still gets one byte.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size ? size : 1);
    void *bytes = memory ? GlobalLock(memory) : nullptr;
    if (!bytes)
    {
        XLog::Error(L"SetClipboardBuffer", L"GlobalAlloc fail", {}, GetLastError());
        if (memory)
            GlobalFree(memory);
        return false;
    }
    if (size)
        memcpy(bytes, buffer, size);
    GlobalUnlock(memory);
    // From success on the system owns the memory, and it must not be freed here. Only a refused
    // block is still ours.
    if (!SetClipboardData(format, memory))
    {
        XLog::Error(L"SetClipboardBuffer", L"SetClipboardData fail", {}, GetLastError());
        GlobalFree(memory);
        return false;
    }
    Ui::NoteClipboardChanged();
    return true;
}

// The items on the clipboard were cut and a paste has moved them: their drop effect is none.
bool ClipboardHoldsSpentCut()
{
    const TClipboardFormats &formats = ClipboardFormats();
    // Both formats have to be present, because GetClipboardDropEffect gives 0, the value of
    // DROPEFFECT_NONE, for a missing effect too.
    return IsClipboardFormatAvailable(formats.ShellIdList) && IsClipboardFormatAvailable(formats.PreferredDropEffect) &&
           GetClipboardDropEffect() == DROPEFFECT_NONE;
}

// A paste moves the cut items once: the clipboard then says there is nothing left to move, and the
// rows lose their marks. A second paste would move sources that are gone.
void SpendCut()
{
    const DWORD none = DROPEFFECT_NONE;
    // Must replace: the clipboard still holds the move effect, and without replacing it would stay
    // and allow a second move.
    PutClipboardBuffer(ClipboardFormats().PreferredDropEffect, &none, sizeof(none), true);
    ClearCutMarks(CutSource.List);
    CutSource = {};
}

} // namespace

bool SetClipboardBuffer(UINT format, const void *buffer, size_t size)
{
    return PutClipboardBuffer(format, buffer, size, false);
}

std::vector<uint8_t> GetClipboardIdList()
{
    return ClipboardBlock(ClipboardFormats().ShellIdList, L"GetClipboardIdList");
}

// The first four bytes of the block, or 0 when the format is missing or shorter than that.
DWORD GetClipboardDropEffect()
{
    const std::vector<uint8_t> block =
        ClipboardBlock(ClipboardFormats().PreferredDropEffect, L"GetClipboardDropEffect");
    DWORD effect = 0;
    // Copied bytewise, so the block needs no alignment, and bytes after the first four are
    // ignored.
    if (block.size() >= sizeof(effect))
        memcpy(&effect, block.data(), sizeof(effect));
    return effect;
}

// Puts the selected items on the clipboard, moves the cut marks and makes sure a drop effect is
// there for ItemPaste to read. Order matters: nothing is unmarked until the verb has succeeded.
void TJamSystemShellView::CutOrCopy(bool cut)
{
    // The verbs put the items (ID lists and file names) on the clipboard; the shell's keys for them
    // are not taken by every view. When nothing went there (nothing selected), the marks of the last
    // cut still show what the clipboard holds.
    auto alive = AliveToken();
    if (!InvokeCommandOnSelected(cut ? L"cut" : L"copy") || !*alive)
        return;
    HWND list = ListViewHandle();
    // Only one set of cut marks: the items on the clipboard.
    if (CutSource.List && CutSource.List != list)
        ClearCutMarks(CutSource.List);
    CutSource = cut ? TCutSource{this, list} : TCutSource{};
    // Marks of an earlier cut in this same list go first: a second cut of fewer rows, or a copy,
    // must not leave the old ones showing.
    ClearCutMarks(list);
    if (cut && list)
        for (int row : SelectedRows())
            SetRowState(row, LVIS_CUT, LVIS_CUT);
    // A cut writes 2, a copy 1 | 4 = 5: the two values for which ItemPaste lets the owner do the
    // work.
    const DWORD effect = cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY | DROPEFFECT_LINK;
    // Leaves an effect the shell's verb has already written.
    SetClipboardBuffer(ClipboardFormats().PreferredDropEffect, &effect, sizeof(effect));
}

void TJamSystemShellView::ItemCut()
{
    CutOrCopy(true);
}

void TJamSystemShellView::ItemCopy()
{
    CutOrCopy(false);
}

bool TJamSystemShellView::AllowPaste()
{
    return (AttributesFolder & SFGAO_DROPTARGET) && !IsVirtualLocation(FolderPath());
}

// Notes the names present before a paste into a filtered list and asks for new items to be shown
// regardless of the filter. Unfiltered views need neither.
void TJamSystemShellView::CollectCurrentItems()
{
    if (!IsFilteredFile && !IsFilteredSearch)
        return;
    CurrentItems.clear();
    ShowNewItemsAnyway = true;
    PCIDLIST_ABSOLUTE shown = IdList();
    if (!shown)
        return;
    // Works on a copy of the list, which stays valid whatever becomes of the view's own.
    Shl::ShellItem folder{Shl::Pidl::Copy(shown)};
    for (const Shl::ShellItem &child : folder.Children())
        CurrentItems.push_back(child.DisplayName());
}

// Tries its routes in order: content that is no file becomes a new file, a spent cut is refused
// with a beep, the owner copies or moves items with a known effect, and the shell's paste takes
// the rest.
void TJamSystemShellView::ItemPaste()
{
    auto alive = AliveToken();
    if (fOwner)
        fOwner->OwnerSaveFolderState();
    // Saving the state runs code of the owner, after which the view may be gone.
    if (!*alive)
        return;
    CollectCurrentItems();
    const std::wstring folder = FolderPath();
    // Files on the clipboard always win over other content offered beside them. The check is
    // forced, since a stored answer might be out of date at this moment.
    if (!IsEditMode() && AllowPaste() && CanPasteNonFile(true) && !HasFileClipboardContent())
    {
        try
        {
            const std::wstring fileName = PasteNonFile(folder);
            if (!fileName.empty())
            {
                fLastSelectedFile = {fileName};
                fEditLastSelectedFileAfterPopulation = true;
                Refresh(Shl::TRefreshLevel::rfSmart);
                return;
            }
            ShowNewItemsAnyway = false;
        }
        catch (const std::exception &)
        {
            XLog::Error(L"TJamSystemShellView.KeyDown", L"Paste from clipboard fail", L"MessageBeep", GetLastError());
            MessageBeep(MB_ICONHAND);
        }
    }
    if (ClipboardHoldsSpentCut())
    {
        Ui::ErrorBeep();
        return;
    }
    // The owner's route needs a real directory as target; virtual places are left to the shell.
    if (IsVistaOrLater && fOwner && XFile::DirectoryExists(folder))
    {
        const DWORD effect = GetClipboardDropEffect();
        if (effect == (DROPEFFECT_COPY | DROPEFFECT_LINK) || effect == DROPEFFECT_MOVE)
        {
            const std::vector<uint8_t> block = GetClipboardIdList();
            Ui::TIdListArray lists;
            // A block whose lists run past its memory is handed to no one: the shell's paste would
            // read the same block inside this process.
            if (!block.empty() && !Ui::ParseIdListArray(block.data(), block.size(), lists))
            {
                XLog::Error(L"TJamSystemShellView.ItemPaste", L"No valid Shell IDList Array", L"MessageBeep");
                MessageBeep(MB_ICONHAND);
                return;
            }
            if (!block.empty() && fOwner->OwnerFileOperationPaste(*this, block.data(), block.size(),
                                                                  effect == DROPEFFECT_MOVE ? otMove : otCopy))
            {
                // Works only on file-wide state, so it needs no test whether the view outlived the
                // operation.
                if (effect == DROPEFFECT_MOVE)
                    SpendCut();
                return;
            }
            // The owner declined, and the shell's paste below still needs the view.
            if (!*alive)
                return;
        }
    }
    InvokeCommandOnFolder(L"paste");
}

namespace
{

// Deletes the view's selected files with the older shell call, at once (a view outside a pane).
bool FileOperationDelete(TJamSystemShellView *view, Ui::TShiftState shift)
{
    // A list of paths, each ended by a NUL, with one more NUL closing the list: "C:\a" and "C:\b"
    // become C:\a, NUL, C:\b, NUL, NUL. joined holds the same paths for the log.
    std::wstring from;
    std::wstring joined;
    for (const Shl::Pidl &item : view->SelectedIdLists())
    {
        wchar_t path[MAX_PATH + 1] = {};
        if (!SHGetPathFromIDListW(item.Get(), path) || !path[0])
            continue;
        from.append(path);
        from.push_back(L'\0');
        if (!joined.empty())
            joined += L";";
        joined += path;
    }
    // No item had a file system path. False sends the caller on to the shell's delete verb.
    if (from.empty())
        return false;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.hwnd = view->HandleAllocated() ? GetAncestor(view->Handle(), GA_ROOT) : nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = static_cast<FILEOP_FLAGS>(FallbackDeleteFlags(shift));
    const int result = SHFileOperationW(&op);
    // A result other than 0 is also given when the user cancels, which is no error.
    if (result != 0 && !op.fAnyOperationsAborted)
        XLog::Error(L"FileOperationDelete", L"fail: " + joined, Rtl::IntToStr(result));
    // True even after a failure: the attempt was made, and the caller must not start a second
    // delete.
    return true;
}

} // namespace

// Deletes through the first route that takes the work: the owner's operation, the older shell
// call, then the shell's verb. The focus is put right on every way out.
void TJamSystemShellView::DeleteSelectedItems(Ui::TShiftState shift)
{
    auto alive = AliveToken();
    // The system's questions take the focus, and give it back to the window rather than to the list
    // (or the list that had it is gone): the list keeps the focus it had, or takes it when the
    // delete left it nowhere.
    const HWND focusBefore = GetFocus();
    const bool hadFocus =
        focusBefore && HandleAllocated() && (focusBefore == Handle() || IsChild(Handle(), focusBefore));
    // Does its work in the destructor, so each early return below is covered as well. It runs
    // last, after OnChanged.
    struct KeepFocus
    {
        TJamSystemShellView *View;
        const std::shared_ptr<const bool> &Alive;
        bool HadFocus;
        ~KeepFocus()
        {
            if (!*Alive || !View->HandleAllocated() || !IsWindowVisible(View->Handle()))
                return;
            HWND list = View->ListViewHandle();
            HWND root = GetAncestor(View->Handle(), GA_ROOT);
            HWND focus = GetFocus();
            // When another window is active, such as one opened meanwhile, the focus is not taken
            // from it.
            if (!list || focus == list || GetActiveWindow() != root)
                return;
            const bool nowhere = !focus || focus == root || !IsWindowVisible(focus);
            // A focus that landed in another visible window is taken back only if the list had it
            // before the delete; a focus that is nowhere is always claimed.
            if (nowhere || (HadFocus && !IsChild(View->Handle(), focus)))
                ::SetFocus(list);
        }
    } keepFocus{this, alive, hadFocus};
    bool done = IsVistaOrLater && fOwner && fOwner->OwnerFileOperationDelete(*this, shift);
    if (!*alive)
        return;
    // Only a view without an owner, or an older system, comes here. A refusal by the owner on a
    // newer system goes straight to the verb.
    if (!done && (!IsVistaOrLater || !fOwner) && XFile::DirectoryExists(GetPathDirect()))
    {
        done = FileOperationDelete(this, shift);
        if (!*alive)
            return;
    }
    if (!done)
    {
        // Read before the verb runs: afterwards the selected rows may be gone and there is no
        // index to ask for.
        const int row = SelectedIndex();
        const int countBefore = ItemCount();
        // One rule everywhere: exactly Shift deletes for good.
        InvokeCommandOnSelected(L"delete", DeletesForGood(shift) ? CMIC_MASK_SHIFT_DOWN : 0);
        if (!*alive)
            return;
        const int countAfter = ItemCount();
        // An unchanged count means nothing has left the list yet, for instance after a cancelled
        // question, and the focus stays put.
        if (countAfter < countBefore)
            if (const int focus = JamRowAfterDelete(row, countAfter); focus >= 0)
                ItemFocus(focus);
    }
    if (OnChanged && EventsAllowed())
        OnChanged(this);
}
