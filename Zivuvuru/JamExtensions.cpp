/*
 * Carries the look of a shell list view (style, sort column, columns with widths, grouping)
 * between the view and short texts. TJamSystemShellView's getters read fViewState and hand the
 * values to the text functions; its setters parse the whole text before they touch the view.
 * TShellListViewState fetches the shell's interfaces anew for each call and keeps none. Among the
 * getters, no value means the state could not be read, while an empty text means there is nothing
 * to keep. Rule colours take a separate path, through OnRowColors.
 */
#include "Zivuvuru/JamExtensions.h"

#include <propsys.h>

#include <cwchar>

#include "Color/Collection.h"
#include "Common/Logger.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/Pidl.h"
#include "Zivuvuru/Common.h"

namespace
{

// Follows the property key's text with no separator, and is what ParseSortColumnText searches for
// to find where the key ends.
constexpr std::wstring_view DirectionMark = L"DRCTN=";
// How much of a stored text is read: a direction, the columns after the count, and the
// identifier-and-width (or identifier-and-flag) part of an entry.
constexpr size_t MaxDirectionText = 100;
constexpr size_t MaxColumnsText = 10000;
constexpr size_t MaxNumbersText = 10;
// A stored text can be of any size; a log line names no more of it than this.
constexpr size_t MaxLoggedText = 1000;

std::wstring LoggedText(std::wstring_view text)
{
    if (text.size() <= MaxLoggedText)
        return std::wstring(text);
    return std::wstring(text.substr(0, MaxLoggedText)) + L"...";
}

std::wstring NotAnInteger(std::wstring_view text)
{
    return L"'" + LoggedText(text) + L"' is not a valid integer value";
}

// error is written only on failure, so callers may pass one string through several parses and log
// what the failing one left.
bool ParseInteger(std::wstring_view text, int &value, std::wstring &error)
{
    if (Rtl::TryStrToInt(text, value))
        return true;
    error = NotAnInteger(text);
    return false;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and nothing else.
bool ParseGuid(std::wstring_view text, GUID &guid, std::wstring &error)
{
    // The size is tested first, which makes the fixed positions after it valid to read: 38
    // characters are 32 digits, four dashes and two braces.
    bool ok = text.size() == 38 && text[0] == L'{' && text[37] == L'}' && text[9] == L'-' && text[14] == L'-' &&
              text[19] == L'-' && text[24] == L'-';
    unsigned char bytes[16] = {};
    if (ok)
    {
        // Positions of the 16 bytes' high digits, in the order the text writes them.
        static constexpr int at[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
        for (int i = 0; i < 16 && ok; ++i)
        {
            // A negative value marks a character that is no hex digit; it ends the loop, and guid
            // is left untouched.
            const int hi = Rtl::HexDigitValue(text[at[i]]), lo = Rtl::HexDigitValue(text[at[i] + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
        }
    }
    if (!ok)
    {
        error = L"'" + LoggedText(text) + L"' is not a valid GUID value";
        return false;
    }
    // The text writes the first three fields with their high byte first, so they are put together
    // by shifts: "01020304" gives bytes 1, 2, 3, 4 and Data1 = 0x01020304. The last eight bytes
    // are copied in the order written.
    guid.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}

std::wstring GuidText(const GUID &guid)
{
    // The text takes 38 characters and a terminating null, so 40 is enough.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// "{fmtid};pid" and what follows the second ";", as both the column entries and the grouping text
// write it: the identifier and the number after it are read from at most MaxNumbersText characters.
bool ParseKeyAndNumber(std::wstring_view text, PROPERTYKEY &key, int &number, std::wstring &error)
{
    // Without a semicolon the GUID is parsed from an empty text and fails, so the lines below can
    // rely on a real position.
    const size_t semicolon = text.find(L';');
    if (!ParseGuid(text.substr(0, semicolon == std::wstring_view::npos ? 0 : semicolon), key.fmtid, error))
        return false;
    // Both numbers and the ";" between them share these ten characters: from "{...};10;120" this
    // is "10;120", giving pid 10 and number 120.
    const std::wstring_view numbers = text.substr(semicolon + 1, MaxNumbersText);
    const size_t second = numbers.find(L';');
    int pid;
    if (!ParseInteger(numbers.substr(0, second == std::wstring_view::npos ? 0 : second), pid, error))
        return false;
    // key is filled in step by step, so after a failure it may hold a new fmtid or pid; callers
    // must drop it then.
    key.pid = static_cast<DWORD>(pid);
    const std::wstring_view after =
        second == std::wstring_view::npos ? std::wstring_view() : numbers.substr(second + 1, MaxNumbersText);
    return ParseInteger(after, number, error);
}

bool IsNoInterface(HRESULT hr)
{
    return hr == E_NOINTERFACE;
}

} // namespace

// Packs style and icon size into one number, thousands and remainder: style 3 with size 2 gives (3
// + 1) * 1000 + 2 = 4002. The icon size must stay below 1000 to come apart again. The automatic
// style has the fixed code -1000 and loses its icon size.
int ViewStyleCode(int style, int iconSize)
{
    if (style == JamViewMode::vmAuto)
        return -1000;
    return (style + 1) * 1000 + iconSize;
}

// Splits a code into thousands and remainder: 4002 gives mode 4 and icon size 2. The mode is thus
// one above the style that went into ViewStyleCode. -1000 gives mode -1 and size 0.
void ViewStyleCodeToMode(int code, int &mode, int &iconSize)
{
    if (code >= 1000 || code <= -1000)
    {
        mode = code / 1000;
        iconSize = code - mode * 1000;
    }
    else
    {
        // Codes from -999 to 999 have no thousands and are taken as a bare mode.
        mode = code;
        iconSize = 0;
    }
}

// Writes the key as the shell spells it, then the mark and the direction, as in "{...} 10DRCTN=1"
// for ascending and "DRCTN=-1" for descending. No value when the shell cannot write the key.
std::optional<std::wstring> SortColumnText(const SORTCOLUMN &column)
{
    wchar_t key[64] = {};
    if (FAILED(PSStringFromPropertyKey(column.propkey, key, ARRAYSIZE(key))))
        return std::nullopt;
    return std::wstring(key) + std::wstring(DirectionMark) + Rtl::IntToStr(column.direction);
}

bool ParseSortColumnText(std::wstring_view text, SORTCOLUMN &column, std::wstring &error)
{
    // Without the mark, substr takes the whole text as the key; the parse then fails at the
    // direction, after column.propkey has been set.
    const size_t mark = text.find(DirectionMark);
    const std::wstring keyText(text.substr(0, mark));
    if (FAILED(PSPropertyKeyFromString(keyText.c_str(), &column.propkey)))
    {
        error = L"PSPropertyKeyFromString fail";
        return false;
    }
    // Without the mark there is no direction, which reads as no number.
    const std::wstring_view directionText = mark == std::wstring_view::npos
                                                ? std::wstring_view()
                                                : text.substr(mark + DirectionMark.size(), MaxDirectionText);
    int direction;
    if (!ParseInteger(directionText, direction, error))
        return false;
    column.direction = static_cast<SORTDIRECTION>(direction);
    return true;
}

// The count comes first and each entry ends with a bar, the last one too:
// "2|{...};10;120|{...};4;80|". ParseColumnsText relies on that closing bar to recognise a
// complete entry.
std::wstring ColumnsText(const std::vector<TShellColumn> &columns)
{
    std::wstring text = Rtl::IntToStr(static_cast<long long>(columns.size())) + L"|";
    for (const TShellColumn &c : columns)
        text +=
            Rtl::Format(L"%s;%d;%d|", {GuidText(c.Key.fmtid), static_cast<int>(c.Key.pid), static_cast<int>(c.Width)});
    return text;
}

bool ParseColumnsText(std::wstring_view text, std::vector<TShellColumn> &columns, std::wstring &error)
{
    // Cleared up front and again on a bad entry, so a false result leaves no half-read list
    // behind.
    columns.clear();
    const size_t bar = text.find(L'|');
    int count;
    if (!ParseInteger(text.substr(0, bar == std::wstring_view::npos ? 0 : bar), count, error))
        return false;
    // When MaxColumnsText cuts the text inside an entry, that entry has lost its closing bar and
    // is left out; the ones before it stand.
    std::wstring_view rest =
        bar == std::wstring_view::npos ? std::wstring_view() : text.substr(bar + 1, MaxColumnsText);
    // A count beyond the entries written (a damaged or edited file) would have the shell asked for
    // columns that are not there.
    while (count > 0 && columns.size() < MaxColumnsInText)
    {
        const size_t end = rest.find(L'|');
        if (end == std::wstring_view::npos)
            break;
        TShellColumn column{};
        int width;
        if (!ParseKeyAndNumber(rest.substr(0, end), column.Key, width, error))
        {
            columns.clear();
            return false;
        }
        column.Width = static_cast<UINT>(width);
        columns.push_back(column);
        // Drops the entry and its bar, so rest starts at the next "{".
        rest.remove_prefix(end + 1);
        --count;
    }
    return true;
}

std::wstring GroupByText(const PROPERTYKEY &key, bool ascending)
{
    return Rtl::Format(L"%s;%d;%d", {GuidText(key.fmtid), static_cast<int>(key.pid), ascending ? 1 : 0});
}

bool ParseGroupByText(std::wstring_view text, PROPERTYKEY &key, bool &ascending, std::wstring &error)
{
    int flag;
    if (!ParseKeyAndNumber(text, key, flag, error))
        return false;
    // GroupByText writes 1 or 0, but any number other than 0 reads as ascending.
    ascending = flag != 0;
    return true;
}

namespace
{

// The icon size of the pixel size the shell reports: 16, 32, 48, 96 and 256 pixels and between.
int IconSizeOfPixels(int pixels)
{
    // Each limit is inclusive and sizes in between go up to the next step: 32 is still is32x32, 40
    // is isMedium, and anything above 96 is isExtraLarge.
    if (pixels <= 16)
        return JamViewMode::isSmall;
    if (pixels <= 32)
        return JamViewMode::is32x32;
    if (pixels <= 48)
        return JamViewMode::isMedium;
    if (pixels <= 96)
        return JamViewMode::isLarge;
    return JamViewMode::isExtraLarge;
}

// The style of a shell view mode; false for a mode no style names.
bool StyleOfViewMode(int mode, int &style)
{
    switch (mode)
    {
    case FVM_AUTO:
        style = JamViewMode::vmAuto;
        return true;
    case FVM_ICON:
        style = JamViewMode::vmIcon;
        return true;
    case FVM_SMALLICON:
        style = JamViewMode::vmSmallIcon;
        return true;
    case FVM_LIST:
        style = JamViewMode::vmList;
        return true;
    case FVM_DETAILS:
        style = JamViewMode::vmDetails;
        return true;
    // Two shell modes share this style, so the film strip cannot be told from thumbnails
    // afterwards.
    case FVM_THUMBNAIL:
    case FVM_THUMBSTRIP:
        style = JamViewMode::vmThumbnail;
        return true;
    case FVM_TILE:
        style = JamViewMode::vmTile;
        return true;
    case FVM_CONTENT:
        style = JamViewMode::vmContent;
        return true;
    default:
        return false;
    }
}

bool IsNullKey(const PROPERTYKEY &key)
{
    return IsEqualGUID(key.fmtid, GUID_NULL) && key.pid == 0;
}

// Declared without a general body: ViewAs for a further interface needs its own specialization
// here, or the program does not link.
template <class T> const IID &InterfaceId();
template <> const IID &InterfaceId<IFolderView>()
{
    return IID_IFolderView;
}
template <> const IID &InterfaceId<IFolderView2>()
{
    return IID_IFolderView2;
}
template <> const IID &InterfaceId<IColumnManager>()
{
    return IID_IColumnManager;
}

} // namespace

template <class T> HRESULT TShellListViewState::ViewAs(T **out)
{
    *out = nullptr;
    // The host may have no shell view at the moment; that is reported like a view without the
    // interface.
    IShellView *view = fHost.ShellView();
    if (!view)
        return E_NOINTERFACE;
    const HRESULT hr = view->QueryInterface(InterfaceId<T>(), reinterpret_cast<void **>(out));
    // Every failure becomes E_NOINTERFACE, which is how IsNoInterface lets callers tell "the view
    // does not offer this" from a call that the view itself refused. Success guarantees a pointer
    // that is not null.
    if (FAILED(hr) || !*out)
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

std::wstring TShellListViewState::FolderPath()
{
    return fHost.Path();
}

bool TShellListViewState::IsRecycleBin()
{
    // Compares id lists, since the Recycle Bin is a virtual folder without a path of its own.
    // False when no folder is shown or the bin's id list cannot be had.
    PCIDLIST_ABSOLUTE shown = fHost.IdList();
    Shl::Pidl bin;
    return shown && SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, bin.Put())) && bin &&
           ILIsEqual(shown, bin.Get());
}

// Tries IFolderView2 first, which gives mode and pixel size together, then plain IFolderView.
// style and iconSize are meaningful only on success.
HRESULT TShellListViewState::GetViewMode(int &style, int &iconSize)
{
    Rtl::ComPtr<IFolderView2> view2;
    HRESULT hr = ViewAs(view2.Put());
    if (SUCCEEDED(hr))
    {
        FOLDERVIEWMODE mode = FVM_AUTO;
        int pixels = 0;
        hr = view2->GetViewModeAndIconSize(&mode, &pixels);
        if (SUCCEEDED(hr))
        {
            // A mode without a style ends the search here; the older interface is asked only when
            // the newer one is absent or fails.
            if (!StyleOfViewMode(mode, style))
                return E_UNEXPECTED;
            iconSize = IconSizeOfPixels(pixels);
            return S_OK;
        }
    }
    // A view that tells only its mode: the modes whose codes carry no icon size.
    Rtl::ComPtr<IFolderView> view;
    UINT mode = 0;
    if (SUCCEEDED(ViewAs(view.Put())) && SUCCEEDED(view->GetCurrentViewMode(&mode)) &&
        (mode == FVM_SMALLICON || mode == FVM_LIST || mode == FVM_DETAILS))
    {
        StyleOfViewMode(static_cast<int>(mode), style);
        iconSize = JamViewMode::isSmall;
        return S_OK;
    }
    // Still the error of the first attempt, so the log names why IFolderView2 did not answer.
    return hr;
}

HRESULT TShellListViewState::GetSortColumns(std::vector<SORTCOLUMN> &columns)
{
    columns.clear();
    Rtl::ComPtr<IFolderView2> view;
    HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    int count = 0;
    hr = view->GetSortColumnCount(&count);
    if (FAILED(hr))
        return hr;
    // No sort columns is a success with an empty list; SortColumn reports that case itself.
    if (count <= 0)
        return S_OK;
    columns.resize(static_cast<size_t>(count));
    hr = view->GetSortColumns(columns.data(), count);
    // The vector was already sized for the call, so on failure it would hold zeroed entries that
    // look like columns.
    if (FAILED(hr))
        columns.clear();
    return hr;
}

HRESULT TShellListViewState::SetSortColumns(const std::vector<SORTCOLUMN> &columns)
{
    Rtl::ComPtr<IFolderView2> view;
    const HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    return view->SetSortColumns(columns.data(), static_cast<int>(columns.size()));
}

// Asks for the visible columns only, in two steps: the count, then that many keys. An empty list
// with a success code means that none is visible.
HRESULT TShellListViewState::GetColumns(std::vector<PROPERTYKEY> &keys)
{
    keys.clear();
    Rtl::ComPtr<IColumnManager> manager;
    HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    UINT count = 0;
    hr = manager->GetColumnCount(CM_ENUM_VISIBLE, &count);
    if (FAILED(hr) || count == 0)
        return hr;
    keys.resize(count);
    hr = manager->GetColumns(CM_ENUM_VISIBLE, keys.data(), count);
    if (FAILED(hr))
        keys.clear();
    return hr;
}

HRESULT TShellListViewState::GetColumnWidth(const PROPERTYKEY &key, UINT &width)
{
    Rtl::ComPtr<IColumnManager> manager;
    HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    CM_COLUMNINFO info{};
    // The shell reads the size to know the structure's layout, and the mask to know which members
    // are wanted; here only the width is filled in.
    info.cbSize = sizeof(info);
    info.dwMask = CM_MASK_WIDTH;
    hr = manager->GetColumnInfo(key, &info);
    if (SUCCEEDED(hr))
        width = info.uWidth;
    return hr;
}

// Replaces the whole set of visible columns, in the order of keys. Widths are not part of it and
// go through SetColumnWidth.
HRESULT TShellListViewState::SetColumns(const std::vector<PROPERTYKEY> &keys)
{
    Rtl::ComPtr<IColumnManager> manager;
    const HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    return manager->SetColumns(keys.data(), static_cast<UINT>(keys.size()));
}

HRESULT TShellListViewState::SetColumnWidth(const PROPERTYKEY &key, UINT width)
{
    Rtl::ComPtr<IColumnManager> manager;
    const HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    CM_COLUMNINFO info{};
    info.cbSize = sizeof(info);
    // Limits the change to the width, so the zeroed members of info are not applied.
    info.dwMask = CM_MASK_WIDTH;
    info.uWidth = width;
    return manager->SetColumnInfo(key, &info);
}

// Answers S_FALSE for a view that is not grouped. SUCCEEDED accepts that too, so a caller has to
// compare with S_FALSE before it uses key.
HRESULT TShellListViewState::GetGroupBy(PROPERTYKEY &key, bool &ascending)
{
    Rtl::ComPtr<IFolderView2> view;
    HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    BOOL up = TRUE;
    hr = view->GetGroupBy(&key, &up);
    if (FAILED(hr))
        return hr;
    ascending = up != FALSE;
    // The shell names no key for a view that is not grouped.
    return hr == S_FALSE || IsNullKey(key) ? S_FALSE : S_OK;
}

HRESULT TShellListViewState::SetGroupBy(const PROPERTYKEY &key, bool ascending)
{
    Rtl::ComPtr<IFolderView2> view;
    const HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    return view->SetGroupBy(key, ascending ? TRUE : FALSE);
}

// The view state is built on this very view, and the view owns it. The colour handler captures
// this and passes each row on to RuleColors.
TJamSystemShellView::TJamSystemShellView(Ui::TComponent *owner)
    : Shl::TShellListView(owner), fViewState(std::make_unique<TShellListViewState>(*this))
{
    OnRowColors = [this](int row, COLORREF &text, COLORREF &back) { return RuleColors(row, text, back); };
}

// Looks up the colour rules for one row. False leaves text and back as the caller passed them: the
// filter is off, the row has no usable name, or no rule matches.
bool TJamSystemShellView::RuleColors(int row, COLORREF &text, COLORREF &back)
{
    if (!IsColorFilterEnabled)
        return false;
    // The shown text serves as the key only while extensions are displayed; otherwise, or when the
    // text is empty, the path from the row's id list is used. An item without a file system path
    // ends up with no key.
    std::wstring key = ShowExtensions ? ItemText(row).substr(0, MAX_PATH) : std::wstring();
    if (key.empty())
    {
        wchar_t path[MAX_PATH] = {};
        if (Shl::Pidl item = ItemIdList(row); item && SHGetPathFromIDListW(item.Get(), path))
            key = path;
    }
    uint32_t ruleText = ColorNotSet, ruleBack = ColorNotSet;
    if (key.empty() || !GetColorsForFile(key, ruleText, ruleBack))
        return false;
    // A rule may set just one of the colours. A missing text colour leaves the caller's; a missing
    // back colour takes the view's own background, unless that is the system default.
    if (ruleText != ColorNotSet)
        text = ruleText;
    if (ruleBack != ColorNotSet)
        back = ruleBack;
    else if (BackgroundColor() != CLR_DEFAULT)
        back = BackgroundColor();
    return true;
}

// Takes ownership and destroys the former state. Null is allowed: the getters then give no value
// and the setters do nothing.
void TJamSystemShellView::SetViewState(std::unique_ptr<IShellViewState> state)
{
    fViewState = std::move(state);
}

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

// Needs a view state, so callers test fViewState first. A mode that cannot be read counts as not
// being the details view.
bool TJamSystemShellView::IsDetailsView()
{
    int style, iconSize;
    return SUCCEEDED(fViewState->GetViewMode(style, iconSize)) && style == JamViewMode::vmDetails;
}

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
        XLog::Error(tag, IsNoInterface(hr) ? L"Supports IFolderView2 fail" : L"GetSortColumns fail",
                    XLog::HResultText(hr), GetLastError());
        return std::nullopt;
    }
    // The shell answered but named no column; logged with the folder's path, and treated as
    // unreadable.
    if (columns.empty())
    {
        XLog::Error(tag, L"Empty result", fViewState->FolderPath(), GetLastError());
        return std::nullopt;
    }
    // Only the leading column is kept; further sort columns are not part of the text.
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
    if (value.empty())
    {
        XLog::Error(tag, L"Empty value", {}, GetLastError());
        return;
    }
    // Saves sorting again when the leading column and direction already match. A sort column that
    // cannot be read never equals value, so the setter then goes on and tries.
    if (SortColumn() == value)
        return;
    SORTCOLUMN column{};
    std::wstring error;
    if (!ParseSortColumnText(value, column, error))
    {
        XLog::Error(tag, error, LoggedText(value), GetLastError());
        return;
    }
    const HRESULT hr = fViewState->SetSortColumns({column});
    if (FAILED(hr))
        XLog::Error(tag, L"SetSortColumns fail for " + fViewState->FolderPath(), XLog::HResultText(hr), GetLastError());
}

// Gives the visible columns with their widths as text. No value means they could not be read; an
// empty text means another view style is active, and SetColumns ignores such a text.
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
    // A view without a column manager is passed over quietly; other failures are logged.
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
        // One unreadable width gives up the whole text, so that a partial set of columns is not
        // taken for the complete one.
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
    // The order matters: fViewState is tested before IsDetailsView uses it. Columns are applied in
    // details view only, matching what Columns reads.
    if (!fViewState || value.empty() || !IsVistaOrLater || !IsDetailsView())
        return;
    std::vector<TShellColumn> columns;
    std::wstring error;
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
    // The columns are made visible first and get their widths afterwards, one by one.
    HRESULT hr = fViewState->SetColumns(keys);
    if (IsNoInterface(hr))
        return;
    if (FAILED(hr))
    {
        XLog::Error(tag, L"SetColumns fail", XLog::HResultText(hr));
        return;
    }
    for (const TShellColumn &c : columns)
    {
        hr = fViewState->SetColumnWidth(c.Key, c.Width);
        // A width that is refused is logged and the loop goes on, so the other columns still get
        // theirs.
        if (FAILED(hr))
            XLog::Error(tag, L"SetColumnInfo fail", XLog::HResultText(hr));
    }
}

// Returns the grouping as text, empty both outside details view and for a view that is not
// grouped. No value is left for a state that could not be read.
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
    // Has to be checked apart from FAILED, because S_FALSE is a success code and key names no
    // property here.
    if (hr == S_FALSE)
        return std::wstring();
    return GroupByText(key, ascending);
}

// Applies a text written by GroupBy. An empty one is ignored, so it leaves the present grouping
// alone instead of removing it.
void TJamSystemShellView::SetGroupBy(const std::wstring &value)
{
    static constexpr wchar_t tag[] = L"TJamSystemShellView.SetGroupBy";
    if (!fViewState || value.empty() || !IsVistaOrLater || !IsDetailsView())
        return;
    PROPERTYKEY key{};
    bool ascending = true;
    std::wstring error;
    // A failed parse may already have changed key, so nothing is applied after it.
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
