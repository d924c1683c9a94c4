/*
 * Gives the menus their favourites through IFavoriteServices. The built-in object forwards to
 * FolderCollection and the containers, and a pointer beside it says which implementation
 * FavoriteServices() hands out, so a caller that asks anew each time follows a replacement at
 * once.
 */
#include "Common/Logger.h"
#include "Folder/Model/Collection.h"
#include "Folder/Common.h"
#include "Folder/Ui/Container.h"

namespace
{

// The favourites as the program's menus use them.
class CollectionFavorites : public IFavoriteServices
{
  public:
    TFavorite *FindFavoriteByPath(const std::wstring &path) override
    {
        // The caller gets a bare pointer without ownership, valid only as long as the collection
        // keeps the entry.
        return FolderCollection::FindFavoriteByPath(path).get();
    }

    bool ShowAddToFavorites(const std::wstring &path, POINT point, int index, const std::wstring &caption,
                            const std::wstring &parameters, HWND owner) override
    {
        return FolderCollection::ShowAddToFavorites(path, point, index, 0, caption, parameters, owner);
    }

    void RemoveFromFavorites(TFavorite *favorite) override
    {
        TFavoriteCollection &c = FolderCollection::GetFavoriteCollection();
        const int index = c.IndexOf(favorite);
        if (index < 0)
        {
            // Not dereferenced: an entry of a collection read before may be gone by now.
            XLog::Error(L"RemoveFromFavorites", L"Not found");
            return;
        }
        // Passes the collection's own element at the found index, not the caller's pointer.
        FolderCollection::RemoveFromFavorites(c[index]);
    }

    void UpdateContainers() override
    {
        ::UpdateContainers(nullptr, ctMain);
    }
};

CollectionFavorites collectionFavorites;
IFavoriteServices *favoriteServices = &collectionFavorites;

} // namespace

IFavoriteServices &FavoriteServices()
{
    return *favoriteServices;
}

void SetFavoriteServices(IFavoriteServices *services)
{
    // Nothing here takes ownership: a replacement must outlive its use, and null brings the
    // built-in object back.
    favoriteServices = services ? services : &collectionFavorites;
}
