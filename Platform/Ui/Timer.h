#pragma once
// A timer component: OnTimer every Interval milliseconds while enabled. Enabling a running
// timer does not restart it; a new interval or handler does. It runs on its thread's one timer
// window and belongs to that thread.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TTimer : public TComponent
{
  public:
    explicit TTimer(TComponent *owner);
    ~TTimer() override;

    bool Enabled() const
    {
        return enabled_;
    }
    void SetEnabled(bool v);
    unsigned Interval() const
    {
        return interval_;
    }
    void SetInterval(unsigned ms);
    void SetOnTimer(TNotifyEvent handler);
    bool Running() const
    {
        return running_;
    }

  private:
    void UpdateTimer();
    void StopTimer();
    void Tick();

    bool enabled_ = true;
    unsigned interval_ = 1000;
    bool running_ = false;
    TNotifyEvent onTimer_;
    UINT_PTR timerId_ = 0;
};

} // namespace Ui
