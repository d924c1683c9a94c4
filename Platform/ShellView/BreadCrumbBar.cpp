/*
 * Shows the current folder as a row of crumbs, each with an arrow that opens a menu of its child
 * folders, and turns into an edit box when the address is to be typed. The folder's ID list is
 * split into items, their widths are measured into a cached layout, and painting and hit testing
 * both read that layout. Clicks, menu entries and typed addresses pass a reachability check, then
 * go to the attached link's BrowseTo or, without a link, straight to SetIdList. Event handlers may
 * destroy the bar, so an alive token is tested after them before members are touched.
 */
#include "Platform/ShellView/BreadCrumbBar.h"

#include <shlwapi.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/MouseTracking.h"
#include "Platform/Ui/PopupMenu.h"

namespace Shl
{

namespace
{

// Frees edit boxes that ended while their own messages were running.
constexpr UINT WM_CRUMB_FREE_EDIT = WM_APP + 0x1C0;

// The right and bottom edges are outside. A crumb's arrow starts where its caption ends, so a
// point on the shared edge belongs to the arrow alone.
bool Inside(const RECT &r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

std::wstring DisplayName(PCIDLIST_ABSOLUTE idList)
{
    // With SHGFI_PIDL the first argument is read as an ID list instead of a path, which is why the
    // cast is needed.
    SHFILEINFOW info{};
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(idList), 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_DISPLAYNAME))
        return info.szDisplayName;
    return std::wstring();
}

std::wstring FileSystemPath(PCIDLIST_ABSOLUTE idList)
{
    wchar_t buf[MAX_PATH];
    return idList && SHGetPathFromIDListW(idList, buf) ? std::wstring(buf) : std::wstring();
}

// The system's own words for an error, without the line break it ends with; empty when it has none.
std::wstring SystemMessage(HRESULT hr)
{
    // A Win32 error wrapped in an HRESULT is unwrapped first: 0x80070005 becomes 5. Other codes
    // are looked up whole.
    const DWORD code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the function allocates the text and writes its address through the cast
    // pointer, so the buffer must go back through LocalFree. IGNORE_INSERTS leaves placeholders
    // such as %1 in place, as there are no arguments to fill them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    return text;
}

bool HighContrast()
{
    HIGHCONTRASTW hc{};
    hc.cbSize = sizeof(hc);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

// The theme data of a class for the window; closed with the object.
class TThemeData
{
  public:
    // The handle stays null when themes are off or the class has no theme data. Callers test Get()
    // and fall back to plain colours.
    TThemeData(HWND wnd, const wchar_t *classList)
        : theme_(IsThemeActive() && IsAppThemed() ? OpenThemeData(wnd, classList) : nullptr)
    {
    }
    ~TThemeData()
    {
        if (theme_)
            CloseThemeData(theme_);
    }
    // A copy would close the same theme handle twice.
    TThemeData(const TThemeData &) = delete;
    TThemeData &operator=(const TThemeData &) = delete;
    HTHEME Get() const
    {
        return theme_;
    }

  private:
    HTHEME theme_;
};

// "&" in a menu caption marks a mnemonic: names show it as it is.
std::wstring MenuCaption(const std::wstring &name)
{
    std::wstring s;
    for (wchar_t c : name)
    {
        // Doubling the sign makes the menu draw one: "R&D" becomes "R&&D" and shows as "R&D", with
        // no underlined letter.
        if (c == L'&')
            s += L'&';
        s += c;
    }
    return s;
}

// One row of a folder menu before it becomes a menu item. It owns its absolute list, which Make
// moves into the item.
struct ChildFolder
{
    Pidl IdList;
    std::wstring Name;
    bool HasSubfolders = false;
};

// The folders directly in the folder (files and file-backed folders such as archives left out),
// in the order the shell sorts names.
std::vector<ChildFolder> ChildFolders(PCIDLIST_ABSOLUTE parent)
{
    std::vector<ChildFolder> result;
    Rtl::ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put())) || !desktop)
        return result;
    Rtl::ComPtr<IShellFolder> folder;
    // The desktop folder cannot bind to itself through an empty list, so it is used directly.
    if (ILIsEmpty(parent))
        folder = desktop;
    else if (FAILED(desktop->BindToObject(parent, nullptr, IID_IShellFolder, folder.PutVoid())) || !folder)
        return result;
    Rtl::ComPtr<IEnumIDList> items;
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS, items.Put()) != S_OK || !items)
        return result;
    PITEMID_CHILD child = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &child, &fetched) == S_OK && child)
    {
        Pidl own(ILCombine(parent, child));
        // Goes in as the bits wanted and comes back as the bits set. An archive shown as a folder
        // has SFGAO_STREAM as well as SFGAO_FOLDER, and that tells it from a directory.
        SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_STREAM;
        PCUITEMID_CHILD children[] = {child};
        bool ok = SUCCEEDED(folder->GetAttributesOf(1, children, &attributes));
        STRRET name{};
        wchar_t *text = nullptr;
        if (ok && (attributes & SFGAO_FOLDER) && !(attributes & SFGAO_STREAM) && own &&
            SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_NORMAL, &name)) &&
            SUCCEEDED(StrRetToStrW(&name, child, &text)) && text)
        {
            // The text is copied into the entry's string here, so it can be freed just below. When
            // a test above fails, own frees the joined list by itself.
            result.push_back({std::move(own), text, (attributes & SFGAO_HASSUBFOLDER) != 0});
        }
        CoTaskMemFree(text);
        CoTaskMemFree(child);
        // Cleared so that the loop condition tests what the next call returned and not a pointer
        // already freed.
        child = nullptr;
    }
    // StrCmpLogicalW compares runs of digits as numbers, so "Disk 2" comes before "Disk 10". Names
    // that compare equal keep the order of the enumeration.
    std::stable_sort(result.begin(), result.end(), [](const ChildFolder &a, const ChildFolder &b) {
        return StrCmpLogicalW(a.Name.c_str(), b.Name.c_str()) < 0;
    });
    return result;
}

// A menu entry for a folder. One with subfolders is a submenu, filled when it opens: the folder
// itself first, then its child folders.
class TFolderMenuItem : public Ui::TMenuItem
{
  public:
    TFolderMenuItem(Ui::TComponent *owner, TBreadCrumbBar *bar, Pidl idList)
        : TMenuItem(owner), bar_(bar), idList_(std::move(idList))
    {
    }
    PCIDLIST_ABSOLUTE IdList() const
    {
        return idList_.Get();
    }
    void MakeLazySubmenu()
    {
        // The empty entry only makes this a submenu until it opens.
        auto *placeholder = new Ui::TMenuItem(Owner());
        placeholder->SetEnabled(false);
        Add(placeholder);
        filled_ = false;
    }
    // Swaps the placeholder for the real entries the first time the submenu opens. Later openings
    // return at once and show the same entries, so the folder is read once for each menu built.
    void Fill()
    {
        if (filled_)
            return;
        filled_ = true;
        Clear();
        // This entry gets no children of its own, so clicking it reaches OpenFolder, whereas
        // clicking its parent just opens the submenu.
        auto *self = new TFolderMenuItem(Owner(), bar_, idList_.Clone());
        // The caption already has its "&" doubled by Make. Passing it through MenuCaption again
        // would show two.
        self->SetCaption(Caption());
        self->SetDefault(true);
        self->OnClick = [self](Ui::TComponent *) { self->Opened(); };
        Add(self);
        std::vector<ChildFolder> children = ChildFolders(idList_.Get());
        if (!children.empty())
            NewItem(L"-");
        for (ChildFolder &c : children)
            Add(Make(Owner(), bar_, std::move(c)));
    }
    static TFolderMenuItem *Make(Ui::TComponent *owner, TBreadCrumbBar *bar, ChildFolder folder)
    {
        auto *item = new TFolderMenuItem(owner, bar, std::move(folder.IdList));
        item->SetCaption(MenuCaption(folder.Name));
        // A submenu's item is clicked when the submenu opens.
        item->OnClick = [item](Ui::TComponent *) { item->Opened(); };
        if (folder.HasSubfolders)
            item->MakeLazySubmenu();
        return item;
    }

    // Serves both kinds of entry: one with children is being opened and gets filled, one without
    // navigates. The placeholder is what makes Count() positive before the first filling.
    void Opened()
    {
        if (Count() > 0)
            Fill();
        else if (bar_)
            bar_->OpenFolder(idList_.Get());
    }

  private:
    TBreadCrumbBar *bar_;
    Pidl idList_;
    // True for a plain entry, which has nothing to fill; MakeLazySubmenu sets it to false.
    bool filled_ = true;
};

} // namespace

// The box that stands in for the crumbs while the address is typed.
class TBreadCrumbBar::TEditBox : public Ui::TEdit
{
  public:
    using TEdit::TEdit;

  protected:
    // Claims Enter and Escape for the box, so that they reach its OnKeyDown, which accepts or
    // cancels the address, and do not go to a surrounding dialog.
    bool WantsDialogKey(WORD key) override
    {
        return key == VK_RETURN || key == VK_ESCAPE || TEdit::WantsDialogKey(key);
    }
};

// Places the crumbs from left to right and drops leading ones when the row is too wide. Take three
// texts of 50, Padding 4, ArrowWidth 12, ChevronWidth 16 and a width of 160: a crumb needs 70, and
// 210 is too much. Beside the chevron 144 remain, which hold two crumbs, so FirstVisible is 1.
// Crumb 1 has its caption at 16 to 74 and its arrow at 74 to 86; crumb 2 follows at 86 to 144 and
// 144 to 156.
TCrumbLayout LayoutCrumbs(const std::vector<int> &textWidths, const TCrumbMetrics &metrics, int width, int height)
{
    TCrumbLayout layout;
    size_t n = textWidths.size();
    layout.Crumbs.resize(n);
    if (n == 0)
        return layout;
    // A negative text width counts as 0, here and in the placing loop below. The two formulas have
    // to agree, or the crumbs counted as fitting would not be the ones that fit.
    auto crumbWidth = [&](size_t i) { return std::max(0, textWidths[i]) + 2 * metrics.Padding + metrics.ArrowWidth; };
    int total = 0;
    for (size_t i = 0; i < n; ++i)
        total += crumbWidth(i);
    size_t first = 0;
    int x = 0;
    if (total > width)
    {
        // Leave out crumbs from the left until the rest fits beside the chevron.
        layout.Chevron = {0, 0, std::min(metrics.ChevronWidth, std::max(0, width)), height};
        x = layout.Chevron.right;
        first = n - 1;
        // The last crumb is the current folder and is kept even when it is too wide by itself.
        int used = crumbWidth(n - 1);
        while (first > 0 && used + crumbWidth(first - 1) <= width - x)
            used += crumbWidth(--first);
        // With metrics of zero or more this is the case of a single crumb wider than the bar,
        // since the whole row is already known not to fit. It starts at 0 and is shortened below.
        if (first == 0)
        {
            // Nothing left out after all: the crumbs fit once the chevron needs no room.
            layout.Chevron = {};
            x = 0;
        }
    }
    layout.FirstVisible = static_cast<int>(first);
    for (size_t i = first; i < n; ++i)
    {
        TCrumbBox &box = layout.Crumbs[i];
        box.Visible = true;
        int caption = std::max(0, textWidths[i]) + 2 * metrics.Padding;
        // Just the last caption gives way, so that its arrow stays inside the bar. A text of 300
        // in a width of 100, with Padding 4 and ArrowWidth 12, gets a caption of 88 and an arrow
        // at 88 to 100. With no room left the caption shrinks to 0.
        if (i == n - 1)
            caption = std::max(0, std::min(caption, width - x - metrics.ArrowWidth));
        box.Caption = {x, 0, x + caption, height};
        box.Arrow = {box.Caption.right, 0, box.Caption.right + metrics.ArrowWidth, height};
        x = box.Arrow.right;
    }
    return layout;
}

// The chevron is reported with index -1, the same value BuildMenu and ArrowState take for it. A
// point right of the last arrow falls through to the default hit.
TCrumbHit HitTestCrumbs(const TCrumbLayout &layout, POINT point)
{
    if (layout.FirstVisible > 0 && Inside(layout.Chevron, point))
        return {-1, TCrumbPart::cpChevron};
    for (size_t i = static_cast<size_t>(layout.FirstVisible); i < layout.Crumbs.size(); ++i)
    {
        const TCrumbBox &box = layout.Crumbs[i];
        if (!box.Visible)
            continue;
        if (Inside(box.Caption, point))
            return {static_cast<int>(i), TCrumbPart::cpCaption};
        if (Inside(box.Arrow, point))
            return {static_cast<int>(i), TCrumbPart::cpArrow};
    }
    return {};
}

TBreadCrumbBar::TBreadCrumbBar(Ui::TComponent *owner) : TControl(owner)
{
    SetDoubleBuffered(true);
    SetColor(Ui::clWindow);
    // The desktop is the root until SetRootFolder picks another, so the crumbs start there.
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, root_.Put());
    SetBounds(Left(), Top(), Scale(300), Scale(24));
}

TBreadCrumbBar::~TBreadCrumbBar()
{
    BeginDestroy();
    // The listener registered in SetShellLink captures this, so it must be gone before the bar is.
    if (TShellLink *link = link_.Get())
        link->RemoveListener(this);
}

// Moves the listener from the old link to the new one and takes over the folder the new link
// already shows. A null link detaches the bar, and the crumbs stay as they were.
void TBreadCrumbBar::SetShellLink(TShellLink *link)
{
    if (TShellLink *old = link_.Get(); old && old != link)
        old->RemoveListener(this);
    link_ = link;
    if (!link)
        return;
    link->AddListener(this, [this](PCIDLIST_ABSOLUTE idList) { SetIdList(idList); });
    if (link->IdList())
        SetIdList(link->IdList());
}

// A location that cannot be found leaves the old root in place. Otherwise the current folder is
// split again, because the root decides where the crumbs begin.
void TBreadCrumbBar::SetRootFolder(int csidl)
{
    Pidl root;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, root.Put())) || !root)
        return;
    root_ = std::move(root);
    if (!items_.empty())
    {
        // SetIdList replaces items_, so it is given a copy and not a pointer into an item about to
        // be destroyed.
        Pidl shown = items_.back().AbsoluteIdList.Clone();
        SetIdList(shown.Get());
    }
}

// Rebuilds the crumbs by copying the list and cutting its last ID until the top is reached. With
// the desktop as root, C:\Windows has three IDs and gives four crumbs: the desktop, the computer,
// the drive and the folder. A null list empties the bar.
void TBreadCrumbBar::SetIdList(PCIDLIST_ABSOLUTE idList)
{
    std::vector<TBreadCrumbItem> items;
    if (idList)
    {
        // Up from the folder to the root when the folder lies below it, else to the desktop.
        bool belowRoot = root_ && ILIsParent(root_.Get(), idList, FALSE);
        Pidl level = Pidl::Copy(idList);
        while (level)
        {
            TBreadCrumbItem item;
            item.AbsoluteIdList = level.Clone();
            item.Caption = DisplayName(level.Get());
            item.Path = FileSystemPath(level.Get());
            items.push_back(std::move(item));
            // The crumb is added before these tests, so the root or desktop itself gets one. The
            // empty list is tested first because it has no last ID to remove.
            if (ILIsEmpty(level.Get()) || (belowRoot && Shl::IdListsEqual(level.Get(), root_.Get())) ||
                !ILRemoveLastID(level.Get()))
                break;
        }
        // The levels were collected from the deepest up. After this the front is the top level and
        // the back is the current folder, which other methods rely on when they use items_.back().
        std::reverse(items.begin(), items.end());
    }
    items_ = std::move(items);
    // Both hold indexes into the old crumbs and could point past the end of the new ones.
    hot_ = pressed_ = {};
    errorText_.clear();
    LayoutChanged();
}

void TBreadCrumbBar::SetFramed(bool framed)
{
    if (framed_ == framed)
        return;
    framed_ = framed;
    // Before the window exists the flag is enough, because CreateParams turns it into the style.
    if (!HandleAllocated())
        return;
    LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    style = framed ? style | WS_BORDER : style & ~static_cast<LONG_PTR>(WS_BORDER);
    SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    // A changed style bit has no effect on the frame until SWP_FRAMECHANGED makes the system work
    // out the client area again. That area changes size with the border, so the layout is dropped
    // too.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    LayoutChanged();
}

void TBreadCrumbBar::SetThemed(bool themed)
{
    if (themed_ == themed)
        return;
    themed_ = themed;
    // RDW_FRAME is needed because the border's colour depends on the theme setting and is painted
    // in WM_NCPAINT, outside the client area.
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TBreadCrumbBar::CreateParams(Ui::TCreateParams &params)
{
    TControl::CreateParams(params);
    if (framed_)
        params.Style |= WS_BORDER;
}

// Words the errors a user can correct by hand and leaves the rest to the system's message.
// E_ACCESSDENIED is the same value as the wrapped ERROR_ACCESS_DENIED, so both forms reach that
// case.
std::wstring TBreadCrumbBar::OpenErrorText(const std::wstring &address, HRESULT hr)
{
    const std::wstring quoted = L"\"" + address + L"\"";
    switch (hr)
    {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_INVALID_NAME):
    case HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE):
    case HRESULT_FROM_WIN32(ERROR_BAD_NETPATH):
    case HRESULT_FROM_WIN32(ERROR_BAD_NET_NAME):
    case E_INVALIDARG:
        return L"Cannot find " + quoted + L". Check the spelling and try again.";
    case E_ACCESSDENIED:
        return L"Access to " + quoted + L" is denied.";
    default:
        break;
    }
    const std::wstring why = SystemMessage(hr);
    return L"Cannot open " + quoted + (why.empty() ? L"." : L": " + why);
}

// Shows the error itself, so callers just stop on false. A folder without a file-system path
// counts as reachable, so the message has a path to name.
bool TBreadCrumbBar::ConfirmReachable(PCIDLIST_ABSOLUTE idList)
{
    const std::wstring path = FileSystemPath(idList);
    const HRESULT hr = FolderReachable(path);
    if (SUCCEEDED(hr))
        return true;
    ShowError(OpenErrorText(path, hr));
    return false;
}

HRESULT TBreadCrumbBar::FolderReachable(const std::wstring &path)
{
    // Virtual folders, and network folders whose server may take long to answer, are left to the
    // browser, which does not hold the window meanwhile; so are drives without their medium, which
    // have a page of their own.
    if (path.empty() || PathIsUNCW(path.c_str()))
        return S_OK;
    if (path.size() >= 2 && path[1] == L':')
    {
        // GetDriveTypeW wants the drive's root with its backslash, such as "C:\". It tells a
        // mapped network drive from a local one without reading the folder.
        const wchar_t root[] = {path[0], L':', L'\\', 0};
        if (GetDriveTypeW(root) == DRIVE_REMOTE)
            return S_OK;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = GetLastError();
        // Just these three errors stop the navigation. Others, such as a drive that is not ready,
        // are passed as reachable.
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return missing || error == ERROR_ACCESS_DENIED ? HRESULT_FROM_WIN32(error) : S_OK;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return S_OK;
    // A folder that exists but may not be listed would only show an empty list.
    WIN32_FIND_DATAW data;
    // A drive root already ends in a backslash: "C:\" gives "C:\*", while "C:\Windows" gives
    // "C:\Windows\*". The path is not empty here, so back() is valid.
    const std::wstring pattern = path + (path.back() == L'\\' ? L"*" : L"\\*");
    // Opening the search is the test: it needs the right to list the folder, which reading the
    // attributes does not. The entry found is not used.
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    else if (GetLastError() == ERROR_ACCESS_DENIED)
        return E_ACCESSDENIED;
    return S_OK;
}

// The beep sounds even when messages are turned off. While errorText_ is set, Paint draws it in
// place of the crumbs; a click, an edit or a new folder clears it.
void TBreadCrumbBar::ShowError(const std::wstring &text)
{
    MessageBeep(MB_ICONWARNING);
    if (!showErrorMessages_)
        return;
    errorText_ = text;
    hot_ = pressed_ = {};
    Invalidate();
}

void TBreadCrumbBar::LayoutChanged()
{
    layoutValid_ = false;
    Invalidate();
}

// Measures lazily: changes of items, font or size just mark the layout stale, and the next paint
// or hit test computes it once. The reference is to the member, so a later call can change what it
// refers to.
const TCrumbLayout &TBreadCrumbBar::Layout()
{
    if (layoutValid_)
        return layout_;
    std::vector<int> widths;
    // Without a window GetDC(nullptr) gives the screen's device context, so texts can be measured
    // before the handle exists.
    HWND wnd = HandleAllocated() ? Handle() : nullptr;
    HDC dc = GetDC(wnd);
    {
        // The inner block ends the canvas before the device context it draws on is released.
        Ui::TCanvas canvas(dc);
        canvas.SetFont(Font());
        for (const TBreadCrumbItem &item : items_)
            widths.push_back(canvas.TextWidth(item.Caption));
    }
    ReleaseDC(wnd, dc);
    TCrumbMetrics metrics;
    metrics.Padding = Scale(metrics.Padding);
    metrics.ArrowWidth = Scale(metrics.ArrowWidth);
    metrics.ChevronWidth = Scale(metrics.ChevronWidth);
    RECT client = ClientRect();
    layout_ = LayoutCrumbs(widths, metrics, client.right, client.bottom);
    layoutValid_ = true;
    return layout_;
}

TCrumbHit TBreadCrumbBar::HitTest(int x, int y)
{
    return HitTestCrumbs(Layout(), {x, y});
}

// Caption and arrow of a crumb give the same index, and the chevron gives -1.
int TBreadCrumbBar::ItemAt(int x, int y)
{
    return HitTest(x, y).Index;
}

TBreadCrumbZoneState TBreadCrumbBar::CaptionState(int index) const
{
    TCrumbHit zone{index, TCrumbPart::cpCaption};
    // Index -1 stands for the chevron, which has no caption to highlight.
    if (index < 0)
        return TBreadCrumbZoneState::zsNormal;
    return pressed_ == zone ? TBreadCrumbZoneState::zsPressed
           : hot_ == zone   ? TBreadCrumbZoneState::zsHot
                            : TBreadCrumbZoneState::zsNormal;
}

TBreadCrumbZoneState TBreadCrumbBar::ArrowState(int index) const
{
    TCrumbHit zone{index, index < 0 ? TCrumbPart::cpChevron : TCrumbPart::cpArrow};
    // Pressed wins over hot, because the zone under a held button is usually both.
    return pressed_ == zone ? TBreadCrumbZoneState::zsPressed
           : hot_ == zone   ? TBreadCrumbZoneState::zsHot
                            : TBreadCrumbZoneState::zsNormal;
}

// Returns false for an index out of range, an unreachable folder, or a bar destroyed by its
// handler; otherwise it returns BrowseTo's answer, or true when there is no link.
bool TBreadCrumbBar::OpenItem(int index)
{
    if (index < 0 || index >= ItemCount())
        return false;
    // The handler below may change items_, so the target is copied before it runs.
    Pidl target = items_[static_cast<size_t>(index)].AbsoluteIdList.Clone();
    if (!ConfirmReachable(target.Get()))
        return false;
    auto alive = AliveToken();
    Ui::FireEvent(OnItemClick, this, index);
    if (!*alive)
        return false;
    // With a link the bar does not change its own crumbs here; they change when the link calls the
    // listener set in SetShellLink.
    if (TShellLink *link = link_.Get())
        return link->BrowseTo(target.Get());
    SetIdList(target.Get());
    return true;
}

// The counterpart of OpenItem for menu entries, whose folders need not be among the crumbs. The
// list is copied first, since the caller's belongs to a menu item that the handler could cause to
// be freed.
bool TBreadCrumbBar::OpenFolder(PCIDLIST_ABSOLUTE idList)
{
    if (!idList)
        return false;
    Pidl target = Pidl::Copy(idList);
    if (!ConfirmReachable(target.Get()))
        return false;
    auto alive = AliveToken();
    Ui::FireEvent(OnMenuItemClick, this, target.Get());
    if (!*alive)
        return false;
    if (TShellLink *link = link_.Get())
        return link->BrowseTo(target.Get());
    SetIdList(target.Get());
    return true;
}

// Replaces the previous menu, so pointers to it or its items become invalid. The bar owns the
// result. A negative index lists the hidden crumbs: with FirstVisible 2 the entries are crumb 1,
// then crumb 0, as plain entries without submenus.
Ui::TPopupMenu *TBreadCrumbBar::BuildMenu(int index)
{
    menu_ = std::make_unique<Ui::TPopupMenu>(nullptr);
    Ui::TMenuItem *root = menu_->Items();
    auto add = [&](ChildFolder folder) { root->Add(TFolderMenuItem::Make(menu_.get(), this, std::move(folder))); };
    if (index < 0)
    {
        // The crumbs left out, nearest to the shown ones first.
        for (int i = Layout().FirstVisible - 1; i >= 0; --i)
            add({items_[static_cast<size_t>(i)].AbsoluteIdList.Clone(), items_[static_cast<size_t>(i)].Caption, false});
    }
    else if (index < ItemCount())
    {
        for (ChildFolder &c : ChildFolders(items_[static_cast<size_t>(index)].AbsoluteIdList.Get()))
            add(std::move(c));
    }
    return menu_.get();
}

void TBreadCrumbBar::ShowMenu(TCrumbHit hit)
{
    const TCrumbLayout &layout = Layout();
    // Copied, because the layout may be computed again while the menu is open.
    RECT zone =
        hit.Part == TCrumbPart::cpChevron ? layout.Chevron : layout.Crumbs[static_cast<size_t>(hit.Index)].Arrow;
    Ui::TPopupMenu *menu = BuildMenu(hit.Part == TCrumbPart::cpChevron ? -1 : hit.Index);
    if (menu->Items()->Count() == 0)
        return;
    POINT at = ClientToScreen({zone.left, zone.bottom});
    // An entry chosen in the menu can navigate and lead to the bar's destruction before Popup
    // returns.
    auto alive = AliveToken();
    menu->Popup(at.x, at.y);
    if (*alive)
        SetPressed({});
}

// Puts an edit box over the crumbs, filled with the current path, or with the folder's name when
// it has no path. A second call while the box is open does nothing, and an OnBeginEdit handler can
// refuse by clearing allow.
void TBreadCrumbBar::BeginEdit()
{
    if (edit_)
        return;
    bool allow = true;
    auto alive = AliveToken();
    Ui::FireEvent(OnBeginEdit, this, allow);
    if (!*alive || !allow)
        return;
    if (!errorText_.empty())
    {
        errorText_.clear();
        Invalidate();
    }
    std::wstring text = Path();
    if (text.empty() && AbsoluteIdList())
        text = items_.back().Caption;
    TEditBox *edit = Ui::CreateControl<TEditBox>(this, this);
    edit_ = edit;
    edit->SetAlign(Ui::TAlign::alClient);
    edit->SetText(text);
    // The box outlives the edit for a while, so its handlers compare it with edit_ and ignore
    // events that arrive after the edit has ended.
    edit->OnKeyDown = [this, edit](Ui::TComponent *, WORD &key, Ui::TShiftState) {
        if (edit != edit_ || (key != VK_RETURN && key != VK_ESCAPE))
            return;
        bool accept = key == VK_RETURN;
        // Zeroed so that the key is not handled any further.
        key = 0;
        EndEdit(accept);
    };
    edit->OnExit = [this, edit](Ui::TComponent *) {
        if (edit == edit_)
            EndEdit(false);
    };
    if (Showing())
        edit->SetFocus();
    edit->SelectAll();
}

// Ends the edit and, when accepted, parses the text and navigates. An empty text just beeps. Parse
// failures and unreachable folders show an error and leave the crumbs' folder as it was.
void TBreadCrumbBar::EndEdit(bool accept)
{
    // Cleared before anything else: hiding the box can take its focus and fire OnExit, which then
    // finds another edit_ and does not end the edit twice.
    Ui::TEdit *edit = std::exchange(edit_, nullptr);
    if (!edit)
        return;
    // Read now, since the box is about to be hidden and queued for deletion.
    std::wstring text = edit->Text();
    edit->Hide();
    // The box may be running its own key or focus message: it goes once that has returned.
    if (HandleAllocated())
        PostMessageW(Handle(), WM_CRUMB_FREE_EDIT, 0, 0);
    Invalidate();
    if (!accept)
        return;
    if (text.empty())
    {
        MessageBeep(MB_ICONWARNING);
        return;
    }
    const std::wstring &address = text;
    Pidl own;
    HRESULT hr = SHParseDisplayName(address.c_str(), nullptr, own.Put(), 0, nullptr);
    // A success without a list is turned into an error here, so the code below can rely on having
    // one.
    if (SUCCEEDED(hr) && !own)
        hr = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (FAILED(hr))
    {
        ShowError(OpenErrorText(address, hr));
        return;
    }
    if (!ConfirmReachable(own.Get()))
        return;
    ShellItem item(std::move(own));
    if (TShellLink *link = link_.Get())
        link->BrowseTo(item.IdList());
    else
        SetIdList(item.IdList());
}

// Mouse moves come often, so nothing is repainted while the pointer stays in the same zone.
void TBreadCrumbBar::SetHot(TCrumbHit hit)
{
    if (hot_ == hit)
        return;
    hot_ = hit;
    Invalidate();
}

void TBreadCrumbBar::SetPressed(TCrumbHit hit)
{
    if (pressed_ == hit)
        return;
    pressed_ = hit;
    Invalidate();
}

// Tracks the hot and pressed zones and decides what a click means. Arrows and the chevron act on
// the press, captions and the background on the release. Cases that return have already called the
// base class or have no need of it; those that break get it at the end.
void TBreadCrumbBar::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    // Runs from the last child to the first, so deleting one does not shift the children still to
    // be visited.
    case WM_CRUMB_FREE_EDIT: {
        // Every hidden box that is no longer the current one.
        for (size_t i = ControlCount(); i-- > 0;)
            if (auto *box = dynamic_cast<TEditBox *>(Controls(i)); box && box != edit_)
                delete box;
        msg.Result = 0;
        return;
    }
    case WM_MOUSEMOVE: {
        // The system sends WM_MOUSELEAVE once for each request, so tracking is asked for again as
        // the mouse moves.
        Ui::TrackMouseLeave(Handle());
        // These macros keep the sign. With the mouse captured, positions left of or above the bar
        // are negative and must not turn into large numbers.
        SetHot(HitTest(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)));
        break;
    }
    case WM_MOUSELEAVE:
        SetHot({});
        break;
    case WM_NCPAINT:
        if (framed_)
        {
            PaintFrame();
            msg.Result = 0;
            return;
        }
        break;
    case WM_LBUTTONDOWN: {
        if (!errorText_.empty())
        {
            // The crumbs were hidden behind the error: the click puts them back and opens the box
            // for another try instead of acting on a crumb the user did not see.
            errorText_.clear();
            Invalidate();
            auto alive = AliveToken();
            TControl::WndProc(msg);
            if (*alive)
                BeginEdit();
            return;
        }
        TCrumbHit hit = HitTest(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
        SetHot(hit);
        SetPressed(hit);
        TControl::WndProc(msg);
        if (hit.Part == TCrumbPart::cpArrow || hit.Part == TCrumbPart::cpChevron)
        {
            // The menu tracks the mouse itself: the press ends here.
            mousePressed_ = false;
            // Releasing sends WM_CAPTURECHANGED to this window. That case leaves an arrow's or the
            // chevron's pressed state alone, so it still looks pressed under its menu.
            if (GetCapture() == Handle())
                ReleaseCapture();
            // Paints the pressed arrow now, because ShowMenu does not return until the menu
            // closes.
            Update();
            ShowMenu(hit);
        }
        return;
    }
    case WM_LBUTTONUP: {
        TCrumbHit hit = HitTest(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
        // Saved before it is cleared, for the comparison below.
        TCrumbHit pressed = pressed_;
        SetPressed({});
        auto alive = AliveToken();
        TControl::WndProc(msg);
        // A click counts when press and release hit the same zone, so dragging off a crumb before
        // letting go cancels it.
        if (!*alive || !(hit == pressed))
            return;
        if (hit.Part == TCrumbPart::cpCaption)
            OpenItem(hit.Index);
        else if (hit.Part == TCrumbPart::cpNone)
        {
            Ui::FireEvent(OnBackgroundClick, this);
            // The background handler may have destroyed the bar, so the token is tested a second
            // time.
            if (*alive)
                BeginEdit();
        }
        return;
    }
    case WM_CAPTURECHANGED:
        // Losing the mouse in the middle of a press means no release will follow, so the caption
        // is let go here. Arrows and the chevron are reset by ShowMenu instead.
        if (pressed_.Part == TCrumbPart::cpCaption)
            SetPressed({});
        break;
    }
    TControl::WndProc(msg);
}

void TBreadCrumbBar::Resize()
{
    TControl::Resize();
    LayoutChanged();
}

void TBreadCrumbBar::FontChanged()
{
    TControl::FontChanged();
    LayoutChanged();
}

void TBreadCrumbBar::PaintFrame()
{
    HWND wnd = Handle();
    HDC dc = GetWindowDC(wnd);
    if (!dc)
        return;
    RECT r;
    GetWindowRect(wnd, &r);
    // The window's device context has its origin at the window's corner, so the screen rectangle
    // is moved to 0, 0.
    OffsetRect(&r, -r.left, -r.top);
    // The fallback: it stays in use without a theme, in high contrast, or when the theme gives no
    // border colour.
    COLORREF color = GetSysColor(COLOR_BTNSHADOW);
    if (themed_ && !HighContrast())
    {
        TThemeData theme(wnd, L"Edit");
        COLORREF themed = 0;
        if (theme.Get() && SUCCEEDED(GetThemeColor(theme.Get(), EP_EDITTEXT, ETS_NORMAL, TMT_BORDERCOLOR, &themed)))
            color = themed;
    }
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(wnd, dc);
}

// False means nothing was drawn and PaintZone must use its own colours. The normal state does not
// get this far, so anything but pressed is drawn as hot.
bool TBreadCrumbBar::DrawThemedZone(Ui::TCanvas &canvas, const RECT &r, TBreadCrumbZoneState state)
{
    if (!themed_ || !HandleAllocated())
        return false;
    TThemeData theme(Handle(), L"Toolbar");
    if (!theme.Get())
        return false;
    const int part = state == TBreadCrumbZoneState::zsPressed ? TS_PRESSED : TS_HOT;
    return SUCCEEDED(DrawThemeBackground(theme.Get(), canvas.Handle(), TP_BUTTON, part, &r, nullptr));
}

// A zone in its normal state is left as bare background. The others use the theme's toolbar button
// or, failing that, a light blue fill and border, darker when pressed.
void TBreadCrumbBar::PaintZone(Ui::TCanvas &canvas, const RECT &r, TBreadCrumbZoneState state)
{
    if (state == TBreadCrumbZoneState::zsNormal)
        return;
    if (DrawThemedZone(canvas, r, state))
        return;
    bool pressed = state == TBreadCrumbZoneState::zsPressed;
    canvas.SetBrushClear(false);
    canvas.SetBrushColor(pressed ? RGB(204, 232, 255) : RGB(229, 243, 255));
    canvas.FillRect(r);
    canvas.SetPenColor(pressed ? RGB(153, 209, 255) : RGB(204, 232, 255));
    canvas.FrameRect(r);
}

// Reads layout_ directly, so Paint has to call Layout() beforehand. The text goes on last, over
// the highlight of its zone.
void TBreadCrumbBar::PaintCrumb(Ui::TCanvas &canvas, int index)
{
    const TCrumbBox &box = layout_.Crumbs[static_cast<size_t>(index)];
    PaintZone(canvas, box.Caption, CaptionState(index));
    PaintZone(canvas, box.Arrow, ArrowState(index));
    RECT text = box.Caption;
    // The same padding Layout counted on both sides of the text, so a caption that was not
    // shortened fits exactly.
    InflateRect(&text, -Scale(TCrumbMetrics{}.Padding), 0);
    canvas.SetBrushClear(true);
    // DT_NOPREFIX shows "&" as it is, and DT_END_ELLIPSIS marks the last caption when the layout
    // had to shorten it.
    canvas.TextRect(text, items_[static_cast<size_t>(index)].Caption,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    // A chevron pointing right; down while the menu is open.
    int cx = (box.Arrow.left + box.Arrow.right) / 2, cy = (box.Arrow.top + box.Arrow.bottom) / 2;
    int s = Scale(3);
    canvas.SetPenColor(Ui::clWindowText);
    if (ArrowState(index) == TBreadCrumbZoneState::zsPressed)
    {
        // The second pass repeats the line one pixel lower, which makes the stroke two pixels
        // thick; the other branch shifts it sideways instead.
        for (int d = 0; d < 2; ++d)
        {
            canvas.MoveTo(cx - s, cy - s / 2 + d);
            canvas.LineTo(cx, cy + s / 2 + 1 + d);
            canvas.LineTo(cx + s + 1, cy - s / 2 - 1 + d);
        }
    }
    else
    {
        for (int d = 0; d < 2; ++d)
        {
            canvas.MoveTo(cx - s / 2 + d, cy - s);
            canvas.LineTo(cx + s / 2 + 1 + d, cy);
            canvas.LineTo(cx - s / 2 - 1 + d, cy + s + 1);
        }
    }
}

// Draws the background, then one of three things: nothing more while the edit box covers the bar,
// the error text, or the chevron and the visible crumbs.
void TBreadCrumbBar::Paint(Ui::TCanvas &canvas)
{
    RECT client = ClientRect();
    // A handler takes over the background completely; the plain fill is skipped.
    if (OnDrawBackground)
        Ui::FireEvent(OnDrawBackground, this, canvas, client);
    else
    {
        canvas.SetBrushColor(Color());
        canvas.FillRect(client);
    }
    if (edit_)
        return;
    if (!errorText_.empty())
    {
        Ui::TFont font = Font();
        // The system's error red, except where the user chose high contrast colours.
        font.SetColor(HighContrast() ? Ui::clWindowText : static_cast<Ui::TColor>(RGB(196, 43, 28)));
        canvas.SetFont(font);
        canvas.SetBrushClear(true);
        RECT text = client;
        InflateRect(&text, -Scale(TCrumbMetrics{}.Padding), 0);
        canvas.TextRect(text, errorText_, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        return;
    }
    // Called for its effect: it brings layout_ up to date for the code below and for PaintCrumb.
    Layout();
    canvas.SetFont(Font());
    if (layout_.FirstVisible > 0)
    {
        RECT &r = layout_.Chevron;
        PaintZone(canvas, r, ArrowState(-1));
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, s = Scale(3);
        canvas.SetPenColor(Ui::clWindowText);
        // Two chevrons pointing left: there is more before.
        for (int k = 0; k < 2; ++k)
        {
            // With s at 3 the two arrows are placed around cx - 3 and cx + 1, four pixels apart.
            int x = cx - s + k * (s + 1);
            canvas.MoveTo(x + s / 2 + 1, cy - s);
            canvas.LineTo(x - s / 2, cy);
            canvas.LineTo(x + s / 2 + 2, cy + s + 1);
        }
    }
    for (int i = layout_.FirstVisible; i < ItemCount(); ++i)
        PaintCrumb(canvas, i);
}

} // namespace Shl
