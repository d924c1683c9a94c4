// The open routines on real workspace windows over a made-up screen of two monitors side by side:
// which pane a folder request activates, which window a new tab goes to, the new temporary window
// and its number, icon and ID, and the window that receives tabs after another closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/FakeScreen.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/BarePane.h"
#include "tests/Zivuvuru/OpenWindowsFixture.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

// Bare panes that show the path they were given (no list view, no shell).
TZivuvuruInstance *BarePane(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool, bool)
{
    // An empty caption falls back to the path, so a tab made with no caption is still recognisable
    // by its folder. The two unnamed flags are ignored.
    return PaneTesting::MakeBarePane(caption.empty() ? path : caption, path, brige);
}

// Base fixture for tests that need windows and tabs but no folder contents. The helpers below
// build windows in a known state, and the tests then call the routines through services and read
// the outcome from the windows, the workspace list and CurrentWorkspace.
class OpenRoutines : public OpenWindowsTesting::OpenWindowsTest
{
  protected:
    void SetUp() override
    {
        // The base set-up runs first, and the settings below are then put on top of it.
        OpenWindowsTest::SetUp();
        // The routines get the address of the screen member, not a snapshot, so a test can change
        // screen.Monitors halfway and the next request is judged by the new layout.
        SetScreenMonitors(&screen);
        // A fixed default size gives tests a known result to compare: a window built from nothing
        // is expected to measure 600 x 400.
        DefaultWidth = 600;
        DefaultHeight = 400;
        // From here on tabs get their panes from BarePane. A fixture that wants real panes has to
        // clear this again after this set-up has run.
        PaneTesting::UseBareTabs(BarePane);
    }

    // The window freed at the end of the test, whoever made it.
    TfrmWorkspace *Keep(TfrmWorkspace *workspace)
    {
        // The same pointer is returned so that making a window and registering it fit in one
        // expression. Pass a window once, because each call adds another entry.
        windows.emplace_back(workspace);
        return workspace;
    }
    // The window's item in the workspace list, added when the list does not hold it yet.
    TWorkspaceItem *Listed(TfrmWorkspace *workspace, int index)
    {
        // The ID is looked up first because CreateNewTempWorkspace already lists the window it
        // makes, and a second item would distort the count and the numbering. For a window found
        // here just the pointer is refreshed, and the index argument is ignored.
        if (TWorkspaceItem *item = FindWorkspaceItem(workspace->WorkspaceID()))
        {
            item->Workspace = workspace;
            return item;
        }
        auto item = std::make_unique<TWorkspaceItem>();
        item->ID = workspace->WorkspaceID();
        // A window without a name of its own is listed under its tab name, so the item gets a name
        // in either case.
        item->Name = workspace->WorkSpaceName().empty() ? workspace->WorkSpaceNameTab() : workspace->WorkSpaceName();
        item->Index = index;
        item->Workspace = workspace;
        GetWorkspaces()->push_back(std::move(item));
        // The pointer is read back from the list because the local one is empty after the move.
        // The list holds owning pointers, so the item keeps its address when the list grows.
        return GetWorkspaces()->back().get();
    }
    // A listed temporary window with a tab for each path, shown on the monitor.
    TfrmWorkspace *Temporary(const std::vector<std::wstring> &paths, int monitor, int number)
    {
        // The first path goes into the creation call and the loop adds the others from index 1, so
        // the vector must hold at least one path; front() on an empty one is undefined.
        TfrmWorkspace *w = Keep(CreateTempWorkspaceForm(L"", paths.front(), false));
        for (size_t i = 1; i < paths.size(); ++i)
            w->Tabs()->AddZivuvuru(L"", paths[i], true, false, -1, false);
        Listed(w, number);
        w->Show(monitor);
        return w;
    }
    // A new temporary window as the open routines make it, listed with its number.
    TfrmWorkspace *NewTemporary(const std::wstring &path)
    {
        // Unlike Temporary, this goes through the routine that also makes the window current,
        // which tests of the current workspace rely on. The -1 asks for no particular monitor.
        TfrmWorkspace *w = Keep(CreateNewTempWorkspace(path, -1, false));
        // The icon index equals the window number just up to 8; number 9 already has icon 1. It
        // matters here only if the window has no list item yet.
        Listed(w, w->IconIndex());
        return w;
    }
    static TZivuvuruInstance *Pane(TfrmWorkspace *w, int tab)
    {
        // Null comes back both for a missing brige and for a tab whose pane has not been made, so
        // callers can test one pointer.
        TTabZivuvuruBrige *brige = w->Tabs()->Brige(tab);
        return brige ? brige->ZivuvuruInstance : nullptr;
    }
    static std::vector<std::wstring> TabPaths(TfrmTabs *tabs)
    {
        std::vector<std::wstring> paths;
        // A tab without a pane contributes the path it was given to open, so the result has one
        // entry per tab, in tab order, and can be compared with a whole expected list.
        for (int i = 0; i < tabs->GetCount(); ++i)
            paths.push_back(tabs->Brige(i)->ZivuvuruInstance ? tabs->Brige(i)->ZivuvuruInstance->Path()
                                                             : tabs->Brige(i)->InitPath);
        return paths;
    }

    // Monitor 0 at the left, monitor 1 at the right, 1000 x 800 each.
    TestSupport::FakeScreen screen{{{0, 0, 1000, 800}, {0, 0, 1000, 760}},
                                   {{1000, 0, 2000, 800}, {1000, 0, 2000, 760}}};
    // These are the real services, so a call through this reference changes the same windows, list
    // and CurrentWorkspace that the tests inspect.
    IWorkspaceServices &services = RealWorkspaceServices();
};

// Four windows show the folder, and the most recently active two are of kinds the search must pass
// over. The winner is therefore decided by the filters first and by the activation time second.
TEST_F(OpenRoutines, TheMostRecentlyActivePaneOfTheVisibleTemporaryWorkspacesIsActivated)
{
    TfrmWorkspace *older = Temporary({L"C:\\Data"}, 0, 1);
    // The matching pane sits in the second tab and spells the path in lower case, so finding it
    // needs a comparison that ignores case and a look beyond the first tab.
    TfrmWorkspace *newer = Temporary({L"C:\\Other", L"c:\\data"}, 0, 2);
    TfrmWorkspace *hidden = Temporary({L"C:\\Data"}, 0, 3);
    hidden->Hide();
    // A regular workspace is put together by hand: its tab set is created for a grid cell, filled,
    // and placed in the grid before the update ends.
    TfrmWorkspace *regular = Keep(CreateWorkspaceForm(L"Work", L"001"));
    TfrmTabs *regularTabs = CreateTabsForm(gpLeftTop, regular);
    regularTabs->AddZivuvuru(L"", L"C:\\Data", true, false, -1, false);
    regular->AddToGrid(gpLeftTop, regularTabs, 0, false);
    regularTabs->EndUpdate();
    Listed(regular, 0);
    regular->Show(0);
    // Selecting the other tab makes the later check meaningful: the active index can become 1 only
    // if the request switches to the matching pane.
    newer->Tabs()->SetActiveTab(0);

    // The regular pane (1000) and the hidden one (900) would win on time alone. With both skipped,
    // 300 beats 100 and the second tab of newer is chosen.
    PaneTestAccess::SetLastActive(Pane(older, 0), 100);
    PaneTestAccess::SetLastActive(Pane(newer, 1), 300);
    PaneTestAccess::SetLastActive(Pane(hidden, 0), 900);
    PaneTestAccess::SetLastActive(regularTabs->Brige(0)->ZivuvuruInstance, 1000);

    // The tick needs more than 32 bits. Cut to 32 bits it would be 0x123, or 291, which is below
    // the 300 the pane already had, so a lost upper half shows up in both stamps.
    Rtl::SetTickSource([] { return uint64_t{0x100000123}; });
    EXPECT_TRUE(services.ActivateExistingZivuvuru(L"C:\\DATA", L"", false, -1, false));

    EXPECT_EQ(newer->Tabs()->ActiveTabIndex(), 1);
    EXPECT_EQ(newer->Tabs()->CurrentZivuvuru(), Pane(newer, 1));
    EXPECT_EQ(newer->ActiveTabs(), newer->Tabs());
    EXPECT_EQ(LastZivuvuruActivation, 0x100000123u) << "the activated pane stamps the activation in 64 bits";
    EXPECT_EQ(Pane(newer, 1)->LastActive(), 0x100000123u);
    EXPECT_EQ(older->Tabs()->ActiveTabIndex(), 0);

    EXPECT_FALSE(services.ActivateExistingZivuvuru(L"C:\\Nowhere", L"", false, -1, false));
    EXPECT_FALSE(services.ActivateExistingZivuvuru(L"C:\\Data\\", L"", false, -1, false))
        << "no separator is added or removed";
}

// Both monitors show the same folder and the right pane is the more recent, 300 against 100. The
// left one can thus be found only when the monitor filter really applies.
TEST_F(OpenRoutines, TheMonitorFilterHoldsOnTwoMonitorsOnly)
{
    TfrmWorkspace *left = Temporary({L"C:\\Data"}, 0, 1);
    TfrmWorkspace *right = Temporary({L"C:\\Data"}, 1, 2);
    ASSERT_EQ(left->MonitorNum(), 0);
    ASSERT_EQ(right->MonitorNum(), 1);
    PaneTestAccess::SetLastActive(Pane(left, 0), 100);
    PaneTestAccess::SetLastActive(Pane(right, 0), 300);

    // With two monitors, 0 finds left despite its older time and 1 finds right. With -1 there is
    // no filter, so 300 wins. With one monitor the requested 0 is ignored, and right wins again
    // although it was placed on the other monitor.
    struct Case
    {
        int monitors;
        int monitor;
        TfrmWorkspace *expected;
    } cases[] = {
        {2, 0, left}, {2, 1, right}, {2, -1, right}, {1, 0, right}, // one monitor: the number is ignored
    };
    // A copy is needed because the loop assigns to screen.Monitors, and a vector must not be
    // assigned from a range of its own elements.
    const std::vector<TestSupport::FakeScreen::Display> both = screen.Monitors;
    for (const Case &c : cases)
    {
        screen.Monitors.assign(both.begin(), both.begin() + c.monitors);
        // The results start as null, so a search that reports success without filling them in
        // fails the comparisons below.
        TfrmWorkspace *workspace = nullptr;
        TfrmTabs *tabs = nullptr;
        TZivuvuruInstance *zivuvuru = nullptr;
        ASSERT_TRUE(TryFindZivuvuru(L"C:\\Data", workspace, tabs, c.monitor, zivuvuru))
            << c.monitors << " " << c.monitor;
        EXPECT_EQ(workspace, c.expected) << c.monitors << " " << c.monitor;
        EXPECT_EQ(zivuvuru, Pane(c.expected, 0));
    }
    // Both monitors must be back before the next request. With one monitor the number is ignored
    // anyway, and 99999 would prove nothing about numbers out of range.
    screen.Monitors = both;
    EXPECT_TRUE(services.ActivateExistingZivuvuru(L"C:\\Data", L"", false, 99999, false))
        << "a monitor number that names no monitor is no filter";
}

TEST_F(OpenRoutines, ANewTabGoesRightOfTheSelectedOneOfTheCurrentWorkspace)
{
    // The window has to be the current one, since the request below names no monitor and goes to
    // the current workspace.
    TfrmWorkspace *w = NewTemporary(L"C:\\A");
    w->Show(-1);
    w->Tabs()->AddZivuvuru(L"", L"C:\\B", true, false, -1, false);
    w->Tabs()->SetActiveTab(0);

    // With A at 0 selected and B at 1, the new tab is inserted at 1 and B moves to 2. Appending it
    // at the end would give A, B, New instead.
    EXPECT_TRUE(services.OpenPathInWorkspace(L"C:\\New", L"", false, -1, false));

    EXPECT_EQ(TabPaths(w->Tabs()), (std::vector<std::wstring>{L"C:\\A", L"C:\\New", L"C:\\B"}));
    EXPECT_EQ(w->Tabs()->ActiveTabIndex(), 1);
    EXPECT_EQ(CurrentWorkspace, w);
}

// Two windows on monitor 1 could take the tab while the current one is on monitor 0. The one
// listed later wins, its tab is added after B, and it becomes the current workspace.
TEST_F(OpenRoutines, OnAnotherMonitorTheLastTemporaryWorkspaceThereTakesTheTab)
{
    Temporary({L"C:\\A"}, 1, 1);
    TfrmWorkspace *second = Temporary({L"C:\\B"}, 1, 2);
    TfrmWorkspace *current = Temporary({L"C:\\C"}, 0, 3);
    // The current workspace is set directly so that the request starts from a window on the wrong
    // monitor and has to look for another.
    CurrentWorkspace = current;

    EXPECT_TRUE(services.OpenPathInWorkspace(L"C:\\New", L"", false, 1, false));

    EXPECT_EQ(TabPaths(second->Tabs()), (std::vector<std::wstring>{L"C:\\B", L"C:\\New"}));
    EXPECT_EQ(CurrentWorkspace, second);
    EXPECT_EQ(current->Tabs()->GetCount(), 1);
}

// The same screen, sizes and helpers, but with real panes, for tests that look at views,
// selections or folder contents. Such folders must exist on disk.
class OpenRoutinesRealPanes : public OpenRoutines
{
  protected:
    void SetUp() override
    {
        OpenRoutines::SetUp();
        // This must follow the base set-up, which installs the bare panes; cleared earlier, they
        // would simply be installed again.
        PaneTesting::ClearBareTabs();
    }
};

TEST_F(OpenRoutinesRealPanes, AFirstRequestShowsTheSpareOnItsMonitorUnflashedASecondAddsATabAndFlashes)
{
    std::wstring windows = L"C:\\windows";
    TfrmWorkspace *spare = Keep(CreateTempWorkspaceForm(L"", L"", false));
    // The window is offered as the ready-made spare while the test still holds it through Keep.
    // Taking it must also reset this global, or a later request could be handed the same window
    // again.
    PregeneratedTempWorkspace = spare;

    EXPECT_TRUE(services.OpenPathInWorkspace(windows, L"", false, 1, true));

    ASSERT_EQ(CurrentWorkspace, spare) << "the spare window is taken";
    EXPECT_EQ(PregeneratedTempWorkspace, nullptr);
    Listed(spare, 1);
    EXPECT_TRUE(spare->Visible());
    EXPECT_EQ(spare->MonitorNum(), 1);
    ASSERT_EQ(spare->Tabs()->GetCount(), 1);
    TZivuvuruInstance *first = Pane(spare, 0);
    ASSERT_TRUE(first && first->View());
    EXPECT_EQ(Rtl::LowerCase(first->Path()), L"c:\\windows");
    // Both requests in this test ask for a flash with their last argument. The difference in the
    // background therefore comes from whether the window was already shown.
    EXPECT_NE(first->View()->BackgroundColor(), FlashBackground) << "a new window does not flash";

    std::wstring system32 = L"C:\\windows\\system32";
    EXPECT_TRUE(services.OpenPathInWorkspace(system32, L"", false, 1, true));

    EXPECT_EQ(CurrentWorkspace, spare);
    ASSERT_EQ(spare->Tabs()->GetCount(), 2);
    EXPECT_EQ(spare->Tabs()->ActiveTabIndex(), 1);
    TZivuvuruInstance *second = Pane(spare, 1);
    ASSERT_TRUE(second && second->View());
    EXPECT_EQ(Rtl::LowerCase(second->Path()), L"c:\\windows\\system32");
    EXPECT_EQ(second->View()->BackgroundColor(), FlashBackground) << "the new tab of a shown window flashes";
}

TEST_F(OpenRoutinesRealPanes, WithoutASpareTheFirstRequestBuildsAWindowOnTheRequestedMonitor)
{
    EXPECT_TRUE(services.OpenPathInWorkspace(L"C:\\windows", L"", false, 1, true));

    // The request returns just a success flag, so the window it built is reached through
    // CurrentWorkspace.
    TfrmWorkspace *w = Keep(CurrentWorkspace);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsTemporary());
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->MonitorNum(), 1);
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 400);
    ASSERT_EQ(w->Tabs()->GetCount(), 1);
    ASSERT_TRUE(Pane(w, 0) && Pane(w, 0)->View());
    EXPECT_NE(Pane(w, 0)->View()->BackgroundColor(), FlashBackground);
    // Built in balanced brackets, with the left pane as the settings say.
    EXPECT_FALSE(w->IsUpdating());
    EXPECT_FALSE(w->Tabs()->IsUpdating());
    EXPECT_FALSE(log.Contains(L"not IsUpdating")) << log.Text();
    EXPECT_TRUE(w->LeftPane().Visible());
    EXPECT_TRUE(w->LeftPane().ShowFavorites());
}

// A request that names a file selects it in the pane it lands in: the new one, and later the one
// that shows the folder already.
TEST_F(OpenRoutinesRealPanes, ANamedFileIsSelectedInThePaneTheRequestLandsIn)
{
    // The first request has to make a pane and the second has to reuse it, so the two ways of
    // passing on a file name are checked against one folder.
    TestSupport::TempDir dir;
    for (const wchar_t *name : {L"a.txt", L"b.txt", L"c.txt"})
        TestSupport::WriteBytes(dir.File(name), "x");
    // This cuts off the trailing separator. The search for an existing pane neither adds nor
    // removes one, so the spelling of the folder matters.
    const std::wstring folder = dir.Path().substr(0, dir.Path().size() - 1);
    // A name counts as selected when the folder is listed, the name has a row, and that row is the
    // single selected one. A selection left over from the previous request therefore makes the
    // check fail.
    auto selects = [](TZivuvuruInstance *pane, const std::wstring &name) {
        TJamSystemShellView *view = pane->View();
        const int row = view->IndexOf(name);
        return PaneTestAccess::IsPopulated(pane) && row >= 0 && view->SelCount() == 1 && view->SelectedIndex() == row;
    };

    ASSERT_TRUE(services.OpenPathInWorkspace(folder, L"b.txt", false, -1, false));
    TfrmWorkspace *w = Keep(CurrentWorkspace);
    ASSERT_NE(w, nullptr);
    Listed(w, w->IconIndex());
    TZivuvuruInstance *pane = Pane(w, 0);
    ASSERT_TRUE(pane && pane->View());
    // The folder is listed after the request has returned, so the selection is polled for up to
    // ten seconds instead of being read at once.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return selects(pane, L"b.txt"); }, 10000));

    // The pane's own path is passed back, so the match does not depend on how the pane spells the
    // folder.
    EXPECT_TRUE(services.ActivateExistingZivuvuru(pane->Path(), L"c.txt", false, -1, false));
    EXPECT_EQ(w->Tabs()->GetCount(), 1) << "the pane on the folder takes the request";
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return selects(pane, L"c.txt"); }, 10000));
}

// A request that names a file where a folder belongs, taken by a spare pane (the idle pass keeps
// some ready): the pane cannot show it, so the request is logged as a wrong path with one beep, and
// the tab, selected, is named for what the pane does show and keeps no path to open later. The
// same in a window already shown and in the new window a request without one makes.
TEST_F(OpenRoutinesRealPanes, AFileRequestedAsAFolderIsLoggedAndItsTabKeepsNoPath)
{
    TestSupport::TempDir dir;
    const std::wstring folder = dir.Path().substr(0, dir.Path().size() - 1);
    // This window already has one tab, on a valid folder, so the tab for the wrong path is
    // expected at index 1. In a newly made window it is expected at index 0.
    TfrmWorkspace *shown = Temporary({folder}, 0, 1);
    const struct
    {
        const wchar_t *File;
        TfrmWorkspace *Target; // null: no window to take it
        int Tab;
    } cases[] = {
        {L"a.txt", shown, 1},
        {L"b.txt", nullptr, 0},
    };
    for (const auto &c : cases)
    {
        const std::wstring file = dir.File(c.File);
        SCOPED_TRACE(Rtl::ToUtf8(file));
        TestSupport::WriteBytes(file, "x");
        // Each round needs a new spare, because the request takes the pane out of the pool. The
        // application owns it, so the test does not free it.
        TZivuvuruInstance *spare = Ui::Own<TZivuvuruInstance>(&Ui::Application(), true, nullptr);
        ZivuvuruPool.push_back(spare);
        // A null current workspace makes the request build a window even though the one from the
        // first round is still open.
        CurrentWorkspace = c.Target;
        // The log keeps growing over both rounds. Remembering its length here lets the counts
        // below cover just the lines of this request.
        const size_t logged = log.Text().size();

        ASSERT_TRUE(services.OpenPathInWorkspace(file, L"", false, -1, true));

        TfrmWorkspace *w = c.Target ? c.Target : Keep(CurrentWorkspace);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(CurrentWorkspace, w);
        ASSERT_EQ(w->Tabs()->ActiveTabIndex(), c.Tab);
        TTabZivuvuruBrige *brige = w->Tabs()->Brige(c.Tab);
        ASSERT_EQ(brige->ZivuvuruInstance, spare) << "the spare pane takes the request";
        EXPECT_TRUE(ZivuvuruPool.empty());
        EXPECT_NE(Rtl::LowerCase(spare->Path()), Rtl::LowerCase(file));
        EXPECT_EQ(brige->InitPath, L"");
        EXPECT_EQ(brige->Tab->Path(), L"");
        EXPECT_EQ(brige->Tab->Caption(), spare->CaptionTab());
        EXPECT_NE(brige->Tab->Caption(), c.File);

        Rtl::StringList lines;
        lines.SetText(log.Text().substr(logged));
        int wrongPath = 0, beeps = 0;
        for (const std::wstring &line : lines)
        {
            // All three pieces must stand in the same line, so the count includes only reports
            // about this very file.
            if (line.find(L"CreateZivuvuruInstance") != std::wstring::npos &&
                line.find(L"WrongPath") != std::wstring::npos && line.find(file) != std::wstring::npos)
                ++wrongPath;
            if (line.find(L"MessageBeep") != std::wstring::npos)
                ++beeps;
        }
        EXPECT_EQ(wrongPath, 1) << Rtl::ToUtf8(lines.Text());
        EXPECT_EQ(beeps, 1) << Rtl::ToUtf8(lines.Text());
    }
}

TEST_F(OpenRoutines, TheNextTemporaryNumberFollowsTheHighestAndGivesTheIcon)
{
    // The number is one above the highest, and gaps stay open: 1, 2, 5 gives 6. Numbers up to 8
    // have an icon of their own; after 8 comes 9 and after 12 comes 13, and both get icon 1.
    struct Case
    {
        std::vector<int> numbers;
        int icon;
    } cases[] = {{{1, 2, 5}, 6}, {{}, 1}, {{7}, 8}, {{8}, 1}, {{3, 12}, 1}};
    for (const Case &c : cases)
    {
        // Creating a window adds an item to the list, so without a reset the number from one case
        // would raise the highest number of the next.
        WorkspaceListTesting::Reset();
        for (int number : c.numbers)
        {
            auto item = std::make_unique<TWorkspaceItem>();
            // These items have a number but no window, which is enough because the next number is
            // worked out from Index.
            item->ID = L"TMP" + std::to_wstring(1000 + number);
            item->Index = number;
            GetWorkspaces()->push_back(std::move(item));
        }
        TfrmWorkspace *w = Keep(CreateNewTempWorkspace(L"C:\\x", -1, false));
        EXPECT_EQ(w->IconIndex(), c.icon) << c.numbers.size();
        EXPECT_EQ(CurrentWorkspace, w);
    }
}

// A storm of new-window requests stops at a number of windows a user can still work with; each
// request beyond it is refused and logged, and the windows open up to it stay as they were.
TEST_F(OpenRoutines, NewTemporaryWindowsStopAtTheCap)
{
    // The list is filled to one below the cap with items that have no window, so the limit is
    // reached by making a single real one.
    for (int number = 1; number < MaxTemporaryWorkspaces; ++number)
    {
        auto item = std::make_unique<TWorkspaceItem>();
        item->ID = L"TMP" + std::to_wstring(1000 + number);
        item->Index = number;
        GetWorkspaces()->push_back(std::move(item));
    }
    TfrmWorkspace *last = Keep(CreateNewTempWorkspace(L"C:\\x", -1, false));
    ASSERT_NE(last, nullptr) << "the last one below the cap opens";
    // The creation routine lists its window itself, which brings the list exactly to the cap; the
    // next request is the first one over it.
    ASSERT_EQ(GetWorkspaces()->size(), static_cast<size_t>(MaxTemporaryWorkspaces));

    // The refusal shows as null from the creation routine and as false from the service. Callers
    // of the former must check the pointer before using it.
    EXPECT_EQ(CreateNewTempWorkspace(L"C:\\y", -1, false), nullptr);
    EXPECT_FALSE(services.OpenNewTempWorkspace(L"C:\\z", -1, false));
    EXPECT_EQ(GetWorkspaces()->size(), static_cast<size_t>(MaxTemporaryWorkspaces));
    EXPECT_EQ(CurrentWorkspace, last);
    EXPECT_TRUE(log.Contains(L"Too many temporary workspaces, refused PARAMS: C:\\z"));
}

TEST_F(OpenRoutines, TwoWindowsMadeInOneTickHaveDifferentIDs)
{
    // "TMP", the tick, "-" and a counter that rises with every window: the tick alone cannot tell
    // two windows of one tick apart, the counter does.
    TfrmWorkspace *a = Keep(CreateNewTempWorkspace(L"", -1, false));
    TfrmWorkspace *b = Keep(CreateNewTempWorkspace(L"", -1, false));
    // In an ID such as TMP4242-7 the dash is at position 7, so the tick is the four characters
    // from position 3 and the counter is what follows the dash. Both are compared as numbers,
    // since as text 10 would sort before 9.
    auto part = [](const std::wstring &id, bool counter) {
        const size_t dash = id.find(L'-');
        return counter ? std::stoull(id.substr(dash + 1)) : std::stoull(id.substr(3, dash - 3));
    };
    ASSERT_EQ(a->WorkspaceID().rfind(L"TMP", 0), 0u);
    ASSERT_NE(a->WorkspaceID().find(L'-'), std::wstring::npos);
    // The clock is not fixed here, so the second tick may be equal or later. The counter has to be
    // strictly higher, and that is what keeps the IDs apart.
    EXPECT_LE(part(a->WorkspaceID(), false), part(b->WorkspaceID(), false));
    EXPECT_GT(part(b->WorkspaceID(), true), part(a->WorkspaceID(), true));
    EXPECT_NE(a->WorkspaceID(), b->WorkspaceID());
}

TEST_F(OpenRoutines, ClosingTheCurrentWorkspaceMakesTheFirstRemainingOneCurrent)
{
    TfrmWorkspace *a = NewTemporary(L"C:\\A");
    TfrmWorkspace *b = NewTemporary(L"C:\\B");
    TfrmWorkspace *c = NewTemporary(L"C:\\C");
    ASSERT_EQ(CurrentWorkspace, c);

    // A temporary window that closes leaves the list, and the current workspace is handed on.
    auto close = [](TfrmWorkspace *w) {
        // The ID is copied before the removal, because the window is freed at the end and the list
        // is searched by ID in between.
        const std::wstring id = w->WorkspaceID();
        RemoveWorkspace(w, true);
        EXPECT_EQ(FindWorkspaceItem(id), nullptr);
        // This frees the window but clears just the lambda's own copy of the pointer. The variable
        // outside still holds the old address and must not be used again.
        Ui::FreeAndNil(w);
    };
    // After c closes, a becomes current because it is first in the list, although b was made more
    // recently. Closing a then leaves b, and closing b leaves none.
    close(c);
    EXPECT_EQ(CurrentWorkspace, a);
    close(a);
    EXPECT_EQ(CurrentWorkspace, b);
    close(b);
    EXPECT_EQ(CurrentWorkspace, nullptr);

    EXPECT_TRUE(services.OpenPathInWorkspace(L"C:\\D", L"", false, -1, false));
    TfrmWorkspace *d = Keep(CurrentWorkspace);
    ASSERT_NE(d, nullptr) << "with none left the next opening makes a window";
    EXPECT_TRUE(d->Visible());
    EXPECT_EQ(TabPaths(d->Tabs()), (std::vector<std::wstring>{L"C:\\D"}));
}

TEST_F(OpenRoutines, TheForegroundWorkspaceSelectsATabThatShowsThePathOrOpensANewOne)
{
    TfrmWorkspace *w = Temporary({L"C:\\A", L"C:\\B"}, 0, 1);
    w->Tabs()->SetActiveTab(0);
    w->BringToForeground();
    // Windows may delay or refuse a change of the foreground window. The test stops here if it has
    // not happened within two seconds, since the service would then look at some other window.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return GetForegroundWindow() == w->Handle(); }, 2000));

    // The path differs from the tab's in case only, so the existing tab is selected and the count
    // stays at two.
    EXPECT_TRUE(services.OpenInForegroundWorkspace(L"c:\\b", false));
    EXPECT_EQ(w->Tabs()->GetCount(), 2);
    EXPECT_EQ(w->Tabs()->ActiveTabIndex(), 1);

    // No tab shows this path, so a tab is added. The selected tab is the last one, and the new tab
    // lands at index 2.
    EXPECT_TRUE(services.OpenInForegroundWorkspace(L"C:\\New", false));
    EXPECT_EQ(TabPaths(w->Tabs()), (std::vector<std::wstring>{L"C:\\A", L"C:\\B", L"C:\\New"}));
    EXPECT_EQ(w->Tabs()->ActiveTabIndex(), 2);

    // A hidden window no longer counts as the foreground workspace, so the request fails even
    // though one of its tabs shows exactly this folder.
    w->Hide();
    EXPECT_FALSE(services.OpenInForegroundWorkspace(L"C:\\A", false));
}

TEST_F(OpenRoutines, StartingInHelpModeShowsATemporaryWindowWithTheNotice)
{
    services.StartInHelpMode();
    TfrmWorkspace *w = Keep(CurrentWorkspace);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(WorkspaceTestAccess::IsInitialHelpMode(w));
    EXPECT_TRUE(w->Visible());
    ASSERT_TRUE(WorkspaceTestAccess::pnlBanner(w) && WorkspaceTestAccess::lblBanner(w));
    // IsWindowVisible also requires the parents to be visible, so this fails if the panel is shown
    // inside something hidden.
    EXPECT_TRUE(IsWindowVisible(WorkspaceTestAccess::pnlBanner(w)->Handle()));
    EXPECT_TRUE(IsWindowVisible(WorkspaceTestAccess::lblBanner(w)->Handle()))
        << "the notice itself is shown, not an empty strip";
    EXPECT_EQ(WorkspaceTestAccess::lblBanner(w)->Caption(), L"You are in Help Mode. Press F1 to turn it off.");
}

TEST_F(OpenRoutinesRealPanes, NearPanesAreTheOtherFoldersCurrentPanesFirstThenTheRecentOnes)
{
    TestSupport::TempDir dir;
    std::wstring root = dir.Path();
    // Without the trailing separator, root plus a backslash plus a name has exactly one separator,
    // and the names lambda below can cut off root.size() + 1 characters.
    if (!root.empty() && root.back() == L'\\')
        root.pop_back();
    for (const wchar_t *name : {L"Own", L"B", L"Old", L"C", L"a.zip"})
        ASSERT_TRUE(CreateDirectoryW((root + L"\\" + name).c_str(), nullptr));
    auto at = [&](const std::wstring &name) { return root + L"\\" + name; };
    TfrmWorkspace *w = Temporary({at(L"Own"), at(L"B"), at(L"Old")}, 0, 1);
    TfrmTabs *right = CreateTabsForm(gpRightTop, w);
    // The right cell repeats B in lower case and Own in upper case, so dropping duplicates and
    // leaving out the pane's own folder both have to ignore case.
    for (const std::wstring &path : {at(L"C"), Rtl::LowerCase(at(L"B")), Rtl::UpperCase(at(L"Own")), at(L"a.zip")})
        right->AddZivuvuru(L"", path, true, false, -1, false);
    w->AddToGrid(gpRightTop, right, 0, false);
    right->EndUpdate();
    // C becomes the current pane of the right cell and Own that of the left. Which pane is current
    // decides what comes first in the result.
    right->SetActiveTab(0);
    w->Tabs()->SetActiveTab(0);
    TZivuvuruInstance *own = Pane(w, 0);
    // Whether a pane takes pastes is known once its folder is listed.
    for (TfrmTabs *tabs : {w->Tabs(), right})
        for (int i = 0; i < tabs->GetCount(); ++i)
            ASSERT_TRUE(TestSupport::WaitUntil([&] {
                return PaneTestAccess::IsPopulated(tabs->Brige(i)->ZivuvuruInstance);
            })) << i;
    // C has the lowest time, 50, yet comes first as the other cell's current pane. By time, Own in
    // the right cell (600) is left out as the pane's own folder, then follow a.zip (500), B from
    // the right cell (400) and Old (100). The B of the left cell (300) repeats a folder already
    // taken.
    PaneTestAccess::SetLastActive(Pane(w, 1), 300);
    PaneTestAccess::SetLastActive(Pane(w, 2), 100);
    PaneTestAccess::SetLastActive(right->Brige(0)->ZivuvuruInstance, 50);
    PaneTestAccess::SetLastActive(right->Brige(1)->ZivuvuruInstance, 400);
    PaneTestAccess::SetLastActive(right->Brige(2)->ZivuvuruInstance, 600);
    PaneTestAccess::SetLastActive(right->Brige(3)->ZivuvuruInstance, 500);
    auto names = [&](const std::vector<TZivuvuruInstance *> &panes) {
        std::vector<std::wstring> result;
        for (TZivuvuruInstance *pane : panes)
            result.push_back(Rtl::LowerCase(pane->Path().substr(root.size() + 1)));
        return result;
    };

    // The current pane of the other cell first, then by activation; the same folder once, the
    // pane's own folder never; a directory named like an archive is a folder like any other.
    EXPECT_EQ(names(CollectNearZivuvurus(w, own, true)), (std::vector<std::wstring>{L"c", L"a.zip", L"b", L"old"}));
    // Without a workspace the result is empty, and the call leaves a line in the log instead of
    // failing.
    EXPECT_TRUE(CollectNearZivuvurus(nullptr, own, true).empty());
    EXPECT_TRUE(log.Contains(L"Workspace = nil"));
}

} // namespace
