#pragma once
// The open file-manager windows kept ready for the folder menu. One worker, for the process's life,
// holds its own apartment and the shell's window list: it reads the list when the list tells of a
// window registered or revoked and when a list made from the snapshot asks for a newer one, and tells
// the main thread when what it read differs. Nothing waits for it: a list is made from the last
// snapshot at once and filled in when the notice comes. Idle, the worker only waits for events.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Folder/Model/ChangeEvent.h"
#include "Folder/Targets/WinZivuvuru.h"

// Where the worker reads the windows from. Every call comes on the worker's thread, in its apartment.
class ICurrentFoldersSource
{
  public:
    virtual ~ICurrentFoldersSource() = default;
    // Makes the list; changed (called on the worker) when the list tells of a window registered or
    // revoked, where it can.
    virtual HRESULT Open(std::function<void()> changed) = 0;
    virtual HRESULT Read(std::vector<TZivuvuruWindow> &windows) = 0;
    // Lets the list and its events go.
    virtual void Close() = 0;
};

namespace CurrentFolders
{

// Starts the worker (main thread; while one runs, nothing). Null: the shell's window list.
void Start(std::unique_ptr<ICurrentFoldersSource> source = nullptr);
// Ends the worker. One held up in the shell is waited for a moment only, then left to end with the
// process.
void Stop();
bool Running();
// The snapshot's windows that are still open, at once, and a newer read asked for behind it (Changed
// tells when it differs). Without a running worker the list is read now.
std::vector<TZivuvuruWindow> Windows();
// The folder of the file-manager window as it is now: a read is asked of the worker and waited for at
// most budget ms, answering the messages other threads send meanwhile; path is "<nopathentered>" when
// the window is not among those read or the read came late. False, path untouched, without a running
// worker.
bool FolderOf(HWND window, DWORD budget, std::wstring &path);
// Raised on the main thread when a newer read differs from the snapshot. A list made from Windows
// while it is raised asks for no further read: it shows that very read.
TChangeEvent &Changed();

} // namespace CurrentFolders

namespace CurrentFoldersTesting
{
// The worker's snapshot as it stands, without asking for a newer read.
std::vector<TZivuvuruWindow> Snapshot();
} // namespace CurrentFoldersTesting
