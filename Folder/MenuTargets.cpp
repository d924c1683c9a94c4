/*
 * Reads or sets the folder of a target window, with the routine that fits its kind.
 */
#include "Folder/MenuTargets.h"

#include "Folder/DialogPath.h"
#include "Folder/WinZivuvuru.h"

namespace MenuTargets
{

std::wstring TargetPath(TWindowType kind, HWND window)
{
    std::wstring path;
    switch (kind)
    {
    case wtZivuvuru:
        GetZivuvuruPath(window, path);
        break;
    case wtOpenSaveDialog:
    case wtOfficeDialog:
        GetDialogPath(window, path);
        break;
    default:
        break;
    }
    // The NoPathEntered marker becomes an empty string, as for kinds without a path, so callers
    // test one value only.
    return path == NoPathEntered ? std::wstring() : path;
}

void SetZivuvuruPath(HWND window, const std::wstring &path)
{
    Folder::SetPath(window, GetZivuvuruComponent(window), path, true);
}

void SetDialogFolder(HWND dialog, const std::wstring &path)
{
    SetDialogPath(dialog, path);
}

void SetBrowseFolder(HWND dialog, const std::wstring &path)
{
    SetBrowseDialogPath(dialog, path);
}

} // namespace MenuTargets
