#pragma once
// The pane's copy, move and delete on worker threads. Each operation runs through the system's
// file-operation engine on a thread of its own; a progress sink notes which items appeared in (or
// vanished from) the destination pane's folder, and at the end the pane selects the new items or
// focuses the neighbour of the deleted ones, and a few new paths reach the folder menu's recent list.
// Also here: reading shell item lists out of data objects and "Shell IDList Array" blocks.
#include <windows.h>

#include <objidl.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Thread.h"
#include "Platform/Shell/FileOperation.h"
#include "Platform/Shell/IdListArray.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Component.h"
#include "Platform/Ui/Types.h"
#include "Zivuvuru/View/JamExtensions.h"

// In a namespace of their own: the shell's headers name a class FileOperation.
namespace ZivuvuruFileOps
{

using Shl::ReadIDListArray;
using Shl::TIDArray;

class TInvokeFileOperationAsync;

// The pane an operation copies, moves or deletes into, as the operation sees it; the pane implements
// it. The operation's reports reach the pane only while the pane's component lives.
class IFileOperationPane
{
  public:
    // The pane as a component: its liveness decides whether a report still reaches it.
    virtual Ui::TComponent &OperationComponent() = 0;
    // The owner of the system's progress and question windows; null when none.
    virtual HWND OperationWindow() = 0;
    virtual std::wstring Path() = 0;
    virtual TJamSystemShellView *View() const = 0;
    // The pane's newest operation: an earlier one no longer reports to it.
    virtual void RegisterFileOperationThread(TInvokeFileOperationAsync *thread) = 0;
    virtual void FileOperationThreadEnded(TInvokeFileOperationAsync *thread) = 0;
    // The items the operation made, or the row of those it deleted, to select once the list shows them.
    virtual void SelectDelayedItems(const std::vector<Shl::Pidl> &listPidl, TJamOperationType operation, int index,
                                    int expectedCount) = 0;

  protected:
    ~IFileOperationPane() = default;
};

struct TAsyncParams
{
    IFileOperationPane *DestinationZivuvuru = nullptr;
    TJamSystemShellView *DestinationShellView = nullptr;
    TJamOperationType Operation = otCopy;
    TIDArray IDs;
    Shl::Pidl ParentPidl;
    bool EqualPidl = false;
    std::wstring DestinationPath;
    // The destination folder's list, taken when the operation starts: the worker never reads the view.
    Shl::Pidl DestinationPidl;
    int SelectedIndex = -1;
    int InitialCount = 0;
    Ui::TShiftState ShiftState = 0;
};

// Copies, moves or deletes the items selected in sourceView, into the folder of destinationView
// (a delete passes the same view twice). Returns true when a worker took the operation.
bool FileOperation(IFileOperationPane *destinationZivuvuru, TJamSystemShellView *sourceView,
                   TJamSystemShellView *destinationView, Ui::TShiftState shift, TJamOperationType operation);
// The same for the items of a "Shell IDList Array" block of size bytes (paste).
bool FileOperation(IFileOperationPane *destinationZivuvuru, TJamSystemShellView *destinationView,
                   const void *idListArray, size_t size, Ui::TShiftState shift, TJamOperationType operation);

// The absolute lists of the view's selection, read from the selection's data object; empty (logged)
// on failure.
TIDArray GetSelectedIDs(TJamSystemShellView *view);
// The lists of a data object's "Shell IDList Array" block (format 0) or of format, as the shell's
// reader gives them; a data object that offers none is logged. parentPidl is set only on success.
bool GetIDListArrayFromDataObject(IDataObject *dataObject, Shl::Pidl &parentPidl, CLIPFORMAT format, TIDArray &ids);

using TSelectDelayedItemsProc =
    std::function<void(std::vector<Shl::Pidl> &listPidl, std::vector<std::wstring> &listPath,
                       TJamOperationType operation, int index, int expectedCount)>;

// Notes the items an engine reports in the destination folder and decides, at the end, what the pane
// is told.
class TFileOperationProgressSink : public Shl::IFileOpProgress
{
  public:
    TFileOperationProgressSink(IShellItem *destinationFolder, const std::wstring &destinationPath, int selectedIndex,
                               int initialCount, int count, TJamOperationType operation,
                               TSelectDelayedItemsProc selectDelayedItemsProc);
    ~TFileOperationProgressSink() override;
    void Started() override;
    void ItemCreated(IShellItem *destinationFolder, IShellItem *newItem, const std::wstring &newName) override;
    void ItemDeleted(IShellItem *item) override;
    void Finished(bool aborted, bool abortKnown) override;

    // Relative to the destination folder: the created or deleted items noted so far.
    std::vector<Shl::Pidl> ListPidl;
    std::vector<std::wstring> ListPathes;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class TInvokeFileOperationAsync : public Rtl::Thread
{
  public:
    // Takes the parameters, registers with the destination pane (which cuts off its earlier thread)
    // and starts at once; the thread frees itself when it ends.
    explicit TInvokeFileOperationAsync(TAsyncParams params);
    ~TInvokeFileOperationAsync() override;

    // The thread may still report to its pane. Main thread only.
    bool IsZivuvuruRequireUpdate = false;

  protected:
    void Execute() override;

  private:
    void FileOperation();
    void SelectDelayedItems(std::vector<Shl::Pidl> &listPidl, std::vector<std::wstring> &listPath,
                            TJamOperationType operation, int index, int expectedCount);
    TAsyncParams AsyncParams;
    // The destination pane and view, resolved only on the main thread (null once they are gone).
    IFileOperationPane *Pane() const
    {
        return PaneComponent ? PaneFace : nullptr;
    }
    Ui::ComponentRef<Ui::TComponent> PaneComponent;
    IFileOperationPane *PaneFace = nullptr;
    Ui::ComponentRef<TJamSystemShellView> View;
    // The owner of the system's progress and question windows.
    HWND Owner = nullptr;

    friend void CutOffFileOperationThread(TInvokeFileOperationAsync *thread);
    friend bool FileOperationThreadTargets(TInvokeFileOperationAsync *thread, PCIDLIST_ABSOLUTE folder);
};

// Clears the thread's IsZivuvuruRequireUpdate when it still runs (a pane's registration may outlive
// its thread). Main thread only.
void CutOffFileOperationThread(TInvokeFileOperationAsync *thread);
// The running thread's destination is folder. Main thread only.
bool FileOperationThreadTargets(TInvokeFileOperationAsync *thread, PCIDLIST_ABSOLUTE folder);

// The number of operation threads still running.
int RunningFileOperations();
// Waits until every operation thread has ended (shutdown, once the windows are gone: their work
// completes, their reports are dropped).
void WaitForFileOperations();

} // namespace ZivuvuruFileOps

namespace FileOperationTesting
{
// The engine the workers use (null: the real one).
void SetEngineFactory(std::function<std::unique_ptr<Shl::IFileOpEngine>()> factory);
} // namespace FileOperationTesting
