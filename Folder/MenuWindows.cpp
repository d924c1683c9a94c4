// The folder menu windows come with their own subsystem: until then a group entry opens nothing and
// there is no menu to close.
#include "Folder/Menu.h"

#include "Common/Logger.h"

void ShowFolderMenu(HWND, TWindowType, POINT, int, bool, int, const std::wstring &, HWND, TFolderClick)
{
    XLog::Info(L"ShowFolderMenu", L"No folder menu window in this build");
}

TfrmFolderMenu *MainFolderMenu()
{
    return nullptr;
}

bool IsFolderMenuShowing()
{
    return false;
}

void ShowGroupFolderMenu(TFolderItem *)
{
    XLog::Info(L"ShowGroupFolderMenu", L"No folder menu window in this build");
}

void CloseFolderMenu()
{
}

void CloseGroupFolderMenu()
{
}

bool IsGroupFolderMenuShowing()
{
    return false;
}

void UpdateGroupFolderMenuHeight()
{
}

void StopFolderMenuThumbnails(Ui::TForm *)
{
}
