#pragma once
// Hints: a hint text may be "short|long". The tooltip of a control shows the short part; the long
// part is for status lines (the application's Hint). Each top-level form has one tooltip window,
// made when the mouse first comes to a control that has a tip and gone with the form; a control is
// a tool of it while it has a window (or, windowless, is shown and enabled in its parent's), a short
// hint and ShowHint.
#include <windows.h>

#include <string>

namespace Ui
{

class TControl;

// The part before the first "|", or the whole hint.
std::wstring GetShortHint(const std::wstring &hint);
// The part after the first "|", or the whole hint.
std::wstring GetLongHint(const std::wstring &hint);

// Registers the control's window with its form's tooltip, or removes it, as its hint and ShowHint
// now ask; with children, for every control inside it too.
void UpdateToolTip(TControl *control, bool children);
// A windowless control is going: its tool is taken from the tooltip.
void WindowlessToolGone(const TControl *control);
// A window of ours is going: its tool, the tools painted in it, or its tooltip when it is a
// top-level window, are forgotten.
void ToolTipWindowDestroyed(HWND wnd);
// Hands a mouse message of a window of ours to its form's tooltip, when the window is a tool of it.
void RelayToolTipEvent(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
// The tooltip window of a top-level window, or null while none was made.
HWND ToolTipOf(HWND topLevel);
// The tooltip window of a top-level window, made now (with the tools that wait for it) if none was.
HWND ToolTipMadeFor(HWND topLevel);

} // namespace Ui
