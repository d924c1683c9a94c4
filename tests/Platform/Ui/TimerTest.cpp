/*
 * Runs timers and delayed calls against real time and the thread's own message queue, counting
 * what fires. Callbacks arrive while messages are pumped, so a test arms its timers, waits with a
 * time limit until a counter or flag has changed, and, where nothing more may come, sleeps past
 * the interval and pumps again. The counters need no lock, as everything happens on the test's
 * thread.
 */
#include <memory>
#include <vector>

#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/TimerWindow.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"

using namespace Ui;
using TestSupport::WaitUntil;

using TimerTest = UiTest;

namespace
{

BOOL CALLBACK CountUtilityWindow(HWND wnd, LPARAM param)
{
    wchar_t name[64];
    if (GetClassNameW(wnd, name, 64) && std::wstring(name) == L"TPUtilWindow")
        ++*reinterpret_cast<int *>(param);
    return TRUE;
}

// The hidden utility windows of the calling thread.
int UtilityWindowsOfThisThread()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountUtilityWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

} // namespace

TEST_F(TimerTest, FiresRepeatedlyAndStopsWhenDisabled)
{
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int fired = 0;
    timer.SetOnTimer([&](TComponent *) { ++fired; });
    EXPECT_TRUE(WaitUntil([&] { return fired >= 3; }, 2000));
    timer.SetEnabled(false);
    // Taken before the first pump, so a tick already queued when the timer stopped would fail the
    // test too. The 40 ms then cover four more intervals.
    int now = fired;
    Application().ProcessMessages();
    Sleep(40);
    Application().ProcessMessages();
    EXPECT_EQ(fired, now);
}

TEST_F(TimerTest, EnablingARunningTimerDoesNotRestartIt)
{
    TTimer timer(nullptr);
    ULONGLONG fireTick = 0;
    ULONGLONG start = GetTickCount64();
    timer.SetInterval(400);
    timer.SetOnTimer([&](TComponent *) {
        if (!fireTick)
            fireTick = GetTickCount64();
    });
    // Keep enabling it while it runs; a restart would push the first tick past 400 ms after the
    // last of these calls.
    WaitUntil([&] { return GetTickCount64() - start >= 250; }, 1000);
    timer.SetEnabled(true);
    ULONGLONG reenabled = GetTickCount64();
    ASSERT_TRUE(WaitUntil([&] { return fireTick != 0; }, 3000));
    // Not restarted, the tick comes about 150 ms after the call made at 250 ms. Restarted, it
    // would come about 400 ms after that call, above the limit of 350.
    EXPECT_LT(fireTick - reenabled, 350u);
}

TEST_F(TimerTest, ExceptionInOnTimerGoesToTheHandler)
{
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.SetOnTimer([&](TComponent *) {
        // Stopped before the throw, as a timer of 5 ms would otherwise go on adding errors.
        timer.SetEnabled(false);
        throw Rtl::Exception(L"tick failed");
    });
    EXPECT_TRUE(WaitUntil([&] { return !errors.empty(); }, 2000));
    EXPECT_EQ(errors.front(), L"tick failed");
}

TEST_F(TimerTest, DelayedCallsFireOnceAndCanBeCancelled)
{
    int a = 0, b = 0, c = 0;
    CallDelayed(5, [&] { ++a; });
    DelayedCallId cancelled = CallDelayed(5, [&] { ++b; });
    EXPECT_TRUE(CancelDelayed(cancelled));
    EXPECT_FALSE(CancelDelayed(cancelled));
    {
        // Goes out of scope before messages are pumped, so its pending call must go with it and c
        // stay 0.
        TDelayedCall owned;
        owned.Start(5, [&] { ++c; });
        EXPECT_TRUE(owned.Pending());
    }
    EXPECT_TRUE(WaitUntil([&] { return a == 1; }, 2000));
    Sleep(30);
    Application().ProcessMessages();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
}

TEST_F(TimerTest, TimersOfAThreadShareOneWindowAndFireSeparately)
{
    int windowsBefore = UtilityWindowsOfThisThread();
    std::vector<std::unique_ptr<TTimer>> timers;
    std::vector<int> fired(4, 0);
    const unsigned intervals[4] = {10, 10, 80, 1000};
    for (size_t i = 0; i < 4; ++i)
    {
        timers.push_back(std::make_unique<TTimer>(nullptr));
        timers[i]->SetInterval(intervals[i]);
        timers[i]->SetOnTimer([&fired, i](TComponent *) { ++fired[i]; });
    }
    int delayed = 0;
    CallDelayed(30, [&] { ++delayed; });
    CallDelayed(40, [&] { ++delayed; });
    EXPECT_LE(UtilityWindowsOfThisThread(), windowsBefore + 1) << "no window per timer";
    // Four timers and two delayed calls make six; other users of the thread's window may add to
    // that.
    EXPECT_GE(TTimerWindow::ForThread()->Count(), 6u);

    timers[1]->SetEnabled(false);
    // Two ticks of 80 ms take about 160 ms: past both delayed calls and many ticks of 10 ms, yet
    // well short of the 1000 ms timer.
    EXPECT_TRUE(WaitUntil([&] { return fired[2] >= 2 && delayed == 2; }, 3000));
    EXPECT_GT(fired[0], fired[2]) << "each timer keeps its own interval";
    EXPECT_EQ(fired[1], 0) << "a stopped timer does not fire while the others do";
    EXPECT_EQ(fired[3], 0);
    EXPECT_EQ(delayed, 2);

    // A timer that frees itself in its own handler.
    auto *self = new TTimer(nullptr);
    int selfFired = 0;
    self->SetInterval(5);
    self->SetOnTimer([&](TComponent *sender) {
        // Counted first, because deleting the sender can destroy this lambda and its captures.
        ++selfFired;
        delete sender;
    });
    EXPECT_TRUE(WaitUntil([&] { return selfFired == 1; }, 2000));
    timers.clear();
    Sleep(30);
    Application().ProcessMessages();
    EXPECT_EQ(selfFired, 1);
    EXPECT_TRUE(errors.empty());
}
