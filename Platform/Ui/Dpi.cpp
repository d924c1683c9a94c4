/*
 * Finds the resolution a window is shown at by asking the most specific system call first and
 * falling back step by step. Both calls are looked up at run time, so the program still starts on
 * a system that lacks them, and each lookup runs once and is kept, even when it finds nothing.
 */
#include "Platform/Ui/Dpi.h"

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProcAddress.h"
#include "Platform/Ui/Font.h"

namespace Ui
{

namespace
{

using GetDpiForWindowFn = UINT(WINAPI *)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
constexpr int MdtEffectiveDpi = 0;

GetDpiForWindowFn GetDpiForWindowProc()
{
    static GetDpiForWindowFn fn =
        Rtl::ProcAddress<GetDpiForWindowFn>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    return fn;
}

GetDpiForMonitorFn GetDpiForMonitorProc()
{
    // Loaded from the system folder only; Windows 7 has neither the library nor the search flag.
    static Rtl::UniqueModule shcore(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    static GetDpiForMonitorFn fn = Rtl::ProcAddress<GetDpiForMonitorFn>(shcore.Get(), "GetDpiForMonitor");
    return fn;
}

} // namespace

int WindowDpi(HWND wnd)
{
    if (wnd)
    {
        // A result of zero means the window was not valid, so the search goes on with the monitor.
        if (GetDpiForWindowFn getDpiForWindow = GetDpiForWindowProc())
            if (UINT dpi = getDpiForWindow(wnd))
                return static_cast<int>(dpi);
        if (GetDpiForMonitorFn getDpiForMonitor = GetDpiForMonitorProc())
        {
            UINT x = 0, y = 0;
            HMONITOR monitor = MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST);
            if (monitor && SUCCEEDED(getDpiForMonitor(monitor, MdtEffectiveDpi, &x, &y)) && x)
                return static_cast<int>(x);
        }
    }
    return ScreenPixelsPerInch();
}

} // namespace Ui
