#include "Zivuvuru/Shell/FileOperation.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Folder/Model/Pins.h"
#include "Folder/Targets/WinZivuvuru.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Component.h"
#include "Platform/Ui/DataObject.h"
#include "Zivuvuru/View/FileOperationRules.h"

namespace
{

constexpr wchar_t Tag[] = L"FileOperation";
constexpr wchar_t SinkSelectTag[] = L"TFileOperationProgressSink.SelectItem";
constexpr wchar_t SinkDeleteTag[] = L"TFileOperationProgressSink.PostDeleteItem";
constexpr wchar_t SinkFinishTag[] = L"TFileOperationProgressSink.FinishOperations";
constexpr wchar_t ExecuteTag[] = L"TInvokeFileOperationAsync.Execute";
// More new items than this are left unselected: selecting them would take longer than it helps.
constexpr size_t MaxItemsToSelect = 50;
// Only a few paths are kept for the recent list, which takes 3 at most.
constexpr size_t MaxPathsKept = 5;

std::function<std::unique_ptr<Shl::IFileOpEngine>()> &EngineFactory()
{
    static std::function<std::unique_ptr<Shl::IFileOpEngine>()> factory;
    return factory;
}

// The threads alive, so the pane's stale registration of a thread that has gone is never followed.
// The threads delete themselves on their own thread; the flag they carry is written on the main
// thread under the same lock.
std::mutex threadsMutex;
std::set<ZivuvuruFileOps::TInvokeFileOperationAsync *> liveThreads;
HANDLE AllEndedEvent()
{
    // Manual reset, set while no thread runs.
    static HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    return event;
}

// The item a shell item stands for is a child of folder (both compared as shell items, which
// spares the case and spelling of their paths).
bool IsChildOf(IShellItem *item, IShellItem *folder, IShellItem *knownParent)
{
    if (!item || !folder)
        return false;
    Rtl::ComPtr<IShellItem> parent;
    if (knownParent)
    {
        knownParent->AddRef();
        parent = Rtl::ComPtr<IShellItem>(knownParent);
    }
    else if (FAILED(item->GetParent(parent.Put())) || !parent)
        return false;
    int order = 1;
    return SUCCEEDED(folder->Compare(parent.Get(), SICHINT_CANONICAL, &order)) && order == 0;
}

// The last element of the item's list, as a list of its own (relative to its folder).
Shl::Pidl LastElementOf(IShellItem *item, const wchar_t *tag)
{
    PIDLIST_ABSOLUTE full = nullptr;
    HRESULT hr = SHGetIDListFromObject(item, &full);
    if (FAILED(hr) || !full)
    {
        XLog::Error(tag, L"SHGetIDListFromObject", XLog::HResultText(hr));
        return {};
    }
    Shl::Pidl owner(full);
    return Shl::Pidl(reinterpret_cast<PIDLIST_ABSOLUTE>(ILClone(ILFindLastID(full))));
}

} // namespace

namespace ZivuvuruFileOps
{

// --- reading item lists

bool GetIDListArrayFromDataObject(IDataObject *dataObject, Shl::Pidl &parentPidl, CLIPFORMAT format, TIDArray &ids)
{
    Shl::TIdListReadFailure failure;
    if (Shl::GetIDListArrayFromDataObject(dataObject, parentPidl, format, ids, failure))
        return true;
    if (failure.Step)
        XLog::Error(L"GetIDListArrayFromDataObject", failure.Step, XLog::HResultText(failure.Result),
                    failure.LastError);
    return false;
}

TIDArray GetSelectedIDs(TJamSystemShellView *view)
{
    TIDArray ids;
    Shl::Pidl parent;
    IShellView *shellView = view ? view->ShellView() : nullptr;
    Rtl::ComPtr<IDataObject> data;
    HRESULT hr = shellView ? shellView->GetItemObject(SVGIO_SELECTION, IID_IDataObject, data.PutVoid()) : E_POINTER;
    if (FAILED(hr) || !data)
    {
        XLog::Error(Tag, L"GetItemObject failed", XLog::HResultText(hr), GetLastError());
        return ids;
    }
    GetIDListArrayFromDataObject(data.Get(), parent, 0, ids);
    return ids;
}

// --- the progress sink

struct TFileOperationProgressSink::Impl
{
    Rtl::ComPtr<IShellItem> destinationFolder;
    std::wstring destinationPath;
    int selectedIndex = -1;
    int initialCount = 0;
    int count = 0;
    TJamOperationType operation = otCopy;
    TSelectDelayedItemsProc report;
};

TFileOperationProgressSink::TFileOperationProgressSink(IShellItem *destinationFolder,
                                                       const std::wstring &destinationPath, int selectedIndex,
                                                       int initialCount, int count, TJamOperationType operation,
                                                       TSelectDelayedItemsProc selectDelayedItemsProc)
    : impl_(std::make_unique<Impl>())
{
    if (destinationFolder)
    {
        destinationFolder->AddRef();
        impl_->destinationFolder = Rtl::ComPtr<IShellItem>(destinationFolder);
    }
    impl_->destinationPath = destinationPath;
    impl_->selectedIndex = selectedIndex;
    impl_->initialCount = initialCount;
    impl_->count = count;
    impl_->operation = operation;
    impl_->report = std::move(selectDelayedItemsProc);
}

TFileOperationProgressSink::~TFileOperationProgressSink() = default;

void TFileOperationProgressSink::Started()
{
    ListPidl.clear();
    ListPathes.clear();
}

void TFileOperationProgressSink::ItemCreated(IShellItem *destinationFolder, IShellItem *newItem,
                                             const std::wstring &newName)
{
    if (newName.empty() || !newItem)
        return;
    // Items that land elsewhere, such as the contents of a copied folder, are not the pane's.
    if (!IsChildOf(newItem, impl_->destinationFolder.Get(), destinationFolder))
        return;
    Shl::Pidl last = LastElementOf(newItem, SinkSelectTag);
    if (!last)
        return;
    ListPidl.push_back(std::move(last));
    if (ListPathes.size() < MaxPathsKept)
    {
        PIDLIST_ABSOLUTE full = nullptr;
        if (SUCCEEDED(SHGetIDListFromObject(newItem, &full)) && full)
        {
            Shl::Pidl owner(full);
            ListPathes.push_back(GetPathFromIDList(full));
        }
    }
}

void TFileOperationProgressSink::ItemDeleted(IShellItem *item)
{
    if (impl_->operation != otDelete || !item)
        return;
    if (!IsChildOf(item, impl_->destinationFolder.Get(), nullptr))
        return;
    if (Shl::Pidl last = LastElementOf(item, SinkDeleteTag))
        ListPidl.push_back(std::move(last));
}

void TFileOperationProgressSink::Finished(bool aborted, bool abortKnown)
{
    const size_t n = ListPidl.size();
    const bool userCancelled = aborted && abortKnown;
    const std::wstring counts = Rtl::IntToStr(impl_->count) + L" vs " + Rtl::IntToStr(static_cast<long long>(n));
    switch (impl_->operation)
    {
    case otCopy:
    case otMove:
        if (static_cast<int>(n) != impl_->count && !userCancelled)
            XLog::Error(SinkFinishTag, L"Count incorrect 1", counts);
        if (n >= 1 && n <= MaxItemsToSelect && impl_->report)
            impl_->report(ListPidl, ListPathes, impl_->operation, -1, impl_->initialCount + static_cast<int>(n));
        break;
    case otDelete:
        if (static_cast<int>(n) != impl_->count)
        {
            if (!userCancelled)
                XLog::Error(SinkFinishTag, L"Count incorrect 2", counts);
        }
        else if (n > 0 && impl_->report)
            impl_->report(ListPidl, ListPathes, impl_->operation, impl_->selectedIndex,
                          impl_->initialCount - static_cast<int>(n));
        break;
    default:
        break;
    }
    ListPidl.clear();
    ListPathes.clear();
}

// --- the worker

TInvokeFileOperationAsync::TInvokeFileOperationAsync(TAsyncParams params) : AsyncParams(std::move(params))
{
    // The worker never follows these pointers: it keeps weak references the main thread resolves.
    PaneFace = AsyncParams.DestinationZivuvuru;
    PaneComponent = PaneFace ? &PaneFace->OperationComponent() : nullptr;
    View = AsyncParams.DestinationShellView;
    if (PaneFace)
        Owner = PaneFace->OperationWindow();
    {
        std::lock_guard<std::mutex> g(threadsMutex);
        liveThreads.insert(this);
        ResetEvent(AllEndedEvent());
    }
    if (AsyncParams.DestinationZivuvuru)
        AsyncParams.DestinationZivuvuru->RegisterFileOperationThread(this);
    SetFreeOnTerminate(true);
    IsZivuvuruRequireUpdate = true;
    Start();
}

TInvokeFileOperationAsync::~TInvokeFileOperationAsync()
{
    std::lock_guard<std::mutex> g(threadsMutex);
    liveThreads.erase(this);
    if (liveThreads.empty())
        SetEvent(AllEndedEvent());
}

void TInvokeFileOperationAsync::Execute()
{
    try
    {
        Rtl::ComApartment apartment;
        FileOperation();
        Rtl::Synchronize([this] {
            IFileOperationPane *pane = Pane();
            if (IsZivuvuruRequireUpdate && pane)
                pane->FileOperationThreadEnded(this);
        });
    }
    catch (...)
    {
        if (Terminated() || IsProgramTerminated || Rtl::ShutdownBegun())
            return;
        XLog::Error(ExecuteTag, L"Common error", Rtl::ExceptionMessage(std::current_exception()), GetLastError());
    }
}

void TInvokeFileOperationAsync::FileOperation()
{
    TAsyncParams &p = AsyncParams;
    if (p.IDs.empty())
    {
        XLog::Error(Tag, L"No IDs");
        return;
    }
    Shl::FileOpRequest request;
    switch (p.Operation)
    {
    case otCopy:
        request.kind = Shl::FileOpKind::Copy;
        break;
    case otMove:
        request.kind = Shl::FileOpKind::Move;
        break;
    case otDelete:
        request.kind = Shl::FileOpKind::Delete;
        break;
    default:
        XLog::Error(Tag, L"Wrong Operation");
        return;
    }
    for (const Shl::Pidl &id : p.IDs)
        request.items.push_back(id.Get());
    request.destination = p.DestinationPidl.Get();
    request.sameFolder = p.EqualPidl;
    request.deleteForGood = DeletesForGood(p.ShiftState);
    request.owner = Owner;

    Rtl::ComPtr<IShellItem> destinationFolder;
    HRESULT hr = SHCreateItemFromIDList(p.DestinationPidl.Get(), IID_IShellItem, destinationFolder.PutVoid());
    if (FAILED(hr))
    {
        XLog::Error(Tag, L"SHCreateItemFromIDList failed", XLog::HResultText(hr), GetLastError());
        return;
    }
    TFileOperationProgressSink sink(destinationFolder.Get(), p.DestinationPath, p.SelectedIndex, p.InitialCount,
                                    static_cast<int>(p.IDs.size()), p.Operation,
                                    [this](std::vector<Shl::Pidl> &listPidl, std::vector<std::wstring> &listPath,
                                           TJamOperationType operation, int index, int expectedCount) {
                                        SelectDelayedItems(listPidl, listPath, operation, index, expectedCount);
                                    });

    std::unique_ptr<Shl::IFileOpEngine> engine = EngineFactory() ? EngineFactory()() : Shl::NewFileOpEngine();
    if (!engine)
        return;
    Shl::FileOpResult result = engine->Run(request, sink);
    for (const std::wstring &warning : result.warnings)
        XLog::Error(Tag, warning);
    if (!result.failure.empty())
        XLog::Error(Tag, result.failure, XLog::HResultText(result.hr));
}

void TInvokeFileOperationAsync::SelectDelayedItems(std::vector<Shl::Pidl> &listPidl,
                                                   std::vector<std::wstring> &listPath, TJamOperationType operation,
                                                   int index, int expectedCount)
{
    // Once shutdown has begun nothing is handed over: the windows are going or gone.
    Rtl::Synchronize([&] {
        IFileOperationPane *pane = Pane();
        TJamSystemShellView *view = View.Get();
        if (IsZivuvuruRequireUpdate && pane && view && pane->View() == view && !pane->OperationComponent().Destroying())
        {
            // The view may have missed the change (some systems keep a deleted row): one smart
            // refresh lets the selection step see the count it waits for. Rows the view added for
            // our copies on its own hold only what the system's notice told it (on some systems no
            // size and no date) and stand where they were added: the refresh lists them as the
            // folder has them, in their sorted place.
            if (operation != otDelete || view->ItemCount() == AsyncParams.InitialCount)
            {
                auto alive = pane->OperationComponent().AliveToken();
                view->Refresh(Shl::TRefreshLevel::rfSmart);
                if (!*alive)
                    pane = nullptr;
            }
            if (pane && pane->View())
            {
                pane->View()->SelectNone();
                pane->SelectDelayedItems(listPidl, operation, index, expectedCount);
            }
        }
        AddPathsToRecent(listPath, true);
    });
}

// --- starting an operation

namespace
{

// Fills the rest of the parameters from the destination view and hands them to a new worker.
bool StartOperation(IFileOperationPane *pane, TJamSystemShellView *view, TJamOperationType operation, TIDArray ids,
                    Shl::Pidl parent, Ui::TShiftState shift)
{
    if (ids.empty())
    {
        XLog::Error(Tag, L"No IDs");
        return false;
    }
    if (!view->IdList())
    {
        XLog::Error(Tag, L"No destination");
        return false;
    }
    TAsyncParams params;
    params.DestinationZivuvuru = pane;
    params.DestinationShellView = view;
    params.Operation = operation;
    params.IDs = std::move(ids);
    params.EqualPidl = parent && Shl::IdListsEqual(parent.Get(), view->IdList());
    params.ParentPidl = std::move(parent);
    params.ShiftState = shift;
    params.DestinationPath = pane->Path();
    params.DestinationPidl = Shl::Pidl::Copy(view->IdList());

    int selected = -1;
    HWND list = view->ListViewHandle();
    LVITEMINDEX start{-1, -1};
    if (list && SendMessageW(list, LVM_GETNEXTITEMINDEX, reinterpret_cast<WPARAM>(&start), LVNI_SELECTED))
        selected = start.iItem;
    else
    {
        selected = view->SelectedIndex();
        if (selected != -1)
        {
            if (view->SelCount() == 0)
                selected = -1;
            else
                XLog::Error(Tag, L"ListView_GetNextItemIndex fail", {}, GetLastError());
        }
    }
    params.SelectedIndex = selected;
    params.InitialCount = view->ItemCount();

    // The thread frees itself when it ends.
    new TInvokeFileOperationAsync(std::move(params));
    return true;
}

} // namespace

bool FileOperation(IFileOperationPane *destinationZivuvuru, TJamSystemShellView *sourceView,
                   TJamSystemShellView *destinationView, Ui::TShiftState shift, TJamOperationType operation)
{
    try
    {
        if (!destinationZivuvuru || !sourceView || !destinationView)
            return false;
        if (sourceView->SelCount() == 0)
        {
            XLog::Error(Tag, L"Nothing selected");
            return false;
        }
        IShellView *shellView = sourceView->ShellView();
        Rtl::ComPtr<IDataObject> data;
        HRESULT hr = shellView ? shellView->GetItemObject(SVGIO_SELECTION, IID_IDataObject, data.PutVoid()) : E_POINTER;
        if (FAILED(hr) || !data)
        {
            XLog::Error(Tag, L"GetItemObject failed", XLog::HResultText(hr), GetLastError());
            return false;
        }
        Shl::Pidl parent;
        TIDArray ids;
        GetIDListArrayFromDataObject(data.Get(), parent, 0, ids);
        return StartOperation(destinationZivuvuru, destinationView, operation, std::move(ids), std::move(parent),
                              shift);
    }
    catch (...)
    {
        XLog::Error(Tag, Rtl::ExceptionMessage(std::current_exception()));
        return false;
    }
}

bool FileOperation(IFileOperationPane *destinationZivuvuru, TJamSystemShellView *destinationView,
                   const void *idListArray, size_t size, Ui::TShiftState shift, TJamOperationType operation)
{
    try
    {
        if (!destinationZivuvuru || !destinationView)
            return false;
        if (!idListArray)
        {
            XLog::Error(Tag, L"not Assigned(IDA)");
            return false;
        }
        Shl::Pidl parent;
        TIDArray ids;
        if (!ReadIDListArray(idListArray, size, parent, ids))
        {
            XLog::Error(Tag, L"No IDs");
            return false;
        }
        return StartOperation(destinationZivuvuru, destinationView, operation, std::move(ids), std::move(parent),
                              shift);
    }
    catch (...)
    {
        XLog::Error(Tag, Rtl::ExceptionMessage(std::current_exception()));
        return false;
    }
}

// --- the running workers

int RunningFileOperations()
{
    std::lock_guard<std::mutex> g(threadsMutex);
    return static_cast<int>(liveThreads.size());
}

void WaitForFileOperations()
{
    HANDLE allEnded = AllEndedEvent();
    for (;;)
    {
        const bool mainThread = Rtl::IsMainThread();
        const DWORD woke = mainThread ? MsgWaitForMultipleObjects(1, &allEnded, FALSE, 20, QS_SENDMESSAGE)
                                      : WaitForSingleObject(allEnded, 20);
        if (woke == WAIT_OBJECT_0)
            return;
        if (!mainThread)
            continue;
        // A worker's system dialog sends to its owner on this thread (it disables and activates it)
        // and waits for the answer: sent messages are answered here, nothing posted is dispatched.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        // Before shutdown a worker may wait for the main thread to take its report.
        if (!Rtl::ShutdownBegun())
            Rtl::CheckSynchronize();
    }
}

void CutOffFileOperationThread(TInvokeFileOperationAsync *thread)
{
    if (!thread)
        return;
    std::lock_guard<std::mutex> g(threadsMutex);
    if (liveThreads.count(thread))
        thread->IsZivuvuruRequireUpdate = false;
}

bool FileOperationThreadTargets(TInvokeFileOperationAsync *thread, PCIDLIST_ABSOLUTE folder)
{
    if (!thread || !folder)
        return false;
    std::lock_guard<std::mutex> g(threadsMutex);
    return liveThreads.count(thread) && thread->AsyncParams.DestinationPidl &&
           Shl::IdListsEqual(thread->AsyncParams.DestinationPidl.Get(), folder);
}

} // namespace ZivuvuruFileOps

namespace FileOperationTesting
{
void SetEngineFactory(std::function<std::unique_ptr<Shl::IFileOpEngine>()> factory)
{
    EngineFactory() = std::move(factory);
}
} // namespace FileOperationTesting
