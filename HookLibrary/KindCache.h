#pragma once
// The dialogs of this process already told by their kind. Telling an open or save dialog reads its
// children, several trips to the system on every middle click; a dialog stays the kind it was made as
// for as long as it lives, so one reading serves all its clicks. Header-only: the library links the
// system's DLLs only, and the tests use the same cache.
#include <windows.h>

#include "Folder/Targets/WindowType.h"

namespace KindCache
{

// What tells a window from a later one given the same handle value: its thread, its process and its
// class. A window with no thread is gone.
struct TWindowIdentity
{
    HWND Window = nullptr;
    DWORD Thread = 0;
    DWORD Process = 0;
    ATOM Class = 0;

    bool operator==(const TWindowIdentity &) const = default;
};

// Read for the hook's own windows from the process's own copy of them: no trip to the system.
inline TWindowIdentity IdentityOf(HWND wnd)
{
    TWindowIdentity id;
    id.Window = wnd;
    id.Thread = wnd ? GetWindowThreadProcessId(wnd, &id.Process) : 0;
    id.Class = id.Thread ? static_cast<ATOM>(GetClassLongPtrW(wnd, GCW_ATOM)) : ATOM(0);
    return id;
}

// Only the dialog kinds are kept: a dialog's class and the children it was built with stay what they
// were. The other kinds rest on what changes while a window lives (its styles and text, the
// foreground window, which process runs the main program), and a dialog not yet told may still get
// the children that make it one.
constexpr bool IsLastingKind(TWindowType type)
{
    return IsDialogLikeWindow(type);
}

// A few windows, the oldest replaced first; any thread of the process may ask and tell at once.
class TKindCache
{
  public:
    static constexpr unsigned Size = 16;

    constexpr TKindCache() = default;
    TKindCache(const TKindCache &) = delete;
    TKindCache &operator=(const TKindCache &) = delete;

    // The kind told of exactly this window, or wtUnknown.
    TWindowType Find(const TWindowIdentity &id) const
    {
        if (!id.Window || !id.Thread)
            return wtUnknown;
        TWindowType found = wtUnknown;
        AcquireSRWLockShared(&lock_);
        for (const TEntry &e : entries_)
            if (e.Id == id)
            {
                found = e.Type;
                break;
            }
        ReleaseSRWLockShared(&lock_);
        return found;
    }

    void Remember(const TWindowIdentity &id, TWindowType type)
    {
        if (!id.Window || !id.Thread || !IsLastingKind(type))
            return;
        AcquireSRWLockExclusive(&lock_);
        TEntry *slot = nullptr;
        // One entry a handle: a window that took over a handle replaces the one that had it.
        for (TEntry &e : entries_)
            if (e.Id.Window == id.Window)
                slot = &e;
        if (!slot)
        {
            slot = &entries_[next_];
            next_ = (next_ + 1) % Size;
        }
        slot->Id = id;
        slot->Type = type;
        ReleaseSRWLockExclusive(&lock_);
    }

    // The window goes: its handle may come back on another window.
    void Forget(HWND wnd)
    {
        if (!wnd)
            return;
        AcquireSRWLockExclusive(&lock_);
        for (TEntry &e : entries_)
            if (e.Id.Window == wnd)
                e = TEntry{};
        ReleaseSRWLockExclusive(&lock_);
    }

  private:
    struct TEntry
    {
        TWindowIdentity Id;
        TWindowType Type = wtUnknown;
    };
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    TEntry entries_[Size] = {};
    unsigned next_ = 0;
};

} // namespace KindCache
