/*
 * Drives the routines that save, load, list, show, clone, convert and remove workspaces, using
 * real windows and workspace files, and checks that file, list and window agree. The first group
 * of tests mostly builds windows by hand, writes them with SaveWorkspace and reads the result back
 * as a snapshot or as a newly loaded window. The later group writes snapshots to disk first and
 * goes on through showing, closing, the idle pass and shutdown. The workspace ID ties the three
 * sides together: it gives the file its name and finds the list item. List, current workspace,
 * counter of temporary windows and spare window are global, so the order of calls within a test
 * matters.
 */
#include "tests/Zivuvuru/WorkspaceStoreFixture.h"

#include "Common/Monitors.h"
#include "Platform/Runtime/Strings.h"
#include "Common/Globals.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

// Lets a failed comparison of tab lists print captions and paths instead of raw bytes. GoogleTest
// finds it by argument-dependent lookup through TWorkspaceTab, so it has to stay outside the
// unnamed namespace below.
void PrintTo(const TWorkspaceTab &tab, std::ostream *os)
{
    *os << "{" << testing::PrintToString(tab.Caption) << ", " << testing::PrintToString(tab.Path) << "}";
}

namespace
{

using namespace WorkspaceStoreTests;

// Adds a fully populated window and a reader for saved files to the shared fixture. Tests that
// only need a window with an ID take the plain Window() and set the few flags they are about.
class WorkspaceStore : public StoreFixture
{
  protected:
    // A regular workspace shown once, three cells: LeftTop with a bound pane and a lazy tab,
    // LeftBottom with one lazy tab, RightTop (active) with a lazy and a bound tab, the bound one
    // selected.
    TfrmWorkspace *ThreeCells(const std::wstring &id)
    {
        TfrmWorkspace *w = Window(L"Projects", id);
        // The three proportions differ on purpose: if a save or a load swapped two of them, the
        // comparisons would fail.
        WorkspaceTestAccess::WidthProportionTop(w) = 40;
        WorkspaceTestAccess::WidthProportionBottom(w) = 65;
        WorkspaceTestAccess::HeightProportion(w) = 30;
        w->SetIconIndex(7);
        w->SetAutoLoad(true);
        w->SetSaveChanges(true);
        w->LeftPane().SetShowTree(true);
        // Its left pane shows, as that of a loaded window whose file says so: the cells share the rest.
        w->LeftPane().SetLeftPaneShown(w->ShowLeftPane(), 150);
        // Kept where it is put, as a loaded workspace is: a new window is centred when first shown.
        w->SetPosition(Ui::TPosition::poDesigned);
        w->SetBounds(100, 120, 1000, 700);
        // The flag in each tab tells whether it gets its pane now (true) or stays lazy (false).
        // The last argument is the index of the selected tab: 1 in the right cell selects "Src",
        // which comes back as ActiveTab 1.
        Cell(w, gpLeftTop, 400, {{L"Win", L"C:\\Windows", true}, {L"Data", L"D:\\Data", false}}, 0);
        Cell(w, gpLeftBottom, 400, {{L"Music", L"E:\\Music", false}}, 0);
        TfrmTabs *rightTop = Cell(w, gpRightTop, 590, {{L"Lazy", L"F:\\Lazy", false}, {L"Src", L"G:\\Src", true}}, 1);
        w->SetActiveTabs(rightTop);
        // SaveWorkspace skips a window that was never shown. This helper does not show the window,
        // so the flag is set by hand, or the saves in the tests would write nothing.
        WorkspaceTestAccess::WasVisible(w) = true;
        return w;
    }
    // Uses EXPECT because ASSERT macros return without a value and so do not compile in a function
    // that returns one. After a failed read the test therefore goes on with whatever the snapshot
    // holds.
    TWorkspaceSnapshot Saved(const std::wstring &id)
    {
        TWorkspaceSnapshot s;
        EXPECT_TRUE(ReadWorkspaceFile(File(id), s));
        return s;
    }
};

TEST_F(WorkspaceStore, AThreeCellWindowSavedMaximizedLoadsBackAsItWas)
{
    TfrmWorkspace *w = ThreeCells(L"001");
    // The pane is kept to compare its current caption and path with the file further down. The
    // path given when the tab was made is not what a bound tab is saved with.
    TZivuvuruInstance *bound = w->TabsAt(gpLeftTop)->Brige(0)->ZivuvuruInstance;
    ASSERT_NE(bound, nullptr);
    // TfrmWorkspace has its own Show, which takes a number and hides the inherited one. The
    // qualified name reaches the plain form's Show, so the window appears without the workspace's
    // own showing logic.
    w->Ui::TForm::Show();
    ShowWindow(w->Handle(), SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(w->Handle()));

    // Not forced: the save goes through because ThreeCells switched SaveChanges on.
    SaveWorkspace(L"Projects", L"001", w, false);

    const TWorkspaceSnapshot s = Saved(L"001");
    EXPECT_EQ(s.Name, L"Projects");
    EXPECT_EQ(s.WidthProportionTop, 40);
    EXPECT_EQ(s.WidthProportionBottom, 65);
    EXPECT_EQ(s.HeightProportion, 30);
    EXPECT_TRUE(s.Maximized);
    // The restored bounds, not the maximized ones.
    EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Width, s.Height}), (std::vector<int>{100, 120, 1000, 700}));
    EXPECT_EQ(s.IconIndex, 7);
    EXPECT_TRUE(s.AutoLoad);
    EXPECT_TRUE(s.SaveChanges);
    EXPECT_TRUE(s.ShowTree);
    EXPECT_EQ(s.LastTimeOpen, today);
    // A bound tab is written as its pane shows it now, a lazy one as it was given.
    EXPECT_EQ(s.Cells[0].Tabs,
              (std::vector<TWorkspaceTab>{{bound->CaptionTab(), bound->Path()}, {L"Data", L"D:\\Data"}}));

    // Cells are stored in the order LeftTop, LeftBottom, RightTop, RightBottom, so index 3 is the
    // cell this window does not have.
    EXPECT_EQ(s.Cells[1].Tabs, (std::vector<TWorkspaceTab>{{L"Music", L"E:\\Music"}}));
    EXPECT_TRUE(s.Cells[3].Tabs.empty());
    EXPECT_EQ(s.Cells[2].Tabs, (std::vector<TWorkspaceTab>{{L"Lazy", L"F:\\Lazy"}, {L"Src", L"G:\\Src"}}));
    EXPECT_EQ((std::vector<bool>{s.Cells[0].IsActive, s.Cells[1].IsActive, s.Cells[2].IsActive}),
              (std::vector<bool>{false, false, true}));
    EXPECT_EQ(s.Cells[2].ActiveTab, 1);
    EXPECT_EQ(s.Cells[0].ActiveTab, 0);

    // A fresh process: the list and the window are gone, the file stays.
    Ui::FreeAndNil(w);
    // The list is global and outlives the window. After the reset, FindWorkspaceItem has only the
    // file to make the item from, which is what the rest of the test depends on.
    WorkspaceListTesting::Reset();
    TWorkspaceItem *item = FindWorkspaceItem(L"001");
    ASSERT_NE(item, nullptr);
    // Loading builds the window and links it to its item but leaves it hidden. Showing it is a
    // separate step.
    TfrmWorkspace *loaded = LoadWorkspace(L"001");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(item->Workspace, loaded);
    EXPECT_FALSE(IsWindowVisible(loaded->Handle()));
    EXPECT_EQ(loaded->WorkSpaceName(), L"Projects");
    EXPECT_EQ(WorkspaceTestAccess::WidthProportionTop(loaded), 40);
    EXPECT_EQ(WorkspaceTestAccess::HeightProportion(loaded), 30);
    EXPECT_EQ(loaded->IconIndex(), 7);
    RECT normal{};
    ASSERT_TRUE(XWindow::GetWindowPlacementQoz(loaded->Handle(), normal));
    // This rectangle holds edges, not sizes: right is 100 + 1000 = 1100 and bottom is 120 + 700 =
    // 820.
    EXPECT_EQ((std::vector<long>{normal.left, normal.top, normal.right, normal.bottom}),
              (std::vector<long>{100, 120, 1100, 820}));
    ASSERT_NE(loaded->TabsAt(gpRightTop), nullptr);
    EXPECT_EQ(loaded->ActiveTabs(), loaded->TabsAt(gpRightTop));
    EXPECT_EQ(loaded->TabsAt(gpRightTop)->ActiveTabIndex(), 1);
    EXPECT_EQ(loaded->TabsAt(gpLeftTop)->GetCount(), 2);
    EXPECT_EQ(loaded->TabsAt(gpLeftBottom)->GetCount(), 1);
    // An absent cell and a cell without tabs are both accepted here. The pointer is tested first
    // because TabsAt may return null.
    EXPECT_EQ(loaded->TabsAt(gpRightBottom) && loaded->TabsAt(gpRightBottom)->GetCount() > 0, false);
    // Tabs not selected wait for their panes.
    EXPECT_EQ(loaded->TabsAt(gpLeftTop)->Brige(1)->ZivuvuruInstance, nullptr);
    EXPECT_EQ(loaded->TabsAt(gpLeftTop)->Brige(1)->InitPath, L"D:\\Data");
    // LoadWorkspace alone leaves this flag unset, so an item with a window is not the same as a
    // workspace that counts as loaded.
    EXPECT_FALSE(loaded->WorkspaceLoaded());

    // Maximized once shown.
    ShowWorkspace(item, -1);
    EXPECT_EQ(item->Workspace, loaded);
    EXPECT_TRUE(IsWindowVisible(loaded->Handle()));
    EXPECT_TRUE(IsZoomed(loaded->Handle()));

    // Saved again without a change of its own, the file says the same.
    WorkspaceTestAccess::WasVisible(loaded) = true;
    TWorkspaceSnapshot before = Saved(L"001");
    SaveWorkspace(L"Projects", L"001", loaded, true);
    TWorkspaceSnapshot after = Saved(L"001");
    EXPECT_EQ(after, before);
}

TEST_F(WorkspaceStore, ARestoredWindowWritesNoMaximizedKey)
{
    TfrmWorkspace *w = ThreeCells(L"001");
    // The window is not maximized here, so its current bounds and its restored bounds are the
    // same, and the expected numbers match those of the maximized case.
    SaveWorkspace(L"Projects", L"001", w, false);
    const TWorkspaceSnapshot s = Saved(L"001");
    EXPECT_FALSE(s.Maximized);
    EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Width, s.Height}), (std::vector<int>{100, 120, 1000, 700}));
}

TEST_F(WorkspaceStore, StoredBoundsOnAMonitorNoLongerPresentLandOnAPresentOne)
{
    TWorkspaceSnapshot s;
    s.Name = L"Away";
    s.HasBounds = true;
    s.Left = 5000; // a third monitor that is gone
    s.Top = 200;
    s.Width = 800;
    s.Height = 600;
    s.Cells[0].Tabs = {{L"C", L"C:\\"}};
    ASSERT_TRUE(WriteWorkspaceFile(File(L"004"), s));

    TfrmWorkspace *w = LoadWorkspace(L"004");
    ASSERT_NE(w, nullptr);
    const RECT r = w->BoundsRect();
    // Only the position may change. The stored size of 800 by 600 has to survive the move to
    // another monitor.
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    // Inside the second monitor's work area (Windows 10 and later: with its invisible border).
    EXPECT_GE(r.left, screen.Monitors[1].Work.left - 7);
    EXPECT_LE(r.right, screen.Monitors[1].Work.right + 7);
    // No allowance at the top: the invisible resize border lies at the left, right and bottom of a
    // window, not above it.
    EXPECT_GE(r.top, screen.Monitors[1].Work.top);
    EXPECT_LE(r.bottom, screen.Monitors[1].Work.bottom + 7);
    EXPECT_FALSE(IsWindowVisible(w->Handle()));
}

TEST_F(WorkspaceStore, ACellWithACountButNoTabSectionsGetsThatManyEmptyLazyTabs)
{
    // Written as raw bytes, with a UTF-8 mark and CRLF line ends, because a snapshot carries its
    // tabs as a list, while here a count of 2 has to stand without them. The escape \xBF ends only
    // because "[" is not a hex digit; text starting with a digit or a letter from A to F would be
    // read as part of it.
    TestSupport::WriteBytes(File(L"003"), "\xEF\xBB\xBF[Settings]\r\nName=Bare\r\n[LeftTop]\r\nCount=2\r\n"
                                          "[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
    TfrmWorkspace *w = LoadWorkspace(L"003");
    ASSERT_NE(w, nullptr);
    TfrmTabs *tabs = w->TabsAt(gpLeftTop);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetCount(), 2);
    EXPECT_EQ(tabs->Brige(0)->InitPath, L"");
    EXPECT_EQ(tabs->Brige(1)->InitPath, L"");
    EXPECT_EQ(tabs->Brige(1)->ZivuvuruInstance, nullptr);
    EXPECT_EQ(w->ActiveTabs(), tabs); // none marked active: the first occupied cell
    EXPECT_EQ(FindWorkspaceItem(L"003")->Workspace, w);
}

TEST_F(WorkspaceStore, OnlyAShownRegularWorkspaceNotBeingRemovedIsSaved)
{
    // One row for each condition of saving. The first two rows show that either force or
    // SaveChanges is enough. The next three have both set, so the refusal can only come from the
    // temporary ID, the removal or the window never having been shown. The last row has neither
    // set.
    struct Case
    {
        const wchar_t *name;
        std::wstring id;
        bool wasVisible;
        bool isRemoving;
        bool saveChanges;
        bool force;
        bool written;
    } cases[] = {
        {L"regular, forced", L"001", true, false, false, true, true},
        {L"regular, SaveChanges", L"002", true, false, true, false, true},
        {L"temporary", L"TMP1234", true, false, true, true, false},
        {L"being removed", L"003", true, true, true, true, false},
        {L"never shown", L"004", false, false, true, true, false},
        {L"neither SaveChanges nor forced, no file", L"005", true, false, false, false, false},
    };
    for (const Case &c : cases)
    {
        // Each row has an ID of its own, so a file written for one row cannot decide the check of
        // another.
        TfrmWorkspace *w = Window(L"W", c.id);
        WorkspaceTestAccess::WasVisible(w) = c.wasVisible;
        WorkspaceTestAccess::IsRemoving(w) = c.isRemoving;
        w->SetSaveChanges(c.saveChanges);
        SaveWorkspace(L"W", c.id, w, c.force);
        EXPECT_EQ(Exists(File(c.id)), c.written) << c.name;
    }
}

TEST_F(WorkspaceStore, WithoutSaveChangesAShownWorkspaceOnlyRefreshesItsLastOpening)
{
    TfrmWorkspace *w = ThreeCells(L"001");
    SaveWorkspace(L"Projects", L"001", w, true);
    // A cell the file does not know yet. If the next save wrote the layout, it would turn up in
    // Cells[3].
    Cell(w, gpRightBottom, 300, {{L"New", L"H:\\New", false}}, 0);
    w->SetSaveChanges(false);
    today += 3;
    // Neither forced nor with SaveChanges, as in the last row of the table above, but this time a
    // file exists. So the save updates the date in it and leaves the rest, where without a file it
    // writes nothing.
    SaveWorkspace(L"Projects", L"001", w, false);
    const TWorkspaceSnapshot s = Saved(L"001");
    EXPECT_EQ(s.LastTimeOpen, today);
    EXPECT_TRUE(s.Cells[3].Tabs.empty()); // the layout as saved before

    // Shown again: the list learns the new date too, which the preloading goes by.
    AddOrUpdateWorkspace(w, false, false, 0);
    today += 2;
    // Needs the item added just above, since the new date is checked in both places: in the file
    // and in the list.
    RefreshWorkspaceLastTimeOpen(L"Projects", L"001", w);
    EXPECT_EQ(Saved(L"001").LastTimeOpen, today);
    EXPECT_EQ(FindWorkspaceItem(L"001")->LastTimeOpen, today);
}

// Whether a caption shows its number depends on how many temporary windows there are. At two the
// numbers appear, on the window already open as well, and back at one they go. Each change of the
// count therefore has to reach the other windows too.
TEST_F(WorkspaceStore, TemporaryWindowsAreCountedOnceAndTheThirdShowsItsNumber)
{
    TfrmWorkspace *a = Window(L"", L"TMP1");
    TfrmWorkspace *b = Window(L"", L"TMP2");
    TfrmWorkspace *c = Window(L"", L"TMP3");
    TfrmWorkspace *regular = Window(L"Mine", L"001");

    // A regular workspace joins the list but does not count as temporary, so the counter stays at
    // 0 and its caption is left alone throughout.
    AddOrUpdateWorkspace(regular, false, false, 0);
    EXPECT_EQ(TemporaryWorkspaceCount, 0);
    EXPECT_TRUE(PreloadPending);
    AddOrUpdateWorkspace(a, false, false, 1);
    AddOrUpdateWorkspace(a, false, false, 1); // an update, not a new one
    EXPECT_EQ(TemporaryWorkspaceCount, 1);
    EXPECT_FALSE(a->AllowTempInCaption()); // alone, a temporary window shows no number
    AddOrUpdateWorkspace(b, false, false, 2);
    EXPECT_EQ(TemporaryWorkspaceCount, 2);
    // With the second, both captions show their numbers.
    EXPECT_TRUE(a->AllowTempInCaption());
    EXPECT_TRUE(b->AllowTempInCaption());
    EXPECT_FALSE(regular->AllowTempInCaption());
    AddOrUpdateWorkspace(c, false, false, 3);
    EXPECT_EQ(TemporaryWorkspaceCount, 3);
    EXPECT_TRUE(c->AllowTempInCaption());

    std::vector<std::wstring> ids;
    for (const auto &item : *GetWorkspaces())
        ids.push_back(item->ID);
    // Four entries after five calls: the second call for TMP1 found its item by ID and added none.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"001", L"TMP1", L"TMP2", L"TMP3"}));
    EXPECT_EQ(FindWorkspaceItem(L"TMP3")->Index, 3);
    EXPECT_EQ(FindWorkspaceItem(L"001")->Name, L"Mine");

    RemoveWorkspace(b, false);
    EXPECT_EQ(TemporaryWorkspaceCount, 2);
    EXPECT_EQ(FindWorkspaceItem(L"TMP2"), nullptr);
    EXPECT_TRUE(a->AllowTempInCaption());
    // Down to one, the last shows no number again.
    RemoveWorkspace(c, false);
    EXPECT_EQ(TemporaryWorkspaceCount, 1);
    EXPECT_FALSE(a->AllowTempInCaption());
}

TEST_F(WorkspaceStore, ARemovedRegularWorkspaceLosesItsFilesAndNoLaterSaveBringsThemBack)
{
    TfrmWorkspace *w = ThreeCells(L"001");
    AddOrUpdateWorkspace(w, true, true, 0);
    ASSERT_TRUE(Exists(File(L"001")));
    SaveWorkspace(L"Projects", L"001", w, true); // a ".prev" copy too
    // Made current so that the removal has something to clear. A pointer left here would lead
    // later code to a removed window.
    CurrentWorkspace = w;

    RemoveWorkspace(w, false);

    // The window object is still there after the removal; it is only marked. This mark is what
    // makes the later saves refuse, so it must stay set until the window is freed.
    EXPECT_TRUE(w->IsRemoving());
    EXPECT_EQ(FindWorkspaceItem(L"001"), nullptr);
    EXPECT_EQ(CurrentWorkspace, nullptr);
    EXPECT_FALSE(Exists(File(L"001")));
    EXPECT_FALSE(Exists(File(L"001") + L".prev"));
    // Closing, log-off and the idle pass save a window with SaveChanges; none writes it back.
    SaveWorkspace(L"Projects", L"001", w, true);
    AddOrUpdateWorkspace(w, true, true, 0);
    RefreshWorkspaceLastTimeOpen(L"Projects", L"001", w);
    EXPECT_FALSE(Exists(File(L"001")));
}

TEST_F(WorkspaceStore, ACloneIsLoadedUnderTheNextFreeIDWithItsNewName)
{
    TfrmWorkspace *w = ThreeCells(L"001");
    // Occupies ID 001, which makes 002 the next free one for the clone.
    AddOrUpdateWorkspace(w, false, true, 0);

    TfrmWorkspace *clone = CloneWorkspace(L"001", L"Copy");

    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->WorkspaceID(), L"002");
    EXPECT_EQ(clone->WorkSpaceName(), L"Copy");
    EXPECT_FALSE(IsWindowVisible(clone->Handle()));
    ASSERT_NE(FindWorkspaceItem(L"002"), nullptr);
    EXPECT_EQ(FindWorkspaceItem(L"002")->Workspace, clone);
    EXPECT_EQ(FindWorkspaceItem(L"002")->Name, L"Copy");
    ASSERT_NE(clone->TabsAt(gpRightTop), nullptr);
    EXPECT_EQ(clone->TabsAt(gpRightTop)->GetCount(), 2);
    // An ID that belongs to no workspace yields null, so callers have to check the result before
    // using it.
    EXPECT_EQ(CloneWorkspace(L"009", L"None"), nullptr);
}

TEST_F(WorkspaceStore, AConvertedTemporaryWorkspaceBecomesTheNextRegularOne)
{
    // A regular workspace already holds 001, so the converted one has to become 002.
    AddOrUpdateWorkspace(ThreeCells(L"001"), false, true, 0);
    TfrmWorkspace *temp = Window(L"", L"TMP77");
    Cell(temp, gpLeftTop, 0, {{L"X", L"C:\\X", true}}, 0);
    temp->SetActiveTabs(temp->TabsAt(gpLeftTop));
    temp->SetSaveChanges(true);
    WorkspaceTestAccess::WasVisible(temp) = true;
    AddOrUpdateWorkspace(temp, false, false, 1);
    CurrentWorkspace = temp;
    // Set before the call, because the converted window is expected to end up with this value as
    // its own ShowLeftPane.
    ShowLeftPane = false;

    ConvertTempWorkspaceToRegular(temp, L"Kept");

    EXPECT_EQ(temp->WorkspaceID(), L"002");
    EXPECT_EQ(temp->WorkSpaceName(), L"Kept");
    EXPECT_FALSE(temp->ShowLeftPane());
    // The conversion takes the window out of the temporary count and moves its listing from TMP77
    // to 002. It also leaves CurrentWorkspace null, so code running afterwards cannot rely on that
    // pointer.
    EXPECT_EQ(TemporaryWorkspaceCount, 0);
    EXPECT_EQ(CurrentWorkspace, nullptr);
    ASSERT_NE(FindWorkspaceItem(L"002"), nullptr);
    EXPECT_EQ(FindWorkspaceItem(L"002")->Name, L"Kept");
    EXPECT_EQ(FindWorkspaceItem(L"TMP77"), nullptr);
    // The conversion wrote the file itself; the test does not call SaveWorkspace.
    TWorkspaceSnapshot s = Saved(L"002");
    EXPECT_EQ(s.Name, L"Kept");
    EXPECT_EQ(s.Cells[0].Tabs, (std::vector<TWorkspaceTab>{{L"X", L"C:\\X"}}));
}

TEST_F(WorkspaceStore, ShowingAnItemLoadsItsWindowOnceUnderTheItemsName)
{
    TfrmWorkspace *w = ThreeCells(L"001");
    SaveWorkspace(L"Projects", L"001", w, true);
    // The window goes before the list is reset, so the item found next starts without one and
    // showing it has to load the file.
    Ui::FreeAndNil(w);
    WorkspaceListTesting::Reset();
    TWorkspaceItem *item = FindWorkspaceItem(L"001");
    ASSERT_NE(item, nullptr);

    ShowWorkspace(item, 1);
    TfrmWorkspace *shown = item->Workspace;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->WorkSpaceName(), L"Projects");
    EXPECT_TRUE(IsWindowVisible(shown->Handle()));
    // Renamed in the list meanwhile (the workspace editor): the window follows when shown again.
    shown->Hide();
    item->Name = L"Renamed";
    ShowWorkspace(item, -1);
    EXPECT_EQ(item->Workspace, shown);
    EXPECT_EQ(shown->WorkSpaceName(), L"Renamed");
    EXPECT_TRUE(IsWindowVisible(shown->Handle()));

    // An item whose file went away shows nothing.
    TWorkspaceItem ghost;
    ghost.ID = L"042";
    ShowWorkspace(&ghost, -1);
    EXPECT_EQ(ghost.Workspace, nullptr);
    EXPECT_TRUE(logCapture.Contains(L"not Assigned(WorkspaceItem.Workspace)"));
}

TEST_F(WorkspaceStore, UnloadingForgetsTheWindowAndAsksForAPreloadPass)
{
    TfrmWorkspace *w = ThreeCells(L"001");
    AddOrUpdateWorkspace(w, false, false, 0);
    // Adding a workspace can leave this flag set. Clearing it here makes sure the last check sees
    // what the unloading did.
    PreloadPending = false;
    UnloadWorkspace(w);
    // The item stays in the list and only its window pointer is cleared, so the workspace can be
    // loaded again later.
    EXPECT_EQ(FindWorkspaceItem(L"001")->Workspace, nullptr);
    EXPECT_FALSE(w->WorkspaceLoaded());
    EXPECT_TRUE(PreloadPending);
}

TEST_F(WorkspaceStore, HidingAllHidesEveryLoadedWindowAndKeepsIt)
{
    TfrmWorkspace *regular = ThreeCells(L"001");
    TfrmWorkspace *temp = Window(L"", L"TMP5");
    AddOrUpdateWorkspace(regular, false, false, 0);
    AddOrUpdateWorkspace(temp, false, false, 1);
    regular->Ui::TForm::Show();
    temp->Ui::TForm::Show();

    HideAllWorkspaceWindows();

    EXPECT_FALSE(IsWindowVisible(regular->Handle()));
    EXPECT_FALSE(IsWindowVisible(temp->Handle()));
    // Unlike unloading, hiding leaves the items pointing to their windows. This holds for the
    // regular and the temporary workspace alike.
    EXPECT_EQ(FindWorkspaceItem(L"001")->Workspace, regular);
    EXPECT_EQ(FindWorkspaceItem(L"TMP5")->Workspace, temp);
}

} // namespace

// The workspace routines and the idle pass together with the real window, its lifecycle and the open
// routines: the spare workspace, showing stored workspaces, shutdown.
namespace
{

using namespace WorkspaceStoreTests;

// Fixture for tests that run the idle pass and the window's own Show and Close. They start from
// stored files instead of windows built by hand.
class ReviewStore : public IdlePassFixture
{
  protected:
    // GoogleTest runs the constructor before SetUp, so the tick value is already in place when the
    // base fixture sets itself up.
    ReviewStore()
    {
        tick = 70'000'000;
    }
    // Drops any spare window after the base set-up, so a test starts without one and the spare it
    // meets later comes from its own idle pass.
    void SetUp() override
    {
        IdlePassFixture::SetUp();
        DropPregeneratedWorkspace();
    }
    // A stored workspace with one tab, last opened today.
    void Stored(const std::wstring &id, const std::wstring &name, bool maximized, bool autoLoad)
    {
        TWorkspaceSnapshot s;
        s.Name = name;
        s.HasBounds = true;
        s.Left = 100;
        s.Top = 120;
        s.Width = 800;
        s.Height = 600;
        s.Maximized = maximized;
        s.AutoLoad = autoLoad;
        // With this on, closing the window saves it and keeps it loaded. A test that wants the
        // window dropped on closing switches it off on the window.
        s.SaveChanges = true;
        s.Cells[0].Tabs.push_back({L"T", L"C:\\T"});
        EXPECT_TRUE(WriteWorkspaceFile(File(id), s));
    }
};

TEST_F(ReviewStore, AnIdleEventAsksForTheNextAtOnceOnlyWhileSparePanesCanBeMade)
{
    // Pane making fails: the loop must wait for a message instead of spinning on the failure.
    EXPECT_TRUE(ZivuvuruPoolTesting::IdlePass());
    // Run twice, since a failure must not ask for another pass the second time either.
    EXPECT_TRUE(ZivuvuruPoolTesting::IdlePass());
    EXPECT_TRUE(ZivuvuruPool.empty());

    makeSpares = true;
    // False asks for another idle event at once, true lets the loop wait for a message. The first
    // two passes still want more; from the third on there is nothing left to hurry for, and the
    // fourth shows that it stays so.
    const bool expected[] = {false, false, true, true};
    for (size_t pass = 0; pass < std::size(expected); ++pass)
        EXPECT_EQ(ZivuvuruPoolTesting::IdlePass(), expected[pass]) << "pass " << pass + 1;
    EXPECT_EQ(ZivuvuruPool.size(), ZivuvuruPoolSize);
}

TEST_F(ReviewStore, TheSpareBuiltAtIdleIsTheNextNewTemporaryWorkspace)
{
    ZivuvuruPoolTesting::IdlePass();
    // A ComponentRef turns empty when its window is freed. It is taken now because
    // PregeneratedTempWorkspace is cleared once the spare is handed out.
    Ui::ComponentRef<TfrmWorkspace> spare = PregeneratedTempWorkspace;
    ASSERT_TRUE(spare);
    EXPECT_TRUE(spare->IsTemporary());
    EXPECT_FALSE(IsWindowVisible(spare->Handle()));
    // Not a workspace of the list until it is taken.
    EXPECT_EQ(FindWorkspaceItem(spare->WorkspaceID()), nullptr);
    EXPECT_EQ(TemporaryWorkspaceCount, 0);

    // Taking the spare is what makes it a workspace of the list: it gets an item with index 1, is
    // counted and becomes the current one. Until then the two checks above have to hold.
    TfrmWorkspace *taken = CreateNewTempWorkspace(L"C:\\Data", -1, false);

    EXPECT_EQ(taken, spare.Get());
    EXPECT_EQ(PregeneratedTempWorkspace, nullptr);
    EXPECT_FALSE(logCapture.Contains(L"empty fields"));
    ASSERT_NE(FindWorkspaceItem(taken->WorkspaceID()), nullptr);
    EXPECT_EQ(FindWorkspaceItem(taken->WorkspaceID())->Workspace, taken);
    EXPECT_EQ(FindWorkspaceItem(taken->WorkspaceID())->Index, 1);
    EXPECT_EQ(TemporaryWorkspaceCount, 1);
    EXPECT_EQ(CurrentWorkspace, taken);
    ASSERT_NE(taken->TabsAt(gpLeftTop), nullptr);
    ASSERT_NE(taken->TabsAt(gpLeftTop)->CurrentZivuvuru(), nullptr);
    EXPECT_EQ(taken->TabsAt(gpLeftTop)->CurrentZivuvuru()->Path(), L"C:\\Data");

    // The next idle event builds the next spare.
    ZivuvuruPoolTesting::IdlePass();
    ASSERT_NE(PregeneratedTempWorkspace, nullptr);
    EXPECT_NE(PregeneratedTempWorkspace, taken);
    // The new spare needs an ID of its own. With the ID of the one just taken, both would claim
    // the same list item.
    EXPECT_NE(PregeneratedTempWorkspace->WorkspaceID(), taken->WorkspaceID());
}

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
    // AutoLoad is off for this one, so the start leaves it in the list without a window. The call
    // by name below is what loads it.
    EXPECT_EQ(FindWorkspaceItem(L"003")->Workspace, nullptr);

    EXPECT_TRUE(ShowWorkspace(L"lATER", -1));
    TfrmWorkspace *later = FindWorkspaceItem(L"003")->Workspace;
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(IsWindowVisible(later->Handle()));
    EXPECT_FALSE(ShowWorkspace(L"Nowhere", -1));
    EXPECT_TRUE(logCapture.Contains(L"Workspace was not found"));
}

// Sets up every state a window can be in at shutdown here: an open regular one, an open temporary
// one, one of each kind closed and waiting for its delayed free, and the unused spare. The
// references show afterwards which of them were freed.
TEST_F(ReviewStore, ShutdownFreesTheListedWindowsAndLeavesClosedOnesToTheirDelayedFree)
{
    Stored(L"001", L"Kept", false, false);
    Stored(L"002", L"Closed", false, false);
    ShowWorkspace(L"Kept", -1);
    ShowWorkspace(L"Closed", -1);
    Ui::ComponentRef<TfrmWorkspace> kept = FindWorkspaceItem(L"001")->Workspace;
    Ui::ComponentRef<TfrmWorkspace> closedRegular = FindWorkspaceItem(L"002")->Workspace;
    // With SaveChanges on, closing would keep the window loaded and its item pointing to it.
    // Switched off, closing detaches it and leaves it to the delayed free.
    closedRegular->SetSaveChanges(false);
    Ui::ComponentRef<TfrmWorkspace> openTemp = CreateNewTempWorkspace(L"C:\\Y", -1, false);
    openTemp->Show(-1);
    Ui::ComponentRef<TfrmWorkspace> closedTemp = CreateNewTempWorkspace(L"C:\\X", -1, false);
    closedTemp->Show(-1);
    ZivuvuruPoolTesting::IdlePass();
    Ui::ComponentRef<TfrmWorkspace> spare = PregeneratedTempWorkspace;
    ASSERT_TRUE(kept && closedRegular && closedTemp && spare);

    closedRegular->Close();
    closedTemp->Close();
    ASSERT_TRUE(closedRegular && closedTemp); // hidden, freed 15 s later
    EXPECT_EQ(FindWorkspaceItem(L"002")->Workspace, nullptr);
    EXPECT_EQ(FindWorkspaceItem(closedTemp->WorkspaceID()), nullptr);

    IsProgramTerminated = true;
    // Goes by the list and the spare. The two closed windows are no longer reachable through the
    // list, so they have to survive this call; freeing them here too would make their delayed free
    // a second one.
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
        // FreeAndNil clears only this local pointer. The reference has to notice by itself that
        // the window is gone, which the next check confirms.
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
    ASSERT_TRUE(ShowWorkspace(L"Projects", -1));

    EXPECT_TRUE(IsWindowVisible(w->Handle()));
    EXPECT_TRUE(IsZoomed(w->Handle()));
    TWorkspaceSnapshot s;
    ASSERT_TRUE(ReadWorkspaceFile(File(L"001"), s));
    // The stored file already said maximized, so this catches a save on closing that would
    // overwrite it with the state of a hidden window.
    EXPECT_TRUE(s.Maximized);
}

} // namespace

namespace
{

TEST_F(ReviewStore, ClosingTheLastTabOfASavedWorkspaceKeepsItsFileAndListing)
{
    Stored(L"001", L"Projects", false, false);
    ASSERT_TRUE(ShowWorkspace(L"Projects", -1));
    Ui::ComponentRef<TfrmWorkspace> w = FindWorkspaceItem(L"001")->Workspace;
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->SaveChanges());
    TfrmTabs *tabs = w->TabsAt(gpLeftTop);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetCount(), 1);

    // Closing the only tab takes the window with it, so this goes through the same closing as the
    // window's own button while SaveChanges is on.
    tabs->tbrTabs->CloseTab(tabs->tbrTabs->Tabs(0));

    // The reference would be empty if the window had been freed. It has to be hidden only.
    ASSERT_TRUE(w);
    EXPECT_FALSE(IsWindowVisible(w->Handle()));
    // Only deleting the workspace on purpose removes it.
    EXPECT_TRUE(Exists(File(L"001")));
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    TWorkspaceSnapshot s;
    ASSERT_TRUE(ReadWorkspaceFile(File(L"001"), s));
    // The file still names the tab that was just closed. An empty layout must not replace the
    // saved one, or the workspace would open with nothing in it next time.
    EXPECT_EQ(s.Cells[0].Tabs, (std::vector<TWorkspaceTab>{{L"T", L"C:\\T"}}));
}

} // namespace

namespace
{

// Runs once with the left pane shown and once with it hidden, each with a file and an ID of its
// own, so the second load cannot pick up the first window.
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
        ASSERT_NE(WorkspaceTestAccess::pnlLeftMenu(w), nullptr);
        EXPECT_EQ(w->ShowLeftPane(), shown);
        EXPECT_EQ(w->LeftPane().Visible(), shown);
        // The width is expected in both rounds: a hidden pane keeps its stored 180 for when it is
        // shown again.
        EXPECT_EQ(w->LeftPane().Width(), 180);
    }
}

} // namespace
