#pragma once
// Pinned folders: they stay in the recent-folder lists until unpinned. Each program keeps its pins in
// memory (a program starts with none) and tells the other one every pin (code 17) and unpin (code 18),
// so that both lists stay in step while both run.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Folder/Model/ExternalDialogsRules.h"

// A record of the lower-cased path exists.
bool IsPinned(const std::wstring &path);
// Appends a pin; pinning a pinned path adds a second record, so one unpin leaves it pinned. An empty
// caption (and the normalised path) come from the shell. Refresh rebuilds the main program's recent
// lists; the folder-menu program refills its list at every show.
void PinsAdd(const std::wstring &caption, const std::wstring &path, bool notify, bool refresh);
// Pins after resolving a shortcut to a folder (a shortcut to anything else is pinned as the file), and
// records the folder as a recent folder.
void PinPath(const std::wstring &caption, const std::wstring &path, bool notify);
// Removes the first record of the path; a path not pinned is logged and changes nothing.
void PinsRemove(const std::wstring &path, bool notify);
// Appends the pins to a recent-folder list, in the order they were made.
void AppendPins(std::vector<TRecentFolder> &list);
// Codes 17 and 18 as the other program sent them (the built-in folder services route here). The atom
// is read and deleted; one that cannot be read or carries no path is logged and ignored, and so is a
// pin whose path is nothing the folder menu pins (IsPinPathFromOutside): any program can post code 17,
// and the pin's path goes to the shell's parser for its caption and icon.
void PinsReceive(WPARAM code, LPARAM lParam);
// Adds the paths to the folder menu's recent dialog folders when there are 1 to 3 of them (each
// cleaned, notifying QuorvelleFolder with code 14 when notify) and rebuilds the recent lists; 0 or more
// than 3 do nothing.
void AddPathsToRecent(const std::vector<std::wstring> &paths, bool notify);

namespace FolderTesting
{
// Receives every AddPathsToRecent call instead of the folder menu (null: the real one).
void SetAddPathsToRecentHook(std::function<void(const std::vector<std::wstring> &paths, bool notify)> hook);
} // namespace FolderTesting

namespace PinsTesting
{
// Sees every call ("add", "pin", "remove") with its caption and path instead of the pins; null: the
// real pins.
using THook = std::function<void(const std::wstring &call, const std::wstring &caption, const std::wstring &path)>;
void SetHook(THook hook);

// What the pins ask of the shell, the other program and the lists.
class ISystem
{
  public:
    virtual ~ISystem() = default;
    virtual DWORD Now() = 0;
    // The recent lists are rebuilt at each change of the pins (the main program's); without, the menu
    // fills its list at every show.
    virtual bool RecentListsFollowChanges() = 0;
    // Normalises path and gives its caption.
    virtual void PathAndCaption(std::wstring &path, std::wstring &caption) = 0;
    // Whether name is a special folder's ("Libraries", "Desktop"); the shell's answer unless replaced.
    virtual bool IsSpecialFolderName(const std::wstring &name);
    // Posts the code to the other program; false when it did not arrive.
    virtual bool Send(TPeerCommand code, LPARAM lParam) = 0;
    virtual bool OtherProgramRuns() = 0;
    // Records path as a recent folder without a dialog window.
    virtual void RecordRecent(const std::wstring &path, bool notify) = 0;
    // The main program's recent-folder lists are rebuilt.
    virtual void RefreshContainers() = 0;
};
// Null restores the system.
void SetSystem(ISystem *system);
// Forgets every pin.
void Reset();
} // namespace PinsTesting
