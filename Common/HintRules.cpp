/*
 * Counts down to zero and stays there, whatever ticks follow.
 */
#include "Common/HintRules.h"

std::wstring THintCountdown::Caption() const
{
    return FLeft == 0 ? std::wstring(L"Got it") : std::to_wstring(FLeft);
}

void THintCountdown::Tick()
{
    if (FLeft > 0)
        --FLeft;
}
