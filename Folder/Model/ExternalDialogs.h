#pragma once
// The folders of other programs' open and save dialogs. The folder-menu program learns of the dialogs
// from the hook library's notifications; both programs keep the dialogs that exist now and those that
// were closed, and tell each other every change with codes 14, 15 and 16 of the registered message.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Folder/Model/ExternalDialogsRules.h"

// What the hook library reported of a top-level window.
enum TDialogAction
{
    daCreated = 3,
    daDestroyed = 4,
    daActivated = 5,
};

// Actions 3 (created), 4 (destroyed) and 5 (activated: the window is examined once).
void ExternalDialogsHandle(HWND handle, int action, bool secondAttempt);
// Examines the window 250 ms from now (1000 ms on the second attempt).
void ExternalDialogsActivateDelay(HWND handle, bool secondAttempt);
// Records a dialog with its folder; NoDialogWindow() records a folder without a window. With notify the
// other program is told (code 14).
void ExternalDialogsJustAdd(HWND handle, const std::wstring &path, bool notify);
// A dialog reported a new folder.
void ExternalDialogsUpdatePath(HWND handle, const std::wstring &path);
// A recent dialog folder was used again from a menu.
void ExternalDialogsUpdateOpened(const std::wstring &path, bool notify);
// The recent dialog folders (the dialog exceptHandle left out when not 0), unsorted.
std::vector<TRecentFolder> ExternalDialogsGetRecent(HWND exceptHandle);
// RecentsSortAndUniqulize at the current tick count.
void RecentsSortAndUniqulize(std::vector<TRecentFolder> &list);

// The folder recorded for a tracked dialog; empty while the window is not tracked.
std::wstring ExternalDialogsGetPath(HWND handle);
// Whether the tracked dialog's program takes a folder set from inside its process.
bool ExternalDialogsAllowInternalSet(HWND handle);

// Codes 14, 15 and 16 as the other program sent them (the built-in folder services route here).
void ExternalDialogsReceive(WPARAM code, LPARAM lParam);

// What the unit reads of windows, processes and the other program.
class IExternalDialogsSystem
{
  public:
    virtual ~IExternalDialogsSystem() = default;
    virtual DWORD Now() = 0;
    // This program watches other programs' dialogs through the hook library and tells the other
    // program; without, it keeps what the other one tells it and rebuilds its recent lists.
    virtual bool WatchesDialogs() = 0;
    virtual bool WindowExists(HWND handle) = 0;
    virtual DWORD Style(HWND handle) = 0;
    virtual std::wstring ClassName(HWND handle) = 0;
    virtual bool IsDialogWindow(HWND handle, const std::wstring &className) = 0;
    // The dialog's folder as its helper answers, or NoPathEntered.
    virtual std::wstring DialogFolder(HWND handle) = 0;
    // 0 when it cannot be read.
    virtual DWORD ProcessId(HWND handle) = 0;
    virtual std::wstring ProgramPath(DWORD pid) = 0;
    // The programs whose dialogs take a folder set from inside their process, lower-cased.
    virtual std::vector<std::wstring> ProgramList() = 0;
    // Normalises path and gives the caption the menu shows for it.
    virtual void PathAndCaption(std::wstring &path, std::wstring &caption) = 0;
    virtual std::wstring MyComputerName() = 0;
    // Posts the code to the other program; false when it did not arrive.
    virtual bool Send(TPeerCommand code, LPARAM lParam) = 0;
    virtual bool OtherProgramRuns() = 0;
    virtual void CallDelayed(unsigned delayMs, std::function<void()> proc) = 0;
    // The main program's recent-folder lists show the change.
    virtual void RefreshContainers() = 0;
};

namespace ExternalDialogsTesting
{
// Null restores the system.
void SetSystem(IExternalDialogsSystem *system);
// Forgets every tracked window and closed dialog.
void Reset();
size_t TrackedCount();
size_t ClosedCount();
void SetUpdateOpenedHook(std::function<void(const std::wstring &path, bool notify)> hook);
} // namespace ExternalDialogsTesting
