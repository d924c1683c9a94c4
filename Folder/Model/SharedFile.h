#pragma once
// A configuration file that both programs change. Each change runs under one named mutex that both
// programs open by the same name; inside it the changer first reads the file again when another
// process wrote it since this one last read or wrote it, applies its change to that content, and
// saves. So neither program's save throws away what the other one saved a moment before.
#include <windows.h>

#include <memory>
#include <string>

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/MemIniFile.h"

class TSharedFile
{
  public:
    TSharedFile(std::wstring fileName, std::wstring mutexName);

    const std::wstring &FileName() const
    {
        return fileName_;
    }
    void SetFileName(std::wstring fileName);

    // Holds the mutex while it lives. A mutex left by a process that died is taken over.
    class Lock
    {
      public:
        Lock() = default;
        explicit Lock(HANDLE mutex) : mutex_(mutex)
        {
        }
        Lock(Lock &&o) noexcept : mutex_(std::exchange(o.mutex_, nullptr))
        {
        }
        Lock &operator=(Lock &&) = delete;
        Lock(const Lock &) = delete;
        ~Lock()
        {
            if (mutex_)
                ReleaseMutex(mutex_);
        }
        explicit operator bool() const
        {
            return mutex_ != nullptr;
        }

      private:
        HANDLE mutex_ = nullptr;
    };
    // Waits for the mutex at most timeoutMs; an empty lock (logged) when it did not come. The mutex is
    // recursive for the thread that holds it.
    Lock Acquire(DWORD timeoutMs = kDefaultTimeoutMs);

    // What tells one file from another under the same name.
    struct Stamp
    {
        bool exists = false;
        ULONGLONG size = 0;
        FILETIME written{};
        // The file's id on its volume. The volume itself is left out: the name stays in one folder.
        ULONGLONG index = 0;
        bool operator==(const Stamp &o) const
        {
            return exists == o.exists && size == o.size && written.dwLowDateTime == o.written.dwLowDateTime &&
                   written.dwHighDateTime == o.written.dwHighDateTime && index == o.index;
        }
    };
    // The file open through h (with at least FILE_READ_ATTRIBUTES); a rename keeps all of it.
    static Stamp StampOf(HANDLE h);
    // The file under a name, also one another process holds open; not existing when it is missing.
    static Stamp StampOf(const std::wstring &fileName);

    // True when the file under the name is not the one this process last read or wrote: another
    // content, another file moved in, or a file that came or went.
    bool Changed() const;
    // Takes the file as it is now as the one this process knows (after a load or a save).
    void Remember();
    // Takes a file this process wrote and then moved in under the name, stamped before the move.
    void Remember(const Stamp &written)
    {
        known_ = written;
    }
    // Nothing is known: the next Changed() is true unless the file is missing.
    void Forget();

    static constexpr DWORD kDefaultTimeoutMs = 10000;

  private:
    Stamp Current() const;

    std::wstring fileName_;
    std::wstring mutexName_;
    Rtl::UniqueHandle mutex_;
    Stamp known_;
};

// A configuration file that the crash-safe loader has just set aside whole as "<fileName>.bad" because it
// is not UTF-8 (often one character typed in an editor with another encoding): it is still the user's
// newest content. It is read from there with every byte that is no UTF-8 as U+FFFD and put back under
// its name as UTF-8 ending with the closing section, so that both programs read every entry again and a
// save keeps them; the ".bad" file stays as it is. Null (logged) when the set-aside file cannot be read;
// a file that cannot be put back is logged and still returned.
std::unique_ptr<Rtl::MemIniFile> RestoreSetAsideFile(const std::wstring &fileName, const std::wstring &closingSection);
