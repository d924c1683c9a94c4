/*
 * Reads and writes a window's restored rectangle and builds form fitting and cursor moves on it.
 * Fitting runs in three steps: GetWindowPlacementQoz reads the rectangle, FitRectToWorkArea
 * computes a new one without touching any window, and SetWindowPlacementQoz writes it back. When
 * the monitor or the rectangle cannot be read, nothing is moved. The remaining routines are point
 * tests and small window and monitor queries.
 */
#include "Common/Monitors.h"

#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/OsVersion.h"

namespace
{

constexpr int kWin10FrameMargin = 7;
constexpr int kCursorGap = 5;

// A window that went away meanwhile is no error worth the error log.
void LogPlacementFail(HWND wnd, const wchar_t *tag, const std::wstring &call)
{
    // Read before IsWindow, which may change the thread's last error.
    DWORD err = GetLastError();
    if (IsWindow(wnd))
        XLog::Error(tag, call + L" fail", {}, err);
    else
        XLog::Info(tag, call + L" fail (no window)");
}

bool ReadPlacement(HWND wnd, WINDOWPLACEMENT &placement, const wchar_t *tag)
{
    placement = WINDOWPLACEMENT{};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(wnd, &placement))
        return true;
    LogPlacementFail(wnd, tag, L"GetWindowPlacement");
    return false;
}

} // namespace

namespace XWindow
{

bool GetWindowPlacementQoz(HWND wnd, RECT &normal)
{
    WINDOWPLACEMENT placement;
    if (!ReadPlacement(wnd, placement, L"XWindow.GetWindowPlacementQoz"))
        return false;
    normal = placement.rcNormalPosition;
    return true;
}

bool SetWindowPlacementQoz(HWND form, const RECT &normal)
{
    const wchar_t tag[] = L"XWindow.SetWindowPlacementQoz";
    WINDOWPLACEMENT placement;
    if (!ReadPlacement(form, placement, tag))
        return false;
    placement.rcNormalPosition = normal;
    // For a hidden window the system can report a show command that would make it visible when
    // written back.
    if (!(GetWindowLongW(form, GWL_STYLE) & WS_VISIBLE))
        placement.showCmd = SW_HIDE;
    if (SetWindowPlacement(form, &placement))
        return true;
    LogPlacementFail(form, tag, L"SetWindowPlacement");
    return false;
}

} // namespace XWindow

RECT FitRectToWorkArea(RECT r, RECT w, int frameMargin)
{
    w.left -= frameMargin;
    w.right += frameMargin;
    w.bottom += frameMargin;
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    int workWidth = w.right - w.left;
    // After narrowing, the width equals the work area's, so moving the left edge in also puts the
    // right edge exactly on the limit.
    if (workWidth < width)
    {
        r.right = r.left + workWidth;
        width = workWidth;
    }
    if (r.left < w.left)
    {
        r.left = w.left;
        r.right = w.left + width;
    }
    if (r.top < w.top)
    {
        r.top = w.top;
        r.bottom = w.top + height;
    }
    // Runs after the top check, so the bottom wins for a form that is too tall: with a height of
    // 1200 and a limit of 1047, top becomes -153.
    if (r.top + height > w.bottom)
    {
        r.top = w.bottom - height;
        r.bottom = w.bottom;
    }
    // With a work area from 0 to 1920 and a margin of 7 the limit is 1927: a form from 1800 to
    // 2200 moves to 1527..1927.
    if (r.left + width > w.right)
    {
        r.left = w.right - width;
        r.right = w.right;
    }
    return r;
}

bool FitFormToMonitor(HWND form, HMONITOR monitor)
{
    if (!monitor)
        monitor = MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST);
    if (!monitor)
        return false;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info))
        return false;
    RECT r;
    if (!XWindow::GetWindowPlacementQoz(form, r))
        return false;
    int margin = Rtl::OsVersion().major > 9 ? kWin10FrameMargin : 0;
    return XWindow::SetWindowPlacementQoz(form, FitRectToWorkArea(r, info.rcWork, margin));
}

// Each axis is decided alone, so the result lies diagonally off a corner. The gap shifts the
// decision 5 pixels past the centre: for edges 100 and 500, x = 304 gives 199 < 201 and goes to
// 95, while x = 305 is a tie and goes to 505.
POINT PointOutsideRect(POINT p, const RECT &r)
{
    int dl = p.x - r.left - kCursorGap;
    int dr = r.right - p.x + kCursorGap;
    int dt = p.y - r.top - kCursorGap;
    int db = r.bottom - p.y + kCursorGap;
    POINT out;
    out.x = dl < dr ? r.left - kCursorGap : r.right + kCursorGap;
    out.y = dt < db ? r.top - kCursorGap : r.bottom + kCursorGap;
    return out;
}

void MoveCursorOutOfWindow(HWND form)
{
    RECT r;
    if (!XWindow::GetWindowPlacementQoz(form, r))
        return;
    POINT p;
    if (!GetCursorPos(&p) || !PointInRect(p, r))
        return;
    POINT out = PointOutsideRect(p, r);
    SetCursorPos(out.x, out.y);
}

bool PointInRect(POINT p, const RECT &r)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool PointInArea(POINT p, POINT origin, int height, int width)
{
    return p.x >= origin.x && p.x < origin.x + width && p.y >= origin.y && p.y < origin.y + height;
}

bool PointInControl(POINT p, HWND control)
{
    RECT bounds;
    POINT origin{0, 0};
    if (!GetWindowRect(control, &bounds) || !ClientToScreen(control, &origin))
        return false;
    return PointInArea(p, origin, bounds.bottom - bounds.top, bounds.right - bounds.left);
}

std::wstring GetWindowClassName(HWND wnd)
{
    // A class name longer than 99 characters comes back cut to fit.
    wchar_t buf[100] = {};
    int n = GetClassNameW(wnd, buf, 100);
    return n > 0 ? std::wstring(buf, n) : std::wstring();
}

void MoveWindowToFrontPlain(HWND wnd)
{
    XWindow::MoveWindowToFront(wnd, false);
}

namespace
{
struct TMonitorSearch
{
    HMONITOR Target;
    int Index = 0;
    int Found = 0;
};

// Index counts the monitors passed so far; returning FALSE ends the enumeration at the match.
BOOL CALLBACK FindMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto *search = reinterpret_cast<TMonitorSearch *>(data);
    if (monitor == search->Target)
    {
        search->Found = search->Index;
        return FALSE;
    }
    ++search->Index;
    return TRUE;
}
} // namespace

int MonitorIndex(HMONITOR monitor)
{
    TMonitorSearch search{monitor};
    EnumDisplayMonitors(nullptr, nullptr, &FindMonitor, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}
