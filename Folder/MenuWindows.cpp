// The folder menu windows come with their own subsystem: until then a group entry opens nothing and
// there is no menu to close.
#include "Folder/Menu.h"

#include "Common/Logger.h"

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
