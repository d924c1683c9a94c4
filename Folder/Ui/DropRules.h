#pragma once
// The decisions of the entries' context menu and of dragging and dropping onto the folder-menu
// lists, as plain functions: which items the menu has for an entry, which entry takes which drag,
// where a dropped entry lands and whether it leaves or joins a group, what an OLE drop answers and
// when it asks first. The entries and lists act on them.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Collection.h"

class TFolderItem;
class TFolders;
enum TContainerType : uint8_t;
namespace Ui
{
class TComponent;
}

// What an entry stands for, as the menu and the drops tell them apart.
enum class TEntryKind
{
    Favorite,  // a favourite folder, file or program
    Group,     // a group of favourites
    Recent,    // a recent, pinned or media folder
    Workspace, // a workspace of the main program
    Command,   // a menu command ("Add to Favorites" in the folder-menu program)
};
TEntryKind EntryKindOf(TFavoriteType type);

// The context menu's item tags; the click acts by them.
enum TItemMenuTag : int
{
    imtEdit = 1,
    imtRemove = 2,
    imtTab = 3,
    imtVertical = 4,
    imtHorizontal = 5,
    imtWorkspaceEdit = 6,
    imtWorkspaceDelete = 7,
    imtAddToFavorites = 8,
    imtNewWorkspace = 9,
    imtOpenFileLocation = 10,
};

// What the menu of one entry depends on.
struct TItemMenuFacts
{
    TEntryKind Kind = TEntryKind::Favorite;
    // The entry's path exists / names a folder.
    bool Exists = false;
    bool IsFolder = false;
    // The list's requests for the target window (not the buttons the row shows).
    bool AllowTab = false;
    bool AllowVertical = false;
    bool AllowHorizontal = false;
    // No favourite editor shows.
    bool EditorClosed = true;
    // A recent entry: a favourite with its path exists already.
    bool IsFavoriteAlready = false;
    // A recent entry: its path names a folder or a file.
    bool IsFolderOrFile = false;
    // The folder-menu program's build: no workspace commands.
    bool FolderProgram = false;
};

struct TItemMenuEntry
{
    std::wstring Caption; // "-" for the separator
    int Tag = 0;
    int ImageIndex = -1;
    bool Enabled = true;
};

// The items top to bottom; empty when the entry gets no menu (a command, or a workspace in the
// folder-menu program).
std::vector<TItemMenuEntry> ItemMenuEntries(const TItemMenuFacts &facts);
// The same for a live entry of a list, from its favourite and its list's requests.
std::vector<TItemMenuEntry> FolderItemMenuEntries(TFolderItem *item);
// The hot part the open-in items click with; fbInvalid for the other tags.
TFolderButton ItemMenuHotPart(int tag);

// Rebuilds the lists of type (the main lists, or the recent lists) 10 ms after an entry was dropped on
// container; a container freed meanwhile is left out.
void UpdateContainersAfterDrag(TFolders *container, TContainerType type);

// Where a class-library drag comes from.
enum class TDragFrom
{
    Entry,         // another folder-menu entry
    BreadcrumbBar, // an explorer pane's breadcrumb bar
    TabBar,        // a tab set's tab bar
    Other,
};

// Whether an entry takes a drag over it.
struct TEntryDragFacts
{
    TDragFrom From = TDragFrom::Other;
    bool SourceIsTarget = false;
    TFavoriteType TargetType = ftFavorite;
    int TargetGroupIndex = 0;
    // The dragged entry is a group (an entry source only).
    bool DraggedIsGroup = false;
    // The folder-menu program takes entries only.
    bool FolderProgram = false;
};
bool EntryAcceptsDrag(const TEntryDragFacts &facts);
// A class-library drag source as the lists see it; path is the folder a breadcrumb bar or a tab bar
// carries.
TDragFrom ClassifyDragSource(Ui::TComponent *source, std::wstring &path);
// Whether a list (its empty space) takes a class-library drag.
bool ListAcceptsDrag(TDragFrom from, bool sourceIsList, bool folderProgram);

// An entry dropped onto an entry of a main list, or onto a main list's empty space (no target).
struct TEntryDropFacts
{
    TFavoriteType DraggedType = ftFavorite;
    int DraggedGroupIndex = 0;
    bool HasTarget = false;
    TFavoriteType TargetType = ftFavorite;
    int TargetGroupIndex = 0;
};
struct TEntryDropPlan
{
    // Takes the dragged favourite out of its group first.
    bool LeaveGroup = false;
    // Then puts it into the target's group.
    bool JoinGroup = false;
};
TEntryDropPlan PlanEntryDrop(const TEntryDropFacts &facts);

// The index MoveFavorite gets to put the dragged favourite in the target's place: the target's index
// (-1 for none: the end), one less when the dragged one lies before it (it leaves a gap when taken out).
int DropInsertIndex(int targetIndex, int draggedIndex);

// What an OLE drop answers: a link when the source offers one, else a copy, never a move (the dragged
// items stay where they are), else nothing.
DWORD OleDropEffect(DWORD offered);
// More than this many dropped shell items are confirmed first.
inline constexpr int OleDropAskAbove = 4;
bool OleDropAsks(size_t count);
// A caption taken from a dropped item, without the control characters another program may put in.
std::wstring CleanDroppedCaption(std::wstring_view caption);
