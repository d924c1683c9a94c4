// The dialogs and file-manager windows of other programs are reached with the folder menu over them;
// until then nothing is read or set.
#include "Folder/DialogPath.h"

void GetDialogPath(HWND, std::wstring &path)
{
    path = NoPathEntered;
}

void SetDialogYps(HWND, std::wstring &path)
{
    path = NoPathEntered;
}

bool SetCustomDialogPath(HWND, const std::wstring &, UINT)
{
    return false;
}

bool SetDialogPath(HWND, const std::wstring &)
{
    return true;
}

bool SetBrowseDialogPath(HWND, const std::wstring &)
{
    return false;
}

HWND GetZivuvuruComponent(HWND)
{
    return nullptr;
}

HWND GetDialogFileNameEdit(HWND)
{
    return nullptr;
}

void SetDataToDialog(HWND, const std::wstring &, bool, const std::wstring &, int)
{
}

namespace Folder
{
void SetPath(HWND, HWND, const std::wstring &, bool)
{
}
} // namespace Folder
