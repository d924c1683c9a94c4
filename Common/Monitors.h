#pragma once
// Window and monitor routines: a window's normal (restored) rectangle, fitting a form into the work
// area of a monitor, moving the cursor out of a window, and point hit tests.
#include <windows.h>

#include <string>

namespace XWindow
{

// The rectangle of the window's restored state, also while it is minimised or maximised.
bool GetWindowPlacementQoz(HWND wnd, RECT &normal);
// Sets the form's restored rectangle; never shows a hidden form, keeps a maximised one maximised.
bool SetWindowPlacementQoz(HWND form, const RECT &normal);

} // namespace XWindow

// Moves, and narrows when needed, the form's restored rectangle into the work area of monitor (the
// monitor nearest to the form when null).
bool FitFormToMonitor(HWND form, HMONITOR monitor = nullptr);

// The geometry of FitFormToMonitor. frameMargin widens the work area at the left, right and bottom
// (Windows 10 and later draw an invisible resize border of 7 pixels there). Never reduces the height:
// a form taller than the work area keeps its bottom on the work area's bottom.
RECT FitRectToWorkArea(RECT rect, RECT workArea, int frameMargin);

// Moves the mouse cursor just outside the form when it lies inside it.
void MoveCursorOutOfWindow(HWND form);
// Where MoveCursorOutOfWindow puts a cursor at p inside r: 5 pixels beyond the nearer corner.
POINT PointOutsideRect(POINT p, const RECT &r);

// Left and top edges inside, right and bottom edges outside.
bool PointInRect(POINT p, const RECT &r);
bool PointInArea(POINT p, POINT origin, int height, int width);
// p in screen coordinates, against the control's client area.
bool PointInControl(POINT p, HWND control);

// The window's class name; empty when the system call fails.
std::wstring GetWindowClassName(HWND wnd);

void MoveWindowToFrontPlain(HWND wnd);

// The monitor's place (from 0) in the system's enumeration of the monitors: the number the programs
// give a monitor in their messages. 0 when the monitor is not found.
int MonitorIndex(HMONITOR monitor);
