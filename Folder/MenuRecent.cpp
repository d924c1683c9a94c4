#include "Folder/MenuRecent.h"

#include <memory>

#include "Folder/ExternalDialogs.h"

void FillRecentFavorites(TFavoriteCollection &collection, bool, HWND exceptHandle, bool)
{
    collection.Clear();
    // The dialogs' folders only for now: media, pins and file-manager windows join the list later.
    std::vector<TRecentFolder> list = ExternalDialogsGetRecent(exceptHandle);
    RecentsSortAndUniqulize(list);
    for (const TRecentFolder &recent : list)
    {
        auto favorite = std::make_shared<TFavorite>(recent.Caption, recent.Path, L"");
        favorite->ItemType = recent.FavoriteType;
        favorite->ItemTypeInitial = recent.FavoriteType;
        collection.Add(std::move(favorite));
    }
}
