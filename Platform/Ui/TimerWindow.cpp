/*
 * Shares one message-only window among a thread's timers. Start stores a callback under a fresh
 * id, WM_TIMER brings that id back to Fire, and Stop removes it.
 */
#include "Platform/Ui/TimerWindow.h"

namespace Ui
{

namespace
{

// Trivially destructible, so they stay readable while the thread's objects are freed.
thread_local TTimerWindow *current = nullptr;
thread_local bool ended = false;

struct TimerWindowHolder
{
    std::unique_ptr<TTimerWindow> Window;
    // This body runs before Window is destroyed, so code that calls ForThread during or after that
    // gets null and no second window is made.
    ~TimerWindowHolder()
    {
        current = nullptr;
        ended = true;
    }
};

} // namespace

TTimerWindow *TTimerWindow::ForThread()
{
    if (current || ended)
        return current;
    thread_local TimerWindowHolder holder;
    holder.Window.reset(new TTimerWindow());
    current = holder.Window.get();
    return current;
}

TTimerWindow::TTimerWindow()
    : window_(
          [this](Rtl::WindowMessage &msg) {
              if (msg.Msg == WM_TIMER)
                  Fire(static_cast<UINT_PTR>(msg.WParam));
              else
                  msg.Result = window_.DefaultResult(msg);
          },
          TUtilityWindow::TKind::MessageOnly)
{
}

UINT_PTR TTimerWindow::Start(unsigned intervalMs, std::function<void()> onTick)
{
    UINT_PTR id = nextId_;
    // Skips 0, which means failure to callers, and ids still in use should the counter wrap round.
    while (id == 0 || timers_.count(id))
        ++id;
    if (!SetTimer(Handle(), id, intervalMs, nullptr))
        return 0;
    nextId_ = id + 1;
    timers_[id] = std::make_shared<std::function<void()>>(std::move(onTick));
    return id;
}

void TTimerWindow::Stop(UINT_PTR id)
{
    if (timers_.erase(id))
        KillTimer(Handle(), id);
}

void TTimerWindow::Fire(UINT_PTR id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
    {
        // A WM_TIMER already queued when its timer was stopped.
        return;
    }
    // This copy holds the function even if the tick erases its own map entry.
    std::shared_ptr<std::function<void()>> tick = it->second;
    (*tick)();
}

} // namespace Ui
