// The workspace window's grid on real windows: the arrangements, the splitters, the proportions
// kept on resize, the update bracket, the cell under a point, the size that temporary workspaces
// remember and showing on a monitor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Splitter.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "Zivuvuru/Workspace/ScreenMonitors.h"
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

namespace
{

constexpr TGridPosition Cells[] = {gpLeftTop, gpLeftBottom, gpRightTop, gpRightBottom};

std::string Text(const RECT &r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

class WorkspaceGrid : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        log.Start();
        sandbox.Enter();
        // Bare panes: the grid never looks inside them.
        PaneTesting::UseBareTabs([](std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool, bool) {
            return PaneTesting::MakeBarePane(caption, path, brige);
        });
    }
    void TearDown() override
    {
        Ui::Application().SetActiveForm(nullptr);
        for (TfrmWorkspace *&w : windows)
            Ui::FreeAndNil(w);
        SetScreenMonitors(nullptr);
        PaneTesting::ClearBareTabs();
        PreloadPending = false;
        sandbox.Leave();
        log.Stop();
        UiTest::TearDown();
    }

    // A hidden window whose grid area is width x height, without a tab set.
    TfrmWorkspace *NewWindow(int width = 1000, int height = 600, const std::wstring &id = NewTemporaryID())
    {
        auto *w = Ui::Own<TfrmWorkspace>(&owner, L"Grid", id);
        windows.push_back(w);
        w->SetClientWidth(width);
        w->SetClientHeight(height);
        return w;
    }
    // A tab set with one lazy tab placed into the cell.
    static TfrmTabs *Occupy(TfrmWorkspace *w, TGridPosition position)
    {
        TfrmTabs *tabs = CreateTabsForm(position, w);
        tabs->AddZivuvuru(L"Tab", L"C:\\Cell" + std::to_wstring(position), false, false, 0, false);
        w->AddToGrid(position, tabs, 0, false);
        return tabs;
    }
    // Fills the cells marked "1" in one bracket, as a workspace is loaded.
    static void Fill(TfrmWorkspace *w, const std::string &occupancy)
    {
        w->BeginUpdate();
        for (TGridPosition position : Cells)
            if (WorkspaceLayout::IsOccupied(occupancy, position))
                Occupy(w, position);
        w->EndUpdate();
    }
    static SIZE GridSize(TfrmWorkspace *w)
    {
        return {w->pnlMain->Width(), w->pnlMain->Height()};
    }
    // The mouse goes down on the splitter and moves, each step to the given offset of its line in
    // the grid area.
    static void Press(Ui::TSplitter *splitter)
    {
        SendMessageW(splitter->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    }
    static void MoveTo(Ui::TSplitter *splitter, int position, bool vertical)
    {
        // Mouse messages come relative to the splitter's present place.
        const int delta = position - (vertical ? splitter->Left() : splitter->Top());
        SendMessageW(splitter->Handle(), WM_MOUSEMOVE, MK_LBUTTON,
                     vertical ? MAKELPARAM(delta, 0) : MAKELPARAM(0, delta));
    }
    static void Drop(Ui::TSplitter *splitter)
    {
        SendMessageW(splitter->Handle(), WM_LBUTTONUP, 0, 0);
    }

    TestSupport::LogCapture log;
    TestSupport::PaneSandbox sandbox;
    Ui::TComponent owner{nullptr};
    std::vector<TfrmWorkspace *> windows;
};

} // namespace

// Unequal proportions, so a cell that takes the wrong one shows.
TEST_F(WorkspaceGrid, EachOccupancyPlacesTheCellsAndSplittersOfItsArrangement)
{
    const WorkspaceLayout::Proportions proportions{40, 60, 30};
    for (int bits = 0; bits < 16; ++bits)
    {
        const std::string occupancy = WorkspaceLayout::OccupancyString(bits & 8, bits & 4, bits & 2, bits & 1);
        SCOPED_TRACE(occupancy);
        TfrmWorkspace *w = NewWindow();
        w->WidthProportionTop = proportions.WidthTop;
        w->WidthProportionBottom = proportions.WidthBottom;
        w->HeightProportion = proportions.Height;
        Fill(w, occupancy);
        ASSERT_EQ(GridSize(w).cx, 1000);
        ASSERT_EQ(GridSize(w).cy, 600);

        const WorkspaceLayout::Arrangement expected = WorkspaceLayout::Arrange(occupancy, proportions, {1000, 600});
        EXPECT_EQ(w->VisibilityString, occupancy);
        EXPECT_EQ(w->PanelsCount, __builtin_popcount(bits));
        if (bits)
        {
            EXPECT_EQ(w->RightTopTab, expected.RightTopTab);
        }
        for (TGridPosition position : Cells)
        {
            Ui::TPanel *panel = w->CellPanel(position);
            ASSERT_EQ(panel->Visible(), expected.Shows(position)) << position;
            if (!expected.Shows(position))
                continue;
            EXPECT_EQ(panel->Parent(), w->pnlMain);
            EXPECT_EQ(Text(panel->BoundsRect()), Text(expected.Cell(position))) << position;
            // The tab set fills its cell.
            EXPECT_EQ(w->Grid[position]->Width(), panel->Width());
            EXPECT_EQ(w->Grid[position]->Height(), panel->Height());
        }
        Ui::TSplitter *splitters[] = {w->splVerticalTop, w->splVerticalBottom, w->splHorizontal};
        for (int i = 0; i < WorkspaceLayout::SplitterCount; ++i)
        {
            ASSERT_EQ(splitters[i]->Visible(), expected.SplitterVisible[i]) << i;
            if (expected.SplitterVisible[i])
            {
                EXPECT_EQ(Text(splitters[i]->BoundsRect()), Text(expected.Splitters[i])) << i;
            }
        }
        for (Ui::TPanel *container : {w->pnlTop, w->pnlBottom, w->pnlLeft, w->pnlRight})
            EXPECT_FALSE(container->Visible());
    }
}

TEST_F(WorkspaceGrid, ANewWindowSplitsTheUpperRowInHalves)
{
    TfrmWorkspace *w = NewWindow();
    EXPECT_EQ(w->WidthProportionTop, 50);
    EXPECT_EQ(w->WidthProportionBottom, 50);
    EXPECT_EQ(w->HeightProportion, 50);
    EXPECT_EQ(w->PreSplitWidth, -666);
    EXPECT_EQ(w->PreSplitTop, -666);
    Fill(w, "1010");
    EXPECT_EQ(Text(w->pnlLeftTop->BoundsRect()), "{0,0,499,600}");
    EXPECT_EQ(Text(w->splVerticalTop->BoundsRect()), "{499,0,500,600}");
    EXPECT_EQ(Text(w->pnlRightTop->BoundsRect()), "{500,0,1000,600}");
    EXPECT_EQ(w->RightTopTab, gpRightTop);
}

TEST_F(WorkspaceGrid, AVerticalSplitterKeepsTheCellsAtLeast310Wide)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1010");
    w->Show(-1);
    Ui::TSplitter *s = w->splVerticalTop;

    Press(s);
    MoveTo(s, 200, true);
    EXPECT_EQ(s->Left(), 499) << "200 leaves the left cell too narrow";
    MoveTo(s, 689, true);
    EXPECT_EQ(s->Left(), 689);
    EXPECT_EQ(Text(w->pnlLeftTop->BoundsRect()), "{0,0,689,600}");
    EXPECT_EQ(Text(w->pnlRightTop->BoundsRect()), "{690,0,1000,600}");
    MoveTo(s, 690, true);
    MoveTo(s, 900, true);
    EXPECT_EQ(s->Left(), 689) << "the right cell keeps 310";
    EXPECT_FALSE(w->StateChanged);
    Drop(s);

    EXPECT_EQ(w->WidthProportionTop, 689 * 100 / 999);
    EXPECT_TRUE(w->StateChanged);
    EXPECT_EQ(w->WidthProportionBottom, 50);
    EXPECT_EQ(w->HeightProportion, 50);
}

// The horizontal line of the full grid carries the ends of both vertical splitters with it.
TEST_F(WorkspaceGrid, TheHorizontalSplitterMovesBothRows)
{
    TfrmWorkspace *w = NewWindow(1000, 700);
    Fill(w, "1111");
    w->Show(-1);
    ASSERT_EQ(GridSize(w).cy, 700);
    Press(w->splHorizontal);
    MoveTo(w->splHorizontal, 250, false);
    MoveTo(w->splHorizontal, 400, false);
    EXPECT_EQ(w->splHorizontal->Top(), 349) << "250 and 400 leave a row under 300";
    MoveTo(w->splHorizontal, 380, false);
    EXPECT_EQ(Text(w->pnlLeftTop->BoundsRect()), "{0,0,499,380}");
    EXPECT_EQ(Text(w->pnlRightTop->BoundsRect()), "{500,0,1000,380}");
    EXPECT_EQ(Text(w->splVerticalTop->BoundsRect()), "{499,0,500,380}");
    EXPECT_EQ(Text(w->pnlLeftBottom->BoundsRect()), "{0,381,499,700}");
    EXPECT_EQ(Text(w->splVerticalBottom->BoundsRect()), "{499,381,500,700}");
    EXPECT_EQ(Text(w->pnlRightBottom->BoundsRect()), "{500,381,1000,700}");
    Drop(w->splHorizontal);
    EXPECT_EQ(w->HeightProportion, 380 * 100 / 699);
    EXPECT_TRUE(w->StateChanged);
}

TEST_F(WorkspaceGrid, ADroppedSplitterKeepsItsPercentageWhenTheWindowResizes)
{
    for (bool leftPane : {false, true})
    {
        SCOPED_TRACE(leftPane ? "left pane shown" : "no left pane");
        TfrmWorkspace *w = NewWindow();
        w->pnlLeftMenu->SetVisible(leftPane);
        Fill(w, "1111");
        w->Show(-1);
        const int usable = GridSize(w).cx - 1;
        ASSERT_EQ(usable, leftPane ? 849 : 999);
        const int fortyPercent = (40 * usable + 99) / 100;
        Press(w->splVerticalTop);
        MoveTo(w->splVerticalTop, fortyPercent, true);
        Drop(w->splVerticalTop);
        ASSERT_EQ(w->WidthProportionTop, 40);

        for (int width : {700, 880})
        {
            w->SetClientWidth(width);
            const int now = GridSize(w).cx - 1;
            ASSERT_EQ(now, width - (leftPane ? 150 : 0) - 1);
            EXPECT_EQ(w->pnlLeftTop->Width(), 40 * now / 100) << width;
            EXPECT_EQ(w->splVerticalTop->Left(), 40 * now / 100) << width;
            EXPECT_EQ(w->pnlRightTop->Left(), 40 * now / 100 + 1) << width;
            EXPECT_EQ(w->pnlRightTop->Width(), now - 40 * now / 100) << width;
            EXPECT_EQ(w->pnlLeftBottom->Width(), 50 * now / 100) << width;
        }
    }
}

TEST_F(WorkspaceGrid, OneTabSetIsActiveAndALostOneIsReplaced)
{
    TfrmWorkspace *w = NewWindow();
    w->CheckActiveTabs();
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.CheckActiveTabs MESS: ActiveTabs is not assigned"));
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.CheckActiveTabs MESS: Cannot find FindAnyTabs"));

    Fill(w, "0111");
    TfrmTabs *lowerLeft = w->Grid[gpLeftBottom], *upperRight = w->Grid[gpRightTop];
    EXPECT_EQ(w->ActiveTabs(), lowerLeft) << "the first one placed";
    w->SetActiveTabs(upperRight);
    EXPECT_TRUE(upperRight->IsActive);
    EXPECT_FALSE(lowerLeft->IsActive);

    // With the left pane shown the caption follows the selected tab of the active cell.
    w->pnlLeftMenu->SetVisible(true);
    lowerLeft->SetActiveTab(0);
    w->SetWorkSpaceNameTab(L"Before");
    w->SetActiveTabs(lowerLeft);
    ASSERT_NE(lowerLeft->tbrTabs->SelectedTab(), nullptr);
    EXPECT_EQ(w->WorkSpaceNameTab(), lowerLeft->tbrTabs->SelectedTab()->Caption());
    EXPECT_NE(w->WorkSpaceNameTab(), L"Before");

    Ui::FreeAndNil(w->Grid[gpLeftBottom]);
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

    TfrmTabs *second = Occupy(w, gpRightBottom);
    EXPECT_EQ(w->ActiveTabs(), first);
    EXPECT_EQ(first->pnlTop->Color(), Ui::TColor(0xFFDFBF));
    EXPECT_EQ(second->pnlTop->Color(), Ui::clWindow);

    second->CloseAllTabs();
    EXPECT_EQ(w->PanelsCount, 1);
    EXPECT_EQ(first->pnlTop->Color(), Ui::clWindow);
}

// The cells are found through the panel fields at each arrangement: two panels that exchanged
// roles are placed anew although the occupancy stayed the same.
TEST_F(WorkspaceGrid, ExchangedCellPanelsTakeTheirNewPlaces)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1100");
    Ui::TPanel *upper = w->pnlLeftTop;
    Ui::TPanel *lower = w->pnlLeftBottom;
    const RECT upperRect = upper->BoundsRect();
    const RECT lowerRect = lower->BoundsRect();
    std::swap(w->pnlLeftTop, w->pnlLeftBottom);
    std::swap(w->Grid[gpLeftTop], w->Grid[gpLeftBottom]);
    w->Grid[gpLeftTop]->GridPosition = gpLeftTop;
    w->Grid[gpLeftBottom]->GridPosition = gpLeftBottom;
    w->UpdateVisibility();
    EXPECT_EQ(Text(lower->BoundsRect()), Text(upperRect));
    EXPECT_EQ(Text(upper->BoundsRect()), Text(lowerRect));
}

TEST_F(WorkspaceGrid, APointBesideTheWindowFindsTheCellOfItsRow)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1100");
    w->SetBounds(200, 100, w->Width(), w->Height());
    w->Show(-1);
    w->SetActiveTabs(w->Grid[gpLeftTop]);
    const POINT upper = w->Grid[gpLeftTop]->ClientToScreen({0, 10});
    const POINT lower = w->Grid[gpLeftBottom]->ClientToScreen({0, 10});

    EXPECT_EQ(w->TabsFromPoint({upper.x - 150, upper.y}), w->Grid[gpLeftTop]);
    EXPECT_EQ(w->TabsFromPoint({lower.x - 150, lower.y}), w->Grid[gpLeftBottom]);
    EXPECT_EQ(w->TabsFromPoint({lower.x + 10, lower.y + 5000}), w->Grid[gpLeftBottom]);
    // Right of the left column no cell takes the point: the active one answers.
    w->SetActiveTabs(w->Grid[gpLeftBottom]);
    EXPECT_EQ(w->TabsFromPoint({upper.x + 2000, upper.y}), w->Grid[gpLeftBottom]);
}

TEST_F(WorkspaceGrid, NestedBracketsArrangeOnlyAtTheOutermostEnd)
{
    TfrmWorkspace *w = NewWindow();
    Fill(w, "1000");
    w->Show(-1);
    w->BeginUpdate();
    w->BeginUpdate();
    w->BeginUpdate();
    TfrmTabs *right = Occupy(w, gpRightBottom);
    EXPECT_EQ(w->PanelsCount, 2);
    w->EndUpdate();
    w->EndUpdate();
    EXPECT_TRUE(w->IsUpdating());
    EXPECT_EQ(w->VisibilityString, "1000");
    EXPECT_FALSE(w->pnlRightBottom->Visible());
    w->EndUpdate();
    EXPECT_FALSE(w->IsUpdating());
    EXPECT_EQ(w->VisibilityString, "1001");
    EXPECT_TRUE(w->pnlRightBottom->Visible());
    EXPECT_EQ(w->RightTopTab, gpRightBottom);
    EXPECT_EQ(right->Parent(), w->pnlRightBottom);

    const RECT before = w->pnlLeftTop->BoundsRect();
    w->EndUpdate();
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.EndUpdate MESS: not IsUpdating"));
    EXPECT_FALSE(w->IsUpdating());
    EXPECT_EQ(Text(w->pnlLeftTop->BoundsRect()), Text(before));
    w->BeginUpdate();
    w->EndUpdate();
    EXPECT_FALSE(w->IsUpdating());
    EXPECT_FALSE(log.Contains(L"UpdateCount invalid"));
    EXPECT_TRUE(IsWindowVisible(w->pnlMain->Handle())) << "the redraw lock was given back";
}

TEST_F(WorkspaceGrid, AddToGridLogsAnOccupiedOrInvalidCell)
{
    TfrmWorkspace *w = NewWindow();
    TfrmTabs *first = Occupy(w, gpLeftTop);
    EXPECT_EQ(w->ActiveTabs(), first);
    EXPECT_FALSE(log.Contains(L"Already exists"));

    TfrmTabs *second = Occupy(w, gpLeftTop);
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.AddToGrid MESS: Already exists"));
    EXPECT_EQ(w->Grid[gpLeftTop], second);
    EXPECT_EQ(second->Parent(), w->pnlLeftTop);
    EXPECT_EQ(second->Workspace, w);

    TfrmTabs *lost = CreateTabsForm(gpInvalid, w);
    w->AddToGrid(gpInvalid, lost, 0, false);
    EXPECT_TRUE(log.Contains(L"TfrmWorkspace.AddToGrid MESS: Invalid position"));
    EXPECT_EQ(w->Grid[gpInvalid], nullptr);
    for (TGridPosition position : Cells)
        EXPECT_NE(lost->Parent(), w->CellPanel(position));
}

// Temporary workspaces remember the size of a plain one-cell window for the next one.
TEST_F(WorkspaceGrid, AOneCellTemporaryWindowInNormalStateSetsTheDefaultSize)
{
    struct Case
    {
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
    Ui::TSplitter *s = w->splHorizontal;
    const POINT line = s->ClientToScreen({0, 0});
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
    if (cursorY() != line.y + 3)
        GTEST_SKIP() << "the cursor cannot be placed on this display";
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return cursorY() == line.y; }, 3000));
    rest(0, 12);
    TestSupport::WaitUntil([] { return false; }, 700);
    EXPECT_EQ(cursorY(), line.y + 12);
}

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
    EXPECT_TRUE(w->ShowedOnce);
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
    EXPECT_EQ(centred->Left(), 1920 + (1280 - 800) / 2);
    EXPECT_EQ(centred->Top(), (994 - 600) / 2);
    EXPECT_EQ(centred->Position(), Ui::TPosition::poDesigned);

    // Placed: the offset from the monitor's corner goes along.
    TfrmWorkspace *placed = NewWindow();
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
    TfrmTabs::PaneFactory = nullptr;
    TfrmTabs::DisplayName = nullptr;
    ClearZivuvuruPool();
    wchar_t windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    const std::wstring win = windowsFolder;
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
        tabs->SetActiveTab(tabs->GetCount() - 1);
        ASSERT_NE(brige->ZivuvuruInstance, nullptr) << Rtl::ToUtf8(path);
        panes.push_back(brige->ZivuvuruInstance);
    }
    EXPECT_EQ(w->VisibilityString, "1111");
    for (TZivuvuruInstance *pane : panes)
        EXPECT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
    TestSupport::WaitUntil([] { return false; }, 300);
    RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(w->Handle(), L"Workspace_2x2"));
    // The splitters are single lines of their colour.
    const TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(w->Handle());
    RECT frame{};
    GetWindowRect(w->Handle(), &frame);
    auto pixel = [&](POINT screen) {
        const int x = screen.x - frame.left, y = screen.y - frame.top;
        const uint8_t *p = &pixels.Bgra[(static_cast<size_t>(y) * pixels.Width + x) * 4];
        return RGB(p[2], p[1], p[0]);
    };
    ASSERT_GT(pixels.Width, 0);
    const COLORREF line = Ui::ColorToRGB(w->splVerticalTop->Color());
    const POINT vertical = w->splVerticalTop->ClientToScreen({0, 200});
    EXPECT_EQ(pixel(vertical), line);
    EXPECT_NE(pixel({vertical.x - 1, vertical.y}), line);
    EXPECT_NE(pixel({vertical.x + 1, vertical.y}), line);
    const POINT horizontal = w->splHorizontal->ClientToScreen({200, 0});
    EXPECT_EQ(pixel(horizontal), line);
    EXPECT_NE(pixel({horizontal.x, horizontal.y - 1}), line);
    EXPECT_NE(pixel({horizontal.x, horizontal.y + 1}), line);
    for (TfrmWorkspace *&window : windows)
        Ui::FreeAndNil(window);
    ClearZivuvuruPool();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
}
