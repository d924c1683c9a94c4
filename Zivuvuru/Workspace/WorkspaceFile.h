#pragma once
// The file of one workspace, "Workspace_<ID>.ini" in the configuration folder, as a plain snapshot:
// [Settings], then the four grid cells with their tabs. Reading clamps what a hand-edited or
// damaged file could hold; writing goes through the crash-safe save and reports whether the new
// file is in place. The window takes its snapshot and applies one; this layer knows no window.
// Main thread only.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/ConfigFiles.h"

namespace Rtl
{
class MemIniFile;
}

// A date and time as days since 1899-12-30 with the time of day as the fraction (OLE automation
// date); 0 means none.
using TDateTime = double;

struct TWorkspaceTab
{
    // What the file keeps of a tab: for a bound tab its pane's caption and path, for a lazy one
    // the caption and path it will open with.
    std::wstring Caption;
    std::wstring Path;

    friend bool operator==(const TWorkspaceTab &, const TWorkspaceTab &) = default;
};

struct TWorkspaceCell
{
    // No tabs: the cell holds no tab set and is not written.
    std::vector<TWorkspaceTab> Tabs;
    bool IsActive = false; // the workspace's active tab set
    int Width = 0;         // the tab set's width; read: DefaultWidth when missing
    int ActiveTab = 0;     // index of the selected tab

    friend bool operator==(const TWorkspaceCell &, const TWorkspaceCell &) = default;
};

// Cells in the order of the grid positions gpLeftTop .. gpRightBottom (Cells[position - 1]).
inline constexpr int WorkspaceCellCount = 4;
// The section name of a cell index 0..3: "LeftTop", "LeftBottom", "RightTop", "RightBottom".
const wchar_t *WorkspaceCellSection(int cell);

struct TWorkspaceSnapshot
{
    std::wstring Name;
    int WidthProportionTop = 50;
    int WidthProportionBottom = 50;
    int HeightProportion = 50;
    int WidthFavorites = 0; // read: FavoritesWidth when missing
    // The window's normal (restored) bounds. Read: HasBounds false when the file holds none; then
    // Width and Height are DefaultWidth and DefaultHeight and the window keeps its left and top.
    bool HasBounds = false;
    int Width = 0;
    int Height = 0;
    int Left = 0;
    int Top = 0;
    bool Maximized = false;
    int IconIndex = 1;
    bool AutoLoad = false;
    bool SaveChanges = false;
    // Read from the file; a write stores the time of saving instead.
    TDateTime LastTimeOpen = 0;
    bool ShowLeftPane = true; // read: FavoritesShowing == 2 when missing
    bool ShowFavorites = true;
    bool ShowTree = false;
    bool ShowRecent = false;
    // Heights of the left pane's favourites and recent sections; none: the sections keep theirs.
    std::optional<int> FavoritesHeight;
    std::optional<int> RecentHeight;
    std::array<TWorkspaceCell, WorkspaceCellCount> Cells;

    friend bool operator==(const TWorkspaceSnapshot &, const TWorkspaceSnapshot &) = default;
};

// The path of a workspace's file in ZivuvuruConfigurationFolder.
std::wstring WorkspaceFileName(const std::wstring &id);

// The snapshot of a loaded file; missing keys take their defaults and out-of-range values are
// clamped, each clamp logged under logName with the file's name.
TWorkspaceSnapshot ReadWorkspaceSnapshot(const Rtl::MemIniFile &ini, const wchar_t *logName = L"LoadWorkspace");
// Loads the file through the crash-safe loader, in its recovering or its read-only mode. False
// (logged "Was not loaded") when it cannot be loaded.
bool ReadWorkspaceFile(const std::wstring &fileName, TWorkspaceSnapshot &snapshot,
                       TConfigLoad mode = TConfigLoad::Recover);
// Writes the snapshot through "<file>.temp" and moves it in. True when the new file is in place.
bool WriteWorkspaceFile(const std::wstring &fileName, const TWorkspaceSnapshot &snapshot);

// LastTimeOpen as stored: ISO 8601 ("2026-12-13T21:05:09") on write; on read ISO 8601 or the user
// locale's date-time text of older files. Anything else reads as 0 and is logged.
std::wstring WorkspaceTimeToText(TDateTime time);
TDateTime WorkspaceTimeFromText(const std::wstring &text, const wchar_t *logName);
// The LastTimeOpen of a file's [Settings], as the readers take it (absent: 0, not logged).
TDateTime ReadWorkspaceLastTimeOpen(const Rtl::MemIniFile &ini, const wchar_t *logName);

// The file steps on the workspace of an ID:
// Sets LastTimeOpen in the file to now through the crash-safe save; false when there is no file
// or the save fails.
bool RefreshWorkspaceLastTimeOpen(const std::wstring &id);
// Copies the file to a free ID and writes newName into the copy. The new ID, or empty (logged)
// when the source is missing, no ID is free or the copy fails.
std::wstring CloneWorkspaceFile(const std::wstring &id, const std::wstring &newName);
// Deletes the file with its ".prev" and ".temp" copies, so that a reused ID inherits nothing.
// False (logged) when one of them exists and cannot be deleted.
bool RemoveWorkspaceFiles(const std::wstring &id);

namespace WorkspaceFileTesting
{
// Replaces the clock of the saves (null: the system's local time).
void SetNow(std::function<TDateTime()> now);
} // namespace WorkspaceFileTesting
