/*
 * Tests the services around panes and tabs: shortcut captions, the workspace window and its tab
 * sets, popup menu tracking, and the pool and delayed freeing of spare panes. The fixtures stack
 * up: Services gives a log in a temporary directory, Hotkeys and Workspace build on it, and
 * PopupTracking extends Workspace with the tracking popup list. Pool stands apart and replaces
 * pane making, pane freeing and the clock with hooks, so its tests neither build panes nor wait.
 * The pool, the active form, the popup list and the termination flag are global, so what a test
 * changes there has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/ExPopupList.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

// A guard value that shares no bit with the workspace's.
constexpr WPARAM WrongGuard = ~WorkspaceGuardAck & 0xFFFFFF00;

// Base fixture that lets a test check log output. The logger runs without its thread, so entries
// reach the file when Log() saves them and a check needs no waiting.
class Services : public testing::Test
{
  protected:
    void SetUp() override
    {
        LoggerTesting::Reset();
        LoggerTesting::SetDebugMode(false);
        LoggerTesting::StartWithoutThread(logDir.Path());
    }
    void TearDown() override
    {
        // Runs while logDir still exists, because members are destroyed only after TearDown.
        LoggerTesting::Reset();
    }
    std::wstring Log()
    {
        // Pending entries have to be saved before the file is read. The whole file is read on each
        // call, so text logged earlier in the test is still found; a check that something was not
        // logged must come before the step that logs it.
        XLog::SaveAllLogs(false);
        Rtl::StringList lines;
        lines.LoadFromFile(logDir.File(L"zivuvuru.log"));
        return lines.Text();
    }
    bool Logged(const std::wstring &text)
    {
        return Log().find(text) != std::wstring::npos;
    }

    // Constructed before SetUp runs, so its path is ready when the logger starts.
    TestSupport::TempDir logDir;
};

// --- shortcuts

class Hotkeys : public Services
{
  protected:
    void SetUp() override
    {
        Services::SetUp();
        list = Ui::Own<Ui::TActionList>(&owner);
        list->NewAction(L"actRefresh")->SetShortCut(VK_F5);
        list->NewAction(L"actCopy")->SetShortCut(Ui::scCtrl | 'C');
        // Registered without a shortcut: its caption loses an old shortcut and gets none in its
        // place.
        list->NewAction(L"actUp");
        list->NewAction(L"")->SetShortCut(Ui::scCtrl | 'Q'); // nameless: not registered
        RegisterHotkeys(list, hlZivuvuru, false);
    }
    void TearDown() override
    {
        // The list belongs to owner, which is destroyed after TearDown, so the registry lets go of
        // the list while it still exists.
        UnregisterActionList(list);
        Services::TearDown();
    }
    Ui::TComponent owner{nullptr};
    Ui::TActionList *list = nullptr;
};

// Only a parenthesised group at the very end counts as an old shortcut: "Up (one) level" stays
// whole, and "Refresh)" has no opening bracket, so it just gets " (F5)" appended. "Back (a) (b)"
// loses both groups. The spaces before the removed group go too, as the double space in the
// actCopy case shows. Unknown and nameless actions are stripped but get nothing appended.
TEST_F(Hotkeys, CaptionDropsAnOldShortcutAndAppendsTheRegisteredOne)
{
    struct Case
    {
        const wchar_t *action;
        const wchar_t *hint;
        const wchar_t *expected;
    } cases[] = {
        {L"actRefresh", L"Refresh", L"Refresh (F5)"},
        {L"actRefresh", L"Refresh (F5)", L"Refresh (F5)"},
        {L"actCopy", L"Copy the selection  (Ctrl+X)", L"Copy the selection (Ctrl+C)"},
        {L"actUp", L"Up one level (Alt+Up)", L"Up one level"},
        {L"actUp", L"Up (one) level", L"Up (one) level"},
        {L"actUp", L"Up (one", L"Up (one"},
        {L"actRefresh", L"Refresh)", L"Refresh) (F5)"},
        {L"actUnknown", L"Back (a) (b)", L"Back"},
        {L"actUp", L"", L""},
        {L"", L"Nameless (Ctrl+Q)", L"Nameless"},
    };
    for (const Case &c : cases)
    {
        // HotkeyCaption rewrites the string in place, so each case works on its own copy.
        std::wstring hint = c.hint;
        HotkeyCaption(c.action, hint);
        EXPECT_EQ(hint, c.expected) << c.action << L" / " << c.hint;
    }
}

// A conflict is reported but not refused: both actions keep Ctrl+C, and the log names the newcomer
// first. Unregistering one list must remove just its own names, so actCopy still answers after
// actCopyPath has dropped to 0.
TEST_F(Hotkeys, ATakenShortcutIsLoggedAndUnregisteringForgetsTheNames)
{
    Ui::TActionList *other = Ui::Own<Ui::TActionList>(&owner);
    other->NewAction(L"actCopyPath")->SetShortCut(Ui::scCtrl | 'C');
    RegisterHotkeys(other, hlZivuvuru, true);
    EXPECT_TRUE(Logged(L"RegisterHotkeys MESS: Already exists PARAMS: actCopyPath vs actCopy: Ctrl+C")) << Log();
    EXPECT_EQ(GetHotkeyFromAction(L"actCopyPath"), Ui::scCtrl | 'C');
    EXPECT_EQ(GetHotkeyFromAction(L"actCopy"), Ui::scCtrl | 'C');

    UnregisterActionList(other);
    EXPECT_EQ(GetHotkeyFromAction(L"actCopyPath"), 0);
    EXPECT_EQ(GetHotkeyFromAction(L"actCopy"), Ui::scCtrl | 'C');
    // Registering a list again is no conflict with itself.
    RegisterHotkeys(list, hlZivuvuru, false);
    // A list that clashed with itself would log its own action after "vs", which is the text
    // searched for here.
    EXPECT_EQ(Log().find(L"vs actRefresh"), std::wstring::npos) << Log();
}

// --- the workspace window

class Workspace : public Services
{
  protected:
    // The title is process-wide, so it is saved here and restored in TearDown. It is set before
    // the workspace is created, and the caption test expects it as the last part of the window
    // text.
    void SetUp() override
    {
        Services::SetUp();
        savedTitle = Ui::Application().Title();
        Ui::Application().SetTitle(L"Quorvelle Zivuvuru");
        workspace = Ui::Own<TfrmWorkspace>(&owner);
    }
    void TearDown() override
    {
        // The active form is cleared first so that the application does not keep pointing at a
        // freed workspace. A test may already have freed the workspace itself; FreeAndNil then
        // finds a null pointer here.
        Ui::Application().SetActiveForm(nullptr);
        Ui::FreeAndNil(workspace);
        Ui::Application().SetTitle(savedTitle);
        Services::TearDown();
    }
    // SendMessageW returns only after the window has handled the message, so its effect can be
    // checked on the next line. State 1 reports an opened menu and 2 a closed one.
    LRESULT Send(WPARAM guard, LPARAM state)
    {
        return SendMessageW(workspace->Handle(), WM_WORKSPACE_POPUP_STATE, guard, state);
    }
    // Null means that the workspace has no such timer yet. The tests use this to tell whether a
    // focus return was ever started.
    Ui::TTimer *FocusReturnTimer()
    {
        return dynamic_cast<Ui::TTimer *>(workspace->FindComponent(L"tmrSetFocusDelayDelay"));
    }
    std::wstring WindowText()
    {
        wchar_t text[256] = {};
        GetWindowTextW(workspace->Handle(), text, 256);
        return text;
    }

    Ui::TComponent owner{nullptr};
    TfrmWorkspace *workspace = nullptr;
    std::wstring savedTitle;
};

// A new workspace already has a tab set, and that one is active, but it has no current pane until
// a tab is selected.
TEST_F(Workspace, HoldsOneActiveTabSetUnderItsWindowClass)
{
    wchar_t cls[64] = {};
    GetClassNameW(workspace->Handle(), cls, 64);
    EXPECT_STREQ(cls, L"TfrmWorkspace");
    ASSERT_NE(workspace->Tabs(), nullptr);
    EXPECT_EQ(workspace->ActiveTabs(), workspace->Tabs());
    EXPECT_TRUE(workspace->Tabs()->IsActive);
    EXPECT_EQ(WorkspaceOf(workspace->Tabs()), workspace);
    EXPECT_EQ(workspace->Tabs()->CurrentZivuvuru(), nullptr);
}

TEST_F(Workspace, UpdatesNestAndAnUnmatchedEndIsLogged)
{
    workspace->Show(-1);
    // The bracket locks the redrawing of the grid area.
    auto visibleStyle = [&] {
        // Turning redrawing off with WM_SETREDRAW clears WS_VISIBLE on the window, so this style
        // bit shows whether the lock is on. The workspace has to be shown first, or the bit could
        // not tell the two states apart.
        return (GetWindowLongW(WorkspaceTestAccess::pnlMain(workspace)->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
    };
    ASSERT_TRUE(visibleStyle());

    workspace->BeginUpdate();
    workspace->BeginUpdate();
    EXPECT_TRUE(workspace->IsUpdating());
    EXPECT_FALSE(visibleStyle()); // redrawing is off
    // Two begins are open, so the first end leaves one: still updating, still locked. The second
    // end releases the redraw.
    workspace->EndUpdate(true);
    EXPECT_TRUE(workspace->IsUpdating());
    EXPECT_FALSE(visibleStyle());
    workspace->EndUpdate(true);
    EXPECT_FALSE(workspace->IsUpdating());
    EXPECT_TRUE(visibleStyle());
    // Has to stand before the stray EndUpdate below, since the log keeps its text for the rest of
    // the test.
    EXPECT_FALSE(Logged(L"not IsUpdating")) << Log();

    workspace->EndUpdate(true);
    EXPECT_TRUE(Logged(L"TfrmWorkspace.EndUpdate MESS: not IsUpdating")) << Log();
    // The stray end leaves no debt: the next pair still locks and releases.
    workspace->BeginUpdate();
    EXPECT_TRUE(workspace->IsUpdating());
    workspace->EndUpdate(true);
    EXPECT_FALSE(workspace->IsUpdating());
    EXPECT_TRUE(visibleStyle());
}

// The caption is built as tab name, workspace name, application title. The workspace name joins in
// once the workspace has an ID and a name; before that the tab name is followed directly by the
// title.
TEST_F(Workspace, CaptionNamesTheWorkspaceUnlessTemporary)
{
    workspace->SetWorkSpaceNameTab(L"Documents");
    EXPECT_EQ(WindowText(), L"Documents - Quorvelle Zivuvuru");

    workspace->SetWorkspaceID(L"001");
    workspace->SetWorkSpaceName(L"Projects");
    // Switching to another name and back makes the last call a real change, so the check does not
    // depend on what a call with an unchanged name does.
    workspace->SetWorkSpaceNameTab(L"Pictures");
    workspace->SetWorkSpaceNameTab(L"Documents");
    EXPECT_EQ(WindowText(), L"Documents - Projects - Quorvelle Zivuvuru");
}

// The flag changes only when the guard matches exactly and the state is 1 or 2. A wrong guard is
// ignored in both directions, and state 3 with the right guard leaves the flag as it was.
TEST_F(Workspace, PopupStateNeedsTheGuardAndStartsTheFocusReturnWhenTheMenuCloses)
{
    Send(WrongGuard, 1);
    EXPECT_FALSE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));
    Send(WorkspaceGuardAck, 1);
    EXPECT_TRUE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));
    Send(WrongGuard, 2);
    EXPECT_TRUE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));
    // The state 2 message above had the wrong guard, so it must not have created the timer either.
    EXPECT_EQ(FocusReturnTimer(), nullptr);
    Send(WorkspaceGuardAck, 3);
    EXPECT_TRUE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));

    Send(WorkspaceGuardAck | 5, 2); // a folder button in the low byte is no popup-state guard
    EXPECT_TRUE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));
    Send(WorkspaceGuardAck, 2);
    EXPECT_FALSE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));
    Ui::TTimer *timer = FocusReturnTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Interval(), 100u);
    EXPECT_TRUE(timer->Enabled());
    // One shot: it stops itself once it has run.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !timer->Enabled(); }, 2000));
}

TEST_F(Workspace, OneTabSetAtATimeIsTheActiveCell)
{
    TfrmTabs *first = workspace->Tabs();
    // Owned by the workspace, so it is freed together with it in TearDown.
    TfrmTabs *second = Ui::Own<TfrmTabs>(workspace, workspace);
    EXPECT_FALSE(second->IsActive);

    second->SetActive();
    EXPECT_EQ(workspace->ActiveTabs(), second);
    EXPECT_TRUE(second->IsActive);
    EXPECT_FALSE(first->IsActive);

    // While the program is terminating, SetActive must leave the active cell alone. The flag is
    // global, so it is reset right after the one call that needs it.
    IsProgramTerminated = true;
    first->SetActive();
    IsProgramTerminated = false;
    EXPECT_EQ(workspace->ActiveTabs(), second);

    first->SetActive();
    EXPECT_EQ(workspace->ActiveTabs(), first);
    EXPECT_TRUE(first->IsActive);
    EXPECT_FALSE(second->IsActive);
}

TEST_F(Workspace, AFreedTabSetIsForgottenAndTheFocusReturnFindsNone)
{
    workspace->Show(-1);
    workspace->BringToForeground();
    TfrmTabs *second = Ui::Own<TfrmTabs>(workspace, workspace);
    second->SetActive();
    ASSERT_EQ(workspace->ActiveTabs(), second);

    Ui::FreeAndNil(second);

    // Freeing the active tab set leaves none active; the workspace does not fall back to its own
    // first one.
    EXPECT_EQ(workspace->ActiveTabs(), nullptr);
    EXPECT_EQ(WorkspaceOf(workspace->Tabs()), workspace);
    // The focus return after a menu runs with no tab set to ask.
    Send(WorkspaceGuardAck, 2);
    Ui::TTimer *timer = FocusReturnTimer();
    ASSERT_NE(timer, nullptr);
    // The timer stops itself once it has run, so seeing it disabled shows that the handler got
    // through without an active tab set.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !timer->Enabled(); }, 2000));
    workspace->Tabs()->SetActive();
    EXPECT_EQ(workspace->ActiveTabs(), workspace->Tabs());
}

// --- the tab set

TEST_F(Workspace, TabsWaitForTheirPaneAndAWrongIndexChangesNothing)
{
    TfrmTabs *tabs = workspace->Tabs();
    TTabZivuvuruBrige *first = tabs->AddZivuvuru(L"Windows", L"C:\\Windows", false, false, 0, false);
    // Differs from the first call, name and path aside, in the fourth argument being true, and
    // this tab lands at index 0 in front of the one added before it.
    TTabZivuvuruBrige *second = tabs->AddZivuvuru(L"Data", L"C:\\Data", false, true, 0, false);
    ASSERT_EQ(tabs->GetCount(), 2);
    EXPECT_EQ(tabs->Brige(0), second);
    EXPECT_EQ(tabs->Brige(1), first);
    // Adding a tab makes the brige, its tab item and a hidden panel, linked both ways through Tab
    // and Data. The pane itself is still missing.
    for (TTabZivuvuruBrige *b : {first, second})
    {
        EXPECT_EQ(TabsOf(b), tabs);
        EXPECT_EQ(b->ZivuvuruInstance, nullptr);
        ASSERT_NE(b->Tab, nullptr);
        EXPECT_EQ(b->Tab->Data, b);
        EXPECT_EQ(b->Panel->Parent(), tabs->pnlMain);
        EXPECT_FALSE(b->Panel->Visible());
    }
    EXPECT_EQ(first->Tab->Caption(), L"Windows");
    EXPECT_EQ(first->Tab->Path(), L"C:\\Windows");
    EXPECT_EQ(first->InitPath, L"C:\\Windows");

    // With two tabs the valid indexes are 0 and 1, so 2 is the first one past the end. -1 is what
    // ActiveTabIndex gives when no tab is active, yet as an argument it is rejected as well.
    tabs->SetActiveTab(2);
    tabs->SetActiveTab(-1);
    EXPECT_TRUE(Logged(L"TfrmTabs.SetActiveTab MESS: Wrong Index: 2")) << Log();
    EXPECT_TRUE(Logged(L"TfrmTabs.SetActiveTab MESS: Wrong Index: -1")) << Log();
    EXPECT_EQ(tabs->ActiveTabIndex(), -1);
    EXPECT_EQ(tabs->CurrentZivuvuru(), nullptr);
    EXPECT_EQ(first->ZivuvuruInstance, nullptr);
}

TEST_F(Workspace, ASparePaneShownInATabKnowsItsTabSetAndGoesWithIt)
{
    auto *spare = Ui::Own<TZivuvuruInstance>(&owner, true, nullptr);
    ZivuvuruPool = {spare};
    TfrmTabs *tabs = workspace->Tabs();
    tabs->AddZivuvuru(L"One", L"", false, false, 0, false);
    tabs->AddZivuvuru(L"Two", L"", false, false, 0, false); // never shown: no pane

    // Selecting the tab takes the pane from the pool, which must be empty afterwards. The second
    // tab, never selected, stays without one.
    tabs->SetActiveTab(0);

    ASSERT_EQ(tabs->CurrentZivuvuru(), spare);
    EXPECT_TRUE(ZivuvuruPool.empty());
    EXPECT_EQ(spare->Bridge(), tabs->Brige(0));
    ASSERT_NE(spare->JamShellBreadCrumbBar1, nullptr);
    EXPECT_EQ(spare->JamShellBreadCrumbBar1->Container, static_cast<IPaneContainer *>(tabs));
    EXPECT_EQ(spare->JamShellBreadCrumbBar1->Container->Window(), workspace);
    EXPECT_EQ(tabs->Brige(1)->ZivuvuruInstance, nullptr);

    // The pane belongs to another owner, yet closing the workspace takes it along.
    Ui::ComponentRef<TZivuvuruInstance> alive(spare);
    Ui::FreeAndNil(workspace);
    // The reference empties itself when its component is destroyed. The plain pointer spare
    // dangles from here on and must not be used.
    EXPECT_FALSE(alive);
}

TEST_F(Workspace, APaneFreedUnderItsTabTakesItsBrigeAlongAndTheTabGetsANewOne)
{
    TfrmTabs *tabs = workspace->Tabs();
    TTabZivuvuruBrige *first = tabs->AddZivuvuru(L"One", L"", false, false, 0, false);
    TZivuvuruInstance *pane = EnsureTabZivuvuru(first); // bound from outside the tab set's own calls
    ASSERT_NE(pane, nullptr);
    // The tab was added as "One" with an empty path, so finding these new values in the
    // replacement brige proves that they were taken from the tab.
    first->Tab->SetCaptionPath(L"Windows", L"C:\\Windows");

    Ui::FreeAndNil(pane);

    // The brige has to be fetched again, because first went away together with the pane.
    TTabZivuvuruBrige *now = tabs->Brige(0);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->ZivuvuruInstance, nullptr);
    EXPECT_EQ(TabsOf(now), tabs);
    ASSERT_NE(now->Tab, nullptr);
    EXPECT_EQ(now->Tab->Data, now);
    EXPECT_EQ(now->InitPath, L"C:\\Windows");
    EXPECT_EQ(now->InitCaptionTab, L"Windows");
    tabs->SetActiveTab(0);
    ASSERT_NE(tabs->CurrentZivuvuru(), nullptr);
    EXPECT_EQ(tabs->CurrentZivuvuru()->Bridge(), now);
    EXPECT_EQ(tabs->CurrentZivuvuru()->Parent(), now->Panel);
}

TEST(TabItem, IconChangesRepaintTheBar)
{
    // The item is given the bar's address, so the bar is declared first and thereby destroyed
    // last.
    TJvTabBar bar(nullptr);
    TJvTabBarItem item(nullptr, &bar);
    // The update ends before OnChange is attached, so nothing that it reports is counted.
    bar.EndUpdate();
    int changes = 0;
    bar.OnChange = [&](Ui::TComponent *) { ++changes; };
    item.SetImageIndex(3);
    // Setting the index it already has must not report a change, so the count stays at 1.
    item.SetImageIndex(3);
    EXPECT_EQ(changes, 1);
    item.SetImageIndex(4);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(item.ImageIndex(), 4);
}

// --- popup menu tracking

// Records the popup-state messages it receives, with the loop flag as it was then.
class RecordingForm : public Ui::TForm
{
  public:
    using Ui::TForm::TForm;
    struct Received
    {
        WPARAM Guard;
        LPARAM State;
        bool LoopActive;
    };
    std::vector<Received> received;

  protected:
    // Popup-state messages are recorded and stop here. Other messages go on to the base form,
    // which needs them to handle its window.
    void WndProc(Rtl::WindowMessage &msg) override
    {
        if (msg.Msg == WM_WORKSPACE_POPUP_STATE)
        {
            received.push_back({msg.WParam, msg.LParam, PopupMenuLoopActive()});
            return;
        }
        Ui::TForm::WndProc(msg);
    }
};

// A global because a timer callback gets no pointer to the fixture.
bool flagSeenInLoop = false;
// Called from the menu's own message loop, which dispatches timer messages while Popup is still
// blocking. That makes it the place to sample the flag before EndMenu closes the menu.
void CALLBACK LookAndEndMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    // Makes the timer fire once. A timer without a window is known only by the id that SetTimer
    // returned, which arrives here as the parameter.
    KillTimer(nullptr, id);
    flagSeenInLoop = PopupMenuLoopActive();
    EndMenu();
}

class PopupTracking : public Workspace
{
  protected:
    void SetUp() override
    {
        Workspace::SetUp();
        Ui::SetPopupList(std::make_unique<TExPopupList>());
        menu = Ui::Own<Ui::TPopupMenu>(&owner);
        menu->Items()->NewItem(L"&Open");
        menu->Items()->NewItem(L"&Close");
    }
    void TearDown() override
    {
        Ui::SetPopupList(nullptr);
        Workspace::TearDown();
    }
    // Shows the menu and closes it from inside its loop: with Esc, or from a timer that first
    // looks at the loop flag.
    void TrackAndClose(bool byTimer)
    {
        // Cleared so that a value left from an earlier run cannot pass for this one.
        flagSeenInLoop = false;
        HWND list = Ui::PopupList().Window();
        // In the Esc case the timer is only a fallback: if the key does not close the menu, it
        // ends the loop after 5 seconds instead of leaving the test hanging.
        UINT_PTR timer = SetTimer(nullptr, 0, byTimer ? 50 : 5000, LookAndEndMenu);
        if (!byTimer)
        {
            // Posted before Popup, because Popup does not return until the menu is closed; the
            // keys wait in the queue for its loop. The last argument holds a repeat count of 1,
            // and for the key-up also the two top bits that mark a key that was down and is now
            // released.
            PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessageW(list, WM_KEYUP, VK_ESCAPE, 0xC0000001);
        }
        menu->Popup(100, 100);
        // Removes the fallback timer after an Esc. After the timer route the callback has already
        // removed it.
        KillTimer(nullptr, timer);
    }
    Ui::TPopupMenu *menu = nullptr;
};

// Fixes the order of steps around the loop: the flag is already on when state 1 arrives and
// already off when state 2 arrives.
TEST_F(PopupTracking, TheActiveFormHearsTheLoopBeginAndEnd)
{
    RecordingForm form(nullptr);
    form.HandleNeeded();
    Ui::Application().SetActiveForm(&form);
    EXPECT_FALSE(PopupMenuLoopActive());

    TrackAndClose(false);

    EXPECT_FALSE(PopupMenuLoopActive());
    ASSERT_EQ(form.received.size(), 2u);
    EXPECT_EQ(form.received[0].Guard, WorkspaceGuardAck);
    EXPECT_EQ(form.received[0].State, 1);
    EXPECT_TRUE(form.received[0].LoopActive);
    EXPECT_EQ(form.received[1].Guard, WorkspaceGuardAck);
    EXPECT_EQ(form.received[1].State, 2);
    EXPECT_FALSE(form.received[1].LoopActive);
    // The form is a local and is gone before TearDown runs, so the application must drop its
    // pointer to it here.
    Ui::Application().SetActiveForm(nullptr);
}

// The form has a window but is not active, so it must hear nothing. No message is there to carry
// the flag, so the timer route samples it inside the loop.
TEST_F(PopupTracking, WithoutAnActiveFormOnlyTheFlagFollowsTheLoop)
{
    RecordingForm form(nullptr);
    form.HandleNeeded();
    Ui::Application().SetActiveForm(nullptr);

    TrackAndClose(true);

    EXPECT_TRUE(flagSeenInLoop);
    EXPECT_FALSE(PopupMenuLoopActive());
    EXPECT_TRUE(form.received.empty());
}

TEST_F(PopupTracking, TheWorkspaceReturnsTheFocusAfterTheMenu)
{
    workspace->HandleNeeded();
    Ui::Application().SetActiveForm(workspace);

    TrackAndClose(true);

    EXPECT_TRUE(flagSeenInLoop);
    EXPECT_FALSE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));
    Ui::TTimer *timer = FocusReturnTimer();
    // The cleared flag alone would also be seen if no message had come. The timer shows that the
    // closing message reached the workspace.
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->Enabled());
}

// Here the workspace becomes the active form through real window activation rather than by
// SetActiveForm, so the test waits up to 2 seconds for that before it opens the menu.
TEST_F(PopupTracking, AShownWorkspaceHearsTheMenuThatTookTheForegroundFromIt)
{
    workspace->Show(-1);
    workspace->BringToForeground();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Ui::Application().ActiveForm() == workspace; }, 2000));

    TrackAndClose(true);

    EXPECT_TRUE(flagSeenInLoop);
    EXPECT_FALSE(WorkspaceTestAccess::IsPopupMenuShowed(workspace));
    Ui::TTimer *timer = FocusReturnTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->Enabled());
}

TEST(PopupTrackingInstall, PutsTheTrackingListInPlace)
{
    InstallExPopupList();
    EXPECT_NE(dynamic_cast<TExPopupList *>(&Ui::PopupList()), nullptr);
    // No fixture cleans up after this test, so it removes the global list itself.
    Ui::SetPopupList(nullptr);
}

// --- the spare panes and the free schedule

TZivuvuruInstance *FakePane(uintptr_t n)
{
    // Never dereferenced: the hooks stand in for making and freeing panes.
    return reinterpret_cast<TZivuvuruInstance *>(0x10000 + n * 0x100);
}

// Fixture for the pool and the free schedule, with panes that are mere numbers and a clock that is
// the variable now. It starts from an empty pool, since the pool is global.
class Pool : public testing::Test
{
  protected:
    void SetUp() override
    {
        ZivuvuruPool.clear();
        // The first hook hands out FakePane(1), FakePane(2) and so on until made reaches
        // failAfter, then null. The second only records what would be freed, in order.
        ZivuvuruPoolTesting::SetHooks(
            [this]() -> TZivuvuruInstance * { return made < failAfter ? FakePane(++made) : nullptr; },
            [this](TZivuvuruInstance *z) { freed.push_back(z); });
        // No spare workspace: its tab would take one of the made-up panes from the pool as its own.
        DropPregeneratedWorkspace();
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker([]() -> TfrmWorkspace * { return nullptr; });
        Rtl::SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        Rtl::SetTickSource(nullptr);
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker(nullptr);
        // Entries are taken out until the schedule is empty, with a time at which all of them are
        // due. This and clearing the pool come before the hooks are reset, because the real
        // functions would use the made-up pointers as panes.
        while (ZivuvuruPoolTesting::Schedule().Count())
            ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX);
        ZivuvuruPool.clear();
        ZivuvuruPoolTesting::SetHooks(nullptr, nullptr);
        IsProgramTerminated = false;
    }
    uintptr_t made = 0;
    // How many panes the making hook yields before it starts to fail; a test lowers it to provoke
    // a failure.
    uintptr_t failAfter = 100;
    uint64_t now = 1'000'000;
    std::vector<TZivuvuruInstance *> freed;
};

// The sizes after the five passes are 1, 2, 3, 3 and 3, so three panes are made.
TEST_F(Pool, EachPassAddsOneSparePaneUpToThree)
{
    for (size_t pass = 1; pass <= 5; ++pass)
    {
        PreloadWorkspaces();
        EXPECT_EQ(ZivuvuruPool.size(), std::min<size_t>(pass, ZivuvuruPoolSize));
    }
    EXPECT_EQ(made, 3u);

    // A pane taken by a tab is replaced in the next pass.
    ZivuvuruPool.pop_back();
    PreloadWorkspaces();
    EXPECT_EQ(ZivuvuruPool.size(), 3u);
    EXPECT_EQ(made, 4u);

    ClearZivuvuruPool();
    EXPECT_TRUE(ZivuvuruPool.empty());
    // Pane 3 was popped and pane 4 added, leaving 1, 2, 4 in the pool. Clearing works from the
    // back, hence 4, 2, 1.
    EXPECT_EQ(freed, (std::vector<TZivuvuruInstance *>{FakePane(4), FakePane(2), FakePane(1)}));
}

TEST_F(Pool, NothingIsMadeWhileShuttingDownOrWhenMakingFails)
{
    IsProgramTerminated = true;
    PreloadWorkspaces();
    EXPECT_TRUE(ZivuvuruPool.empty());
    IsProgramTerminated = false;
    // The first pass gets the one pane allowed and the second gets null, which must not be stored
    // in the pool.
    failAfter = 1;
    PreloadWorkspaces();
    PreloadWorkspaces();
    EXPECT_EQ(ZivuvuruPool.size(), 1u);
}

// The wait must be exceeded, not just reached: pane 1 stays at 5000 ms and goes at 5001. Pane 2,
// scheduled 1000 ms later, goes at 6001. Pane 3 was cancelled and never shows up.
TEST_F(Pool, AScheduledPaneIsFreedInTheFirstPassMoreThan5000msLater)
{
    ZivuvuruPool = {FakePane(90), FakePane(91), FakePane(92)}; // full: the passes only free
    TZivuvuruFreeSchedule &schedule = ZivuvuruPoolTesting::Schedule();
    schedule.Add(FakePane(1), now);
    schedule.Add(FakePane(2), now + 1000);
    schedule.Add(FakePane(3), now);
    CancelZivuvuruFree(FakePane(3)); // freed otherwise, before its time

    struct Step
    {
        uint64_t after;
        // Cumulative: the list of everything freed since the start, not just in this step.
        std::vector<TZivuvuruInstance *> freedSoFar;
    } steps[] = {
        {4999, {}},
        {5000, {}},
        {5001, {FakePane(1)}},
        {6000, {FakePane(1)}},
        {6001, {FakePane(1), FakePane(2)}},
        {60000, {FakePane(1), FakePane(2)}},
    };
    // Kept apart because the loop moves now, and each step counts from the starting time.
    const uint64_t start = now;
    for (const Step &s : steps)
    {
        now = start + s.after;
        PreloadWorkspaces();
        EXPECT_EQ(freed, s.freedSoFar) << "after " << s.after << " ms";
    }
    EXPECT_EQ(schedule.Count(), 0u);
    EXPECT_EQ(made, 0u);
}

// At 6001 the first call lies 5001 ms back but the second only 2001, so nothing is due. At 9001
// the second is 5001 ms old and the pane comes out, once.
TEST(FreeSchedule, SchedulingAgainRestartsTheWait)
{
    TZivuvuruFreeSchedule schedule;
    schedule.Add(FakePane(1), 1000);
    schedule.Add(FakePane(1), 4000);
    EXPECT_EQ(schedule.Count(), 1u);
    EXPECT_TRUE(schedule.TakeDue(6001).empty());
    EXPECT_EQ(schedule.TakeDue(9001), std::vector<TZivuvuruInstance *>{FakePane(1)});
}

} // namespace
