#pragma once
// The decisions of the application-wide message filter: where a mouse side button takes a pane, and
// which window a turned wheel scrolls.
#include <windows.h>

#include <functional>
#include <string>

enum class TSideButtonAction
{
    Nothing, // not a plain side-button click: the message goes on unhandled
    Beep,    // no pane under the cursor, or its history ends there
    Move,    // the pane under the cursor moves Direction steps in its history
};

struct TSideButton
{
    TSideButtonAction Action = TSideButtonAction::Nothing;
    int Direction = 0; // -1 back, +1 forward
};

// The history direction of a WM_XBUTTONUP's wParam: -1 for exactly the first side button with no
// key held (0x10000), +1 for exactly the second (0x20000), 0 for anything else (a key held with it).
int SideButtonDirection(WPARAM wParam);

// paneUnderCursor: a pane lies under the mouse cursor. canMove answers for that pane whether its
// history reaches Direction steps away; it is asked only when a pane is there.
TSideButton DecideSideButton(WPARAM wParam, bool paneUnderCursor, const std::function<bool(int direction)> &canMove);

// Whether a WM_MOUSEWHEEL goes to the window under the cursor in place of the focused one: that window
// is a list, tab bar, folder-menu entry, palette row, text preview or folder tree, it is not already
// the message's window, and it belongs to this process (the message carries our own state and is
// never sent into another program).
bool RedirectsWheel(const std::wstring &classUnderCursor, bool isMessageWindow, bool ownProcess);
