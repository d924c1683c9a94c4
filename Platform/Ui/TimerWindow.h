#pragma once
// The one hidden window of a thread that carries every timer of that thread: the timer
// components and the delayed calls. Each timer has its own id on it and fires on its own.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>

#include "Platform/Ui/UtilityWindow.h"

namespace Ui
{

class TTimerWindow
{
  public:
    // The calling thread's window, made on first use; null once the thread is ending. A timer is
    // started, stopped and fired on the thread that owns the window.
    static TTimerWindow *ForThread();

    // Calls onTick every intervalMs until stopped. The id, or 0 when the system refused.
    UINT_PTR Start(unsigned intervalMs, std::function<void()> onTick);
    void Stop(UINT_PTR id);
    HWND Handle() const
    {
        return window_.Handle();
    }
    // How many timers run on the window.
    size_t Count() const
    {
        return timers_.size();
    }

  private:
    TTimerWindow();
    void Fire(UINT_PTR id);

    TUtilityWindow window_;
    // Shared so a tick that stops or frees its own timer keeps its handler alive until it returns.
    std::map<UINT_PTR, std::shared_ptr<std::function<void()>>> timers_;
    UINT_PTR nextId_ = 1;
};

} // namespace Ui
