// The real pane in the stub workspace, as a person sees it: the unavailable-path page, the active,
// inactive and flash looks read from the screen, cut and copy through the pane's keys, the focus
// around a popup menu, the loading look while a network path is probed, and a tab whose pane
// arrives when it is first shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/ChangeNotifier.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/ExPopupList.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Pane/NonConnected.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Pane/PathProbe.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/FakeReachability.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/ShellChangeAnnounce.h"
#include "tests/Support/ClipboardText.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

using TestSupport::FakeReachability;

const std::wstring UnavailableText = L"The path is unavailable. Make sure the device or drive is connected or the disc "
                                     L"is inserted or you\u2019re connected to the network.";

// Takes a capital letter only, since the shift is counted from 'A'.
bool DriveMissing(wchar_t letter)
{
    // GetLogicalDrives sets bit 0 for A, bit 1 for B and so on. For 'Q' the shift is 16, so the
    // mask is 0x10000, and a zero there means that no such drive exists.
    return (GetLogicalDrives() & (1u << (letter - L'A'))) == 0;
}

// A timer of the main thread that notes the longest gap between its ticks.
class Heartbeat
{
  public:
    // The callback holds this object's address, so a Heartbeat must stay where it was made. Ticks
    // arrive as messages: they come only while the thread runs its loop, and that is why a blocked
    // main thread shows up as a gap.
    Heartbeat()
    {
        timer_.SetInterval(10);
        timer_.SetOnTimer([this](Ui::TComponent *) { Beat(); });
        // Set before the timer starts, so that the first gap is counted from here and not from
        // zero, which would make it as long as the machine has been up.
        last_ = GetTickCount64();
        timer_.SetEnabled(true);
    }
    int Beats() const
    {
        return beats_;
    }
    // In milliseconds, and only of gaps that a tick has closed: a stall still going on when this
    // is read is not in it yet.
    ULONGLONG LongestGap() const
    {
        return longest_;
    }

  private:
    void Beat()
    {
        // Read once, so that the end of one gap is exactly the start of the next and no time falls
        // between them.
        ULONGLONG now = GetTickCount64();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++beats_;
    }
    Ui::TTimer timer_{nullptr};
    ULONGLONG last_ = 0;
    ULONGLONG longest_ = 0;
    int beats_ = 0;
};

// The caller keeps x and y inside the capture; nothing is checked here.
COLORREF PixelAt(const TestSupport::WindowPixels &pixels, int x, int y)
{
    // Rows follow each other without padding, four bytes to a pixel. With a width of 100, the
    // pixel at x 3, y 2 is number 203 and starts at byte 812. The cast comes first so that the
    // multiplication is done in size_t and not in int.
    size_t i = (static_cast<size_t>(y) * pixels.Width + x) * 4;
    // The bytes lie as blue, green, red, alpha, while RGB wants red first. Alpha is dropped, so
    // the result compares directly with a COLORREF from GetSysColor.
    return RGB(pixels.Bgra[i + 2], pixels.Bgra[i + 1], pixels.Bgra[i]);
}

// Only exact matches count: the blended edge pixels of smoothed text are left out. An empty
// capture gives 0.
size_t CountPixels(const TestSupport::WindowPixels &pixels, COLORREF color)
{
    size_t n = 0;
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x)
            if (PixelAt(pixels, x, y) == color)
                ++n;
    return n;
}

bool RowCut(HWND list, int row)
{
    // The last argument is the mask of the states asked for, so the answer holds the cut bit or
    // nothing. The message is sent, not posted, so the state is the list's at this moment.
    return (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_CUT) & LVIS_CUT) != 0;
}

// The workspace of the program with its one tab set, shown in front; the settings and the log in
// folders of the test.
class PaneLook : public UiTest
{
  protected:
    // The log, the sandbox and the fake are in place before the workspace is made, so whatever its
    // construction logs, reads or probes already meets the test's own.
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        sandbox.Enter();
        SetPathReachability(&reachability);
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        tabs = workspace->Tabs();
    }
    // Undoes SetUp from the inside out: the workers end first, then the workspace goes while the
    // sandbox and the fake still stand, and only then are those taken away.
    void TearDown() override
    {
        // A worker still asking must be done with the fake before it goes.
        EXPECT_TRUE(reachability.ReleaseAndWait());
        // The condition cannot come true, so this simply runs the message loop for 100 ms, and
        // what the finished workers handed to the main thread is dealt with while the workspace
        // still exists.
        TestSupport::WaitUntil([] { return false; }, 100);
        // The application must not go on holding a form that the next line destroys.
        Ui::Application().SetActiveForm(nullptr);
        Ui::FreeAndNil(workspace);
        sandbox.Leave();
        SetPathReachability(nullptr);
        logCapture.Stop();
        // Looked at only now, so that errors noted while the workspace was being destroyed fail
        // the test as well.
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
        UiTest::TearDown();
    }

    // The tests read pixels and the keyboard focus, and both need the window really in front,
    // hence the wait for the foreground. ASSERT_TRUE needs a function that returns void, and on
    // failure it returns from this helper, not from the test that called it.
    void ShowWorkspace()
    {
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        workspace->BringToForeground();
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return GetForegroundWindow() == workspace->Handle(); }, 2000));
    }
    // A second tab set at the right of the workspace.
    TfrmTabs *AddTabSet()
    {
        // The width is set before the alignment because a control aligned right keeps its width
        // and takes its height from the parent. Of the workspace's 900 pixels the first tab set
        // keeps at most 480, still well over the 100 that Background needs.
        auto *second = Ui::Own<TfrmTabs>(workspace, workspace);
        second->SetParent(workspace);
        second->SetWidth(420);
        second->SetAlign(Ui::TAlign::alRight);
        second->SetVisible(true);
        return second;
    }
    // Adds a tab for path to the tab set and shows it, as the tab sets do for a folder request.
    TZivuvuruInstance *Open(TfrmTabs *set, const std::wstring &path)
    {
        // The third argument decides whether the pane is made at once: true here, while the lazy
        // tab test passes false and finds no pane until the tab is shown. The new tab is the last
        // one, hence the index of count minus one. The result can be null, so callers check it.
        TTabZivuvuruBrige *brige = set->AddZivuvuru(L"", path, true, false, 0, false);
        set->SetActiveTab(set->GetCount() - 1);
        return brige->ZivuvuruInstance;
    }
    // The number must match exactly: a folder with one file more than expected runs into the time
    // limit and gives false. The flag and the count are read in the same turn, so a count left
    // from an earlier listing does not pass by itself.
    static bool WaitPopulated(TZivuvuruInstance *pane, int items)
    {
        return TestSupport::WaitUntil(
            [&] { return PaneTestAccess::IsPopulated(pane) && pane->View()->ItemCount() == items; });
    }
    // The list's background where no row lies, when the whole empty area shows one colour.
    static COLORREF Background(TZivuvuruInstance *pane)
    {
        // CLR_INVALID is 0xFFFFFFFF and RGB leaves the top byte zero, so a failed reading equals
        // no real colour and a caller waiting for a look just goes on waiting.
        HWND list = pane->View()->ListViewHandle();
        TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(list);
        if (pixels.Width < 100 || pixels.Height < 100)
            return CLR_INVALID;
        // In a list of 400 by 300 the points are (380, 280), (200, 280), (380, 150) and (133,
        // 200). They lie below or to the right of the single row the tests put in the list, and a
        // half-painted list shows two colours among them.
        const int w = pixels.Width, h = pixels.Height;
        COLORREF color = PixelAt(pixels, w - 20, h - 20);
        for (POINT p : {POINT{w / 2, h - 20}, POINT{w - 20, h / 2}, POINT{w / 3, 2 * h / 3}})
            if (PixelAt(pixels, p.x, p.y) != color)
                return CLR_INVALID;
        return color;
    }
    std::wstring Log()
    {
        return logCapture.Text();
    }
    // Announces a shell change from another thread, as the shell or another program would.
    static void Announce(LONG event, const std::wstring &path)
    {
        EXPECT_TRUE(TestSupport::AnnounceShellChange(event, path));
    }
    // Lets announcements, a probe's worker and its hand-over run their course.
    static void Settle()
    {
        // A fixed time, because the tests use it to show that something did not happen, and for
        // that there is no event to wait for.
        TestSupport::WaitUntil([] { return false; }, 300);
    }

    // The workspace is freed by TearDown and the tab set is the workspace's own, so both pointers
    // are good only between SetUp and TearDown.
    TestSupport::LogCapture logCapture;
    TestSupport::PaneSandbox sandbox;
    FakeReachability reachability;
    Ui::TComponent owner{nullptr};
    TfrmWorkspace *workspace = nullptr;
    TfrmTabs *tabs = nullptr;
};

} // namespace

TEST_F(PaneLook, AMissingDriveShowsTheUnavailablePageAndRetriesWhenThatDriveIsAnnounced)
{
    // The test rests on the machine's real drives: Q must be missing for the page to appear, and R
    // is the other drive, whose arrival must change nothing.
    ASSERT_TRUE(DriveMissing(L'Q') && DriveMissing(L'R'));
    ShowWorkspace();
    TZivuvuruInstance *pane = Open(tabs, L"Q:\\");
    ASSERT_NE(pane, nullptr);

    EXPECT_EQ(pane->ViewMode(), emNonConnected);
    const std::wstring path = pane->Path();
    EXPECT_TRUE(path == L"Q:" || path == L"Q:\\") << Rtl::ToUtf8(path);
    EXPECT_FALSE(IsSettingsPathSentinel(path));
    ASSERT_NE(PaneTestAccess::NonConnected(pane), nullptr);
    EXPECT_TRUE(IsWindowVisible(PaneTestAccess::NonConnected(pane)->Handle()));
    EXPECT_FALSE(IsWindowVisible(pane->View()->Handle()));
    EXPECT_EQ(PaneTestAccess::NonConnected(pane)->PageType, 0);
    EXPECT_EQ(PaneTestAccess::NonConnected(pane)->lblMessage->Caption(), UnavailableText);
    EXPECT_EQ(PaneTestAccess::NonConnected(pane)->lblPath->Caption(), L"Q:\\");
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"PaneLook_MissingDrive"));

    Announce(SHCNE_DRIVEADD, L"R:\\");
    // Without this pause the check below would pass simply because a probe had not had time to
    // start.
    Settle();
    EXPECT_TRUE(reachability.Asked().empty()) << "another drive came";

    Announce(SHCNE_DRIVEADD, L"Q:\\");
    // Waits for the answer and not just the question, since the checks below are about what the
    // pane does once the answer is in.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.returned == 1; }));
    Settle();
    // Comparing the whole list also proves that one announcement leads to one probe. The drive is
    // asked about as "Q:", though it was announced with a backslash.
    EXPECT_EQ(reachability.Asked(), std::vector<std::wstring>{L"Q:"});
    // The drive still is not there: the page stays, and nobody asked, so nothing beeps.
    EXPECT_EQ(pane->ViewMode(), emNonConnected);
    EXPECT_EQ(pane->Path(), path);
    EXPECT_TRUE(IsWindowVisible(PaneTestAccess::NonConnected(pane)->Handle()));
    EXPECT_EQ(Log().find(L"MessageBeep"), std::wstring::npos) << Rtl::ToUtf8(Log());
}

TEST_F(PaneLook, ActiveInactiveAndFlashLooksReachTheScreen)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "data");
    ShowWorkspace();
    TfrmTabs *other = AddTabSet();
    TZivuvuruInstance *pane = Open(tabs, dir.Path());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane, 1));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // If the system's window colour were the inactive one, the two looks could not be told apart
    // and the steps below would prove nothing.
    ASSERT_NE(window, InactiveBackground);

    // The order matters: the second step shows the way back from the inactive look that the first
    // one left behind.
    struct Step
    {
        const char *what;
        std::function<void()> make;
        COLORREF look;
    } steps[] = {
        {"another tab set became the active cell", [&] { other->SetActive(); }, InactiveBackground},
        {"its own tab set is active again",
         [&] {
             tabs->SetActive();
             tabs->SetActiveTab(0);
         },
         window},
    };
    for (const Step &s : steps)
    {
        SCOPED_TRACE(s.what);
        s.make();
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return Background(pane) == s.look; }, 1000))
            << std::hex << Background(pane);

        // Taken before the call, so the time measured runs from the start of the flash and
        // includes the captures made meanwhile.
        ULONGLONG start = GetTickCount64();
        pane->Flash();
        // Nothing waits in between: the very first capture after the call must already show the
        // flash.
        EXPECT_EQ(Background(pane), FlashBackground) << std::hex << Background(pane);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return Background(pane) != FlashBackground; }, 2000));
        ULONGLONG shown = GetTickCount64() - start;
        EXPECT_GE(shown, 90u);
        EXPECT_LT(shown, 1000u);
        // The flash must give back the look the pane had before it, which is the inactive colour
        // in the first step and the window colour in the second.
        EXPECT_EQ(Background(pane), s.look) << std::hex << Background(pane);
    }
}

TEST_F(PaneLook, CutInOnePaneMarksTheRowAndACopyInAnotherClearsTheMarks)
{
    // One file in each folder, so that row 0 is known to be the file in either list.
    TestSupport::TempDir dirA, dirB;
    TestSupport::WriteBytes(dirA.File(L"a.txt"), "data");
    TestSupport::WriteBytes(dirB.File(L"b.txt"), "data");
    ShowWorkspace();
    TfrmTabs *other = AddTabSet();
    TZivuvuruInstance *first = Open(tabs, dirA.Path());
    TZivuvuruInstance *second = Open(other, dirB.Path());
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(WaitPopulated(first, 1));
    ASSERT_TRUE(WaitPopulated(second, 1));

    // Selects the only row, waits for the selection's attributes and presses Ctrl+key in the list,
    // through the loop as the user's key would come.
    auto pressInList = [&](TZivuvuruInstance *pane, WORD key, uint32_t attribute) {
        HWND list = pane->View()->ListViewHandle();
        pane->View()->SelectItem(0, SVSI_SELECT | SVSI_FOCUSED);
        SetFocus(list);
        // The attributes follow the selection a moment later. The key is pressed only once the one
        // that the command needs has arrived: SFGAO_CANMOVE for a cut, SFGAO_CANCOPY for a copy.
        EXPECT_TRUE(TestSupport::WaitUntil(
            [&] { return (PaneTestAccess::Selection(pane).AttributesSelection & attribute) != 0; }, 3000))
            << std::hex << PaneTestAccess::Selection(pane).AttributesSelection;
        HoldKey(VK_CONTROL, true);
        PressKey(list, key);
        // Released before anything else runs, or later keys would still be taken with Ctrl held.
        HoldKey(VK_CONTROL, false);
        return list;
    };

    HWND firstList = pressInList(first, 'X', SFGAO_CANMOVE);
    EXPECT_TRUE(RowCut(firstList, 0));
    // This is shared by the panes and names the list whose rows are marked. A cut sets it, and the
    // copy in the other pane must both clear the marks there and set it back to null.
    EXPECT_EQ(CutSourceListView(), firstList);
    EXPECT_EQ(GetClipboardDropEffect(), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_FALSE(GetClipboardIdList().empty());

    HWND secondList = pressInList(second, 'C', SFGAO_CANCOPY);
    EXPECT_FALSE(RowCut(firstList, 0)) << "the first pane's mark stayed";
    EXPECT_FALSE(RowCut(secondList, 0));
    EXPECT_EQ(CutSourceListView(), nullptr);
    // A copy offers copy or link, 1 | 4 = 5, where the cut above offered move alone, 2. Whoever
    // pastes tells the two apart by this value.
    EXPECT_EQ(GetClipboardDropEffect(), static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_LINK));
    EXPECT_FALSE(GetClipboardIdList().empty());
    // Empties the clipboard while the two folders still exist, so that it does not go on offering
    // files the test is about to delete.
    OleSetClipboard(nullptr);
}

TEST_F(PaneLook, CtrlVInTheListPastesClipboardTextIntoTheFolderAsAFile)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "data");
    ShowWorkspace();
    TZivuvuruInstance *pane = Open(tabs, dir.Path());
    ASSERT_TRUE(pane);
    ASSERT_TRUE(WaitPopulated(pane, 1));

    HWND list = pane->View()->ListViewHandle();
    ASSERT_TRUE(TestSupport::PutClipboardText(list, L"pasted"));

    SetFocus(list);
    HoldKey(VK_CONTROL, true);
    PressKey(list, 'V');
    HoldKey(VK_CONTROL, false);
    // Checked without a wait: the file must be written by the time the key has been handled. The
    // list learns of it later through a change of the folder, so the next line does wait.
    EXPECT_TRUE(TestSupport::FileExists(dir.File(L"Clipboard File.txt")));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->View()->IndexOf(L"Clipboard File.txt") >= 0; }, 3000));
    // The clipboard belongs to the whole session, so the text is taken off again before another
    // test can find it.
    OpenClipboard(list);
    EmptyClipboard();
    CloseClipboard();
}

namespace
{

// What a timer saw inside a menu loop before it closed the menu.
struct InsideMenu
{
    // A global, because a timer callback gets no pointer of the caller's. The test fills in the
    // first two members and the callback the rest.
    TZivuvuruInstance *pane = nullptr;
    TfrmWorkspace *workspace = nullptr;
    bool loopActive = false;
    bool workspaceHeard = false;
    HWND focusBefore = nullptr;
    HWND focusAfter = nullptr;
} insideMenu;

// Runs inside the menu's own loop. It notes the state first, then asks for the focus, and ends the
// menu last, so that both focus readings are taken while the menu is still open.
void CALLBACK TryFocusAndEndMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer would otherwise repeat every 50 ms. It has no window, so the id is all that names
    // it.
    KillTimer(nullptr, id);
    insideMenu.loopActive = PopupMenuLoopActive();
    insideMenu.workspaceHeard = WorkspaceTestAccess::IsPopupMenuShowed(insideMenu.workspace);
    insideMenu.focusBefore = GetFocus();
    insideMenu.pane->SetZivuvuruFocus(true, false, false);
    insideMenu.focusAfter = GetFocus();
    EndMenu();
}

} // namespace

TEST_F(PaneLook, TheFocusWaitsForAPopupMenuAndComesBackToTheListAfterIt)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "data");
    ShowWorkspace();
    TZivuvuruInstance *pane = Open(tabs, dir.Path());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitPopulated(pane, 1));
    HWND list = pane->View()->ListViewHandle();
    ASSERT_EQ(tabs->CurrentZivuvuru(), pane);
    // The focus away from the list, where a click on the address bar leaves it.
    pane->JamShellBreadCrumbBar1->SetFocus();
    ASSERT_NE(GetFocus(), list);

    // Members not listed go back to their defaults, so nothing remains from an earlier run.
    insideMenu = {pane, workspace};
    // With no window the id of 0 is ignored and a new one returned. The timer must be set before
    // Popup, which does not return until the menu has closed; without it nobody would close the
    // menu.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, TryFocusAndEndMenu);
    RECT r;
    r = PaneTestAccess::ScreenRect(PaneTestAccess::Controls(pane).btnMore);
    PaneTestAccess::Controls(pane).pmnMore->Popup(r.left, r.bottom);
    // Needed when the menu closed before the timer ticked. If the callback has already run, there
    // is nothing left to stop and the call does nothing.
    KillTimer(nullptr, timer);
    ULONGLONG closed = GetTickCount64();

    EXPECT_TRUE(insideMenu.loopActive);
    EXPECT_TRUE(insideMenu.workspaceHeard);
    EXPECT_EQ(insideMenu.focusAfter, insideMenu.focusBefore) << "the pane took the focus during the menu";
    EXPECT_NE(insideMenu.focusAfter, list);
    EXPECT_FALSE(PopupMenuLoopActive());
    // Read straight after the menu, with no messages run in between: the focus may come back only
    // after a delay, at least 80 ms by the check below.
    EXPECT_NE(GetFocus(), list) << "the focus came back before its time";
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return GetFocus() == list; }, 2000));
    EXPECT_GE(GetTickCount64() - closed, 80u);
}

TEST_F(PaneLook, ANetworkPathShowsTheLoadingLookWhileProbedThenThePage)
{
    ShowWorkspace();
    reachability.reachable = false;
    // Holds the worker inside the fake, so that the loading look lasts long enough to be examined.
    // Release lets it go sooner.
    reachability.blockMs = 5000;
    TZivuvuruInstance *pane = Open(tabs, L"\\\\nohost\\share");
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.Asked().size() == 1; }));
    EXPECT_EQ(reachability.Asked()[0], L"\\\\nohost\\share");

    // While the share keeps silent the main thread goes on with its work, and the toolbar and the
    // address bar show the loading look.
    EXPECT_TRUE(PaneTestAccess::IsLoading(pane));
    EXPECT_EQ(pane->Path(), L"\\\\nohost\\share");
    {
        // The block ends the heartbeat before the captures below, whose time should not count as a
        // gap. One second at 10 ms could give up to 100 beats; asking for 20 leaves room for a
        // coarse timer and a busy machine.
        Heartbeat heartbeat;
        TestSupport::WaitUntil([] { return false; }, 1000);
        EXPECT_GE(heartbeat.Beats(), 20);
        EXPECT_LT(heartbeat.LongestGap(), 250u);
    }
    EXPECT_GT(CountPixels(TestSupport::CaptureWindow(PaneTestAccess::Controls(pane).pnlTop->Handle()), LoadingColor),
              100u);
    EXPECT_GT(CountPixels(TestSupport::CaptureWindow(pane->JamShellBreadCrumbBar1->Handle()), LoadingColor), 100u);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"PaneLook_Probing"));
    // Proves that everything since the probe began was seen during the probe and not after its
    // answer.
    EXPECT_EQ(reachability.returned, 0);

    reachability.Release();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->ViewMode() == emNonConnected; }));
    EXPECT_FALSE(PaneTestAccess::IsLoading(pane));
    EXPECT_EQ(PaneTestAccess::Controls(pane).pnlTop->Color(), Ui::clBtnFace);
    ASSERT_NE(PaneTestAccess::NonConnected(pane), nullptr);
    EXPECT_TRUE(IsWindowVisible(PaneTestAccess::NonConnected(pane)->Handle()));
    EXPECT_EQ(PaneTestAccess::NonConnected(pane)->lblPath->Caption(), L"\\\\nohost\\share");
    // A share that does not answer is unavailable, not missing: the page waits for the network.
    EXPECT_EQ(PaneTestAccess::NonConnected(pane)->PageType, 0);
    EXPECT_EQ(PaneTestAccess::NonConnected(pane)->lblMessage->Caption(), UnavailableText);
    EXPECT_EQ(pane->Path(), L"\\\\nohost\\share");
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"PaneLook_UnreachableShare"));

    // Wine announces no change of a share that does not exist: the page's notifier hands on the
    // share's announcement as it would.
    Shl::TChangeNotifier *notifier = PaneTestAccess::NonConnected(pane)->JamShellChangeNotifier;
    // A notifier that is off would hear no real announcement, so the direct call below would then
    // show something that cannot happen.
    ASSERT_TRUE(notifier->Enabled());
    notifier->OnChange(notifier, SHCNE_NETSHARE, L"\\\\nohost\\share", L"");
    // One answer is from the opening and the second from the retry. The list below, with exactly
    // two equal entries, shows that the announcement caused a single probe.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.returned == 2; }));
    Settle();
    EXPECT_EQ(reachability.Asked(), std::vector<std::wstring>(2, L"\\\\nohost\\share"));
    EXPECT_EQ(pane->ViewMode(), emNonConnected);
    EXPECT_FALSE(PaneTestAccess::IsLoading(pane));
}

// Both probes stay unanswered until the loop is done, so each pane has already moved on when its
// late answer arrives.
TEST_F(PaneLook, WhereTheUserWentWhileAShareWasProbedStands)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "data");
    ShowWorkspace();
    reachability.reachable = false;
    reachability.blockMs = 5000;
    struct Case
    {
        const char *what;
        std::function<void(TZivuvuruInstance *)> goElsewhere;
    } cases[] = {
        {"another path asked of the pane", [&](TZivuvuruInstance *pane) { pane->SetPath(dir.Path()); }},
        {"the list went there itself", [&](TZivuvuruInstance *pane) { pane->View()->BrowseTo(dir.Path()); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The fake's list keeps growing over the rounds: 0 becomes 1 in the first and 1 becomes 2
        // in the second.
        size_t asked = reachability.Asked().size();
        TZivuvuruInstance *pane = Open(tabs, L"\\\\nohost\\share");
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.Asked().size() == asked + 1; }));
        ASSERT_TRUE(PaneTestAccess::IsLoading(pane));

        c.goElsewhere(pane);
        ASSERT_TRUE(WaitPopulated(pane, 1));
        EXPECT_EQ(pane->Path(), CleanPath(dir.Path()));
        EXPECT_FALSE(PaneTestAccess::IsLoading(pane));
    }
    // The late answers: the share is unreachable, and no pane goes there.
    Heartbeat heartbeat;
    reachability.Release();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.returned == 2; }));
    Settle();
    // Both tabs are still open, one for each case, and both must show the folder with its single
    // file.
    for (int i = 0; i < tabs->GetCount(); ++i)
    {
        TZivuvuruInstance *pane = tabs->Brige(i)->ZivuvuruInstance;
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->ViewMode(), emZivuvuru) << i;
        // The page may never have been made, so null is as good as hidden here.
        EXPECT_TRUE(!PaneTestAccess::NonConnected(pane) || !PaneTestAccess::NonConnected(pane)->Visible()) << i;
        EXPECT_EQ(pane->Path(), CleanPath(dir.Path())) << i;
        EXPECT_EQ(pane->View()->ItemCount(), 1) << i;
        EXPECT_FALSE(PaneTestAccess::IsLoading(pane)) << i;
    }
    // Covers the time from just before the release to here: the late answers must not hold up the
    // main thread either.
    EXPECT_LT(heartbeat.LongestGap(), 250u);
}

TEST_F(PaneLook, ATabShownForTheFirstTimeGetsItsPaneAndShowsItsFolder)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"Photos").c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"Photos\\a.jpg"), "data");
    TestSupport::WriteBytes(dir.File(L"Photos\\b.jpg"), "data");
    const std::wstring photos = dir.File(L"Photos");
    ShowWorkspace();
    // The second round repeats the first with a spare pane in the pool. The tab of the first round
    // stays open, so the new tab is found by the count and not by a fixed index.
    for (bool spare : {false, true})
    {
        SCOPED_TRACE(spare ? "a spare pane waits" : "no spare pane");
        TZivuvuruInstance *pooled = nullptr;
        if (spare)
        {
            pooled = Ui::Own<TZivuvuruInstance>(workspace, true, nullptr);
            ZivuvuruPool = {pooled};
        }
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", photos, false, false, 0, false);
        // Adding the tab alone must not make a pane, nor take the spare one.
        EXPECT_EQ(brige->ZivuvuruInstance, nullptr);

        tabs->SetActiveTab(tabs->GetCount() - 1);

        TZivuvuruInstance *pane = brige->ZivuvuruInstance;
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(tabs->CurrentZivuvuru(), pane);
        if (spare)
        {
            EXPECT_EQ(pane, pooled);
        }
        // Holds in both rounds: the spare pane is moved out of the pool, so no second tab can be
        // given the same one.
        EXPECT_TRUE(ZivuvuruPool.empty());
        EXPECT_TRUE(PaneTestAccess::IsComponentsLoaded(pane));
        // The link must go both ways, also for a spare pane, which was made before this tab
        // existed.
        EXPECT_EQ(pane->Bridge(), brige);
        ASSERT_TRUE(WaitPopulated(pane, 2));
        EXPECT_EQ(pane->Path(), photos);
        EXPECT_EQ(pane->ViewMode(), emZivuvuru);
        EXPECT_TRUE(IsWindowVisible(pane->View()->ListViewHandle()));
        EXPECT_EQ(brige->Tab->Caption(), L"Photos");
        if (spare)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"PaneLook_LazyTab"));
        }
    }
}
