#pragma once
// The own file search: the criteria of the "File Search" window and the walk that applies them on a
// worker thread (FindFirstFileEx, the name masks compiled once), handing results to the main thread in
// batches. Stop cancels the walk and waits for it.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TSearchDateKind
{
    Accessed,
    Created,
    Modified,
};

struct TSearchCriteria
{
    // The start folder; empty: every fixed drive (the Computer folder's scope).
    std::wstring Folder;
    // ";"-separated name masks; empty or blank: every name.
    std::wstring NameMasks;
    bool Recursive = true;
    bool IncludeHidden = false;
    bool Files = true;
    bool Folders = true;
    // The date range in UTC file-time units, both ends included.
    bool UseDate = false;
    TSearchDateKind DateKind = TSearchDateKind::Modified;
    uint64_t MinTime = 0;
    uint64_t MaxTime = 0;
    // Size bounds in bytes, both included.
    std::optional<uint64_t> MinSize;
    std::optional<uint64_t> MaxSize;
};

// The bytes of a size field in kilobytes of 1000 bytes: none for text that is not a whole number
// or whose bytes do not fit in 64 bits.
std::optional<uint64_t> SizeBoundFromText(const std::wstring &kilobytes);
// The range of whole local days from the start of firstDay to the last millisecond of lastDay, in
// UTC file-time units (the date pickers' days; their times are ignored).
void DayRangeToFileTimes(const SYSTEMTIME &firstDay, const SYSTEMTIME &lastDay, uint64_t &minTime, uint64_t &maxTime);

// The pattern that lists folder (which ends in a backslash): its entries' paths may pass MAX_PATH,
// which the system's calls refuse unless given in the long form ("\\?\C:\..." or
// "\\?\UNC\server\...").
std::wstring SearchFindPattern(const std::wstring &folder);

struct TSearchHit
{
    std::wstring Path;
    DWORD Attributes = 0;
    uint64_t Size = 0;
    FILETIME Created{};
    FILETIME Accessed{};
    FILETIME Modified{};
};

// Whether one found entry (name and attributes from the walk) meets the criteria other than the name.
bool MatchesSearchCriteria(const TSearchCriteria &criteria, const WIN32_FIND_DATAW &data);

class TSearchWalk
{
  public:
    using Batch = std::function<void(std::vector<TSearchHit> &hits)>;
    using Done = std::function<void(bool cancelled)>;

    TSearchWalk();
    // Stops and waits.
    ~TSearchWalk();
    TSearchWalk(const TSearchWalk &) = delete;
    TSearchWalk &operator=(const TSearchWalk &) = delete;

    // Stops a running walk, then starts one. batch and done run on the main thread; no call comes
    // after Stop returns.
    void Start(const TSearchCriteria &criteria, Batch batch, Done done);
    // Cancels the walk and waits for its thread; results not yet handed over are dropped, done is
    // not called.
    void Stop();
    bool Running() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};
