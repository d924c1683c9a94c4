#pragma once
// The folder menu's decisions as plain functions: where the window goes, what a workspace window's
// status answer says, what each kind of target allows, and the shell names of special folders.
#include <windows.h>

#include <cstdint>
#include <string>

#include "Folder/Targets/WindowType.h"

struct TFolderSettings;

namespace MenuRules
{

// Where the menu window stands: beside the point, flipped to its left when its leading column (the
// favourites, which stand next to the point) would pass the monitor's right edge; the recent column
// stands on the far side of the favourites, left of them when flipped. The recent folders change from
// showing to showing and the favourites rarely do: a recent column that does not fit beside the point
// moves the menu left onto the monitor instead of flipping it, so over the same window the columns keep
// their sides. Kept within the monitor's top and bottom.
struct TMenuPlacement
{
    int Left = 0;
    int Top = 0;
    bool Flipped = false;
};
// monitor: the full bounds of the monitor nearest to point (not its work area). leadWidth: the width
// of the leading column with its frame (negative: the whole width).
TMenuPlacement PlaceMenu(POINT point, int width, int height, const RECT &monitor, int leadWidth = -1);

// A workspace window's status text: the flags before the first blank (2: vertical split allowed,
// 4: horizontal split allowed, 8: a temporary workspace exists), the path after it. Damaged texts
// read as far as they make sense: flags are the leading digits (else 0), the path the rest trimmed
// and cut to 260 characters; an empty path is no path.
struct TWorkspaceStatus
{
    int Flags = 0;
    std::wstring Path; // empty: none
};
TWorkspaceStatus ParseWorkspaceStatus(const std::wstring &text);

// Where the current folder of a target comes from.
enum class TPathSource
{
    None,
    ZivuvuruWindow,  // the file manager's address
    WorkspaceStatus, // the workspace window's status answer
    Dialog,          // the dialog's folder
};

// What the lists offer over a target of a kind.
struct TKindState
{
    TPathSource PathSource = TPathSource::None;
    bool AllowTab = false;
    bool AllowVertical = false;
    bool AllowHorizontal = false;
    bool AllowWorkspace = false;
    bool ShowRecent = false;
    // The open-folders block is refreshed before the recent list is read.
    bool RefreshPaths = false;
    // The width kept free in each row for its part buttons.
    int ReservedWidth = 0;
};
// statusFlags: the workspace window's status flags (used for wtQuorvelle only).
TKindState KindState(TWindowType kind, int statusFlags, const TFolderSettings &settings, int rowHeight);

// The kind a click acts on: the workspace button opens a new workspace wherever the menu shows.
TWindowType ClickKind(TWindowType kind, uint8_t folderButton);

// The menu hides when it loses the activation, unless it is in the middle of being shown or a pop-up
// menu tracks over it (the pop-up's owner window takes the activation while it tracks).
constexpr bool HidesOnDeactivation(bool visible, bool inShowing, bool popupTracks)
{
    return visible && !inShowing && !popupTracks;
}

// A group menu whose list was rebuilt stays only while its group is still an entry of the favourites
// (a reload of the other program's save makes every entry anew) and has members to show.
constexpr bool GroupMenuStays(bool groupStillListed, int entries)
{
    return groupStillListed && entries > 0;
}

// The search bar shows in the main menu always, in a group menu from 4 entries on.
constexpr bool ShowsSearchBar(int groupID, int entries)
{
    return groupID == 0 || entries > 3;
}

// The folder-menu program forwards a key-down to the list only when more than 10 ms passed since the
// last forwarded one; a faster repeat goes its ordinary way.
constexpr bool KeyForwarded(uint64_t now, uint64_t lastForwarded)
{
    return now - lastForwarded > 10;
}

// The lower-cased display names of the special folders a file-manager window is sent to by shell name.
struct TSpecialNames
{
    std::wstring Computer;
    std::wstring Libraries;
    std::wstring Network;
    std::wstring ControlPanel;
    std::wstring RecycleBin;
    std::wstring Profile;
    std::wstring HomeGroup;
};
// "shell:..." for the computer folder (also an empty path) and the special folders named; any other
// path as it is.
std::wstring ShellNameForPath(const std::wstring &path, const TSpecialNames &names);

} // namespace MenuRules
