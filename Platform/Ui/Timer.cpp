/*
 * Keeps one timer on the thread's shared window in step with the component's settings. A changed
 * setting goes through UpdateTimer, which drops the old timer and starts another only when
 * enabled, with a nonzero interval and a handler. Ticks come back through Tick, which passes
 * exceptions to HandleException.
 */
#include "Platform/Ui/Timer.h"

#include "Platform/Ui/Application.h"
#include "Platform/Ui/TimerWindow.h"

namespace Ui
{

TTimer::TTimer(TComponent *owner) : TComponent(owner)
{
}

TTimer::~TTimer()
{
    BeginDestroy();
    StopTimer();
}

void TTimer::StopTimer()
{
    if (timerId_)
        if (TTimerWindow *w = TTimerWindow::ForThread())
            w->Stop(timerId_);
    timerId_ = 0;
    running_ = false;
}

void TTimer::UpdateTimer()
{
    StopTimer();
    if (enabled_ && interval_ != 0 && onTimer_)
        if (TTimerWindow *w = TTimerWindow::ForThread())
            timerId_ = w->Start(interval_, [this] { Tick(); });
    // A refused start gives id 0, which leaves the timer enabled but not running.
    running_ = timerId_ != 0;
}

void TTimer::Tick()
{
    if (!running_ || !onTimer_ || Destroying())
        return;
    try
    {
        FireEvent(onTimer_, this);
    }
    catch (...)
    {
        HandleException(this, std::current_exception());
    }
}

void TTimer::SetEnabled(bool v)
{
    if (v == enabled_)
        return;
    enabled_ = v;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

} // namespace Ui
