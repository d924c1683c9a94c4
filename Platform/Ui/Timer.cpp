#include "Platform/Ui/Timer.h"

#include "Platform/Ui/Application.h"
#include "Platform/Ui/UtilityWindow.h"

namespace Ui
{

TTimer::TTimer(TComponent *owner) : TComponent(owner)
{
    window_ = std::make_unique<TUtilityWindow>([this](Rtl::WindowMessage &msg) {
        if (msg.Msg == WM_TIMER)
        {
            if (running_ && onTimer_ && !Destroying())
            {
                try
                {
                    onTimer_(this);
                }
                catch (...)
                {
                    HandleException(this, std::current_exception());
                }
            }
            return;
        }
        msg.Result = window_->DefaultResult(msg);
    });
}

TTimer::~TTimer()
{
    BeginDestroy();
    if (running_)
        KillTimer(window_->Handle(), 1);
    running_ = false;
}

void TTimer::UpdateTimer()
{
    if (running_)
        KillTimer(window_->Handle(), 1);
    running_ = false;
    if (enabled_ && interval_ != 0 && onTimer_)
        running_ = SetTimer(window_->Handle(), 1, interval_, nullptr) != 0;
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
