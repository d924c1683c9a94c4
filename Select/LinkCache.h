#pragma once
// What the program list learnt about each file it lists (a shortcut's target and arguments, the
// file's display name), kept between openings of the picker and across program starts, so that an
// opening resolves only the shortcuts that are new or changed. An entry counts only while the file
// has the write time and size it had when it was read: a changed shortcut is read again, so the
// target shown is always what the shortcut says. Nothing from the file is ever run: the picker only
// shows it and opens what the user picks.
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// A file's identity as the folder walk sees it.
struct TLinkStamp
{
    uint64_t WriteTime = 0; // FILETIME of the last write
    uint64_t Size = 0;
    bool operator==(const TLinkStamp &) const = default;
};

TLinkStamp LinkStampOf(const WIN32_FIND_DATAW &data);

struct TResolvedLink
{
    std::wstring Target;      // the program the shortcut names, as the shortcut gives it
    std::wstring Params;      // its arguments
    std::wstring DisplayName; // the shell's name of the file; empty until read
    bool operator==(const TResolvedLink &) const = default;
};

class TLinkCache
{
  public:
    // The entry of file when its stamp is still the one stored; marks it as seen in the pass.
    bool Find(const std::wstring &file, const TLinkStamp &stamp, TResolvedLink &link);
    // Stores (or replaces) the entry of file; it counts as seen in the pass.
    void Store(const std::wstring &file, const TLinkStamp &stamp, const TResolvedLink &link);
    // Sets the display name of file's current entry, if it has one.
    void SetDisplayName(const std::wstring &file, const std::wstring &name);

    // A pass over every source: the entries not seen between the two calls are dropped at its end.
    void BeginPass();
    void EndPass();

    // Replaces the entries by those of the file; a file that is missing, not ours, of another
    // version, cut short or otherwise damaged gives an empty cache (rebuilt by the next save). False
    // then.
    bool Load(const std::wstring &fileName);
    // Writes the entries to a temporary file beside fileName and moves it over fileName, so that a
    // reader never sees half a file. False (logged) when that fails.
    bool Save(const std::wstring &fileName);
    // Changed since the last Load or Save.
    bool Dirty() const;
    void Clear();
    size_t Count() const;

  private:
    struct TEntry
    {
        TLinkStamp Stamp;
        TResolvedLink Link;
        bool Seen = false;
    };
    mutable std::mutex lock_;
    std::unordered_map<std::wstring, TEntry> entries_; // by the file's lower-cased path
    bool dirty_ = false;
};

// The process-wide cache the gatherings share.
TLinkCache &ProgramLinkCache();
// Where the cache is kept: "Cache\ProgramLinks.ini" in the data folder.
std::wstring ProgramLinkCacheFile();

namespace SelectTesting
{
// Replaces the cache file (empty: the data folder's).
void SetLinkCacheFile(const std::wstring &fileName);
} // namespace SelectTesting
