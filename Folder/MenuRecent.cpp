#include "Folder/MenuRecent.h"

void FillRecentFavorites(TFavoriteCollection &collection, bool, HWND, bool)
{
    collection.Clear();
}
