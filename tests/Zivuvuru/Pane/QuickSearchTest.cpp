// The quick-search box, the folder filter and its button in a real pane: a workspace window with its
// tab set, real folders and the message loop running. Launches go to a fake launcher, beeps are counted.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>

#include "Common/Globals.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Shell/ShellWindows.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/ShellChangeAnnounce.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/FakeLauncher.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Lower;
using PaneTesting::Pump;
using PaneTesting::WindowsFolder;

// Each test gets its own temporary folder holding a.jpg, b.log and the folder sub, and a real
// workspace to open it in. The panes' clock is the fixture's, so a test can step over or stop at
// the 300 ms guard after the box opens without sleeping.
class QuickSearch : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        // The system's clock, or a frozen tick while a test holds one.
        Rtl::SetTickSource([this]() -> uint64_t { return frozen ? *frozen : GetTickCount64() + offset; });
        // The workspace is shown only once the tick source is in place, so its panes read the
        // test's clock from the start.
        ShowWorkspace();
        TestSupport::WriteBytes(dir.File(L"a.jpg"), "j");
        TestSupport::WriteBytes(dir.File(L"b.log"), "l");
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
    }
    void TearDown() override
    {
        // The workspace goes first and the pool after it, so nothing the closing panes leave there
        // survives the test. The tick source captures this fixture, so it must be taken out before
        // the fixture is destroyed, but only when no pane is left to read it.
        workspace.reset();
        ClearZivuvuruPool();
        Rtl::SetTickSource(nullptr);
        EndPaneTest();
    }

    // Returns null when no tab came up, so callers assert on the result. A listing that never
    // settles is recorded as a failure, but the pane is still returned.
    TZivuvuruInstance *OpenTab(const std::wstring &path)
    {
        TZivuvuruInstance *pane = AddTab(path);
        if (pane)
        {
            EXPECT_TRUE(Settled(pane));
        }
        return pane;
    }
    // The listing and any quick-filter rebuild have completed.
    static bool Settled(TZivuvuruInstance *pane, unsigned timeoutMs = 10000)
    {
        return TestSupport::WaitUntil(
            [pane] {
                // A populated view alone is not enough: the quick filter has its own populated
                // flag, and QuickSearchOnPopulate means that a further rebuild is still owed when
                // the current one ends.
                return PaneTestAccess::IsPopulated(pane) && PaneTestAccess::Quick(pane).IsQuickSearchPopulated &&
                       !PaneTestAccess::Quick(pane).QuickSearchOnPopulate;
            },
            timeoutMs);
    }
    static bool Shows(TZivuvuruInstance *pane, const std::wstring &name)
    {
        return pane->View()->IndexOf(name) >= 0;
    }
    // Opens the box with text, as typing would, and waits for the list it filters.
    void Type(TZivuvuruInstance *pane, const std::wstring &text)
    {
        // The keys go in back to back with no wait between them, so those after the first arrive
        // while its rebuild is still under way.
        for (wchar_t ch : text)
            PaneTestAccess::HandleKeyChar(pane, ch);
        // A failed ASSERT only leaves this helper, and the calling test goes on. The message
        // prints the three flags Settled waits for, which tells which of them was stuck.
        ASSERT_TRUE(Settled(pane)) << PaneTestAccess::IsPopulated(pane)
                                   << PaneTestAccess::Quick(pane).IsQuickSearchPopulated
                                   << PaneTestAccess::Quick(pane).QuickSearchOnPopulate << " items "
                                   << pane->View()->ItemCount();
    }
    // Makes the 300 ms since the opening pass.
    void LetGuardPass()
    {
        // Moves the clock without sleeping. It has no effect while frozen holds a value, because
        // the tick source then ignores the offset.
        offset += 1000;
    }
    static std::wstring Folder(const TestSupport::TempDir &d)
    {
        std::wstring path = d.Path();
        // A drive root keeps its backslash: "C:\" has three characters and stays as it is, while
        // "C:\t\" becomes "C:\t".
        if (path.size() > 3 && path.back() == L'\\')
            path.pop_back();
        return path;
    }
    std::string FirstError() const
    {
        // front() on an empty vector is undefined, and the failure message is built from this
        // call, so no errors gives an empty text.
        return errors.empty() ? std::string() : Rtl::ToUtf8(errors.front());
    }

    // Must stay declared before folder, whose initializer reads it: members are initialized in the
    // order of declaration.
    TestSupport::TempDir dir;
    // The folder as the pane names it.
    std::wstring folder = Folder(dir);
    // While set, this is the exact tick the panes see, with offset left out. A test that freezes
    // the clock adds offset itself so that time does not jump back.
    std::optional<uint64_t> frozen;
    // Milliseconds added to the system's tick. It only grows, so the running clock never goes
    // backwards.
    uint64_t offset = 0;
};

} // namespace

TEST_F(QuickSearch, ANamedFilterShowsFoldersAndItsFilesAndKeepsNotifiedRowsOut)
{
    TFilter images;
    images.Name = L"Images";
    images.IncludeFilter = L"*.jpg";
    // Index -1 adds a new filter rather than replacing one. The result must be above 0, since a
    // Filter of 0 in a folder's settings stands for no filter, as the end of this test uses it.
    const int index = AddOrUpdateFilter(images, -1);
    ASSERT_GT(index, 0);
    TIndividualSettings settings;
    // The folder's present settings are read first, so that writing them back changes nothing but
    // the filter. This happens before the tab opens, so the first listing is already filtered.
    GetIndividualSettings(folder, Shl::ShellItem(), settings);
    settings.Filter = index;
    AddOrUpdateIndividualSettings(folder, settings, Shl::ShellItem());

    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(Shows(pane, L"sub"));
    EXPECT_TRUE(Shows(pane, L"a.jpg"));
    EXPECT_FALSE(Shows(pane, L"b.log"));
    // The two rows are sub and a.jpg: the mask *.jpg is applied to files, and folders pass without
    // matching it.
    EXPECT_EQ(pane->View()->ItemCount(), 2);
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnFilter->Caption(), L"Images");
    // The button widens to hold the filter's name; without a filter it is as wide as it is high.
    EXPECT_GT(PaneTestAccess::Controls(pane).btnFilter->Width(), PaneTestAccess::Controls(pane).btnFilter->Height());
    Pump(300);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"QuickSearch_FilterInForce"));

    // The view adds a notified item past the admission; the pane must take it out again.
    bool inserted = false;
    // The handler already installed is kept and called from the new one. Replacing it outright
    // would cut off whatever the pane does with an inserted row.
    auto hook = pane->View()->OnInsertItem;
    ASSERT_TRUE(hook);
    pane->View()->OnInsertItem = [&](Ui::TComponent *sender, int row) {
        // The name is read before the pane's handler runs: that handler may take the row out, and
        // the index could then point at another item or at none.
        if (pane->View()->ItemText(row) == L"c.log")
            inserted = true;
        hook(sender, row);
    };
    const std::wstring created = dir.File(L"c.log");
    TestSupport::WriteBytes(created, "c");
    EXPECT_TRUE(TestSupport::AnnounceShellChange(SHCNE_CREATE, created));
    // Waiting for the insertion comes first. Without it the next check would pass at once, simply
    // because the notice had not arrived yet and c.log was never in the list.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return inserted; }, 5000)) << "the view added no row for c.log";
    EXPECT_TRUE(
        TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(pane) && !Shows(pane, L"c.log"); }, 5000));
    // Gives late notices time to arrive, so a row that was removed and then added again is caught
    // too.
    Pump(300);
    EXPECT_FALSE(Shows(pane, L"c.log"));
    EXPECT_EQ(pane->View()->ItemCount(), 2);

    // Without a filter the button is square again and the notified row is no concern.
    settings.Filter = 0;
    AddOrUpdateIndividualSettings(folder, settings, Shl::ShellItem());
    pane->RefreshFull(false);
    ASSERT_TRUE(Settled(pane));
    EXPECT_TRUE(Shows(pane, L"c.log"));
    EXPECT_NE(PaneTestAccess::Controls(pane).btnFilter->Caption(), L"Images");
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnFilter->Width(), PaneTestAccess::Controls(pane).btnFilter->Height());
    // With no filter in force the view has no admission callback at all, so no item is held back.
    EXPECT_FALSE(pane->View()->OnAdmit);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(QuickSearch, TypingNarrowsTheWindowsFolderAndAppliesKeysOfAListingOnceAtItsEnd)
{
    TZivuvuruInstance *pane = OpenTab(WindowsFolder());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Shows(pane, L"notepad.exe"));
    // The quick filter lists the folder anew with smart refreshes.
    int listings = 0;
    // The pane's own refresh handler is kept and called after the count, so the listing behaves as
    // it does without the test.
    auto before = pane->View()->OnRefresh;
    pane->View()->OnRefresh = [&](Ui::TComponent *sender) {
        ++listings;
        before(sender);
    };

    // "s" starts a rebuild; "y" and "s" come while it runs and are applied together at its end.
    Type(pane, L"sys");
    // Three keys make two listings: one for "s", and one for "sys" once the first is done. Three
    // would mean that each key relisted the folder by itself.
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(PaneTestAccess::Quick(pane).QuickSearchText, L"sys");
    EXPECT_TRUE(PaneTestAccess::IsQuickSearchMode(pane));
    EXPECT_TRUE(Shows(pane, L"system32"));
    EXPECT_FALSE(Shows(pane, L"notepad.exe"));
    // The box and the breadcrumb bar take turns: the bar is hidden while the box is open and comes
    // back when it closes.
    EXPECT_FALSE(pane->JamShellBreadCrumbBar1->Visible());
    ASSERT_NE(PaneTestAccess::Quick(pane).edtQuickSearch, nullptr);
    EXPECT_EQ(PaneTestAccess::Quick(pane).edtQuickSearch->Caption(), L"sys");
    Pump(300);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"QuickSearch_BoxOpen"));

    LetGuardPass();
    EXPECT_TRUE(PaneTestAccess::FormKeyUp(pane, VK_ESCAPE, 0));
    ASSERT_TRUE(Settled(pane));
    EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    EXPECT_TRUE(pane->JamShellBreadCrumbBar1->Visible());
    EXPECT_TRUE(Shows(pane, L"notepad.exe"));
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(QuickSearch, EscapeKeepsTheBoxWithin300MsAndDuringARename)
{
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    // The clock stops before the key that opens the box, so the opening time is known exactly and
    // the distance to the 300 ms limit does not depend on the machine's speed.
    frozen = GetTickCount64() + offset;
    PaneTestAccess::HandleKeyChar(pane, L'b');
    ASSERT_TRUE(PaneTestAccess::IsQuickSearchMode(pane));
    *frozen += 299;
    // At 299 ms Esc is still inside the guard: the pane reports the key as handled, yet the box
    // stays open.
    EXPECT_TRUE(PaneTestAccess::FormKeyUp(pane, VK_ESCAPE, 0));
    EXPECT_TRUE(PaneTestAccess::IsQuickSearchMode(pane)) << "closed within 300 ms of the opening";
    // The clock must run again before LetGuardPass, whose offset a frozen tick would hide.
    frozen.reset();
    ASSERT_TRUE(Settled(pane));
    EXPECT_TRUE(Shows(pane, L"b.log"));
    EXPECT_FALSE(Shows(pane, L"a.jpg"));

    // A rename in the list: its Esc ends the rename, not the quick search.
    LetGuardPass();
    TJamSystemShellView *view = pane->View();
    // The list's rename editor closes when it loses the focus, so the window is brought to the
    // front and the list focused before the rename begins.
    SetForegroundWindow(workspace->Handle());
    view->SetFocus();
    // ItemRename takes no item, so b.log is made the only selected and focused row first.
    view->SelectItem(view->IndexOf(L"b.log"), SVSI_SELECT | SVSI_FOCUSED | SVSI_DESELECTOTHERS);
    view->ItemRename();
    Ui::Application().ProcessMessages();
    HWND editor = reinterpret_cast<HWND>(SendMessageW(view->ListViewHandle(), LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(view->IsEditMode());
    // False means that the form leaves the key alone during a rename. The real key press that
    // follows goes to the editor, which ends the rename.
    EXPECT_FALSE(PaneTestAccess::FormKeyUp(pane, VK_ESCAPE, 0));
    PressKey(editor, VK_ESCAPE);
    Pump(100);
    EXPECT_FALSE(view->IsEditMode());
    EXPECT_TRUE(PaneTestAccess::IsQuickSearchMode(pane)) << "the rename's Esc closed the box";

    // Esc in the list itself closes it and the list shows everything again.
    PressKey(view->ListViewHandle(), VK_ESCAPE);
    EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    ASSERT_TRUE(Settled(pane));
    EXPECT_TRUE(Shows(pane, L"a.jpg"));
    // The file keeps its name, so Esc dropped the rename instead of committing it.
    EXPECT_TRUE(TestSupport::FileExists(dir.File(L"b.log")));
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(QuickSearch, DigitsWithTheBoxClosedPickTabs)
{
    TZivuvuruInstance *first = OpenTab(folder);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(OpenTab(dir.File(L"sub")), nullptr);
    ASSERT_NE(OpenTab(WindowsFolder()), nullptr);
    TfrmTabs *tabs = workspace->Tabs();
    ASSERT_EQ(tabs->GetCount(), 3);

    // The order matters, as each case starts from the tab the previous one left active. With three
    // tabs, 9 and 0 pick nothing, so the tab chosen by 2 stays at index 1.
    struct
    {
        wchar_t digit;
        int tab;
    } cases[] = {{L'1', 0}, {L'3', 2}, {L'2', 1}, {L'9', 1}, {L'0', 1}};
    for (auto c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.digit));
        // Fetched anew for each digit, since the key before may have made another pane the current
        // one.
        TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
        ASSERT_NE(pane, nullptr);
        PaneTestAccess::HandleKeyChar(pane, c.digit);
        EXPECT_EQ(tabs->ActiveTabIndex(), c.tab);
        EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    }
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(QuickSearch, EnterNavigatesLaunchesOpensOrBeeps)
{
    TestSupport::WriteBytes(dir.File(L"alpha.txt"), "a");
    TFakeLauncher launcher;
    struct
    {
        const wchar_t *text;
        const wchar_t *call; // the launcher's record; empty for none
        bool beep;
        bool navigates; // to the Windows folder
    } cases[] = {
        {L"%windir%", L"", false, true},
        {L"http://x", L"execute|http://x|||||1", false, false},
        {L"abcdef://x", L"", true, false},
        {L"alp", L"selected|", false, false}, // the one item left begins with the text
        {L"pha", L"", true, false},           // the one item left only contains it
    };
    for (auto c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.text));
        // Every case gets a fresh tab: an earlier one may have navigated away or left its box open
        // after a beep.
        TZivuvuruInstance *pane = OpenTab(folder);
        ASSERT_NE(pane, nullptr);
        launcher.Calls.clear();
        beeps = 0;
        pane->StartQuickSearch(c.text, false, false);
        ASSERT_TRUE(Settled(pane));
        LetGuardPass();
        PaneTestAccess::edtQuickSearchKeyUp(pane, VK_RETURN);
        EXPECT_EQ(beeps, c.beep ? 1 : 0);
        EXPECT_EQ(PaneTestAccess::IsQuickSearchMode(pane), c.beep) << "the box stays open only on a beep";
        if (*c.call)
        {
            ASSERT_EQ(launcher.Calls.size(), 1u);
            EXPECT_EQ(launcher.Calls[0], c.call);
        }
        else
        {
            EXPECT_TRUE(launcher.Calls.empty());
        }
        if (c.navigates)
        {
            // The navigation finishes later, through the message loop, so both the path and the
            // filled list are waited for. Case is ignored because Windows paths may differ in it.
            EXPECT_TRUE(TestSupport::WaitUntil(
                [&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(WindowsFolder()); },
                10000));
        }
        else
        {
            EXPECT_EQ(Lower(pane->Path()), Lower(folder));
        }
    }
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(QuickSearch, TextsThatAreNoMaskLeaveThePaneUsable)
{
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    const int all = pane->View()->ItemCount();
    // The three are a.jpg, b.log and sub, which is also what has to come back after each search is
    // cancelled.
    ASSERT_EQ(all, 3);
    // A text that is no mask filters nothing, also after a search whose mask hid everything.
    struct
    {
        std::wstring text;
        int shown;
    } cases[] = {{std::wstring(10000, L'q'), 0}, {L"[", all}, {L"[!", all}, {std::wstring(31, L'*'), all}};
    for (const auto &c : cases)
    {
        const std::wstring &text = c.text;
        SCOPED_TRACE(text.size());
        pane->StartQuickSearch(text, false, false);
        ASSERT_TRUE(Settled(pane));
        ASSERT_NE(PaneTestAccess::Quick(pane).edtQuickSearch, nullptr);
        // The box is expected to hold at most 30000 characters. The longest text here has 10000,
        // so every one of them must appear in full.
        EXPECT_EQ(PaneTestAccess::Quick(pane).edtQuickSearch->Caption().size(), std::min<size_t>(text.size(), 30000));
        EXPECT_EQ(pane->View()->ItemCount(), c.shown);
        // Typing on still works.
        PaneTestAccess::HandleKeyChar(pane, L'x');
        ASSERT_TRUE(Settled(pane));
        LetGuardPass();
        // Cancelling brings the full list back, so the next case starts from all three items and
        // not from what this one left visible.
        PaneTestAccess::CancelQuickSearch(pane, true);
        ASSERT_TRUE(Settled(pane));
        EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
        EXPECT_EQ(pane->View()->ItemCount(), all);
    }
    EXPECT_TRUE(errors.empty()) << FirstError();
}

namespace
{

// The shell's window list answering for itself: the pane's entries are counted and none reaches the
// system's list.
class CountingShellWindows : public IShellWindowList
{
  public:
    // Hands out a cookie but is not counted, so Registered covers only the entries made through
    // Register.
    HRESULT RegisterPending(DWORD, VARIANT &, VARIANT &, int, long &cookie) override
    {
        // Both kinds of registration draw on one counter, so cookies are unique and start at 1; 0
        // is never given out.
        cookie = ++lastCookie;
        return S_OK;
    }
    HRESULT Register(IDispatch *, HWND, int, long &cookie) override
    {
        ++Registered;
        cookie = ++lastCookie;
        return S_OK;
    }
    // Counts every call, whatever cookie it is given.
    HRESULT Revoke(long) override
    {
        ++Revoked;
        return S_OK;
    }
    int Registered = 0;
    int Revoked = 0;

  private:
    long lastCookie = 0;
};

} // namespace

TEST_F(QuickSearch, TypingRelistsTheFolderWithoutTheRoundOfANavigation)
{
    CountingShellWindows shellWindows;
    // Installed before the tab opens, so the pane's first entry already lands in this list.
    ShellWindowsTesting::Install(&shellWindows);
    // The panes leave the list with their workspace, before the list goes.
    struct Uninstall
    {
        // A reference to the fixture's own pointer: resetting it here leaves TearDown an empty
        // pointer, whose reset does nothing. Being declared after shellWindows, the guard is
        // destroyed before it, also when a failed ASSERT leaves the test early.
        std::unique_ptr<TfrmWorkspace> &Workspace;
        ~Uninstall()
        {
            Workspace.reset();
            ShellWindowsTesting::Install(nullptr);
        }
    } uninstall{workspace};
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    // Asks for the registration now, so the count has a known start of one before any key is
    // typed.
    pane->ShellRegisterPending();
    ASSERT_EQ(shellWindows.Registered, 1);
    TfrmTabs *tabs = workspace->Tabs();
    // Cleared after the tab has opened, so that only a change made from here on can set it.
    tabs->StateChanged = false;

    // Only a.jpg contains "jp". Unlike a named filter, the quick search hides the folder sub as
    // well, which leaves one row.
    Type(pane, L"jp");
    EXPECT_EQ(pane->View()->ItemCount(), 1) << "the filter narrowed nothing";
    EXPECT_EQ(shellWindows.Revoked, 0) << "a keystroke took the pane out of the shell's window list";
    EXPECT_EQ(shellWindows.Registered, 1);
    EXPECT_FALSE(tabs->StateChanged) << "a keystroke renamed the tab";

    // Closing the box lists the folder in full: that round is a navigation's.
    LetGuardPass();
    PaneTestAccess::CancelQuickSearch(pane, true);
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(pane->View()->ItemCount(), 3);
    // The single revocation comes from closing the box, which shows that the counter does see a
    // full round and that the zero after typing meant something.
    EXPECT_EQ(shellWindows.Revoked, 1);
    EXPECT_TRUE(tabs->StateChanged);
    EXPECT_TRUE(errors.empty()) << FirstError();
}
