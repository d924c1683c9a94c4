#pragma once
// The system file manager's open windows and their folders, read from the shell's window list, and the
// path of a shell item identifier list.
#include <windows.h>

#include <shtypes.h>

#include <functional>
#include <string>
#include <vector>

// No browser object is kept: the list is read on a worker thread, and its objects belong to that
// thread's apartment.
// Only declared: the shell's dispatch headers name a type "Folder", which the folder menu's namespace is.
struct IShellWindows;

struct TZivuvuruWindow
{
    std::wstring Path;
    std::wstring Caption;
    HWND Handle = nullptr;
    std::wstring FolderType;
};

// The open file-manager windows (only the one of handle when it is not 0). The shell's list is read on a
// worker thread; when it does not answer within 500 ms the result is empty. The caller's thread keeps
// answering messages sent to it meanwhile.
std::vector<TZivuvuruWindow> GetZivuvuruWindows(HWND handle);
// The shell's window list, made in the calling thread's apartment (COM started there); the failure is
// logged and returned.
HRESULT CreateZivuvuruWindowList(IShellWindows **list);
// The open file-manager windows of list (only the one of handle when it is not 0), in the list's order.
// A window that cannot be read is left out; a failure of the list itself is returned, with no windows.
HRESULT ReadZivuvuruWindowList(IShellWindows *list, HWND handle, std::vector<TZivuvuruWindow> &windows);
// The folder of the file-manager window; "<nopathentered>" when it is not known. Read on the kept
// worker of the open windows while it runs (CurrentFolders), else on a worker of its own.
void GetZivuvuruPath(HWND window, std::wstring &path);
// Waits at most budget ms for event, answering the messages other threads send to this one (a window
// of ours asked by another program) but dispatching nothing posted, so no handler of the caller runs
// in between. False when the time ran out.
bool WaitAnsweringSent(HANDLE event, DWORD budget);

// The file-system path of an absolute item identifier list; for an item without one, its desktop
// parsing name (empty when that fails too). Never throws.
std::wstring GetPathFromIDList(PCIDLIST_ABSOLUTE pidl);

namespace WinZivuvuruTesting
{
// Makes the shell's window list in the calling thread's apartment; null restores the system's.
using ShellWindowsFactory = std::function<HRESULT(IShellWindows **windows)>;
void SetShellWindowsFactory(ShellWindowsFactory factory);
// How long the caller waits for the worker.
inline constexpr DWORD Budget = 500;
} // namespace WinZivuvuruTesting
