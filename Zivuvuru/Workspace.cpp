/*
 * Runs a workspace window: a two by two grid of tab panes, each held by a cell panel, with
 * splitters between them and one pane active at a time. A change in the grid flows through
 * UpdateVisibility, which records which cells hold tabs, to pnlMainResize, which has
 * WorkspaceLayout compute the rectangles and applies them to panels and splitters. BeginUpdate and
 * EndUpdate bracket larger changes: they nest, and the layout waits for the outermost EndUpdate.
 * Grid, activeTabs_ and MenuTabs are plain pointers that Notification clears when a component is
 * removed.
 */
#include "Zivuvuru/Workspace.h"

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Splitter.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/OpenRules.h"
#include "Zivuvuru/ScreenMonitors.h"
#include "Zivuvuru/Tabs.h"
#include "Zivuvuru/WorkspaceLayout.h"
#include "Zivuvuru/WorkspaceList.h"
#include "Zivuvuru/Zivuvuru.h"

namespace
{
// The left column comes before the right and top before bottom. FindAnyTabs depends on this order
// for its choice of pane.
constexpr TGridPosition CellOrder[] = {gpLeftTop, gpLeftBottom, gpRightTop, gpRightBottom};
}

// The new workspace has an empty grid; the caller has to add panes through AddToGrid. The
// constructor that takes only an owner adds the first pane itself.
TfrmWorkspace *CreateWorkspaceForm(const std::wstring &workSpaceName, const std::wstring &workspaceID)
{
    auto *workspace = Ui::Own<TfrmWorkspace>(&Ui::Application(), workSpaceName, workspaceID);
    return workspace;
}

TfrmWorkspace::TfrmWorkspace(Ui::TComponent *owner, const std::wstring &workSpaceName, const std::wstring &workspaceID)
    : Ui::TForm(owner)
{
    SetWidth(900);
    SetHeight(600);
    CreateComponents();
    FormCreate();
    SetWorkspaceID(workspaceID);
    SetWorkSpaceName(workSpaceName);
}

// Builds a temporary workspace with one pane. AddToGrid does not activate a pane while IsLoading
// is set, so the explicit SetActiveTabs covers that case; otherwise it finds the pane already
// active and returns.
TfrmWorkspace::TfrmWorkspace(Ui::TComponent *owner) : TfrmWorkspace(owner, L"", NewTemporaryID())
{
    TfrmTabs *tabs = CreateTabsForm(gpLeftTop, this);
    AddToGrid(gpLeftTop, tabs, 0, false);
    SetActiveTabs(tabs);
}

// Both calls run in the body because the members still exist here; they are gone by the time the
// base form's destructor runs.
TfrmWorkspace::~TfrmWorkspace()
{
    BeginDestroy();
    FormDestroy();
}

void TfrmWorkspace::CreateComponents()
{
    pnlMain = Ui::Own<Ui::TPanel>(this);
    pnlMain->SetParent(this);
    pnlMain->SetAlign(Ui::TAlign::alClient);
    pnlMain->SetVisible(true);
    // The lambda takes the member pointer by reference, so calling it fills in the member. Cells
    // start hidden, and pnlMainResize shows those the arrangement uses.
    auto cell = [this](Ui::TPanel *&panel) {
        panel = Ui::Own<Ui::TPanel>(this);
        panel->SetParent(pnlMain);
        panel->SetVisible(false);
    };
    cell(pnlLeftTop);
    cell(pnlLeftBottom);
    cell(pnlRightTop);
    cell(pnlRightBottom);
    cell(pnlTop);
    cell(pnlBottom);
    cell(pnlLeft);
    cell(pnlRight);
    auto splitter = [this](Ui::TSplitter *&s) {
        s = Ui::Own<Ui::TSplitter>(this);
        s->SetParent(pnlMain);
        s->SetVisible(false);
    };
    splitter(splVerticalTop);
    splitter(splVerticalBottom);
    splitter(splHorizontal);
    tmrFocusChecker = Ui::Own<Ui::TTimer>(this);
    tmrFocusChecker->SetEnabled(false);
    tmrFocusChecker->SetInterval(250);
    tmrFocusChecker->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) { FocusCheckerTimer(); }));
}

// Clears each pointer that refers to the removed component, which would otherwise dangle. No new
// active pane is chosen here; CheckActiveTabs and EndUpdate do that when they find none.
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

void TfrmWorkspace::SetWorkspaceID(const std::wstring &value)
{
    if (value == workspaceID_)
        return;
    workspaceID_ = value;
    WindowID = L"QuorvelleZivuvuru" + value;
}

void TfrmWorkspace::SetWorkSpaceName(const std::wstring &value)
{
    if (value == workSpaceName_)
        return;
    workSpaceName_ = value;
    SetCaption(workSpaceNameTab_ + L" - " + value + L" - " + Ui::Application().Title());
}

// With tab "Docs", workspace "Work" and title "App" the caption is "Docs - Work - App", or "Docs -
// App" for a temporary workspace. The ID decides which form is used, so it must be set before the
// tab name.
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
    allowTempInCaption_ = value;
}

bool TfrmWorkspace::IsTemporary() const
{
    return IsTemporaryWorkspace(workspaceID_);
}

void TfrmWorkspace::UpdateState()
{
}

void TfrmWorkspace::Show(int monitorNum)
{
    if (monitorNum >= 0 && ScreenMonitors().Count() > 1)
    {
        RECT bounds{}, work{};
        // Centres the window in the monitor's work area: on one 1920 wide starting at 0, a 900
        // wide window gets left = (1920 - 900) / 2 = 510. If the monitor cannot be read, the
        // window keeps its position.
        if (ScreenMonitors().Monitor(monitorNum, bounds, work))
            SetBounds(work.left + (work.right - work.left - Width()) / 2,
                      work.top + (work.bottom - work.top - Height()) / 2, Width(), Height());
    }
    Ui::TForm::Show();
    ShowedOnce = true;
}

void TfrmWorkspace::CheckPosition(HMONITOR)
{
}

void TfrmWorkspace::CheckIntegrity(const std::wstring &, bool)
{
}

TfrmTabs *TfrmWorkspace::FindAnyTabs() const
{
    for (TGridPosition position : CellOrder)
        if (HasTabs(position))
            return Grid[position];
    return nullptr;
}

void TfrmWorkspace::CheckActiveTabs()
{
    if (activeTabs_)
        return;
    XLog::Error(L"TfrmWorkspace.CheckActiveTabs", L"ActiveTabs is not assigned");
    SetActiveTabs(nullptr);
}

bool TfrmWorkspace::HasTabs(TGridPosition position) const
{
    // The gpInvalid test must come first, as it keeps that value from indexing Grid. A pane
    // without any tabs counts as an empty cell.
    return position != gpInvalid && Grid[position] && Grid[position]->GetCount() > 0;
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

// Passing null asks for a replacement: the first pane in CellOrder that has tabs, or none.
// activeTabs_ changes before SetInactive and SetActive run, so code they call already sees the new
// pane. Nothing happens once the program is terminating.
void TfrmWorkspace::SetActiveTabs(TfrmTabs *tabs)
{
    if ((tabs && tabs == activeTabs_) || IsProgramTerminated)
        return;
    TfrmTabs *previous = activeTabs_;
    activeTabs_ = tabs ? tabs : FindAnyTabs();
    if (previous && previous != activeTabs_)
        previous->SetInactive();
    if (activeTabs_)
        activeTabs_->SetActive();
}

// With preGenerating the pane is only placed: it is neither activated nor laid out, so the caller
// must bring about an UpdateVisibility later. An invalid position is logged and leaves the grid
// unchanged.
void TfrmWorkspace::AddToGrid(TGridPosition gridPosition, TfrmTabs *&tabs, int width, bool preGenerating)
{
    Ui::TPanel *panel = CellPanel(gridPosition);
    if (!panel)
    {
        XLog::Error(L"TfrmWorkspace.AddToGrid", L"Invalid position");
        return;
    }
    Grid[gridPosition] = tabs;
    if (width > 0)
        panel->SetWidth(width);
    tabs->GridPosition = gridPosition;
    tabs->Workspace = this;
    tabs->SetParent(panel);
    tabs->SetAlign(Ui::TAlign::alClient);
    tabs->SetVisible(true);
    if (preGenerating)
        return;
    if (!IsLoading && !activeTabs_)
        SetActiveTabs(tabs);
    UpdateVisibility();
}

bool TfrmWorkspace::AllowHorizontalSplit(TfrmTabs *tabs) const
{
    // A null pane, or one outside the left column, is treated as belonging to the right column.
    const bool left = tabs && (tabs == Grid[gpLeftTop] || tabs == Grid[gpLeftBottom]);
    return left ? !(HasTabs(gpLeftTop) && HasTabs(gpLeftBottom)) : !(HasTabs(gpRightTop) && HasTabs(gpRightBottom));
}

// Looks at the column opposite the pane, where AllowHorizontalSplit looks at the pane's own. For a
// pane at the left top, the answer is false only when both right cells hold tabs.
bool TfrmWorkspace::AllowVerticalSplit(TfrmTabs *tabs) const
{
    const bool left = tabs && (tabs == Grid[gpLeftTop] || tabs == Grid[gpLeftBottom]);
    return left ? !(HasTabs(gpRightTop) && HasTabs(gpRightBottom)) : !(HasTabs(gpLeftTop) && HasTabs(gpLeftBottom));
}

void TfrmWorkspace::UpdateVisibility()
{
    const std::string occupancy = WorkspaceLayout::OccupancyString(HasTabs(gpLeftTop), HasTabs(gpLeftBottom),
                                                                   HasTabs(gpRightTop), HasTabs(gpRightBottom));
    // PanelsCount is kept current even during an update, while VisibilityString and the layout
    // wait for EndUpdate.
    PanelsCount = static_cast<int>(std::count(occupancy.begin(), occupancy.end(), '1'));
    if (IsUpdating())
        return;
    VisibilityString = occupancy;
    pnlMainResize();
}

void TfrmWorkspace::pnlMainResize()
{
    RECT client = pnlMain->ClientRect();
    WorkspaceLayout::Proportions proportions{WidthProportionTop, WidthProportionBottom, HeightProportion};
    WorkspaceLayout::Arrangement arrangement = WorkspaceLayout::Arrange(
        VisibilityString, proportions, SIZE{client.right - client.left, client.bottom - client.top}, RightTopTab);
    // RightTopTab goes into Arrange and comes back from it, so each layout starts from the
    // previous one's result.
    RightTopTab = arrangement.RightTopTab;
    for (TGridPosition position : CellOrder)
    {
        Ui::TPanel *panel = CellPanel(position);
        const RECT &r = arrangement.Cell(position);
        // Hidden panels keep their old bounds. SetBounds takes a width and a height, hence the
        // differences: left 300 and right 900 give a width of 600.
        if (arrangement.Shows(position))
            panel->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        panel->SetVisible(arrangement.Shows(position));
    }
    // The order must match the indexes of arrangement.Splitters and SplitterVisible.
    Ui::TSplitter *splitters[] = {splVerticalTop, splVerticalBottom, splHorizontal};
    for (int i = 0; i < WorkspaceLayout::SplitterCount; ++i)
    {
        const RECT &r = arrangement.Splitters[i];
        if (arrangement.SplitterVisible[i])
            splitters[i]->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        splitters[i]->SetVisible(arrangement.SplitterVisible[i]);
    }
}

void TfrmWorkspace::FormResize()
{
}

void TfrmWorkspace::UpdateSeparateButtons()
{
}

void TfrmWorkspace::BeginUpdate(bool)
{
    // Only the outermost call locks drawing and alignment. isWindowLocked_ remembers whether
    // drawing was locked, since the window's visibility may differ by the time EndUpdate runs.
    if (updateCount_++ > 0)
        return;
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
    // Picks a pane again when there is no active one, its position names no cell, or its panel is
    // hidden.
    if (!activeTabs_ || !CellPanel(activeTabs_->GridPosition) || !CellPanel(activeTabs_->GridPosition)->Visible())
        SetActiveTabs(nullptr);
    // The count is already zero here, so this call performs the postponed layout. Drawing is
    // unlocked last, which keeps the intermediate steps off the screen.
    UpdateVisibility();
    EnableAlign();
    if (isWindowLocked_)
    {
        isWindowLocked_ = false;
        XWindow::UnlockWindowUpdate(pnlMain->Handle());
    }
}

TfrmTabs *TfrmWorkspace::TabsFromPoint(POINT) const
{
    return activeTabs_;
}

void TfrmWorkspace::Resize()
{
    Ui::TForm::Resize();
    // The constructor sets the form's size before CreateComponents makes pnlMain, so a resize at
    // that stage has nothing to lay out. During an update, EndUpdate does the layout instead.
    if (pnlMain && !IsUpdating())
        pnlMainResize();
}

void TfrmWorkspace::SyncLeftMenu(TZivuvuruInstance *)
{
}

void TfrmWorkspace::UpdateLeftMenu()
{
}
