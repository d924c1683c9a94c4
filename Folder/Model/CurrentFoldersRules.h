#pragma once
// What the worker that keeps the open file-manager windows ready decides: what follows a read of the
// shell's window list, whether a newer read is news to the main thread, and which windows of a snapshot
// a list made later still shows.
#include <windows.h>

#include <functional>
#include <vector>

#include "Folder/Targets/WinZivuvuru.h"

namespace CurrentFoldersRules
{

enum class TAfterRead
{
    Publish,   // the windows read become the snapshot
    Reopen,    // the list went with the shell that served it: made anew and read once more
    Drop,      // gone again: no windows, and the list is made anew at the next request
    NoWindows, // the list answers but cannot be read: no windows, the list is kept
};

// The shell that served the list is gone (ended, or restarted with a list of its own).
bool ListGone(HRESULT hr);
// After a read that returned hr; reopened: the list was made anew for this read already.
TAfterRead AfterRead(HRESULT hr, bool reopened);
// Whether a newer read changes what a list shows: the windows, their order, folders and names.
bool Differs(const std::vector<TZivuvuruWindow> &shown, const std::vector<TZivuvuruWindow> &read);
// The snapshot's windows as a list made now shows them: a window closed since is left out.
std::vector<TZivuvuruWindow> StillOpen(std::vector<TZivuvuruWindow> windows, const std::function<bool(HWND)> &isWindow);

} // namespace CurrentFoldersRules
