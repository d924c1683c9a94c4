#pragma once
// Registration of the window classes of our controls, each under the name the control asks for.
#include <windows.h>

#include <string>

namespace Ui
{

// Registers the class once (a superclass of a system class when sysClassName is given) and
// returns the procedure that our window procedure hands unhandled messages to.
WNDPROC RegisterControlClass(const std::wstring &className, const std::wstring &sysClassName, UINT classStyle,
                             WNDPROC wndProc);

// The default procedure of a class registered above (DefWindowProc for unknown classes).
WNDPROC DefaultProcOf(HWND wnd);

} // namespace Ui
