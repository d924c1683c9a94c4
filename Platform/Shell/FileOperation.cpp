#include "Platform/Shell/FileOperation.h"

#include <shellapi.h>
#include <shlobj.h>

#include <exception>
#include <functional>
#include <set>
#include <utility>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"

namespace Shl
{

namespace
{

// The engine's flags; the pane's rules name the same values (Platform cannot reach them).
constexpr DWORD EngineCopyMoveFlags(bool sameFolder)
{
    return FOF_ALLOWUNDO | (sameFolder ? FOF_RENAMEONCOLLISION : 0u);
}
constexpr DWORD EngineDeleteFlags(bool deleteForGood)
{
    return deleteForGood ? FOF_WANTNUKEWARNING : FOF_ALLOWUNDO;
}

// The copy engine's "the user chose to skip this item" success code: nothing was deleted.
constexpr HRESULT CopyEngineSkipped = 0x0027000B;

std::function<HRESULT(PCIDLIST_ABSOLUTE, IShellItem **)> itemFromIdListHook;

HRESULT ItemFromIdList(PCIDLIST_ABSOLUTE pidl, Rtl::ComPtr<IShellItem> &item)
{
    if (itemFromIdListHook)
        return itemFromIdListHook(pidl, item.Put());
    return SHCreateItemFromIDList(pidl, __uuidof(IShellItem), item.PutVoid());
}

// Started before anything else and Finished once at the end, whatever order the engine reports in.
class TPairedProgress : public IFileOpProgress
{
  public:
    explicit TPairedProgress(IFileOpProgress &inner) : inner_(inner)
    {
    }
    void Started() override
    {
        if (started_)
            return;
        started_ = true;
        inner_.Started();
    }
    void ItemCreated(IShellItem *destinationFolder, IShellItem *newItem, const std::wstring &newName) override
    {
        Started();
        if (!finished_)
            inner_.ItemCreated(destinationFolder, newItem, newName);
    }
    void ItemDeleted(IShellItem *item) override
    {
        Started();
        if (!finished_)
            inner_.ItemDeleted(item);
    }
    void Finished(bool aborted, bool abortKnown) override
    {
        Started();
        if (finished_)
            return;
        finished_ = true;
        inner_.Finished(aborted, abortKnown);
    }
    bool WasStarted() const
    {
        return started_;
    }

  private:
    IFileOpProgress &inner_;
    bool started_ = false;
    bool finished_ = false;
};

// --- the file-operation object

class TProgressSink final : public IFileOperationProgressSink
{
  public:
    TProgressSink(TPairedProgress &progress, IFileOperation *operation, bool isDelete)
        : progress_(&progress), operation_(operation), isDelete_(isDelete)
    {
    }

    // The run is over: later calls (the object may keep the sink a while) report nothing.
    void Detach()
    {
        progress_ = nullptr;
        operation_ = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(IFileOperationProgressSink)))
        {
            *ppv = static_cast<IFileOperationProgressSink *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return InterlockedIncrement(&refs_);
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG refs = InterlockedDecrement(&refs_);
        if (refs == 0)
            delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE StartOperations() override
    {
        return Guarded([&] { progress_->Started(); });
    }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override
    {
        Guarded([&] {
            BOOL aborted = FALSE;
            const bool known = operation_ && SUCCEEDED(operation_->GetAnyOperationsAborted(&aborted));
            progress_->Finished(known && aborted, known);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem *, IShellItem *destinationFolder, LPCWSTR newName,
                                           HRESULT hr, IShellItem *newItem) override
    {
        return Created(destinationFolder, newName, hr, newItem);
    }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem *, IShellItem *destinationFolder, LPCWSTR newName,
                                           HRESULT hr, IShellItem *newItem) override
    {
        return Created(destinationFolder, newName, hr, newItem);
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem *item, HRESULT hr, IShellItem *) override
    {
        if (!isDelete_ || FAILED(hr) || hr == CopyEngineSkipped || !item)
            return S_OK;
        return Guarded([&] { progress_->ItemDeleted(item); });
    }

    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem *, LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem *, LPCWSTR, HRESULT, IShellItem *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD, IShellItem *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem *, LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem *, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ResetTimer() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PauseTimer() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override
    {
        return S_OK;
    }

  private:
    ~TProgressSink() = default;

    HRESULT Created(IShellItem *destinationFolder, LPCWSTR newName, HRESULT hr, IShellItem *newItem)
    {
        if (FAILED(hr) || !newItem)
            return S_OK;
        return Guarded([&] { progress_->ItemCreated(destinationFolder, newItem, newName ? newName : L""); });
    }

    // No exception leaves a COM method: it goes to the thread's exception hook.
    template <class F> HRESULT Guarded(F &&f)
    {
        if (!progress_)
            return S_OK;
        try
        {
            f();
            return S_OK;
        }
        catch (...)
        {
            Rtl::HandleThreadException(std::current_exception());
            return E_UNEXPECTED;
        }
    }

    LONG refs_ = 1;
    TPairedProgress *progress_;
    IFileOperation *operation_;
    bool isDelete_;
};

// --- the older shell call

struct TFileState
{
    bool exists = false;
    ULONGLONG size = 0;
    FILETIME written{};
    // Any write, rename or attribute change moves it: an overwrite with an equal copy (same size, and
    // the copy keeps the source's write time) still shows.
    LARGE_INTEGER changed{};
};

TFileState StateOf(const std::wstring &path)
{
    TFileState state;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return state;
    state.exists = true;
    state.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state.written = data.ftLastWriteTime;
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
        FILE_BASIC_INFO basic{};
        if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
            state.changed = basic.ChangeTime;
        CloseHandle(file);
    }
    return state;
}

bool SameState(const TFileState &before, const TFileState &after)
{
    return before.exists == after.exists && before.size == after.size &&
           CompareFileTime(&before.written, &after.written) == 0 && before.changed.QuadPart == after.changed.QuadPart;
}

bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring PathOf(PCIDLIST_ABSOLUTE pidl)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!pidl || !SHGetPathFromIDListW(pidl, buffer))
        return {};
    return buffer;
}

std::wstring NameOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The double-NUL-ended list the shell call reads.
std::wstring PathList(const std::vector<std::wstring> &paths)
{
    std::wstring list;
    for (const std::wstring &path : paths)
    {
        list += path;
        list += L'\0';
    }
    list += L'\0';
    return list;
}

// The block behind the name mappings handle.
struct TNameMappings
{
    UINT count;
    SHNAMEMAPPINGW *mappings;
};

struct TShellCallRun
{
    FileOpResult result;
    // The shell call was made (a failure before it leaves the files alone).
    bool called = false;
};

TShellCallRun RunShellCall(const FileOpRequest &request, TPairedProgress &progress)
{
    TShellCallRun run;
    FileOpResult &result = run.result;
    result.usedFallback = true;
    const bool isDelete = request.kind == FileOpKind::Delete;

    std::vector<std::wstring> sources;
    for (PCIDLIST_ABSOLUTE item : request.items)
    {
        std::wstring path = PathOf(item);
        if (path.empty())
        {
            result.hr = E_INVALIDARG;
            result.failure = L"SHGetPathFromIDList failed";
            return run;
        }
        sources.push_back(std::move(path));
    }
    if (sources.empty())
    {
        result.hr = E_INVALIDARG;
        result.failure = L"No IDs";
        return run;
    }

    SHFILEOPSTRUCTW op{};
    op.hwnd = request.owner;
    std::vector<std::wstring> targets;
    std::vector<Rtl::ComPtr<IShellItem>> deleted; // made before the call, while the items exist
    Rtl::ComPtr<IShellItem> destinationItem;
    std::wstring destination;
    bool ownNames = false;
    if (isDelete)
    {
        op.wFunc = FO_DELETE;
        op.fFlags = request.deleteForGood ? 0 : FOF_ALLOWUNDO;
        for (PCIDLIST_ABSOLUTE item : request.items)
        {
            // Without its item a delete could not be reported to the view, which would then go on
            // showing a file that is gone: the whole delete is refused before anything is touched.
            Rtl::ComPtr<IShellItem> shellItem;
            const HRESULT hr = ItemFromIdList(item, shellItem);
            if (FAILED(hr) || !shellItem)
            {
                result.hr = FAILED(hr) ? hr : E_UNEXPECTED;
                result.failure = L"SHCreateItemFromIDList failed";
                return run;
            }
            deleted.push_back(shellItem);
        }
    }
    else
    {
        destination = PathOf(request.destination);
        if (destination.empty())
        {
            result.hr = E_INVALIDARG;
            result.failure = L"SHGetPathFromIDList failed";
            return run;
        }
        const HRESULT hr = ItemFromIdList(request.destination, destinationItem);
        if (FAILED(hr))
        {
            result.hr = hr;
            result.failure = L"SHCreateItemFromIDList failed";
            return run;
        }
        op.wFunc = request.kind == FileOpKind::Move ? FO_MOVE : FO_COPY;
        op.fFlags = ShellCallCopyMoveFlags(request.kind, request.sameFolder);
        const std::wstring folder = Rtl::WithTrailingBackslash(destination);
        // The shell call does not rename on collision: copies into their own folder get free names
        // here, one target per source. A move into its own folder is left to the system as it is.
        ownNames = (op.fFlags & FOF_MULTIDESTFILES) != 0;
        std::set<std::wstring> chosen;
        for (const std::wstring &source : sources)
        {
            std::wstring name = NameOf(source);
            if (ownNames)
            {
                const DWORD attributes = GetFileAttributesW(source.c_str());
                const bool isFolder =
                    attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                name = OwnFolderCopyName(name, isFolder, [&](const std::wstring &candidate) {
                    return chosen.count(Rtl::LowerCase(candidate)) != 0 || Exists(folder + candidate);
                });
                chosen.insert(Rtl::LowerCase(name));
            }
            targets.push_back(folder + name);
        }
    }

    std::vector<TFileState> before;
    for (const std::wstring &target : targets)
        before.push_back(StateOf(target));

    const std::wstring from = PathList(sources);
    const std::wstring to = ownNames ? PathList(targets) : PathList({destination});
    op.pFrom = from.c_str();
    op.pTo = isDelete ? nullptr : to.c_str();

    progress.Started();
    run.called = true;
    const int code = SHFileOperationW(&op);
    const bool aborted = op.fAnyOperationsAborted != FALSE;

    // Copies the system renamed ("keep both") are found under their new names.
    if (op.hNameMappings)
    {
        const auto *block = static_cast<const TNameMappings *>(op.hNameMappings);
        for (UINT m = 0; m < block->count; ++m)
        {
            const SHNAMEMAPPINGW &mapping = block->mappings[m];
            if (!mapping.pszOldPath || !mapping.pszNewPath)
                continue;
            const std::wstring oldPath = mapping.pszOldPath;
            const std::wstring newPath = mapping.pszNewPath;
            for (size_t i = 0; i < targets.size(); ++i)
                if (Rtl::SameText(oldPath, sources[i]) || Rtl::SameText(oldPath, targets[i]))
                {
                    targets[i] = newPath;
                    before[i] = TFileState{};
                }
        }
        SHFreeNameMappings(op.hNameMappings);
    }

    for (size_t i = 0; i < targets.size(); ++i)
    {
        const TFileState after = StateOf(targets[i]);
        if (!after.exists)
            continue;
        // A target that was there before counts only when the call wrote it (the user said yes).
        if (SameState(before[i], after))
            continue;
        Rtl::ComPtr<IShellItem> created;
        if (FAILED(SHCreateItemFromParsingName(targets[i].c_str(), nullptr, __uuidof(IShellItem), created.PutVoid())))
            continue;
        progress.ItemCreated(destinationItem.Get(), created.Get(), NameOf(targets[i]));
    }
    for (size_t i = 0; i < deleted.size(); ++i)
        if (!Exists(sources[i]))
            progress.ItemDeleted(deleted[i].Get());

    progress.Finished(aborted, true);
    result.aborted = aborted;
    if (code != 0 && !aborted)
    {
        result.hr = HRESULT_FROM_WIN32(static_cast<DWORD>(code));
        result.failure = L"PerformOperations failed";
    }
    return run;
}

class TShellCallEngine : public IFileOpEngine
{
  public:
    FileOpResult Run(const FileOpRequest &request, IFileOpProgress &progress) override
    {
        TPairedProgress paired(progress);
        return RunShellCall(request, paired).result;
    }
};

// The file-operation object's run. Returns false when the object or a call of it failed before any
// work was done (result holds that failure): the caller falls back.
bool RunFileOperation(const FileOpRequest &request, TPairedProgress &progress, FileOpResult &result)
{
    const auto fail = [&](HRESULT hr, const wchar_t *failure) {
        result.hr = hr;
        result.failure = failure;
        return false;
    };
    const bool isDelete = request.kind == FileOpKind::Delete;

    Rtl::ComPtr<IFileOperation> operation;
    HRESULT hr =
        CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, __uuidof(IFileOperation), operation.PutVoid());
    if (FAILED(hr))
        return fail(hr, L"CoCreateInstance failed");
    if (request.items.empty())
        return fail(E_INVALIDARG, L"No IDs");

    Rtl::ComPtr<IShellItemArray> items;
    hr = SHCreateShellItemArrayFromIDLists(static_cast<UINT>(request.items.size()),
                                           const_cast<PCIDLIST_ABSOLUTE_ARRAY>(request.items.data()), items.Put());
    if (FAILED(hr))
        return fail(hr, L"SHCreateShellItemArrayFromIDLists failed");

    TProgressSink *sink = new TProgressSink(progress, operation.Get(), isDelete);
    // The sink goes with the last reference; the run ends its reports either way.
    struct TSinkHold
    {
        TProgressSink *sink;
        ~TSinkHold()
        {
            sink->Detach();
            sink->Release();
        }
    } hold{sink};

    DWORD cookie = 0;
    hr = operation->Advise(sink, &cookie);
    if (FAILED(hr))
        return fail(hr, L"Advise failed");
    struct TAdviseHold
    {
        IFileOperation *operation;
        DWORD cookie;
        ~TAdviseHold()
        {
            operation->Unadvise(cookie);
        }
    } advise{operation.Get(), cookie};

    operation->SetOwnerWindow(request.owner);
    hr = operation->SetOperationFlags(isDelete ? EngineDeleteFlags(request.deleteForGood)
                                               : EngineCopyMoveFlags(request.sameFolder));
    if (FAILED(hr))
        result.warnings.push_back(L"SetOperationFlags failed");

    if (isDelete)
        hr = operation->DeleteItems(items.Get());
    else
    {
        Rtl::ComPtr<IShellItem> destination;
        hr = ItemFromIdList(request.destination, destination);
        if (FAILED(hr))
            return fail(hr, L"SHCreateItemFromIDList failed");
        hr = request.kind == FileOpKind::Move ? operation->MoveItems(items.Get(), destination.Get())
                                              : operation->CopyItems(items.Get(), destination.Get());
    }
    if (FAILED(hr))
        return fail(hr, L"CopyItems failed");

    hr = operation->PerformOperations();
    BOOL aborted = FALSE;
    const bool abortKnown = SUCCEEDED(operation->GetAnyOperationsAborted(&aborted));
    result.aborted = abortKnown && aborted;
    if (FAILED(hr) && !result.aborted)
    {
        if (!progress.WasStarted())
            return fail(hr, L"PerformOperations failed");
        result.hr = hr;
        result.failure = L"PerformOperations failed";
    }
    progress.Finished(result.aborted, abortKnown);
    return true;
}

class TFileOpEngine : public IFileOpEngine
{
  public:
    FileOpResult Run(const FileOpRequest &request, IFileOpProgress &progress) override
    {
        TPairedProgress paired(progress);
        FileOpResult result;
        if (RunFileOperation(request, paired, result))
            return result;
        TShellCallRun fallback = RunShellCall(request, paired);
        if (fallback.called)
            return fallback.result;
        // Neither could start: the object's failure comes first, the older call's is noted beside it.
        result.warnings.clear();
        result.warnings.push_back(fallback.result.failure);
        return result;
    }
};

} // namespace

std::wstring OwnFolderCopyName(const std::wstring &name, bool isFolder,
                               const std::function<bool(const std::wstring &name)> &exists)
{
    std::wstring base = name;
    std::wstring extension;
    const size_t dot = name.rfind(L'.');
    if (!isFolder && dot != std::wstring::npos && dot > 0)
    {
        base = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::wstring first = base + L" - Copy" + extension;
    if (!exists(first))
        return first;
    for (int n = 2;; ++n)
    {
        std::wstring candidate = base + L" - Copy (" + std::to_wstring(n) + L")" + extension;
        if (!exists(candidate))
            return candidate;
    }
}

DWORD ShellCallCopyMoveFlags(FileOpKind kind, bool sameFolder)
{
    // Never without confirmation: a collision asks the user and overwrites nothing unasked.
    const DWORD flags = FOF_ALLOWUNDO | FOF_WANTMAPPINGHANDLE;
    return kind == FileOpKind::Copy && sameFolder ? flags | FOF_MULTIDESTFILES : flags;
}

std::unique_ptr<IFileOpEngine> NewFileOpEngine()
{
    return std::make_unique<TFileOpEngine>();
}

std::unique_ptr<IFileOpEngine> NewShellCallEngine()
{
    return std::make_unique<TShellCallEngine>();
}

void FileOperationTesting::SetItemFromIdListHook(std::function<HRESULT(PCIDLIST_ABSOLUTE, IShellItem **)> hook)
{
    itemFromIdListHook = std::move(hook);
}

} // namespace Shl
