#pragma once
// The folder messages, registered by InitFolderCommon; 0 before. WmSetForeground (Common/XWindow.h) is
// the request that hands the foreground over.
#include <windows.h>

extern UINT WmPathDialogGet;
extern UINT WmPathDialogSet;
extern UINT WmPathBrowseSet;
extern UINT WmDialogYps;
extern UINT WmWindowCommand; // the main program only
extern UINT WmHookWindow;
extern UINT WmHookLog;      // the folder-menu program only
extern UINT WmWindowFound;  // the folder-menu program only
extern UINT WmWindowFound2; // the folder-menu program only
