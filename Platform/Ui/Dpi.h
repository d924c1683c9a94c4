#pragma once
// The resolution a window is shown at.
#include <windows.h>

namespace Ui
{

// The DPI of the window's monitor where the system tells it per window or per monitor (Windows 10
// and 8.1); else, and for a null window, the screen's.
int WindowDpi(HWND wnd);

} // namespace Ui
