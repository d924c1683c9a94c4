#pragma once

#include <windows.h>

namespace Ui
{

// Every leave tracking of our windows is asked for here. While the pointer rests on the tracked
// window the system is asked to check it for a leave only seldom; the pointer's next move in any of
// our windows brings the normal pace back.

// Has the system tell the window when the mouse leaves it (WM_MOUSELEAVE).
void TrackMouseLeave(HWND window);
void EndMouseLeaveTracking(HWND window);
// What a window of ours hears of the mouse (WM_MOUSEMOVE, WM_MOUSEHOVER, WM_MOUSELEAVE), for the pace.
void PaceMouseTracking(HWND window, UINT message);

} // namespace Ui
