#pragma once
// The decisions of the workspace editor, apart from its window: which names it takes, which icon a
// new workspace gets, and where the desktop shortcut goes.
#include <string>

#include "Zivuvuru/Workspace/WorkspaceList.h"

// The workspace icons are numbered 1 .. WorkspaceIconCount; icon n is image n - 1 of the lists.
constexpr int WorkspaceIconCount = 26;
// Temporary workspaces take the icons below this one.
constexpr int FirstRegularWorkspaceIcon = 9;
// "/w" and the open-workspace request cut names at this length, so a longer one could never be
// opened by its name.
constexpr size_t MaxWorkspaceNameLength = 100;

// The first icon number from 9 up that no workspace of the list has; 0 when every one is taken.
int FirstFreeWorkspaceIcon(const TWorkspaceList *list, int iconCount = WorkspaceIconCount);

// Why the (trimmed) name cannot be given to the workspace ownID; empty when it can. Another
// workspace's name in any case is taken; the workspace's own name in another case is not.
std::wstring WorkspaceNameError(const std::wstring &name, const std::wstring &ownID, const TWorkspaceList *list);

// The folder (with its backslash) and the name without ".lnk" of the shortcut file the user chose;
// a name that does not end in ".lnk" (any case) keeps its whole text and gets ".lnk" appended.
void ShortcutFileParts(const std::wstring &chosen, std::wstring &folder, std::wstring &name);

// The command line of the desktop shortcut that opens the workspace of that name.
std::wstring WorkspaceShortcutArguments(const std::wstring &name);
