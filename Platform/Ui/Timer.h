#pragma once
// A timer component: OnTimer every Interval milliseconds while enabled. Enabling a running
// timer does not restart it; a new interval or handler does.
#include <memory>

#include "Platform/Ui/Control.h"

namespace Ui
{

class TUtilityWindow;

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

    bool enabled_ = true;
    unsigned interval_ = 1000;
    bool running_ = false;
    TNotifyEvent onTimer_;
    std::unique_ptr<TUtilityWindow> window_;
};

} // namespace Ui
