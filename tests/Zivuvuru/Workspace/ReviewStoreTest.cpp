// The workspace routines and the idle pass together with the real window, its lifecycle and the open
// routines: the spare workspace, showing stored workspaces, shutdown.
#include "tests/Zivuvuru/WorkspaceStoreFixture.h"

#include "Common/Globals.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Tabs/JvTabBar.h"

namespace
{

using namespace WorkspaceStoreTests;

// Starts each test without a spare workspace, so that a spare seen later was built by the test's
// own idle pass.
class ReviewStore : public IdlePassFixture
{
  protected:
    ReviewStore()
    {
        tick = 70'000'000;
    }
    void SetUp() override
    {
        IdlePassFixture::SetUp();
        DropPregeneratedWorkspace();
    }
    // A stored workspace with one tab, last opened today.
    void Stored(const std::wstring &id, const std::wstring &name, bool maximized, bool autoLoad)
    {
        // Writes the file and nothing else; the workspace enters the list when the list reads the
        // folder. LastTimeOpen is not set here, because WriteWorkspaceFile stamps the current time
        // itself.
        TWorkspaceSnapshot s;
        s.Name = name;
        s.HasBounds = true;
        s.Left = 100;
        s.Top = 120;
        s.Width = 800;
        s.Height = 600;
        s.Maximized = maximized;
        s.AutoLoad = autoLoad;
        s.SaveChanges = true;
        s.Cells[0].Tabs.push_back({L"T", L"C:\\T"});
        EXPECT_TRUE(WriteWorkspaceFile(File(id), s));
    }
};

// IdlePass returns true when the message loop may wait and false when it should call again at
// once. While panes cannot be made, it has to return true although the pool is still empty.
TEST_F(ReviewStore, AnIdleEventAsksForTheNextAtOnceOnlyWhileSparePanesCanBeMade)
{
    // Pane making fails: the loop must wait for a message instead of spinning on the failure.
    EXPECT_TRUE(ZivuvuruPoolTesting::IdlePass());
    EXPECT_TRUE(ZivuvuruPoolTesting::IdlePass());
    EXPECT_TRUE(ZivuvuruPool.empty());

    makeSpares = true;
    // The first two passes ask for another one at once; the third and fourth report that nothing
    // is left to do, with the pool at its full size.
    const bool expected[] = {false, false, true, true};
    for (size_t pass = 0; pass < std::size(expected); ++pass)
        EXPECT_EQ(ZivuvuruPoolTesting::IdlePass(), expected[pass]) << "pass " << pass + 1;
    EXPECT_EQ(ZivuvuruPool.size(), ZivuvuruPoolSize);
}

// Follows one spare from the idle pass that builds it, through CreateNewTempWorkspace, which must
// hand out that same window, to the next idle pass, which must build a different one.
TEST_F(ReviewStore, TheSpareBuiltAtIdleIsTheNextNewTemporaryWorkspace)
{
    ZivuvuruPoolTesting::IdlePass();
    Ui::ComponentRef<TfrmWorkspace> spare = PregeneratedTempWorkspace;
    ASSERT_TRUE(spare);
    EXPECT_TRUE(spare->IsTemporary());
    EXPECT_FALSE(IsWindowVisible(spare->Handle()));
    // Not a workspace of the list until it is taken.
    EXPECT_EQ(FindWorkspaceItem(spare->WorkspaceID()), nullptr);
    EXPECT_EQ(TemporaryWorkspaceCount, 0);

    TfrmWorkspace *taken = CreateNewTempWorkspace(L"C:\\Data", -1, false);

    // The reference was taken before the call, so this shows that the spare itself was used and no
    // second window was built.
    EXPECT_EQ(taken, spare.Get());
    EXPECT_EQ(PregeneratedTempWorkspace, nullptr);
    EXPECT_FALSE(logCapture.Contains(L"empty fields"));
    ASSERT_NE(FindWorkspaceItem(taken->WorkspaceID()), nullptr);
    EXPECT_EQ(FindWorkspaceItem(taken->WorkspaceID())->Workspace, taken);
    // The spare did not count while it was waiting, so the first one taken gets index 1 and brings
    // the count to 1.
    EXPECT_EQ(FindWorkspaceItem(taken->WorkspaceID())->Index, 1);
    EXPECT_EQ(TemporaryWorkspaceCount, 1);
    EXPECT_EQ(CurrentWorkspace, taken);
    ASSERT_NE(taken->Grid[gpLeftTop], nullptr);
    ASSERT_NE(taken->Grid[gpLeftTop]->CurrentZivuvuru(), nullptr);
    EXPECT_EQ(taken->Grid[gpLeftTop]->CurrentZivuvuru()->Path(), L"C:\\Data");

    // The next idle event builds the next spare.
    ZivuvuruPoolTesting::IdlePass();
    ASSERT_NE(PregeneratedTempWorkspace, nullptr);
    EXPECT_NE(PregeneratedTempWorkspace, taken);
    EXPECT_NE(PregeneratedTempWorkspace->WorkspaceID(), taken->WorkspaceID());
}

// Two workspaces are marked for loading at start, one of them maximized, and the third is not. The
// third must stay unloaded until it is asked for by name.
TEST_F(ReviewStore, AutoLoadWorkspacesStartAsTheyWereSavedAndNamesIgnoreCase)
{
    Stored(L"001", L"Projects", true, true);
    Stored(L"002", L"Music", false, true);
    Stored(L"003", L"Later", false, false);

    ASSERT_TRUE(WorkspaceServices().ShowAutoLoadWorkspaces());

    TfrmWorkspace *projects = FindWorkspaceItem(L"001")->Workspace;
    TfrmWorkspace *music = FindWorkspaceItem(L"002")->Workspace;
    ASSERT_NE(projects, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(IsWindowVisible(projects->Handle()));
    EXPECT_TRUE(IsZoomed(projects->Handle()));
    EXPECT_TRUE(IsWindowVisible(music->Handle()));
    EXPECT_FALSE(IsZoomed(music->Handle()));
    EXPECT_EQ(FindWorkspaceItem(L"003")->Workspace, nullptr);

    // Every letter differs in case from the stored "Later", so only a comparison that ignores case
    // can find it.
    EXPECT_TRUE(ShowWorkspace(L"lATER", -1));
    TfrmWorkspace *later = FindWorkspaceItem(L"003")->Workspace;
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(IsWindowVisible(later->Handle()));
    EXPECT_FALSE(ShowWorkspace(L"Nowhere", -1));
    EXPECT_TRUE(logCapture.Contains(L"Workspace was not found"));
}

// Sets up five windows in different states: a listed one, a closed regular one, an open and a
// closed temporary one, and the spare. The shutdown must free the open ones and the spare at once
// and leave the two closed ones alone, since their own delayed free is still to come.
TEST_F(ReviewStore, ShutdownFreesTheListedWindowsAndLeavesClosedOnesToTheirDelayedFree)
{
    Stored(L"001", L"Kept", false, false);
    Stored(L"002", L"Closed", false, false);
    ShowWorkspace(L"Kept", -1);
    ShowWorkspace(L"Closed", -1);
    Ui::ComponentRef<TfrmWorkspace> kept = FindWorkspaceItem(L"001")->Workspace;
    Ui::ComponentRef<TfrmWorkspace> closedRegular = FindWorkspaceItem(L"002")->Workspace;
    // Stored writes SaveChanges as set, and with it Close would only hide the window and keep it
    // loaded. Cleared, Close takes the window off its item and leaves it to the delayed free.
    closedRegular->SaveChanges = false;
    Ui::ComponentRef<TfrmWorkspace> openTemp = CreateNewTempWorkspace(L"C:\\Y", -1, false);
    openTemp->Show(-1);
    Ui::ComponentRef<TfrmWorkspace> closedTemp = CreateNewTempWorkspace(L"C:\\X", -1, false);
    closedTemp->Show(-1);
    // Comes after both temporary workspaces are made, because CreateNewTempWorkspace would
    // otherwise take the spare that this test wants to see freed.
    ZivuvuruPoolTesting::IdlePass();
    Ui::ComponentRef<TfrmWorkspace> spare = PregeneratedTempWorkspace;
    ASSERT_TRUE(kept && closedRegular && closedTemp && spare);

    closedRegular->Close();
    closedTemp->Close();
    ASSERT_TRUE(closedRegular && closedTemp); // hidden, freed 15 s later
    // A regular workspace keeps its item without a window, while a temporary one leaves the list
    // altogether.
    EXPECT_EQ(FindWorkspaceItem(L"002")->Workspace, nullptr);
    EXPECT_EQ(FindWorkspaceItem(closedTemp->WorkspaceID()), nullptr);

    IsProgramTerminated = true;
    FreeAllWorkspaces();

    EXPECT_FALSE(kept);
    EXPECT_FALSE(openTemp);
    EXPECT_FALSE(spare);
    EXPECT_EQ(CurrentWorkspace, nullptr);
    EXPECT_EQ(TemporaryWorkspaceCount, 0);
    EXPECT_TRUE(GetWorkspaces()->empty());
    // The delayed frees still pending find their windows, and only them.
    ASSERT_TRUE(closedRegular && closedTemp);
    for (Ui::ComponentRef<TfrmWorkspace> *ref : {&closedRegular, &closedTemp})
    {
        // FreeAndNil clears the pointer it is given, so it gets a local copy. The reference then
        // has to turn empty by itself, because its component is gone.
        TfrmWorkspace *w = ref->Get();
        Ui::FreeAndNil(w);
        EXPECT_FALSE(*ref);
    }
    // Nothing of the stored files was removed by the shutdown.
    EXPECT_TRUE(Exists(File(L"001")));
    EXPECT_TRUE(Exists(File(L"002")));
}

TEST_F(ReviewStore, AMaximizedWorkspaceClosedAndShownAgainIsMaximizedAgain)
{
    Stored(L"001", L"Projects", true, false);
    ASSERT_TRUE(ShowWorkspace(L"Projects", -1));
    TfrmWorkspace *w = FindWorkspaceItem(L"001")->Workspace;
    ASSERT_TRUE(IsZoomed(w->Handle()));

    w->Close(); // saved and hidden: it stays loaded
    ASSERT_EQ(FindWorkspaceItem(L"001")->Workspace, w);
    EXPECT_FALSE(IsWindowVisible(w->Handle()));
    // The item still holds the hidden window, so this shows the same one again instead of loading
    // the file, and the pointer stays good for the checks below.
    ASSERT_TRUE(ShowWorkspace(L"Projects", -1));

    EXPECT_TRUE(IsWindowVisible(w->Handle()));
    EXPECT_TRUE(IsZoomed(w->Handle()));
    TWorkspaceSnapshot s;
    ASSERT_TRUE(ReadWorkspaceFile(File(L"001"), s));
    // Close saved the workspace, so the file must carry the maximized state as well, not just the
    // window in memory.
    EXPECT_TRUE(s.Maximized);
}

} // namespace

namespace
{

// Closing the only tab hides the window and leaves it to the delayed free, though the workspace
// saves its changes. Saving at that moment would write a workspace without tabs over the stored
// one.
TEST_F(ReviewStore, ClosingTheLastTabOfASavedWorkspaceKeepsItsFileAndListing)
{
    Stored(L"001", L"Projects", false, false);
    ASSERT_TRUE(ShowWorkspace(L"Projects", -1));
    Ui::ComponentRef<TfrmWorkspace> w = FindWorkspaceItem(L"001")->Workspace;
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->SaveChanges);
    TfrmTabs *tabs = w->Grid[gpLeftTop];
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetCount(), 1);

    tabs->tbrTabs->CloseTab(tabs->tbrTabs->Tabs(0));

    // The window is held by a reference, as its free is already due; it must still exist here,
    // because no time was given for the delay to run out.
    ASSERT_TRUE(w);
    EXPECT_FALSE(IsWindowVisible(w->Handle()));
    // Only deleting the workspace on purpose removes it.
    EXPECT_TRUE(Exists(File(L"001")));
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    TWorkspaceSnapshot s;
    ASSERT_TRUE(ReadWorkspaceFile(File(L"001"), s));
    // The tab just closed is still in the file: the last save before the closing counts.
    EXPECT_EQ(s.Cells[0].Tabs, (std::vector<TWorkspaceTab>{{L"T", L"C:\\T"}}));
}

} // namespace

namespace
{

// ShowLeftPane is the stored wish and the panel's Visible is what shows now. They differ for the
// first file, where the wish is true but the panel stays hidden, so a loader must not derive one
// from the other.
TEST_F(ReviewStore, ALoadedWorkspaceKeepsItsLeftPaneAsItsFileSays)
{
    for (const bool shown : {true, false})
    {
        TWorkspaceSnapshot s;
        s.Name = shown ? L"With" : L"Without";
        s.ShowLeftPane = shown;
        s.WidthFavorites = 180;
        s.Cells[0].Tabs.push_back({L"T", L"C:\\T"});
        const std::wstring id = shown ? L"001" : L"002";
        ASSERT_TRUE(WriteWorkspaceFile(File(id), s));
        TfrmWorkspace *w = LoadWorkspace(id);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->pnlLeftMenu, nullptr);
        EXPECT_EQ(w->ShowLeftPane, shown);
        EXPECT_FALSE(w->pnlLeftMenu->Visible()); // no sections to show yet
        // The stored width is applied even while the panel is hidden, so it is right when the
        // panel appears.
        EXPECT_EQ(w->pnlLeftMenu->Width(), 180);
    }
}

} // namespace
