/*
 * Holds the one object through which favourites are looked up, added and removed, and lets a
 * program swap it. The pointer is not owned, so an installed object must live as long as it is in
 * use.
 */
#include "Common/Logger.h"
#include "Folder/Common.h"

namespace
{

// No favourites model yet: the menus see no favourites and adding one stores nothing.
class NoFavorites : public IFavoriteServices
{
  public:
    TFavorite *FindFavoriteByPath(const std::wstring &) override
    {
        return nullptr;
    }
    bool ShowAddToFavorites(const std::wstring &path, POINT, int, const std::wstring &, const std::wstring &,
                            HWND) override
    {
        XLog::Info(L"ShowAddToFavorites", path);
        return false;
    }
    void RemoveFromFavorites(TFavorite *) override
    {
        XLog::Info(L"RemoveFromFavorites");
    }
    void UpdateContainers() override
    {
    }
};

NoFavorites noFavorites;
IFavoriteServices *favoriteServices = &noFavorites;

} // namespace

IFavoriteServices &FavoriteServices()
{
    return *favoriteServices;
}

void SetFavoriteServices(IFavoriteServices *services)
{
    // Null puts the built-in object back, so the pointer is never null.
    favoriteServices = services ? services : &noFavorites;
}
