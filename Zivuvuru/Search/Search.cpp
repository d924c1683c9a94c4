/*
 * The file search window and the Win32 controls it is built from. ShowSearchFiles records a
 * request, then either starts an external search tool or makes a window, gives it the folder and
 * the query and shows it; a window shown with a name in its field searches at once. FindNow turns
 * the fields into criteria and starts walk_, whose batches of hits go to the result list until
 * SearchEnded sets the buttons and the status text back. The wrapped controls keep their contents
 * in members, so that a window handle made later can be filled from them.
 */
#include "Zivuvuru/Search/Search.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <iterator>

#include "Common/Logger.h"
#include "Common/ShellLaunch.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/FormIcon.h"
#include "Platform/Ui/WindowClass.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Services/WorkspaceServices.h"
#include "Zivuvuru/Settings/FilterRules.h"
#include "Zivuvuru/Shell/PaneLaunch.h"
#include "Zivuvuru/Search/SearchForm.h"

namespace
{

std::vector<SearchFilesTesting::TRequest> &RequestList()
{
    static std::vector<SearchFilesTesting::TRequest> requests;
    return requests;
}

// While set, ShowSearchFiles records the request and stops there, starting neither the tool nor a
// window.
bool windowsSuppressed = false;
// Names the newest window. An earlier one that is still open is not closed by a new search, it is
// just no longer the one named here.
Ui::ComponentRef<TfrmSearchFiles> currentSearch;

const wchar_t *const kComputer = L"Computer";
const wchar_t *const kDesktop = L"Desktop";
// The Computer folder's parsing name, as a shell folder combo would show it when typed.
const wchar_t *const kComputerParsingName = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

const int kMinWidth = 651;
const int kMinHeight = 350;

void InitControls(DWORD classes)
{
    // Registers the control classes. Each CreateParams below calls this before it names its class,
    // because a window of an unregistered class cannot be created. Repeated calls do no harm.
    INITCOMMONCONTROLSEX icc{sizeof(icc), classes};
    InitCommonControlsEx(&icc);
}

// Changes the time of day and leaves the date alone. FindNow passes zeros to bring a picker's
// value to midnight: 14:35:20.500 becomes 00:00:00.000 of the same day.
SYSTEMTIME WithTime(SYSTEMTIME day, WORD hour, WORD minute, WORD second, WORD ms)
{
    day.wHour = hour;
    day.wMinute = minute;
    day.wSecond = second;
    day.wMilliseconds = ms;
    return day;
}

// Local now less days, as the pickers take it.
SYSTEMTIME LocalDaysAgo(int days)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    // A FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second. 30 days are 2,592,000
    // seconds, or 25,920,000,000,000 steps; the cast stands first so that the whole product is
    // worked in 64 bits.
    t.QuadPart -= static_cast<ULONGLONG>(days) * 24 * 60 * 60 * 10000000ULL;
    FILETIME utc{t.LowPart, t.HighPart};
    SYSTEMTIME universal{}, local{};
    FileTimeToSystemTime(&utc, &universal);
    // This conversion applies the daylight saving rule for the date being converted, not the
    // offset in force today. If it fails, the UTC time is used instead.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        local = universal;
    return local;
}

// Gives the time in the user's own zone and format, without seconds. A time that cannot be
// converted gives an empty text; if just the zone step fails, the UTC time is shown.
std::wstring FormatFileTime(const FILETIME &time)
{
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&time, &universal))
        return {};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        local = universal;
    wchar_t date[64] = {}, clock[64] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 64);
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, clock, 64);
    return std::wstring(date) + L" " + clock;
}

bool IsFolderHit(const TSearchHit &hit)
{
    return (hit.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name part of a path and the folder it is in.
std::wstring NamePart(const std::wstring &path)
{
    // A path without a slash is all name, and one that ends in a slash has an empty name.
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
std::wstring FolderPart(const std::wstring &path)
{
    // In C:\Docs\a.txt the last slash is at 7, which gives C:\Docs. In C:\a.txt it is at 2, which
    // gives C:\, as C: alone would mean the current folder of that drive. A bare name has no
    // folder.
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    // A drive root keeps its backslash.
    return slash == 2 && path.size() > 1 && path[1] == L':' ? path.substr(0, 3) : path.substr(0, slash);
}

} // namespace

// ---------------------------------------------------------------- the page control

TSearchPageControl::TSearchPageControl(Ui::TComponent *owner) : Ui::TControl(owner)
{
    SetTabStop(true);
}

void TSearchPageControl::CreateParams(Ui::TCreateParams &p)
{
    InitControls(ICC_TAB_CLASSES);
    Ui::TControl::CreateParams(p);
    p.SysClassName = WC_TABCONTROLW;
    // The pages are children of the tab control: it must not paint over them.
    p.Style |= WS_CLIPCHILDREN;
}

// The tabs live in the window handle, so each new handle gets them again from captions_ and
// active_. Pages added before there was a handle get their tabs here, later ones in AddPage.
void TSearchPageControl::CreateWnd()
{
    Ui::TControl::CreateWnd();
    for (size_t i = 0; i < captions_.size(); ++i)
    {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(captions_[i].c_str());
        SendMessageW(Handle(), TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(Handle(), TCM_SETCURSEL, active_, 0);
    PlacePages();
}

Ui::TPanel *TSearchPageControl::AddPage(const std::wstring &caption)
{
    auto *page = Ui::CreateControl<Ui::TPanel>(Owner(), this);
    page->SetBevelOuter(Ui::TBevelCut::bvNone);
    // The new page is not in pages_ yet, so the size is the index it is about to get. With active_
    // at 0 the first page is visible and the second starts hidden.
    page->SetVisible(pages_.size() == static_cast<size_t>(active_));
    captions_.push_back(caption);
    pages_.push_back(page);
    if (HandleAllocated())
    {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(captions_.back().c_str());
        SendMessageW(Handle(), TCM_INSERTITEMW, captions_.size() - 1, reinterpret_cast<LPARAM>(&item));
    }
    PlacePages();
    return page;
}

// An index outside the pages is ignored. TCM_SETCURSEL sends no TCN_SELCHANGE, so the pages have
// to be switched here as well, and the call from CNNotify does not lead back into itself.
void TSearchPageControl::SetActivePage(int index)
{
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        return;
    active_ = index;
    if (HandleAllocated())
        SendMessageW(Handle(), TCM_SETCURSEL, index, 0);
    for (size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->SetVisible(static_cast<int>(i) == index);
}

// The control has already moved its selection when TCN_SELCHANGE arrives, so the new index is read
// back from it and the pages follow. Other notifications are reported as not handled.
bool TSearchPageControl::CNNotify(NMHDR *header, LRESULT &result)
{
    if (header->code != TCN_SELCHANGE)
        return false;
    result = 0;
    SetActivePage(static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)));
    return true;
}

void TSearchPageControl::Resize()
{
    Ui::TControl::Resize();
    PlacePages();
}

// Fits every page, hidden ones too, into the area below the tabs. The control works out that area
// itself; without a handle it cannot be asked, and fixed margins stand in. A control of 576 by 118
// then gives pages of 568 by 90 at 4, 24. CreateWnd calls this again once the real area is known.
void TSearchPageControl::PlacePages()
{
    RECT r{0, 0, Width(), Height()};
    if (HandleAllocated())
        SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    else
        r = {4, 24, Width() - 4, Height() - 4};
    for (Ui::TPanel *page : pages_)
        page->SetBounds(r.left, r.top, std::max(0L, r.right - r.left), std::max(0L, r.bottom - r.top));
}

// ---------------------------------------------------------------- the date picker

TSearchDatePicker::TSearchDatePicker(Ui::TComponent *owner) : Ui::TControl(owner)
{
    SetTabStop(true);
    SetColor(Ui::clWindow);
    GetLocalTime(&value_);
}

void TSearchDatePicker::CreateParams(Ui::TCreateParams &p)
{
    InitControls(ICC_DATE_CLASSES);
    Ui::TControl::CreateParams(p);
    p.SysClassName = DATETIMEPICK_CLASSW;
    p.Style |= DTS_SHORTDATEFORMAT;
}

void TSearchDatePicker::CreateWnd()
{
    Ui::TControl::CreateWnd();
    SendMessageW(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value_));
}

// Reads the date while the handle can still be asked, so that CreateWnd can put it into the next
// one. Without this the user's choice would be lost with the handle.
void TSearchDatePicker::SaveWindowState()
{
    Ui::TControl::SaveWindowState();
    value_ = Value();
}

// Asks the control while there is a handle and keeps the answer in value_. Without a handle, or
// when the control reports no valid date, the last known value is returned.
SYSTEMTIME TSearchDatePicker::Value()
{
    if (HandleAllocated())
    {
        SYSTEMTIME st{};
        if (SendMessageW(Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
            value_ = st;
    }
    return value_;
}

void TSearchDatePicker::SetValue(const SYSTEMTIME &value)
{
    value_ = value;
    if (HandleAllocated())
        SendMessageW(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value_));
}

// ---------------------------------------------------------------- the up-down arrows

TSearchUpDown::TSearchUpDown(Ui::TComponent *owner, Ui::TControl *buddy) : Ui::TControl(owner), buddy_(buddy)
{
}

void TSearchUpDown::CreateParams(Ui::TCreateParams &p)
{
    InitControls(ICC_UPDOWN_CLASS);
    Ui::TControl::CreateParams(p);
    p.SysClassName = UPDOWN_CLASSW;
    // UDS_SETBUDDYINT makes the control write its position into the buddy's text. UDS_NOTHOUSANDS
    // keeps separators out of it, 1500 and not 1,500, as Criteria passes that text on to be read
    // as a number.
    p.Style |= UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
}

void TSearchUpDown::CreateWnd()
{
    Ui::TControl::CreateWnd();
    // A new up-down control has the range 100 to 0, upside down, so that its up arrow counts down.
    // This sets 0 to 2,147,483,647.
    SendMessageW(Handle(), UDM_SETRANGE32, 0, 0x7FFFFFFF);
    if (buddy_)
        SendMessageW(Handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy_->Handle()), 0);
}

// ---------------------------------------------------------------- the status bar

TSearchStatusBar::TSearchStatusBar(Ui::TComponent *owner) : Ui::TControl(owner)
{
}

void TSearchStatusBar::CreateParams(Ui::TCreateParams &p)
{
    InitControls(ICC_BAR_CLASSES);
    Ui::TControl::CreateParams(p);
    p.SysClassName = STATUSCLASSNAMEW;
    // Placed by the form's aligning, not by the bar itself.
    p.Style |= SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE;
}

void TSearchStatusBar::CreateWnd()
{
    Ui::TControl::CreateWnd();
    // In simple mode the bar shows one text across its whole width, addressed as SB_SIMPLEID here
    // and in SetSimpleText.
    SendMessageW(Handle(), SB_SIMPLE, TRUE, 0);
    SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text_.c_str()));
}

// The text is kept in text_ as well, so it can be set before the handle exists and CreateWnd can
// show it in a new one.
void TSearchStatusBar::SetSimpleText(const std::wstring &text)
{
    text_ = text;
    if (HandleAllocated())
        SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text_.c_str()));
}

// ---------------------------------------------------------------- the result list

TSearchResultList::TSearchResultList(Ui::TComponent *owner) : Ui::TControl(owner)
{
    SetTabStop(true);
    SetColor(Ui::clWindow);
}

// The list is virtual (LVS_OWNERDATA): the control knows just the number of rows and asks for the
// text and icon of those it draws, which CNNotify answers from hits_. The count in the control
// therefore has to be set whenever hits_ changes, as Add and Clear do.
void TSearchResultList::CreateParams(Ui::TCreateParams &p)
{
    InitControls(ICC_LISTVIEW_CLASSES);
    Ui::TControl::CreateParams(p);
    p.SysClassName = WC_LISTVIEWW;
    // The system's image list is shared by every process window: the list must not free it.
    p.Style |= LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
}

void TSearchResultList::CreateWnd()
{
    Ui::TControl::CreateWnd();
    HWND wnd = Handle();
    SendMessageW(wnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // Called for its return value, which with SHGFI_SYSICONINDEX is the system's small image list;
    // info is not read. IconIndex returns positions in that same list.
    SHFILEINFOW info{};
    auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (images)
        SendMessageW(wnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    struct Column
    {
        const wchar_t *Caption;
        int Width;
        int Format;
    };
    const Column columns[] = {{L"Name", 220, LVCFMT_LEFT},
                              {L"In Folder", 300, LVCFMT_LEFT},
                              {L"Size", 90, LVCFMT_RIGHT},
                              {L"Date modified", 140, LVCFMT_LEFT}};
    // The position in the table becomes the subitem number, which comes back to CellText as
    // column. A column added or moved here needs the same change in the cases there and in this
    // count.
    for (int i = 0; i < 4; ++i)
    {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t *>(columns[i].Caption);
        column.cx = Scale(columns[i].Width);
        column.fmt = columns[i].Format;
        column.iSubItem = i;
        SendMessageW(wnd, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // A new handle starts without rows, so the hits already gathered are announced to it again.
    SendMessageW(wnd, LVM_SETITEMCOUNT, hits_.size(), 0);
}

// Moves a batch to the end of hits_ and hands the vector back empty. The flags keep the control
// from repainting everything and from changing its scroll position, so the user can read on while
// further batches arrive.
void TSearchResultList::Add(std::vector<TSearchHit> &hits)
{
    if (hits.empty())
        return;
    hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    hits.clear();
    if (HandleAllocated())
        SendMessageW(Handle(), LVM_SETITEMCOUNT, hits_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

// If the control asks for an old row between these two steps, the range checks in CNNotify and
// CellText turn it away.
void TSearchResultList::Clear()
{
    hits_.clear();
    if (HandleAllocated())
        SendMessageW(Handle(), LVM_SETITEMCOUNT, 0, 0);
}

std::wstring TSearchResultList::CellText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(hits_.size()))
        return {};
    const TSearchHit &hit = hits_[row];
    switch (column)
    {
    case 0:
        return NamePart(hit.Path);
    case 1:
        return FolderPart(hit.Path);
    case 2: {
        if (IsFolderHit(hit))
            return {};
        wchar_t text[64] = {};
        // The size is rounded up to whole KB, as Explorer shows it: 1500 bytes become 2 KB.
        // Folders have left with an empty cell by now.
        StrFormatKBSizeW(static_cast<LONGLONG>(hit.Size), text, 64);
        return text;
    }
    case 3:
        return FormatFileTime(hit.Modified);
    }
    return {};
}

int TSearchResultList::IconIndex(const TSearchHit &hit)
{
    // By name and attributes only: the icon of a file's own (an .exe's, a link's target's) would
    // have to be read from the disk for every row that scrolls into view.
    const bool folder = IsFolderHit(hit);
    // Files share one entry per extension, in lower case so that .TXT and .txt are the same; a
    // name without an extension has the empty key. Folders use a backslash, which no extension can
    // contain.
    std::wstring key = folder ? std::wstring(L"\\") : Rtl::LowerCase(PathFindExtensionW(hit.Path.c_str()));
    if (auto it = icons_.find(key); it != icons_.end())
        return it->second;
    SHFILEINFOW info{};
    // The probe need not exist, since SHGFI_USEFILEATTRIBUTES makes the shell go by the name and
    // attributes passed. The extension .txt is asked for as "file.txt". If the call fails, index 0
    // is stored like any other, so the question is not repeated for each row.
    std::wstring probe = folder ? std::wstring(L"folder") : L"file" + key;
    int index = 0;
    if (SHGetFileInfoW(probe.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        index = info.iIcon;
    icons_[key] = index;
    return index;
}

bool TSearchResultList::CNNotify(NMHDR *header, LRESULT &result)
{
    switch (header->code)
    {
    case LVN_GETDISPINFOW: {
        auto *info = reinterpret_cast<NMLVDISPINFOW *>(header);
        LVITEMW &item = info->item;
        result = 0;
        // A row that is gone counts as handled, with nothing filled in.
        if (item.iItem < 0 || item.iItem >= static_cast<int>(hits_.size()))
            return true;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        {
            std::wstring text = CellText(item.iItem, item.iSubItem);
            // Text longer than the control's buffer is cut. With cchTextMax at 260 at most 259
            // characters are copied, and the closing zero takes the last place.
            size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
            std::copy_n(text.c_str(), n, item.pszText);
            item.pszText[n] = 0;
        }
        if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0)
            item.iImage = IconIndex(hits_[item.iItem]);
        return true;
    }
    // A double click beside the rows comes with an iItem of -1, which OpenRow ignores.
    case NM_DBLCLK: {
        auto *activate = reinterpret_cast<NMITEMACTIVATE *>(header);
        result = 0;
        OpenRow(activate->iItem);
        return true;
    }
    }
    return false;
}

void TSearchResultList::OpenRow(int row)
{
    if (row < 0 || row >= static_cast<int>(hits_.size()))
        return;
    PaneLauncher().ShellExecutePlus(hits_[row].Path, false, {}, {}, {}, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------- the window

TfrmSearchFiles::TfrmSearchFiles(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"File Search");
    Ui::SetFormIconName(*this, L"SEARCH");
    SetBorderStyle(Ui::TBorderStyle::bsSizeable);
    SetKeyPreview(true);
    SetMinSize(kMinWidth, kMinHeight);
    UseSegoeUIOnVista();
    SetClientWidth(700);
    SetClientHeight(440);
    // Its own taskbar button, which the application id may put into the calling workspace's group.
    OnCreateParams = [](Ui::TCreateParams &p) { p.ExStyle |= WS_EX_APPWINDOW; };

    StatusBar1 = Ui::CreateControl<TSearchStatusBar>(this, this);
    StatusBar1->SetHeight(22);
    StatusBar1->SetAlign(Ui::TAlign::alBottom);

    SearchOptionControl = Ui::CreateControl<TSearchPageControl>(this, this);
    SearchOptionControl->SetBounds(8, 8, 576, 118);
    pageNameLocation = SearchOptionControl->AddPage(L"Name / Location");
    pageDateSize = SearchOptionControl->AddPage(L"Date / Size");

    // The helpers below make controls that the form owns and a page contains: they go with the
    // form, but show, hide and move with their page.
    auto label = [this](Ui::TPanel *page, const wchar_t *caption, int left, int top) {
        auto *l = Ui::CreateControl<Ui::TLabel>(this, page);
        l->SetCaption(caption);
        l->SetLeft(left);
        l->SetTop(top);
        return l;
    };
    auto check = [this](Ui::TPanel *page, const wchar_t *caption, int left, int top, int width) {
        auto *c = Ui::CreateControl<Ui::TCheckBox>(this, page);
        c->SetCaption(caption);
        c->SetBounds(left, top, width, 19);
        c->SetTabStop(true);
        return c;
    };
    auto list = [this](Ui::TPanel *page, std::initializer_list<const wchar_t *> items, int selected) {
        auto *c = Ui::CreateControl<Ui::TComboBox>(this, page);
        c->SetStyle(Ui::TComboBoxStyle::csDropDownList);
        for (const wchar_t *item : items)
            c->AddItem(item);
        c->SetItemIndex(selected);
        c->SetTabStop(true);
        return c;
    };

    // Name / Location
    lblName = label(pageNameLocation, L"Name:", 8, 12);
    SearchField = Ui::CreateControl<Ui::TEdit>(this, pageNameLocation);
    SearchField->SetBounds(72, 8, 400, 23);
    SearchField->SetTabStop(true);
    lblLookIn = label(pageNameLocation, L"Look in:", 8, 42);
    SearchPath = Ui::CreateControl<Ui::TComboBox>(this, pageNameLocation);
    SearchPath->SetStyle(Ui::TComboBoxStyle::csDropDown);
    SearchPath->SetBounds(72, 38, 300, 23);
    SearchPath->SetTabStop(true);
    SearchPath->SetDropDownCount(16);
    Browse = Ui::CreateControl<Ui::TButton>(this, pageNameLocation);
    Browse->SetCaption(L"&Browse ...");
    Browse->SetBounds(380, 37, 92, 25);
    SearchSubfoldes = check(pageNameLocation, L"Include Subfolders", 72, 68, 150);
    SearchSubfoldes->SetChecked(true);
    chkShowHidden = check(pageNameLocation, L"Include hidden items", 230, 68, 170);
    chkShowHidden->SetChecked(DefaultShowHiddenFiles);

    // Date / Size
    chkDate = check(pageDateSize, L"Date", 8, 10, 60);
    SearchOptionsCombo = list(pageDateSize, {L"accessed", L"created", L"modified"}, 2);
    SearchOptionsCombo->SetBounds(72, 8, 100, 23);
    // Each control starts 7 after the end of the one before, so the row follows the measured
    // widths of the labels. With the box at 72 and 100 wide, "between" starts at 179.
    int x = SearchOptionsCombo->Left() + SearchOptionsCombo->Width() + 7;
    lblBetween = label(pageDateSize, L"between", x, 12);
    x += lblBetween->Width() + 7;
    SearchMinDate = Ui::CreateControl<TSearchDatePicker>(this, pageDateSize);
    SearchMinDate->SetBounds(x, 8, 110, 23);
    SearchMinDate->SetValue(LocalDaysAgo(30));
    x += SearchMinDate->Width() + 7;
    lblAnd = label(pageDateSize, L"and", x, 12);
    x += lblAnd->Width() + 7;
    SearchMaxDate = Ui::CreateControl<TSearchDatePicker>(this, pageDateSize);
    SearchMaxDate->SetBounds(x, 8, 110, 23);
    SearchMaxDate->SetValue(LocalDaysAgo(0));

    chkSize = check(pageDateSize, L"Size", 8, 42, 60);
    FileSizeCombo = list(pageDateSize, {L"greater or equals", L"less or equals"}, 0);
    FileSizeCombo->SetBounds(72, 40, 140, 23);
    FileSize = Ui::CreateControl<Ui::TEdit>(this, pageDateSize);
    FileSize->SetBounds(219, 40, 80, 23);
    FileSize->SetText(L"0");
    FileSize->SetTabStop(true);
    FileSizeUpDown = Ui::CreateControl<TSearchUpDown>(this, pageDateSize, FileSize);
    // Starts at 299, where the edit ends (219 + 80), so that the two look like one field. The
    // style asks for no alignment to the buddy, so the place has to be given here.
    FileSizeUpDown->SetBounds(299, 40, 17, 23);
    lblKB = label(pageDateSize, L"KB", 322, 44);

    // Never shown: files and folders are both listed.
    SearchFilesOnly = list(pageDateSize, {L"List files only", L"List folders only", L"List files and folders"}, 2);
    SearchFilesOnly->SetBounds(8, 72, 160, 23);
    SearchFilesOnly->SetVisible(false);

    StartSearchButton = Ui::CreateControl<Ui::TButton>(this, this);
    StartSearchButton->SetCaption(L"&Find Now");
    StartSearchButton->SetBounds(592, 30, 100, 25);
    StopSearchButton = Ui::CreateControl<Ui::TButton>(this, this);
    StopSearchButton->SetCaption(L"&Stop");
    StopSearchButton->SetBounds(592, 62, 100, 25);
    StopSearchButton->SetEnabled(false);

    SearchResultList = Ui::CreateControl<TSearchResultList>(this, this);
    SearchResultList->SetBounds(0, 134, 700, 284);

    // Brings the fields in line with their check boxes before there has been a click.
    UpdateDateControls();
    UpdateSizeControls();
    SelectFolder(L"C:\\");

    chkDate->OnClick = [this](Ui::TComponent *) { UpdateDateControls(); };
    chkSize->OnClick = [this](Ui::TComponent *) { UpdateSizeControls(); };
    StartSearchButton->OnClick = [this](Ui::TComponent *) { FindNow(); };
    StopSearchButton->OnClick = [this](Ui::TComponent *) { StopSearch(); };
    Browse->OnClick = [this](Ui::TComponent *) { BrowseClick(); };

    // Keeps Browse at the right edge, but not left of 380, and stretches the two fields up to it.
    // On a page 568 wide, with Browse 92 wide, Browse goes to 468, the name field becomes 488 wide
    // and the folder field 388.
    auto layoutPages = [this] {
        const int w = pageNameLocation->Width();
        Browse->SetLeft(std::max(380, w - 8 - Browse->Width()));
        SearchField->SetWidth(Browse->Left() + Browse->Width() - SearchField->Left());
        SearchPath->SetWidth(Browse->Left() - 8 - SearchPath->Left());
    };
    // The tab control also sizes its pages outside the form's own layout, for one when its handle
    // is made, so the page has a hook of its own.
    pageNameLocation->OnResize = [layoutPages](Ui::TComponent *) { layoutPages(); };
    // Places the parts that depend on the client size. At a width of 700 with buttons 100 wide,
    // the buttons go to 592 and the tab control becomes 576 wide; the list takes what is left
    // between 134 and the status bar. The max calls keep a very small window from giving negative
    // sizes.
    auto layout = [this, layoutPages] {
        const int w = ClientWidth(), h = ClientHeight() - StatusBar1->Height();
        const int buttons = StartSearchButton->Width();
        StartSearchButton->SetLeft(w - 8 - buttons);
        StopSearchButton->SetLeft(w - 8 - buttons);
        SearchOptionControl->SetWidth(std::max(100, w - 8 - 8 - buttons - 8));
        SearchResultList->SetBounds(0, 134, w, std::max(0, h - 134));
        layoutPages();
    };
    OnResize = [layout](Ui::TComponent *) { layout(); };
    layout();

    // A window opened with a query searches at once, which is why ShowSearchFiles sets the text
    // before it calls Show.
    OnShow = [this](Ui::TComponent *) {
        SearchField->SetFocus();
        if (!SearchField->Text().empty())
            FindNow();
    };
    // closing_ is set first, so that SearchEnded, reached through StopSearch, leaves the buttons
    // and the status text alone. The walk is stopped before the list is emptied, as its callback
    // adds to that list.
    OnClose = [this](Ui::TComponent *, Ui::TCloseAction &action) {
        closing_ = true;
        Hide();
        StopSearch();
        SearchResultList->Clear();
        SearchField->SetText({});
        action = Ui::TCloseAction::caFree;
    };
    OnPreTranslateMessage = [this](Ui::TComponent *, MSG &msg, bool &handled) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)
            return;
        if (msg.wParam == VK_RETURN)
        {
            // An open drop-down takes Enter as its choice.
            if (SendMessageW(SearchPath->Handle(), CB_GETDROPPEDSTATE, 0, 0))
                return;
            // Press and release are both taken from the focused control, but just the press
            // searches; otherwise one Enter would search twice.
            handled = true;
            if (msg.message == WM_KEYDOWN)
                FindNow();
        }
        else if (msg.wParam == VK_ESCAPE)
        {
            // Closed on the release, so that the press does not reach the window below; but only
            // the release of a press this window took: the press that closed the folder browser
            // or the drop-down has its release land here too.
            if (msg.message == WM_KEYDOWN)
            {
                escapePressed_ = !SendMessageW(SearchPath->Handle(), CB_GETDROPPEDSTATE, 0, 0);
                handled = escapePressed_;
            }
            else if (escapePressed_)
            {
                escapePressed_ = false;
                handled = true;
                Close();
            }
        }
    };
}

TfrmSearchFiles::~TfrmSearchFiles()
{
    // The callbacks given to walk_ hold this form, so the walk is stopped before the members go.
    // This also covers a form that is freed without being closed.
    closing_ = true;
    walk_.Stop();
}

void TfrmSearchFiles::WndProc(Rtl::WindowMessage &msg)
{
    // The release of a pending Escape may go to another window. Were the press still remembered, a
    // later release that lands here would close this window.
    if (msg.Msg == WM_ACTIVATE && LOWORD(msg.WParam) == WA_INACTIVE)
        escapePressed_ = false;
    // Shows the busy arrow over the client area during a search. The borders are left to the base
    // class, which keeps their sizing cursors, and TRUE stops the cursor from being set again
    // further on.
    if (msg.Msg == WM_SETCURSOR && searching_ && LOWORD(msg.LParam) == HTCLIENT)
    {
        ::SetCursor(Ui::SystemCursor(IDC_APPSTARTING));
        msg.Result = TRUE;
        return;
    }
    Ui::TForm::WndProc(msg);
}

void TfrmSearchFiles::ShowPage(int index)
{
    SearchOptionControl->SetActivePage(index);
}

void TfrmSearchFiles::UpdateDateControls()
{
    const bool on = chkDate->Checked();
    for (Ui::TControl *c :
         std::initializer_list<Ui::TControl *>{SearchOptionsCombo, lblBetween, SearchMinDate, lblAnd, SearchMaxDate})
        c->SetEnabled(on);
}

void TfrmSearchFiles::UpdateSizeControls()
{
    const bool on = chkSize->Checked();
    for (Ui::TControl *c : std::initializer_list<Ui::TControl *>{FileSizeCombo, FileSize, FileSizeUpDown, lblKB})
        c->SetEnabled(on);
}

void TfrmSearchFiles::SelectFolder(const std::wstring &folder)
{
    Rtl::StringList items;
    if (!folder.empty())
        items.Add(folder);
    wchar_t drives[512] = {};
    // The buffer receives one zero-ended string after another with an empty one at the end, so
    // each step skips the length plus one: 4 for "C:\". The result is 0 on failure and larger than
    // 511 if the buffer is too small; no drives are listed then.
    DWORD n = GetLogicalDriveStringsW(511, drives);
    for (const wchar_t *d = drives; n && n < 511 && *d; d += wcslen(d) + 1)
        if (!Rtl::SameText(d, folder))
            items.Add(d);
    items.Add(kComputer);
    SearchPath->SetItems(items);
    SearchPath->SetItemIndex(folder.empty() ? static_cast<int>(items.Count()) - 1 : 0);
    SearchPath->SetText(folder.empty() ? std::wstring(kComputer) : folder);
}

// An empty result stands for the computer, in the same way as SelectFolder takes it. Desktop is
// treated like Computer; other text is returned trimmed, without a check that the folder exists.
std::wstring TfrmSearchFiles::SearchFolder()
{
    std::wstring text = Rtl::Trim(SearchPath->Text());
    if (Rtl::SameText(text, kComputer) || Rtl::SameText(text, kDesktop) || Rtl::SameText(text, kComputerParsingName))
        return {};
    return text;
}

// Collects the fields into one value for the walk. A date or size whose box is not checked is left
// at the defaults of TSearchCriteria.
TSearchCriteria TfrmSearchFiles::Criteria()
{
    TSearchCriteria c;
    c.Folder = SearchFolder();
    c.NameMasks = SearchField->Text();
    if (chkDate->Checked())
    {
        c.UseDate = true;
        // The cases follow the order of the items given to SearchOptionsCombo in the constructor:
        // accessed, created, modified.
        switch (SearchOptionsCombo->ItemIndex())
        {
        case 0:
            c.DateKind = TSearchDateKind::Accessed;
            break;
        case 1:
            c.DateKind = TSearchDateKind::Created;
            break;
        default:
            c.DateKind = TSearchDateKind::Modified;
            break;
        }
        DayRangeToFileTimes(SearchMinDate->Value(), SearchMaxDate->Value(), c.MinTime, c.MaxTime);
    }
    // A checked box with an empty field sets no bound, neither a smallest nor a largest size.
    const std::wstring size = Rtl::Trim(FileSize->Text());
    if (chkSize->Checked() && !size.empty())
    {
        if (FileSizeCombo->ItemIndex() == 1)
            c.MaxSize = SizeBoundFromText(size);
        else
            c.MinSize = SizeBoundFromText(size);
    }
    c.Recursive = SearchSubfoldes->Checked();
    // Index 0 lists files, 1 folders and 2 both. The list is hidden and stays at 2, so both flags
    // come out true.
    const int kind = SearchFilesOnly->ItemIndex();
    c.Files = kind != 1;
    c.Folders = kind != 0;
    c.IncludeHidden = chkShowHidden->Checked();
    return c;
}

// Starts a new search from the fields, ending one that is still running. The old walk is stopped
// before the list is emptied, so that its hits do not mix with the new ones.
void TfrmSearchFiles::FindNow()
{
    walk_.Stop();
    // The pickers start with the time of day from LocalDaysAgo. It is cut off here, before
    // Criteria reads them, so that the range is built from whole days.
    SearchMinDate->SetValue(WithTime(SearchMinDate->Value(), 0, 0, 0, 0));
    SearchMaxDate->SetValue(WithTime(SearchMaxDate->Value(), 0, 0, 0, 0));
    StartSearchButton->SetEnabled(false);
    StopSearchButton->SetEnabled(true);
    StatusBar1->SetSimpleText(L"Searching...");
    searching_ = true;
    SearchResultList->Clear();
    // A window that is not showing cannot take the focus.
    if (Showing())
        SearchResultList->SetFocus();
    TSearchCriteria criteria = Criteria();
    XLog::Info(L"TfrmSearchFiles.FindNow", criteria.Folder + L" " + criteria.NameMasks);
    walk_.Start(
        criteria, [this](std::vector<TSearchHit> &hits) { SearchResultList->Add(hits); },
        [this](bool) { SearchEnded(); });
    // A walk that could not start calls nothing back: the window must not stay "Searching...".
    if (!walk_.Running())
        SearchEnded();
}

// The state is read before the stop, so that SearchEnded runs here if a search was on. In an idle
// window the status text stays as it is.
void TfrmSearchFiles::StopSearch()
{
    const bool running = searching_;
    walk_.Stop();
    if (running)
        SearchEnded();
}

// The common end of a search, whether the walk finished, was stopped or could not start.
// searching_ is cleared even while closing, which also ends the busy cursor; the controls are not
// touched then.
void TfrmSearchFiles::SearchEnded()
{
    searching_ = false;
    if (closing_)
        return;
    StartSearchButton->SetEnabled(true);
    StopSearchButton->SetEnabled(false);
    StatusBar1->SetSimpleText(L"Items found: " + std::to_wstring(SearchResultList->Hits().size()));
    // The cursor over the window changes back without waiting for the mouse to move.
    POINT p;
    if (GetCursorPos(&p) && HandleAllocated() && WindowFromPoint(p) &&
        (WindowFromPoint(p) == Handle() || IsChild(Handle(), WindowFromPoint(p))))
        ::SetCursor(Ui::SystemCursor(IDC_ARROW));
}

void TfrmSearchFiles::BrowseClick()
{
    // The browser starts at the current folder, and an empty answer leaves the field as it was.
    std::wstring chosen = SelectFileOrFolder(SearchFolder(), true, Handle());
    if (!chosen.empty())
        SelectFolder(chosen);
}

TfrmSearchFiles *CurrentSearchFiles()
{
    return currentSearch.Get();
}

// ---------------------------------------------------------------- opening

void ShowSearchFiles(Ui::TForm *form, const std::wstring &folder, const std::wstring &windowId,
                     const std::wstring &query)
{
    // Recorded before anything else, so the request is listed whichever way it is served. The form
    // is kept as a plain pointer, which does not keep it alive.
    RequestList().push_back({form, folder, windowId, query});
    if (windowsSuppressed)
        return;
    // If the setting is on but the tool is not found, the program's own window opens instead.
    if (UseEverythingSearchEngine)
        if (std::wstring everything = FindEverythingExecutable(); !everything.empty())
        {
            // The tool runs with the user's rights: elevated, it would list what the user may not open.
            PaneLauncher().ShellExecutePlus(everything, false, EverythingParameters(folder, query), {}, {},
                                            SW_SHOWNORMAL);
            return;
        }

    // The application owns the window, not form, so a search is not freed together with the window
    // it was called from.
    auto *window = Ui::Own<TfrmSearchFiles>(&Ui::Application());
    currentSearch = window;
    // A default size below the window's minimum is raised to it: 600 with a minimum of 651 gives
    // 651.
    const int width = std::max(DefaultWidth, window->MinWidth());
    const int height = std::max(DefaultHeight, window->MinHeight());
    window->SelectFolder(folder);
    if (form)
    {
        // With poDesigned the window stays at the bounds worked out here, over form. Without a
        // form just the size counts, and the window is centred on the screen.
        window->SetPosition(Ui::TPosition::poDesigned);
        POINT p = Ui::CenterOn(form->BoundsRect(), width, height);
        window->SetBounds(p.x, p.y, width, height);
    }
    else
    {
        window->SetBounds(window->Left(), window->Top(), width, height);
        window->SetPosition(Ui::TPosition::poScreenCenter);
    }
    // The handle is made before Show, so that the application id is in place when the taskbar
    // button appears.
    HWND wnd = window->Handle();
    if (!GroupWorkspacesInTaskbar && !windowId.empty())
        SetAppID(wnd, windowId);
    // The query is the quick-search text, which the pane matches as "*text*" unless it holds a
    // wildcard: searched as the bare word it would find only that exact name.
    if (!query.empty())
        window->SearchField->SetText(TQuickFilterMask::MaskText(query));
    // The first page holds the name field, which has to be on the visible page to become the
    // active control.
    window->ShowPage(0);
    window->SetActiveControl(window->SearchField);
    window->Show();
    HintShow(2);
}

namespace SearchFilesTesting
{
const std::vector<TRequest> &Requests()
{
    return RequestList();
}
// Empties the requests; the setting of SetWindowsSuppressed stays as it is.
void Reset()
{
    RequestList().clear();
}
void SetWindowsSuppressed(bool suppressed)
{
    windowsSuppressed = suppressed;
}
} // namespace SearchFilesTesting
