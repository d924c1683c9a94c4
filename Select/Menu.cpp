#include "Select/Menu.h"

#include <algorithm>
#include <vector>

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/ShellLaunch.h"
#include "Common/Utils.h"
#include "Common/XWindow.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/PaintStamp.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/SlimScrollBar.h"
#include "Select/Collection.h"
#include "Select/Container.h"
#include "Select/Item.h"

namespace
{

TfrmSelectMenu *currentPicker = nullptr;

constexpr int MaxRowsShown = 11;

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<RECT> *>(areas)->push_back(info.rcWork);
    return TRUE;
}

int windowsComposed = 0;

// Paints wnd and the windows in it into dc, wnd's client area at origin, within clip (both in dc's
// coordinates), the bottom of each z-order first. A window whose client area is all of it paints
// through WM_PRINTCLIENT; one with a frame of the system's (the search box) is left out, to paint
// itself.
void ComposeWindow(HWND wnd, HDC dc, POINT origin, const RECT &clip)
{
    RECT client{}, window{};
    GetClientRect(wnd, &client);
    GetWindowRect(wnd, &window);
    if (client.right != window.right - window.left || client.bottom != window.bottom - window.top)
        return;
    RECT shown = client;
    OffsetRect(&shown, origin.x, origin.y);
    if (!IntersectRect(&shown, &shown, &clip))
        return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    ++windowsComposed;
    RestoreDC(dc, saved);
    for (HWND child = GetWindow(GetWindow(wnd, GW_CHILD), GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV))
    {
        if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT at{};
        GetWindowRect(child, &at);
        MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT *>(&at), 2);
        ComposeWindow(child, dc, {origin.x + at.left, origin.y + at.top}, shown);
    }
}

// A window of the picture as it was when the picture was painted: one whose paint stamp, place or
// window differs since, or that came or went, is painted again.
struct TStamp
{
    const Ui::TControl *Control = nullptr;
    HWND Window = nullptr;
    RECT Bounds{}; // in the form's client area
    uint64_t Paint = 0;

    bool operator==(const TStamp &other) const
    {
        return Control == other.Control && Window == other.Window && EqualRect(&Bounds, &other.Bounds) &&
               Paint == other.Paint;
    }
};

// The stamps of the controls shown in parent, whose client area is at origin. Read from the controls,
// not asked of the system: a walk of the windows costs a round trip to it for each one.
void TakeStamps(const Ui::TControl &parent, POINT origin, std::vector<TStamp> &stamps)
{
    for (size_t i = 0; i < parent.ControlCount(); ++i)
    {
        Ui::TControl *control = parent.Controls(i);
        if (!control->Visible())
            continue;
        RECT bounds = control->BoundsRect();
        OffsetRect(&bounds, origin.x, origin.y);
        stamps.push_back(
            {control, control->HandleAllocated() ? control->Handle() : nullptr, bounds, Ui::PaintStamp(*control)});
        TakeStamps(*control, {bounds.left, bounds.top}, stamps);
    }
}

// What must be painted again: the places of the stamps not in both lists.
RECT ChangedArea(const std::vector<TStamp> &before, const std::vector<TStamp> &now)
{
    RECT area{};
    auto add = [&area](const std::vector<TStamp> &from, const std::vector<TStamp> &to) {
        for (const TStamp &stamp : from)
            if (std::find(to.begin(), to.end(), stamp) == to.end())
                UnionRect(&area, &area, &stamp.Bounds);
    };
    add(before, now);
    add(now, before);
    return area;
}

void ProgramsLoaded()
{
    if (currentPicker)
        currentPicker->AfterLoading();
}

} // namespace

// The picture of the window's last showing, kept for the next one.
struct TfrmSelectMenu::TPicture
{
    HDC Dc = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Kept = nullptr;
    SIZE Size{};
    std::vector<TStamp> Stamps;

    TPicture() = default;
    TPicture(const TPicture &) = delete;
    TPicture &operator=(const TPicture &) = delete;
    ~TPicture()
    {
        if (Dc && Kept)
            SelectObject(Dc, Kept);
        if (Bitmap)
            DeleteObject(Bitmap);
        if (Dc)
            DeleteDC(Dc);
    }
};

TfrmSelectMenu::TfrmSelectMenu(Ui::TComponent *owner) : Ui::TSearchListForm(owner)
{
    SetName(L"frmSelectMenu");
    // The form's own face shows only as the pixel around the list and the search box: a picture of
    // the whole window for it costs more than that pixel is worth.
    SetDoubleBuffered(false);
    pnlTop->SetHeight(25);
    edtSearch->SetEnabled(false);
    edtSearch->OnChange = [this](Ui::TComponent *) { edtSearchChange(); };
    edtSearch->OnKeyPress = [](Ui::TComponent *, wchar_t &key) {
        // Esc, Enter and Ctrl+F are the picker's; the box would only beep at them.
        if (key == VK_ESCAPE || key == VK_RETURN || key == 6)
            key = 0;
    };

    pnlMain->SetCaption(L"Please wait");
    Ui::TFont waitFont = Font();
    waitFont.SetName(L"Tahoma");
    waitFont.SetHeight(-19);
    pnlMain->SetFont(waitFont);
    pnlMain->OnPaint = [this](Ui::TComponent *, Ui::TCanvas &canvas) {
        RECT r = pnlMain->ClientRect();
        canvas.SetBrushClear(false);
        canvas.SetBrushColor(Ui::clWindow);
        canvas.FillRect(r);
        // Under the rows the text would not show: it is laid out only while it does.
        if (scrlbxFavorites->Visible())
            return;
        canvas.SetFont(pnlMain->Font());
        canvas.SetBrushClear(true);
        canvas.TextRect(r, pnlMain->Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };

    scrlbxFavorites->SetVisible(false);
    // A slim bar of the picker's own: the system's bar costs more to draw than the rows it scrolls,
    // and it is drawn at every opening.
    sbrList = Ui::CreateControl<Ui::TSlimScrollBar>(this, pnlMain);
    sbrList->SetName(L"sbrList");
    sbrList->SetAlignWithMargins(true);
    sbrList->SetScrollBox(scrlbxFavorites);

    Container = Ui::Own<TSelectContainer>(this, scrlbxFavorites, Ui::clWindow, true);
    Container->SetSearchBox(edtSearch);

    OnKeyDown = [this](Ui::TComponent *, WORD &key, Ui::TShiftState) {
        if (FormKeyDown(key))
            key = 0;
    };
    OnKeyUp = [this](Ui::TComponent *, WORD &key, Ui::TShiftState) {
        if (FormKeyUp(key))
            key = 0;
    };
    OnShow = [this](Ui::TComponent *) { scrlbxFavorites->SetVertPosition(0); };
    OnActivate = [this](Ui::TComponent *) {
        // A showing has just put the window at the top, which for a top-most one is above every other.
        if (!InShowing() || !(GetWindowLongW(Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST))
            SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // A showing moves the window to the front itself once it is shown.
        SendMessageW(Handle(), WM_NCACTIVATE, TRUE, 0);
    };
    OnDeactivate = [this](Ui::TComponent *) {
        if (Visible() && !InShowing())
            Close();
    };
    OnClose = [this](Ui::TComponent *, Ui::TCloseAction &action) {
        action = Ui::TCloseAction::caHide;
        Container->AllowPaint = false;
        Container->SetActiveItem(nullptr);
    };
}

TfrmSelectMenu::~TfrmSelectMenu()
{
    if (currentPicker == this)
        currentPicker = nullptr;
}

void TfrmSelectMenu::PaintAtOnce()
{
    if (!HandleAllocated())
        return;
    HWND wnd = Handle();
    RECT r{};
    if (!IsWindowVisible(wnd) || !GetClientRect(wnd, &r) || r.right <= 0 || r.bottom <= 0)
        return;
    // Not clipped by the children: the picture holds them.
    HDC screen = GetDCEx(wnd, nullptr, DCX_CACHE);
    if (!screen)
        return;
    std::vector<TStamp> stamps{{this, wnd, r, Ui::PaintStamp(*this)}};
    TakeStamps(*this, {0, 0}, stamps);
    RECT changed = r;
    if (picture_ && picture_->Size.cx == r.right && picture_->Size.cy == r.bottom)
        changed = ChangedArea(picture_->Stamps, stamps);
    else
    {
        picture_.reset();
        auto picture = std::make_unique<TPicture>();
        picture->Dc = CreateCompatibleDC(screen);
        picture->Bitmap = picture->Dc ? CreateCompatibleBitmap(screen, r.right, r.bottom) : nullptr;
        if (!picture->Bitmap)
        {
            // Out of GDI memory: the windows paint themselves as they would have.
            ReleaseDC(wnd, screen);
            return;
        }
        picture->Kept = SelectObject(picture->Dc, picture->Bitmap);
        picture->Size = {r.right, r.bottom};
        picture_ = std::move(picture);
    }
    // Stamped before painting: a window changed by its own painting is painted again next time.
    picture_->Stamps = std::move(stamps);
    if (!IsRectEmpty(&changed))
        ComposeWindow(wnd, picture_->Dc, {0, 0}, changed);
    std::vector<HWND> framed;
    for (const TStamp &stamp : picture_->Stamps)
    {
        RECT client{};
        if (!stamp.Window || stamp.Window == wnd || !GetClientRect(stamp.Window, &client))
            continue;
        if (client.right == stamp.Bounds.right - stamp.Bounds.left &&
            client.bottom == stamp.Bounds.bottom - stamp.Bounds.top)
            continue;
        framed.push_back(stamp.Window);
        ExcludeClipRect(screen, stamp.Bounds.left, stamp.Bounds.top, stamp.Bounds.right, stamp.Bounds.bottom);
    }
    BitBlt(screen, 0, 0, r.right, r.bottom, picture_->Dc, 0, 0, SRCCOPY);
    ReleaseDC(wnd, screen);
    RedrawWindow(wnd, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE | RDW_ALLCHILDREN);
    for (HWND other : framed)
        RedrawWindow(other, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
}

void TfrmSelectMenu::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_FONTCHANGE:
    case WM_DPICHANGED:
        // The windows' faces follow the system's colours, fonts and screen, which no stamp records; the
        // work areas may have changed with them.
        picture_.reset();
        workAreas_.clear();
        break;
    default:
        break;
    }
    TSearchListForm::WndProc(msg);
}

bool TfrmSelectMenu::InsideWorkArea()
{
    // Read once, and again after a change of the screen: asking the system for the monitor at each
    // opening costs a tenth of a bare popup's showing.
    if (workAreas_.empty())
        EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&workAreas_));
    const RECT r = BoundsRect();
    return std::any_of(workAreas_.begin(), workAreas_.end(), [&r](const RECT &work) {
        return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
    });
}

void TfrmSelectMenu::AfterLoading()
{
    if (scrlbxFavorites->Visible())
    {
        // A refill of the rows shown: only what changed moves.
        if (Container->CreateItems(false, ShowSearchBox, edtSearch->Text()))
            UpdateHeight();
        return;
    }
    // The first rows of this window. A window closed meanwhile is filled all the same, so that the
    // next opening shows them at once.
    const bool shown = Visible();
    if (shown)
        XWindow::LockWindowUpdate(Handle());
    const bool allowPaint = Container->AllowPaint;
    Container->AllowPaint = false;
    scrlbxFavorites->SetVisible(true);
    pnlMain->Invalidate(); // its waiting text goes
    edtSearch->SetEnabled(true);
    if (!Container->CreateItems(false, ShowSearchBox, edtSearch->Text()))
        Container->UpdateState();
    if (shown && ShowSearchBox && edtSearch->HandleAllocated())
        edtSearch->SetFocus();
    UpdateHeight();
    Container->AllowPaint = allowPaint;
    if (!shown)
        return;
    XWindow::UnlockWindowUpdate(Handle());
    Container->RepaintRows();
}

void TfrmSelectMenu::UpdateHeight()
{
    pnlTop->SetVisible(ShowSearchBox);
    const int panel = ShowSearchBox ? pnlTop->Height() : 0;
    const int rows = Container->Count();
    int height = panel + Scale(1);
    if (rows > 0)
        height = panel + std::min(rows, MaxRowsShown) * Container->RowHeight() + Scale(2);
    SetClientHeight(height);
    // The scroll range is every row, however many show.
    scrlbxFavorites->SetVertPosition(scrlbxFavorites->VertPosition());
}

bool TfrmSelectMenu::SearchFocused()
{
    return ShowSearchBox && Container->SearchFocused();
}

void TfrmSelectMenu::edtSearchChange()
{
    if (!Visible())
        return;
    Container->Search(edtSearch->Text());
    UpdateHeight();
}

bool TfrmSelectMenu::FormKeyDown(WORD key)
{
    switch (key)
    {
    case VK_DOWN:
        if (Container->IsLastActive())
            Container->SelectFirst();
        else
            Container->Down();
        return true;
    case VK_UP:
        if (Container->IsFirstActive())
            Container->SelectLast();
        else
            Container->Up();
        return true;
    case VK_RIGHT:
    case VK_LEFT:
        if (SearchFocused())
            return false;
        key == VK_RIGHT ? Container->Right() : Container->Left();
        return true;
    case VK_RETURN:
        Container->ActivateActive();
        return true;
    default:
        break;
    }
    if (ShowSearchBox && edtSearch->Enabled() && !SearchFocused() && key >= 'A' && key <= 'Z')
    {
        const std::wstring typed = GetCharFromVirtualKey(key);
        if (typed.empty())
            return false;
        Container->TypeIntoSearch(typed);
        return true;
    }
    return false;
}

bool TfrmSelectMenu::FormKeyUp(WORD key)
{
    if (key != VK_MENU && key != VK_ESCAPE)
        return false;
    if (ShowSearchBox && !edtSearch->Text().empty())
        edtSearch->SetText(L"");
    else
        Close();
    return true;
}

TfrmSelectMenu *SelectMenu()
{
    return currentPicker;
}

void ShowSelectMenu(bool show, bool showSearchBox, const std::wstring &searchText)
{
    try
    {
        SetProgramsLoadedHandler(ProgramsLoaded);
        // One window serves every opening: made once, hidden between openings and refilled by
        // each gathering, so that an opening shows the rows of the last one at once.
        TfrmSelectMenu *form = currentPicker;
        if (!form)
        {
            form = Ui::Own<TfrmSelectMenu>(&Ui::Application());
            currentPicker = form;
            form->UseSegoeUIOnVista();
            form->HandleNeeded();
        }
        if (!show)
            return;

        TSelectContainer *container = form->Container;
        const bool loaded = form->scrlbxFavorites->Visible();
        container->AllowPaint = false;
        container->SetActiveItem(nullptr);
        if (form->edtSearch->Text() != searchText)
            form->edtSearch->SetText(searchText); // the change event waits for the showing
        form->ShowSearchBox = showSearchBox;
        form->pnlTop->SetHeight(25);
        if (loaded)
        {
            container->Search(searchText);
            form->UpdateHeight();
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        form->SetBounds(cursor.x - form->Width() / 2, cursor.y + 5, form->Width(), form->Height());
        // The pixel under the search box belongs to the list.
        form->pnlMain->SetMargins(1, showSearchBox ? 0 : 1, 1, 1);
        form->scrlbxFavorites->SetMargins(0, showSearchBox ? 1 : 0, 0, 0);
        form->sbrList->SetMargins(0, showSearchBox ? 1 : 0, 0, 0);
        form->pnlTop->SetVisible(showSearchBox);
        // Fitting a window wholly in a work area would move it nowhere, at the price of a placement round
        // trip that costs as much as painting the rows.
        if (!form->InsideWorkArea())
            FitFormToMonitor(form->Handle());

        form->ShowHeld([&] {
            if (showSearchBox)
                container->SetActiveItem(nullptr);
            else
                container->SelectFirst();
            if (loaded && showSearchBox && form->edtSearch->HandleAllocated())
                form->edtSearch->SetFocus();
            XWindow::MoveWindowToFront(form->Handle());
            container->AllowPaint = true;
        });
        if (loaded)
            form->PaintAtOnce();
        // Started once the window shows: a loader done at once must find it visible. Rows of the last
        // gathering paint before the new one starts, so that it does not hold their painting up.
        if (loaded)
            StartLoadingProgramsSoon();
        else
            StartLoadingPrograms();
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"ShowSelectMenu", L"Fail", Rtl::FromUtf8(e.what()));
    }
}

void InstallProgramPicker()
{
    SetProgramsLoadedHandler(ProgramsLoaded);
    SetProgramPicker([] { ShowSelectMenu(true, true, L""); });
}

namespace SelectMenuTesting
{
int WindowsComposed()
{
    return windowsComposed;
}
void ResetWindowsComposed()
{
    windowsComposed = 0;
}
} // namespace SelectMenuTesting
