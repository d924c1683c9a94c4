#pragma once
// The folder menu's options, stored in "settings.ini" of the folder-menu configuration folder and shared
// by both programs: each change is saved under the file's lock over what the other program saved since.
#include <windows.h>

#include <string>

namespace Rtl
{
class MemIniFile;
}

// The folders the folder menu works in, each ending in a backslash: the folder-menu configuration folder
// (data folder + "Folder configuration\\") and the user's Links folder (the first-run favourites come from it).
// Set once at start (the main program's InitSystem, the folder-menu program's InitFolderCommon); tests point
// them at their own folders.
extern std::wstring FolderConfigurationFolder;
extern std::wstring LinksFolder;

// The values here are the defaults that stand while no file was read.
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

// "<folder-menu configuration folder>settings.ini".
std::wstring FolderSettingsFileName();
// Reads the file into FolderSettings when it exists (a damaged file falls back to its ".prev" copy);
// otherwise the current values stand.
void LoadFolderSettingsFile();
// Writes "settings.ini" from FolderSettings.
void SaveFolderSettings();

// The keys of the file into settings, each read with the value settings already holds as its default,
// and all keys out of settings in their written order, closing section included.
void ReadFolderSettings(const Rtl::MemIniFile &ini, TFolderSettings &settings);
void WriteFolderSettings(Rtl::MemIniFile &ini, const TFolderSettings &settings);
// What a save writes when the file changed since this process last read or wrote it (known): the
// file's values, with those this process changed since (mine against known) over them.
TFolderSettings MergeFolderSettings(const TFolderSettings &fromFile, const TFolderSettings &known,
                                    const TFolderSettings &mine);

// Whether a stored or chosen value can open the folder menu as a system hot key: a 16-bit menu
// shortcut of a real key with Ctrl or Alt; the function keys F1 to F24 may do without. A combination
// of Shift and a typing key would take that character from every program. 0 (Ctrl twice) is none.
bool IsUsableFolderHotkey(long long value);
