#pragma once
// A made-up screen for the tests: monitors of given bounds and work areas, the first one primary and
// none with a system handle. A rectangle's nearest monitor is found as the system finds it: the one
// sharing the most area with it, else the one whose centre is nearest to its centre.
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "Zivuvuru/Tabs/ScreenMonitors.h"

namespace TestSupport
{

class FakeScreen : public IScreenMonitors
{
  public:
    struct Display
    {
        RECT Bounds;
        RECT Work;
    };

    FakeScreen(std::initializer_list<Display> monitors) : Monitors(monitors)
    {
    }

    // A test may add, drop or move monitors as it goes.
    std::vector<Display> Monitors;

    using IScreenMonitors::NearestTo;
    int Count() override
    {
        return static_cast<int>(Monitors.size());
    }
    bool Monitor(int index, RECT &bounds, RECT &workArea) override
    {
        if (index < 0 || index >= Count())
            return false;
        bounds = Monitors[index].Bounds;
        workArea = Monitors[index].Work;
        return true;
    }
    int NearestTo(const RECT &rect) override
    {
        int best = 0;
        long long bestArea = 0;
        for (int i = 0; i < Count(); ++i)
        {
            RECT common{};
            if (IntersectRect(&common, &rect, &Monitors[i].Bounds))
            {
                const long long area = 1LL * (common.right - common.left) * (common.bottom - common.top);
                if (area > bestArea)
                {
                    bestArea = area;
                    best = i;
                }
            }
        }
        if (bestArea > 0)
            return best;
        auto distance = [&](const RECT &m) {
            const long long dx = (m.left + m.right) / 2 - (rect.left + rect.right) / 2;
            const long long dy = (m.top + m.bottom) / 2 - (rect.top + rect.bottom) / 2;
            return dx * dx + dy * dy;
        };
        for (int i = 1; i < Count(); ++i)
            if (distance(Monitors[i].Bounds) < distance(Monitors[best].Bounds))
                best = i;
        return best;
    }
    HMONITOR Handle(int) override
    {
        return nullptr;
    }
    int Primary() override
    {
        return 0;
    }
};

} // namespace TestSupport
