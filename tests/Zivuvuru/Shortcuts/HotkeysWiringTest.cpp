/*
 * Sends key messages through the application's message loop to a shown workspace window and counts
 * what comes out: action handlers, error beeps or an opened palette. A key is posted to a window,
 * pumped by ProcessMessages, looked up in the global shortcut registry, and then runs an action,
 * beeps or stays with the focused control. A registered shortcut runs on the release of the key,
 * so the fixture counts before and after it. The registry has to be reset before the pane is
 * created, because creating the pane registers its actions.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

// A shown workspace window with one real pane on a folder of the test, its list focused, and the
// shortcut registry read afresh from the sandbox's configuration folder.
class HotkeysWiring : public testing::Test
{
  protected:
    void SetUp() override
    {
        sandbox.Enter();
        log.Start();
        HotkeysTesting::Reset();
        PaletteTesting::Reset();
        PreloadPending = false;
        // The hook captures the fixture, so TearDown has to take it off again before the fixture
        // is gone.
        Ui::SetErrorBeepHook([this] { ++beeps; });
        TestSupport::WriteBytes(dataDir.File(L"a.txt"), "data");
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        ref = workspace;
        workspace->SetBounds(0, 0, 800, 500);
        workspace->Show(-1);
        TfrmTabs *tabs = workspace->Tabs();
        tabs->AddZivuvuru(L"", dataDir.Path(), true, false, 0, false);
        // The added tab is the last one; making it active is what lets CurrentZivuvuru return its
        // pane.
        tabs->SetActiveTab(tabs->GetCount() - 1);
        pane = tabs->CurrentZivuvuru();
        ASSERT_NE(pane, nullptr);
        // The folder is read in the background of the message loop, so the list is not usable
        // until the pane reports itself populated.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(pane); }));
        list = pane->View()->ListViewHandle();
        ASSERT_NE(list, nullptr);
        SetFocus(list);
        // With an empty OnUpdate nothing recomputes the enabled state, so the SetEnabled that
        // follows holds for the whole test. The other tests prepare their actions in the same way.
        PaneTestAccess::Controls(pane).actRefresh->OnUpdate = [](Ui::TComponent *) {};
        PaneTestAccess::Controls(pane).actRefresh->SetEnabled(true);
        PaneTestAccess::Controls(pane).actRefresh->OnExecute = [this](Ui::TComponent *) { ++refreshes; };
    }
    void TearDown() override
    {
        // The reference is asked instead of the plain pointer, so a window that is already gone is
        // not freed a second time. The window goes first, while the registry and the sandbox it
        // worked with are still there.
        if (TfrmWorkspace *w = ref.Get())
            Ui::FreeAndNil(w);
        Ui::SetErrorBeepHook(nullptr);
        PaletteTesting::Reset();
        HotkeysTesting::Reset();
        Ui::Application().SetActiveForm(nullptr);
        log.Stop();
        sandbox.Leave();
    }
    // A key pressed and released in the list (or another window), with Ctrl held as asked.
    void Press(WORD key, bool ctrl = false, HWND target = nullptr)
    {
        if (!target)
            target = list;
        BYTE saved[256] = {}, state[256] = {};
        GetKeyboardState(saved);
        memcpy(state, saved, sizeof(state));
        // Posted key messages do not touch the thread's key state, so Ctrl has to be written into
        // it; 0x80 is the bit for a key held down. The saved state is put back at the end, or Ctrl
        // would stay held for the next key.
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        PostMessageW(target, WM_KEYDOWN, key, 1);
        Ui::Application().ProcessMessages();
        // Taken between press and release, so that a test can tell which of the two ran the
        // action.
        pressRefreshes = refreshes;
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Ui::Application().ProcessMessages();
        SetKeyboardState(saved);
    }

    TestSupport::PaneSandbox sandbox;
    TestSupport::LogCapture log;
    TestSupport::TempDir dataDir;
    Ui::TComponent owner{nullptr};
    TfrmWorkspace *workspace = nullptr;
    Ui::ComponentRef<TfrmWorkspace> ref;
    TZivuvuruInstance *pane = nullptr;
    HWND list = nullptr;
    int refreshes = 0;
    int pressRefreshes = 0; // refreshes seen once the key was down, before its release
    int beeps = 0;
};

TEST_F(HotkeysWiring, AReleasedShortcutRunsItsActionOnceAndAUserShortcutReplacesTheDesignedOne)
{
    ASSERT_EQ(GetActionIDFromHotkey(VK_F5), L"actRefresh") << "the pane registered its actions";
    Press(VK_F5);
    EXPECT_EQ(pressRefreshes, 0) << "the press of a registered shortcut runs nothing";
    EXPECT_EQ(refreshes, 1);
    Press('R', true);
    EXPECT_EQ(refreshes, 1) << "Ctrl+R is nobody's yet";

    ChangeHotkey(L"actRefresh", Ui::scCtrl | 'R', false);
    Press(VK_F5);
    EXPECT_EQ(refreshes, 1) << "F5 no longer refreshes, though the action's own shortcut is still F5";
    Press('R', true);
    // The count before this release is still the 1 left by the first F5; the step to 2 belongs to
    // the release.
    EXPECT_EQ(pressRefreshes, 1);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(beeps, 0);
}

// The registry claims only the actions of workspace windows: a window of its own (a dialog, the
// file search) keeps running its actions on the press, also under a registered name and key.
TEST_F(HotkeysWiring, AnotherWindowsActionRunsOnThePressOfItsOwnShortcut)
{
    Ui::TForm other(nullptr);
    Ui::TAction *own = Ui::Own<Ui::TActionList>(&other)->NewAction(L"actRefresh");
    own->SetShortCut(VK_F5);
    int ownRuns = 0;
    own->OnExecute = [&](Ui::TComponent *) { ++ownRuns; };
    // Creates the window without showing it, which is enough to post keys to.
    other.HandleNeeded();
    Press(VK_F5, false, other.Handle());
    EXPECT_EQ(ownRuns, 1);
    EXPECT_EQ(refreshes, 0) << "the pane's action ran for a key of another window";
}

TEST_F(HotkeysWiring, TheUnavailablePageBeepsForAnItemCommandAndStillGoesUp)
{
    int ups = 0, copies = 0;
    PaneTestAccess::Controls(pane).actUp->OnUpdate = [](Ui::TComponent *) {};
    PaneTestAccess::Controls(pane).actUp->SetEnabled(true);
    PaneTestAccess::Controls(pane).actUp->OnExecute = [&](Ui::TComponent *) { ++ups; };
    PaneTestAccess::Controls(pane).actCopy->OnUpdate = [](Ui::TComponent *) {};
    PaneTestAccess::Controls(pane).actCopy->SetEnabled(true);
    PaneTestAccess::Controls(pane).actCopy->OnExecute = [&](Ui::TComponent *) { ++copies; };
    // Both actions are enabled, so a refusal can come only from the mode: Ctrl+C gives one beep
    // and no copy, Backspace raises ups to 1.
    PaneTestAccess::SetViewMode(pane, emNonConnected);
    Press('C', true);
    Press(VK_BACK);
    // Set back before the checks, so the window is also torn down in its ordinary mode.
    PaneTestAccess::SetViewMode(pane, emZivuvuru);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ups, 1);
}

TEST_F(HotkeysWiring, TheRenameBoxKeepsItsTextEditingKeysWhileOtherShortcutsRun)
{
    int ups = 0, deletes = 0;
    for (auto [action, count] : {std::pair{PaneTestAccess::Controls(pane).actUp, &ups},
                                 std::pair{PaneTestAccess::Controls(pane).actDelete, &deletes}})
    {
        action->OnUpdate = [](Ui::TComponent *) {};
        action->SetEnabled(true);
        // The pointer is copied into the handler, so each action raises its own counter after the
        // loop variables are gone.
        action->OnExecute = [count](Ui::TComponent *) { ++*count; };
    }
    // The list view returns the handle of its edit box and moves the focus there; the request
    // needs the list to have the focus, which SetUp gave it.
    auto edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, 0, 0));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(GetFocus(), edit);
    wchar_t before[MAX_PATH] = {}, after[MAX_PATH] = {};
    GetWindowTextW(edit, before, MAX_PATH);
    Press(VK_BACK, false, edit);
    Press(VK_DELETE, false, edit);
    GetWindowTextW(edit, after, MAX_PATH);
    EXPECT_NE(std::wstring(after), std::wstring(before)) << "the keys never reached the rename box";
    EXPECT_EQ(ups, 0) << "Backspace in the rename box went up a folder";
    EXPECT_EQ(deletes, 0) << "Delete in the rename box deleted files";
    // F5 means nothing to a text box, so it is still taken as a shortcut while the box has the
    // focus.
    Press(VK_F5, false, edit);
    EXPECT_EQ(refreshes, 1);
    // Ends the edit without accepting the changed text, so the file is not renamed.
    SendMessageW(list, LVM_CANCELEDITLABEL, 0, 0);
}

TEST_F(HotkeysWiring, AltAloneOpensThePaletteOverThePane)
{
    // Both activation times are set far into the past. A recent one would make Alt count as part
    // of the activation, as the last part of this test shows.
    WorkspaceTestAccess::LastWindowActivated(workspace) = 0;
    PaneTestAccess::SetLastActive(pane, 0);
    PostMessageW(list, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    PostMessageW(list, WM_KEYUP, VK_MENU, 0xC0000001);
    Ui::Application().ProcessMessages();
    const PaletteTesting::TPaletteRequest *shown = PaletteTesting::LastShown();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Zivuvuru, pane);
    EXPECT_EQ(shown->Workspace, workspace);
    EXPECT_TRUE(shown->ShowSearchBox);
    EXPECT_EQ(shown->InitialText, L"");
    EXPECT_TRUE(shown->AllowBasicOperations);

    // Alt with a shortcut key is no Alt alone, though the list took the key's press. (The release
    // of Alt that opens nothing is the system's, which would start its menu loop: it goes to the
    // window's key handling directly.)
    auto releaseAlt = [&] {
        MSG msg{list, WM_KEYUP, VK_MENU, static_cast<LPARAM>(0xC0000001), 0, {0, 0}};
        return workspace->PreTranslateMessage(msg);
    };
    // Clears the recorded request, so a null LastShown below means that nothing was opened since.
    PaletteTesting::Reset();
    PostMessageW(list, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    PostMessageW(list, WM_SYSKEYDOWN, VK_LEFT, 0x20000001);
    Ui::Application().ProcessMessages();
    // False says that the window did not consume the message.
    EXPECT_FALSE(releaseAlt());
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);

    // Right after the pane became active, Alt belongs to the activation.
    PaneTestAccess::SetLastActive(pane, Rtl::TickCount64());
    PostMessageW(list, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    Ui::Application().ProcessMessages();
    EXPECT_FALSE(releaseAlt());
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
}

} // namespace
