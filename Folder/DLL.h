#pragma once
// Telling the kind of a window the folder menu is opened over, from its class, styles and children.
#include <windows.h>

#include <string>

#include "Folder/WindowType.h"

// The kind of wnd; wtUnknown for none.
TWindowType GetWindowType(HWND wnd);
// An open or save dialog or an Office file dialog; className may be empty (then it is read).
bool IsDialogWindow(HWND wnd, const std::wstring &className);
