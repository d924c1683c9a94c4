#pragma once
// The decisions an explorer pane takes while it navigates and lists a folder, as plain functions:
// when a listing counts as complete, which child to select after going up, which unavailable-path
// page to show, how a view mode maps onto the list view, and where Up goes from the page.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Zivuvuru/View/JamExtensions.h"

// --- the completion poll

// Interval of the poll, and its limits.
inline constexpr unsigned PopulatedPollInterval = 100;
inline constexpr uint32_t PopulatedLoadingLookAfter = 500;
inline constexpr uint32_t PopulatedItemsSettleAfter = 100;
inline constexpr uint32_t PopulatedEmptyGiveUpAfter = 5000;
// Unchanged ticks with no item after which the folder is asked whether it is really empty.
inline constexpr int PopulatedEmptyCheckTick = 2;

// The poll's memory between ticks.
struct TPopulatedPollState
{
    uint32_t StartTick = 0; // tick count at which the listing started
    int LastItemCount = -1; // the count seen at the previous tick; -1 before the first
    int UnchangedTicks = 0; // ticks in a row with an unchanged count
    // The count when the view's navigation completed, for a listing whose first tick may decide;
    // -1 otherwise.
    int StartItemCount = -1;
    // How many items the folder's own enumeration found, where the view announces no end of its
    // listing; -1 while unknown or not asked.
    int FolderItemCount = -1;
};

struct TPopulatedPollStep
{
    bool ShowLoadingLook = false;
    bool Complete = false;
};

// The state of a listing that starts now. startItemCount: the list's count when the view's
// navigation completed, where that may be the final count (see ListingMayPause); -1 where not.
// A view that lists while its navigation runs is done when it completes: when the first tick finds
// the same count, nothing came for a whole interval after the listing had items, which is what
// the later ticks wait for too, so it decides at once instead of a tick later. A count of 0 then
// never decides early: the emptiness check and the time limits still judge an empty listing.
// folderItemCount: the folder's own count where known (see TPopulatedPollState), else -1.
TPopulatedPollState StartPopulatedPoll(uint32_t now, int startItemCount = -1, int folderItemCount = -1);
// A view that announces no end of its listing has listed all of a folder once it holds as many items
// as the folder's own enumeration found: no quiet time need pass then. A list short of that count
// (a filter, items it leaves out) or above it (items the shell added) waits for the quiet time.
bool ListingReachedFolderCount(int itemCount, int folderItemCount);
// One tick of the poll at the tick count now with the list's item count: complete at the first tick
// that finds the folder's own count (ListingReachedFolderCount), else once the count held still.
// folderIsEmpty is asked only once per quiet spell: on the tick at which no item has shown for
// PopulatedEmptyCheckTick ticks in a row.
TPopulatedPollStep PopulatedPollTick(TPopulatedPollState &state, uint32_t now, int itemCount,
                                     const std::function<bool()> &folderIsEmpty);

// A network path, a removable or optical drive and the network neighbourhood list at the pace of a
// server or a medium: a pause there says nothing about the end, so their first tick never decides.
// driveType: DRIVE_* of the path's drive; 0 when it has none.
bool ListingMayPause(TJamSpecialFolder kind, const std::wstring &path, UINT driveType);

// How the pane finds out whether a folder that lists no item is really empty.
enum class TEmptinessCheck : uint8_t
{
    ecEmpty,        // nothing to ask: it lists nothing by design (quick search, a filter in force)
    ecRecycleBin,   // ask the shell how many items the Recycle Bin holds
    ecEnumerate,    // enumerate the folder through the shell
    ecSearchFolder, // one directory search of the file-system folder
    ecWait,         // asking could block: let the time limit decide
};

struct TEmptinessInputs
{
    bool QuickSearch = false;
    int Filter = 0; // the folder's filter index; 0 none
    bool DisableTillRefresh = false;
    TJamSpecialFolder Kind = TJamSpecialFolder::sfNone;
    std::wstring Path;  // the folder's file-system path; empty for virtual folders
    UINT DriveType = 0; // DRIVE_* of the path's drive
};

// A network path, a removable or optical drive and the network neighbourhood are never asked on
// the main thread: a sleeping server or a spinning-up medium would freeze the window.
TEmptinessCheck ChooseEmptinessCheck(const TEmptinessInputs &inputs);

// True when the folder holds an entry other than "." and ".." that is not hidden; false when it
// holds none or cannot be searched. One directory search.
bool FolderHasVisibleEntry(const std::wstring &folder);

// --- selection after going up

// The path of the child the pane came up through, taken from lastPathRaw (so its letter case is
// the one shown); empty when the new path is not an ancestor of the last one. lastPath is
// lastPathRaw lower-cased; path is the folder shown now.
std::wstring ChildAfterGoingUp(const std::wstring &lastPath, const std::wstring &lastPathRaw, const std::wstring &path);

// --- the unavailable-path page

// The drive part of a path: "X:\" or "\\server\share\"; empty when the path has none.
std::wstring PathDriveRoot(const std::wstring &path);
// The page kind: 0 the drive or medium is missing, 1 the path cannot be reached, 2 a folder on a
// removable medium is missing. driveType is DRIVE_* of the path's drive.
int NonConnectedPageKind(UINT driveType, const std::wstring &path);

// The parent as Up computes it: the text before the last "\" or ":", with the backslash kept at a
// drive root ("C:\A" → "C:\"); empty when the text has no separator.
std::wstring UpParentPath(const std::wstring &path);
// Where Up goes from the unavailable-path page: the nearest existing ancestor; the empty path (My
// Computer) once the walk reaches a drive or the root of a share; nothing when it runs out.
// directoryExists is asked of local paths only: a network ancestor is taken without asking, as
// the navigation checks reachability off the main thread.
std::optional<std::wstring> UpTargetFromPage(const std::wstring &path,
                                             const std::function<bool(const std::wstring &)> &directoryExists);
// Whether a text reads as a file-system path (the Up action's enabling).
bool LooksLikeFileSystemPath(const std::wstring &text);

// --- view modes

struct TViewModeChange
{
    bool Valid = false;
    int Style = 0;            // JamViewMode::Style
    bool SetIconSize = false; // false leaves the icon size as it is
    int IconSize = 0;         // JamViewMode::IconSize
};
// The list view's style and icon size for a pane's view mode (1 to 7, -1 automatic); any other
// value is not valid. Before Windows Vista the icon view always takes medium icons.
TViewModeChange ViewModeChange(int value, int imageSize, bool vistaOrLater);
// The shell's FVM_* mode of a style, and the icon's edge in pixels of an icon size.
UINT FolderViewModeOfStyle(int style);
int IconSizePixels(int iconSize);
