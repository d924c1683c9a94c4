#pragma once
// The folder-menu lists' plain decisions, kept apart from the windows so that they are tested alone:
// which favourites a list builds and shows, how a search orders its matches, where each row goes,
// what the target window may see, and which row a digit key clicks.
#include <string>
#include <string_view>
#include <vector>

#include "Folder/Model/Collection.h"
#include "Folder/Model/Settings.h"
#include "Folder/Targets/WindowType.h"

namespace ContainerRules
{

bool IsRecentType(TFavoriteType type);

// A list builds an entry for a favourite, a group or a recent folder (never for the workspace and
// command favourites, which it makes itself); a group's list only for the group's members.
bool BuildsEntry(const TFavorite &favorite, int groupID);
// Without a search: a top-level list shows what is in no group and the groups themselves; a group's
// list shows its members.
bool ShownWithoutSearch(const TFavorite &favorite, int groupID);
// What makes a row of the last build the row of an entry of the next, when the next build hands in a
// favourite made anew (a recent list refilled, a reload, the workspaces and commands of every build):
// a recent folder is its path whatever its kind (a recent list holds one row per path, and a pin takes
// over the row of its path), a workspace its ID, a command its parameter, a group its number, a
// favourite its group and path. Paths compare lower-cased.
std::wstring EntryKey(const TFavorite &favorite);
// Over an open or save dialog or a folder-browse dialog only what the dialog can be set to shows, and
// never a workspace; friendly is asked only when it matters.
template <class Friendly> bool ShownForTarget(TFavoriteType type, TWindowType windowType, Friendly friendly)
{
    if (!IsDialogLikeWindow(windowType))
        return true;
    if (type == ftWorkspace)
        return false;
    if (type == ftFavorite || type == ftGroup || IsRecentType(type))
        return friendly();
    return true;
}

// Everything a row's target state (shown or hidden, the part buttons it lays out) is made of: a row keeps
// its answers while this stays the same. Dialogs differ only as the installer's folder dialog and the
// rest, and every other window alike.
struct TRowState
{
    int DialogKind = 0; // 0 no dialog, 1 a dialog, 2 the installer's folder dialog
    bool Tab = false, Vertical = false, Horizontal = false, Workspace = false;
    bool NewTab = false, VertSplit = false, HorzSplit = false, WorkspaceButton = false, Pin = false;
    bool KeepRightEdge = false;
    bool operator==(const TRowState &) const = default;
};
TRowState RowStateFor(TWindowType windowType, bool allowTab, bool allowVertical, bool allowHorizontal,
                      bool allowWorkspace, const TFolderSettings &settings, bool keepRightEdge);

// Search texts and captions are compared in the user's locale lower case.
std::wstring SearchLower(std::wstring_view text);

// A match's place in the list: a higher rank (a worse score) goes nearer the bottom, equal ranks keep
// the unfiltered order.
struct TRankKey
{
    int FindRank = 0;
    int Index = 0;
};
// True when a goes before b in the list (index 0 is the bottom row).
bool SortsBefore(const TRankKey &a, const TRankKey &b);

// The tops of the rows shown, given bottom row first by type. Without a search the workspace block
// and the command block each start one pixel lower, which leaves room for their separator lines;
// the main program's rows also start one pixel below the list's top.
std::vector<int> RowTops(const std::vector<TFavoriteType> &bottomFirst, bool searching, bool workspaceShown,
                         int rowHeight, bool folderProgram);
// The folder program's command entry takes the bottom row, one pixel below its separator line.
int CommandEntryTop(int visibleCount, int rowHeight, int entryHeight, bool separatorVisible);

// The top-down position (0 = top row) of the row at listIndex of count.
int TopDownPosition(int listIndex, int count);
// The row a digit key clicks: 1 the top row, ..., 9 the ninth, 0 the tenth.
int DigitPosition(int digit);

} // namespace ContainerRules
