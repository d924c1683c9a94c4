/*
 * Answers questions about the monitors by enumerating them anew on each call, so nothing goes
 * stale when one is plugged in or removed. The window helpers of IScreenMonitors rest on the
 * virtual methods and so work for an installed screen as well. ScreenMonitors hands out whichever
 * screen SetScreenMonitors chose last.
 */
#include "Zivuvuru/Tabs/ScreenMonitors.h"

#include <vector>

namespace
{

struct TSystemMonitor
{
    HMONITOR Handle;
    RECT Bounds;
    RECT Work;
    bool Primary;
};

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<TSystemMonitor> *>(data)->push_back(
            {monitor, info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    // TRUE keeps the enumeration going. A monitor whose data cannot be read is left out, and those
    // after it move up one number.
    return TRUE;
}

// Asks the system each time: monitors come and go while the program runs.
class TSystemScreen : public IScreenMonitors
{
  public:
    int Count() override
    {
        return static_cast<int>(List().size());
    }
    bool Monitor(int index, RECT &bounds, RECT &workArea) override
    {
        // One list serves both the range check and the read; a second enumeration could be
        // shorter.
        std::vector<TSystemMonitor> list = List();
        if (index < 0 || index >= static_cast<int>(list.size()))
            return false;
        bounds = list[index].Bounds;
        workArea = list[index].Work;
        return true;
    }
    int NearestTo(const RECT &rect) override
    {
        return IndexOf(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST));
    }
    HMONITOR Handle(int index) override
    {
        std::vector<TSystemMonitor> list = List();
        return index >= 0 && index < static_cast<int>(list.size()) ? list[index].Handle : nullptr;
    }
    int Primary() override
    {
        std::vector<TSystemMonitor> list = List();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Primary)
                return static_cast<int>(i);
        // Also the answer for an empty list, so callers must still heed the result of Monitor.
        return 0;
    }

  private:
    static std::vector<TSystemMonitor> List()
    {
        std::vector<TSystemMonitor> list;
        EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&list));
        return list;
    }
    int IndexOf(HMONITOR monitor)
    {
        std::vector<TSystemMonitor> list = List();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Handle == monitor)
                return static_cast<int>(i);
        // The monitor may have gone between the system's answer and this enumeration.
        return Primary();
    }
};

TSystemScreen systemScreen;
IScreenMonitors *current = &systemScreen;

} // namespace

int IScreenMonitors::NearestTo(HWND wnd)
{
    RECT rect{};
    // A null or already destroyed window counts as being on the primary monitor.
    if (!wnd || !GetWindowRect(wnd, &rect))
        return Primary();
    return NearestTo(rect);
}

RECT IScreenMonitors::WorkAreaOf(HWND wnd)
{
    RECT bounds{}, work{};
    // If the number names no monitor, the system's own work area of the primary one is used.
    if (!Monitor(NearestTo(wnd), bounds, work))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

IScreenMonitors &ScreenMonitors()
{
    return *current;
}

void SetScreenMonitors(IScreenMonitors *monitors)
{
    // Only the pointer is kept: an installed screen must live until another one replaces it.
    current = monitors ? monitors : &systemScreen;
}
