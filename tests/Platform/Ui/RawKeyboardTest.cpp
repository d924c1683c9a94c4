// The keyboard's raw input reaches the hidden window while no window of ours has the focus.
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <vector>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/RawKeyboard.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/KeyInput.h"
#include "tests/Support/TempDir.h"

namespace
{

using TestSupport::SendKey;

class RawKeyboard : public UiTest
{
};

} // namespace

// Sends Ctrl as system input, first with raw input enabled and then disabled, while a plain window
// stays in front throughout.
TEST_F(RawKeyboard, CtrlSentAsInputArrivesDownAndUpAndNothingOnceDisabled)
{
    // The system hands keyboard input out only while some window is in front: a plain one of ours.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RawKeyboardFrontWindow";
    RegisterClassW(&wc);
    HWND front = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(front, nullptr);
    SetForegroundWindow(front);
    // The system may take a moment to bring the window to the front, so the test waits before
    // sending keys.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return GetForegroundWindow() == front; }));

    std::vector<std::pair<bool, WORD>> events;
    Ui::TRawKeyboard keyboard;
    keyboard.OnRawKeyDown = [&](WORD key) { events.emplace_back(true, key); };
    keyboard.OnRawKeyUp = [&](WORD key) { events.emplace_back(false, key); };
    ASSERT_TRUE(keyboard.SetEnabled(true)) << GetLastError();
    ASSERT_NE(keyboard.Handle(), nullptr);
    // The focus lies elsewhere, so the keys cannot be arriving as ordinary key messages.
    EXPECT_NE(GetFocus(), keyboard.Handle());

    SendKey(VK_CONTROL, false);
    SendKey(VK_CONTROL, true);
    // Events arrive only while messages are processed, so the wait has to pump them on each try.
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        Ui::Application().ProcessMessages();
        return events.size() >= 2;
    }));
    using Events = std::vector<std::pair<bool, WORD>>;
    EXPECT_EQ(events, (Events{{true, VK_CONTROL}, {false, VK_CONTROL}}));

    ASSERT_TRUE(keyboard.SetEnabled(false));
    EXPECT_EQ(keyboard.Handle(), nullptr);
    // The earlier pair must go, or the final check for emptiness would fail.
    events.clear();
    SendKey(VK_CONTROL, false);
    SendKey(VK_CONTROL, true);
    // Silence cannot be waited for, so messages are pumped for 300 ms to give a stray event time
    // to show.
    const ULONGLONG until = GetTickCount64() + 300;
    while (GetTickCount64() < until)
    {
        Ui::Application().ProcessMessages();
        Sleep(5);
    }
    EXPECT_TRUE(events.empty());
    DestroyWindow(front);
}
