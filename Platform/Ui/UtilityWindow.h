#pragma once
// A hidden window whose messages go to a function: message windows, timers, delayed calls. The
// function sets the result; it calls DefaultResult when the system's answer is wanted.
#include <windows.h>

#include <functional>

#include "Platform/Runtime/WindowMessage.h"

namespace Ui
{

class TUtilityWindow
{
  public:
    using Handler = std::function<void(Rtl::WindowMessage &msg)>;
    explicit TUtilityWindow(Handler handler);
    ~TUtilityWindow();
    TUtilityWindow(const TUtilityWindow &) = delete;
    TUtilityWindow &operator=(const TUtilityWindow &) = delete;

    HWND Handle() const
    {
        return wnd_;
    }
    // The default window procedure's answer to the message.
    LRESULT DefaultResult(const Rtl::WindowMessage &msg) const
    {
        return DefWindowProcW(wnd_, msg.Msg, msg.WParam, msg.LParam);
    }

  private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND wnd_ = nullptr;
    Handler handler_;
};

} // namespace Ui
