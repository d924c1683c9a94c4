#pragma once
// The folder menu's favourites as the program's menus use them, and the commands that open the
// favourite editor for them. The favourites' lists follow the model's change event by themselves.
#include <windows.h>

#include <string>

struct TFavorite;

class IFavoriteServices
{
  public:
    virtual ~IFavoriteServices() = default;
    // The favourite of path, or null.
    virtual TFavorite *FindFavoriteByPath(const std::wstring &path) = 0;
    // The "Add to Favorites" flow for path, at a screen point, at index (-1: the end); true when it
    // stored a favourite.
    virtual bool ShowAddToFavorites(const std::wstring &path, POINT point, int index, const std::wstring &caption,
                                    const std::wstring &parameters, HWND owner) = 0;
    virtual void RemoveFromFavorites(TFavorite *favorite) = 0;
};

IFavoriteServices &FavoriteServices();
// Installs an implementation (tests a fake); null restores the built-in one.
void SetFavoriteServices(IFavoriteServices *services);

inline TFavorite *FindFavoriteByPath(const std::wstring &path)
{
    return FavoriteServices().FindFavoriteByPath(path);
}
inline bool ShowAddToFavorites(const std::wstring &path, POINT point, int index, const std::wstring &caption = {},
                               const std::wstring &parameters = {}, HWND owner = nullptr)
{
    return FavoriteServices().ShowAddToFavorites(path, point, index, caption, parameters, owner);
}
inline void RemoveFromFavorites(TFavorite *favorite)
{
    FavoriteServices().RemoveFromFavorites(favorite);
}

namespace FavoriteCommands
{
// The "Add to Favorites" flow: the favourite editor at a screen point (or over owner) shows the entry,
// and only a confirmed one is stored. A path that already is a favourite of the same group is moved to
// index; of another group, the editor shows the stored entry. True when a favourite was stored or
// changed.
bool ShowAddToFavorites(const std::wstring &path, POINT point, int index, int groupIndex, const std::wstring &caption,
                        const std::wstring &params, HWND owner);
} // namespace FavoriteCommands
