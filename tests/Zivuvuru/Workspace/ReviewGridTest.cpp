// The workspace window's grid as the tab sets use it: a shown window driven through rounds of
// splits and closes over all four cells, the split's choice of cell with what it logs, the
// splitters' drop and the palette mark of a temporary workspace's name; and a look at a window of
// three cells with real panes.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Splitter.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"

namespace
{

constexpr TGridPosition Cells[] = {gpLeftTop, gpLeftBottom, gpRightTop, gpRightBottom};

std::string Text(const RECT &r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

class GridInUse : public TabsWindowTesting::TabsWindow
{
  protected:
    std::string Occupancy() const
    {
        return WorkspaceLayout::OccupancyString(workspace->HasTabs(gpLeftTop), workspace->HasTabs(gpLeftBottom),
                                                workspace->HasTabs(gpRightTop), workspace->HasTabs(gpRightBottom));
    }
    // "LT=C:\A RB=C:\B": the paths of the occupied cells in the order of the cells.
    std::wstring Content() const
    {
        static const wchar_t *names[] = {L"", L"LT", L"LB", L"RT", L"RB"};
        std::wstring text;
        for (TGridPosition position : Cells)
            if (workspace->HasTabs(position))
                text += (text.empty() ? L"" : L" ") + std::wstring(names[position]) + L"=" +
                        Paths(workspace->Grid[position]);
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
        EXPECT_EQ(w->VisibilityString, occupancy);
        const RECT client = w->pnlMain->ClientRect();
        const WorkspaceLayout::Arrangement expected =
            WorkspaceLayout::Arrange(occupancy, {w->WidthProportionTop, w->WidthProportionBottom, w->HeightProportion},
                                     {client.right - client.left, client.bottom - client.top});
        EXPECT_EQ(w->RightTopTab, expected.RightTopTab);
        // The workspace's options sit on the tab set of the top-right cell, wherever it came from.
        EXPECT_EQ(w->MenuTabs, w->Grid[expected.RightTopTab]);
        int active = 0;
        for (TGridPosition position : Cells)
        {
            SCOPED_TRACE(position);
            Ui::TPanel *panel = w->CellPanel(position);
            if (TfrmTabs *tabs = w->Grid[position])
            {
                EXPECT_EQ(tabs->GridPosition, position);
                EXPECT_EQ(tabs->Parent(), panel);
                active += tabs->IsActive;
            }
            ASSERT_EQ(panel->Visible(), expected.Shows(position));
            if (!expected.Shows(position))
                continue;
            EXPECT_EQ(panel->Parent(), w->pnlMain);
            EXPECT_EQ(Text(panel->BoundsRect()), Text(expected.Cell(position)));
            EXPECT_EQ(w->Grid[position]->Width(), panel->Width());
            // The middle of a cell belongs to that cell.
            const RECT r = panel->BoundsRect();
            const POINT middle = w->pnlMain->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            EXPECT_EQ(w->TabsFromPoint(middle), w->Grid[position]);
        }
        Ui::TSplitter *splitters[] = {w->splVerticalTop, w->splVerticalBottom, w->splHorizontal};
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
        EXPECT_TRUE(IsWindowVisible(w->pnlMain->Handle())) << "the grid's redraw is still locked";
    }
    std::wstring LogText()
    {
        return log.Text();
    }
    void CloseCell(TGridPosition position)
    {
        TfrmTabs *tabs = workspace->Grid[position];
        ASSERT_NE(tabs, nullptr);
        while (tabs->GetCount() > 0)
            tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    }
};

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
        AllowDynamicResize = dynamicResize;
        workspace = NewWorkspace();
        Fill(workspace->Tabs(), {L"C:\\A"});
        workspace->Show(-1);
        ExpectArranged();
        for (const Step &step : steps)
        {
            SCOPED_TRACE(std::string(1, step.Action) + " " + std::to_string(step.Cell) + " -> " + step.Occupancy);
            TfrmTabs *from = workspace->Grid[step.Cell];
            ASSERT_NE(from, nullptr);
            if (step.Action == 'C')
                CloseCell(step.Cell);
            else
            {
                TTabZivuvuruBrige *brige = step.Action == 'V' ? from->VerticalSplit(nullptr, step.Path)
                                                              : from->HorisontalSplit(nullptr, step.Path);
                ASSERT_NE(brige, nullptr);
                // The cell that received the pane is the active one.
                EXPECT_EQ(workspace->ActiveTabs(), brige->FormTabs);
            }
            EXPECT_EQ(Occupancy(), step.Occupancy);
            EXPECT_EQ(Rtl::ToUtf8(Content()), Rtl::ToUtf8(step.Content));
            ExpectArranged();
            if (HasFailure())
                return;
        }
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
        const size_t logStart = LogText().size();
        workspace = NewWorkspace();
        TfrmWorkspace *w = workspace;
        w->BeginUpdate();
        for (TGridPosition position : Cells)
            if (WorkspaceLayout::IsOccupied(c.Before, position))
            {
                TfrmTabs *tabs = w->Grid[position];
                if (!tabs)
                {
                    tabs = CreateTabsForm(position, w);
                    w->AddToGrid(position, tabs, 0, false);
                }
                Fill(tabs, {L"C:\\" + std::to_wstring(position)});
            }
        w->EndUpdate();
        ASSERT_EQ(Occupancy(), c.Before);
        TfrmTabs *moving = c.MovedFrom != gpInvalid ? w->Grid[c.MovedFrom] : nullptr;
        Ui::TPanel *movingPanel = c.MovedFrom != gpInvalid ? w->CellPanel(c.MovedFrom) : nullptr;

        // The pane, already out of its tab set, as a split hands it over.
        TfrmTabs *from = w->Grid[c.From];
        if (!from)
        {
            from = CreateTabsForm(c.From, w);
            w->AddToGrid(c.From, from, 0, false);
        }
        auto owned = std::make_unique<TTabZivuvuruBrige>();
        TTabZivuvuruBrige *brige = owned.get();
        brige->Panel = from->pnlMain;
        brige->FormTabs = from;
        std::wstring caption = L"Split", path = L"C:\\Split";
        TZivuvuruInstance *pane = TfrmTabs::PaneFactory(caption, path, brige, true, false);
        // The bound pane frees its record with itself.
        owned.release();
        w->AddToGrid(c.From, c.Vertical, pane, gpInvalid);

        EXPECT_EQ(brige->FormTabs, w->Grid[c.Target]);
        ASSERT_NE(w->Grid[c.Target], nullptr);
        EXPECT_NE(Paths(w->Grid[c.Target]).find(L"C:\\Split"), std::wstring::npos);
        EXPECT_EQ(w->Grid[c.Target]->ActiveTabIndex(), w->Grid[c.Target]->GetCount() - 1);
        EXPECT_EQ(w->ActiveTabs(), w->Grid[c.Target]);
        if (moving)
        {
            const TGridPosition other = c.MovedFrom == gpLeftTop      ? gpLeftBottom
                                        : c.MovedFrom == gpLeftBottom ? gpLeftTop
                                        : c.MovedFrom == gpRightTop   ? gpRightBottom
                                                                      : gpRightTop;
            EXPECT_EQ(w->Grid[other], moving);
            EXPECT_EQ(moving->GridPosition, other);
            EXPECT_EQ(w->CellPanel(other), movingPanel) << "the panel goes with its tab set";
        }
        for (TGridPosition position : Cells)
            if (w->Grid[position])
            {
                EXPECT_EQ(w->Grid[position]->GridPosition, position);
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
        EXPECT_EQ(w->VisibilityString, Occupancy());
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
    ASSERT_EQ(w->VisibilityString, "1010");
    Ui::TSplitter *s = w->splVerticalTop;
    const int before = s->Left();
    const int proportion = w->WidthProportionTop;
    w->StateChanged = false;

    // Pressed and released.
    SendMessageW(s->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 10));
    SendMessageW(s->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(0, 10));
    EXPECT_FALSE(w->StateChanged);
    // Dragged to where the cells would be too narrow, refused, and released there.
    SendMessageW(s->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 10));
    SendMessageW(s->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-before + 20), 10));
    EXPECT_EQ(s->Left(), before);
    SendMessageW(s->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-before + 20), 10));
    EXPECT_FALSE(w->StateChanged);
    EXPECT_EQ(w->WidthProportionTop, proportion);

    // A real move still counts.
    SendMessageW(s->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 10));
    SendMessageW(s->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 10));
    SendMessageW(s->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 10));
    EXPECT_EQ(s->Left(), before + 5);
    EXPECT_TRUE(w->StateChanged);
}

// A temporary workspace is listed in the command palette under its name: a new name makes the
// palette collect its entries again. A regular workspace's name is not in that list.
TEST_F(GridInUse, ANewNameOfATemporaryWorkspaceMarksThePaletteOutOfDate)
{
    ASSERT_TRUE(workspace->IsTemporary());
    SetDynamicActionsTick(1);
    workspace->SetWorkSpaceName(L"Renamed");
    EXPECT_NE(DynamicActionsTick(), 1u);
    EXPECT_EQ(workspace->Caption(), workspace->WorkSpaceNameTab() + L" - Renamed - " + Ui::Application().Title());

    SetDynamicActionsTick(1);
    workspace->SetWorkSpaceName(L"Renamed");
    EXPECT_EQ(DynamicActionsTick(), 1u) << "an unchanged name changes nothing";

    auto *regular = Ui::Own<TfrmWorkspace>(&owner, L"Regular", L"0815");
    workspaces.push_back(regular);
    ASSERT_FALSE(regular->IsTemporary());
    regular->SetWorkSpaceName(L"Other");
    EXPECT_EQ(DynamicActionsTick(), 1u);
}

namespace
{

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
    ASSERT_EQ(window->VisibilityString, "1101");
    EXPECT_EQ(window->RightTopTab, gpRightBottom);
    for (TZivuvuruInstance *pane : panes)
        EXPECT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
    TestSupport::WaitUntil([] { return false; }, 300);
    RedrawWindow(window->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(window->Handle(), L"Workspace_3cells"));

    const RECT left = window->pnlLeftTop->BoundsRect(), lower = window->pnlLeftBottom->BoundsRect();
    const RECT right = window->pnlRightBottom->BoundsRect();
    const RECT vertical = window->splVerticalTop->BoundsRect(), horizontal = window->splHorizontal->BoundsRect();
    const SIZE grid{window->pnlMain->Width(), window->pnlMain->Height()};
    EXPECT_EQ(Text(vertical), Text(RECT{(grid.cx - 1) / 2, 0, (grid.cx - 1) / 2 + 1, grid.cy}));
    EXPECT_EQ(Text(horizontal), Text(RECT{0, (grid.cy - 1) / 2, (grid.cx - 1) / 2, (grid.cy - 1) / 2 + 1}));
    EXPECT_EQ(Text(left), Text(RECT{0, 0, vertical.left, horizontal.top}));
    EXPECT_EQ(Text(lower), Text(RECT{0, horizontal.bottom, vertical.left, grid.cy}));
    EXPECT_EQ(Text(right), Text(RECT{vertical.right, 0, grid.cx, grid.cy}));
    EXPECT_FALSE(window->pnlRightTop->Visible());
    EXPECT_FALSE(window->splVerticalBottom->Visible());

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
    const COLORREF line = Ui::ColorToRGB(window->splVerticalTop->Color());
    const POINT onVertical = window->pnlMain->ClientToScreen({vertical.left, grid.cy - 100});
    EXPECT_EQ(pixel(onVertical), line);
    EXPECT_NE(pixel({onVertical.x - 1, onVertical.y}), line);
    EXPECT_NE(pixel({onVertical.x + 1, onVertical.y}), line);
    const POINT onHorizontal = window->pnlMain->ClientToScreen({200, horizontal.top});
    EXPECT_EQ(pixel(onHorizontal), line);
    EXPECT_NE(pixel({onHorizontal.x, onHorizontal.y - 1}), line);
    EXPECT_NE(pixel({onHorizontal.x, onHorizontal.y + 1}), line);
    const POINT rightOfLine = window->pnlMain->ClientToScreen({vertical.right + 200, horizontal.top});
    EXPECT_NE(pixel(rightOfLine), line) << "the right cell runs through";

    Ui::FreeAndNil(window);
    ClearZivuvuruPool();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
}
