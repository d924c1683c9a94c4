// The quick-search box, the admission of listed items and the folder filter's button.
#include "Zivuvuru/Pane/Zivuvuru.h"

#include <windows.h>

#include <shldisp.h>
#include <shlobj.h>

#include "Common/Logger.h"
#include "Common/ShellLaunch.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Services/WorkspaceServices.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Pane/PaneCommandRules.h"
#include "Zivuvuru/Shell/PaneLaunch.h"

namespace
{

// The first-use hints: finding (the box opened by typing) and filters (after a quick search).
constexpr int FindHintKind = 2;
constexpr int FilterHintKind = 4;
// A close asked for this soon after the opening is a key of the opening itself.
constexpr uint32_t CloseGuardMs = 300;
// Quiet time after the last row that failed the admission before the list is built anew.
constexpr unsigned AdmissionRefreshDelayMs = 250;
// The filter button shows the filter's name only where the pane has room for it.
constexpr int NamedFilterButtonMinPaneWidth = 500;
// Glyphs of the filter button: none in force, a filter in force.
constexpr wchar_t FilterGlyphNone[] = L"F";
constexpr wchar_t FilterGlyphInForce[] = L"\x25BC";

// The keys that type into the file list's quick filter: space, digits, letters, '.', '/', '\'.
bool IsQuickFilterKey(WPARAM key)
{
    return key == VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == 190 || key == 191 ||
           key == 220;
}

bool AnyMouseButtonDown()
{
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (GetKeyState(button) < 0)
            return true;
    return false;
}

void ShowGlyphButton(Ui::TSpeedButton *button, bool shown)
{
    if (auto *b = dynamic_cast<TGlyphButton *>(button))
        b->SetShown(shown);
}

// The shell's path completion (file-system items) on the edit; on this system's shell the simple
// completion call does nothing, the completion object with the folder list does.
void EnableAutoComplete(HWND edit)
{
    Rtl::ComPtr<IAutoComplete2> complete;
    Rtl::ComPtr<IUnknown> source;
    HRESULT hr =
        CoCreateInstance(CLSID_AutoComplete, nullptr, CLSCTX_INPROC_SERVER, IID_IAutoComplete2, complete.PutVoid());
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_ACListISF, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, source.PutVoid());
    if (SUCCEEDED(hr))
        hr = complete->Init(edit, source.Get(), nullptr, nullptr);
    if (SUCCEEDED(hr))
        hr = complete->SetOptions(ACO_AUTOSUGGEST | ACO_UPDOWNKEYDROPSLIST);
    if (FAILED(hr))
        XLog::Error(L"TZivuvuruInstance.EnableAutoComplete", L"IAutoComplete2", {}, static_cast<DWORD>(hr));
}

void SetSelection(Ui::TEdit *edit, int start, int length)
{
    if (edit && edit->HandleAllocated())
        SendMessageW(edit->Handle(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + length));
}

bool IsFolderItem(const void *context)
{
    auto idList = static_cast<PCIDLIST_ABSOLUTE>(context);
    return Shl::ShellItem(Shl::Pidl::Copy(idList)).IsFolder();
}

// The shell's display name of an item; empty when it cannot be read.
std::wstring DisplayNameOf(PCIDLIST_ABSOLUTE idList)
{
    PWSTR name = nullptr;
    if (!idList || FAILED(SHGetNameFromIDList(idList, SIGDN_NORMALDISPLAY, &name)) || !name)
        return {};
    std::wstring text = name;
    CoTaskMemFree(name);
    return text;
}

std::wstring ExpandEnvironment(const std::wstring &text)
{
    DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0)
        return text;
    std::wstring out(size, L'\0');
    size = ExpandEnvironmentStringsW(text.c_str(), out.data(), size);
    if (size == 0)
        return text;
    out.resize(size - 1);
    return out;
}

std::wstring SearchProgram(const std::wstring &program)
{
    wchar_t found[MAX_PATH] = {};
    DWORD n = SearchPathW(nullptr, program.c_str(), nullptr, MAX_PATH, found, nullptr);
    return n > 0 && n < MAX_PATH ? std::wstring(found) : std::wstring();
}

int TextWidthOf(const Ui::TFont &font, const std::wstring &text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

std::wstring ControlPanelName()
{
    CollectSpecialFolders(false, false);
    return GetSpecialFolderMap().controlPanelName;
}

} // namespace

// What the admission test reads of this pane now.
TAdmissionPane TZivuvuruInstance::AdmissionPaneOf(TZivuvuruInstance &pane, const std::wstring &panePath)
{
    TAdmissionPane a;
    a.FolderMasks = &pane.quick_.FolderFilterMasks;
    a.Filter = pane.IndividualSettings.Filter;
    a.DisableTillRefresh = pane.quick_.DisableTillRefresh;
    a.QuickSearchMode = pane.IsQuickSearchMode();
    a.QuickSearchText = pane.quick_.QuickSearchText;
    a.QuickMask = &pane.quick_.MaskFilter;
    a.PanePath = panePath;
    a.ExtensionsHidden = !ShowExtensions;
    if (pane.View())
    {
        a.ShowNewItemsAnyway = pane.View()->ShowNewItemsAnyway;
        a.CurrentItems = &pane.View()->CurrentItems;
    }
    return a;
}

void TZivuvuruInstance::ConnectQuickSearch()
{
    // The form previews the keys of its controls: Esc and F5 close the box wherever they are pressed.
    OnKeyUp = [this](Ui::TComponent *, WORD &key, Ui::TShiftState shift) {
        if (FormKeyUp(key, shift))
            key = 0;
    };
}

void TZivuvuruInstance::UpdateAdmissionHooks()
{
    if (!shvShellView_)
        return;
    if (quick_.FolderFilterMasks.Any() || isQuickSearchMode_)
    {
        shvShellView_->OnAdmit = [this](const Shl::TAdmitItem &item) { return shvShellViewAddItem(item); };
        shvShellView_->OnInsertItem = [this](Ui::TComponent *, int row) { shvShellViewInsertItem(row); };
    }
    else
    {
        shvShellView_->OnAdmit = nullptr;
        shvShellView_->OnInsertItem = nullptr;
        quick_.AdmissionRefreshCall.Cancel();
    }
}

void TZivuvuruInstance::StartQuickSearch(const std::wstring &initialText, bool selectAll, bool isPath)
{
    if (isQuickSearchMode_ || !controls_.pnlTop)
        return;
    TContainerUpdate update(Container());
    SaveFolderState();
    isQuickSearchMode_ = true;
    quick_.QuickSearchModeStarted = Rtl::TickCount32();

    if (JamShellBreadCrumbBar1)
        JamShellBreadCrumbBar1->SetVisible(false);
    if (quick_.edtQuickSearchToFree)
        Ui::FreeAndNil(quick_.edtQuickSearchToFree);

    auto *edit = Ui::Own<Ui::TEdit>(this);
    quick_.edtQuickSearch = edit;
    edit->SetName(L"edtQuickSearch");
    edit->SetDoubleBuffered(true);
    Ui::TFont font = controls_.pnlTop->Font();
    font.SetSize(font.Size() + 1);
    edit->SetFont(font);
    edit->SetAlignWithMargins(true);
    edit->SetAlign(Ui::TAlign::alClient);
    edit->SetParent(controls_.pnlTop);
    edit->HandleNeeded();
    const int spare = controls_.pnlTop->Height() - edit->Height();
    edit->SetMargins(2, spare > 0 ? spare / 2 : 0, 2, spare > 0 ? spare - spare / 2 : 0);
    edit->OnChange = [this](Ui::TComponent *) { edtQuickSearchChange(); };
    edit->OnKeyPress = [this](Ui::TComponent *, wchar_t &key) { edtQuickSearchKeyPress(key); };
    edit->OnKeyUp = [this](Ui::TComponent *, WORD &key, Ui::TShiftState) { edtQuickSearchKeyUp(key); };
    edit->OnEnter = [this](Ui::TComponent *) { QuickSearchEnter(); };
    if (isPath)
    {
        EnableAutoComplete(edit->Handle());
        edit->SetTag(1);
    }
    else
        DisableHint(FindHintKind);

    quick_.QuickSearchFiltered = false;
    if (shvShellView_)
        shvShellView_->IsFilteredSearch = true;
    UpdateAdmissionHooks();
    // Nothing of the last quick search filters this one: until the box's text is applied, the
    // empty text admits every item.
    quick_.QuickSearchText.clear();
    quick_.PreviousQuickSearch = Rtl::LowerCase(initialText);
    quick_.MaskFilter.Clear();
    quick_.MaskFilter.SetText(initialText);

    edit->SetCaption(initialText);
    edit->SetVisible(true);
    if (edit->CanFocus())
        edit->SetFocus();
    if (selectAll)
        SetSelection(edit, 0, 1000);
    else
        SetSelection(edit, 1000, 0);

    ShowGlyphButton(controls_.btnListView, false);
    ShowGlyphButton(controls_.btnFilter, false);
    if (controls_.lblFileSize)
        controls_.lblFileSize->SetCaption(L"");
    ShowGlyphButton(controls_.btnFind, !IsPathLikeText(initialText));
    // The find button and the status label lead the right-hand group.
    if (controls_.lblFileSize)
        controls_.lblFileSize->SetLeft(0);
    if (controls_.btnFind)
        controls_.btnFind->SetLeft(0);
}

void TZivuvuruInstance::CancelQuickSearch(bool refresh)
{
    if (!isQuickSearchMode_)
    {
        if (!quick_.edtQuickSearch || !quick_.edtQuickSearch->Visible())
            return;
        XLog::Error(L"TZivuvuruInstance.CancelQuickSearch", L"Wrong IsQuickSearchMode", GetPath());
    }
    else if (Rtl::TickCount32() - quick_.QuickSearchModeStarted < CloseGuardMs)
        return;

    {
        TContainerUpdate update(Container());
        if (shvShellView_)
            shvShellView_->IsFilteredSearch = false;
        isQuickSearchMode_ = false;
        quick_.QuickSearchOnPopulate = false;
        if (quick_.edtQuickSearch)
        {
            quick_.edtQuickSearch->SetVisible(false);
            quick_.edtQuickSearch->SetCaption(L"");
        }
        if (JamShellBreadCrumbBar1)
            JamShellBreadCrumbBar1->SetVisible(true);
        ShowGlyphButton(controls_.btnListView, Buttons.ListView);
        // Hidden buttons kept their places in the right-hand group.
        ShowGlyphButton(controls_.btnFilter, Buttons.Filters);
        ShowGlyphButton(controls_.btnFind, false);
        if (refresh && quick_.QuickSearchFiltered && shvShellView_)
            shvShellView_->Refresh(Shl::TRefreshLevel::rfFull);
        else
            // The box emptied the status label; no listing comes to count the items again.
            StartSelectionUpdateTimer();
        SetZivuvuruFocus(false, true, false);
        UpdateAdmissionHooks();
        UpdateButtonPosition();
        quick_.edtQuickSearchToFree = quick_.edtQuickSearch;
        quick_.edtQuickSearch = nullptr;
    }
    HintShow(FilterHintKind);
}

void TZivuvuruInstance::HandleKeyChar(wchar_t ch)
{
    if (isQuickSearchMode_ && quick_.edtQuickSearch)
    {
        quick_.edtQuickSearch->SetCaption(quick_.edtQuickSearch->Caption() + ch);
        if (quick_.edtQuickSearch->CanFocus())
            quick_.edtQuickSearch->SetFocus();
        SetSelection(quick_.edtQuickSearch, 1000, 0);
        return;
    }
    if (ch >= L'0' && ch <= L'9')
    {
        const int index = ch == L'0' ? 9 : ch - L'1';
        IPaneContainer *container = Container();
        if (container && index < container->PaneTabCount())
            container->SelectTab(index);
        return;
    }
    StartQuickSearch(std::wstring(1, ch), false, false);
}

bool TZivuvuruInstance::PreTranslateTyping(const MSG &msg)
{
    if (msg.message != WM_KEYDOWN || !IsQuickFilterKey(msg.wParam))
        return false;
    if (viewMode_ != emZivuvuru || (shvShellView_ && shvShellView_->IsEditMode()))
        return false;
    if (msg.wParam == VK_SPACE)
    {
        if (Ui::KeyboardShiftState() != 0 || AnyMouseButtonDown())
            return false;
        if (isQuickSearchMode_ && quick_.edtQuickSearch)
        {
            Ui::TEdit *edit = quick_.edtQuickSearch;
            if (edit->CanFocus())
                edit->SetFocus();
            SendMessageW(edit->Handle(), EM_SETSEL, 1000, 1000);
        }
        else
            StartQuickSearch(Path(), true, true);
        return true;
    }
    const std::wstring text = GetCharFromVirtualKey(static_cast<UINT>(msg.wParam));
    if (text.empty() || ((msg.wParam == 190 || msg.wParam == 191) && text != L"."))
        return false;
    HandleKeyChar(text[0]);
    return true;
}

bool TZivuvuruInstance::ExecuteQuickSearchText(const std::wstring &text)
{
    TQuickSearchFacts facts;
    facts.DirectoryExists = [](const std::wstring &p) { return XFile::DirectoryExists(p); };
    facts.FileExists = [](const std::wstring &p) { return XFile::FileExists(p); };
    facts.IsSpecialFolderName = [](const std::wstring &t) { return IsSpecialFolderName(t); };
    facts.ExpandEnvironment = ExpandEnvironment;
    facts.SearchPath = SearchProgram;
    facts.ControlPanelName = ControlPanelName();
    facts.VisibleItemCount = shvShellView_ ? shvShellView_->ItemCount() : 0;
    if (facts.VisibleItemCount == 1)
        facts.SingleItemName = shvShellView_->ItemText(0);

    const TQuickSearchEnter enter = DecideQuickSearchEnter(text, GetPath(), facts);
    switch (enter.Action)
    {
    case TQuickSearchAction::Nothing:
        return false;
    case TQuickSearchAction::Navigate:
        SetPath(enter.Target);
        break;
    case TQuickSearchAction::Launch:
        PaneLauncher().ShellExecutePlus(enter.Target, false, enter.Parameters, L"", L"", SW_SHOWNORMAL);
        break;
    case TQuickSearchAction::OpenSingleItem:
        if (!shvShellView_)
            return false;
        shvShellView_->SelectItem(0, SVSI_SELECT | SVSI_FOCUSED | SVSI_DESELECTOTHERS);
        PaneLauncher().InvokeOnSelected(*shvShellView_, L"");
        break;
    }
    CancelQuickSearch(true);
    return true;
}

bool TZivuvuruInstance::IsPathLikeText(const std::wstring &text)
{
    return ::IsPathLikeText(text, GetPath());
}

bool TZivuvuruInstance::shvShellViewAddItem(const Shl::TAdmitItem &item)
{
    // Only the quick filter reads the pane's path.
    const std::wstring panePath = isQuickSearchMode_ ? GetPath() : std::wstring();
    const TAdmissionPane pane = AdmissionPaneOf(*this, panePath);
    // The display name is asked only where a step reads it: the shell's query is not free.
    std::wstring name;
    if (pane.QuickSearchMode || pane.ShowNewItemsAnyway)
        name = item.DisplayName();
    TAdmissionItem admitted;
    admitted.Path = item.Path();
    admitted.DisplayName = name;
    admitted.IsFolder = IsFolderItem;
    admitted.Context = item.IdList();
    const TAdmission result = AdmitItem(pane, admitted);
    // An item added to a complete listing (a new file) is counted by the status label.
    if (!result.QuickFilterTested && population_.FIsPopulated)
        StartSelectionUpdateTimer();
    return result.CanAdd;
}

void TZivuvuruInstance::shvShellViewInsertItem(int row)
{
    // Rows of a listing under way passed the admission; later ones came by change notification.
    if (!population_.FIsPopulated || !shvShellView_)
        return;
    Shl::Pidl idList = shvShellView_->ItemIdList(row);
    if (!idList)
        return;
    const std::wstring panePath = GetPath();
    TAdmissionPane pane = AdmissionPaneOf(*this, panePath);
    // "Disable till refresh" shows the folder unfiltered until the user refreshes: a created file
    // must not relist it with the filter.
    if (quick_.ListedWithoutFolderFilter)
        pane.DisableTillRefresh = true;
    const std::wstring path = Shl::ShellItem(idList.Clone()).FileSystemPath();
    const std::wstring name = DisplayNameOf(idList.Get());
    TAdmissionItem admitted;
    admitted.Path = path;
    admitted.DisplayName = name;
    admitted.IsFolder = IsFolderItem;
    admitted.Context = idList.Get();
    if (!InsertedRowFailsAdmission(pane, admitted))
        return;
    // The view's rows are its own: the list is built anew, once, after the notifications are over.
    // Each failing row puts the refresh off again, so rows of a burst that the view adds while an
    // earlier refresh lists (and this test skips) cannot follow it.
    quick_.AdmissionRefreshCall.Start(AdmissionRefreshDelayMs, [this] {
        if (shvShellView_)
            shvShellView_->Refresh(Shl::TRefreshLevel::rfSmart);
    });
}

void TZivuvuruInstance::edtQuickSearchChange()
{
    if (!isQuickSearchMode_ || !quick_.edtQuickSearch)
        return;
    if (!quick_.IsQuickSearchPopulated)
    {
        quick_.QuickSearchOnPopulate = true;
        return;
    }
    quick_.IsQuickSearchPopulated = false;
    quick_.QuickSearchOnPopulate = false;
    quick_.QuickSearchText = Rtl::LowerCase(quick_.edtQuickSearch->Caption());
    const std::wstring path = GetPath();

    TQuickRebuildInputs in;
    in.Text = quick_.QuickSearchText;
    in.Previous = quick_.PreviousQuickSearch;
    in.PanePath = path;
    in.ListEmpty = !shvShellView_ || shvShellView_->ItemCount() == 0;
    if (QuickFilterNeedsRebuild(in) && shvShellView_)
    {
        // A text that is no valid mask keeps the mask in force.
        quick_.MaskFilter.SetText(quick_.QuickSearchText);
        quick_.QuickSearchFiltered = true;
        if (quick_.NoFilterMode)
            quick_.DisableTillRefresh = true;
        shvShellView_->ShowNewItemsAnyway = false;
        shvShellView_->Refresh(Shl::TRefreshLevel::rfSmart);
    }
    else
        quick_.IsQuickSearchPopulated = true;
    quick_.PreviousQuickSearch = quick_.QuickSearchText;
    ShowGlyphButton(controls_.btnFind, isQuickSearchMode_ && !IsPathLikeText(quick_.QuickSearchText) &&
                                           quick_.QuickSearchText.find(L':') == std::wstring::npos);
}

void TZivuvuruInstance::edtQuickSearchKeyPress(wchar_t &key)
{
    if (key == 27 || key == 13 || key == 6)
    {
        key = 0;
        return;
    }
    if (key != L'\\' || !quick_.edtQuickSearch)
        return;
    if (quick_.edtQuickSearch->Tag() == 0)
    {
        EnableAutoComplete(quick_.edtQuickSearch->Handle());
        quick_.edtQuickSearch->SetTag(1);
    }
    // A backslash typed over the selected path extends it instead of replacing it.
    DWORD start = 0, end = 0;
    SendMessageW(quick_.edtQuickSearch->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const std::wstring text = quick_.edtQuickSearch->Caption();
    if (start == 0 && end == text.size() && !text.empty() && text == GetPath())
        SetSelection(quick_.edtQuickSearch, 1000, 0);
}

void TZivuvuruInstance::edtQuickSearchKeyUp(WORD key)
{
    if (!quick_.edtQuickSearch)
        return;
    switch (key)
    {
    case VK_ESCAPE:
        if (!shvShellView_ || !shvShellView_->IsEditMode())
            CancelQuickSearch(true);
        break;
    case VK_DOWN:
        if (shvShellView_ && shvShellView_->ItemCount() > 0 && !IsAutoSuggestDropdownVisible())
        {
            SetZivuvuruFocus(true, false, false);
            shvShellView_->SelectItem(0, SVSI_SELECT | SVSI_FOCUSED | SVSI_DESELECTOTHERS | SVSI_ENSUREVISIBLE);
        }
        break;
    case VK_RETURN: {
        const std::wstring text = quick_.edtQuickSearch->Caption();
        if (!ExecuteQuickSearchText(text))
        {
            Ui::ErrorBeep();
            XLog::Error(L"TZivuvuruInstance.edtQuickSearchKeyUp", L"MessageBeep", text);
        }
        break;
    }
    default:
        break;
    }
}

void TZivuvuruInstance::QuickSearchEnter()
{
    SetActiveTabs();
}

bool TZivuvuruInstance::FormKeyUp(WORD key, Ui::TShiftState)
{
    if (!isQuickSearchMode_)
        return false;
    if (key == VK_ESCAPE)
    {
        if (shvShellView_ && shvShellView_->IsEditMode())
            return false;
        CancelQuickSearch(true);
        return true;
    }
    if (key == VK_F5)
    {
        CancelQuickSearch(true);
        return true;
    }
    return false;
}

bool TZivuvuruInstance::IsAutoSuggestDropdownVisible()
{
    const DWORD self = GetCurrentProcessId();
    HWND wnd = nullptr;
    while ((wnd = FindWindowExW(nullptr, wnd, L"Auto-Suggest Dropdown", nullptr)) != nullptr)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(wnd, &process);
        if (process == self && IsWindowVisible(wnd))
            return true;
    }
    return false;
}

void TZivuvuruInstance::UpdateFilterButton()
{
    if (!controls_.btnFilter)
        return;
    const bool filtered = IndividualSettings.Filter != 0;
    quick_.IsFiltered = filtered;
    // The look follows the filter itself, not only whether one is in force: another filter in
    // force must not keep the name of the one before.
    std::wstring name;
    if (filtered && Width() > NamedFilterButtonMinPaneWidth)
    {
        const TFilters &filters = GetFilters();
        if (auto it = filters.find(IndividualSettings.Filter); it != filters.end())
            name = it->second.Name;
    }
    const std::wstring caption = !name.empty() ? name : filtered ? FilterGlyphInForce : FilterGlyphNone;
    auto *glyphButton = dynamic_cast<TGlyphButton *>(controls_.btnFilter);
    // In help mode the button also carries its label, and its width holds both.
    const std::wstring label = glyphButton ? glyphButton->Label() : std::wstring();
    const int width =
        !name.empty() ? TextWidthOf(controls_.btnFilter->Font(), name) + 30 : controls_.btnFilter->Height();
    // The picture is the same with and without a filter: a filter in force keeps the button down.
    controls_.btnFilter->SetDown(filtered);
    if (label.empty() && caption == controls_.btnFilter->Caption() && width == controls_.btnFilter->Width())
        return;
    controls_.btnFilter->SetCaption(caption);
    if (label.empty())
        controls_.btnFilter->SetWidth(width);
    else
        SetButtonCaption(controls_.btnFilter, true, label, 0);
    if (controls_.btnMore && controls_.pnlTop)
        controls_.btnMore->SetLeft(controls_.pnlTop->Width());
    controls_.btnFilter->Invalidate();
}
