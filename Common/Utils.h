#pragma once
// Shared metrics of the menu-like lists (folder menu, program picker, command palette, left pane).

// The system's small-icon width; 16 until InitCommonUtils has run.
extern int SmallIconSize;
// Row height of the menu-like lists: the small-icon width plus 6; 24 until InitCommonUtils has run.
extern int MenuRowHeight;

inline int MenuRowHeightFor(int smallIconWidth)
{
    return smallIconWidth + 6;
}

// Reads the small-icon width of the system (once, at program start).
void InitCommonUtils();
