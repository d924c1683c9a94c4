// The workspace window's grid on real windows: the arrangements, the splitters, the proportions
// kept on resize, the update bracket, the cell under a point, the size that temporary workspaces
// remember and showing on a monitor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>
#include <memory>

#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Splitter.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/FakeScreen.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/BarePane.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

// The order matches the characters of an occupancy string: left top, left bottom, right top, right
// bottom. So "1010" means the two upper cells and "0101" the two lower ones. Fill places tab sets
// in this order, and which cell comes first decides the active tab set in a fresh window.
constexpr TGridPosition Cells[] = {gpLeftTop, gpLeftBottom, gpRightTop, gpRightBottom};

// RECT has no comparison operator, and gtest would print it as raw bytes. As text, two rectangles
// compare with one EXPECT_EQ and a failure shows both, for example "{0,0,499,600}".
std::string Text(const RECT &r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

class WorkspaceGrid : public UiTest
{
  protected:
    // The log capture and the sandbox start before a test builds its first window, so what the
    // constructor logs or stores already falls inside them. TearDown ends them in the reverse
    // order.
    void SetUp() override
    {
        UiTest::SetUp();
        log.Start();
        sandbox.Enter();
        // ShowLeftPane is a global that NewWindow switches off and one test switches on, so the
        // value found here is put back in TearDown.
        savedShowLeftPane = ::ShowLeftPane;
        // Bare panes: the grid never looks inside them.
        PaneTesting::UseBareTabs([](std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool, bool) {
            return PaneTesting::MakeBarePane(caption, path, brige);
        });
    }
    // The windows go first, while the sandbox, the bare pane hooks and the log capture are still
    // in place, because their destruction may still use them. The active form is cleared before
    // that so that the application does not keep pointing at a window about to be freed.
    void TearDown() override
    {
        Ui::Application().SetActiveForm(nullptr);
        // The loop variable is a reference to the pointer, so the vector's own entry is cleared.
        // The screenshot test frees its windows itself and leaves null entries here rather than
        // stale ones.
        for (TfrmWorkspace *&w : windows)
            Ui::FreeAndNil(w);
        SetScreenMonitors(nullptr);
        PaneTesting::ClearBareTabs();
        PreloadPending = false;
        ::ShowLeftPane = savedShowLeftPane;
        sandbox.Leave();
        log.Stop();
        UiTest::TearDown();
    }

    // A hidden window whose grid area is width x height, without a tab set.
    TfrmWorkspace *NewWindow(int width = 1000, int height = 600, const std::wstring &id = NewTemporaryID())
    {
        auto *w = Ui::Own<TfrmWorkspace>(&owner, L"Grid", id);
        windows.push_back(w);
        // The grid's own geometry: no left pane unless a test shows one.
        w->LeftPane().SetShowLeftPane(false);
        ::ShowLeftPane = false;
        // The client size is set after the left pane is hidden, so the grid area takes the whole
        // client area. Tests count on this: 1000 x 600 here is also what GridSize reports.
        w->SetClientWidth(width);
        w->SetClientHeight(height);
        return w;
    }
    // A tab set with one lazy tab placed into the cell.
    static TfrmTabs *Occupy(TfrmWorkspace *w, TGridPosition position)
    {
        // The tab goes in before AddToGrid, so the cell already counts as occupied when the window
        // arranges itself. The path carries the number of the position, which keeps the cells'
        // tabs apart.
        TfrmTabs *tabs = CreateTabsForm(position, w);
        tabs->AddZivuvuru(L"Tab", L"C:\\Cell" + std::to_wstring(position), false, false, 0, false);
        w->AddToGrid(position, tabs, 0, false);
        return tabs;
    }
    // Fills the cells marked "1" in one bracket, as a workspace is loaded.
    static void Fill(TfrmWorkspace *w, const std::string &occupancy)
    {
        // Inside the bracket AddToGrid only records the tab sets; the arrangement follows at
        // EndUpdate. Four cells for "1111" therefore give one arrangement instead of passing
        // through three intermediate ones.
        w->BeginUpdate();
        for (TGridPosition position : Cells)
            if (WorkspaceLayout::IsOccupied(occupancy, position))
                Occupy(w, position);
        w->EndUpdate();
    }
    // Where the control's window lies in its parent's client area, and whether it is shown there.
    static RECT WindowPlace(Ui::TControl *c)
    {
        // GetWindowRect answers in screen coordinates, and MapWindowPoints with a null source
        // window turns them into the parent's client coordinates. The count of 2 makes it treat
        // the RECT as its two corner points. The result can be compared directly with the
        // rectangles of the arrangement.
        RECT r{};
        GetWindowRect(c->Handle(), &r);
        MapWindowPoints(nullptr, GetParent(c->Handle()), reinterpret_cast<POINT *>(&r), 2);
        // The control's own style bit is read, not IsWindowVisible, which also asks the ancestors
        // and would answer false for everything inside a window that was not shown yet. A hidden
        // control yields an empty rectangle, which matches no expected cell.
        if (!(GetWindowLongW(c->Handle(), GWL_STYLE) & WS_VISIBLE))
            r = {};
        return r;
    }
    static SIZE GridSize(TfrmWorkspace *w)
    {
        return {WorkspaceTestAccess::pnlMain(w)->Width(), WorkspaceTestAccess::pnlMain(w)->Height()};
    }
    // The mouse goes down on the splitter and moves, each step to the given offset of its line in
    // the grid area.
    static void Press(Ui::TSplitter *splitter)
    {
        // The press is at the splitter's own corner (0,0), so a later mouse position is directly
        // the distance the line should travel. MoveTo relies on that.
        SendMessageW(splitter->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    }
    // Takes the wanted position in grid coordinates and turns it into a distance from where the
    // line is now. From 499 to 689 the message carries 190. If a move is refused the line stays,
    // and the next call starts again from the same place, so refused and accepted moves can follow
    // each other freely.
    static void MoveTo(Ui::TSplitter *splitter, int position, bool vertical)
    {
        // Mouse messages come relative to the splitter's present place.
        const int delta = position - (vertical ? splitter->Left() : splitter->Top());
        // MAKELPARAM keeps the low 16 bits of the distance. A move to the left such as 200 - 499 =
        // -299 travels as 65237 and has to be read back as a signed value.
        SendMessageW(splitter->Handle(), WM_MOUSEMOVE, MK_LBUTTON,
                     vertical ? MAKELPARAM(delta, 0) : MAKELPARAM(0, delta));
    }
    static void Drop(Ui::TSplitter *splitter)
    {
        // No button flag is passed, since the left button is already up when this message arrives.
        // The result of a drag is taken over here: the tests find the proportion and the changed
        // mark updated only after the drop.
        SendMessageW(splitter->Handle(), WM_LBUTTONUP, 0, 0);
    }

    TestSupport::LogCapture log;
    TestSupport::PaneSandbox sandbox;
    Ui::TComponent owner{nullptr};
    std::vector<TfrmWorkspace *> windows;
    bool savedShowLeftPane = true;
};

} // namespace

// Unequal proportions, so a cell that takes the wrong one shows.
TEST_F(WorkspaceGrid, EachOccupancyPlacesTheCellsAndSplittersOfItsArrangement)
{
    // At 1000 pixels the upper vertical line lands at 40 * 999 / 100 = 399 and the lower one at
    // 599, so rows that mixed up their proportions would be 200 pixels off. With equal values the
    // mistake would not show.
    const WorkspaceLayout::Proportions proportions{40, 60, 30};
    for (int bits = 0; bits < 16; ++bits)
    {
        // The bits are in the order of the string, highest first: 10 is binary 1010 and gives
        // "1010", left top and right top. Running from 0 to 15 covers the empty grid as well as
        // the full one.
        const std::string occupancy = WorkspaceLayout::OccupancyString(bits & 8, bits & 4, bits & 2, bits & 1);
        SCOPED_TRACE(occupancy);
        TfrmWorkspace *w = NewWindow();
        // The proportions are set before the window is filled, so the first arrangement already
        // uses them and no second one is needed to correct it.
        WorkspaceTestAccess::WidthProportionTop(w) = proportions.WidthTop;
        WorkspaceTestAccess::WidthProportionBottom(w) = proportions.WidthBottom;
        WorkspaceTestAccess::HeightProportion(w) = proportions.Height;
        Fill(w, occupancy);
        ASSERT_EQ(GridSize(w).cx, 1000);
        ASSERT_EQ(GridSize(w).cy, 600);

        // The expected places come from the layout calculation itself. The test therefore shows
        // that the window applies that calculation faithfully to its controls; fixed pixel numbers
        // are checked in the tests that follow.
        const WorkspaceLayout::Arrangement expected = WorkspaceLayout::Arrange(occupancy, proportions, {1000, 600});
        EXPECT_EQ(WorkspaceTestAccess::VisibilityString(w), occupancy);
        EXPECT_EQ(w->PanelsCount(), __builtin_popcount(bits));
        // An empty grid has no tab set that could be the top right one, so the question is left
        // out for occupancy "0000".
        if (bits)
        {
            EXPECT_EQ(w->RightTopTab(), expected.RightTopTab);
        }
        for (TGridPosition position : Cells)
        {
            // Three views of the same cell have to agree: the panel's stored bounds, the place of
            // its real window, and the size of the tab set inside. The visibility is asserted
            // first, because the rest reads TabsAt, which has nothing to offer for an empty cell.
            Ui::TPanel *panel = w->CellPanel(position);
            ASSERT_EQ(panel->Visible(), expected.Shows(position)) << position;
            // A cell gets its window when it first shows, in its place.
            EXPECT_EQ(panel->HandleAllocated(), expected.Shows(position)) << position;
            if (!expected.Shows(position))
                continue;
            EXPECT_EQ(panel->Parent(), WorkspaceTestAccess::pnlMain(w));
            EXPECT_EQ(Text(panel->BoundsRect()), Text(expected.Cell(position))) << position;
            EXPECT_EQ(Text(WindowPlace(panel)), Text(expected.Cell(position))) << position;
            // The tab set fills its cell.
            EXPECT_EQ(w->TabsAt(position)->Width(), panel->Width());
            EXPECT_EQ(w->TabsAt(position)->Height(), panel->Height());
        }
        // The order is that of the arrangement's arrays: upper vertical, lower vertical,
        // horizontal. The index i only makes sense while both keep it.
        Ui::TSplitter *splitters[] = {WorkspaceTestAccess::splVerticalTop(w), WorkspaceTestAccess::splVerticalBottom(w),
                                      WorkspaceTestAccess::splHorizontal(w)};
        for (int i = 0; i < WorkspaceLayout::SplitterCount; ++i)
        {
            ASSERT_EQ(splitters[i]->Visible(), expected.SplitterVisible[i]) << i;
            EXPECT_EQ(splitters[i]->HandleAllocated(), expected.SplitterVisible[i]) << i;
            if (expected.SplitterVisible[i])
            {
                EXPECT_EQ(Text(splitters[i]->BoundsRect()), Text(expected.Splitters[i])) << i;
                EXPECT_EQ(Text(WindowPlace(splitters[i])), Text(expected.Splitters[i])) << i;
            }
        }
        // The cells and splitters hang directly in pnlMain, so these containers have no part in
        // any of the sixteen arrangements. They stay hidden and do not even get a window.
        for (Ui::TPanel *container : {WorkspaceTestAccess::pnlTop(w), WorkspaceTestAccess::pnlBottom(w),
                                      WorkspaceTestAccess::pnlLeft(w), WorkspaceTestAccess::pnlRight(w)})
        {
            EXPECT_FALSE(container->Visible());
            EXPECT_FALSE(container->HandleAllocated());
        }
        EXPECT_FALSE(WorkspaceTestAccess::pnlBanner(w)->HandleAllocated());
    }
}

// Fixes the default in pixels. One pixel goes to the line, and 50 percent of the remaining 999 is
// 499 after cutting off the fraction. The line covers 499 to 500, and the right cell gets the odd
// pixel: 500 wide against 499.
TEST_F(WorkspaceGrid, ANewWindowSplitsTheUpperRowInHalves)
{
    TfrmWorkspace *w = NewWindow();
    EXPECT_EQ(WorkspaceTestAccess::WidthProportionTop(w), 50);
    EXPECT_EQ(WorkspaceTestAccess::WidthProportionBottom(w), 50);
    EXPECT_EQ(WorkspaceTestAccess::HeightProportion(w), 50);
    EXPECT_EQ(WorkspaceTestAccess::SplitMemory(w).Width, -666);
    EXPECT_EQ(WorkspaceTestAccess::SplitMemory(w).Top, -666);
    Fill(w, "1010");
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlLeftTop(w)->BoundsRect()), "{0,0,499,600}");
    EXPECT_EQ(Text(WorkspaceTestAccess::splVerticalTop(w)->BoundsRect()), "{499,0,500,600}");
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlRightTop(w)->BoundsRect()), "{500,0,1000,600}");
    EXPECT_EQ(w->RightTopTab(), gpRightTop);
}

// The limit is tested at its exact edge. With the line at 689 the right cell starts at 690 and is
// 1000 - 690 = 310 wide, which is still accepted; at 690 it would be 309 and the move is refused.
// A refused move leaves the line at its last accepted place and does not pull it to the limit.
TEST_F(WorkspaceGrid, AVerticalSplitterKeepsTheCellsAtLeast310Wide)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1010");
    w->Show(-1);
    Ui::TSplitter *s = WorkspaceTestAccess::splVerticalTop(w);

    Press(s);
    MoveTo(s, 200, true);
    EXPECT_EQ(s->Left(), 499) << "200 leaves the left cell too narrow";
    MoveTo(s, 689, true);
    EXPECT_EQ(s->Left(), 689);
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlLeftTop(w)->BoundsRect()), "{0,0,689,600}");
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlRightTop(w)->BoundsRect()), "{690,0,1000,600}");
    MoveTo(s, 690, true);
    MoveTo(s, 900, true);
    EXPECT_EQ(s->Left(), 689) << "the right cell keeps 310";
    // The cells follow the mouse during the drag, but the workspace does not count as changed
    // until the button is released.
    EXPECT_FALSE(WorkspaceTestAccess::StateChanged(w));
    Drop(s);

    // The stored proportion is a whole percentage of the width without the line: 68900 / 999 gives
    // 68. The lower row's proportion stays at 50 although it could not be seen in this
    // arrangement.
    EXPECT_EQ(WorkspaceTestAccess::WidthProportionTop(w), 689 * 100 / 999);
    EXPECT_TRUE(WorkspaceTestAccess::StateChanged(w));
    EXPECT_EQ(WorkspaceTestAccess::WidthProportionBottom(w), 50);
    EXPECT_EQ(WorkspaceTestAccess::HeightProportion(w), 50);
}

// The horizontal line of the full grid carries the ends of both vertical splitters with it.
TEST_F(WorkspaceGrid, TheHorizontalSplitterMovesBothRows)
{
    // The rows need at least 300 pixels, so a 600 pixel grid with 599 to share would leave the
    // line no permitted place. With 700 it starts at 50 * 699 / 100 = 349 and has room to move.
    TfrmWorkspace *w = NewWindow(1000, 700);
    Fill(w, "1111");
    w->Show(-1);
    ASSERT_EQ(GridSize(w).cy, 700);
    Press(WorkspaceTestAccess::splHorizontal(w));
    MoveTo(WorkspaceTestAccess::splHorizontal(w), 250, false);
    // At 400 the lower row would start at 401 and keep 299 pixels, one too few, while 250 is too
    // little for the upper row. At 380 the rows are 380 and 319 high and the move is accepted.
    MoveTo(WorkspaceTestAccess::splHorizontal(w), 400, false);
    EXPECT_EQ(WorkspaceTestAccess::splHorizontal(w)->Top(), 349) << "250 and 400 leave a row under 300";
    MoveTo(WorkspaceTestAccess::splHorizontal(w), 380, false);
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlLeftTop(w)->BoundsRect()), "{0,0,499,380}");
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlRightTop(w)->BoundsRect()), "{500,0,1000,380}");
    EXPECT_EQ(Text(WorkspaceTestAccess::splVerticalTop(w)->BoundsRect()), "{499,0,500,380}");
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlLeftBottom(w)->BoundsRect()), "{0,381,499,700}");
    EXPECT_EQ(Text(WorkspaceTestAccess::splVerticalBottom(w)->BoundsRect()), "{499,381,500,700}");
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlRightBottom(w)->BoundsRect()), "{500,381,1000,700}");
    Drop(WorkspaceTestAccess::splHorizontal(w));
    // 38000 / 699 is 54.36 and is kept as 54. The drop therefore rounds down to a whole
    // percentage, as it does for the vertical lines.
    EXPECT_EQ(WorkspaceTestAccess::HeightProportion(w), 380 * 100 / 699);
    EXPECT_TRUE(WorkspaceTestAccess::StateChanged(w));
}

// The percentage, not the pixel position, survives a resize. Two widths in a row are tried so that
// a percentage recomputed from the rounded pixels of the first resize would show in the second.
// Both rounds run the same checks, once with the left pane taking its share of the window and once
// without.
TEST_F(WorkspaceGrid, ADroppedSplitterKeepsItsPercentageWhenTheWindowResizes)
{
    for (bool leftPane : {false, true})
    {
        SCOPED_TRACE(leftPane ? "left pane shown" : "no left pane");
        TfrmWorkspace *w = NewWindow();
        // The pane with its one-pixel splitter, as a window shows it.
        w->LeftPane().SetLeftPaneShown(leftPane, 150);
        w->LeftPane().SetShowLeftPane(leftPane);
        ::ShowLeftPane = leftPane;
        Fill(w, "1111");
        w->Show(-1);
        // One pixel belongs to the vertical line. With the left pane a further 150 for the pane
        // and 1 for its splitter are gone: 1000 - 151 - 1 = 848.
        const int usable = GridSize(w).cx - 1;
        ASSERT_EQ(usable, leftPane ? 848 : 999);
        // Rounds up, because the drop cuts off the fraction. For 999 this gives 400, and 40000 /
        // 999 is 40 again; the position 399 would be stored as 39. For 848 it gives 340, which
        // also comes back as 40.
        const int fortyPercent = (40 * usable + 99) / 100;
        Press(WorkspaceTestAccess::splVerticalTop(w));
        MoveTo(WorkspaceTestAccess::splVerticalTop(w), fortyPercent, true);
        Drop(WorkspaceTestAccess::splVerticalTop(w));
        ASSERT_EQ(WorkspaceTestAccess::WidthProportionTop(w), 40);

        for (int width : {700, 880})
        {
            w->SetClientWidth(width);
            const int now = GridSize(w).cx - 1;
            ASSERT_EQ(now, width - (leftPane ? 151 : 0) - 1);
            // At a width of 700 without the left pane the cell is 40 * 699 / 100 = 279 wide. That
            // is below the 310 a drag insists on: the minimum limits the mouse, while a resize
            // simply applies the percentage.
            EXPECT_EQ(WorkspaceTestAccess::pnlLeftTop(w)->Width(), 40 * now / 100) << width;
            EXPECT_EQ(WorkspaceTestAccess::splVerticalTop(w)->Left(), 40 * now / 100) << width;
            EXPECT_EQ(WorkspaceTestAccess::pnlRightTop(w)->Left(), 40 * now / 100 + 1) << width;
            EXPECT_EQ(WorkspaceTestAccess::pnlRightTop(w)->Width(), now - 40 * now / 100) << width;
            EXPECT_EQ(WorkspaceTestAccess::pnlLeftBottom(w)->Width(), 50 * now / 100) << width;
        }
    }
}

// Follows the active tab set from an empty window, where CheckActiveTabs can only log, to the loss
// of the active one. In between it shows that making one tab set active takes the mark from the
// other.
TEST_F(WorkspaceGrid, OneTabSetIsActiveAndALostOneIsReplaced)
{
    TfrmWorkspace *w = NewWindow();
    w->CheckActiveTabs();
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.CheckActiveTabs MESS: ActiveTabs is not assigned"));
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.CheckActiveTabs MESS: Cannot find FindAnyTabs"));

    Fill(w, "0111");
    TfrmTabs *lowerLeft = w->TabsAt(gpLeftBottom), *upperRight = w->TabsAt(gpRightTop);
    EXPECT_EQ(w->ActiveTabs(), lowerLeft) << "the first one placed";
    w->SetActiveTabs(upperRight);
    EXPECT_TRUE(upperRight->IsActive);
    EXPECT_FALSE(lowerLeft->IsActive);

    // With the left pane shown the caption follows the selected tab of the active cell.
    WorkspaceTestAccess::pnlLeftMenu(w)->SetVisible(true);
    // A tab is selected before the tab set becomes active, so there is a caption to take over. The
    // name is set to "Before" in between, which makes the takeover visible.
    lowerLeft->SetActiveTab(0);
    w->SetWorkSpaceNameTab(L"Before");
    w->SetActiveTabs(lowerLeft);
    ASSERT_NE(lowerLeft->tbrTabs->SelectedTab(), nullptr);
    EXPECT_EQ(w->WorkSpaceNameTab(), lowerLeft->tbrTabs->SelectedTab()->Caption());
    EXPECT_NE(w->WorkSpaceNameTab(), L"Before");

    // Frees the active tab set through its grid slot, so the slot is cleared along with it.
    // ActiveTabs then answers null instead of a freed object, and CheckActiveTabs picks one of the
    // tab sets still there, here the upper right one.
    Ui::FreeAndNil(WorkspaceTestAccess::Grid(w)[gpLeftBottom]);
    EXPECT_EQ(w->ActiveTabs(), nullptr);
    w->CheckActiveTabs();
    EXPECT_EQ(w->ActiveTabs(), upperRight);
    EXPECT_TRUE(upperRight->IsActive);
}

// The active strip is marked while several cells show, also when the other cells come and go.
TEST_F(WorkspaceGrid, TheActiveStripIsMarkedWhileSeveralCellsShow)
{
    TfrmWorkspace *w = NewWindow();
    TfrmTabs *first = Occupy(w, gpLeftTop);
    ASSERT_EQ(w->ActiveTabs(), first);
    EXPECT_EQ(first->pnlTop->Color(), Ui::clWindow);

    // The second cell does not take over the active role, yet the first strip has to be
    // recoloured, because the mark depends on the number of cells as well as on which one is
    // active.
    TfrmTabs *second = Occupy(w, gpRightBottom);
    EXPECT_EQ(w->ActiveTabs(), first);
    EXPECT_EQ(first->pnlTop->Color(), Ui::TColor(0xFFDFBF));
    EXPECT_EQ(second->pnlTop->Color(), Ui::clWindow);

    // Closing the last tab of a cell empties it and the window goes back to one cell. The
    // remaining strip loses its mark although its own state did not change.
    second->CloseAllTabs();
    EXPECT_EQ(w->PanelsCount(), 1);
    EXPECT_EQ(first->pnlTop->Color(), Ui::clWindow);
}

// The cells are found through the panel fields at each arrangement: two panels that exchanged
// roles are placed anew although the occupancy stayed the same.
TEST_F(WorkspaceGrid, ExchangedCellPanelsTakeTheirNewPlaces)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1100");
    Ui::TPanel *upper = WorkspaceTestAccess::pnlLeftTop(w);
    Ui::TPanel *lower = WorkspaceTestAccess::pnlLeftBottom(w);
    const RECT upperRect = upper->BoundsRect();
    const RECT lowerRect = lower->BoundsRect();
    // Does by hand what an exchange within a column involves: the panel fields, the grid slots and
    // the GridPosition of both tab sets have to change together. The occupancy is "1100" before
    // and after, so an arrangement that was skipped because the string is the same would leave
    // both panels where they were.
    std::swap(WorkspaceTestAccess::pnlLeftTop(w), WorkspaceTestAccess::pnlLeftBottom(w));
    std::swap(WorkspaceTestAccess::Grid(w)[gpLeftTop], WorkspaceTestAccess::Grid(w)[gpLeftBottom]);
    w->TabsAt(gpLeftTop)->GridPosition = gpLeftTop;
    w->TabsAt(gpLeftBottom)->GridPosition = gpLeftBottom;
    w->UpdateVisibility();
    // The variables still name the panels by their old roles. The former lower panel is now
    // pnlLeftTop and has to lie where the upper one was.
    EXPECT_EQ(Text(lower->BoundsRect()), Text(upperRect));
    EXPECT_EQ(Text(upper->BoundsRect()), Text(lowerRect));
}

// A point outside the window is still assigned to a cell when it lies left of it or below it,
// going by the row or the column. Where no cell fits, the active tab set is the answer, so the
// active one is switched during the test to tell the two cases apart.
TEST_F(WorkspaceGrid, APointBesideTheWindowFindsTheCellOfItsRow)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1100");
    w->SetBounds(200, 100, w->Width(), w->Height());
    w->Show(-1);
    w->SetActiveTabs(w->TabsAt(gpLeftTop));
    // Taken after Show, because the first show may move the window to the middle of the work area.
    // Ten pixels below the top edge lies well inside the row, and x is the left edge of the
    // column.
    const POINT upper = w->TabsAt(gpLeftTop)->ClientToScreen({0, 10});
    const POINT lower = w->TabsAt(gpLeftBottom)->ClientToScreen({0, 10});

    EXPECT_EQ(w->TabsFromPoint({upper.x - 150, upper.y}), w->TabsAt(gpLeftTop));
    EXPECT_EQ(w->TabsFromPoint({lower.x - 150, lower.y}), w->TabsAt(gpLeftBottom));
    EXPECT_EQ(w->TabsFromPoint({lower.x + 10, lower.y + 5000}), w->TabsAt(gpLeftBottom));
    // Right of the left column no cell takes the point: the active one answers.
    w->SetActiveTabs(w->TabsAt(gpLeftBottom));
    EXPECT_EQ(w->TabsFromPoint({upper.x + 2000, upper.y}), w->TabsAt(gpLeftBottom));
}

// A window built in a bracket, its size set inside it as a new window's is, lays out its tab set once,
// at the size it shows at: arranged before the grid area took its size, the tab set and everything
// in it would be laid out twice.
TEST_F(WorkspaceGrid, ABracketThatResizesTheWindowLaysOutItsTabSetOnce)
{
    TfrmWorkspace *w = NewWindow();
    w->BeginUpdate(true);
    w->SetClientWidth(800);
    w->SetClientHeight(500);
    TfrmTabs *tabs = Occupy(w, gpLeftTop);
    int passes = 0;
    // The hook sees the layout passes of all controls and counts those of this one tab set. It
    // compares addresses, so the passes of the controls inside it do not add to the number.
    Ui::LayoutTesting::SetPassHook([&](Ui::TControl &control) { passes += &control == tabs ? 1 : 0; });
    w->EndUpdate(true);
    // The hook holds references to local variables of this test and has to be removed before they
    // go out of scope.
    Ui::LayoutTesting::SetPassHook(nullptr);
    EXPECT_EQ(passes, 1);
    const RECT client = WorkspaceTestAccess::pnlMain(w)->ClientRect();
    EXPECT_EQ(tabs->Width(), client.right - client.left);
    EXPECT_EQ(tabs->Height(), client.bottom - client.top);
}

// Brackets are counted. Inside them the grid slots change at once, so PanelsCount is already 2,
// while the panels and VisibilityString keep the old arrangement until the third EndUpdate. With
// only the lower right cell in the right column, that cell also becomes the top right tab set.
TEST_F(WorkspaceGrid, NestedBracketsArrangeOnlyAtTheOutermostEnd)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1000");
    w->Show(-1);
    w->BeginUpdate();
    w->BeginUpdate();
    w->BeginUpdate();
    TfrmTabs *right = Occupy(w, gpRightBottom);
    EXPECT_EQ(w->PanelsCount(), 2);
    w->EndUpdate();
    w->EndUpdate();
    EXPECT_TRUE(w->IsUpdating());
    EXPECT_EQ(WorkspaceTestAccess::VisibilityString(w), "1000");
    EXPECT_FALSE(WorkspaceTestAccess::pnlRightBottom(w)->Visible());
    w->EndUpdate();
    EXPECT_FALSE(w->IsUpdating());
    EXPECT_EQ(WorkspaceTestAccess::VisibilityString(w), "1001");
    EXPECT_TRUE(WorkspaceTestAccess::pnlRightBottom(w)->Visible());
    EXPECT_EQ(w->RightTopTab(), gpRightBottom);
    EXPECT_EQ(right->Parent(), WorkspaceTestAccess::pnlRightBottom(w));

    const RECT before = WorkspaceTestAccess::pnlLeftTop(w)->BoundsRect();
    // One EndUpdate too many is logged and changes nothing. The pair after it shows that the count
    // did not go below zero: otherwise the next BeginUpdate would not open a bracket and its end
    // would not balance.
    w->EndUpdate();
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.EndUpdate MESS: not IsUpdating"));
    EXPECT_FALSE(w->IsUpdating());
    EXPECT_EQ(Text(WorkspaceTestAccess::pnlLeftTop(w)->BoundsRect()), Text(before));
    w->BeginUpdate();
    w->EndUpdate();
    EXPECT_FALSE(w->IsUpdating());
    EXPECT_FALSE(log.Contains(L"UpdateCount invalid"));
    // Windows treats a window whose redraw was switched off by WM_SETREDRAW as not visible, so a
    // lock that was left behind shows up in IsWindowVisible. This works only because the window
    // itself was shown above.
    EXPECT_TRUE(IsWindowVisible(WorkspaceTestAccess::pnlMain(w)->Handle())) << "the redraw lock was given back";
}

// Neither mistake stops the window. A second tab set for a taken cell is logged and then replaces
// the first in the grid; an invalid position is logged and the tab set ends up in none of the four
// cells.
TEST_F(WorkspaceGrid, AddToGridLogsAnOccupiedOrInvalidCell)
{
    TfrmWorkspace *w = NewWindow();
    TfrmTabs *first = Occupy(w, gpLeftTop);
    EXPECT_EQ(w->ActiveTabs(), first);
    EXPECT_FALSE(log.Contains(L"Already exists"));

    TfrmTabs *second = Occupy(w, gpLeftTop);
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.AddToGrid MESS: Already exists"));
    EXPECT_EQ(w->TabsAt(gpLeftTop), second);
    EXPECT_EQ(second->Parent(), WorkspaceTestAccess::pnlLeftTop(w));
    EXPECT_EQ(WorkspaceOf(second), w);

    TfrmTabs *lost = CreateTabsForm(gpInvalid, w);
    w->AddToGrid(gpInvalid, lost, 0, false);
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.AddToGrid MESS: Invalid position"));
    EXPECT_EQ(w->TabsAt(gpInvalid), nullptr);
    for (TGridPosition position : Cells)
        EXPECT_NE(lost->Parent(), w->CellPanel(position));
}

// Temporary workspaces remember the size of a plain one-cell window for the next one.
TEST_F(WorkspaceGrid, AOneCellTemporaryWindowInNormalStateSetsTheDefaultSize)
{
    struct Case
    {
        // The first row meets all the conditions, and each further row breaks exactly one of them,
        // so a failure names the condition that is no longer looked at.
        const char *Name;
        bool Temporary;
        const char *Occupancy;
        bool Maximize;
        bool Remembered;
    } cases[] = {
        {"temporary, one cell", true, "1000", false, true},
        {"maximized", true, "1000", true, false},
        {"two cells", true, "1010", false, false},
        {"regular workspace", false, "1000", false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TfrmWorkspace *w = c.Temporary ? NewWindow() : NewWindow(1000, 600, L"007");
        Fill(w, c.Occupancy);
        w->Show(-1);
        // The marker values are written after Fill and Show, since the sizing done there may
        // already set the defaults. Only the resize or the maximizing below can change them from
        // here on.
        DefaultWidth = 111;
        DefaultHeight = 222;
        if (c.Maximize)
            ShowWindow(w->Handle(), SW_MAXIMIZE);
        else
            w->SetBounds(w->Left(), w->Top(), 900, 600);
        EXPECT_EQ(DefaultWidth, c.Remembered ? 900 : 111);
        EXPECT_EQ(DefaultHeight, c.Remembered ? 600 : 222);
    }
}

// A mouse resting a few pixels beside a one-pixel line is pulled onto it; further away it is left
// alone.
TEST_F(WorkspaceGrid, TheCursorIsPulledOntoANearbySplitter)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1100");
    w->Show(-1);
    Ui::TSplitter *s = WorkspaceTestAccess::splHorizontal(w);
    const POINT line = s->ClientToScreen({0, 0});
    // Puts the real cursor at a distance from the line and then tells the splitter about a mouse
    // move without a button. The position is read back, so the message matches where the cursor
    // really is. SendMessage reaches the splitter even when the point lies outside its single
    // pixel.
    auto rest = [&](int dx, int dy) {
        SetCursorPos(line.x + 300 + dx, line.y + dy);
        POINT c{};
        GetCursorPos(&c);
        const POINT local = s->ScreenToClient(c);
        SendMessageW(s->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(local.x, local.y));
    };
    auto cursorY = [] {
        POINT c{};
        GetCursorPos(&c);
        return c.y;
    };
    rest(0, 3);
    // A session without a usable desktop may refuse SetCursorPos. The test can then say nothing
    // about the pull and is skipped instead of failing.
    if (cursorY() != line.y + 3)
        GTEST_SKIP() << "the cursor cannot be placed on this display";
    // The pull comes some time after the mouse has come to rest, so the test waits for it, up to
    // three seconds, instead of checking at once.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return cursorY() == line.y; }, 3000));
    rest(0, 12);
    // The condition is never true, so this only lets 700 milliseconds pass. A pull that wrongly
    // reached as far as 12 pixels would have had time to happen.
    TestSupport::WaitUntil([] { return false; }, 700);
    EXPECT_EQ(cursorY(), line.y + 12);
}

// The fake screen gives each monitor its full area and a smaller work area, and the two differ in
// height. Centring on the full area would give other numbers: the top is (1040 - 600) / 2 = 220 on
// the first monitor, not 240.
TEST_F(WorkspaceGrid, ShowOnAnotherMonitorCentresOrKeepsTheOffset)
{
    // Two monitors side by side, the primary one on the left.
    TestSupport::FakeScreen screen{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                   {{1920, 0, 3200, 1024}, {1920, 0, 3200, 994}}};
    SetScreenMonitors(&screen);

    // First show without a wish: centred on the primary work area, an application window of its
    // own without owner.
    TfrmWorkspace *w = NewWindow();
    w->SetBounds(0, 0, 800, 600);
    w->Show(-1);
    EXPECT_TRUE(WorkspaceTestAccess::ShowedOnce(w));
    EXPECT_EQ(w->Left(), (1920 - 800) / 2);
    EXPECT_EQ(w->Top(), (1040 - 600) / 2);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(w->Handle(), GWL_EXSTYLE)) & WS_EX_APPWINDOW,
              static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(GetWindow(w->Handle(), GW_OWNER), nullptr);
    w->Show(7); // no such monitor
    EXPECT_EQ(w->Left(), (1920 - 800) / 2);

    // Centred: the second monitor's work area takes it, and it stays where it is put from then on.
    TfrmWorkspace *centred = NewWindow();
    centred->SetBounds(0, 0, 800, 600);
    centred->Show(1);
    // 1920 is the left edge of the second monitor and 1280 its width, so the window lands at 2160.
    // Its top is (994 - 600) / 2 = 197, again from the work area.
    EXPECT_EQ(centred->Left(), 1920 + (1280 - 800) / 2);
    EXPECT_EQ(centred->Top(), (994 - 600) / 2);
    EXPECT_EQ(centred->Position(), Ui::TPosition::poDesigned);

    // Placed: the offset from the monitor's corner goes along.
    TfrmWorkspace *placed = NewWindow();
    // The designed position tells Show that the window was placed on purpose. It is then moved by
    // the distance between the monitors' corners: 100 from the first corner becomes 1920 + 100 =
    // 2020, and showing on monitor 0 brings it back to 100.
    placed->SetPosition(Ui::TPosition::poDesigned);
    placed->SetBounds(100, 50, 800, 600);
    placed->Show(1);
    EXPECT_EQ(placed->Left(), 2020);
    EXPECT_EQ(placed->Top(), 50);
    placed->Show(0);
    EXPECT_EQ(placed->Left(), 100);
    EXPECT_EQ(placed->Top(), 50);
}

TEST_F(WorkspaceGrid, ScreenshotOfFourCellsWithRealPanes)
{
    // SetUp installed bare panes for this fixture. With the hooks cleared and the pool emptied,
    // the tab sets below build real panes instead of bare ones or ones kept from an earlier test.
    TfrmTabs::PaneFactory = nullptr;
    TfrmTabs::DisplayName = nullptr;
    ClearZivuvuruPool();
    wchar_t windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    const std::wstring win = windowsFolder;
    // The first three characters are the drive's root, such as "C:\" of "C:\Windows". The four
    // folders exist on an ordinary Windows installation, so the picture has something to show.
    const std::wstring drive = win.substr(0, 3);
    const std::pair<TGridPosition, std::wstring> cells[] = {
        {gpLeftTop, win}, {gpRightTop, win + L"\\system32"}, {gpLeftBottom, drive + L"users"}, {gpRightBottom, drive}};

    TfrmWorkspace *w = NewWindow(1000, 660);
    w->Show(-1);
    std::vector<TZivuvuruInstance *> panes;
    for (const auto &[position, path] : cells)
    {
        TfrmTabs *tabs = CreateTabsForm(position, w);
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
        w->AddToGrid(position, tabs, 0, false);
        // The tab is selected only after its tab set is in the grid and has its final parent and
        // size. The check that follows makes sure that a real pane stands behind it before it is
        // waited for.
        tabs->SetActiveTab(tabs->GetCount() - 1);
        ASSERT_NE(brige->ZivuvuruInstance, nullptr) << Rtl::ToUtf8(path);
        panes.push_back(brige->ZivuvuruInstance);
    }
    EXPECT_EQ(WorkspaceTestAccess::VisibilityString(w), "1111");
    for (TZivuvuruInstance *pane : panes)
        EXPECT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    // The panes report their contents as loaded before the last painting is done. A short pause
    // and a forced repaint of the window with its children make the picture repeatable.
    TestSupport::WaitUntil([] { return false; }, 300);
    RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(w->Handle(), L"Workspace_2x2"));
    // The splitters are single lines of their colour.
    const TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(w->Handle());
    RECT frame{};
    GetWindowRect(w->Handle(), &frame);
    // Takes a screen position to the picture, whose origin is the corner of the window frame and
    // not of the client area. A pixel has four bytes in the order blue, green, red, alpha, so red
    // is p[2]. The picture must not be empty, which is asserted before the first call.
    auto pixel = [&](POINT screen) {
        const int x = screen.x - frame.left, y = screen.y - frame.top;
        const uint8_t *p = &pixels.Bgra[(static_cast<size_t>(y) * pixels.Width + x) * 4];
        return RGB(p[2], p[1], p[0]);
    };
    ASSERT_GT(pixels.Width, 0);
    const COLORREF line = Ui::ColorToRGB(WorkspaceTestAccess::splVerticalTop(w)->Color());
    const POINT vertical = WorkspaceTestAccess::splVerticalTop(w)->ClientToScreen({0, 200});
    EXPECT_EQ(pixel(vertical), line);
    // The neighbours on both sides must differ from the line's colour; together with the pixel on
    // the line this proves a width of exactly one pixel. The point lies 200 pixels down, inside
    // the upper row.
    EXPECT_NE(pixel({vertical.x - 1, vertical.y}), line);
    EXPECT_NE(pixel({vertical.x + 1, vertical.y}), line);
    const POINT horizontal = WorkspaceTestAccess::splHorizontal(w)->ClientToScreen({200, 0});
    EXPECT_EQ(pixel(horizontal), line);
    EXPECT_NE(pixel({horizontal.x, horizontal.y - 1}), line);
    EXPECT_NE(pixel({horizontal.x, horizontal.y + 1}), line);
    for (TfrmWorkspace *&window : windows)
        Ui::FreeAndNil(window);
    // Windows and pool are emptied before the errors are looked at, so a failure while the real
    // panes are torn down still counts against this test.
    ClearZivuvuruPool();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
}

// The workspace window's grid as the tab sets use it: a shown window driven through rounds of
// splits and closes over all four cells, the split's choice of cell with what it logs, the
// splitters' drop and the palette mark of a temporary workspace's name; and a look at a window of
// three cells with real panes.
namespace
{

class GridInUse : public TabsWindowTesting::TabsWindow
{
  protected:
    // Built from the tab sets in the grid, not from what is on the screen. Comparing it with
    // VisibilityString in ExpectArranged shows whether the window has caught up with its contents.
    std::string Occupancy() const
    {
        return WorkspaceLayout::OccupancyString(workspace->HasTabs(gpLeftTop), workspace->HasTabs(gpLeftBottom),
                                                workspace->HasTabs(gpRightTop), workspace->HasTabs(gpRightBottom));
    }
    // "LT=C:\A RB=C:\B": the paths of the occupied cells in the order of the cells.
    std::wstring Content() const
    {
        // Indexed by the position's value. The positions count from 1, so the first entry is only
        // there to fill index 0.
        static const wchar_t *names[] = {L"", L"LT", L"LB", L"RT", L"RB"};
        std::wstring text;
        for (TGridPosition position : Cells)
            if (workspace->HasTabs(position))
                text += (text.empty() ? L"" : L" ") + std::wstring(names[position]) + L"=" +
                        Paths(workspace->TabsAt(position));
        return text;
    }
    // Everything the window shows agrees with its occupancy: each tab set in the panel of its
    // cell, the cells and splitters where the arrangement puts them, one active cell that shows,
    // no bracket left open and the grid's redraw given back.
    void ExpectArranged()
    {
        TfrmWorkspace *w = workspace;
        const std::string occupancy = Occupancy();
        EXPECT_FALSE(w->IsUpdating());
        EXPECT_EQ(WorkspaceTestAccess::VisibilityString(w), occupancy);
        const RECT client = WorkspaceTestAccess::pnlMain(w)->ClientRect();
        // Uses the proportions and the size the window has at this moment. The helper can
        // therefore be called after any step, also when a split has made the window larger.
        const WorkspaceLayout::Arrangement expected = WorkspaceLayout::Arrange(
            occupancy,
            {WorkspaceTestAccess::WidthProportionTop(w), WorkspaceTestAccess::WidthProportionBottom(w),
             WorkspaceTestAccess::HeightProportion(w)},
            {client.right - client.left, client.bottom - client.top});
        EXPECT_EQ(w->RightTopTab(), expected.RightTopTab);
        // The workspace's options sit on the tab set of the top-right cell, wherever it came from.
        EXPECT_EQ(WorkspaceTestAccess::MenuTabs(w), w->TabsAt(expected.RightTopTab));
        // Adds up the active marks over the four cells. The sum must be 1, which catches both two
        // tab sets marked at once and a mark lost when cells exchange places.
        int active = 0;
        for (TGridPosition position : Cells)
        {
            SCOPED_TRACE(position);
            Ui::TPanel *panel = w->CellPanel(position);
            if (TfrmTabs *tabs = w->TabsAt(position))
            {
                EXPECT_EQ(tabs->GridPosition, position);
                EXPECT_EQ(tabs->Parent(), panel);
                active += tabs->IsActive;
            }
            // An ASSERT leaves only this helper, not the test that called it. The caller has to
            // ask HasFailure before it goes on.
            ASSERT_EQ(panel->Visible(), expected.Shows(position));
            if (!expected.Shows(position))
                continue;
            EXPECT_EQ(panel->Parent(), WorkspaceTestAccess::pnlMain(w));
            EXPECT_EQ(Text(panel->BoundsRect()), Text(expected.Cell(position)));
            EXPECT_EQ(w->TabsAt(position)->Width(), panel->Width());
            // The middle of a cell belongs to that cell.
            const RECT r = panel->BoundsRect();
            // The way back from a screen point to a tab set is checked too. After an exchange of
            // panels a lookup that still went by the old places would return the neighbour here.
            const POINT middle =
                WorkspaceTestAccess::pnlMain(w)->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            EXPECT_EQ(w->TabsFromPoint(middle), w->TabsAt(position));
        }
        Ui::TSplitter *splitters[] = {WorkspaceTestAccess::splVerticalTop(w), WorkspaceTestAccess::splVerticalBottom(w),
                                      WorkspaceTestAccess::splHorizontal(w)};
        for (int i = 0; i < WorkspaceLayout::SplitterCount; ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_EQ(splitters[i]->Visible(), expected.SplitterVisible[i]);
            if (expected.SplitterVisible[i])
            {
                EXPECT_EQ(Text(splitters[i]->BoundsRect()), Text(expected.Splitters[i]));
            }
        }
        ASSERT_NE(w->ActiveTabs(), nullptr);
        EXPECT_TRUE(w->HasTabs(w->ActiveTabs()->GridPosition));
        EXPECT_TRUE(w->CellPanel(w->ActiveTabs()->GridPosition)->Visible());
        EXPECT_EQ(active, 1);
        EXPECT_TRUE(w->ActiveTabs()->IsActive);
        EXPECT_TRUE(IsWindowVisible(WorkspaceTestAccess::pnlMain(w)->Handle())) << "the grid's redraw is still locked";
    }
    std::wstring LogText()
    {
        return log.Text();
    }
    // Removes the tabs one at a time from the front, as closing them by hand would. The cell
    // leaves the grid with its last tab, and what the window does about it is checked by the
    // caller.
    void CloseCell(TGridPosition position)
    {
        TfrmTabs *tabs = workspace->TabsAt(position);
        ASSERT_NE(tabs, nullptr);
        while (tabs->GetCount() > 0)
            tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    }
};

// One action and the grid it must leave behind. Path is the folder opened by a split and is null
// for a close; Content uses the notation of GridInUse::Content.
struct Step
{
    char Action; // 'V' vertical split, 'H' horizontal split, 'C' close the cell's tabs
    TGridPosition Cell;
    const wchar_t *Path;
    const char *Occupancy;
    const wchar_t *Content;
};

} // namespace

// Every cell splits in both directions, into free and taken neighbours, and every cell closes,
// on a shown window that grows and shrinks with the splits and on one that keeps its size.
TEST_F(GridInUse, SplitsAndClosesOverAllFourCellsKeepTheArrangement)
{
    // The rows form a chain: each starts from the grid the row before left, the first from LT=C:\A
    // alone. They cannot be reordered singly. When the neighbour is taken, the other column makes
    // room: from LT=O RT=P, a vertical split of the left top cell moves P down to RB and opens Q
    // in RT. A horizontal split of a lower cell moves that cell up and opens the new pane below
    // it.
    const Step steps[] = {
        {'V', gpLeftTop, L"C:\\B", "1010", L"LT=C:\\A RT=C:\\B"},
        {'H', gpRightTop, L"C:\\C", "1011", L"LT=C:\\A RT=C:\\B RB=C:\\C"},
        {'H', gpLeftTop, L"C:\\D", "1111", L"LT=C:\\A LB=C:\\D RT=C:\\B RB=C:\\C"},
        {'C', gpLeftTop, nullptr, "0111", L"LB=C:\\D RT=C:\\B RB=C:\\C"},
        {'V', gpRightTop, L"C:\\E", "1111", L"LT=C:\\E LB=C:\\D RT=C:\\B RB=C:\\C"},
        {'C', gpLeftBottom, nullptr, "1011", L"LT=C:\\E RT=C:\\B RB=C:\\C"},
        {'C', gpRightTop, nullptr, "1001", L"LT=C:\\E RB=C:\\C"},
        // From a lower cell the cell moves up and the pane opens below it.
        {'H', gpRightBottom, L"C:\\F", "1011", L"LT=C:\\E RT=C:\\C RB=C:\\F"},
        {'C', gpLeftTop, nullptr, "0011", L"RT=C:\\C RB=C:\\F"},
        {'V', gpRightBottom, L"C:\\G", "0111", L"LB=C:\\G RT=C:\\C RB=C:\\F"},
        {'H', gpLeftBottom, L"C:\\H", "1111", L"LT=C:\\G LB=C:\\H RT=C:\\C RB=C:\\F"},
        {'C', gpRightBottom, nullptr, "1110", L"LT=C:\\G LB=C:\\H RT=C:\\C"},
        {'C', gpRightTop, nullptr, "1100", L"LT=C:\\G LB=C:\\H"},
        {'V', gpLeftBottom, L"C:\\I", "1101", L"LT=C:\\G LB=C:\\H RB=C:\\I"},
        {'C', gpLeftTop, nullptr, "0101", L"LB=C:\\H RB=C:\\I"},
        // Into a taken cell: the other column's cells exchange places first.
        {'V', gpLeftBottom, L"C:\\J", "0111", L"LB=C:\\H RT=C:\\I RB=C:\\J"},
        {'V', gpRightTop, L"C:\\K", "1111", L"LT=C:\\K LB=C:\\H RT=C:\\I RB=C:\\J"},
        {'C', gpLeftBottom, nullptr, "1011", L"LT=C:\\K RT=C:\\I RB=C:\\J"},
        {'V', gpRightBottom, L"C:\\L", "1111", L"LT=C:\\K LB=C:\\L RT=C:\\I RB=C:\\J"},
        {'C', gpLeftTop, nullptr, "0111", L"LB=C:\\L RT=C:\\I RB=C:\\J"},
        {'C', gpRightTop, nullptr, "0101", L"LB=C:\\L RB=C:\\J"},
        {'V', gpRightBottom, L"C:\\M", "1101", L"LT=C:\\L LB=C:\\M RB=C:\\J"},
        {'C', gpLeftBottom, nullptr, "1001", L"LT=C:\\L RB=C:\\J"},
        {'C', gpLeftTop, nullptr, "0001", L"RB=C:\\J"},
        {'H', gpRightBottom, L"C:\\N", "0011", L"RT=C:\\J RB=C:\\N"},
        {'V', gpRightTop, L"C:\\O", "1011", L"LT=C:\\O RT=C:\\J RB=C:\\N"},
        {'C', gpRightTop, nullptr, "1001", L"LT=C:\\O RB=C:\\N"},
        {'C', gpRightBottom, nullptr, "1000", L"LT=C:\\O"},
        {'V', gpLeftTop, L"C:\\P", "1010", L"LT=C:\\O RT=C:\\P"},
        {'V', gpLeftTop, L"C:\\Q", "1011", L"LT=C:\\O RT=C:\\Q RB=C:\\P"},
        {'C', gpRightBottom, nullptr, "1010", L"LT=C:\\O RT=C:\\Q"},
        {'H', gpRightTop, L"C:\\R", "1011", L"LT=C:\\O RT=C:\\Q RB=C:\\R"},
    };
    for (bool dynamicResize : {false, true})
    {
        SCOPED_TRACE(dynamicResize ? "the window grows and shrinks" : "the window keeps its size");
        // Set before the window is made, so the whole round runs under one setting. The chain of
        // steps must give the same cells either way; only the window's size may differ.
        AllowDynamicResize = dynamicResize;
        workspace = NewWorkspace();
        Fill(workspace->Tabs(), {L"C:\\A"});
        workspace->Show(-1);
        ExpectArranged();
        for (const Step &step : steps)
        {
            SCOPED_TRACE(std::string(1, step.Action) + " " + std::to_string(step.Cell) + " -> " + step.Occupancy);
            TfrmTabs *from = workspace->TabsAt(step.Cell);
            ASSERT_NE(from, nullptr);
            if (step.Action == 'C')
                CloseCell(step.Cell);
            else
            {
                // No pane is handed over, only a path, so the split opens a new one there. Both
                // calls return the record of that pane, through which its tab set is found.
                TTabZivuvuruBrige *brige = step.Action == 'V' ? from->VerticalSplit(nullptr, step.Path)
                                                              : from->HorisontalSplit(nullptr, step.Path);
                ASSERT_NE(brige, nullptr);
                // The cell that received the pane is the active one.
                EXPECT_EQ(workspace->ActiveTabs(), TabsOf(brige));
            }
            EXPECT_EQ(Occupancy(), step.Occupancy);
            EXPECT_EQ(Rtl::ToUtf8(Content()), Rtl::ToUtf8(step.Content));
            ExpectArranged();
            // The next step builds on this one's result, so after a failure the rest would only
            // repeat it in other words. It also catches an ASSERT that ended a helper early.
            if (HasFailure())
                return;
        }
        // The overload that splits logs messages containing "Visible" when the grid is not as it
        // expects. None may appear here, because the chain goes through the tab sets' own split
        // methods, which must prepare the grid properly.
        EXPECT_FALSE(Logged(L"Visible"));
        EXPECT_FALSE(Logged(L"Count > 0"));
        EXPECT_FALSE(Logged(L"UpdateCount invalid"));
        EXPECT_FALSE(Logged(L"not IsUpdating"));
    }
}

// Where the split overload puts a pane when no cell is given, which two cells exchange places
// first, and what it logs when the grid is not as a split expects it.
TEST_F(GridInUse, TheSplitOverloadChoosesTheCellExchangesPanelsAndLogsWhatIsOff)
{
    // In the quiet vertical rows a taken neighbour moves to the free cell of its column and the
    // pane takes its place. In the rows with a message that cell is not free either: the exchange
    // still happens and the pane still lands in Target, but the state is logged.
    struct Case
    {
        bool Vertical;
        TGridPosition From;
        const char *Before;
        TGridPosition Target;    // the cell the pane lands in
        TGridPosition MovedFrom; // a tab set that moved within its column (gpInvalid: none)
        const wchar_t *Logged;   // under TfrmWorkspace.AddToGrid; null: nothing
    } cases[] = {
        {true, gpLeftTop, "1000", gpRightTop, gpInvalid, nullptr},
        {true, gpLeftTop, "1010", gpRightTop, gpRightTop, nullptr},
        {true, gpLeftTop, "1011", gpRightTop, gpRightTop, L"IsVertical pnlRightTop.Visible"},
        {true, gpLeftBottom, "0101", gpRightBottom, gpRightBottom, nullptr},
        {true, gpLeftBottom, "0111", gpRightBottom, gpRightBottom, L"IsVertical pnlRightBottom.Visible"},
        {true, gpRightTop, "1010", gpLeftTop, gpLeftTop, nullptr},
        {true, gpRightTop, "1110", gpLeftTop, gpLeftTop, L"IsVertical pnlLeftTop.Visible"},
        {true, gpRightBottom, "0101", gpLeftBottom, gpLeftBottom, nullptr},
        {true, gpRightBottom, "1101", gpLeftBottom, gpLeftBottom, L"IsVertical pnlLeftBottom.Visible"},
        {false, gpLeftTop, "1000", gpLeftBottom, gpInvalid, nullptr},
        {false, gpLeftTop, "1100", gpLeftBottom, gpInvalid, L"IsHorizontal gpLeftTop pnlLeftBottom.Visible"},
        {false, gpLeftBottom, "0100", gpLeftBottom, gpLeftBottom, nullptr},
        {false, gpLeftBottom, "1100", gpLeftBottom, gpLeftBottom, L"IsHorizontal gpLeftBottom pnlLeftBottom.Visible"},
        {false, gpRightTop, "0010", gpRightBottom, gpInvalid, nullptr},
        {false, gpRightTop, "0011", gpRightBottom, gpInvalid, L"IsHorizontal gpRightTop pnlRightBottom.Visible"},
        {false, gpRightBottom, "0001", gpRightBottom, gpRightBottom, nullptr},
        {false, gpRightBottom, "0011", gpRightBottom, gpRightBottom,
         L"IsHorizontal gpRightBottom pnlRightBottom.Visible"},
        {false, gpRightBottom, "1000", gpRightBottom, gpRightBottom,
         L"IsHorizontal gpRightBottom not pnlRightBottom.Visible"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.Vertical ? "vertical from " : "horizontal from ") + std::to_string(c.From) + " in " +
                     c.Before);
        // The log grows over all cases, so its length is remembered and only what this case adds
        // is searched. A message from an earlier row could otherwise satisfy or spoil the check.
        const size_t logStart = LogText().size();
        workspace = NewWorkspace();
        TfrmWorkspace *w = workspace;
        w->BeginUpdate();
        for (TGridPosition position : Cells)
            if (WorkspaceLayout::IsOccupied(c.Before, position))
            {
                TfrmTabs *tabs = w->TabsAt(position);
                // A new workspace already comes with a tab set, which is used where the case wants
                // that cell. Adding a second one would log "Already exists" and upset the rows
                // that expect a quiet log.
                if (!tabs)
                {
                    tabs = CreateTabsForm(position, w);
                    w->AddToGrid(position, tabs, 0, false);
                }
                Fill(tabs, {L"C:\\" + std::to_wstring(position)});
            }
        w->EndUpdate();
        ASSERT_EQ(Occupancy(), c.Before);
        // Both are read before the split, since afterwards the same position leads to a different
        // tab set and panel. In the last row the starting cell has no tab set yet, so moving stays
        // null and the exchange is not checked.
        TfrmTabs *moving = c.MovedFrom != gpInvalid ? w->TabsAt(c.MovedFrom) : nullptr;
        Ui::TPanel *movingPanel = c.MovedFrom != gpInvalid ? w->CellPanel(c.MovedFrom) : nullptr;

        // The pane, already out of its tab set, as a split hands it over.
        TfrmTabs *from = w->TabsAt(c.From);
        if (!from)
        {
            from = CreateTabsForm(c.From, w);
            w->AddToGrid(c.From, from, 0, false);
        }
        auto owned = std::make_unique<TTabZivuvuruBrige>();
        TTabZivuvuruBrige *brige = owned.get();
        // The record has to know its panel and its tab set before the factory runs, because the
        // pane is built into them. Until the pane exists the unique_ptr owns the record; after
        // that it is released, or it would be freed twice.
        brige->Panel = from->pnlMain;
        brige->Container = from;
        std::wstring caption = L"Split", path = L"C:\\Split";
        TZivuvuruInstance *pane = TfrmTabs::PaneFactory(caption, path, brige, true, false);
        // The bound pane frees its record with itself.
        owned.release();
        // The gpInvalid at the end says that no target cell is given, so the window has to choose
        // one from the starting cell and the direction. This choice is what the table describes.
        w->AddToGrid(c.From, c.Vertical, pane, gpInvalid);

        EXPECT_EQ(TabsOf(brige), w->TabsAt(c.Target));
        ASSERT_NE(w->TabsAt(c.Target), nullptr);
        EXPECT_NE(Paths(w->TabsAt(c.Target)).find(L"C:\\Split"), std::wstring::npos);
        EXPECT_EQ(w->TabsAt(c.Target)->ActiveTabIndex(), w->TabsAt(c.Target)->GetCount() - 1);
        EXPECT_EQ(w->ActiveTabs(), w->TabsAt(c.Target));
        if (moving)
        {
            // The other cell of the same column: top and bottom are exchanged, left and right
            // stay. A tab set that makes room never changes its column.
            const TGridPosition other = c.MovedFrom == gpLeftTop      ? gpLeftBottom
                                        : c.MovedFrom == gpLeftBottom ? gpLeftTop
                                        : c.MovedFrom == gpRightTop   ? gpRightBottom
                                                                      : gpRightTop;
            EXPECT_EQ(w->TabsAt(other), moving);
            EXPECT_EQ(moving->GridPosition, other);
            EXPECT_EQ(w->CellPanel(other), movingPanel) << "the panel goes with its tab set";
        }
        for (TGridPosition position : Cells)
            if (w->TabsAt(position))
            {
                EXPECT_EQ(w->TabsAt(position)->GridPosition, position);
            }
        const std::wstring logged = LogText().substr(logStart);
        if (c.Logged)
        {
            EXPECT_NE(logged.find(std::wstring(L"TfrmWorkspace.AddToGrid MESS: ") + c.Logged), std::wstring::npos)
                << Rtl::ToUtf8(logged);
        }
        else
        {
            EXPECT_EQ(logged.find(L"TfrmWorkspace.AddToGrid"), std::wstring::npos) << Rtl::ToUtf8(logged);
        }
        // Whatever was logged, the window arranges what it has.
        w->UpdateVisibility();
        // Also after the logged cases the visible cells have to match the occupied ones, so an odd
        // starting state does not leave the window out of step with its grid.
        EXPECT_EQ(WorkspaceTestAccess::VisibilityString(w), Occupancy());
    }
}

// A press on a splitter that ends where it began is no move: the layout stays unchanged, and
// nothing is left for the idle save to write.
TEST_F(GridInUse, ASplitterReleasedWhereItWasPressedIsNoMove)
{
    TfrmWorkspace *w = workspace;
    Fill(w->Tabs(), {L"C:\\A"});
    w->Tabs()->VerticalSplit(nullptr, L"C:\\B");
    w->Show(-1);
    ASSERT_EQ(WorkspaceTestAccess::VisibilityString(w), "1010");
    Ui::TSplitter *s = WorkspaceTestAccess::splVerticalTop(w);
    const int before = s->Left();
    const int proportion = WorkspaceTestAccess::WidthProportionTop(w);
    // The split before has changed the layout itself. The mark is cleared so that only the
    // splitter can set it from here on.
    WorkspaceTestAccess::StateChanged(w) = false;

    // Pressed and released.
    SendMessageW(s->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 10));
    SendMessageW(s->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(0, 10));
    EXPECT_FALSE(WorkspaceTestAccess::StateChanged(w));
    // Dragged to where the cells would be too narrow, refused, and released there.
    SendMessageW(s->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 10));
    // Aims at 20 pixels from the grid's left edge, which would leave a left cell far below the
    // minimum. The distance is negative, so it is cut to 16 bits first; with the line at 499 it
    // would be -479, sent as 65057.
    SendMessageW(s->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-before + 20), 10));
    EXPECT_EQ(s->Left(), before);
    SendMessageW(s->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-before + 20), 10));
    EXPECT_FALSE(WorkspaceTestAccess::StateChanged(w));
    EXPECT_EQ(WorkspaceTestAccess::WidthProportionTop(w), proportion);

    // A real move still counts.
    SendMessageW(s->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 10));
    SendMessageW(s->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 10));
    // The release reports 5 again although the line has already moved by 5. The line must stay at
    // before + 5, so the release only finishes the drag and adds no movement.
    SendMessageW(s->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 10));
    EXPECT_EQ(s->Left(), before + 5);
    EXPECT_TRUE(WorkspaceTestAccess::StateChanged(w));
}

// A temporary workspace is listed in the command palette under its name: a new name makes the
// palette collect its entries again. A regular workspace's name is not in that list.
TEST_F(GridInUse, ANewNameOfATemporaryWorkspaceMarksThePaletteOutOfDate)
{
    ASSERT_TRUE(workspace->IsTemporary());
    // A known value to compare with: if the name change marks the palette, the tick is no longer 1
    // afterwards.
    SetDynamicActionsTick(1);
    workspace->SetWorkSpaceName(L"Renamed");
    EXPECT_NE(DynamicActionsTick(), 1u);
    EXPECT_EQ(workspace->Caption(), workspace->WorkSpaceNameTab() + L" - Renamed - " + Ui::Application().Title());

    // Reset once more, because the first change moved the tick. It must now stay at 1 for the same
    // name, and later also for the regular workspace.
    SetDynamicActionsTick(1);
    workspace->SetWorkSpaceName(L"Renamed");
    EXPECT_EQ(DynamicActionsTick(), 1u) << "an unchanged name changes nothing";

    auto *regular = Ui::Own<TfrmWorkspace>(&owner, L"Regular", L"0815");
    // Handed to the fixture's list so that it is cleaned up along with the workspace the fixture
    // made.
    workspaces.push_back(regular);
    ASSERT_FALSE(regular->IsTemporary());
    regular->SetWorkSpaceName(L"Other");
    EXPECT_EQ(DynamicActionsTick(), 1u);
}

namespace
{

// Unlike WorkspaceGrid this fixture installs no bare panes, so its window gets real ones, and it
// leaves the left pane as it is. The single window is kept as a member so that TearDown can free
// it when a failed ASSERT ends the test early.
class GridLook : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        log.Start();
        sandbox.Enter();
        ClearZivuvuruPool();
    }
    void TearDown() override
    {
        Ui::Application().SetActiveForm(nullptr);
        Ui::FreeAndNil(window);
        // Emptied after the window is gone, so that panes which reach the pool while the window is
        // freed are cleared too, and still inside the sandbox.
        ClearZivuvuruPool();
        sandbox.Leave();
        log.Stop();
        UiTest::TearDown();
    }
    TestSupport::LogCapture log;
    TestSupport::PaneSandbox sandbox;
    Ui::TComponent owner{nullptr};
    TfrmWorkspace *window = nullptr;
};

} // namespace

// The left column divided, the right one a single cell beside both rows: one vertical line from
// top to bottom, one horizontal line only across the left column.
TEST_F(GridLook, ScreenshotOfThreeCellsWithRealPanes)
{
    wchar_t windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    const std::wstring win = windowsFolder;
    const std::pair<TGridPosition, std::wstring> cells[] = {
        {gpLeftTop, win}, {gpLeftBottom, win + L"\\system32"}, {gpRightBottom, win.substr(0, 3)}};

    window = Ui::Own<TfrmWorkspace>(&owner, L"Three", NewTemporaryID());
    window->SetClientWidth(1000);
    window->SetClientHeight(660);
    window->Show(-1);
    std::vector<TZivuvuruInstance *> panes;
    for (const auto &[position, path] : cells)
    {
        TfrmTabs *tabs = CreateTabsForm(position, window);
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
        window->AddToGrid(position, tabs, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        ASSERT_NE(brige->ZivuvuruInstance, nullptr) << Rtl::ToUtf8(path);
        panes.push_back(brige->ZivuvuruInstance);
    }
    // Left top, left bottom and right bottom are taken. The right column has only its lower cell,
    // which therefore spans both rows and also counts as the top right tab set.
    ASSERT_EQ(WorkspaceTestAccess::VisibilityString(window), "1101");
    EXPECT_EQ(window->RightTopTab(), gpRightBottom);
    for (TZivuvuruInstance *pane : panes)
        EXPECT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    TestSupport::WaitUntil([] { return false; }, 300);
    RedrawWindow(window->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(window->Handle(), L"Workspace_3cells"));

    const RECT left = WorkspaceTestAccess::pnlLeftTop(window)->BoundsRect(),
               lower = WorkspaceTestAccess::pnlLeftBottom(window)->BoundsRect();
    const RECT right = WorkspaceTestAccess::pnlRightBottom(window)->BoundsRect();
    const RECT vertical = WorkspaceTestAccess::splVerticalTop(window)->BoundsRect(),
               horizontal = WorkspaceTestAccess::splHorizontal(window)->BoundsRect();
    // The size is read from the grid area instead of assuming 1000 x 660, because the left pane
    // was not switched off here and may take part of the width.
    const SIZE grid{WorkspaceTestAccess::pnlMain(window)->Width(), WorkspaceTestAccess::pnlMain(window)->Height()};
    // Both lines stand at half of what remains without their own pixel. In a grid 1000 wide the
    // vertical one would be at 499; it runs the full height, while the horizontal one ends at the
    // vertical one's left edge and does not cross it.
    EXPECT_EQ(Text(vertical), Text(RECT{(grid.cx - 1) / 2, 0, (grid.cx - 1) / 2 + 1, grid.cy}));
    EXPECT_EQ(Text(horizontal), Text(RECT{0, (grid.cy - 1) / 2, (grid.cx - 1) / 2, (grid.cy - 1) / 2 + 1}));
    EXPECT_EQ(Text(left), Text(RECT{0, 0, vertical.left, horizontal.top}));
    EXPECT_EQ(Text(lower), Text(RECT{0, horizontal.bottom, vertical.left, grid.cy}));
    EXPECT_EQ(Text(right), Text(RECT{vertical.right, 0, grid.cx, grid.cy}));
    EXPECT_FALSE(WorkspaceTestAccess::pnlRightTop(window)->Visible());
    // The upper vertical splitter alone separates the columns and reaches down through both rows.
    // The lower one would only double it and stays hidden.
    EXPECT_FALSE(WorkspaceTestAccess::splVerticalBottom(window)->Visible());

    // The lines are single pixels of their colour, the horizontal one stopping at the vertical one.
    const TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(window->Handle());
    ASSERT_GT(pixels.Width, 0);
    RECT frame{};
    GetWindowRect(window->Handle(), &frame);
    auto pixel = [&](POINT screen) {
        const int x = screen.x - frame.left, y = screen.y - frame.top;
        const uint8_t *p = &pixels.Bgra[(static_cast<size_t>(y) * pixels.Width + x) * 4];
        return RGB(p[2], p[1], p[0]);
    };
    const COLORREF line = Ui::ColorToRGB(WorkspaceTestAccess::splVerticalTop(window)->Color());
    // A point 100 pixels above the bottom lies in the lower row, so the colour there shows that
    // the upper splitter really continues past the horizontal line.
    const POINT onVertical = WorkspaceTestAccess::pnlMain(window)->ClientToScreen({vertical.left, grid.cy - 100});
    EXPECT_EQ(pixel(onVertical), line);
    EXPECT_NE(pixel({onVertical.x - 1, onVertical.y}), line);
    EXPECT_NE(pixel({onVertical.x + 1, onVertical.y}), line);
    const POINT onHorizontal = WorkspaceTestAccess::pnlMain(window)->ClientToScreen({200, horizontal.top});
    EXPECT_EQ(pixel(onHorizontal), line);
    EXPECT_NE(pixel({onHorizontal.x, onHorizontal.y - 1}), line);
    EXPECT_NE(pixel({onHorizontal.x, onHorizontal.y + 1}), line);
    // At the height of the horizontal line, but 200 pixels into the right cell. If the line ran on
    // across the grid, its colour would turn up here.
    const POINT rightOfLine =
        WorkspaceTestAccess::pnlMain(window)->ClientToScreen({vertical.right + 200, horizontal.top});
    EXPECT_NE(pixel(rightOfLine), line) << "the right cell runs through";

    Ui::FreeAndNil(window);
    ClearZivuvuruPool();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
}
