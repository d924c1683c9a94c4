// Splits and closes on listed workspace windows with their real lifecycle: the room a split took is
// given back whatever cell closes, the last tab of a window closes it as its close button would,
// and the activity stamps keep the whole 64-bit tick.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"

namespace
{

using TabsWindowTesting::TabsWindow;

class ReviewTabs : public TabsWindow
{
  protected:
    void SetUp() override
    {
        TabsWindow::SetUp();
        TfrmWorkspace::FreeDelayMs = 60;
    }
    void TearDown() override
    {
        Rtl::SetTickSource(nullptr);
        LastZivuvuruActivation = 0;
        TfrmWorkspace::FreeDelayMs = 15000;
        TabsWindow::TearDown();
    }
    static std::string Occupancy(TfrmWorkspace *w)
    {
        return WorkspaceLayout::OccupancyString(w->HasTabs(gpLeftTop), w->HasTabs(gpLeftBottom), w->HasTabs(gpRightTop),
                                                w->HasTabs(gpRightBottom));
    }
    static SIZE SizeOf(const RECT &r)
    {
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    // Runs the message loop until the window's delayed free had its time.
    static void WaitPastTheFree()
    {
        const uint64_t until = GetTickCount64() + 5 * TfrmWorkspace::FreeDelayMs;
        while (GetTickCount64() < until)
        {
            Ui::Application().ProcessMessages();
            Sleep(10);
        }
    }
};

// Every way of splitting into two or three cells and closing them again: each close gives back the
// room along the axis its arrangement took it, and the last close leaves the window as it started.
TEST_F(ReviewTabs, EveryCloseAfterASplitRestoresTheArrangementAndGivesTheRoomBack)
{
    struct Split
    {
        TGridPosition From;
        bool Vertical;
    };
    struct Close
    {
        TGridPosition Cell;
        const char *After; // the occupancy after it
        bool StartWidth;   // the width is the one before the splits
        bool StartHeight;  // likewise the height
    };
    struct Case
    {
        const char *Name;
        std::vector<Split> Splits;
        std::vector<Close> Closes;
    };
    const Case cases[] = {
        {"side by side, right closes", {{gpLeftTop, true}}, {{gpRightTop, "1000", true, true}}},
        {"side by side, left closes", {{gpLeftTop, true}}, {{gpLeftTop, "0010", true, true}}},
        {"stacked, lower closes", {{gpLeftTop, false}}, {{gpLeftBottom, "1000", true, true}}},
        {"stacked, upper closes", {{gpLeftTop, false}}, {{gpLeftTop, "0100", true, true}}},
        {"three, then diagonal",
         {{gpLeftTop, true}, {gpRightTop, false}},
         {{gpRightTop, "1001", false, true}, {gpRightBottom, "1000", true, true}}},
        {"three, then a full right column",
         {{gpLeftTop, true}, {gpRightTop, false}},
         {{gpLeftTop, "0011", true, false}, {gpRightBottom, "0010", true, true}}},
        {"three, then side by side",
         {{gpLeftTop, true}, {gpRightTop, false}},
         {{gpRightBottom, "1010", false, true}, {gpRightTop, "1000", true, true}}},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = NewWorkspace();
        Fill(w->Tabs(), {L"C:\\A"});
        for (const Split &s : c.Splits)
        {
            TfrmTabs *from = w->Grid[s.From];
            ASSERT_NE(from, nullptr) << c.Name;
            TTabZivuvuruBrige *made =
                s.Vertical ? from->VerticalSplit(nullptr, L"C:\\S") : from->HorisontalSplit(nullptr, L"C:\\S");
            ASSERT_NE(made, nullptr) << c.Name;
            // The new pane is the current one of the cell it went to, its tab selected.
            TfrmTabs *to = made->FormTabs;
            ASSERT_NE(to, from) << c.Name;
            EXPECT_EQ(to->CurrentZivuvuru(), made->ZivuvuruInstance) << c.Name;
            EXPECT_EQ(to->tbrTabs->SelectedTab(), made->Tab) << c.Name;
            EXPECT_EQ(w->ActiveTabs(), to) << c.Name;
            EXPECT_FALSE(w->IsSplitting) << c.Name;
        }
        const SIZE start = SizeOf(Start);
        for (const Close &close : c.Closes)
        {
            TfrmTabs *set = w->Grid[close.Cell];
            ASSERT_TRUE(set && set->GetCount() == 1) << c.Name << " " << close.After;

            set->CloseAllTabs();

            const std::string after = Occupancy(w);
            EXPECT_EQ(after, close.After) << c.Name;
            EXPECT_EQ(w->PanelsCount, static_cast<int>(std::count(after.begin(), after.end(), '1'))) << c.Name;
            ASSERT_NE(w->ActiveTabs(), nullptr) << c.Name;
            EXPECT_GT(w->ActiveTabs()->GetCount(), 0) << c.Name << " " << close.After;
            const SIZE now = SizeOf(Normal(w));
            EXPECT_EQ(now.cx == start.cx, close.StartWidth) << c.Name << " " << close.After << " " << now.cx;
            EXPECT_EQ(now.cy == start.cy, close.StartHeight) << c.Name << " " << close.After << " " << now.cy;
            EXPECT_FALSE(w->IsRemoving) << c.Name;
        }
        const RECT end = Normal(w);
        EXPECT_EQ(end.left, Start.left) << c.Name;
        EXPECT_EQ(end.top, Start.top) << c.Name;
    }
}

// The last tab of a listed window closes it as the window's close button does: a temporary window
// leaves the list and is freed a while later; a saved one whose changes are kept stays loaded and
// listed, and its file stays; one that keeps no changes is let go and its file stays.
TEST_F(ReviewTabs, TheLastTabClosesAListedWindowAsItsCloseButtonWould)
{
    struct Case
    {
        const char *Name;
        bool Temporary;
        bool SaveChanges;
        bool Listed;
        bool Freed;
    };
    const Case cases[] = {
        {"temporary", true, false, false, true},
        {"saved, keeps no changes", false, false, true, true},
        {"saved, keeps its changes", false, true, true, true},
    };
    for (const Case &c : cases)
    {
        WorkspaceListTesting::Reset();
        TfrmWorkspace *w = nullptr;
        const std::wstring id = L"001";
        if (c.Temporary)
            w = CreateTempWorkspaceForm(L"", L"C:\\A", false);
        else
        {
            TestSupport::WriteBytes(WorkspaceFileName(id), "[Workspace]\r\nName=Saved\r\n");
            w = CreateWorkspaceForm(L"Saved", id);
            TfrmTabs *set = CreateTabsForm(gpLeftTop, w);
            w->AddToGrid(gpLeftTop, set, 0, false);
            set->AddZivuvuru(L"", L"C:\\A", true, false, -1, false);
            set->SetActiveTab(0);
            w->SaveChanges = c.SaveChanges;
        }
        Ui::ComponentRef<TfrmWorkspace> ref(w);
        madeElsewhere.emplace_back(w);
        AddOrUpdateWorkspace(w, false, false, 1);
        const std::wstring listedId = w->WorkspaceID();
        w->Show(-1);
        ASSERT_TRUE(IsWindowVisible(w->Handle())) << c.Name;

        w->Tabs()->actCloseTabExecute();

        EXPECT_FALSE(IsWindowVisible(w->Handle())) << c.Name;
        EXPECT_EQ(FindWorkspaceItem(listedId) != nullptr, c.Listed) << c.Name;
        if (!c.Temporary)
        {
            EXPECT_TRUE(TestSupport::FileExists(WorkspaceFileName(id))) << c.Name;
        }
        WaitPastTheFree();
        EXPECT_EQ(ref.Get() == nullptr, c.Freed) << c.Name;
        if (!c.Freed && ref)
        {
            TWorkspaceItem *item = FindWorkspaceItem(listedId);
            ASSERT_NE(item, nullptr) << c.Name;
            EXPECT_EQ(item->Workspace, ref.Get()) << c.Name;
            EXPECT_FALSE(ref->IsRemoving) << c.Name;
        }
    }
}

// Past 49.7 days of uptime the tick no longer fits 32 bits: a close and a selection stamp it whole,
// or the open-folders block would take every later activity for older than its last run.
TEST_F(ReviewTabs, ClosingAndSelectingStampTheWholeTick)
{
    const uint64_t tick = 0x100002000ull;
    Rtl::SetTickSource([tick] { return tick; });
    Fill(tabs, {L"C:\\A", L"C:\\B", L"C:\\C"});
    LastZivuvuruActivation = 0;

    tabs->tbrTabs->CloseTab(tabs->tbrTabs->Tabs(2));
    EXPECT_EQ(LastZivuvuruActivation, tick);

    tabs->SetActiveTab(1);
    ASSERT_NE(tabs->CurrentZivuvuru(), nullptr);
    EXPECT_EQ(tabs->CurrentZivuvuru()->LastActive, tick);
}

// A tab's pane lives in a panel of its own: when the pane of a closed tab is freed at last, the
// panel goes too, or every tab ever closed would keep a window of its own until the window closes.
TEST_F(ReviewTabs, AClosedTabsHostPanelGoesWithItsPane)
{
    Fill(tabs, {L"C:\\A", L"C:\\B"});
    tabs->SetActiveTab(1);
    const size_t before = tabs->pnlMain->ControlCount();
    for (int i = 0; i < 3; ++i)
    {
        tabs->AddZivuvuru(L"", L"C:\\C", false, false, -1, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        tabs->tbrTabs->CloseTab(tabs->tbrTabs->Tabs(tabs->GetCount() - 1));
    }
    ASSERT_EQ(ZivuvuruPoolTesting::Schedule().Count(), 3u);

    Rtl::SetTickSource([] { return uint64_t(1) << 40; });
    FreeExpiredZivuvurus();
    for (int i = 0; i < 5; ++i)
    {
        Ui::Application().ProcessMessages();
        Sleep(10);
    }

    EXPECT_EQ(tabs->pnlMain->ControlCount(), before);
    EXPECT_EQ(Paths(tabs), L"C:\\A,C:\\B");
}

// The window's own close and activation stamp the whole tick too: the open routines and the
// open-folders block compare these stamps with those of the panes.
TEST_F(ReviewTabs, AWindowsCloseAndActivationStampTheWholeTick)
{
    const uint64_t tick = 0x100003000ull;
    Rtl::SetTickSource([tick] { return tick; });
    Fill(tabs, {L"C:\\A"});
    workspace->Show(-1);
    TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    pane->LastActive = 0;

    SendMessageW(workspace->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(pane->LastActive, tick);

    LastZivuvuruActivation = 0;
    workspace->Close();
    EXPECT_EQ(LastZivuvuruActivation, tick);
}

} // namespace
