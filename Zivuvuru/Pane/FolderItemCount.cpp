#include "Zivuvuru/Pane/FolderItemCount.h"

#include <shlobj.h>

#include <atomic>
#include <thread>

#include "Common/Logger.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Shell/Pidl.h"
#include "Zivuvuru/Pane/FolderItemCountTesting.h"

namespace
{

bool countsEnabled = true;

} // namespace

int CountFolderItems(PCIDLIST_ABSOLUTE folder, bool includeHidden)
{
    if (!folder)
        return -1;
    Rtl::ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put())))
        return -1;
    Rtl::ComPtr<IShellFolder> shellFolder;
    if (ILIsEmpty(folder))
        shellFolder = desktop;
    else if (FAILED(desktop->BindToObject(folder, nullptr, IID_IShellFolder, shellFolder.PutVoid())) || !shellFolder)
        return -1;
    Rtl::ComPtr<IEnumIDList> items;
    // Hidden items are always asked for: a view that lists them must not seem complete early, and the
    // attribute decides below as the list's admission does.
    const HRESULT hr =
        shellFolder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items.Put());
    if (hr == S_FALSE || (SUCCEEDED(hr) && !items))
        return 0;
    if (FAILED(hr))
        return -1;
    int count = 0;
    PITEMID_CHILD child = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1)
    {
        SFGAOF attributes = SFGAO_HIDDEN;
        PCUITEMID_CHILD one = child;
        if (includeHidden || FAILED(shellFolder->GetAttributesOf(1, &one, &attributes)) || !(attributes & SFGAO_HIDDEN))
            ++count;
        CoTaskMemFree(child);
        child = nullptr;
    }
    return count;
}

// One count's answer, shared between the object and its worker; the first of the answer and a cancel
// settles it.
struct TFolderItemCount::State
{
    std::atomic<bool> settled{false};
    // Main thread only.
    std::function<void(int)> done;
};

TFolderItemCount::TFolderItemCount() = default;

TFolderItemCount::~TFolderItemCount()
{
    Cancel();
}

void TFolderItemCount::Start(PCIDLIST_ABSOLUTE folder, bool includeHidden, std::function<void(int count)> done)
{
    Cancel();
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    state_ = state;
    Shl::Pidl copy = Shl::Pidl::Copy(folder);
    try
    {
        // Detached: a folder that takes its time never holds up the main thread or the pane's end;
        // the worker keeps the shared state and its copy of the folder until it returns.
        std::thread([state, pidl = std::make_shared<Shl::Pidl>(std::move(copy)), includeHidden] {
            try
            {
                int count = -1;
                {
                    Rtl::ComApartment com;
                    count = CountFolderItems(pidl->Get(), includeHidden);
                }
                if (state->settled)
                    return;
                Rtl::Synchronize([&] {
                    if (state->settled.exchange(true))
                        return;
                    std::function<void(int)> callback = std::move(state->done);
                    state->done = nullptr;
                    if (callback)
                        callback(count);
                });
            }
            catch (...)
            {
                XLog::Error(L"TFolderItemCount", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
            }
        }).detach();
    }
    catch (...)
    {
        // No worker: the poll's quiet time decides alone.
        XLog::Error(L"TFolderItemCount.Start", L"Thread not started", Rtl::ExceptionMessage(std::current_exception()));
        Cancel();
    }
}

void TFolderItemCount::Cancel()
{
    if (state_)
    {
        state_->settled = true;
        state_->done = nullptr;
    }
    state_.reset();
}

bool TFolderItemCount::Running() const
{
    return state_ && !state_->settled;
}

namespace FolderItemCountTesting
{

void SetEnabled(bool enabled)
{
    countsEnabled = enabled;
}

bool Enabled()
{
    return countsEnabled;
}

} // namespace FolderItemCountTesting
