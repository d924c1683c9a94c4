/*
 * Walks the hint's countdown rules tick by tick, without a window, and compares caption, button,
 * timer and start flag with a table after each step.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/HintRules.h"

namespace
{

TEST(HintRules, CountsFiveSecondsDownThenLetsTheHintClose)
{
    struct Step
    {
        const wchar_t *Caption;
        bool Enabled;
        bool Timer;
    };
    // Before the first tick, then after each of six ticks (the last one comes after the end).
    const Step steps[] = {
        {L"5", false, true}, {L"4", false, true},      {L"3", false, true},      {L"2", false, true},
        {L"1", false, true}, {L"Got it", true, false}, {L"Got it", true, false},
    };
    THintCountdown countdown;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        // Row 0 is checked untouched, so row i stands for i ticks: row 5, the fifth tick, is where
        // "Got it" appears.
        if (i > 0)
            countdown.Tick();
        EXPECT_EQ(countdown.Caption(), steps[i].Caption) << "after " << i << " ticks";
        EXPECT_EQ(countdown.ButtonEnabled(), steps[i].Enabled) << "after " << i << " ticks";
        EXPECT_EQ(countdown.TimerRunning(), steps[i].Timer) << "after " << i << " ticks";
        EXPECT_EQ(countdown.AtStart(), i == 0) << "after " << i << " ticks";
    }
}

} // namespace
