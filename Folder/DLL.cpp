// Window classification comes with the folder menu over other programs' windows; until then every
// window is of no known kind.
#include "Folder/DLL.h"

TWindowType GetWindowType(HWND)
{
    return wtUnknown;
}

bool IsDialogWindow(HWND, const std::wstring &)
{
    return false;
}
