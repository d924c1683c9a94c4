/*
 * Holds the folder message numbers, all 0 until registration fills them in.
 */
#include "Folder/Targets/FolderMessages.h"

UINT WmPathDialogGet = 0;
UINT WmPathDialogSet = 0;
UINT WmPathBrowseSet = 0;
UINT WmDialogYps = 0;
UINT WmWindowCommand = 0;
UINT WmHookWindow = 0;
UINT WmHookLog = 0;
UINT WmWindowFound = 0;
UINT WmWindowFound2 = 0;
