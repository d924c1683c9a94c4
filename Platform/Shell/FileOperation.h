#pragma once
// Copy, move and delete of shell items through the system's file-operation engine. Two engines stand
// behind one interface: the file-operation object (IFileOperation) with a progress sink, and the older
// shell call (SHFileOperationW) when the object cannot be created or a call of it fails. Both run on
// the calling thread (a worker in a single-threaded apartment) and report every item they created or
// deleted, then the end, to one progress interface.
#include <windows.h>

#include <shobjidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/Pidl.h"

namespace Shl
{

enum class FileOpKind
{
    Copy,
    Move,
    Delete,
};

struct FileOpRequest
{
    FileOpKind kind = FileOpKind::Copy;
    // Absolute lists of the source items (not owned: they outlive the run).
    std::vector<PCIDLIST_ABSOLUTE> items;
    // The destination folder of a copy or move (not owned).
    PCIDLIST_ABSOLUTE destination = nullptr;
    // The items come from the destination folder: copies are named "a - Copy.txt" and the like.
    bool sameFolder = false;
    // Delete: for good, with the system's warning; otherwise to the Recycle Bin.
    bool deleteForGood = false;
    // The owner of the system's progress and question windows (may be null).
    HWND owner = nullptr;
};

// What an engine reports while it runs, on its own thread.
class IFileOpProgress
{
  public:
    virtual ~IFileOpProgress() = default;
    virtual void Started() = 0;
    // A copy or move created newItem (named newName) in destinationFolder.
    virtual void ItemCreated(IShellItem *destinationFolder, IShellItem *newItem, const std::wstring &newName) = 0;
    // A delete removed item (its shell item from before the delete).
    virtual void ItemDeleted(IShellItem *item) = 0;
    // The run is over. aborted: the user cancelled some part (abortKnown false: the engine cannot tell).
    virtual void Finished(bool aborted, bool abortKnown) = 0;
};

struct FileOpResult
{
    HRESULT hr = S_OK;
    // The failing step for the log ("SHCreateShellItemArrayFromIDLists failed", "Advise failed",
    // "SHCreateItemFromIDList failed", "CopyItems failed", "PerformOperations failed", ...); empty when
    // the run succeeded or only the user cancelled.
    std::wstring failure;
    // Steps that failed but did not stop the run ("SetOperationFlags failed").
    std::vector<std::wstring> warnings;
    bool aborted = false;
    // The older shell call carried the run.
    bool usedFallback = false;
};

class IFileOpEngine
{
  public:
    virtual ~IFileOpEngine() = default;
    // Runs the whole operation and returns when it is over; Finished is reported before it returns
    // whenever Started was.
    virtual FileOpResult Run(const FileOpRequest &request, IFileOpProgress &progress) = 0;
};

// The file-operation object, falling back to the older shell call when the object cannot be made or
// one of its calls fails before any work was done.
std::unique_ptr<IFileOpEngine> NewFileOpEngine();
// The older shell call alone: copies into their own folder get their names here ("a - Copy.txt") and
// travel with FOF_MULTIDESTFILES; the system's renames are read from its name mappings; a collision
// always asks, never overwrites unasked.
std::unique_ptr<IFileOpEngine> NewShellCallEngine();

// The older shell call's flags for a copy or move: undo and the name mappings always; a copy into
// its own folder names each target itself (FOF_MULTIDESTFILES); a move into its own folder renames
// nothing. Never FOF_NOCONFIRMATION: a collision asks.
DWORD ShellCallCopyMoveFlags(FileOpKind kind, bool sameFolder);

// The name a copy of name gets in its own folder: "a.txt" gives "a - Copy.txt", then
// "a - Copy (2).txt"… A folder keeps its dots in the base; a leading dot starts no extension. exists
// answers for a name in that folder. The pane's naming rule, kept here so the shell call can name
// its copies.
std::wstring OwnFolderCopyName(const std::wstring &name, bool isFolder,
                               const std::function<bool(const std::wstring &name)> &exists);

namespace FileOperationTesting
{
// Stands in for SHCreateItemFromIDList, which the system never lets fail on a list it could read a
// path from; null restores the system's.
void SetItemFromIdListHook(std::function<HRESULT(PCIDLIST_ABSOLUTE idList, IShellItem **item)> hook);
} // namespace FileOperationTesting

} // namespace Shl
