// The shell's window list is read with the folder menu over other programs' windows; until then there
// are no file-manager windows.
#include "Folder/WinZivuvuru.h"

std::vector<TZivuvuruWindow> GetZivuvuruWindows(HWND)
{
    return {};
}

void GetZivuvuruPath(HWND, std::wstring &path)
{
    path.clear();
}
