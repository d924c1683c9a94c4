#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"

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
    EXPECT_TRUE(pane->IsRemoving);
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
            w->SaveChanges = c.SaveChanges;
            TestSupport::WriteBytes(WorkspaceFileName(L"001"), "[Workspace]\r\n");
        }
        TfrmTabs *set = w->Tabs();
        Fill(set, {L"C:\\A"});
        w->Show();
        ASSERT_TRUE(IsWindowVisible(w->Handle()));

        set->tbrTabs->CloseTab(set->tbrTabs->Tabs(0));

        // The window goes; a regular workspace's file stays as it was last saved.
        EXPECT_TRUE(w->IsRemoving) << c.Temporary << c.SaveChanges;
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
        TfrmTabs *added = w->Grid[c.Vertical ? gpRightTop : gpLeftBottom];
        ASSERT_NE(added, nullptr);
        ASSERT_NE(RectText(Normal(w)), RectText(Start));

        added->CloseAllTabs();

        EXPECT_EQ(RectText(Normal(w)), RectText(Start)) << c.Vertical << " " << c.Major;
        EXPECT_EQ(w->PanelsCount, 1);
        EXPECT_EQ(w->ActiveTabs(), w->Tabs());
        EXPECT_FALSE(w->IsRemoving);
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
    EXPECT_TRUE(w->IsMaximizedAutomatic);
    w->Grid[gpRightTop]->CloseAllTabs();
    EXPECT_FALSE(IsZoomed(w->Handle()));
    EXPECT_FALSE(w->IsMaximizedAutomatic);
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
            ASSERT_NE(w->Grid[c.NewCell], nullptr) << Rtl::ToUtf8(c.Name);
            ExpectSelectedHostShows(w->Grid[c.NewCell], std::wstring(c.Name) + L" (new cell)");
        }
    }
}

} // namespace
