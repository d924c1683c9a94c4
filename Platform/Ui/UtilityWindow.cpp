/*
 * Creates a hidden window and routes its messages to a handler function. The object's address sits
 * in the window's user data, where Proc finds it; without it, messages get the default treatment.
 */
#include "Platform/Ui/UtilityWindow.h"

#include "Platform/Runtime/Exception.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/WindowClass.h"

namespace Ui
{

TUtilityWindow::TUtilityWindow(Handler handler, TKind kind) : handler_(std::move(handler))
{
    // Registers the class once per process; if that failed, the window creation below fails and
    // throws.
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.hInstance = CodeModule();
        wc.lpszClassName = L"TPUtilWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    const bool messageOnly = kind == TKind::MessageOnly;
    wnd_ = CreateWindowExW(messageOnly ? 0 : WS_EX_TOOLWINDOW, L"TPUtilWindow", L"", messageOnly ? 0 : WS_POPUP, 0, 0,
                           0, 0, messageOnly ? HWND_MESSAGE : nullptr, nullptr, CodeModule(), nullptr);
    if (!wnd_)
        throw Rtl::Exception(L"CreateWindowEx TPUtilWindow fail");
    // Stored only now, so messages sent during creation do not reach the handler.
    SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TUtilityWindow::~TUtilityWindow()
{
    if (wnd_)
    {
        // Cleared first, so the messages DestroyWindow sends do not reach the handler of an object
        // being destroyed.
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
}

LRESULT CALLBACK TUtilityWindow::Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<TUtilityWindow *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!self || !self->handler_)
        return DefWindowProcW(wnd, message, wParam, lParam);
    Rtl::WindowMessage msg{message, wParam, lParam, 0};
    try
    {
        self->handler_(msg);
    }
    catch (...)
    {
        // Exceptions stop here, as they must not unwind through the system's calling code; the
        // result set so far is returned.
        HandleException(&Application(), std::current_exception());
    }
    return msg.Result;
}

} // namespace Ui
