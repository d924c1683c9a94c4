#pragma once
// The recent folders of the menus and the left pane: dialogs, media, pins, the folders open in the
// main program (folder-menu program only) and file-manager windows, in one sorted and cut list.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Collection.h"
#include "Folder/Model/ExternalDialogsRules.h"
#include "Folder/Targets/WinZivuvuru.h"

// What one list is made of, each source in its own order.
struct TRecentSources
{
    std::vector<TRecentFolder> Dialogs; // without the dialog the menu was opened over
    std::vector<TRecentFolder> Media;
    std::vector<TRecentFolder> Pins;
    std::vector<TOpenFolder> OpenFolders; // the main program's, read from its block
    std::vector<TZivuvuruWindow> Windows;
};

// The list at tick now: the sources joined, the window exceptHandle left out, sorted and cut.
std::vector<TRecentFolder> JoinRecentFolders(TRecentSources sources, HWND exceptHandle, DWORD now);

// Reads the main program's open-folders block without ever creating it: a reader that made it would
// leave the main program a block it takes for its own. "Not found" is logged (under logName, or the
// recent list's name) when there is none.
std::vector<TOpenFolder> ReadOpenFoldersBlock(const std::wstring &name, const wchar_t *logName = nullptr);

// The list from the sources as they are now. The main program's open folders join only in the
// folder-menu program, with includeCurrent and after a workspace window of the main program was found.
// The file-manager windows (with includeCurrent) are the kept ones where their worker runs: the list
// never waits for the shell, and a newer read follows it (CurrentFolders::Changed).
std::vector<TRecentFolder> CreateCurrentFoldersSubmenu(bool mainProgramFound, HWND exceptHandle, bool includeCurrent);

// Empties collection and fills it with the recent folders.
void FillRecentFavorites(TFavoriteCollection &collection, bool mainProgramFound, HWND exceptHandle,
                         bool includeCurrent);

namespace MenuRecentTesting
{
// Replaces the tick count the list is sorted at (null: the system's).
void SetTick(std::function<DWORD()> tick);
// Replaces the block's name (empty: the main program's).
void SetBlockName(const std::wstring &name);
} // namespace MenuRecentTesting
