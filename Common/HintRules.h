#pragma once
// The first-use hint's button: it counts the seconds down before the hint can be closed, so that the
// user looks at the picture before dismissing it.
#include <string>

class THintCountdown
{
  public:
    static constexpr int Seconds = 5;
    static constexpr unsigned TickMs = 1000;

    // The button's caption: the seconds left, then "Got it".
    std::wstring Caption() const;
    // No second has passed yet.
    bool AtStart() const
    {
        return FLeft == Seconds;
    }
    bool ButtonEnabled() const
    {
        return FLeft == 0;
    }
    bool TimerRunning() const
    {
        return FLeft != 0;
    }
    // One timer tick; a tick after the end changes nothing.
    void Tick();

  private:
    int FLeft = Seconds;
};
