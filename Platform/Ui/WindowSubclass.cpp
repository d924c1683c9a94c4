#include "Platform/Ui/WindowSubclass.h"

#include <commctrl.h>

#include "Platform/Ui/Application.h"

namespace Ui
{

TWindowSubclass::~TWindowSubclass()
{
    if (gone_)
        *gone_ = true;
    Detach();
}

bool TWindowSubclass::Attach(HWND wnd, Handler handler)
{
    Detach();
    // The system keeps a subclass per thread: only a live window of this thread can have ours.
    if (!wnd || !handler || GetWindowThreadProcessId(wnd, nullptr) != GetCurrentThreadId())
        return false;
    handler_ = std::make_shared<Handler>(std::move(handler));
    if (!SetWindowSubclass(wnd, &TWindowSubclass::Proc, reinterpret_cast<UINT_PTR>(this),
                           reinterpret_cast<DWORD_PTR>(this)))
    {
        handler_.reset();
        return false;
    }
    wnd_ = wnd;
    return true;
}

void TWindowSubclass::Detach()
{
    if (!wnd_)
        return;
    // Fails only when the window is already gone; then there is nothing left to remove.
    RemoveWindowSubclass(wnd_, &TWindowSubclass::Proc, reinterpret_cast<UINT_PTR>(this));
    wnd_ = nullptr;
    handler_.reset();
}

void TWindowSubclass::DefaultHandler(Rtl::WindowMessage &msg)
{
    if (current_)
        msg.Result = DefSubclassProc(current_, msg.Msg, msg.WParam, msg.LParam);
}

LRESULT CALLBACK TWindowSubclass::Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto *self = reinterpret_cast<TWindowSubclass *>(data);
    if (message == WM_NCDESTROY)
    {
        // The last message of the window: the subclass goes before the window does.
        self->Detach();
        return DefSubclassProc(wnd, message, wParam, lParam);
    }
    if (!self->handler_ || self->wnd_ != wnd)
        return DefSubclassProc(wnd, message, wParam, lParam);
    std::shared_ptr<Handler> handler = self->handler_;
    bool gone = false;
    bool *outer = self->gone_;
    HWND outerWnd = self->current_;
    self->gone_ = &gone;
    self->current_ = wnd;
    Rtl::WindowMessage msg{message, wParam, lParam, 0};
    try
    {
        (*handler)(msg);
    }
    catch (...)
    {
        HandleException(gone ? nullptr : self, std::current_exception());
    }
    if (gone)
    {
        if (outer)
            *outer = true;
    }
    else
    {
        self->gone_ = outer;
        self->current_ = outerWnd;
    }
    return msg.Result;
}

} // namespace Ui
