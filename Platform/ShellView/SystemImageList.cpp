/*
 * Gives access to the shell's shared small and large icon lists and finds the index of an item's
 * icon in them. PrepareSystemImageLists can load the small list early on a detached thread, which
 * leaves its outcome in a shared record that WaitPrepared reads. TSystemImageList works without
 * that step: it gets its list from the shell itself, and its lookups go through Query.
 */
#include "Platform/ShellView/SystemImageList.h"

#include <commoncontrols.h>
#include <shellapi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace Shl
{

namespace
{

// What the preparation left; shared with its thread, which nobody waits for (never freed, so a thread
// still running at exit finds it).
struct TPreparation
{
    // Guards the fields below; Done tells a finished attempt from a pending one, since Small stays
    // null if the attempt failed.
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    HIMAGELIST Small = nullptr;
    DWORD Thread = 0;
};

// The static's initialization is thread-safe, so the worker and a waiter may both be the first to
// call.
TPreparation &Preparation()
{
    static auto *preparation = new TPreparation;
    return *preparation;
}

} // namespace

void PrepareSystemImageLists()
{
    static std::once_flag once;
    // One attempt per process: the exception is caught inside the call, so a failed thread start
    // also counts as done and is not retried.
    std::call_once(once, [] {
        try
        {
            std::thread([] {
                const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                IUnknown *small = nullptr;
                HIMAGELIST list = nullptr;
                if (SUCCEEDED(SHGetImageList(SHIL_SMALL, __uuidof(IImageList), reinterpret_cast<void **>(&small))))
                {
                    list = reinterpret_cast<HIMAGELIST>(small);
                    small->Release();
                }
                // Only a successful CoInitializeEx may be balanced.
                if (SUCCEEDED(com))
                    CoUninitialize();
                TPreparation &p = Preparation();
                {
                    // The results are published together under the lock, so a waiter that sees
                    // Done also sees the list and thread ID.
                    std::lock_guard<std::mutex> hold(p.Lock);
                    p.Done = true;
                    p.Small = list;
                    p.Thread = GetCurrentThreadId();
                }
                p.Ended.notify_all();
            }).detach();
        }
        catch (const std::system_error &)
        {
            // Without a thread the first window makes the lists itself, as it always could.
        }
    });
}

// Null means either that the time ran out, with thread left untouched, or that the preparation
// ended without a list, with thread set.
HIMAGELIST SystemImageListTesting::WaitPrepared(DWORD ms, DWORD &thread)
{
    TPreparation &p = Preparation();
    std::unique_lock<std::mutex> hold(p.Lock);
    // The predicate is tested before waiting, so a preparation that ended earlier returns at once.
    if (!p.Ended.wait_for(hold, std::chrono::milliseconds(ms), [&] { return p.Done; }))
        return nullptr;
    thread = p.Thread;
    return p.Small;
}

TSystemImageList::TSystemImageList(Ui::TComponent *owner, TSystemImageSize size) : Ui::TComponent(owner), size_(size)
{
    // The shell keeps the list for the whole process; we hold a reference while we use it and
    // never destroy it.
    if (SUCCEEDED(SHGetImageList(size == TSystemImageSize::Small ? SHIL_SMALL : SHIL_LARGE, __uuidof(IImageList),
                                 reference_.PutVoid())))
        list_ = reinterpret_cast<HIMAGELIST>(reference_.Get());
}

// Zero when there is no list or its size cannot be read.
int TSystemImageList::Width() const
{
    int cx = 0, cy = 0;
    return list_ && ImageList_GetIconSize(list_, &cx, &cy) ? cx : 0;
}

int TSystemImageList::Height() const
{
    int cx = 0, cy = 0;
    return list_ && ImageList_GetIconSize(list_, &cx, &cy) ? cy : 0;
}

// The size flag must match the list this object holds. Returns -1 on failure, since 0 is a valid
// index.
int TSystemImageList::Query(const wchar_t *item, DWORD attributes, UINT flags) const
{
    SHFILEINFOW info{};
    flags |= SHGFI_SYSICONINDEX | (size_ == TSystemImageSize::Small ? SHGFI_SMALLICON : SHGFI_LARGEICON);
    if (!SHGetFileInfoW(item, attributes, &info, sizeof(info), flags))
        return -1;
    return info.iIcon;
}

int TSystemImageList::IconIndex(const std::wstring &path) const
{
    if (path.empty())
        return -1;
    return Query(path.c_str(), 0, 0);
}

int TSystemImageList::IconIndex(PCIDLIST_ABSOLUTE idList) const
{
    if (!idList)
        return -1;
    // SHGFI_PIDL makes the shell read the pointer as an ID list, so the cast does not turn it into
    // text.
    return Query(reinterpret_cast<const wchar_t *>(idList), 0, SHGFI_PIDL);
}

// The item need not exist: the shell picks the icon from the name and the given attributes without
// touching the disk, so "a.txt" with normal attributes gets the text-file icon.
int TSystemImageList::IconIndexOfName(const std::wstring &name, DWORD attributes) const
{
    if (name.empty())
        return -1;
    return Query(name.c_str(), attributes, SHGFI_USEFILEATTRIBUTES);
}

} // namespace Shl
