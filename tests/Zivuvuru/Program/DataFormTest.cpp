/*
 * Mouse messages and idle passes are driven through the data form against real windows. The first
 * fixture splits a workspace into an inactive left pane and an active right one, then posts
 * side-button and wheel messages to the right list while the real cursor rests somewhere else, so
 * that the pane that reacts shows what decided. The second fixture leaves the idle steps in place
 * and counts the spare workspaces they build. Cursor, idle steps and workspace maker are
 * process-wide, so each set-up that changes them is undone in the matching tear-down or at the end
 * of the test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <string>

#include "Common/Globals.h"
#include "Common/SpecialFolders.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/WorkspaceStoreFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Lower;
using TestSupport::WaitUntil;

std::wstring System32()
{
    return PaneTesting::WindowsFolder() + L"\\system32";
}

// A shown workspace split in two with a real pane in each cell, and the data form's message filter
// at work (its idle work left out: the idle pass would make spare panes and windows).
class DataForm : public PaneFixture
{
  protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // Set before the form exists, so that no idle pass of this form can reach the real steps.
        DataFormTesting::SetIdleSteps([] { return true; });
        data = std::make_unique<TfrmData>(nullptr);
        workspace->SetBounds(0, 0, 1000, 600);

        left = AddTab(PaneTesting::WindowsFolder());
        ASSERT_NE(left, nullptr);
        ASSERT_TRUE(Listed(left, PaneTesting::WindowsFolder()));
        // A second folder gives the left pane a history of two entries, standing at the later one:
        // one step back is possible and none forward.
        left->SetPath(System32());
        ASSERT_TRUE(Listed(left, System32()));

        // The split leaves the new pane active, which makes the left one the unfocused pane the
        // tests point at.
        TTabZivuvuruBrige *brige = workspace->Tabs()->VerticalSplit(nullptr, System32());
        ASSERT_NE(brige, nullptr);
        right = brige->ZivuvuruInstance;
        ASSERT_NE(right, nullptr);
        ASSERT_NE(right, left);
        ASSERT_TRUE(Listed(right, System32()));
        ASSERT_TRUE(PaneTestAccess::IsActive(right));
        ASSERT_FALSE(PaneTestAccess::IsActive(left));
        // Beeps from building the panes must not count towards the exact numbers the tests expect.
        beeps = 0;
    }
    void TearDown() override
    {
        // The cursor's position outlives the test, and the handlers tested here depend on it.
        SetCursorPos(0, 0);
        // The form goes before the idle steps are reset below, so it never runs an idle pass with
        // the real ones.
        data.reset();
        DDEDeInit();
        DataFormTesting::SetIdleSteps(nullptr);
        PaneFixture::TearDown();
    }

    static bool Listed(TZivuvuruInstance *pane, const std::wstring &path)
    {
        // The right path alone is not enough, as the tests also need a filled list to scroll and
        // point at. Case is ignored because the shell may spell a folder differently from
        // System32().
        return WaitUntil([&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(path); },
                         15000);
    }
    // The list window of a pane's shell view.
    static HWND List(TZivuvuruInstance *pane)
    {
        // Stays null when the pane has no visible list. EnumChildWindows also visits nested
        // children, so the depth of the list inside the pane does not matter.
        HWND list = nullptr;
        EnumChildWindows(pane->Handle(), FindVisibleList, reinterpret_cast<LPARAM>(&list));
        return list;
    }
    static BOOL CALLBACK FindVisibleList(HWND wnd, LPARAM found)
    {
        // A class name longer than 31 characters is cut off, which cannot turn it into the 13
        // characters compared here. Hidden lists are passed over, and returning FALSE stops at the
        // first match.
        wchar_t name[32] = {};
        GetClassNameW(wnd, name, 32);
        if (std::wstring(name) != L"SysListView32" || !IsWindowVisible(wnd))
            return TRUE;
        *reinterpret_cast<HWND *>(found) = wnd;
        return FALSE;
    }
    // The cursor over the middle of a window.
    static POINT PointAt(HWND wnd)
    {
        RECT r{};
        GetWindowRect(wnd, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void MoveCursor(POINT p)
    {
        SetCursorPos(p.x, p.y);
        POINT now{};
        // The position is read back because the system may confine the cursor to the screen. A
        // failed ASSERT leaves only this helper, not the calling test.
        GetCursorPos(&now);
        ASSERT_EQ(now.x, p.x);
        ASSERT_EQ(now.y, p.y);
    }
    // A message as the queue brings it, through the application's dispatch.
    static void Deliver(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Posted rather than sent: a sent message goes straight to the window procedure and would
        // bypass the message loop, where the filter sees it.
        PostMessageW(wnd, message, wParam, lParam);
        Ui::Application().ProcessMessages();
    }
    // How far a list is scrolled: where its first row stands.
    static int FirstRowTop(HWND list)
    {
        RECT r{};
        // LVM_GETITEMRECT reads the wanted part of the item from the left field before it
        // overwrites the rectangle. The top it returns shrinks as the list scrolls down and turns
        // negative once the row is above the view.
        r.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r.top;
    }

    std::unique_ptr<TfrmData> data;
    TZivuvuruInstance *left = nullptr;
    TZivuvuruInstance *right = nullptr;
};

TEST_F(DataForm, TheSideButtonsMoveThePaneUnderTheCursorNotTheFocusedOne)
{
    HWND leftList = List(left);
    ASSERT_NE(leftList, nullptr);
    MoveCursor(PointAt(leftList));
    ASSERT_EQ(ZivuvuruFromPoint(PointAt(leftList)), left);
    // The messages are addressed to the right pane's list, so a move in the left pane can only
    // come from the cursor's position.
    HWND focused = List(right);

    // With Ctrl held the button does nothing.
    Deliver(focused, WM_XBUTTONUP, 0x10008, 0);
    // 0x10008 is XBUTTON1 in the high word and MK_CONTROL (8) in the low word. The wait gives an
    // unwanted navigation time to show before the path is compared.
    PaneTesting::Pump(200);
    EXPECT_EQ(Lower(left->Path()), Lower(System32()));
    EXPECT_EQ(beeps, 0);

    // XBUTTON1 without keys is one step back, from System32 to the Windows folder.
    Deliver(focused, WM_XBUTTONUP, 0x10000, 0);
    EXPECT_TRUE(Listed(left, PaneTesting::WindowsFolder()));
    EXPECT_EQ(Lower(right->Path()), Lower(System32()));
    EXPECT_FALSE(workspace->IsUpdating());
    EXPECT_EQ(beeps, 0);

    // At the start of its history the pane stays and the user hears it.
    Deliver(focused, WM_XBUTTONUP, 0x10000, 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Lower(left->Path()), Lower(PaneTesting::WindowsFolder()));

    // XBUTTON2 goes forward again. That System32 is still the next entry also shows that the
    // refused step back left the history alone.
    Deliver(focused, WM_XBUTTONUP, 0x20000, 0);
    EXPECT_TRUE(Listed(left, System32()));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Lower(right->Path()), Lower(System32()));
}

TEST_F(DataForm, ASideButtonOverNoPaneBeeps)
{
    RECT r{};
    GetWindowRect(workspace->Handle(), &r);
    // Beside the window, on the screen.
    const POINT outside{std::min<LONG>(r.right + 10, GetSystemMetrics(SM_CXSCREEN) - 1),
                        std::min<LONG>(r.bottom + 10, GetSystemMetrics(SM_CYSCREEN) - 1)};
    // With a right edge at 1000 on a screen 1920 wide, x becomes 1010. If the window reached the
    // screen's edges, the limit would pull the point back inside it, and the test stops here
    // instead of testing the wrong spot.
    ASSERT_TRUE(outside.x >= r.right || outside.y >= r.bottom);
    MoveCursor(outside);
    ASSERT_EQ(ZivuvuruFromPoint(outside), nullptr);

    Deliver(List(right), WM_XBUTTONUP, 0x10000, 0);
    EXPECT_EQ(beeps, 1);
    PaneTesting::Pump(200);
    EXPECT_EQ(Lower(left->Path()), Lower(System32()));
    EXPECT_EQ(Lower(right->Path()), Lower(System32()));
}

TEST_F(DataForm, TheWheelScrollsTheListUnderTheCursorButNotThroughAButton)
{
    HWND leftList = List(left), rightList = List(right);
    ASSERT_NE(leftList, nullptr);
    ASSERT_NE(rightList, nullptr);
    const int leftTop = FirstRowTop(leftList), rightTop = FirstRowTop(rightList);
    // Three notches towards the user: -3 * 120 = -360 as a signed value in the high word, with no
    // keys in the low word.
    const WPARAM down = MAKEWPARAM(0, static_cast<WORD>(-3 * WHEEL_DELTA));

    // Over a button of the unfocused pane the focused list takes the wheel as usual.
    ASSERT_NE(PaneTestAccess::Controls(left).btnUp, nullptr);
    const RECT upRect = PaneTestAccess::ScreenRect(PaneTestAccess::Controls(left).btnUp);
    POINT button{(upRect.left + upRect.right) / 2, (upRect.top + upRect.bottom) / 2};
    MoveCursor(button);
    Deliver(rightList, WM_MOUSEWHEEL, down, MAKELPARAM(button.x, button.y));
    EXPECT_EQ(FirstRowTop(leftList), leftTop);
    // The new position is the baseline for the second half, where the right list must not move any
    // further.
    const int rightScrolled = FirstRowTop(rightList);
    EXPECT_LT(rightScrolled, rightTop);

    // Over the unfocused pane's list the wheel goes there.
    POINT list = PointAt(leftList);
    MoveCursor(list);
    // Still posted to the right list; only the cursor and the coordinates differ from the first
    // half.
    Deliver(rightList, WM_MOUSEWHEEL, down, MAKELPARAM(list.x, list.y));
    EXPECT_LT(FirstRowTop(leftList), leftTop);
    EXPECT_EQ(FirstRowTop(rightList), rightScrolled);
}

// The program's idle work runs through the data form from its creation to its end.
class DataFormIdle : public WorkspaceStoreTests::IdlePassFixture
{
  protected:
    void SetUp() override
    {
        IdlePassFixture::SetUp();
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker([this] {
            ++sparesBuilt;
            return CreateWorkspaceForm(L"", NewTemporaryID());
        });
    }
    void TearDown() override
    {
        DDEDeInit();
        IdlePassFixture::TearDown();
        // The maker captures this fixture, so it must not stay installed after the fixture is
        // gone.
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker(nullptr);
    }
    int sparesBuilt = 0;
};

TEST_F(DataFormIdle, TheDataFormsIdleHandlerPreloads)
{
    makeSpares = true;
    auto data = std::make_unique<TfrmData>(nullptr);
    // Going through the application instead of calling the handler shows that the form's
    // constructor hooked it up.
    Ui::Application().RunIdle();
    EXPECT_EQ(sparesBuilt, 1);
    EXPECT_EQ(ZivuvuruPool.size(), 1u);

    data.reset();
    // Had the destroyed form left its handler installed, this pass would call into freed memory.
    Ui::Application().RunIdle();
    EXPECT_EQ(ZivuvuruPool.size(), 1u) << "no idle work after the data form went";
}

TEST_F(DataFormIdle, ARequestWaitingIsAnsweredBeforeThePreloading)
{
    auto data = std::make_unique<TfrmData>(nullptr);
    MSG msg;
    // Empties the queue first, so that the peer's request is what the idle pass finds waiting.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // A peer's request arrives as a message sent from another thread, waiting for the main thread.
    HWND target = data->Handle();
    std::atomic<bool> answered = false;
    // A message sent across threads blocks its sender until the receiving thread looks at its
    // queue, here for at most five seconds.
    std::thread peer([&] {
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    });
    // The high word tells what is in the queue now. Asking for it does not answer the request, so
    // it is still waiting when the idle handler runs.
    while (!HIWORD(GetQueueStatus(QS_SENDMESSAGE)))
        Sleep(1);
    bool done = true;
    data->ApplicationEvents1Idle(done);
    EXPECT_EQ(sparesBuilt, 0);
    EXPECT_FALSE(done) << "the loop comes back once the request is answered";

    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // answers the sent message
    // Joining before the request is answered would hold up both threads until the sender's
    // timeout.
    peer.join();
    EXPECT_TRUE(answered);
    data->ApplicationEvents1Idle(done);
    EXPECT_EQ(sparesBuilt, 1);
}

TEST_F(DataFormIdle, AnIdlePassAddsTheShellFolderKeysTheFirstWindowDidNotAskFor)
{
    auto data = std::make_unique<TfrmData>(nullptr);
    ASSERT_TRUE(CollectSpecialFolders(true, true));
    const SpecialFolderMap &map = GetSpecialFolderMap();
    // Something must still be outstanding, or the pass below would prove nothing.
    ASSERT_TRUE(map.ShellFoldersPending());
    bool done = false;
    data->ApplicationEvents1Idle(done);
    EXPECT_FALSE(map.ShellFoldersPending());
    EXPECT_NE(map.Find(L"shell:personal"), nullptr);
}

TEST_F(DataFormIdle, NoIdleWorkWhileTheProgramEnds)
{
    int passes = 0;
    DataFormTesting::SetIdleSteps([&passes] {
        ++passes;
        return true;
    });
    auto data = std::make_unique<TfrmData>(nullptr);
    // Set only around the direct call, since the flag is global and later tests need it false.
    IsProgramTerminated = true;
    bool done = false;
    data->ApplicationEvents1Idle(done);
    IsProgramTerminated = false;
    // The step function refers to the local counter and must be gone before the counter is.
    DataFormTesting::SetIdleSteps(nullptr);
    EXPECT_EQ(passes, 0) << "neither the folder menu, the names nor the update check start now";
    EXPECT_TRUE(done) << "no further pass is asked for";
}

} // namespace
