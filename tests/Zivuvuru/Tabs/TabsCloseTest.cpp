#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>
#include <algorithm>
#include <cstdint>

#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Zivuvuru/Settings/ViewCodes.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

using TabsWindowTesting::RectText;
using TabsWindowTesting::TabsWindow;
using TabsClose = TabsWindow;

TEST_F(TabsClose, ATabClosedAndReopenedComesBackLazyAtItsIndex)
{
    Fill(tabs, {L"C:\\A", L"C:\\B", L"C:\\C", L"C:\\D", L"C:\\E"});
    tabs->SetActiveTab(3);
    TZivuvuruInstance *pane = tabs->CurrentZivuvuru();

    tabs->tbrTabs->CloseTab(tabs->tbrTabs->Tabs(3));

    EXPECT_EQ(Paths(tabs), L"C:\\A,~C:\\B,~C:\\C,C:\\E");
    ASSERT_EQ(tabs->ClosedList.size(), 1u);
    EXPECT_EQ(tabs->ClosedList[0].first, L"C:\\D");
    EXPECT_EQ(tabs->ClosedList[0].second, 3);
    EXPECT_TRUE(PaneTestAccess::IsRemoving(pane));
    EXPECT_FALSE(pane->Visible());
    EXPECT_EQ(ZivuvuruPoolTesting::Schedule().Count(), 1u);
    const int selected = tabs->ActiveTabIndex();
    tabs->actReopenClosed->Update();
    EXPECT_TRUE(tabs->actReopenClosed->Enabled());

    tabs->actReopenClosedExecute();

    EXPECT_EQ(Paths(tabs), L"C:\\A,~C:\\B,~C:\\C,~C:\\D,C:\\E");
    EXPECT_EQ(tabs->tbrTabs->Tabs(selected + 1), tabs->tbrTabs->SelectedTab()); // the same tab as before
    EXPECT_TRUE(tabs->ClosedList.empty());
    tabs->actReopenClosed->Update();
    EXPECT_FALSE(tabs->actReopenClosed->Enabled());
}

TEST_F(TabsClose, BatchClosesReopenInTheirFormerOrder)
{
    struct Case
    {
        bool OtherTabs;
        const wchar_t *Left;
    };
    const Case cases[] = {{true, L"C:\\C"}, {false, L"~C:\\A,~C:\\B,C:\\C"}};
    for (const Case &c : cases)
    {
        TfrmTabs *set = NewWorkspace()->Tabs();
        Fill(set, {L"C:\\A", L"C:\\B", L"C:\\C", L"C:\\D", L"C:\\E"});
        set->SetActiveTab(2);
        // A single close before the batch is forgotten by it (and A comes back lazy).
        set->tbrTabs->CloseTab(set->tbrTabs->Tabs(0));
        set->actReopenClosedExecute();
        set->SetActiveTab(2);

        c.OtherTabs ? set->CloseOtherTabs() : set->CloseTabsToRight();

        EXPECT_EQ(Paths(set), c.Left) << c.OtherTabs;
        set->actReopenClosedExecute();
        std::wstring restored = Paths(set);
        std::erase(restored, L'~');
        EXPECT_EQ(restored, L"C:\\A,C:\\B,C:\\C,C:\\D,C:\\E") << c.OtherTabs;
        EXPECT_EQ(set->ActiveTabIndex(), 2) << c.OtherTabs;
    }
}

TEST_F(TabsClose, ALazyTabLeavesItsPathAndNoPaneToFree)
{
    Fill(tabs, {L"C:\\A", L"C:\\B"});
    Made.clear();

    tabs->tbrTabs->CloseTab(tabs->tbrTabs->Tabs(1));

    ASSERT_EQ(tabs->ClosedList.size(), 1u);
    EXPECT_EQ(tabs->ClosedList[0].first, L"C:\\B");
    EXPECT_EQ(tabs->ClosedList[0].second, 1);
    EXPECT_EQ(ZivuvuruPoolTesting::Schedule().Count(), 0u);
    EXPECT_TRUE(Made.empty());
    EXPECT_EQ(tabs->Briges().size(), 1u);
}

TEST_F(TabsClose, ARemovedTabSelectsTheSecondOrItsLeftNeighbour)
{
    Fill(tabs, {L"C:\\A", L"C:\\B", L"C:\\C", L"C:\\D"});
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    EXPECT_EQ(TfrmTabs::TabPath(tabs->tbrTabs->SelectedTab()), L"C:\\B");
    tabs->SetActiveTab(2);
    tabs->RemoveTab(tabs->tbrTabs->Tabs(2));
    EXPECT_EQ(TfrmTabs::TabPath(tabs->tbrTabs->SelectedTab()), L"C:\\C");
    EXPECT_EQ(Paths(tabs), L"C:\\B,C:\\C");
}

TEST_F(TabsClose, TheLastTabClosesTheWindowAndASavedWorkspaceKeepsItsFile)
{
    TestSupport::TempDir config;
    const std::wstring savedFolder = ZivuvuruConfigurationFolder;
    ZivuvuruConfigurationFolder = config.Path();
    struct Case
    {
        bool Temporary;
        bool SaveChanges;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}})
    {
        TfrmWorkspace *w = nullptr;
        if (c.Temporary)
            w = NewWorkspace();
        else
        {
            w = CreateWorkspaceForm(L"Saved", L"001");
            workspaces.push_back(w);
            TfrmTabs *set = CreateTabsForm(gpLeftTop, w);
            w->AddToGrid(gpLeftTop, set, 0, false);
            w->SetSaveChanges(c.SaveChanges);
            TestSupport::WriteBytes(WorkspaceFileName(L"001"), "[Workspace]\r\n");
        }
        TfrmTabs *set = w->Tabs();
        Fill(set, {L"C:\\A"});
        w->Show();
        ASSERT_TRUE(IsWindowVisible(w->Handle()));

        set->tbrTabs->CloseTab(set->tbrTabs->Tabs(0));

        // The window goes; a regular workspace's file stays as it was last saved.
        EXPECT_TRUE(w->IsRemoving()) << c.Temporary << c.SaveChanges;
        EXPECT_FALSE(IsWindowVisible(w->Handle())) << c.Temporary << c.SaveChanges;
        EXPECT_FALSE(w->IsUpdating());
        if (!c.Temporary)
        {
            EXPECT_TRUE(TestSupport::FileExists(WorkspaceFileName(L"001"))) << c.SaveChanges;
        }
    }
    ZivuvuruConfigurationFolder = savedFolder;
}

TEST_F(TabsClose, ClosingTheSplitOffTabSetGivesTheRoomBack)
{
    struct Case
    {
        bool Vertical;
        DWORD Major;
    };
    for (const Case c : {Case{false, 6}, Case{false, 10}, Case{true, 6}, Case{true, 10}})
    {
        ZivuvuruCommonTesting::SetWindowsVersion(c.Major, 0);
        TfrmWorkspace *w = NewWorkspace();
        Fill(w->Tabs(), {L"C:\\A"});
        c.Vertical ? w->Tabs()->VerticalSplit(nullptr, L"C:\\B") : w->Tabs()->HorisontalSplit(nullptr, L"C:\\B");
        TfrmTabs *added = w->TabsAt(c.Vertical ? gpRightTop : gpLeftBottom);
        ASSERT_NE(added, nullptr);
        ASSERT_NE(RectText(Normal(w)), RectText(Start));

        added->CloseAllTabs();

        EXPECT_EQ(RectText(Normal(w)), RectText(Start)) << c.Vertical << " " << c.Major;
        EXPECT_EQ(w->PanelsCount(), 1);
        EXPECT_EQ(w->ActiveTabs(), w->Tabs());
        EXPECT_FALSE(w->IsRemoving());
    }
}

TEST_F(TabsClose, MovingToANewWorkspaceShowsATemporaryWindowWithTheTab)
{
    Fill(tabs, {L"C:\\A", L"C:\\B"});
    tabs->actMoveToNew->Update();
    EXPECT_TRUE(tabs->actMoveToNew->Enabled());

    tabs->actMoveToNewExecute();

    madeElsewhere.emplace_back(CurrentWorkspace);
    TfrmWorkspace *made = CurrentWorkspace;
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made, workspace);
    EXPECT_TRUE(made->IsTemporary());
    EXPECT_TRUE(IsWindowVisible(made->Handle()));
    EXPECT_NE(FindWorkspaceItem(made->WorkspaceID()), nullptr);
    EXPECT_EQ(Paths(made->Tabs()), L"C:\\A");
    EXPECT_EQ(Paths(tabs), L"C:\\B");
}

} // namespace

namespace
{

// A window within 20 pixels of its work area is maximized by a growing split, and the close that
// gives the room back restores it.
TEST_F(TabsClose, AWindowTheSplitMaximizedIsRestoredByTheClose)
{
    TfrmWorkspace *w = NewWorkspace();
    Fill(w->Tabs(), {L"C:\\A"});
    // A new window is centred as it first shows; the size that fills the screen is set after.
    w->Show(-1);
    XWindow::SetWindowPlacementQoz(w->Handle(), RECT{0, 0, 985, 690});
    ASSERT_FALSE(IsZoomed(w->Handle()));

    w->Tabs()->VerticalSplit(nullptr, L"C:\\B");

    EXPECT_TRUE(IsZoomed(w->Handle()));
    EXPECT_TRUE(WorkspaceTestAccess::SplitMemory(w).MaximizedAutomatic);
    w->TabsAt(gpRightTop)->CloseAllTabs();
    EXPECT_FALSE(IsZoomed(w->Handle()));
    EXPECT_FALSE(WorkspaceTestAccess::SplitMemory(w).MaximizedAutomatic);
    EXPECT_EQ(RectText(Normal(w)), L"0,0,985,690");
}

} // namespace

namespace
{

// The selected tab's host panel is the one the cell shows: visible, above every other panel of the
// cell, and holding its visible pane.
void ExpectSelectedHostShows(TfrmTabs *set, const std::wstring &step)
{
    const std::string what = Rtl::ToUtf8(step);
    TTabZivuvuruBrige *brige = set->Brige(set->ActiveTabIndex());
    ASSERT_NE(brige, nullptr) << what;
    ASSERT_NE(brige->Panel, nullptr) << what;
    ASSERT_NE(brige->ZivuvuruInstance, nullptr) << what;
    HWND host = brige->Panel->Handle();
    EXPECT_TRUE(IsWindowVisible(host)) << what;
    EXPECT_TRUE(IsWindowVisible(brige->ZivuvuruInstance->Handle())) << what;
    EXPECT_EQ(GetParent(host), set->pnlMain->Handle()) << what;
    HWND top = GetWindow(set->pnlMain->Handle(), GW_CHILD);
    while (top && !IsWindowVisible(top))
        top = GetWindow(top, GW_HWNDNEXT);
    EXPECT_EQ(top, host) << what;
    int shown = 0;
    for (HWND child = GetWindow(set->pnlMain->Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        shown += IsWindowVisible(child) ? 1 : 0;
    EXPECT_EQ(shown, 1) << what;
}

TEST_F(TabsClose, AfterACloseMoveOrSplitTheSelectedTabShowsItsOwnHost)
{
    struct Case
    {
        const wchar_t *Name;
        std::vector<std::wstring> Paths;
        std::function<void(TfrmTabs *)> Steps;
        TGridPosition NewCell; // the cell a split fills, gpInvalid for none
    };
    const Case cases[] = {
        {L"next tab, then close",
         {L"C:\\A", L"C:\\B", L"C:\\C"},
         [](TfrmTabs *set) {
             set->actSelectNextTab->Execute();
             set->actCloseTab->Execute();
         },
         gpInvalid},
        {L"second tab split off",
         {L"C:\\A", L"C:\\B"},
         [](TfrmTabs *set) {
             set->SetActiveTab(1);
             set->actVertSplit->Execute();
         },
         gpRightTop},
        {L"second tab split off below",
         {L"C:\\A", L"C:\\B", L"C:\\C"},
         [](TfrmTabs *set) {
             set->SetActiveTab(1);
             set->actHorSplit->Execute();
         },
         gpLeftBottom},
        {L"closed by the bar",
         {L"C:\\A", L"C:\\B", L"C:\\C"},
         [](TfrmTabs *set) {
             set->SetActiveTab(2);
             set->tbrTabs->CloseTab(set->tbrTabs->Tabs(2));
         },
         gpInvalid},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = NewWorkspace();
        Fill(w->Tabs(), c.Paths);
        w->Show(-1);
        Ui::Application().ProcessMessages();

        c.Steps(w->Tabs());
        Ui::Application().ProcessMessages();

        EXPECT_EQ(w->Tabs()->GetCount(), static_cast<int>(c.Paths.size()) - 1) << Rtl::ToUtf8(c.Name);
        ExpectSelectedHostShows(w->Tabs(), c.Name);
        if (c.NewCell != gpInvalid)
        {
            ASSERT_NE(w->TabsAt(c.NewCell), nullptr) << Rtl::ToUtf8(c.Name);
            ExpectSelectedHostShows(w->TabsAt(c.NewCell), std::wstring(c.Name) + L" (new cell)");
        }
    }
}

} // namespace

// Splits and closes on listed workspace windows with their real lifecycle: the room a split took is
// given back whatever cell closes, the last tab of a window closes it as its close button would,
// and the activity stamps keep the whole 64-bit tick.
namespace
{

using TabsWindowTesting::TabsWindow;

class ReviewTabs : public TabsWindow
{
  protected:
    void SetUp() override
    {
        TabsWindow::SetUp();
        WorkspaceTestAccess::FreeDelayMs() = 60;
    }
    void TearDown() override
    {
        Rtl::SetTickSource(nullptr);
        LastZivuvuruActivation = 0;
        WorkspaceTestAccess::FreeDelayMs() = 15000;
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
        const uint64_t until = GetTickCount64() + 5 * WorkspaceTestAccess::FreeDelayMs();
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
            TfrmTabs *from = w->TabsAt(s.From);
            ASSERT_NE(from, nullptr) << c.Name;
            TTabZivuvuruBrige *made =
                s.Vertical ? from->VerticalSplit(nullptr, L"C:\\S") : from->HorisontalSplit(nullptr, L"C:\\S");
            ASSERT_NE(made, nullptr) << c.Name;
            // The new pane is the current one of the cell it went to, its tab selected.
            TfrmTabs *to = TabsOf(made);
            ASSERT_NE(to, from) << c.Name;
            EXPECT_EQ(to->CurrentZivuvuru(), made->ZivuvuruInstance) << c.Name;
            EXPECT_EQ(to->tbrTabs->SelectedTab(), made->Tab) << c.Name;
            EXPECT_EQ(w->ActiveTabs(), to) << c.Name;
            EXPECT_FALSE(w->IsSplitting()) << c.Name;
        }
        const SIZE start = SizeOf(Start);
        for (const Close &close : c.Closes)
        {
            TfrmTabs *set = w->TabsAt(close.Cell);
            ASSERT_TRUE(set && set->GetCount() == 1) << c.Name << " " << close.After;

            set->CloseAllTabs();

            const std::string after = Occupancy(w);
            EXPECT_EQ(after, close.After) << c.Name;
            EXPECT_EQ(w->PanelsCount(), static_cast<int>(std::count(after.begin(), after.end(), '1'))) << c.Name;
            ASSERT_NE(w->ActiveTabs(), nullptr) << c.Name;
            EXPECT_GT(w->ActiveTabs()->GetCount(), 0) << c.Name << " " << close.After;
            const SIZE now = SizeOf(Normal(w));
            EXPECT_EQ(now.cx == start.cx, close.StartWidth) << c.Name << " " << close.After << " " << now.cx;
            EXPECT_EQ(now.cy == start.cy, close.StartHeight) << c.Name << " " << close.After << " " << now.cy;
            EXPECT_FALSE(w->IsRemoving()) << c.Name;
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
            w->SetSaveChanges(c.SaveChanges);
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
            EXPECT_FALSE(ref->IsRemoving()) << c.Name;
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
    EXPECT_EQ(tabs->CurrentZivuvuru()->LastActive(), tick);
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
    PaneTestAccess::SetLastActive(pane, 0);

    SendMessageW(workspace->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(pane->LastActive(), tick);

    LastZivuvuruActivation = 0;
    workspace->Close();
    EXPECT_EQ(LastZivuvuruActivation, tick);
}

} // namespace
