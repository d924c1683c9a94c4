#pragma once
// The decisions behind a pane's copy, move and delete, as plain functions: the names of copies made
// into their own folder, the delete mode from the keys held, the operation flags of both engines and
// the paths that reach the folder menu's recent list.
#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Types.h"

// --- copies into their own folder

// The first free name for a copy of name in its own folder: "a.txt" gives "a - Copy.txt", then
// "a - Copy (2).txt", "a - Copy (3).txt"… A folder keeps its dots in the base ("v1.2" gives
// "v1.2 - Copy"); a file's extension is the text from its last dot, unless that dot starts the name
// (".profile" gives ".profile - Copy"). exists answers for a name in that folder, file or directory.
std::wstring CopyNameInSameFolder(const std::wstring &name, bool isFolder,
                                  const std::function<bool(const std::wstring &name)> &exists);

// --- delete

// Exactly Shift (no Ctrl, no Alt; mouse buttons do not count) deletes for good; every other state,
// Shift+Ctrl included, sends the items to the Recycle Bin. Both engines follow this one rule.
bool DeletesForGood(Ui::TShiftState shift);
// The file-operation engine's flags for a delete: the system's warning before deleting for good, else
// undo (the Recycle Bin).
unsigned EngineDeleteFlags(Ui::TShiftState shift);
// The older shell call's flags for a delete: none when deleting for good (the system asks), else undo.
unsigned FallbackDeleteFlags(Ui::TShiftState shift);

// --- copy and move

// The engine's flags: undo always; a copy or move into the items' own folder renames on collision.
unsigned EngineCopyMoveFlags(bool sameFolder);
// The older shell call's flags: undo, and the name mapping so copies the system renames are found.
// A copy into the items' own folder gives every item its own target name (CopyNameInSameFolder),
// because that call ignores renaming on collision; a move into its own folder renames nothing. Never
// without confirmation: a collision asks, never overwrites.
unsigned FallbackCopyMoveFlags(bool sameFolder, bool isMove = false);

// --- recent list

// The cleaned paths a finished operation adds to the folder menu's recent list: each of them for 1 to
// 3 paths, none for 0 or more than 3 (a large operation would flood the list).
std::vector<std::wstring> RecentPathsToAdd(const std::vector<std::wstring> &paths);
