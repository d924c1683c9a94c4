#pragma once
// What the folder menu offers the program core: reloads on a peer's notification and the handling of
// the recent-dialog and pin messages. The built-in services hand the recent-dialog messages to the
// dialog tracking and the pin messages to the pins.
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
// (the main program's idle handler).
void PrecreateFolderMenu();

// Adds the paths to the folder menu's recent dialog folders when there are 1 to 3 of them (each
// cleaned, notifying QuorvelleFolder with code 14 when notify) and rebuilds the recent lists; 0 or more
// than 3 do nothing. It lives with the pins (Folder/Pins.cpp).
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
// The user's Links folder with a trailing backslash; empty (logged under tag) when the shell has none.
std::wstring ReadLinksFolder(const wchar_t *tag);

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
// Replaces the hook part (hook) or the hot-key part (hotkey) after an option change.
void ReinstallFolderHook(bool hook, bool hotkey);

// ---------------------------------------------------------------------------------------------
// The settings file. Both programs write it; the file name lives here only.

namespace Rtl
{
class MemIniFile;
}
namespace Shl
{
class TSystemImageList;
}

// "<folder-menu configuration folder>settings.ini".
std::wstring FolderSettingsFileName();
// The keys of the file into settings, each read with the value settings already holds as its default,
// and all keys out of settings in their written order, closing section included.
void ReadFolderSettings(const Rtl::MemIniFile &ini, TFolderSettings &settings);
void WriteFolderSettings(Rtl::MemIniFile &ini, const TFolderSettings &settings);
// What the built-in LoadFolderSettings service does: reads the file into FolderSettings when it exists
// (a damaged file falls back to its ".prev" copy); otherwise the current values stand.
void LoadFolderSettingsFile();
// What a save writes when the file changed since this process last read or wrote it (known): the
// file's values, with those this process changed since (mine against known) over them.
TFolderSettings MergeFolderSettings(const TFolderSettings &fromFile, const TFolderSettings &known,
                                    const TFolderSettings &mine);

// Favourite groups are always offered.
inline bool AreGroupsAvailable()
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// System routines of the folder menu.

// The folder-menu program's value under HKCU "Software\Microsoft\Windows\CurrentVersion\Run".
inline constexpr wchar_t FolderAutostartValue[] = L"Quorvelle Folder";
// The autostart text for a program file: the quoted path and " /startup".
std::wstring FolderAutostartCommand(const std::wstring &exePath);

// The index of the path's small icon in the system image list; the plain folder's icon when nothing
// better is known.
int GetIconIndexForPath(const std::wstring &path);

// The foreground window is an application shown full screen.
bool IsForegroundFullScreen();

// The taskbar's edge (1 top, 2 bottom, 3 left, 4 right), its thickness and the primary screen's size.
int GetTaskbarPosition(int &size, int &screenWidth, int &screenHeight);

// The small system image list the folder menu draws its icons from, made by InitFolderCommon (or the
// first icon lookup); owned by the application.
Shl::TSystemImageList &FolderSystemImages();

// Reads a shell link: its target's file-system path (empty when the file is no readable link), its
// arguments and working folder.
void GetShortcutPath(const std::wstring &path, std::wstring &arguments, std::wstring &workingDirectory,
                     std::wstring &target);

// The folder messages, registered by InitFolderCommon; 0 before. WmSetForeground (Common/XWindow.h) is
// the request that hands the foreground over.
extern UINT WmPathDialogGet;
extern UINT WmPathDialogSet;
extern UINT WmPathBrowseSet;
extern UINT WmDialogYps;
extern UINT WmWindowCommand; // the main program only
extern UINT WmHookWindow;
extern UINT WmHookLog;      // the folder-menu program only
extern UINT WmWindowFound;  // the folder-menu program only
extern UINT WmWindowFound2; // the folder-menu program only

// ---------------------------------------------------------------------------------------------
// Where the two programs' set-up of the folder menu differs. Each program installs its build before
// the first InitFolderCommon: the main program in its start-up, the folder-menu program through
// InitFolderPaths. Without one, the set-up routines do nothing.
class IFolderCommonBuild
{
  public:
    virtual ~IFolderCommonBuild() = default;
    virtual void InitFolderCommon() = 0;
    virtual void DoneFolderCommon() = 0;
    virtual void FolderInit(bool installHook, bool registerHotkey) = 0;
    virtual void FolderDeInit(bool removeHook, bool unregisterHotkey) = 0;
};

// The main program's build: it starts the folder-menu program beside it when the hook library lies there.
IFolderCommonBuild &MainProgramFolderCommon();
// The folder-menu program's build: it loads the hook library and hooks other programs through it.
IFolderCommonBuild &FolderProgramFolderCommon();
// Null: none (the set-up routines log only).
void SetFolderCommonBuild(IFolderCommonBuild *build);
IFolderCommonBuild *FolderCommonBuild();

// "64-bit Windows" for the hook libraries: a 32-bit folder-menu program there also looks after the
// 64-bit library and its host; a 64-bit build hooks 64-bit programs with its own "Folder.dll".
bool Handles64BitLibraries();

// The folder-menu program's watch for Ctrl pressed twice: FolderInit starts it when no hot key is set,
// FolderDeInit stops it. The program installs both routines (null: none).
void SetDoubleCtrlDetection(std::function<void()> start, std::function<void()> stop);

// The hook window the hook library posts its notifications to (the folder-menu program); 0 otherwise.
HWND FolderHookWindow();

namespace FolderTesting
{
// Receives every AddPathsToRecent call instead of the folder menu (null: the real one).
void SetAddPathsToRecentHook(std::function<void(const std::vector<std::wstring> &paths, bool notify)> hook);

// The key below HKCU that holds the autostart value; empty: the system's Run key.
void SetAutostartKey(const std::wstring &key);
// Starts the folder-menu program for the main program's build (true when it started); null: the shell.
void SetFolderProgramStarter(std::function<bool(const std::wstring &exePath)> starter);
// The main program's build asks this whether a folder-menu program runs; null: its mapping exists.
void SetFolderProgramRunning(std::function<bool()> running);
// Stands in for the hook library's two exports (null: Folder.dll beside the program).
void SetHookLibrary(std::function<void(HWND notify, BOOL middleClick)> setHook, std::function<void()> removeHook);
// Stands in for starting the 64-bit host, finding its window and probing its marker (null: the shell,
// FindWindowW and the named mapping).
void SetHost64(std::function<void(const std::wstring &exePath, const std::wstring &parameter)> start,
               std::function<HWND()> window, std::function<bool()> markerExists);
// The answer of Handles64BitLibraries (null: the system's).
void SetHandles64BitLibraries(std::function<bool()> answer);
// Forgets that InitFolderCommon ran, undoing what it made (the hook window, the library, the mutex).
void ResetFolderCommon();
// The folder the program files are looked for in (with a trailing backslash); empty: the running
// program's own folder.
void SetProgramFolder(const std::wstring &folder);

// What GetTaskbarPosition reads from the system.
struct TTaskbarMetrics
{
    RECT WorkArea{};     // of the primary monitor
    int ScreenWidth = 0; // SM_CXSCREEN
    int ScreenHeight = 0;
    bool CursorKnown = true;
    POINT Cursor{};
    bool TrayKnown = true; // the "Shell_TrayWnd" window's rectangle was read
    RECT Tray{};
};
// The decision of GetTaskbarPosition; remembered is the edge of the last success (0 before), kept
// up to date; trayNeeded tells whether the taskbar window's rectangle was asked for.
int TaskbarPosition(const TTaskbarMetrics &metrics, int &size, int &remembered, bool *trayNeeded = nullptr);

// What IsForegroundFullScreen reads from the system.
struct TForegroundMetrics
{
    bool HasWindow = true;
    std::wstring ClassName;
    bool RectKnown = true;
    RECT Window{};
    RECT Monitor{}; // of the window's monitor (or the screen)
    bool AutoHideTaskbar = false;
    LONG Style = 0;
    LONG ExStyle = 0;
};
// The decision of IsForegroundFullScreen; last is the last answer, kept up to date.
bool ForegroundFullScreen(const TForegroundMetrics &metrics, bool &last);

// What GetIconIndexForPath asks the shell.
class IIconLookup
{
  public:
    virtual ~IIconLookup() = default;
    virtual bool IsCdDrive(const std::wstring &path) = 0;
    virtual int ComputerIcon() = 0;
    virtual int FolderIcon() = 0;
    virtual int CdDriveIcon() = 0;
    // -1 when the shell knows none.
    virtual int PathIcon(const std::wstring &path) = 0;
    virtual int ExtensionIcon(const std::wstring &extension) = 0;
    // False when the name is no special folder with an item.
    virtual bool SpecialFolderIcon(const std::wstring &name, int &icon) = 0;
};
int IconIndexForPath(const std::wstring &path, IIconLookup &lookup);
} // namespace FolderTesting
