/*
 * Gives the program's menus their favourites through a replaceable service and runs the steps that
 * add one. FavoriteServices returns the service set last, at first the adapter here, which
 * forwards to FolderCollection and ShowAddToFavorites. That function settles the real path, looks
 * for an existing favourite, and then opens the editor where one is needed.
 */
#include "Folder/Ui/Favorites.h"

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Folder/Model/Collection.h"
#include "Folder/Targets/CommonSystem.h"
#include "Folder/Ui/ItemEditor.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// The favourites as the program's menus use them.
class CollectionFavorites : public IFavoriteServices
{
  public:
    TFavorite *FindFavoriteByPath(const std::wstring &path) override
    {
        // The raw pointer keeps nothing alive: it is good only while something else, such as the
        // collection, holds the entry.
        return FolderCollection::FindFavoriteByPath(path).get();
    }

    bool ShowAddToFavorites(const std::wstring &path, POINT point, int index, const std::wstring &caption,
                            const std::wstring &parameters, HWND owner) override
    {
        return FavoriteCommands::ShowAddToFavorites(path, point, index, 0, caption, parameters, owner);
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
        // Hands on the collection's own element, not the caller's raw pointer, which owns nothing.
        FolderCollection::RemoveFromFavorites(c[index]);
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
    // Not owned: the service must outlive its use here, and null brings the adapter back.
    favoriteServices = services ? services : &collectionFavorites;
}

namespace FavoriteCommands
{

bool ShowAddToFavorites(const std::wstring &rawPath, POINT point, int index, int groupIndex,
                        const std::wstring &caption, const std::wstring &rawParams, HWND owner)
{
    std::wstring path = CleanPath(rawPath);
    std::wstring params = rawParams;
    if (Rtl::LowerCase(Rtl::ExtractFileExt(path)) == L".lnk")
    {
        std::wstring arguments, workingDirectory, target;
        GetShortcutPath(path, arguments, workingDirectory, target);
        if (!target.empty())
        {
            // A program's shortcut becomes the program, with the shortcut's arguments unless the
            // caller gave some; a folder's becomes the folder. Any other target leaves the
            // shortcut itself as the path.
            if (Rtl::LowerCase(Rtl::ExtractFileExt(target)) == L".exe")
            {
                path = target;
                if (params.empty())
                    params = arguments;
            }
            else if (IsFolderPath(target))
                path = target;
        }
    }
    // Looked up after the shortcut is resolved, so a shortcut to a folder finds that folder's
    // favourite.
    if (TFavoritePtr existing = FolderCollection::FindFavoriteByPath(path))
    {
        // Already in the requested group: no editor opens, and true lets a drop of several items
        // go on to its next path.
        if (existing->GroupIndex == groupIndex)
        {
            FolderCollection::AddToFavorites(path, index, {}, {}, 0, false);
            return true;
        }
        // The editor applies a confirmed edit to the stored entry and saves.
        return ShowFolderFavoriteEditor(existing, point, L"", groupIndex, owner);
    }
    std::wstring shownCaption = caption;
    if (shownCaption.empty())
    {
        Shl::ShellItem browser;
        // A copy, so the caption lookup cannot change the path that is stored.
        std::wstring shownPath = path;
        FolderCollection::GetPathAndCaption(shownPath, shownCaption, browser);
    }
    auto entry = std::make_shared<TFavorite>(shownCaption, path, params);
    if (!ShowFolderFavoriteEditor(entry, point, L"Add to Favorites", groupIndex, owner))
        return false;
    // Reads the values back from entry, so what the editor wrote there counts; a cancelled editor
    // has returned before anything is stored.
    return FolderCollection::AddToFavorites(entry->Path, index, entry->Caption, entry->Params, entry->GroupIndex,
                                            entry->AsAdmin);
}

} // namespace FavoriteCommands
