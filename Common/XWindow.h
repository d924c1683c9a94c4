#pragma once
// Window helpers: the nesting redraw lock, bringing a window to the front, the taskbar identity of
// a window and the key test. Placement and monitor routines are in Common/Monitors.h.
#include <windows.h>

#include <string>

namespace XWindow
{

// The program's own redraw lock, counted per window handle so that locks nest: the first lock
// turns the window's painting off (WM_SETREDRAW), the last unlock turns it on and repaints the
// window with its frame and children once. Not the system's LockWindowUpdate, which freezes one
// window per desktop and does not nest. Main thread only.
void LockWindowUpdate(HWND wnd);
void UnlockWindowUpdate(HWND wnd);

// Brings a visible window to the front, also when another program holds the foreground: the
// helper window that the hook library keeps in the foreground process is asked to hand it over.
// flag has no effect.
void MoveWindowToFront(HWND wnd, bool flag = false);
// No shown window of its band (topmost or not) lies above wnd: a move to the top changes nothing.
bool IsAtTopOfZOrder(HWND wnd);
// The helper window the hook library made in process pid, or 0. Any program can make a window of the
// helper's class name; only one in that very process is the helper.
HWND FindFolderHelper(DWORD pid);

} // namespace XWindow

// The number of "WM_SET_FOREGROUND by Quorvelle Folder", registered by the folder-menu set-up;
// while it is 0 MoveWindowToFront posts nothing to helper windows.
extern UINT WmSetForeground;

// Gives the window its own application user model id (its taskbar group) through the window's
// property store. False before Windows 7 or on failure.
bool SetAppID(HWND wnd, const std::wstring &appID);

// True while the key is down.
bool IsKeyDown(int vkey);
