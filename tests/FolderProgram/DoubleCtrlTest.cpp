// Ctrl pressed twice: the count over key events and ticks, the keyboard's raw input that feeds it, and
// what a completed double press does in front of which window.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "FolderProgram/DoubleCtrl.h"
#include "FolderProgram/Main.h"
#include "Platform/Ui/Application.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/KeyInput.h"
#include "tests/Support/TempDir.h"

namespace
{

// Checks double Ctrl at three levels, each with less real system under it than a user's key press
// has. Hand-written events with made-up ticks go straight into TDoubleCtrl, and a table of window
// facts goes into DoubleCtrlShowsMenuOver. The fixture tests then send real keys through raw
// input, or call DoubleCtrlCompleted over real windows. In those the menu is replaced by a
// counter, so a test reads how often it would have opened. Windows must really be in the
// foreground before keys are sent or a completion is judged.
struct KeyEvent
{
    bool down;
    WORD key;
    uint64_t tick;
};

constexpr WORD Ctrl = VK_CONTROL;

// A completion can only be reported by a key-up, so the return of RawKeyUp is what gets counted.
// The detector is new on each call, so no state leaks from one sequence to the next.
int CountCompletions(const std::vector<KeyEvent> &events)
{
    TDoubleCtrl detector;
    int completions = 0;
    for (const KeyEvent &e : events)
    {
        if (e.down)
            detector.RawKeyDown(e.key, e.tick);
        else if (detector.RawKeyUp(e.key))
            ++completions;
    }
    return completions;
}

using TestSupport::SendKey;

// Pumps the queue for the raw input of what was sent; bounded.
void Pump(int ms = 300)
{
    const ULONGLONG until = GetTickCount64() + ms;
    // Runs for the whole time and never ends early, which suits checks that nothing more happens:
    // a late completion still gets its chance to be counted.
    while (GetTickCount64() < until)
    {
        Ui::Application().ProcessMessages();
        Sleep(5);
    }
}

// A plain window of this process in front, as an editor would be.
class FrontWindow
{
  public:
    FrontWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"DoubleCtrlFrontWindow";
        RegisterClassW(&wc);
        wnd_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                               nullptr, wc.hInstance, nullptr);
        // This is only a request to the system; Shown waits until it has taken effect.
        SetForegroundWindow(wnd_);
    }
    ~FrontWindow()
    {
        DestroyWindow(wnd_);
    }
    bool Shown() const
    {
        return wnd_ && TestSupport::WaitUntil([this] { return GetForegroundWindow() == wnd_; });
    }

  private:
    HWND wnd_ = nullptr;
};

class DoubleCtrl : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The hook captures this fixture, so TearDown has to clear it before the object goes away.
        FolderMainTesting::SetShowFolderMenuAtCursor([this] { ++shown; });
    }
    void TearDown() override
    {
        // Runs for every test, including one that never started detection or has already stopped
        // it. Stopping comes before the hook is cleared.
        StopDoubleCtrlDetection();
        FolderMainTesting::SetShowFolderMenuAtCursor(nullptr);
        UiTest::TearDown();
    }
    int shown = 0;
};

} // namespace

TEST(DoubleCtrlRules, TwoPressesWithin500MsWithNothingBetweenComplete)
{
    const uint64_t t = 100000;
    struct Case
    {
        const char *what;
        // Ticks are offsets from t. The 500 ms run from press to press and include the limit:
        // presses at t and t + 500 complete, although the last release comes at t + 550.
        std::vector<KeyEvent> events;
        int completions;
    } cases[] = {
        {"Ctrl Ctrl within 500 ms",
         {{true, Ctrl, t}, {false, Ctrl, t + 50}, {true, Ctrl, t + 200}, {false, Ctrl, t + 250}},
         1},
        {"the second press 500 ms after the first",
         {{true, Ctrl, t}, {false, Ctrl, t + 50}, {true, Ctrl, t + 500}, {false, Ctrl, t + 550}},
         1},
        {"Ctrl, 600 ms, Ctrl",
         {{true, Ctrl, t}, {false, Ctrl, t + 50}, {true, Ctrl, t + 600}, {false, Ctrl, t + 650}},
         0},
        {"Ctrl, A, Ctrl",
         {{true, Ctrl, t},
          {false, Ctrl, t + 50},
          {true, 'A', t + 100},
          {false, 'A', t + 120},
          {true, Ctrl, t + 200},
          {false, Ctrl, t + 250}},
         0},
        {"auto-repeat: down, down, up", {{true, Ctrl, t}, {true, Ctrl, t + 30}, {false, Ctrl, t + 60}}, 0},
        {"auto-repeat then one press",
         {{true, Ctrl, t}, {true, Ctrl, t + 30}, {false, Ctrl, t + 60}, {true, Ctrl, t + 200}, {false, Ctrl, t + 250}},
         0},
        {"a lone key-up", {{false, Ctrl, t}, {true, Ctrl, t + 100}, {false, Ctrl, t + 150}}, 0},
        {"four quick presses: two completions",
         {{true, Ctrl, t},
          {false, Ctrl, t + 50},
          {true, Ctrl, t + 100},
          {false, Ctrl, t + 150},
          {true, Ctrl, t + 200},
          {false, Ctrl, t + 250},
          {true, Ctrl, t + 300},
          {false, Ctrl, t + 350}},
         2},
        {"three quick presses: one",
         {{true, Ctrl, t},
          {false, Ctrl, t + 50},
          {true, Ctrl, t + 100},
          {false, Ctrl, t + 150},
          {true, Ctrl, t + 200},
          {false, Ctrl, t + 250}},
         1},
    };
    // A completed pair is used up. Of four quick presses, 1 and 2 make one completion and 3 and 4
    // the next; of three, the last is left over instead of pairing with the second, which would
    // give 2.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CountCompletions(c.events), c.completions);
    }
}

TEST(DoubleCtrlRules, OnlyAFullScreenProgramOtherThanAWorkspaceWindowGetsNoMenu)
{
    struct Case
    {
        // This outweighs fullScreen: the last row covers the screen and still expects the menu.
        bool desktopWindow;
        const wchar_t *className;
        bool fullScreen;
        bool shows;
    } cases[] = {
        {false, L"Notepad", false, true},
        {false, L"VideoPlayer", true, false},
        {false, L"TfrmWorkspace", true, true},
        {false, L"", false, true}, // nothing in front
        // With no program in front the desktop window is in front (so under Wine): it covers the screen.
        {true, L"#32769", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DoubleCtrlShowsMenuOver(c.desktopWindow, c.className, c.fullScreen), c.shows)
            << Rtl::ToUtf8(c.className);
}

TEST_F(DoubleCtrl, TheKeyboardsRawInputOpensTheMenuOnCtrlTwiceAndNothingAfterStop)
{
    // The system hands keyboard input out only while some window is in front.
    FrontWindow front;
    ASSERT_TRUE(front.Shown());
    StartDoubleCtrlDetection();
    ASSERT_TRUE(DoubleCtrlDetectionRuns());
    ASSERT_NE(DoubleCtrlTesting::RawInputWindow(), nullptr);

    for (int press = 0; press < 2; ++press)
    {
        SendKey(VK_CONTROL, false);
        SendKey(VK_CONTROL, true);
    }
    // Raw input arrives as window messages, so the condition itself has to pump the queue while it
    // waits.
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        Ui::Application().ProcessMessages();
        return shown == 1;
    }));

    // Ctrl, A, Ctrl is no double press.
    Pump(600);
    // The 600 ms pause before this keeps the earlier presses outside the 500 ms limit, so only the
    // A between the two presses is under test.
    SendKey(VK_CONTROL, false);
    SendKey(VK_CONTROL, true);
    SendKey('A', false);
    SendKey('A', true);
    SendKey(VK_CONTROL, false);
    SendKey(VK_CONTROL, true);
    Pump();
    // The counter is not reset within this test, so 1 means that nothing was added since the first
    // double press.
    EXPECT_EQ(shown, 1);

    StopDoubleCtrlDetection();
    EXPECT_FALSE(DoubleCtrlDetectionRuns());
    Pump(600);
    // The same keys that opened the menu above; now they must leave the count alone.
    for (int press = 0; press < 2; ++press)
    {
        SendKey(VK_CONTROL, false);
        SendKey(VK_CONTROL, true);
    }
    Pump();
    EXPECT_EQ(shown, 1);
}

TEST_F(DoubleCtrl, AFullScreenProgramInFrontGetsNoMenuButAFullScreenWorkspaceWindowDoes)
{
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    struct Case
    {
        const wchar_t *className;
        bool fullScreen;
        int shows;
    } cases[] = {
        {L"DoubleCtrlVideoPlayer", true, 0},
        {L"TfrmWorkspace", true, 1},
        {L"DoubleCtrlNotepad", false, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.className));
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = c.className;
        RegisterClassW(&wc);
        // A WS_POPUP window has no frame, so its rectangle matches the primary screen exactly. The
        // other case is 400 by 300 at (100, 100).
        const RECT r = c.fullScreen ? screen : RECT{100, 100, 500, 400};
        HWND wnd = CreateWindowExW(0, c.className, L"", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(wnd, nullptr);
        SetForegroundWindow(wnd);
        // DoubleCtrlCompleted decides by the window in front, so calling it before the switch
        // would judge the wrong one.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return GetForegroundWindow() == wnd; }));
        // Without this reset the counts would add up, and the third case would read 2 instead of
        // 1.
        shown = 0;
        // Called directly, without keys or started detection, so only the decision about the front
        // window is tested.
        DoubleCtrlCompleted();
        EXPECT_EQ(shown, c.shows);
        DestroyWindow(wnd);
    }
}
