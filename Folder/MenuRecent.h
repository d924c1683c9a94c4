#pragma once
// The recent folders of the menus and the left pane: dialogs, media, pins and file-manager windows.
// Today the list holds the recent dialog folders.
#include <windows.h>

#include "Folder/Collection.h"

// Empties collection and fills it with the recent folders.
void FillRecentFavorites(TFavoriteCollection &collection, bool mainProgramFound, HWND exceptHandle,
                         bool includeCurrent);
