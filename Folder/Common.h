#pragma once
// What the folder menu offers the program core: reloads on a peer's notification and the handling of
// the recent-dialog and pin messages. The folder menu arrives with its own subsystem; until then the
// handlers take their atoms (so every atom is deleted once) and log what arrived.
#include <windows.h>

#include <shtypes.h>

#include <functional>
#include <string>
#include <vector>

class IFolderServices
{
  public:
    virtual ~IFolderServices() = default;
    virtual void ReloadFavorites() = 0;
    virtual void LoadFolderSettings() = 0;
    // Codes 14, 15, 16 of the registered message.
    virtual void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam) = 0;
    // Codes 17, 18.
    virtual void PinsHandleMessages(WPARAM code, LPARAM lParam) = 0;
};

IFolderServices &FolderServices();
void SetFolderServices(IFolderServices *services);

inline void ReloadFavorites()
{
    FolderServices().ReloadFavorites();
}
inline void LoadFolderSettings()
{
    FolderServices().LoadFolderSettings();
}
inline void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam)
{
    FolderServices().ExternalDialogsHandleMessages(code, lParam);
}
inline void PinsHandleMessages(WPARAM code, LPARAM lParam)
{
    FolderServices().PinsHandleMessages(code, lParam);
}

// Makes the folder menu's window ahead, hidden and with no target, so that its first showing is quick
// (the main program's idle handler). Nothing yet: the folder menu arrives with its own subsystem.
void PrecreateFolderMenu();

// The file-system path of an absolute item identifier list; for an item without one, its desktop
// parsing name (empty when that fails too). Never throws.
std::wstring GetPathFromIDList(PCIDLIST_ABSOLUTE pidl);

// Adds the paths to the folder menu's recent dialog folders when there are 1 to 3 of them (each
// cleaned, notifying QuorvelleFolder with code 14 when notify); 0 or more than 3 do nothing.
void AddPathsToRecent(const std::vector<std::wstring> &paths, bool notify);

// A favourite of the folder menu; its model arrives with the folder menu.
struct TFavorite;

// The folder menu's favourites as the program's menus use them. Until the favourites model exists
// there are none: nothing is found, adding stores nothing, and the containers have nothing to show.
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
    // The folder menu's containers show the favourites anew.
    virtual void UpdateContainers() = 0;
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
inline void UpdateContainers()
{
    FavoriteServices().UpdateContainers();
}

// The folders the folder menu works in, each ending in a backslash: the folder-menu configuration folder
// (data folder + "Folder configuration\\") and the user's Links folder (the first-run favourites come from it).
// Set once at start (the main program's InitSystem, the folder-menu program's InitFolderCommon); tests point
// them at their own folders.
extern std::wstring FolderConfigurationFolder;
extern std::wstring LinksFolder;

// The folder menu's options, stored in "settings.ini" of the folder-menu configuration folder and shared by
// both programs. The values here are the defaults that stand while no file was read.
struct TFolderSettings
{
    WORD ShowFolderMenuOnHotkey = 0; // a menu shortcut value; 0: the double-Ctrl detection instead
    bool ShowMenuOnMiddleClick = true;
    bool ShowFolderRecentMenu = true;
    bool NewTab = true;
    bool Workspace = true;
    bool VertSplit = true;
    bool HorzSplit = true;
    bool Pin = true;
    bool HintFavorite = false;
};
extern TFolderSettings FolderSettings;

// Writes "settings.ini" from FolderSettings.
void SaveFolderSettings();
// Switches the folder-menu program's start with Windows on or off.
void UpdateFolderAutostart(bool enable);
// The folder-menu program's first step: the data, configuration and log folders, the logger, the
// registered message and the "MainExe" value.
void InitFolderPaths();
// The one-time set-up of the folder menu in this program (later calls do nothing) and its undoing.
void InitFolderCommon();
void DoneFolderCommon();
// Installs the hook library's hooks and the hot key, and removes them.
void FolderInit(bool installHook, bool registerHotkey);
void FolderDeInit(bool removeHook, bool unregisterHotkey);

namespace FolderTesting
{
// Receives every AddPathsToRecent call instead of the folder menu (null: the real one).
void SetAddPathsToRecentHook(std::function<void(const std::vector<std::wstring> &paths, bool notify)> hook);
} // namespace FolderTesting
