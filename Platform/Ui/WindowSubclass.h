#pragma once
// A subclass of a window we did not create (a system control, a window of the shell's view): its
// messages reach our handler first, behind the same exception barrier as our own window
// procedures. The subclass is removed before the window or this object goes, whichever goes first.
//
// All subclasses of one window share one window procedure of ours, which finds them in a table of
// this thread: a message costs no window-property lookup (which the common controls' subclassing
// makes twice per message and a round trip to the window server under Wine).
#include <windows.h>

#include <functional>
#include <memory>

#include "Platform/Runtime/WindowMessage.h"

namespace Ui
{

class TWindowSubclass
{
  public:
    // Gets each message of the window but WM_NCDESTROY; what it does not handle it passes on with
    // DefaultHandler.
    using Handler = std::function<void(Rtl::WindowMessage &msg)>;

    TWindowSubclass() = default;
    ~TWindowSubclass();
    TWindowSubclass(const TWindowSubclass &) = delete;
    TWindowSubclass &operator=(const TWindowSubclass &) = delete;

    // Subclasses wnd (a window of this thread), after removing any earlier subclass of this object.
    // False when wnd is no window of this thread or the system refuses.
    bool Attach(HWND wnd, Handler handler);
    // Removes the subclass; nothing when none is in place.
    void Detach();

    // The subclassed window; null once detached or the window was destroyed.
    HWND Handle() const
    {
        return wnd_;
    }
    bool Attached() const
    {
        return wnd_ != nullptr;
    }

    // The window's own processing of msg (the procedures subclassed before ours); for the handler
    // of msg, also after it detached.
    void DefaultHandler(Rtl::WindowMessage &msg);

  private:
    friend struct TSubclassChain;

    HWND wnd_ = nullptr;
    // The window of the message being handled, and this subclass's place in its chain then (the
    // subclasses attached before it are below).
    HWND current_ = nullptr;
    size_t level_ = 0;
    std::shared_ptr<Handler> handler_;
    // Set by the destructor for each message being handled, so that a handler that frees this
    // object does not touch it afterwards.
    bool *gone_ = nullptr;
};

} // namespace Ui
