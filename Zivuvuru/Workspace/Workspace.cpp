#include "Zivuvuru/Workspace/Workspace.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/Utils.h"
#include "Common/XWindow.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/Splitter.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/WindowClass.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

// The height of one menu row: the system's small icon and its padding.
int MenuItemHeight()
{
    return SmallIconSize + 6;
}

// The grid's panels are covered by their children wherever they show: erasing them first would
// only make the cells flicker on every arrangement.
class TGridPanel : public Ui::TPanel
{
  public:
    explicit TGridPanel(Ui::TComponent *owner) : Ui::TPanel(owner)
    {
        SetBevelOuter(Ui::TBevelCut::bvNone);
    }

  protected:
    void EraseBackground(HDC) override
    {
    }
};

// A one-pixel splitter between positioned cells. It drags on its own (the cells are placed by the
// window, not aligned), and while the mouse rests near it the cursor is pulled onto the line, so a
// line that thin stays easy to grab.
class TGridSplitter : public Ui::TSplitter
{
  public:
    TGridSplitter(Ui::TComponent *owner, bool vertical) : Ui::TSplitter(owner), vertical_(vertical)
    {
        SetAlign(Ui::TAlign::alNone);
        SetAutoSnap(false);
        SetCursor(Ui::SystemCursor(vertical ? IDC_SIZEWE : IDC_SIZENS));
    }

    // Narrows the band of the cursor pull (splitters next to the left pane's lists).
    bool DoNotCorrect = false;
    // Moves the splitter's line so that the area before it is newSize long.
    std::function<void(int newSize)> OnDragTo;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override
    {
        if (!OnDragTo)
        {
            // An aligned splitter (beside the left pane) drags as any splitter does.
            Ui::TSplitter::WndProc(msg);
            if (msg.Msg == WM_MOUSEMOVE)
                StartCorrecting();
            return;
        }
        switch (msg.Msg)
        {
        case WM_SETCURSOR:
            if (LOWORD(msg.LParam) == HTCLIENT)
            {
                ::SetCursor(Ui::SystemCursor(vertical_ ? IDC_SIZEWE : IDC_SIZENS));
                msg.Result = TRUE;
                return;
            }
            break;
        case WM_LBUTTONDOWN:
            SetCapture(Handle());
            dragging_ = true;
            dragStart_ = ClientToScreen({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
            startSize_ = vertical_ ? Left() : Top();
            msg.Result = 0;
            return;
        case WM_MOUSEMOVE:
            if (dragging_)
            {
                const POINT p = ClientToScreen({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
                int newSize = startSize_ + (vertical_ ? p.x - dragStart_.x : p.y - dragStart_.y);
                bool accept = true;
                if (OnCanResize && EventsAllowed())
                    OnCanResize(this, newSize, accept);
                if (accept && newSize != (vertical_ ? Left() : Top()) && OnDragTo)
                    OnDragTo(newSize);
            }
            Ui::TControl::WndProc(msg);
            StartCorrecting();
            return;
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            if (dragging_ && !(msg.Msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(msg.LParam) == Handle()))
            {
                dragging_ = false;
                if (msg.Msg != WM_CAPTURECHANGED && GetCapture() == Handle())
                    ReleaseCapture();
                // A press that ends where it began moved nothing: the proportions would only lose
                // their rounding and the layout be saved again.
                if (OnMoved && EventsAllowed() && (vertical_ ? Left() : Top()) != startSize_)
                    OnMoved(this);
            }
            break;
        }
        Ui::TControl::WndProc(msg);
    }

  public:
    ~TGridSplitter() override
    {
        StopFollowing();
    }

  private:
    void StartCorrecting()
    {
        if (isCorrecting_)
            return;
        isCorrecting_ = true;
        if (!timer_)
        {
            timer_ = Ui::Own<Ui::TTimer>(this);
            timer_->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) { CorrectCursor(); }));
        }
        timer_->SetInterval(500);
        timer_->SetEnabled(true);
    }
    void StopCorrecting()
    {
        timer_->SetEnabled(false);
        isCorrecting_ = false;
        StopFollowing();
    }
    // After the first pull the cursor is pulled again as the mouse moves, goes up or leaves a window of
    // ours (the leave also tells of a move into another program's window): a cursor that rests beside
    // the line costs no clock's wake-ups.
    void StartFollowing()
    {
        if (followHook_)
            return;
        followHook_ = Ui::Application().AddMessageHook(Ui::BindTo(this, [this](MSG &msg, bool &) {
            switch (msg.message)
            {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE:
            case WM_MOUSELEAVE:
            case WM_NCMOUSELEAVE:
            case WM_LBUTTONUP:
            case WM_NCLBUTTONUP:
                if (isCorrecting_)
                    CorrectCursor();
                break;
            default:
                break;
            }
        }));
    }
    void StopFollowing()
    {
        if (followHook_)
            Ui::Application().RemoveMessageHook(std::exchange(followHook_, 0));
    }
    void CorrectCursor()
    {
        // The first tick waits for the mouse to rest; from then on the pull follows the mouse at once.
        timer_->SetEnabled(false);
        StartFollowing();
        if (IsKeyDown(VK_LBUTTON) || !HandleAllocated())
            return;
        const int band = DoNotCorrect ? 2 : 4;
        const POINT o = ClientToScreen({0, 0});
        POINT c{};
        if (!GetCursorPos(&c))
            return;
        // A cursor on the line already is not set again: the move that a pull reports comes back here.
        if (vertical_)
        {
            // Near the top the line runs beside the tab strips, where the cursor has work to do.
            if (c.y - o.y < 3 * MenuItemHeight())
                return;
            if (std::abs(c.x - o.x) > band)
                StopCorrecting();
            else if (c.x != o.x)
                SetCursorPos(o.x, c.y);
        }
        else if (std::abs(c.y - o.y) > band)
            StopCorrecting();
        else if (c.y != o.y)
            SetCursorPos(c.x, o.y);
    }

    bool vertical_;
    bool dragging_ = false;
    POINT dragStart_{};
    int startSize_ = 0;
    bool isCorrecting_ = false;
    Ui::TTimer *timer_ = nullptr;
    int followHook_ = 0;
};

Ui::TColor SplitterColor()
{
    return Rtl::OsVersionAtLeast(10, 0) ? Ui::TColor(0xFFE8CC) : Ui::TColor(0xFFDFBF);
}

bool Overlaps(LONG a1, LONG a2, LONG b1, LONG b2)
{
    return a1 < b2 && b1 < a2;
}

} // namespace

TfrmWorkspace *CreateWorkspaceForm(const std::wstring &workSpaceName, const std::wstring &workspaceID)
{
    // The window takes its taskbar ID when it is made (CreateWnd).
    return Ui::Own<TfrmWorkspace>(&Ui::Application(), workSpaceName, workspaceID);
}

TfrmWorkspace::TfrmWorkspace(Ui::TComponent *owner, const std::wstring &workSpaceName, const std::wstring &workspaceID)
    : Ui::TForm(owner)
{
    SetWidth(900);
    SetHeight(600);
    SetMinSize(400, 300);
    SetColor(Ui::clWindow);
    SetKeyPreview(true);
    SetPosition(Ui::TPosition::poScreenCenter);
    CreateComponents();
    FormCreate();
    SetWorkspaceID(workspaceID);
    SetWorkSpaceName(workSpaceName);
    WidthProportionTop = WidthProportionBottom = HeightProportion = 50;
    for (TGridPosition position : GridCellOrder)
        CellPanel(position)->SetWidth(DefaultWidth);
    splitMemory_ = {};
}

void TfrmWorkspace::CreateWnd()
{
    Ui::TForm::CreateWnd();
    // The window class paints the frame's gaps in the window colour before any control does. Set
    // with the window, which a new workspace makes only once its first pane needs it: made earlier,
    // every change of the size before would move the window and all its children.
    if (!brushBack_)
        brushBack_ = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    SetClassLongPtrW(Handle(), GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brushBack_));
    if (!GroupWorkspacesInTaskbar && !windowID_.empty())
        SetAppID(Handle(), windowID_);
}

TfrmWorkspace::TfrmWorkspace(Ui::TComponent *owner) : TfrmWorkspace(owner, L"", NewTemporaryID())
{
    TfrmTabs *tabs = CreateTabsForm(gpLeftTop, this);
    AddToGrid(gpLeftTop, tabs, 0, false);
    SetActiveTabs(tabs);
}

TfrmWorkspace::~TfrmWorkspace()
{
    BeginDestroy();
    FormDestroy();
    if (brushBack_)
    {
        // The class is shared by every workspace window: one that lives on must not be left with a
        // deleted brush.
        if (HandleAllocated() &&
            GetClassLongPtrW(Handle(), GCLP_HBRBACKGROUND) == reinterpret_cast<ULONG_PTR>(brushBack_))
            SetClassLongPtrW(Handle(), GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(COLOR_WINDOW + 1));
        DeleteObject(brushBack_);
        brushBack_ = nullptr;
    }
}

void TfrmWorkspace::CreateComponents()
{
    FontForChange().SetName(L"Tahoma");
    FontForChange().SetSize(8);
    UseSegoeUIOnVista();

    // The left pane, its splitter and the grid keep this order along the window's left edge.
    auto *pnlLeftMenu = Ui::Own<TGridPanel>(this);
    pnlLeftMenu->SetName(L"pnlLeftMenu");
    pnlLeftMenu->SetParent(this);
    pnlLeftMenu->SetBounds(0, 0, 150, Height());
    pnlLeftMenu->SetAlign(Ui::TAlign::alLeft);
    pnlLeftMenu->SetVisible(false);

    auto *leftMenuSplitter = Ui::Own<TGridSplitter>(this, true);
    leftMenuSplitter->DoNotCorrect = true;
    Ui::TSplitter *splLeftMenu = leftMenuSplitter;
    splLeftMenu->SetName(L"splLeftMenu");
    splLeftMenu->SetMinSize(40);
    splLeftMenu->SetColor(SplitterColor());
    splLeftMenu->SetParent(this);
    splLeftMenu->SetBounds(10, 0, 1, Height());
    splLeftMenu->SetAlign(Ui::TAlign::alLeft);
    splLeftMenu->SetVisible(false);
    leftPane_ = std::make_unique<TWorkspaceLeftPane>(*this, pnlLeftMenu, splLeftMenu);

    // The banner, the cells beyond the first, the row and column containers and the grid's splitters
    // stay hidden in most windows: each gets its window when it is first shown.
    pnlBanner = Ui::Own<Ui::TPanel>(this);
    pnlBanner->SetName(L"pnlBanner");
    pnlBanner->SetWindowWhenShown(true);
    pnlBanner->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlBanner->SetParent(this);
    pnlBanner->SetBounds(0, 0, Width(), 24);
    pnlBanner->SetAlign(Ui::TAlign::alTop);
    pnlBanner->SetVisible(false);
    lblBanner = Ui::Own<Ui::TLabel>(this);
    lblBanner->SetName(L"lblBanner");
    lblBanner->SetWindowWhenShown(true);
    lblBanner->SetParent(pnlBanner);
    lblBanner->SetAlign(Ui::TAlign::alClient);
    lblBanner->FontForChange().SetSize(Ui::IsWindowsVistaOrLater() ? 12 : 10);
    lblBanner->SetVisible(false);

    auto *main = Ui::Own<TGridPanel>(this);
    pnlMain = main;
    pnlMain->SetName(L"pnlMain");
    pnlMain->SetParent(this);
    pnlMain->SetAlign(Ui::TAlign::alClient);
    pnlMain->SetVisible(true);
    pnlMain->OnResize = Ui::BindTo(this, [this](Ui::TComponent *) { pnlMainResize(); });

    auto panel = [this](Ui::TPanel *&p, const wchar_t *name) {
        p = Ui::Own<TGridPanel>(this);
        p->SetName(name);
        p->SetWindowWhenShown(true);
        p->SetVisible(false);
        p->SetParent(pnlMain);
    };
    panel(pnlLeftTop, L"pnlLeftTop");
    panel(pnlLeftBottom, L"pnlLeftBottom");
    panel(pnlRightTop, L"pnlRightTop");
    panel(pnlRightBottom, L"pnlRightBottom");
    // The containers of a row or column: the cells are placed straight into the grid area, so
    // these stay hidden.
    panel(pnlTop, L"pnlTop");
    panel(pnlBottom, L"pnlBottom");
    panel(pnlLeft, L"pnlLeft");
    panel(pnlRight, L"pnlRight");

    auto splitter = [this](Ui::TSplitter *&s, const wchar_t *name, bool vertical) {
        auto *grid = Ui::Own<TGridSplitter>(this, vertical);
        s = grid;
        s->SetName(name);
        s->SetMinSize(50);
        s->SetColor(SplitterColor());
        s->SetWindowWhenShown(true);
        s->SetVisible(false);
        s->SetParent(pnlMain);
        grid->OnDragTo = [this, s](int newSize) { MoveSplitterLine(s, newSize); };
        s->OnMoved =
            Ui::BindTo(this, [this](Ui::TComponent *sender) { SplitterMoved(static_cast<Ui::TSplitter *>(sender)); });
    };
    splitter(splVerticalTop, L"splVerticalTop", true);
    splitter(splVerticalBottom, L"splVerticalBottom", true);
    splitter(splHorizontal, L"splHorizontal", false);
    auto verticalCanResize = [this](Ui::TComponent *, int &newSize, bool &accept) {
        accept = WorkspaceLayout::AcceptsVerticalSize(newSize, pnlMain->Width());
    };
    splVerticalTop->OnCanResize = verticalCanResize;
    splVerticalBottom->OnCanResize = verticalCanResize;
    splHorizontal->OnCanResize = [this](Ui::TComponent *, int &newSize, bool &accept) {
        accept = WorkspaceLayout::AcceptsHorizontalSize(newSize, pnlMain->Height());
    };

    tmrFocusChecker = Ui::Own<Ui::TTimer>(this);
    tmrFocusChecker->SetEnabled(false);
    tmrFocusChecker->SetInterval(250);
    tmrFocusChecker->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) { FocusCheckerTimer(); }));
}

void TfrmWorkspace::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TForm::Notification(component, operation);
    if (operation != Ui::TOperation::opRemove)
        return;
    if (component == activeTabs_)
        activeTabs_ = nullptr;
    if (component == MenuTabs)
        MenuTabs = nullptr;
    for (TfrmTabs *&tabs : Grid)
        if (component == tabs)
            tabs = nullptr;
}

// ---------------------------------------------------------------- identity

void TfrmWorkspace::SetWorkspaceID(const std::wstring &value)
{
    if (value == workspaceID_)
        return;
    workspaceID_ = value;
    windowID_ = L"QuorvelleZivuvuru" + value;
    // A window not made yet takes the ID when it is made.
    if (!GroupWorkspacesInTaskbar && HandleAllocated())
        SetAppID(Handle(), windowID_);
}

void TfrmWorkspace::SetWorkSpaceName(const std::wstring &value)
{
    if (value == workSpaceName_)
        return;
    // The command palette lists temporary workspaces by name.
    if (IsTemporary())
        SetDynamicActionsTick(Rtl::TickCount64());
    workSpaceName_ = value;
    SetCaption(workSpaceNameTab_ + L" - " + value + L" - " + Ui::Application().Title());
}

void TfrmWorkspace::SetWorkSpaceNameTab(const std::wstring &value)
{
    if (value == workSpaceNameTab_)
        return;
    workSpaceNameTab_ = value;
    const std::wstring &title = Ui::Application().Title();
    SetCaption(IsTemporary() ? value + L" - " + title : value + L" - " + workSpaceName_ + L" - " + title);
}

void TfrmWorkspace::SetAllowTempInCaption(bool value)
{
    if (value != allowTempInCaption_)
        allowTempInCaption_ = value;
}

bool TfrmWorkspace::IsTemporary() const
{
    return IsTemporaryWorkspace(workspaceID_);
}

void TfrmWorkspace::UpdateState()
{
    if (iconIndex_ > 0)
    {
        const std::wstring name = L"Icon_" + std::to_wstring(iconIndex_);
        auto load = [&name](int size) {
            return static_cast<HICON>(LoadImageW(Ui::PictureModule(), name.c_str(), IMAGE_ICON, size, size, LR_SHARED));
        };
        // A build without the workspace icons keeps the window's own icon.
        if (HICON big = load(GetSystemMetrics(SM_CXICON)))
        {
            SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
            if (HICON small = load(GetSystemMetrics(SM_CXSMICON)))
                SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        }
    }
    leftPane_->UpdateLeftMenu();
}

void TfrmWorkspace::Show(int monitorNum)
{
    if (!Visible())
    {
        if (!ShowedOnce)
        {
            BeginUpdate(true);
            try
            {
                HWND wnd = Handle();
                SetLastError(0);
                if (!SetWindowLongPtrW(wnd, GWL_EXSTYLE, WS_EX_APPWINDOW) && GetLastError() != 0)
                    XLog::Error(L"TfrmWorkspace.Show", L"SetWindowLongPtr 1 fail", {}, GetLastError());
                ShowWindow(Ui::Application().Handle(), SW_HIDE);
                SetLastError(0);
                if (!SetWindowLongPtrW(wnd, GWLP_HWNDPARENT, 0) && GetLastError() != 0)
                    XLog::Error(L"TfrmWorkspace.Show", L"SetWindowLongPtr 2 fail", {}, GetLastError());
                if (!GroupWorkspacesInTaskbar)
                    SetAppID(wnd, windowID_);
                if (Position() == Ui::TPosition::poScreenCenter)
                {
                    IScreenMonitors &monitors = ScreenMonitors();
                    RECT bounds{}, work{};
                    if (monitors.Monitor(monitors.Primary(), bounds, work))
                        SetBounds(work.left + (work.right - work.left - Width()) / 2,
                                  work.top + (work.bottom - work.top - Height()) / 2, Width(), Height());
                }
            }
            catch (...)
            {
                EndUpdate(true);
                throw;
            }
            EndUpdate(true);
        }
        UpdateState();
        // The window was placed above; the form's own centring would place it again.
        const Ui::TPosition position = Position();
        SetPosition(Ui::TPosition::poDesigned);
        Ui::TForm::Show();
        SetPosition(position);
        ShowedOnce = true;
    }

    IScreenMonitors &monitors = ScreenMonitors();
    RECT target{}, targetWork{};
    if (monitorNum >= 0 && monitors.Count() > 1 && MonitorNum() != monitorNum &&
        monitors.Monitor(monitorNum, target, targetWork))
    {
        if (Position() == Ui::TPosition::poScreenCenter)
        {
            SetPosition(Ui::TPosition::poDesigned);
            SetBounds(targetWork.left + (targetWork.right - targetWork.left - Width()) / 2,
                      targetWork.top + (targetWork.bottom - targetWork.top - Height()) / 2, Width(), Height());
        }
        else
        {
            RECT current{}, currentWork{};
            if (monitors.Monitor(MonitorNum(), current, currentWork))
                SetBounds(Left() - current.left + target.left, Top() - current.top + target.top, Width(), Height());
        }
    }
    XWindow::MoveWindowToFront(Handle());
}

void TfrmWorkspace::CheckPosition(HMONITOR monitor)
{
    FitFormToMonitor(Handle(), monitor);
}

void TfrmWorkspace::CheckIntegrity(const std::wstring &, bool)
{
}

// ---------------------------------------------------------------- grid

TfrmTabs *TfrmWorkspace::FindAnyTabs() const
{
    for (TGridPosition position : GridCellOrder)
        if (HasTabs(position))
            return Grid[position];
    return nullptr;
}

void TfrmWorkspace::CheckActiveTabs()
{
    if (activeTabs_)
        return;
    XLog::Error(L"TfrmWorkspace.CheckActiveTabs", L"ActiveTabs is not assigned");
    if (TfrmTabs *tabs = FindAnyTabs())
        SetActiveTabs(tabs);
    else
        XLog::Error(L"TfrmWorkspace.CheckActiveTabs", L"Cannot find FindAnyTabs");
}

bool TfrmWorkspace::HasTabs(TGridPosition position) const
{
    return position != gpInvalid && Grid[position] && Grid[position]->GetCount() > 0;
}

std::string TfrmWorkspace::Occupancy() const
{
    return WorkspaceLayout::OccupancyString(HasTabs(gpLeftTop), HasTabs(gpLeftBottom), HasTabs(gpRightTop),
                                            HasTabs(gpRightBottom));
}

Ui::TPanel *TfrmWorkspace::CellPanel(TGridPosition position) const
{
    switch (position)
    {
    case gpLeftTop:
        return pnlLeftTop;
    case gpLeftBottom:
        return pnlLeftBottom;
    case gpRightTop:
        return pnlRightTop;
    case gpRightBottom:
        return pnlRightBottom;
    default:
        return nullptr;
    }
}

void TfrmWorkspace::SetActiveTabs(TfrmTabs *tabs)
{
    if ((tabs && tabs == activeTabs_) || IsProgramTerminated)
        return;
    TfrmTabs *previous = activeTabs_;
    if (previous)
        previous->SetInactive();
    activeTabs_ = tabs ? tabs : FindAnyTabs();
    if (!activeTabs_)
        return;
    activeTabs_->SetActive();
    leftPane_->UpdateLeftMenuState();
    // The left pane's sections follow the active cell; without them only the caption does.
    if (leftPane_->Visible() && activeTabs_->CurrentZivuvuru())
    {
        leftPane_->SyncLeftMenu(activeTabs_->CurrentZivuvuru());
        if (activeTabs_->tbrTabs)
            if (TJvTabBarItem *selected = activeTabs_->tbrTabs->SelectedTab())
                SetWorkSpaceNameTab(selected->Caption());
    }
}

void TfrmWorkspace::AddToGrid(TGridPosition gridPosition, TfrmTabs *&tabs, int width, bool preGenerating)
{
    if (gridPosition != gpInvalid && Grid[gridPosition])
        XLog::Error(L"TfrmWorkspace.AddToGrid", L"Already exists");
    Ui::TPanel *panel = CellPanel(gridPosition);
    if (!panel)
    {
        // Grid[gpInvalid] stays empty: a tab set without a cell would never show.
        XLog::Error(L"TfrmWorkspace.AddToGrid", L"Invalid position");
        return;
    }
    Grid[gridPosition] = tabs;
    if (width > 0)
        panel->SetWidth(width);
    tabs->GridPosition = gridPosition;
    tabs->SetHost(this);
    tabs->SetBorderStyle(Ui::TBorderStyle::bsNone);
    tabs->SetParent(panel);
    tabs->SetAlign(Ui::TAlign::alClient);
    tabs->SetVisible(true);
    if (preGenerating)
        return;
    if (!isLoading_ && !activeTabs_)
        SetActiveTabs(tabs);
    UpdateVisibility();
}

bool TfrmWorkspace::AllowHorizontalSplit(TfrmTabs *tabs) const
{
    const bool left = tabs && (tabs == Grid[gpLeftTop] || tabs == Grid[gpLeftBottom]);
    return left ? !(HasTabs(gpLeftTop) && HasTabs(gpLeftBottom)) : !(HasTabs(gpRightTop) && HasTabs(gpRightBottom));
}

bool TfrmWorkspace::AllowVerticalSplit(TfrmTabs *tabs) const
{
    const bool left = tabs && (tabs == Grid[gpLeftTop] || tabs == Grid[gpLeftBottom]);
    return left ? !(HasTabs(gpRightTop) && HasTabs(gpRightBottom)) : !(HasTabs(gpLeftTop) && HasTabs(gpLeftBottom));
}

void TfrmWorkspace::UpdateVisibility()
{
    const std::string occupancy = WorkspaceLayout::OccupancyString(HasTabs(gpLeftTop), HasTabs(gpLeftBottom),
                                                                   HasTabs(gpRightTop), HasTabs(gpRightBottom));
    panelsCount_ = static_cast<int>(std::count(occupancy.begin(), occupancy.end(), '1'));
    if (IsUpdating())
        return;
    // A swap of two cell panels changes the roles without changing the occupancy.
    const std::array<Ui::TPanel *, 4> panels = {pnlLeftTop, pnlLeftBottom, pnlRightTop, pnlRightBottom};
    if (occupancy == VisibilityString && panels == arrangedPanels_)
        return;
    BeginUpdate(true);
    try
    {
        VisibilityString = occupancy;
        arrangedPanels_ = panels;
        ApplyArrangement();
        leftPane_->KeepAtLeftEdge(true);
        if (activeTabs_)
            activeTabs_->UpdateStripColor();
    }
    catch (...)
    {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
}

void TfrmWorkspace::ApplyArrangement()
{
    const RECT client = pnlMain->ClientRect();
    const WorkspaceLayout::Proportions proportions{WidthProportionTop, WidthProportionBottom, HeightProportion};
    const WorkspaceLayout::Arrangement arrangement = WorkspaceLayout::Arrange(
        VisibilityString, proportions, SIZE{client.right - client.left, client.bottom - client.top}, rightTopTab_);
    rightTopTab_ = arrangement.RightTopTab;
    auto place = [this](Ui::TControl *control, bool visible, const RECT &r) {
        if (!visible)
        {
            control->SetVisible(false);
            return;
        }
        if (control->Parent() != pnlMain)
            control->SetParent(pnlMain);
        control->SetAlign(Ui::TAlign::alNone);
        control->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        control->SetVisible(true);
    };
    for (TGridPosition position : GridCellOrder)
        place(CellPanel(position), arrangement.Shows(position), arrangement.Cell(position));
    for (Ui::TPanel *container : {pnlTop, pnlBottom, pnlLeft, pnlRight})
        container->SetVisible(false);
    Ui::TSplitter *splitters[] = {splVerticalTop, splVerticalBottom, splHorizontal};
    for (int i = 0; i < WorkspaceLayout::SplitterCount; ++i)
        place(splitters[i], arrangement.SplitterVisible[i], arrangement.Splitters[i]);
}

void TfrmWorkspace::pnlMainResize()
{
    if (IsUpdating() || VisibilityString.empty())
        return;
    ApplyArrangement();
}

void TfrmWorkspace::MoveSplitterLine(Ui::TSplitter *splitter, int newPosition)
{
    // Every control that touches the line on either side follows it: in the full grid the
    // horizontal line also carries the ends of both vertical splitters.
    const bool vertical = splitter == splVerticalTop || splitter == splVerticalBottom;
    const RECT line = splitter->BoundsRect();
    const LONG before = vertical ? line.left : line.top;
    const LONG after = vertical ? line.right : line.bottom;
    const LONG shift = newPosition - before;
    for (size_t i = 0; i < pnlMain->ControlCount(); ++i)
    {
        Ui::TControl *c = pnlMain->Controls(i);
        if (c == splitter || !c->Visible())
            continue;
        RECT r = c->BoundsRect();
        if (vertical ? !Overlaps(r.top, r.bottom, line.top, line.bottom)
                     : !Overlaps(r.left, r.right, line.left, line.right))
            continue;
        LONG &low = vertical ? r.left : r.top;
        LONG &high = vertical ? r.right : r.bottom;
        if (high == before)
            high += shift;
        else if (low == after)
            low += shift;
        else
            continue;
        c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (vertical)
        splitter->SetLeft(newPosition);
    else
        splitter->SetTop(newPosition);
}

void TfrmWorkspace::SplitterMoved(Ui::TSplitter *splitter)
{
    if (IsUpdating())
        return;
    const RECT client = pnlMain->ClientRect();
    const SIZE size{client.right - client.left, client.bottom - client.top};
    WorkspaceLayout::Proportions p{WidthProportionTop, WidthProportionBottom, HeightProportion};
    if (splitter == splVerticalTop)
        p = WorkspaceLayout::Dropped(p, WorkspaceLayout::VerticalTop, pnlLeftTop->Width(), VisibilityString, size);
    else if (splitter == splVerticalBottom)
        p = WorkspaceLayout::Dropped(p, WorkspaceLayout::VerticalBottom, pnlLeftBottom->Width(), VisibilityString,
                                     size);
    else if (splitter == splHorizontal)
    {
        Ui::TPanel *upper = pnlRightTop->Visible() && pnlRightBottom->Visible() ? pnlRightTop : pnlLeftTop;
        p = WorkspaceLayout::Dropped(p, WorkspaceLayout::Horizontal, upper->Height(), VisibilityString, size);
    }
    else
        return;
    WidthProportionTop = p.WidthTop;
    WidthProportionBottom = p.WidthBottom;
    HeightProportion = p.Height;
    StateChanged = true;
}

void TfrmWorkspace::FormResize()
{
    if (IsUpdating() || !HandleAllocated() || !IsWindowVisible(Handle()) || panelsCount_ != 1 || !IsTemporary())
        return;
    if (IsZoomed(Handle()) || IsIconic(Handle()))
        return;
    DefaultWidth = Width();
    DefaultHeight = Height();
}

void TfrmWorkspace::UpdateSeparateButtons()
{
    for (TGridPosition position : GridCellOrder)
        if (Grid[position])
            Grid[position]->UpdateSeparateButtons();
    leftPane_->UpdateLeftMenuState();
}

// ---------------------------------------------------------------- update bracket

void TfrmWorkspace::BeginUpdate(bool)
{
    if (IsUpdating())
    {
        ++updateCount_;
        return;
    }
    if (updateCount_ != 0)
        XLog::Error(L"TfrmWorkspace.BeginUpdate", L"UpdateCount invalid", std::to_wstring(updateCount_));
    updateCount_ = 1;
    isWindowLocked_ = HandleAllocated() && IsWindowVisible(Handle());
    if (isWindowLocked_)
        XWindow::LockWindowUpdate(pnlMain->Handle());
    DisableAlign();
}

void TfrmWorkspace::EndUpdate(bool)
{
    if (!IsUpdating())
    {
        XLog::Error(L"TfrmWorkspace.EndUpdate", L"not IsUpdating", std::to_wstring(updateCount_));
        return;
    }
    if (--updateCount_ > 0)
        return;
    updateCount_ = 0;
    // The arrangement below opens a bracket of its own, which takes and gives back its own lock.
    const bool locked = isWindowLocked_;
    isWindowLocked_ = false;
    Ui::TPanel *activePanel = activeTabs_ ? CellPanel(activeTabs_->GridPosition) : nullptr;
    if (!activePanel || !activePanel->Visible())
        SetActiveTabs(nullptr);
    // The grid area takes its size before the cells are arranged in it: arranged first, every cell
    // and the pane in it would be laid out twice, at the old size and again at the new one.
    EnableAlign();
    UpdateVisibility();
    UpdateSeparateButtons();
    leftPane_->KeepAtLeftEdge(false);
    if (locked)
        XWindow::UnlockWindowUpdate(pnlMain->Handle());
    UpdateCurrentZivuvurusVisibility();
    leftPane_->NoteLeftMenuHeights();
}

TfrmTabs *TfrmWorkspace::TabsFromPoint(POINT screenPoint) const
{
    if (panelsCount_ == 1)
        return activeTabs_;
    for (TGridPosition position : GridCellOrder)
    {
        TfrmTabs *tabs = Grid[position];
        Ui::TPanel *panel = CellPanel(position);
        if (!tabs || !panel || !panel->Visible())
            continue;
        const POINT origin = tabs->ClientToScreen({0, 0});
        RECT r{origin.x, origin.y, origin.x + tabs->Width(), origin.y + tabs->Height()};
        // The outer sides reach the screen's edge, so a point beside the window still finds its row
        // or column.
        if (position == gpLeftTop || position == gpLeftBottom)
            r.left = -10000;
        else
            r.right = 10000;
        if (position == gpLeftTop || position == gpRightTop)
            r.top = -10000;
        else
            r.bottom = 10000;
        if (PtInRect(&r, screenPoint))
            return tabs;
    }
    return activeTabs_;
}

RECT TfrmWorkspace::GridArea() const
{
    return {pnlMain->Left(), pnlMain->Top(), pnlMain->Left() + pnlMain->Width(), pnlMain->Top() + pnlMain->Height()};
}

void TfrmWorkspace::SetProportions(const TGridProportions &value)
{
    WidthProportionTop = value.WidthTop;
    WidthProportionBottom = value.WidthBottom;
    HeightProportion = value.Height;
}

bool TfrmWorkspace::IsFollowedPane(const TZivuvuruInstance *zivuvuru) const
{
    return zivuvuru && activeTabs_ && activeTabs_->CurrentZivuvuru() == zivuvuru;
}

void TfrmWorkspace::SetShowLeftPane(bool value)
{
    leftPane_->SetShowLeftPane(value);
    leftPane_->UpdateLeftMenu();
}

void TfrmWorkspace::ChooseLeftPane(bool show)
{
    if (!IsTemporary())
    {
        SetShowLeftPane(show);
        return;
    }
    ::ShowLeftPane = show;
    // The spare window was laid out with the old choice.
    DropPregeneratedWorkspace();
    UpdateLeftMenus(true);
    SaveSettings();
}

void TfrmWorkspace::Resize()
{
    Ui::TForm::Resize();
    if (pnlMain)
        FormResize();
}

TfrmWorkspace *WorkspaceOf(const TfrmTabs *tabs)
{
    return tabs ? dynamic_cast<TfrmWorkspace *>(tabs->Host()) : nullptr;
}

TfrmWorkspace *ZivuvuruToWorkspace(TZivuvuruInstance *zivuvuru)
{
    return dynamic_cast<TfrmWorkspace *>(ZivuvuruToHost(zivuvuru));
}
