#pragma once
// The monitors as the workspaces see them, numbered in the order the system enumerates them. One
// small interface, so that tests can lay out a screen of their own.
#include <windows.h>

class IScreenMonitors
{
  public:
    virtual ~IScreenMonitors() = default;
    virtual int Count() = 0;
    // The monitor's bounds and work area; false for a number that names no monitor.
    virtual bool Monitor(int index, RECT &bounds, RECT &workArea) = 0;
    // The number of the monitor nearest to the rectangle (the primary one when none is near).
    virtual int NearestTo(const RECT &rect) = 0;
    // The system's handle of a monitor, for the placement helpers; null for a made-up screen.
    virtual HMONITOR Handle(int index) = 0;
    // The number of the primary monitor.
    virtual int Primary() = 0;

    // The number of the monitor nearest to the window.
    int NearestTo(HWND wnd);
    // The work area of the monitor nearest to the window.
    RECT WorkAreaOf(HWND wnd);
};

// The current screen (never null): the system's unless a test installed its own.
IScreenMonitors &ScreenMonitors();
// Installs a screen; null restores the system's.
void SetScreenMonitors(IScreenMonitors *monitors);
