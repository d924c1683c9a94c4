// The explorer pane as a user meets it: a workspace window with its tab set, real folders, the
// message loop running. Each test keeps its settings files in a folder of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/View/ViewStateText.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Pane/FolderItemCountTesting.h"
#include "Zivuvuru/Pane/PaneRules.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Pane/PathProbe.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

// Windows paths ignore case and the shell may spell a folder differently, so the tests compare
// paths in lower case.
std::wstring Lower(const std::wstring &s)
{
    return Rtl::LowerCase(s);
}

std::wstring WindowsFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    GetWindowsDirectoryW(buffer, MAX_PATH);
    return buffer;
}

// Runs the message loop for ms milliseconds.
void Pump(unsigned ms)
{
    (void)TestSupport::WaitUntil([] { return false; }, ms);
}

// INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a missing path must be
// ruled out before the bit is tested.
bool IsFolder(const std::wstring &path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Searches from before the first row. Gives -1 for a null list as well as for a list without a
// focused row.
int FocusedRow(HWND list)
{
    return list ? ListView_GetNextItem(list, -1, LVNI_FOCUSED) : -1;
}

// Gives the first selected row only, so tests that need exactly one selected row also check
// SelCount.
int SelectedRow(HWND list)
{
    return list ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1;
}

// Fixture for tests that use tabs of a workspace. Its helpers return whether the wait succeeded
// rather than asserting, so that the test itself can stop on a failure.
class PaneWine : public PaneFixture
{
  protected:
    static bool WaitPopulated(TZivuvuruInstance *pane, unsigned timeoutMs = 10000)
    {
        return TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, timeoutMs);
    }
    // Opens path in the pane and waits for the listing to complete.
    static bool ShowFolder(TZivuvuruInstance *pane, const std::wstring &path)
    {
        pane->SetPath(path);
        // Both conditions are needed: the populated state alone could still be that of the folder
        // being left, and the path alone says nothing about the listing.
        return TestSupport::WaitUntil(
            [&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(StripSlash(path)); }, 10000);
    }
    static std::wstring StripSlash(std::wstring path)
    {
        // Keeps the backslash of a drive root: "C:\" has three characters and stays whole, while
        // "C:\Temp\" becomes "C:\Temp".
        if (path.size() > 3 && path.back() == L'\\')
            path.pop_back();
        return path;
    }

    // Text for failure messages; empty when no error was collected, so it can be evaluated at any
    // time.
    std::string FirstError() const
    {
        return errors.empty() ? std::string() : Rtl::ToUtf8(errors.front());
    }
};

} // namespace

TEST_F(PaneWine, APooledPaneShowsTheWindowsFolder)
{
    // Calls the preload once for each place in the pool; the assertion after it confirms that this
    // filled the pool.
    for (size_t i = 0; i < ZivuvuruPoolSize; ++i)
        PreloadWorkspaces();
    ASSERT_EQ(ZivuvuruPool.size(), ZivuvuruPoolSize);
    // Remembered before the tab opens, because the pool hands out its last pane and comparing
    // pointers is what shows that the pane was reused.
    TZivuvuruInstance *spare = ZivuvuruPool.back();

    const std::wstring windows = WindowsFolder();
    TZivuvuruInstance *pane = AddTab(windows);
    ASSERT_EQ(pane, spare) << "a new pane was made although the pool had one";
    EXPECT_EQ(ZivuvuruPool.size(), ZivuvuruPoolSize - 1);
    ASSERT_TRUE(WaitPopulated(pane));

    EXPECT_EQ(Lower(pane->Path()), Lower(windows));
    EXPECT_GE(pane->View()->IndexOf(L"system32"), 0);
    TTabZivuvuruBrige *brige = workspace->Tabs()->Brige(0);
    ASSERT_NE(brige, nullptr);
    EXPECT_EQ(Lower(brige->Tab->Caption()), L"windows");
    EXPECT_EQ(Lower(brige->Tab->Path()), Lower(windows));
    PCIDLIST_ABSOLUTE crumb = pane->JamShellBreadCrumbBar1->AbsoluteIdList();
    ASSERT_NE(crumb, nullptr);
    // Compares the item ID lists, so the breadcrumb must stand on the same shell item as the view
    // and not merely show a similar text.
    EXPECT_TRUE(ILIsEqual(crumb, pane->View()->IdList()));
    EXPECT_TRUE(IsWindowVisible(pane->View()->ListViewHandle()));

    // Gives the window time to handle its paint messages before the picture is taken.
    Pump(300);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"PaneWine_PooledPaneShowsWindows"));
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(PaneWine, UpFromSystem32SelectsAndFocusesIt)
{
    const std::wstring windows = WindowsFolder();
    TZivuvuruInstance *pane = AddTab(windows + L"\\system32");
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane));
    PaneTestAccess::Controls(pane).actUp->Execute();
    // Waits for the path and for the listing, since rows cannot be looked up until the parent
    // folder is listed.
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(windows); }, 10000));
    HWND list = pane->View()->ListViewHandle();
    int row = pane->View()->IndexOf(L"system32");
    ASSERT_GE(row, 0);
    EXPECT_EQ(SelectedRow(list), row);
    EXPECT_EQ(pane->View()->SelCount(), 1);
    // Focus is checked apart from selection: a list view keeps the two states separately, and the
    // keyboard moves on from the focused row.
    EXPECT_EQ(FocusedRow(list), row);
}

TEST_F(PaneWine, BackspaceInTheListGoesUpExactlyOnce)
{
    TestSupport::TempDir dir;
    const std::wstring a = dir.File(L"A"), b = dir.File(L"A\\B");
    // A is made first because CreateDirectoryW makes one level only.
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    TZivuvuruInstance *pane = AddTab(b);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane));
    HWND list = pane->View()->ListViewHandle();
    ASSERT_NE(list, nullptr);
    SetForegroundWindow(workspace->Handle());
    SetFocus(list);
    // The key is meant for the list itself, so the test stops here if the list could not take the
    // focus.
    ASSERT_EQ(GetFocus(), list);
    PressKey(list, VK_BACK);
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(a); }, 10000));
    // A second step up would come within the same round of messages.
    Pump(500);
    EXPECT_EQ(Lower(pane->Path()), Lower(a));
    // After going up, the folder that was left is the selected row.
    EXPECT_EQ(pane->View()->IndexOf(L"B"), SelectedRow(pane->View()->ListViewHandle()));
}

// Each round sets a mode in A, goes to B, reads A's stored entry, and returns to A to see the mode
// come back. B is never changed, so it shows whether a mode leaks from one folder into the other.
TEST_F(PaneWine, AViewModeSetInAFolderIsStoredOnLeavingAndRestoredOnReturn)
{
    TestSupport::TempDir dir;
    const std::wstring a = dir.File(L"A"), b = dir.File(L"B");
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    TestSupport::WriteBytes(a + L"\\x.txt", "x");
    TZivuvuruInstance *pane = AddTab(b);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane));
    // Taken from B before any mode is set, as the value B must show in each round.
    const UINT defaultMode = pane->View()->ViewMode();

    // Pairs the mode number passed to the pane with the shell's view mode expected for it.
    struct
    {
        int mode;
        UINT shown;
    } cases[] = {{1, FVM_ICON}, {2, FVM_SMALLICON}, {3, FVM_LIST}, {4, FVM_DETAILS}};
    for (auto c : cases)
    {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(ShowFolder(pane, a));
        TIndividualSettings before;
        // Read before the change, so that a style the view cannot tell can be shown to have left
        // the entry as it was.
        GetIndividualSettings(a, Shl::ShellItem(), before);
        PaneTestAccess::SetListViewMode(pane, c.mode, 0);
        EXPECT_EQ(pane->View()->ViewMode(), c.shown);
        // Icons come in sizes: a view that cannot tell its icon size leaves the stored style alone.
        const bool readable = pane->View()->CurrentViewStyle().has_value();
        // Only the icon mode may be unreadable; for the other three a missing style is a failure.
        EXPECT_TRUE(readable || c.mode == 1);
        // Leaving A is what writes its state to the store, so the entry is read only after this.
        ASSERT_TRUE(ShowFolder(pane, b));
        EXPECT_EQ(pane->View()->ViewMode(), defaultMode) << "the other folder keeps its own mode";
        TIndividualSettings stored;
        GetIndividualSettings(a, Shl::ShellItem(), stored);
        int mode = 0, iconSize = 0;
        // The stored style is a single code, split here into mode and icon size. Only the mode is
        // compared.
        ViewStyleCodeToMode(stored.ViewStyle, mode, iconSize);
        if (!readable)
        {
            EXPECT_EQ(stored.ViewStyle, before.ViewStyle) << "a style the view could not tell was stored";
            // Nothing new was stored, so there is nothing to restore. The pane already stands in
            // B, where the next round expects it.
            continue;
        }
        EXPECT_EQ(mode, c.mode) << "stored on leaving";
        ASSERT_TRUE(ShowFolder(pane, a));
        EXPECT_EQ(pane->View()->ViewMode(), c.shown) << "restored on return";
        // Back to the default of the other folder for the next case.
        ASSERT_TRUE(ShowFolder(pane, b));
    }
}

TEST_F(PaneWine, AFileNamedBeforeTheListingCompletesIsSelectedWhenItDoes)
{
    TestSupport::TempDir dir;
    for (int i = 0; i < 40; ++i)
        TestSupport::WriteBytes(dir.File(L"file" + std::to_wstring(i) + L".txt"), "x");
    TZivuvuruInstance *pane = AddTab(WindowsFolder());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane));
    // Named as the new listing starts, while the list still holds the folder left behind.
    bool named = false;
    // The pane's own handler is kept and called first, so its preparation for the listing still
    // takes place.
    Ui::TNotifyEvent before = pane->View()->OnBeforeFullRefresh;
    pane->View()->OnBeforeFullRefresh = [&](Ui::TComponent *sender) {
        before(sender);
        // The handler stays installed and may run for a later refresh, but the file is to be named
        // once.
        if (named)
            return;
        named = true;
        EXPECT_FALSE(PaneTestAccess::IsPopulated(pane));
        // Confirms that the list does not hold the file yet, so the pane has to remember the name
        // until the listing is complete.
        EXPECT_LT(pane->View()->IndexOf(L"file27.txt"), 0);
        pane->SelectFile(L"file27.txt", true);
    };
    pane->SetPath(dir.Path());
    // Checked straight after SetPath, without a wait: the refresh handler must have run inside
    // that call.
    ASSERT_TRUE(named);
    ASSERT_TRUE(WaitPopulated(pane));
    int row = pane->View()->IndexOf(L"file27.txt");
    ASSERT_GE(row, 0);
    EXPECT_EQ(SelectedRow(pane->View()->ListViewHandle()), row);
    EXPECT_EQ(pane->View()->SelCount(), 1);
}

TEST_F(PaneWine, AFileCreatedAfterTheListingIsSelectedWithinASecond)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"old.txt"), "x");
    TZivuvuruInstance *pane = AddTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane));
    const std::wstring created = dir.File(L"new.txt");
    TestSupport::WriteBytes(created, "x");
    // If the list already held the file, it would be selected at once and the wait for a late file
    // would not be exercised.
    ASSERT_LT(pane->View()->IndexOf(L"new.txt"), 0) << "listed before the shell heard of it";
    DWORD start = GetTickCount();
    pane->SelectFile(L"new.txt", true);
    // The shell hears of the file a moment later, as from the program that made it.
    Pump(200);
    // With SHCNF_FLUSH the call returns only once the notice has been delivered, so the wait below
    // does not include that delay.
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW | SHCNF_FLUSH, created.c_str(), nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] {
            int row = pane->View()->IndexOf(L"new.txt");
            return row >= 0 && SelectedRow(pane->View()->ListViewHandle()) == row;
        },
        3000));
    // The 200 ms pause is part of this time, which leaves about 1300 ms for finding and selecting
    // the file. The wait allows 3000 ms, so a late selection fails here with its time shown. The
    // unsigned difference stays right when the tick count wraps.
    EXPECT_LT(GetTickCount() - start, 1500u);
    EXPECT_EQ(pane->View()->SelCount(), 1);
}

// Sends the pane to one odd path after another and back to a real folder each time, so that each
// case starts from a working pane and also proves that the pane can still navigate.
TEST_F(PaneWine, SurvivesPathsThatAreNoFolders)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "x");
    TZivuvuruInstance *pane = AddTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane));
    const std::wstring windows = WindowsFolder();
    // What the pane shows: My Computer, the unavailable-path page, or any real folder.
    enum Shows
    {
        myComputer,
        page,
        anyFolderOrPage,
    };
    // The two long paths differ in kind. The first has one name of 300 characters, more than a
    // file system allows for a name. In the second each name is short enough, but the whole is 3 +
    // 150 + 1 + 150 + 1 + 20 = 325 characters, beyond MAX_PATH.
    const struct
    {
        std::wstring input;
        Shows shows;
    } cases[] = {
        {L"", myComputer},
        {L"\"", myComputer},
        {L"%UNDEF%", page},
        {L"C:\\" + std::wstring(300, L'x'), page},
        {L"C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b') + L"\\" + std::wstring(20, L'c'), page},
        {L"\\\\?\\" + windows, anyFolderOrPage},
        {L"::{bogus}", anyFolderOrPage},
        {L"::{00000000-0000-0000-0000-000000000000}", anyFolderOrPage},
        {dir.File(L"a.txt"), anyFolderOrPage},
    };
    for (const auto &c : cases)
    {
        // Cut to 60 characters so that the long paths do not flood the failure output.
        SCOPED_TRACE(Rtl::ToUtf8(c.input.substr(0, 60)));
        pane->SetPath(c.input);
        // What the case shows once the pane settles; a path that may show anything gets a fixed moment.
        TestSupport::WaitUntil(
            [&] {
                // The result of the wait is not used. When it runs out, the checks below report
                // what the pane shows instead.
                return c.shows == page
                           ? pane->ViewMode() == emNonConnected
                           : c.shows == myComputer && PaneTestAccess::IsPopulated(pane) && pane->Path().empty();
            },
            c.shows == anyFolderOrPage ? 300 : 5000);
        const std::wstring path = pane->Path();
        // The markers used as keys in the settings store must never come out as the pane's path,
        // whatever was typed.
        EXPECT_FALSE(IsSettingsPathSentinel(path)) << Rtl::ToUtf8(path);
        const bool onPage = pane->ViewMode() == emNonConnected;
        switch (c.shows)
        {
        case myComputer:
            EXPECT_FALSE(onPage);
            EXPECT_EQ(path, L"");
            break;
        case page:
            EXPECT_TRUE(onPage);
            // The page keeps the path exactly as given, so the variable name in percent signs
            // stays unexpanded.
            EXPECT_EQ(path, c.input);
            break;
        case anyFolderOrPage:
            // How the shell resolves these inputs is left open; it is enough that the pane ends on
            // the page, on My Computer or on an existing folder.
            EXPECT_TRUE(onPage || path.empty() || IsFolder(path)) << Rtl::ToUtf8(path);
            break;
        }
        // The pane still goes where it is sent.
        ASSERT_TRUE(ShowFolder(pane, dir.Path()));
    }
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(PaneWine, SurvivesItsFolderBeingDeletedWhileShown)
{
    TestSupport::TempDir dir;
    const std::wstring gone = dir.File(L"gone");
    ASSERT_TRUE(CreateDirectoryW(gone.c_str(), nullptr));
    TZivuvuruInstance *pane = AddTab(gone);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane));
    // The removal must succeed while the pane is showing the folder, otherwise the rest would test
    // a folder that still exists.
    ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHW | SHCNF_FLUSH, gone.c_str(), nullptr);
    Pump(300);
    // Refreshes by hand as well, so the pane meets the missing folder whether or not it acted on
    // the notice.
    PaneTestAccess::btnRefreshClick(pane);
    Pump(500);
    EXPECT_FALSE(IsSettingsPathSentinel(pane->Path()));
    // Going up must still work from a path that no longer exists, and lead to the parent that
    // does.
    PaneTestAccess::Controls(pane).actUp->Execute();
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(StripSlash(dir.Path())); },
        10000));
    ASSERT_TRUE(ShowFolder(pane, dir.Path()));
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(PaneWine, APaneFreedWhileListingLeavesNothingBehind)
{
    // The pane is made directly on the tab set's panel instead of through AddTab, so the test can
    // free it itself in the middle of a listing.
    auto *pane = Ui::Own<TZivuvuruInstance>(workspace->Tabs()->pnlMain, true, nullptr);
    pane->SetParent(workspace->Tabs()->pnlMain);
    pane->SetAlign(Ui::TAlign::alClient);
    pane->Show();
    pane->SetPath(WindowsFolder() + L"\\system32");
    // The listing must still be running here, or freeing the pane would not meet the case.
    ASSERT_FALSE(PaneTestAccess::IsPopulated(pane));
    Ui::FreeAndNil(pane);
    // Gives messages and timers that were under way for the freed pane time to arrive; anything
    // still pointing at it would show up now.
    Pump(1500);
    // The workspace goes on working: a tab opens and lists.
    TestSupport::TempDir dir;
    TZivuvuruInstance *other = AddTab(dir.Path());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(WaitPopulated(other));
    EXPECT_TRUE(errors.empty()) << FirstError();
}

namespace
{

class NavPane : public FormPaneFixture
{
};

} // namespace

namespace
{

// A shell name and not a path on disk, so the pane has to find a settings key for the folder by
// itself.
const wchar_t kControlPanel[] = L"::{21EC2020-3AEA-1069-A2DD-08002B30309D}";

// Starts from the default settings, changes the view style only and writes the entry under path.
// An empty path stands for My Computer.
void StoreViewStyle(const std::wstring &path, int viewStyle)
{
    TIndividualSettings settings;
    InitIndividualSettings(settings);
    settings.ViewStyle = viewStyle;
    AddOrUpdateIndividualSettings(path, settings, Shl::ShellItem::Parse(path));
}

} // namespace

TEST_F(NavPane, AVirtualFolderReachedByNavigationGetsItsOwnSettings)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(dir.Path());
    // My Computer goes by the empty path; the other virtual folders must not read its entry.
    StoreViewStyle(L"", 2);
    pane->SetPath(kControlPanel);
    // The first visit is made only to learn which key the pane uses for this folder.
    std::wstring controlPanel = PaneTestAccess::GetPath(pane);
    ASSERT_FALSE(controlPanel.empty());
    // The pane leaves before the entry is written, because leaving a folder stores its state and
    // could replace the 3.
    pane->SetPath(dir.Path());
    StoreViewStyle(controlPanel, 3);

    pane->SetPath(kControlPanel);
    EXPECT_EQ(PaneTestAccess::IndividualSettingsPath(pane), controlPanel);
    // The entries were given different styles, 2 for My Computer and 3 for this folder, so a 2
    // here would mean that the wrong one was read.
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).ViewStyle, 3);
    EXPECT_EQ(pane->View()->ViewMode(), static_cast<UINT>(FVM_LIST));
}

TEST_F(NavPane, ANavigationThatFailsAfterItsPreparationLeavesTheShownFolderListed)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"A").c_str(), nullptr);
    HANDLE file = CreateFileW(dir.File(L"A\\f.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(dir.File(L"A"));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }));

    // The shell refuses to browse into a file, after the pane was told the listing was coming.
    pane->SetPath(dir.File(L"A\\f.txt"));
    // The test rests on the shell refusing the file; without a failed browse the checks below
    // would say nothing.
    ASSERT_TRUE(FAILED(pane->View()->LastBrowseResult()));
    // The preparation had already moved on to the file's path, so the settings key must have been
    // set back to the folder still shown.
    EXPECT_EQ(PaneTestAccess::IndividualSettingsPath(pane), dir.File(L"A"));
    // No new listing follows a refused browse, so the pane must return to the populated state by
    // itself.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }, 2000));
    EXPECT_EQ(PaneTestAccess::GetPath(pane), dir.File(L"A"));
}

namespace
{

// A network that answers only when the test lets it.
class HeldReachability : public IPathReachability
{
  public:
    // A manual-reset event, unset at first: once released it stays set, so every probe waiting now
    // or asked later passes.
    HeldReachability() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~HeldReachability() override
    {
        CloseHandle(release_);
    }
    // Blocks the calling probe until Release, or for ten seconds at most so that a forgotten
    // release cannot hang the run. Either way the answer is that the path cannot be reached.
    bool IsReachable(const std::wstring &) override
    {
        WaitForSingleObject(release_, 10000);
        return false;
    }
    void Release()
    {
        SetEvent(release_);
    }

  private:
    HANDLE release_;
};

} // namespace

TEST_F(NavPane, WhileAShareIsProbedTheShownFoldersStateIsStoredAsItsOwn)
{
    HeldReachability network;
    SetPathReachability(&network);
    // Frees waiting probes and removes the test's network on every way out, failed assertions
    // included. It is declared after network and so destroyed before it, which means the event is
    // set before its handle is closed.
    struct Restore
    {
        HeldReachability &Network;
        ~Restore()
        {
            Network.Release();
            SetPathReachability(nullptr);
        }
    } restore{network};
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(dir.Path());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }));
    std::wstring shownPath = PaneTestAccess::GetPath(pane);
    pane->SetPath(L"\\\\nohost\\share");
    // The pane already gives the share as its path while the view still shows the old folder. From
    // here on the two disagree, which is the state under test.
    ASSERT_EQ(PaneTestAccess::GetPath(pane), L"\\\\nohost\\share");

    // The user changes the view of the folder still shown, and refreshes it: the change is the
    // folder's, and its listing keeps the folder's settings.
    pane->View()->SetViewMode(FVM_DETAILS);
    std::optional<int> details = pane->View()->CurrentViewStyle();
    ASSERT_TRUE(details);
    // The style must differ from the default, or the share's untouched entry could not be told
    // from one that was wrongly written.
    ASSERT_NE(*details, DefaultViewStyle);
    PaneTestAccess::btnRefreshClick(pane);
    EXPECT_EQ(PaneTestAccess::IndividualSettingsPath(pane), shownPath);
    TIndividualSettings share, shown;
    GetIndividualSettings(L"\\\\nohost\\share", Shl::ShellItem(), share);
    GetIndividualSettings(shownPath, Shl::ShellItem(), shown);
    // The share has no state of its own yet, so reading its entry must give the default.
    EXPECT_EQ(share.ViewStyle, DefaultViewStyle);
    EXPECT_EQ(shown.ViewStyle, *details);

    // Leaving the folder stores its state under its own path too.
    pane->View()->SetViewMode(FVM_SMALLICON);
    std::optional<int> smallIcons = pane->View()->CurrentViewStyle();
    ASSERT_TRUE(smallIcons);
    // Going up leaves the shown folder while the share is still being probed, which must store the
    // small icons under the folder's path.
    PaneTestAccess::actUpExecute(pane);
    GetIndividualSettings(shownPath, Shl::ShellItem(), shown);
    EXPECT_EQ(shown.ViewStyle, *smallIcons);
}

TEST_F(NavPane, AListingThatEndsOnTheUnavailablePathPageTakesTheLoadingLookAway)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = NewPane();
    // An optical drive without its medium: the preparation shows the page, the view still lists.
    auto prepare = pane->View()->OnBeforeFullRefresh;
    pane->View()->OnBeforeFullRefresh = [&](Ui::TComponent *sender) {
        prepare(sender);
        PaneTestAccess::IsNonConnectedPath(pane) = true;
        PaneTestAccess::SwitchToNonConnected(pane, L"Q:\\");
    };
    pane->SetPath(dir.Path());
    ASSERT_EQ(pane->ViewMode(), emNonConnected);
    // The listing runs long enough for the loading look to show.
    PaneTestAccess::ShowLoadingLook(pane);
    ASSERT_TRUE(PaneTestAccess::IsLoading(pane));
    // The end of the listing is read from the poll timer being stopped, since the pane is on the
    // page and not on a populated folder.
    EXPECT_TRUE(
        TestSupport::WaitUntil([&] { return !PaneTestAccess::Population(pane).tmrPopulated->Enabled(); }, 6000));
    EXPECT_FALSE(PaneTestAccess::IsLoading(pane));
}

namespace
{

// Keeps the tick clock standing still for the test: a listing with items then never completes by
// the poll's time limit, only by what the view itself says or by a count taken as final.
// The folder's own count left out, so that only the view's word and the poll's ticks decide.
struct NoFolderCount
{
    NoFolderCount()
    {
        FolderItemCountTesting::SetEnabled(false);
    }
    ~NoFolderCount()
    {
        FolderItemCountTesting::SetEnabled(true);
    }
};

struct StillClock
{
    StillClock()
    {
        // The time is read once, before the source is replaced, and then returned for every call.
        // Only code that asks Rtl::TickCount64 sees the clock stand still.
        const uint64_t now = Rtl::TickCount64();
        Rtl::SetTickSource([now] { return now; });
    }
    ~StillClock()
    {
        Rtl::SetTickSource(nullptr);
    }
};

// Makes the files f0.txt, f1.txt and so on, so that the number passed is also the number of items
// expected in the list. The folder goes away together with dir.
std::wstring FolderWithFiles(TestSupport::TempDir &dir, const std::wstring &name, int files)
{
    std::wstring folder = dir.File(name);
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < files; ++i)
        TestSupport::WriteBytes(folder + L"\\f" + std::to_wstring(i) + L".txt", "x");
    return folder;
}

} // namespace

// Shuts out the other ways a listing can end: the clock stands still, the folder is not counted
// and the poll's tick is a minute away. What remains is the view's own announcement, which the
// test makes by hand.
TEST_F(NavPane, TheViewsWordThatItsListingIsCompleteCompletesItBeforeThePollsFirstTick)
{
    TestSupport::TempDir dir;
    std::wstring a = FolderWithFiles(dir, L"A", 2);
    std::wstring b = FolderWithFiles(dir, L"B", 3);
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(a);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }));

    StillClock still;
    NoFolderCount noCount;
    TPanePopulation &population = PaneTestAccess::Population(pane);
    // The poll's first tick lies beyond the test.
    population.tmrPopulated->SetInterval(60000);
    pane->SetPath(b);
    // The announcement must count for B, so the view has to have reached B first.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Lower(pane->View()->GetPathDirect()) == Lower(b); }));
    Pump(300);
    ASSERT_FALSE(population.FIsPopulated) << "nothing but a tick of the poll could have completed it";

    ASSERT_TRUE(pane->View()->OnEnumerationDone) << "the pane listens to the view's word";
    pane->View()->OnEnumerationDone(pane->View());
    // The pane does not finish inside the handler but in a call it queues, so the message loop has
    // to run before the result shows.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return population.FIsPopulated; }, 2000));
    // The poll's tick is what records the item count, so -1 shows that the poll had no part in it.
    EXPECT_EQ(population.PopulatedLastItemCount, -1) << "no tick ran";
    EXPECT_FALSE(population.tmrPopulated->Enabled());
    EXPECT_EQ(Lower(PaneTestAccess::GetPath(pane)), Lower(b));

    // The view listing anew on its own starts no listing of the pane's: its word finds none to end.
    pane->View()->OnEnumerationDone(pane->View());
    // With no listing under way, the announcement must not queue another completion.
    EXPECT_FALSE(population.DoneCall.Pending());
    population.tmrPopulated->SetInterval(PopulatedPollInterval);
}

TEST_F(NavPane, AListingCompleteWhenItsNavigationCompletesEndsOnThePollsFirstTick)
{
    TestSupport::TempDir dir;
    std::wstring a = FolderWithFiles(dir, L"A", 2);
    std::wstring b = FolderWithFiles(dir, L"B", 3);
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(a);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }));
    // Where the view announces its end, that could finish the listing before a tick and leave no
    // count to check.
    if (pane->View()->EnumerationSignalled())
        GTEST_SKIP() << "the view announces the end of its listings; the poll only backs that up";

    // With no time passing, the poll's later ticks could never decide on a listing with items.
    StillClock still;
    NoFolderCount noCount;
    pane->SetPath(b);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }, 3000));
    // The three files of B were counted by the tick that ended the listing; a 2 would have come
    // from the folder left behind.
    EXPECT_EQ(PaneTestAccess::Population(pane).PopulatedLastItemCount, 3);
    EXPECT_EQ(Lower(PaneTestAccess::GetPath(pane)), Lower(b));
}

// Leaves the folder count switched on and pushes the poll's tick out of reach. The listing ends
// when the number of rows equals the number the pane counted in the folder itself.
TEST_F(NavPane, ALocalListingEndsOnceTheListHoldsTheFoldersOwnCountWithoutATick)
{
    TestSupport::TempDir dir;
    std::wstring a = FolderWithFiles(dir, L"A", 2);
    std::wstring b = FolderWithFiles(dir, L"B", 3);
    // A hidden file is no item of the list while hidden files are not shown, nor of the count.
    TestSupport::WriteBytes(b + L"\\hidden.txt", "h");
    // B now holds four files on disk, of which the list shows three. A count that included the
    // hidden one would wait for a fourth row that never comes.
    SetFileAttributesW((b + L"\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(a);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }));
    // A view that announces its end would finish the listing without a count, and the expectations
    // below would not apply.
    if (pane->View()->EnumerationSignalled())
        GTEST_SKIP() << "the view announces the end of its listings; no count is asked";

    TPanePopulation &population = PaneTestAccess::Population(pane);
    // No tick of the poll comes within the test: only the count can end the listing.
    population.tmrPopulated->SetInterval(60000);
    pane->SetPath(b);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return population.FIsPopulated; }, 3000));
    EXPECT_EQ(population.PopulatedLastItemCount, -1) << "no tick ran";
    // The count and the list must agree on three; this match is what ended the listing.
    EXPECT_EQ(population.FolderItemCount, 3);
    EXPECT_EQ(pane->View()->ItemCount(), 3);
    EXPECT_EQ(Lower(PaneTestAccess::GetPath(pane)), Lower(b));
    population.tmrPopulated->SetInterval(PopulatedPollInterval);
}
