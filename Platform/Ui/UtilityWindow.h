#pragma once
// A hidden window whose messages go to a function: message windows, timers, delayed calls. The
// function sets the result; it calls DefaultResult when the system's answer is wanted. A hidden
// top-level window hears the system's broadcasts (device changes, DDE, the session's end) and can own
// a menu; a message-only one does not, and is far cheaper to make (under Wine a top-level window has
// an X window of its own): for windows only our own code and the calls we register it with post to.
#include <windows.h>

#include <functional>

#include "Platform/Runtime/WindowMessage.h"

namespace Ui
{

class TUtilityWindow
{
  public:
    using Handler = std::function<void(Rtl::WindowMessage &msg)>;
    enum class TKind
    {
        TopLevel,
        MessageOnly,
    };
    explicit TUtilityWindow(Handler handler, TKind kind = TKind::TopLevel);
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
