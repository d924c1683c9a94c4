#pragma once
// The folder menu shown for the window in front, at its middle: what the hot key and Ctrl twice open.
#include <windows.h>

#include "Folder/Targets/WindowType.h"

// Shows the main folder menu for the foreground window (a test may stand in for it through
// FolderMainTesting::SetShowFolderMenuAtCursor).
void ShowFolderMenuAtCursor();

// What the menu's place is made of, read from the system.
struct TMenuAtCursorFacts
{
    HWND Foreground = nullptr;
    TWindowType Kind = wtUnknown; // of the foreground window
    // A workspace window's answer to the centre request: the centre of its current pane, both words
    // signed; 0 when it gave none (or did not answer in time).
    LRESULT CenterAnswer = 0;
    bool RectKnown = false;
    RECT Window{};
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    int MonitorCount = 1;
    RECT CursorMonitor{}; // the monitor nearest the cursor
};

struct TMenuAtCursorPlace
{
    TWindowType Kind = wtDesktop;
    POINT Point{};
};

// A workspace window's answer to the centre request (the first guard value), waiting at most 200 ms;
// 0 when it gave none in time.
LRESULT RequestWorkspaceCenter(HWND workspace);

// The kind the menu acts as and the screen point it opens at: a workspace window's pane centre, else
// the middle of the window, else of the screen; over the desktop with several monitors the middle of
// the monitor at the cursor. A window of no known kind counts as the desktop.
TMenuAtCursorPlace MenuPlaceAtCursor(const TMenuAtCursorFacts &facts);
