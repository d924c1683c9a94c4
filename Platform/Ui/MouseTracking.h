#pragma once

#include <windows.h>

namespace Ui
{

// Every leave tracking of our windows is asked for here. While the pointer rests on the tracked
// window the system is asked to check it for a leave ever more seldom; the pointer's next move in any
// of our windows, or a change after which it may be elsewhere unseen, brings the normal pace back.

// Has the system tell the window when the mouse leaves it (WM_MOUSELEAVE).
void TrackMouseLeave(HWND window);
void EndMouseLeaveTracking(HWND window);
// Every message a window of ours hears, for the pace: of the mouse (WM_MOUSEMOVE, WM_MOUSEHOVER,
// WM_MOUSELEAVE), and of what may take the pointer elsewhere without a move in any of ours (a window
// shown or hidden, a form or the application deactivated, a menu's loop begun).
void PaceMouseTracking(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Ui
