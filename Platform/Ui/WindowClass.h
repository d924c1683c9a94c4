#pragma once
// Registration of the window classes of our controls, each under the name the control asks for.
#include <windows.h>

#include <string>

namespace Ui
{

// The module (exe or DLL) that holds the code at address. Window classes are registered with the
// module of their window procedure, and windows created with it, so that a DLL built with this
// library registers classes of its own instead of the exe's.
HINSTANCE ModuleOfCode(const void *address);
// The module that holds this library's window procedures.
HINSTANCE CodeModule();

// A registered class: the name to create its windows with, and the procedure that our window
// procedure hands unhandled messages to.
struct TControlClass
{
    std::wstring Name;
    WNDPROC DefaultProc = nullptr;
};

// Registers the class once (a superclass of a system class when sysClassName is given). Controls of
// one name on different bases cannot share a window class: the system control would run on the
// other's class (its window bytes, its default procedure) and paint nothing. The name keeps its
// first base; a later base gets a class of its own under the name with the base appended.
TControlClass RegisterControlClass(const std::wstring &className, const std::wstring &sysClassName, UINT classStyle,
                                   WNDPROC wndProc);

// The default procedure of a class registered above (DefWindowProc for unknown classes).
WNDPROC DefaultProcOf(HWND wnd);

// One of the system's shared cursors (IDC_ARROW, IDC_SIZEWE, ...), loaded once per process: under
// Wine each load asks the display devices again. For the main thread, like the rest of the UI.
HCURSOR SystemCursor(LPCWSTR id);

} // namespace Ui
