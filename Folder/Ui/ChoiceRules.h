#pragma once
// What a choice of a folder-menu entry means, decided apart from the windows so that it is tested
// alone: by the entry's kind, the part chosen and the program the menu serves.
#include <cstdint>
#include <functional>
#include <string>

#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Collection.h"

namespace ChoiceRules
{

enum class TChoiceAction : uint8_t
{
    ShowWorkspaceWindow,       // the main program shows the workspace (the folder-menu program)
    OpenWorkspace,             // the list's own action, with the workspace's ID
    ShowGroupMenu,             // the group's members in a menu beside the entry
    TogglePinOfTarget,         // a command entry: the target's folder is pinned or unpinned
    AddTargetToFavorites,      // a command entry: the favourite editor for the target's folder
    RemoveTargetFromFavorites, // a command entry: asks, then removes the target's folder
    UnknownCommand,            // a command entry of no known kind: logged
    TogglePinOfRecent,         // a recent folder is pinned or unpinned
    OpenFolder,                // the list's own action, in the part chosen
    OpenInTemporaryWorkspace,  // a new temporary workspace window on the folder
    StartFile,                 // the shell starts the file
};

// The menu a choice closes before it acts: the pin part leaves the menu open.
enum class TMenuToClose : uint8_t
{
    None,
    Main,
    Group,
};

struct TChoiceFacts
{
    TFavoriteType Type = ftFavorite;
    TFolderButton Part = fbMain;
    // A command entry's kind: "add", "remove" or "pin".
    std::wstring Command;
    bool FolderProgram = false;
    // The entry belongs to a group's list.
    bool InGroupList = false;
};

struct TChoicePlan
{
    TChoiceAction Action = TChoiceAction::OpenFolder;
    TMenuToClose Close = TMenuToClose::None;
    // A recent dialog folder chosen counts as used by the dialogs.
    bool NoteDialogFolderUsed = false;

    bool operator==(const TChoicePlan &) const = default;
};

// isFolder (whether the entry's path is a folder, which may ask the disk) is asked only for a favourite
// or recent folder chosen outside its pin.
TChoicePlan PlanChoice(const TChoiceFacts &facts, const std::function<bool()> &isFolder);

// What a drag resting on an entry opens, so that the drag can go on into it: a favourite or recent
// folder in the part under the pointer, a group's members in a menu beside the pointer; nothing else.
enum class THoverAction : uint8_t
{
    None,
    OpenFolder,
    ShowGroupMenu,
};

// isFolder is asked only for a favourite or a recent folder.
THoverAction PlanDragHover(TFavoriteType type, const std::function<bool()> &isFolder);

} // namespace ChoiceRules
