#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Timer.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"

using namespace Ui;
using TestSupport::WaitUntil;

using TimerTest = UiTest;

TEST_F(TimerTest, FiresRepeatedlyAndStopsWhenDisabled)
{
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int fired = 0;
    timer.SetOnTimer([&](TComponent *) { ++fired; });
    EXPECT_TRUE(WaitUntil([&] { return fired >= 3; }, 2000));
    timer.SetEnabled(false);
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
    EXPECT_LT(fireTick - reenabled, 350u);
}

TEST_F(TimerTest, ExceptionInOnTimerGoesToTheHandler)
{
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.SetOnTimer([&](TComponent *) {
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
