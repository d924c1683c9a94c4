#pragma once
// The main program's "settings.ini".
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Zivuvuru/Settings/ViewCodes.h"

// The view code that marks a first start: no default view imported yet.
inline constexpr int FirstStartViewStyle = -666;

// The main program's settings. The member values are the settings before any load.
struct TZivuvuruSettings
{
    // "settings.ini", section [General], named by their keys.
    int DefaultViewStyle = FirstStartViewStyle; // a view code; -666 until the first start imported one
    std::wstring DefaultSortColumn;
    int FavoritesShowing = 2; // read only: its being non-zero is the default of ShowLeftPane
    int FavoritesWidth = 150;
    int DefaultWidth = 0;
    int DefaultHeight = 0;
    uint8_t NewTabButton = 1; // 0: the new-tab button opens an empty tab, 1: a copy of the current one
    bool DefaultShowHiddenFiles = false;
    bool AllowDynamicResize = true;
    bool UseEverythingSearchEngine = true;
    bool CloseTabsOnDoubleClick = true;
    bool GroupWorkspacesInTaskbar = false;
    bool ShowItemsInBuildInFavorites = true;
    bool SelectTabsOnScroll = false;
    bool UseOldSchoolShortcuts = false;
    bool ShowLeftPane = true;
    bool ShowFavorite = true;
    bool ShowTree = false;
    bool ShowRecent = true;
    int LeftMenuHeightDefault2 = 0;
    int LeftMenuHeightDefault3_1 = 0;
    int LeftMenuHeightDefault3_3 = 0;
    bool HintWorkspace = false;
    bool HintSplit = false;
    bool HintFind = false;
    bool HintFavorite = false;
    bool HintFilter = false;
    bool HintOptions = false;
    TZivuvuruViewStyles ListView; // the styles a pane's view menu offers

    // Never stored: the shell's setting that shows file name extensions (read at every start), and
    // whether Windows is Vista or later (set by LoadSettings).
    bool ShowExtensions = true;
    bool IsVistaOrLater = true;
};
extern TZivuvuruSettings ZivuvuruSettings;

// The settings by their own names.
inline int &DefaultViewStyle = ZivuvuruSettings.DefaultViewStyle;
inline std::wstring &DefaultSortColumn = ZivuvuruSettings.DefaultSortColumn;
inline int &FavoritesShowing = ZivuvuruSettings.FavoritesShowing;
inline int &FavoritesWidth = ZivuvuruSettings.FavoritesWidth;
inline int &DefaultWidth = ZivuvuruSettings.DefaultWidth;
inline int &DefaultHeight = ZivuvuruSettings.DefaultHeight;
inline uint8_t &NewTabButton = ZivuvuruSettings.NewTabButton;
inline bool &DefaultShowHiddenFiles = ZivuvuruSettings.DefaultShowHiddenFiles;
inline bool &AllowDynamicResize = ZivuvuruSettings.AllowDynamicResize;
inline bool &UseEverythingSearchEngine = ZivuvuruSettings.UseEverythingSearchEngine;
inline bool &CloseTabsOnDoubleClick = ZivuvuruSettings.CloseTabsOnDoubleClick;
inline bool &GroupWorkspacesInTaskbar = ZivuvuruSettings.GroupWorkspacesInTaskbar;
inline bool &ShowItemsInBuildInFavorites = ZivuvuruSettings.ShowItemsInBuildInFavorites;
inline bool &SelectTabsOnScroll = ZivuvuruSettings.SelectTabsOnScroll;
inline bool &UseOldSchoolShortcuts = ZivuvuruSettings.UseOldSchoolShortcuts;
inline bool &ShowLeftPane = ZivuvuruSettings.ShowLeftPane;
inline bool &ShowFavorite = ZivuvuruSettings.ShowFavorite;
inline bool &ShowTree = ZivuvuruSettings.ShowTree;
inline bool &ShowRecent = ZivuvuruSettings.ShowRecent;
inline int &LeftMenuHeightDefault2 = ZivuvuruSettings.LeftMenuHeightDefault2;
inline int &LeftMenuHeightDefault3_1 = ZivuvuruSettings.LeftMenuHeightDefault3_1;
inline int &LeftMenuHeightDefault3_3 = ZivuvuruSettings.LeftMenuHeightDefault3_3;
inline bool &HintWorkspace = ZivuvuruSettings.HintWorkspace;
inline bool &HintSplit = ZivuvuruSettings.HintSplit;
inline bool &HintFind = ZivuvuruSettings.HintFind;
inline bool &HintFavorite = ZivuvuruSettings.HintFavorite;
inline bool &HintFilter = ZivuvuruSettings.HintFilter;
inline bool &HintOptions = ZivuvuruSettings.HintOptions;
inline TZivuvuruViewStyles &ListView = ZivuvuruSettings.ListView;
inline bool &ShowExtensions = ZivuvuruSettings.ShowExtensions;
inline bool &IsVistaOrLater = ZivuvuruSettings.IsVistaOrLater;

// Section [Buttons]: which toolbar buttons show.
struct TButtonSettings
{
    // Buttons of each explorer pane.
    bool Up = true;
    bool Back = true;
    bool Forward = false;
    bool Copy = true;
    bool Cut = true;
    bool Paste = true;
    bool Delete = true;
    bool Refresh = true;
    bool ListView = true;
    bool Filters = true;
    bool More = true;
    // Buttons of each tab set.
    bool NewTab = true;
    bool CloseAll = true;
    bool Workspaces = true;
    bool VertSplit = true;
    bool HorzSplit = true;
};
extern TButtonSettings Buttons;

// Reads "settings.ini" from ZivuvuruConfigurationFolder and completes the defaults and derived values.
void LoadSettings();
// Writes every setting to "settings.ini" in ZivuvuruConfigurationFolder through the crash-safe save.
void SaveSettings();
// First start: takes the default view and hidden-files setting from Windows' file manager. True when
// a default view was taken.
bool ImportWindowsSettings();
// Fills DefaultWidth/DefaultHeight and the left-pane heights where they are still 0, for a primary
// monitor of the given width.
void ApplyDefaultSizes(int primaryMonitorWidth);

// For tests: the registry key read in place of HKCU "Software\Microsoft\Windows\CurrentVersion\Explorer",
// the shell's settings, and the defaults.
namespace ZivuvuruCommonTesting
{
// A key below HKEY_CURRENT_USER; empty goes back to the real one.
void SetExplorerKey(const std::wstring &key);
// Answers the shell's GetSetting (1 hidden files, 2 extensions); null goes back to the shell.
using ShellSettingReader = std::function<HRESULT(int setting, bool &value)>;
void SetShellSettingReader(ShellSettingReader reader);
// Every setting back to its value before any load.
void ResetSettings();
} // namespace ZivuvuruCommonTesting
