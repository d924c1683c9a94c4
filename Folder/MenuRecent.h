#pragma once
// The recent folders of the menus and the left pane: dialogs, media, pins and file-manager windows.
// They come with their own subsystem; until then the lists stay empty.
#include <windows.h>

#include "Folder/Collection.h"

// Empties collection and fills it with the recent folders.
void FillRecentFavorites(TFavoriteCollection &collection, bool mainProgramFound, HWND exceptHandle,
                         bool includeCurrent);
