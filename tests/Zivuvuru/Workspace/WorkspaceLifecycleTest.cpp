/*
 * Drives real workspace windows with sent and posted Windows messages and checks what becomes of
 * them: closing and delayed freeing, activation, keys, splits, the end of the session and folder
 * commands carried by global atoms. The first fixture replaces the tick source with a counter and
 * holds its windows by reference. The second builds on the store fixture, so that a close also
 * acts on the workspace list and its files. Both shorten the delay before a closed window is freed
 * and count shutdowns through a hook, and both put these process-wide settings back in TearDown.
 * Delayed effects are awaited with a condition and a time limit.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/ShellView/ShellListView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/WorkspaceStoreFixture.h"
#include "Common/WorkspaceMessages.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/OpenFoldersBlock.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

// Bit 29 of a keyboard message's lParam, the context code Windows sets while Alt is down. The
// tests pass it by hand because they do not press a real key.
constexpr LPARAM AltHeld = 0x20000000;

// A window may free itself while a test runs, so the fixture keeps component references, which
// turn empty then, and frees at the end only what is left.
class Lifecycle : public testing::Test
{
  protected:
    void SetUp() override
    {
        sandbox.Enter();
        log.Start();
        PreloadPending = false;
        // 60 ms stands against two limits used by the tests: a window that must go is given up to
        // 3000 ms, and one that must stay is watched for 300 ms, five times the delay.
        WorkspaceTestAccess::FreeDelayMs() = 60;
        // The hook and the tick source below capture this fixture, so both must be cleared before
        // it is destroyed.
        WorkspaceTestAccess::ShutDownHook() = [this] { ++shutDowns; };
        Rtl::SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        // Lowered first, so that the windows below are freed as in a running program whatever a
        // test left in the flag.
        IsProgramTerminated = false;
        Rtl::SetTickSource(nullptr);
        // A reference whose window was already freed gives null and is skipped, which prevents a
        // second delete. The loop runs before the members go, while the owner component still
        // exists.
        for (Ui::ComponentRef<TfrmWorkspace> &ref : windows)
            if (TfrmWorkspace *w = ref.Get())
                Ui::FreeAndNil(w);
        WorkspaceTestAccess::FreeDelayMs() = 15000;
        WorkspaceTestAccess::ShutDownHook() = nullptr;
        // Keeps the application from naming a form that the loop above has just freed.
        Ui::Application().SetActiveForm(nullptr);
        log.Stop();
        // Left last, as it was entered first, so that the windows live and die inside the sandbox.
        sandbox.Leave();
    }
    // A shown window: temporary, or regular under ID 001.
    TfrmWorkspace *Window(bool temporary)
    {
        // The windows belong to the fixture's owner component. A temporary window is one that is
        // given no ID.
        auto *w = Ui::Own<TfrmWorkspace>(&owner);
        if (!temporary)
            w->SetWorkspaceID(L"001");
        windows.emplace_back(w);
        w->SetBounds(0, 0, 800, 500);
        w->Show(-1);
        return w;
    }
    // Opens path in a new tab of the window's main tab set and returns its pane. The new tab is
    // taken to be the last one: with one tab already there the count becomes 2 and index 1 is
    // activated.
    TZivuvuruInstance *Open(TfrmWorkspace *w, const std::wstring &path)
    {
        TfrmTabs *tabs = w->Tabs();
        tabs->AddZivuvuru(L"", path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        return tabs->CurrentZivuvuru();
    }
    // Hands the key straight to the window's pre-translation, past the message queue. The tests
    // read true as "the window took the key". The keyboard state is not touched, so Alt shows only
    // in the message and lParam.
    static bool Key(TfrmWorkspace *w, UINT message, WORD key, LPARAM lParam = 0)
    {
        MSG msg{w->Handle(), message, key, lParam, 0, {0, 0}};
        return w->PreTranslateMessage(msg);
    }

    TestSupport::PaneSandbox sandbox;
    TestSupport::LogCapture log;
    TestSupport::TempDir dataDir;
    Ui::TComponent owner{nullptr};
    std::vector<Ui::ComponentRef<TfrmWorkspace>> windows;
    // Milliseconds the replaced tick source returns. Time stands still until a test moves it, so
    // the gaps between events are exact. Tests that wait for a list to fill switch back to the
    // real clock.
    uint64_t now = 100000;
    int shutDowns = 0;
};

// Each row closes one window and looks at three things: it is hidden at once, the close is stamped
// with the current tick, and the object is freed later or not at all.
TEST_F(Lifecycle, ClosingHidesAndStampsAndFreesLaterWhatIsNotKept)
{
    struct Case
    {
        const char *name;
        bool temporary, removing, saveChanges, terminated;
        // In the table a removed window is freed even if it saves changes, a window that only
        // saves changes is kept, and nothing is freed when the close happens at shutdown.
        bool freed;
    } cases[] = {
        {"temporary", true, false, false, false, true},
        {"temporary at shutdown", true, false, false, true, false},
        {"removed", false, true, false, false, true},
        {"removed, saving changes", false, true, true, false, true},
        {"removed at shutdown", false, true, false, true, false},
        {"saving changes", false, false, true, false, false},
        {"saving changes at shutdown", false, false, true, true, false},
        {"regular", false, false, false, false, true},
        {"regular at shutdown", false, false, false, true, false},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = Window(c.temporary);
        // Set directly, so that the close meets the removing state without a workspace list being
        // involved.
        WorkspaceTestAccess::IsRemoving(w) = c.removing;
        w->SetSaveChanges(c.saveChanges);
        HWND handle = w->Handle();
        ASSERT_TRUE(IsWindowVisible(handle)) << c.name;
        // Every row gets a tick of its own, 101000 for the first and 102000 for the second, and
        // the stamp is zeroed below, so an old stamp cannot pass for a new one.
        now += 1000;
        LastZivuvuruActivation = 0;
        // The flag is up only during the close. The rows at shutdown therefore show that the close
        // itself leaves the free out: the window stays although the flag is down during the whole
        // wait.
        IsProgramTerminated = c.terminated;
        w->Close();
        IsProgramTerminated = false;

        EXPECT_FALSE(IsWindowVisible(handle)) << c.name;
        EXPECT_EQ(LastZivuvuruActivation, static_cast<uint32_t>(now)) << c.name;
        // Taken after the close but before messages are processed again, while the pointer is
        // still good because the free is delayed.
        Ui::ComponentRef<TfrmWorkspace> ref(w);
        if (c.freed)
        {
            // The object must outlive Close, since callers further up the stack may still be using
            // it.
            EXPECT_NE(ref.Get(), nullptr) << c.name << ": freed before its time";
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return !ref; }, 3000)) << c.name;
        }
        else
            EXPECT_FALSE(TestSupport::WaitUntil([&] { return !ref; }, 300)) << c.name;
    }
}

TEST_F(Lifecycle, AWindowShownAgainBeforeItsFreeIsKept)
{
    // A temporary window, because that kind would be freed after a plain close. What keeps it here
    // is the second Show.
    TfrmWorkspace *w = Window(true);
    Ui::ComponentRef<TfrmWorkspace> ref(w);
    w->Close();
    w->Show(-1);
    EXPECT_FALSE(TestSupport::WaitUntil([&] { return !ref; }, 300));
}

TEST_F(Lifecycle, TheEndOfTheSessionIsAllowedAndShutsTheProgramDown)
{
    TfrmWorkspace *w = Window(false);
    w->SetSaveChanges(true);
    // An answer of 1 lets Windows go on with ending the session; 0 would hold it up.
    EXPECT_EQ(SendMessageW(w->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
    EXPECT_EQ(shutDowns, 1);
    TfrmWorkspace *temporary = Window(true);
    // An lParam of 0 means a shutdown or restart rather than a log-off. A temporary window must
    // answer the same and run the shutdown as well, which brings the count from 1 to 2.
    EXPECT_EQ(SendMessageW(temporary->Handle(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(shutDowns, 2);
}

TEST_F(Lifecycle, ActivationStampsTheWindowAndItsPaneAndChecksTheFocusLater)
{
    TfrmWorkspace *w = Window(true);
    TZivuvuruInstance *pane = Open(w, dataDir.Path());
    ASSERT_NE(pane, nullptr);
    // Moved away from the tick at which the window was shown, so that a stamp from that moment
    // cannot equal the one expected below.
    now = 200000;
    PaneTestAccess::SetLastActive(pane, 0);
    // Losing the activation must leave the stamp alone.
    SendMessageW(w->Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_NE(WorkspaceTestAccess::LastWindowActivated(w), now);
    // Showing the window may have started the timer already. Switched off here, it can only be on
    // again through the activation that follows.
    WorkspaceTestAccess::tmrFocusChecker(w)->SetEnabled(false);
    SendMessageW(w->Handle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(WorkspaceTestAccess::LastWindowActivated(w), now);
    EXPECT_NE(pane->LastActive(), 0u);
    EXPECT_TRUE(WorkspaceTestAccess::tmrFocusChecker(w)->Enabled());
    EXPECT_EQ(WorkspaceTestAccess::tmrFocusChecker(w)->Interval(), 250u);
}

TEST_F(Lifecycle, AltAloneCountsOnlyWellAfterTheActivationAndAltCombinationsAreTheWindows)
{
    TfrmWorkspace *w = Window(true);
    // Puts the activation at the current tick, so that the Alt presses below come 50 ms and then
    // 150 ms after it.
    WorkspaceTestAccess::LastWindowActivated(w) = now;
    now += 50;
    // At 50 ms Alt is noticed but not counted as pressed alone, since it may still be down from
    // switching to this window.
    EXPECT_FALSE(Key(w, WM_SYSKEYDOWN, VK_MENU, AltHeld));
    EXPECT_TRUE(WorkspaceTestAccess::IsAltMode(w));
    EXPECT_FALSE(WorkspaceTestAccess::IsPureAltMode(w)) << "an Alt held from the activation";
    now += 100;
    Key(w, WM_SYSKEYDOWN, VK_MENU, AltHeld);
    // 150 ms after the activation the same key counts, so the limit lies between the two.
    EXPECT_TRUE(WorkspaceTestAccess::IsPureAltMode(w));
    // Alt with another key: nobody else acts on it, and Alt is no longer alone.
    EXPECT_TRUE(Key(w, WM_SYSKEYDOWN, 'X', AltHeld));
    EXPECT_FALSE(WorkspaceTestAccess::IsPureAltMode(w));
    // A plain key message, without the Alt bit, tells the window that Alt is no longer held and
    // ends the Alt mode.
    Key(w, WM_KEYDOWN, 'X');
    EXPECT_FALSE(WorkspaceTestAccess::IsAltMode(w));
}

// Closing takes two messages: F4 going down is swallowed in each row, and only F4 coming up closes
// the window, if the Alt before it was accepted.
TEST_F(Lifecycle, AltF4ClosesOnlyWhenItsAltWasPressedHereWellAfterTheActivation)
{
    struct Case
    {
        const char *name;
        bool altPressedHere;
        // Milliseconds from the activation to the keys. 200 is too soon for closing, although the
        // test above accepts a lone Alt after 150, so the two limits differ.
        uint64_t afterActivation;
        bool closes;
    } cases[] = {
        {"pressed here", true, 1000, true},
        {"released here after a press elsewhere", false, 1000, false},
        {"right after the activation", true, 200, false},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = Window(false);
        w->SetSaveChanges(true); // kept loaded when closed
        WorkspaceTestAccess::LastWindowActivated(w) = now;
        now += c.afterActivation;
        if (c.altPressedHere)
            Key(w, WM_SYSKEYDOWN, VK_MENU, AltHeld);
        // If this were not taken, the default handling would turn Alt+F4 into a close command of
        // its own and bypass the conditions in the table.
        EXPECT_TRUE(Key(w, WM_SYSKEYDOWN, VK_F4, AltHeld)) << c.name << ": the system must not close it";
        EXPECT_TRUE(IsWindowVisible(w->Handle())) << c.name;
        Key(w, WM_SYSKEYUP, VK_F4, AltHeld);
        EXPECT_EQ(!IsWindowVisible(w->Handle()), c.closes) << c.name;
        // Holds in the refused rows too: the Alt mode must not linger after the combination is
        // over.
        EXPECT_FALSE(WorkspaceTestAccess::IsAltMode(w)) << c.name;
    }
}

TEST_F(Lifecycle, F1SwitchesHelpModeAndLeavingTheInitialOneHidesTheBanner)
{
    TfrmWorkspace *w = Window(true);
    WorkspaceTestAccess::IsInitialHelpMode(w) = true;
    WorkspaceTestAccess::IsHelpMode(w) = true;
    // The banner panel may be absent, so its visibility is set and checked only where it exists.
    if (WorkspaceTestAccess::pnlBanner(w))
        WorkspaceTestAccess::pnlBanner(w)->SetVisible(true);
    // Help mode switches on the release of F1, so a key held down and repeating does not flip it
    // back and forth.
    EXPECT_TRUE(Key(w, WM_KEYUP, VK_F1));
    EXPECT_FALSE(w->IsHelpMode());
    EXPECT_FALSE(WorkspaceTestAccess::IsInitialHelpMode(w));
    if (WorkspaceTestAccess::pnlBanner(w))
    {
        EXPECT_FALSE(WorkspaceTestAccess::pnlBanner(w)->Visible());
    }
    // The second F1 brings help mode back, but as an ordinary one: the initial state ends for good
    // with the first leaving.
    Key(w, WM_KEYUP, VK_F1);
    EXPECT_TRUE(w->IsHelpMode());
    EXPECT_FALSE(WorkspaceTestAccess::IsInitialHelpMode(w));
}

TEST_F(Lifecycle, TheIdlePassPreparesTheEmptyCellsOnceAndHidden)
{
    TfrmWorkspace *w = Window(true);
    Open(w, dataDir.Path());
    w->UpdateVisibility();
    // Remembered from before the idle pass. The prepared cells are empty and hidden, so the same
    // string must come out afterwards.
    const std::string occupancy = WorkspaceTestAccess::VisibilityString(w);
    w->IdleMaintain();
    EXPECT_TRUE(WorkspaceTestAccess::IsPreGenerated(w));
    std::vector<TfrmTabs *> made;
    // The three cells besides the upper-left one, which holds the tab opened above.
    for (TGridPosition position : {gpLeftBottom, gpRightBottom, gpRightTop})
    {
        ASSERT_NE(w->TabsAt(position), nullptr);
        EXPECT_EQ(w->TabsAt(position)->GridPosition, position);
        EXPECT_EQ(w->TabsAt(position)->GetCount(), 0);
        EXPECT_FALSE(w->CellPanel(position)->Visible());
        made.push_back(w->TabsAt(position));
    }
    EXPECT_EQ(w->ActiveTabs(), w->Tabs());
    EXPECT_EQ(w->PanelsCount(), 1);
    w->UpdateVisibility();
    EXPECT_EQ(WorkspaceTestAccess::VisibilityString(w), occupancy);
    w->IdleMaintain();
    // The same object after a second pass shows that the cells are made once and not replaced,
    // which would leave pointers to the old tab sets dangling.
    EXPECT_EQ(w->TabsAt(gpLeftBottom), made[0]);
}

// --- typing into the file list

TEST_F(Lifecycle, KeysTypedIntoTheFileListAreTakenForTheQuickFilter)
{
    Rtl::SetTickSource(nullptr); // the list's population runs on the real clock
    TestSupport::WriteBytes(dataDir.File(L"a.txt"), "data");
    TfrmWorkspace *w = Window(true);
    TZivuvuruInstance *pane = Open(w, dataDir.Path());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(pane); }));
    HWND list = pane->View()->ListViewHandle();
    ASSERT_NE(list, nullptr);
    // A hook after the window's own sees what the window left alone, and keeps it from the list.
    std::vector<WPARAM> passed;
    // The hook marks these keys as handled, so the list itself never acts on them and its own
    // type-ahead search cannot disturb the next row. It captures local variables by reference and
    // must be removed before the test returns.
    const int hook = Ui::Application().AddMessageHook([&](MSG &msg, bool &handled) {
        if (msg.hwnd == list && msg.message == WM_KEYDOWN)
        {
            passed.push_back(msg.wParam);
            handled = true;
        }
    });
    struct Case
    {
        const char *name;
        WORD key;
        bool ctrl;
        TZivuvuruMode mode;
        // True where the window must leave the key to the list: no text key, Ctrl held, or the
        // pane showing its preview instead of the files.
        bool passes;
    } cases[] = {
        {"a letter", 'A', false, emZivuvuru, false},
        {"a digit", '7', false, emZivuvuru, false},
        {"space", VK_SPACE, false, emZivuvuru, false},
        {"a key that types nothing of these", 186, false, emZivuvuru, true},
        {"Ctrl with a letter", 'A', true, emZivuvuru, true},
        {"Ctrl with space", VK_SPACE, true, emZivuvuru, true},
        {"a letter while the preview shows", 'A', false, emPreview, true},
    };
    // A posted key message does not change the thread's key table, so Ctrl is put there by hand.
    // The saved table goes back after each row, or Ctrl would seem held in the next one.
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    for (const Case &c : cases)
    {
        BYTE state[256] = {};
        memcpy(state, saved, sizeof(state));
        // The high bit of an entry means the key is down.
        state[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        PaneTestAccess::SetViewMode(pane, c.mode);
        passed.clear();
        PostMessageW(list, WM_KEYDOWN, c.key, 1);
        // Must run while the changed key table and view mode are still in place, since the posted
        // key is only looked at here.
        Ui::Application().ProcessMessages();
        PaneTestAccess::SetViewMode(pane, emZivuvuru);
        SetKeyboardState(saved);
        const bool reached = std::find(passed.begin(), passed.end(), c.key) != passed.end();
        EXPECT_EQ(reached, c.passes) << c.name;
    }
    Ui::Application().RemoveMessageHook(hook);
}

// Dark pixels the list shows on screen now: its item texts and icons on the light background.
int ListInk(HWND list)
{
    const TestSupport::WindowPixels pixels = TestSupport::ScreenPixels(list, false);
    int ink = 0;
    // Four bytes make a pixel, and the fourth is not added. White gives 765 and a middle grey of
    // 128 gives 384, so neither counts, while black text at 0 does. An empty capture gives 0.
    for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
        if (pixels.Bgra[i] + pixels.Bgra[i + 1] + pixels.Bgra[i + 2] < 300)
            ++ink;
    return ink;
}

// The keys go the way the user's do: into the file list, then into the box the first one opens.
TEST_F(Lifecycle, AListQuickFilteredAndClosedWithEscStaysListedAfterASplit)
{
    Rtl::SetTickSource(nullptr); // the list's population and the box's close guard run on the real clock
    for (const wchar_t *name : {L"system.ini", L"sync.txt", L"alpha.txt", L"beta.txt", L"gamma.txt"})
        TestSupport::WriteBytes(dataDir.File(name), "data");
    // A failed ASSERT leaves the test at once, so the global view style is restored by a
    // destructor and not by a last statement.
    struct RestoreViewStyle
    {
        int Saved = DefaultViewStyle;
        ~RestoreViewStyle()
        {
            DefaultViewStyle = Saved;
        }
    } restoreViewStyle;
    struct Case
    {
        const char *name;
        int viewStyle;
    } cases[] = {{"list", 3000}, {"details", 4000}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        DefaultViewStyle = c.viewStyle;
        TfrmWorkspace *w = Window(true);
        TZivuvuruInstance *pane = Open(w, dataDir.Path());
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(pane); }));
        HWND list = pane->View()->ListViewHandle();
        ASSERT_NE(list, nullptr);
        // Keys reach the list as they would for a user only if its window is active and the list
        // has the focus.
        SetActiveWindow(w->Handle());
        SetFocus(list);
        Ui::Application().ProcessMessages();
        ASSERT_GT(ListInk(list), 0);

        auto post = [](HWND to, UINT message, WPARAM key) {
            // The lParam a real keyboard sends: repeat count 1, and for a release also the top two
            // bits, "was down before" and "is going up".
            PostMessageW(to, message, key, message == WM_KEYUP ? 0xC0000001 : 1);
            Ui::Application().ProcessMessages();
        };
        // Waits until the pane is filled and shows exactly count items, because filtering and
        // refilling finish some time after the key.
        auto listed = [&](TZivuvuruInstance *p, int count) {
            return TestSupport::WaitUntil([&] {
                Ui::Application().ProcessMessages();
                return PaneTestAccess::IsPopulated(p) && p->View()->ItemCount() == count;
            });
        };
        post(list, WM_KEYDOWN, 'S');
        // Read only now, because the first letter typed into the list is what opens the box.
        Ui::TEdit *box = PaneTestAccess::Quick(pane).edtQuickSearch;
        ASSERT_NE(box, nullptr);
        // The message loop translates the key into the box's character.
        post(box->Handle(), WM_KEYDOWN, 'Y');
        // The S that opened the box must have become its first character. Of the five files "sy"
        // matches system.ini and sync.txt, hence the 2 below.
        ASSERT_EQ(box->Caption(), L"sy");
        ASSERT_TRUE(listed(pane, 2));
        // Past the guard that keeps the opening's own keys from closing the box.
        const uint32_t opened = Rtl::TickCount32();
        // The unsigned difference stays right even if the 32-bit tick count wraps between the two
        // readings.
        TestSupport::WaitUntil([&] { return Rtl::TickCount32() - opened > 400; });
        post(box->Handle(), WM_KEYDOWN, VK_ESCAPE);
        // The release is sent as well, so that the whole keystroke is over before the state is
        // checked. With the filter gone, all five files must be back.
        post(box->Handle(), WM_KEYUP, VK_ESCAPE);
        ASSERT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
        ASSERT_TRUE(listed(pane, 5));

        Ui::TSpeedButton *split = w->Tabs()->btnVertical;
        ASSERT_NE(split, nullptr);
        POINT at{5, 5};
        // The click is posted to the window this returns for the button, which need not be the
        // button itself, at the point held in at.
        const HWND strip = PaneTestAccess::MouseWindow(split, at);
        PostMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(strip, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Ui::Application().ProcessMessages();
        TfrmTabs *rightSet = w->TabsAt(gpRightTop);
        ASSERT_NE(rightSet, nullptr);
        TZivuvuruInstance *right = rightSet->CurrentZivuvuru();
        ASSERT_NE(right, nullptr);
        ASSERT_TRUE(listed(right, 5));
        Ui::Application().ProcessMessages();
        TestSupport::SaveScreenshot(w->Handle(), std::wstring(L"quick-filter-then-split-") +
                                                     (c.viewStyle == 3000 ? L"list" : L"details"));

        // The split must keep the first pane's list window. Otherwise the two checks on this
        // handle below would look at a window that is no longer the pane's.
        ASSERT_EQ(pane->View()->ListViewHandle(), list);
        EXPECT_EQ(pane->View()->ItemCount(), 5);
        EXPECT_TRUE(IsWindowVisible(list));
        // The item count alone is not enough: a list can hold five items and still draw none of
        // them, so the pixels are counted too.
        EXPECT_GT(ListInk(list), 0) << "the first pane's list shows nothing";
        // Closed before the next row, whose pixels are read from the screen, where this window
        // could cover the new one.
        w->Close();
        Ui::Application().ProcessMessages();
    }
}

// --- the cell the user works in

TEST_F(Lifecycle, AClickOrTheFocusInAnotherCellsFileListMakesItsTabSetTheActiveOne)
{
    Rtl::SetTickSource(nullptr); // the lists' population runs on the real clock
    TestSupport::TempDir other;
    TfrmWorkspace *w = Window(true);
    TZivuvuruInstance *left = Open(w, dataDir.Path());
    ASSERT_NE(left, nullptr);
    // A vertical split puts the new tab set into the upper-right cell, which is read back on the
    // next line.
    ASSERT_NE(w->Tabs()->VerticalSplit(nullptr, other.Path()), nullptr);
    TfrmTabs *rightSet = w->TabsAt(gpRightTop);
    ASSERT_NE(rightSet, nullptr);
    TZivuvuruInstance *right = rightSet->CurrentZivuvuru();
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return PaneTestAccess::IsPopulated(left) && PaneTestAccess::IsPopulated(right); }));
    HWND leftList = left->View()->ListViewHandle();
    HWND rightList = right->View()->ListViewHandle();
    ASSERT_TRUE(leftList && rightList);
    // Sets a known start with the left cell active, so that the change after the click can only
    // come from the click.
    w->SetActiveTabs(w->Tabs());
    SetActiveWindow(w->Handle());
    left->View()->SetFocus();
    Ui::Application().ProcessMessages();
    ASSERT_EQ(w->ActiveTabs(), w->Tabs());

    // A click into the other cell's list, as the mouse sends it.
    PostMessageW(rightList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(rightList, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Ui::Application().ProcessMessages();
    EXPECT_EQ(w->ActiveTabs(), rightSet);
    EXPECT_TRUE(rightSet->IsActive);
    EXPECT_FALSE(w->Tabs()->IsActive);

    // The focus moved back by the keyboard (no click) takes the active cell along.
    SetFocus(leftList);
    // A focus change is sent directly and leaves nothing in the queue. This empty message gives
    // the message loop something to handle for the list, so that the window can notice where the
    // focus is.
    PostMessageW(leftList, WM_NULL, 0, 0);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(w->ActiveTabs(), w->Tabs());

    // A shortcut pressed in the list of the cell clicked last acts on that cell's tab set.
    PostMessageW(rightList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(rightList, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Ui::Application().ProcessMessages();
    // Ctrl+N must add its tab to the right set alone. Both counts are kept, so a tab landing in
    // the wrong cell fails twice.
    const int leftTabs = w->Tabs()->GetCount(), rightTabs = rightSet->GetCount();
    ExecuteHotkey(w, 'N', Ui::ssCtrl, true);
    EXPECT_EQ(rightSet->GetCount(), rightTabs + 1);
    EXPECT_EQ(w->Tabs()->GetCount(), leftTabs);
}

// --- the computer folder of a tab without a path

TEST_F(Lifecycle, ATabOpenedWithoutAPathListsTheComputerFolderWithItsCrumbs)
{
    Rtl::SetTickSource(nullptr); // the list's population runs on the real clock
    Shl::Pidl computer;
    ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, computer.Put()));
    // The setting is global to the process and is put back at the end of the test.
    const uint8_t newTabButton = NewTabButton;
    NewTabButton = 0; // the new-tab button opens an empty tab
    enum class Way
    {
        NewTemporaryWorkspace,
        PreparedTemporaryWorkspace,
        NewTabButton,
    };
    struct Case
    {
        const char *name;
        Way way;
    } cases[] = {
        {"a new temporary workspace", Way::NewTemporaryWorkspace},
        {"the temporary workspace the idle pass prepared", Way::PreparedTemporaryWorkspace},
        {"the new-tab button", Way::NewTabButton},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = nullptr;
        if (c.way == Way::NewTabButton)
        {
            w = Window(true);
            ASSERT_NE(Open(w, dataDir.Path()), nullptr) << c.name;
            w->Tabs()->btnNewTabClick();
        }
        else
        {
            if (c.way == Way::PreparedTemporaryWorkspace)
            {
                // Fills the global spare that the next request for a temporary workspace takes
                // instead of building one.
                PregeneratedTempWorkspace = CreateTempWorkspaceForm(L"", L"", false);
                // The spare waits hidden through idle passes before it is taken.
                Ui::Application().ProcessMessages();
            }
            w = CreateNewTempWorkspace(L"", -1, false);
            ASSERT_NE(w, nullptr) << c.name;
            // This window was not made by the fixture's helper, so it is added here for TearDown
            // to free.
            windows.emplace_back(w);
            // The spare has to be cleared when it is handed out, or the next request would get the
            // same window again.
            EXPECT_EQ(PregeneratedTempWorkspace, nullptr) << c.name;
            w->Show(-1);
        }
        TZivuvuruInstance *pane = w->Tabs()->CurrentZivuvuru();
        ASSERT_NE(pane, nullptr) << c.name;
        ASSERT_NE(pane->View(), nullptr) << c.name;
        EXPECT_TRUE(TestSupport::WaitUntil([&] {
            return PaneTestAccess::IsPopulated(pane) && pane->View()->ItemCount() > 0;
        })) << c.name;
        ASSERT_NE(pane->View()->IdList(), nullptr) << c.name;
        // Compared as shell ID lists, since this folder has no file system path that could be
        // compared as text.
        EXPECT_TRUE(ILIsEqual(pane->View()->IdList(), computer.Get())) << c.name;
        ASSERT_NE(pane->JamShellBreadCrumbBar1, nullptr) << c.name;
        EXPECT_GT(pane->JamShellBreadCrumbBar1->ItemCount(), 0) << c.name;
        PCIDLIST_ABSOLUTE crumb = pane->JamShellBreadCrumbBar1->AbsoluteIdList();
        EXPECT_TRUE(crumb && ILIsEqual(crumb, computer.Get())) << c.name;
        EXPECT_EQ(pane->Path(), L"") << c.name; // the computer folder is the empty path
        if (c.way == Way::NewTemporaryWorkspace)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(w->Handle(), L"Lifecycle_NewTemporaryWorkspace"));
        }
    }
    NewTabButton = newTabButton;
    // The current workspace and the list are process-wide, so they are emptied here for the tests
    // that follow.
    CurrentWorkspace = nullptr;
    WorkspaceListTesting::Reset();
}

} // namespace

// The workspace window's closing, log-off and folder-menu commands against the real workspace list,
// its files and the real splits: what the window does to the list, the files and the atoms it is
// handed.
namespace
{

using namespace WorkspaceStoreTests;

// Adds to the store fixture a folder for real paths and a record of the global atoms a test
// creates. Such atoms outlive the process, so each one is noted for removal.
class ReviewLifecycle : public StoreFixture
{
  protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        WorkspaceTestAccess::FreeDelayMs() = 60;
        WorkspaceTestAccess::ShutDownHook() = [this] { ++shutDowns; };
        folder = dir.Path();
        // Paths are built as folder, separator, name, so a separator at the end would be doubled.
        // The check for empty comes first because back() needs at least one character.
        if (!folder.empty() && folder.back() == L'\\')
            folder.pop_back();
    }
    void TearDown() override
    {
        for (ATOM atom : atoms)
            while (AtomAlive(atom))
                GlobalDeleteAtom(atom);
        OpenFoldersBlockTesting::Reset();
        WorkspaceTestAccess::FreeDelayMs() = 15000;
        WorkspaceTestAccess::ShutDownHook() = nullptr;
        StoreFixture::TearDown();
    }
    // A shown window in the list with one tab on path in the upper-left cell.
    TfrmWorkspace *Listed(const std::wstring &id, bool saveChanges, const std::wstring &path = L"C:\\A")
    {
        TfrmWorkspace *w = Window(IsTemporaryWorkspace(id) ? L"" : L"Name" + id, id);
        TfrmTabs *tabs = Cell(w, gpLeftTop, 0, {{L"A", path, true}}, 0);
        w->SetActiveTabs(tabs);
        w->SetSaveChanges(saveChanges);
        w->SetBounds(0, 0, 1000, 700);
        AddOrUpdateWorkspace(w, false, false, IsTemporaryWorkspace(id) ? 1 : 0);
        w->Show(-1);
        return w;
    }
    std::wstring MakeFolder(const std::wstring &name)
    {
        const std::wstring path = folder + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    // Adding a text that already exists returns the same atom with one more reference, so a value
    // may stand in the list twice.
    ATOM Atom(const std::wstring &text)
    {
        ATOM atom = GlobalAddAtomW(text.c_str());
        atoms.push_back(atom);
        return atom;
    }
    static bool AtomAlive(ATOM atom)
    {
        // An atom's name has at most 255 characters, so 300 leaves room for the terminating zero.
        // A dead atom, or 0, gives length 0.
        wchar_t text[300] = {};
        return GlobalGetAtomNameW(atom, text, 300) != 0;
    }
    static std::wstring AtomText(LRESULT atom)
    {
        wchar_t text[300] = {};
        UINT n = GlobalGetAtomNameW(static_cast<ATOM>(atom), text, 300);
        return std::wstring(text, n);
    }
    static void Pump()
    {
        // The condition never holds, so this always takes the full 50 ms, time for posted commands
        // to run.
        TestSupport::WaitUntil([] { return false; }, 50);
    }
    static bool FreedSoon(Ui::ComponentRef<TfrmWorkspace> &ref)
    {
        return TestSupport::WaitUntil([&] { return !ref; }, 3000);
    }
    static bool StillThere(Ui::ComponentRef<TfrmWorkspace> &ref)
    {
        return !TestSupport::WaitUntil([&] { return !ref; }, 300);
    }

    std::wstring folder;
    std::vector<ATOM> atoms;
    int shutDowns = 0;
};

TEST_F(ReviewLifecycle, ClosingTellsTheListWhatBecomesOfTheWindow)
{
    enum Before
    {
        Nothing,
        Deleted,     // the deletion was confirmed first
        LastTabGone, // the last tab was closed
        Terminated,  // the program is ending
    };
    struct Case
    {
        const char *name;
        std::wstring id;
        bool saveChanges;
        Before before;
        // In order: the item stays in the list, it still points to this window, the workspace's
        // file exists, and the window object is freed. A regular window that saves nothing stays
        // listed, but without window or file.
        bool listed, keepsWindow, file, freed;
    } cases[] = {
        {"temporary", L"TMP11", false, Nothing, false, false, false, true},
        {"regular, saving changes", L"001", true, Nothing, true, true, true, false},
        {"regular", L"002", false, Nothing, true, false, false, true},
        {"deleted, saving changes", L"003", true, Deleted, false, false, false, true},
        {"deleted", L"004", false, Deleted, false, false, false, true},
        {"last tab of one saving changes", L"005", true, LastTabGone, true, false, true, true},
        {"last tab", L"006", false, LastTabGone, true, false, true, true},
        {"temporary at the end", L"TMP12", false, Terminated, true, true, false, false},
        {"regular at the end", L"007", false, Terminated, true, true, false, false},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = Listed(c.id, c.saveChanges);
        Ui::ComponentRef<TfrmWorkspace> ref(w);
        if (c.before == Deleted || c.before == LastTabGone)
            SaveWorkspace(w->WorkSpaceName(), c.id, w, true);
        switch (c.before)
        {
        case Deleted:
            // Takes the workspace out of the list first, so the close that follows finds nothing
            // to remove. The log check below fails if it tries all the same.
            RemoveWorkspace(w, false);
            w->Close();
            break;
        case LastTabGone:
            // Closing the only tab closes the window without a call to Close here.
            w->Tabs()->tbrTabs->CloseTab(w->Tabs()->tbrTabs->Tabs(0));
            break;
        case Terminated:
            IsProgramTerminated = true;
            w->Close();
            IsProgramTerminated = false;
            break;
        default:
            w->Close();
            break;
        }
        // The pointer is still usable, because the free is delayed and no messages have been
        // processed since the close.
        EXPECT_FALSE(IsWindowVisible(w->Handle())) << c.name;
        TWorkspaceItem *item = FindWorkspaceItem(c.id);
        EXPECT_EQ(item != nullptr, c.listed) << c.name;
        if (item)
        {
            EXPECT_EQ(item->Workspace == w, c.keepsWindow) << c.name;
        }
        EXPECT_EQ(Exists(File(c.id)), c.file) << c.name;
        if (c.file)
        {
            // The file as last saved, with its tab: showing the item again brings it back.
            TWorkspaceSnapshot s;
            EXPECT_TRUE(ReadWorkspaceFile(File(c.id), s)) << c.name;
            // One tab, not none: saving the window after its last tab went would have overwritten
            // the file with an empty layout.
            EXPECT_EQ(s.Cells[0].Tabs.size(), 1u) << c.name;
        }
        EXPECT_FALSE(logCapture.Contains(L"RemoveWorkspace MESS: Not found PARAMS: " + c.id))
            << c.name << ": removed twice";
        if (c.freed)
            EXPECT_TRUE(FreedSoon(ref)) << c.name;
        else
            EXPECT_TRUE(StillThere(ref)) << c.name;
    }
    // The row closed while the program was ending keeps its item, and the other temporary one was
    // taken out, so the count must come to 1.
    EXPECT_EQ(TemporaryWorkspaceCount, 1); // only the one still listed at the end
}

TEST_F(ReviewLifecycle, AWorkspaceWhoseLastTabClosedComesBackFromItsFile)
{
    TfrmWorkspace *w = Listed(L"001", true, L"C:\\Kept");
    SaveWorkspace(w->WorkSpaceName(), L"001", w, true);
    w->Tabs()->tbrTabs->CloseTab(w->Tabs()->tbrTabs->Tabs(0));
    TWorkspaceItem *item = FindWorkspaceItem(L"001");
    ASSERT_NE(item, nullptr);
    // The item must let go of the closed window, which will soon be freed. An empty pointer also
    // makes the next show build a new window from the file.
    ASSERT_EQ(item->Workspace, nullptr);

    ShowWorkspace(item, -1);

    ASSERT_NE(item->Workspace, nullptr);
    EXPECT_NE(item->Workspace, w);
    EXPECT_TRUE(IsWindowVisible(item->Workspace->Handle()));
    ASSERT_NE(item->Workspace->Tabs(), nullptr);
    EXPECT_EQ(TfrmTabs::TabPath(item->Workspace->Tabs()->tbrTabs->Tabs(0)), L"C:\\Kept");
}

TEST_F(ReviewLifecycle, TheEndOfTheSessionSavesWhatIsKeptAndNeverBringsBackADeletedOne)
{
    TfrmWorkspace *saving = Listed(L"001", true);
    TfrmWorkspace *other = Listed(L"002", true);
    TfrmWorkspace *plain = Listed(L"003", false);
    TfrmWorkspace *deleted = Listed(L"004", true);
    // Saved first, so that there is a file for the removal to delete and for a wrong save at the
    // end of the session to bring back.
    SaveWorkspace(deleted->WorkSpaceName(), L"004", deleted, true);
    RemoveWorkspace(deleted, false);
    deleted->Close();
    ASSERT_FALSE(Exists(File(L"004")));

    // Each top-level window gets this message, and the deleted one still has a handle while it
    // waits to be freed, so it is asked too.
    for (TfrmWorkspace *w : {saving, other, plain, deleted})
        EXPECT_EQ(SendMessageW(w->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);

    EXPECT_TRUE(Exists(File(L"001")));
    EXPECT_TRUE(Exists(File(L"002")));
    // This one does not save its changes and never had a file, so the end of the session must not
    // create one.
    EXPECT_FALSE(Exists(File(L"003")));
    EXPECT_FALSE(Exists(File(L"004")));
    EXPECT_GE(shutDowns, 1);
    // The program's end closes and frees what the list holds; the deleted one stays gone.
    IsProgramTerminated = true;
    // Goes through the closing path a second time, now with the program ending, and must not write
    // the deleted workspace either.
    FreeAllWorkspaces();
    EXPECT_FALSE(Exists(File(L"004")));
    EXPECT_TRUE(Exists(File(L"001")));
}

TEST_F(ReviewLifecycle, TheCommandAfterAStatusUnderTheCursorSplitsTheTabSetUnderTheCursor)
{
    TfrmWorkspace *w = Window(L"", L"TMP21");
    w->SetBounds(0, 0, 1000, 700);
    TfrmTabs *leftTop = Cell(w, gpLeftTop, 0, {{L"A", L"C:\\A", true}}, 0);
    TfrmTabs *rightTop = Cell(w, gpRightTop, 0, {{L"B", L"C:\\B", true}}, 0);
    TfrmTabs *rightBottom = Cell(w, gpRightBottom, 0, {{L"C", L"C:\\C", true}}, 0);
    w->SetActiveTabs(leftTop);
    w->Show(-1);
    // Within the real screen, so that the cursor can go anywhere over the window.
    w->SetBounds(0, 0, 800, 600);
    w->UpdateVisibility();
    ASSERT_EQ(w->PanelsCount(), 3);

    // The cursor goes over the lower-right cell while the upper-left one is active, so the test
    // can tell which of the two the window goes by.
    const POINT centre = rightBottom->ClientToScreen({rightBottom->Width() / 2, rightBottom->Height() / 2});
    ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
    POINT cursor{};
    // Windows limits the cursor to the screen, so the position is read back. A cursor outside the
    // cell would make the later checks meaningless.
    GetCursorPos(&cursor);
    ASSERT_EQ(cursor.x, centre.x);
    ASSERT_EQ(cursor.y, centre.y);

    const LRESULT status = SendMessageW(w->Handle(), WM_WORKSPACE_GET_STATUS, WorkspaceGuardFirst, 7);
    ASSERT_NE(status, 0);
    // The answer is an atom that the receiver has to delete, so it joins the list TearDown clears.
    atoms.push_back(static_cast<ATOM>(status));
    EXPECT_EQ(AtomText(status), L"2 C:\\C"); // a vertical split only: the left column has a free cell
    // Asking for the status only looks under the cursor and does not change the active tab set.
    EXPECT_EQ(w->ActiveTabs(), leftTop);

    const std::wstring target = MakeFolder(L"split");
    const ATOM atom = Atom(target);
    // The acknowledgement returns before the split is done. The atom's disappearance, awaited
    // next, tells that the command has run.
    EXPECT_EQ(SendMessageW(w->Handle(), WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | fbVertical, atom),
              static_cast<LRESULT>(WorkspaceGuardAck));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !AtomAlive(atom); }));

    // Three cells were in use, so the split of the right-hand set lands in the only free one. The
    // other sets keep their single tab, and the panel count goes from 3 to 4.
    TfrmTabs *leftBottom = w->TabsAt(gpLeftBottom);
    ASSERT_NE(leftBottom, nullptr);
    ASSERT_EQ(leftBottom->GetCount(), 1);
    EXPECT_EQ(TfrmTabs::TabPath(leftBottom->tbrTabs->Tabs(0)), target);
    EXPECT_EQ(leftTop->GetCount(), 1);
    EXPECT_EQ(rightTop->GetCount(), 1);
    EXPECT_EQ(rightBottom->GetCount(), 1);
    EXPECT_EQ(w->PanelsCount(), 4);
}

TEST_F(ReviewLifecycle, AnAcknowledgedCommandsAtomIsDeletedOnceWhateverBecomesOfTheCommand)
{
    TfrmWorkspace *w = Listed(L"TMP31", false, folder);
    HWND handle = w->Handle();
    // The command is acknowledged at once and carried out later from the queue. From the
    // acknowledgement on, the window has to delete the atom.
    auto command = [&](ATOM atom) {
        return SendMessageW(handle, WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | fbTab, atom);
    };

    // Its folder goes away before the command runs: refused then, but the sender let go of it.
    const std::wstring gone = MakeFolder(L"gone");
    const ATOM goneAtom = Atom(gone);
    ASSERT_EQ(command(goneAtom), static_cast<LRESULT>(WorkspaceGuardAck));
    // Falls between the acknowledgement and the run, so the folder is there when the command is
    // accepted and gone when it is carried out.
    RemoveDirectoryW(gone.c_str());
    Pump();
    EXPECT_FALSE(AtomAlive(goneAtom));
    EXPECT_EQ(w->Tabs()->GetCount(), 1);

    // Refused by a direct command (no acknowledgement before): the sender keeps it.
    const ATOM direct = Atom(folder + L"\\never");
    // The direct command answers in the same call. A 0 means refused, and the atom then still
    // belongs to the sender.
    EXPECT_EQ(SendMessageW(handle, WM_WORKSPACE_EXECUTE_BUTTON, WorkspaceGuardAck | fbTab, direct), 0);
    EXPECT_TRUE(AtomAlive(direct));

    // Run: deleted once, a second reference of the same text stays.
    const std::wstring kept = MakeFolder(L"kept");
    const ATOM twice = Atom(kept);
    // The second add leaves the atom with two references. The command takes one, so the name is
    // still readable after it, and the delete below takes the other.
    ASSERT_EQ(Atom(kept), twice);
    ASSERT_EQ(command(twice), static_cast<LRESULT>(WorkspaceGuardAck));
    Pump();
    EXPECT_TRUE(AtomAlive(twice));
    EXPECT_EQ(w->Tabs()->GetCount(), 2);
    GlobalDeleteAtom(twice);
    EXPECT_FALSE(AtomAlive(twice));

    // The window goes before its posted command runs.
    const ATOM orphan = Atom(MakeFolder(L"orphan"));
    ASSERT_EQ(command(orphan), static_cast<LRESULT>(WorkspaceGuardAck));
    IsProgramTerminated = true;
    // Frees the window while its command is still waiting in the queue. The atom was acknowledged
    // and must be released all the same, or it would stay in the system's table.
    FreeAllWorkspaces();
    IsProgramTerminated = false;
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !AtomAlive(orphan); }, 3000));
}

TEST_F(ReviewLifecycle, TheWorkspaceButtonShowsTheListedWorkspace)
{
    TWorkspaceSnapshot s;
    s.Name = L"Stored";
    s.Cells[0].Tabs = {{L"D", L"C:\\D"}};
    ASSERT_TRUE(WriteWorkspaceFile(File(L"008"), s));
    // The list is emptied after the file is written, so that the search below finds the item
    // through the file. It must come before the window is listed, or its item would be lost too.
    WorkspaceListTesting::Reset();
    ASSERT_NE(FindWorkspaceItem(L"008"), nullptr);
    TfrmWorkspace *w = Listed(L"TMP41", false);

    // For this command the atom carries a workspace ID and not a folder path.
    const ATOM atom = Atom(L"008");
    ASSERT_EQ(SendMessageW(w->Handle(), WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | fbWorkspace, atom),
              static_cast<LRESULT>(WorkspaceGuardAck));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !AtomAlive(atom); }));
    TWorkspaceItem *item = FindWorkspaceItem(L"008");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Workspace, nullptr);
    EXPECT_TRUE(IsWindowVisible(item->Workspace->Handle()));
    EXPECT_EQ(item->Workspace->WorkSpaceName(), L"Stored");
}

TEST_F(ReviewLifecycle, TheRefreshRequestPutsTheShownFoldersIntoTheBlock)
{
    TfrmWorkspace *w = Listed(L"TMP51", false, L"C:\\Shown");
    TZivuvuruInstance *pane = w->Tabs()->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    // Marks the pane as showing a folder without relying on the path existing on this machine.
    PaneTestAccess::SetIsFolder(pane, true);
    PaneTestAccess::SetLastActive(pane, Rtl::TickCount32());
    // Clears the block, so that the single entry found below can only come from this request.
    OpenFoldersBlockTesting::Reset();
    LastZivuvuruActivation = Rtl::TickCount32();

    EXPECT_EQ(SendMessageW(w->Handle(), WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0), 0);

    // Opened by name and for reading only, the way another process would get at the block.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, OpenFoldersMappingName);
    ASSERT_NE(mapping, nullptr);
    void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    const std::vector<TOpenFolder> folders =
        ReadOpenFolders({static_cast<const std::byte *>(view), sizeof(TOpenFoldersBlock)});
    // The view is given back only after the folders have been read out of it. The checks below use
    // the vector alone.
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Path, L"C:\\Shown");
}

} // namespace
