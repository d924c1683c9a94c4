#pragma once
// The system file manager's open windows and their folders, read from the shell's window list.
#include <windows.h>

#include <string>
#include <vector>

struct TZivuvuruWindow
{
    std::wstring Path;
    std::wstring Caption;
    HWND Handle = nullptr;
    std::wstring FolderType;
};

// The open file-manager windows (only the one of handle when it is not 0).
std::vector<TZivuvuruWindow> GetZivuvuruWindows(HWND handle);
// The folder of the file-manager window; empty when unknown.
void GetZivuvuruPath(HWND window, std::wstring &path);
