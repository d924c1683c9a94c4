/*
 * Remembers what shortcuts resolved to and the display names of files, so that an unchanged file
 * need not be read again. Entries are keyed by lower-cased path and count only while the file's
 * write time and size equal their stamp. Between BeginPass and EndPass, Find and Store mark the
 * entries met, and EndPass drops the others. Load and Save exchange the entries with an ini file
 * that is used whole or not at all, and dirty_ tells whether memory holds changes to save. One
 * mutex guards the entries and dirty_.
 */
#include "Select/LinkCache.h"

#include <cwchar>
#include <vector>

#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// A file of another layout is not read: it is rebuilt.
constexpr int CacheVersion = 1;
const wchar_t *const HeadSection = L"ProgramLinks";
// The last section: a file without it was cut short.
const wchar_t *const EndSection = L"End";

std::wstring cacheFileOverride;

// Joins two 32-bit halves: high 1 and low 2 give 4294967298.
uint64_t Join(DWORD high, DWORD low)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Values are quoted so that their spaces survive the file's trimming of lines.
std::wstring Quoted(const std::wstring &value)
{
    return L"\"" + value + L"\"";
}

bool Unquote(const std::wstring &stored, std::wstring &value)
{
    // The size test keeps a lone quote from counting as both ends. An empty value is stored as two
    // quotes and comes back empty; quotes inside a value are kept.
    if (stored.size() < 2 || stored.front() != L'"' || stored.back() != L'"')
        return false;
    value = stored.substr(1, stored.size() - 2);
    return true;
}

bool ParseNumber(const std::wstring &text, uint64_t &value)
{
    // The largest 64-bit number, 18446744073709551615, has 20 digits.
    if (text.empty() || text.size() > 20)
        return false;
    // Checked by hand because wcstoull itself would accept leading blanks and a sign.
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    wchar_t *end = nullptr;
    value = std::wcstoull(text.c_str(), &end, 10);
    return end && *end == 0;
}

// A line break would end the value early; such an entry stays in memory only.
bool Storable(const std::wstring &text)
{
    return text.find_first_of(L"\r\n") == std::wstring::npos;
}

} // namespace

// The stamp comes from a directory search's data alone, so checking a file against the cache does
// not open it.
TLinkStamp LinkStampOf(const WIN32_FIND_DATAW &data)
{
    return {Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
            Join(data.nFileSizeHigh, data.nFileSizeLow)};
}

bool TLinkCache::Find(const std::wstring &file, const TLinkStamp &stamp, TResolvedLink &link)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(Rtl::LowerCase(file));
    // A changed file is a miss and its entry is not marked, so EndPass drops it unless Store
    // renews it first.
    if (it == entries_.end() || !(it->second.Stamp == stamp))
        return false;
    it->second.Seen = true;
    // Copied out under the lock: a reference into the map could be changed or erased by another
    // thread.
    link = it->second.Link;
    return true;
}

void TLinkCache::Store(const std::wstring &file, const TLinkStamp &stamp, const TResolvedLink &link)
{
    std::lock_guard<std::mutex> hold(lock_);
    TEntry &entry = entries_[Rtl::LowerCase(file)];
    // Compared before the overwrite, so storing what is already known asks for no save.
    if (!(entry.Stamp == stamp) || !(entry.Link == link))
        dirty_ = true;
    entry.Stamp = stamp;
    entry.Link = link;
    entry.Seen = true;
}

void TLinkCache::SetDisplayName(const std::wstring &file, const std::wstring &name)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(Rtl::LowerCase(file));
    // A name alone makes no entry, as there would be no stamp to check it by.
    if (it == entries_.end() || it->second.Link.DisplayName == name)
        return;
    it->second.Link.DisplayName = name;
    dirty_ = true;
}

// Clearing the marks does not make the cache dirty, since they are not saved.
void TLinkCache::BeginPass()
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto &entry : entries_)
        entry.second.Seen = false;
}

void TLinkCache::EndPass()
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end();)
        if (it->second.Seen)
            ++it;
        else
        {
            // erase returns the next entry; advancing the erased iterator instead would be
            // invalid.
            it = entries_.erase(it);
            dirty_ = true;
        }
}

bool TLinkCache::Load(const std::wstring &fileName)
{
    // Filled without the lock and moved in at the end, so other threads neither wait for the file
    // nor see half of it.
    std::unordered_map<std::wstring, TEntry> loaded;
    bool whole = false;
    try
    {
        if (Rtl::FileExists(fileName))
        {
            const Rtl::MemIniFile ini(fileName);
            const int count = ini.ReadInteger(HeadSection, L"Count", -1);
            // A missing version reads as 0 and a missing count as -1, so either one rejects the
            // file.
            whole = ini.ReadInteger(HeadSection, L"Version", 0) == CacheVersion && count >= 0 &&
                    ini.ReadString(EndSection, L"Finish") == L"Success";
            for (int i = 0; whole && i < count; ++i)
            {
                const std::wstring section = L"Link" + std::to_wstring(i);
                std::wstring file;
                TEntry entry;
                const bool read = Unquote(ini.ReadString(section, L"File"), file) &&
                                  ParseNumber(ini.ReadString(section, L"Time"), entry.Stamp.WriteTime) &&
                                  ParseNumber(ini.ReadString(section, L"Size"), entry.Stamp.Size) &&
                                  Unquote(ini.ReadString(section, L"Target"), entry.Link.Target) &&
                                  Unquote(ini.ReadString(section, L"Params"), entry.Link.Params) &&
                                  Unquote(ini.ReadString(section, L"Name"), entry.Link.DisplayName);
                // One damaged entry makes the whole file suspect.
                if (!read || file.empty() || entry.Link.Target.empty())
                    whole = false;
                else
                    loaded[Rtl::LowerCase(file)] = std::move(entry);
            }
            if (!whole)
                XLog::Error(L"TLinkCache.Load", L"Not used", fileName);
        }
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TLinkCache.Load", L"Fail", fileName + L": " + Rtl::FromUtf8(e.what()));
        whole = false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Whatever was in memory is replaced, even when nothing could be loaded. A file that does not
    // exist leaves the cache empty but not dirty.
    entries_ = whole ? std::move(loaded) : std::unordered_map<std::wstring, TEntry>();
    // A damaged file is replaced by the next save.
    dirty_ = !whole && Rtl::FileExists(fileName);
    return whole;
}

bool TLinkCache::Save(const std::wstring &fileName)
{
    Rtl::MemIniFile ini;
    ini.WriteInteger(HeadSection, L"Version", CacheVersion);
    {
        // The lock covers only the copy into the ini object; the slow disk work below runs without
        // it.
        std::lock_guard<std::mutex> hold(lock_);
        int i = 0;
        for (const auto &[file, entry] : entries_)
        {
            const TResolvedLink &link = entry.Link;
            if (!Storable(file) || !Storable(link.Target) || !Storable(link.Params) || !Storable(link.DisplayName))
                continue;
            // The number grows only for entries written, because Load expects no gaps: of three
            // entries with one skipped, the file holds Link0, Link1 and a count of 2.
            const std::wstring section = L"Link" + std::to_wstring(i++);
            ini.WriteString(section, L"File", Quoted(file));
            ini.WriteString(section, L"Time", std::to_wstring(entry.Stamp.WriteTime));
            ini.WriteString(section, L"Size", std::to_wstring(entry.Stamp.Size));
            ini.WriteString(section, L"Target", Quoted(link.Target));
            ini.WriteString(section, L"Params", Quoted(link.Params));
            ini.WriteString(section, L"Name", Quoted(link.DisplayName));
        }
        ini.WriteInteger(HeadSection, L"Count", i);
        ini.WriteString(EndSection, L"Finish", L"Success");
        // Cleared under the same lock as the copy, so a change that arrives during the disk write
        // marks the cache dirty again.
        dirty_ = false;
    }
    // Written beside the real file and then moved over it, so a failure while writing leaves the
    // old file as it was.
    const std::wstring temp = fileName + L".temp";
    try
    {
        const size_t slash = fileName.find_last_of(L'\\');
        // A bare file name has no folder to create.
        if (slash != std::wstring::npos)
            Rtl::ForceDirectories(fileName.substr(0, slash));
        ini.SaveToFile(temp);
        if (!MoveFileExW(temp.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        {
            XLog::Error(L"TLinkCache.Save", L"MoveFileEx fail", fileName, GetLastError());
            DeleteFileW(temp.c_str());
            return false;
        }
        return true;
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TLinkCache.Save", L"Fail", fileName + L": " + Rtl::FromUtf8(e.what()));
        DeleteFileW(temp.c_str());
        return false;
    }
}

bool TLinkCache::Dirty() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return dirty_;
}

void TLinkCache::Clear()
{
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
    // Not dirty, so that emptying the memory does not call for overwriting the file.
    dirty_ = false;
}

size_t TLinkCache::Count() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

TLinkCache &ProgramLinkCache()
{
    // Built at the first call, which C++ makes safe between threads, and shared by all callers.
    static TLinkCache cache;
    return cache;
}

std::wstring ProgramLinkCacheFile()
{
    return cacheFileOverride.empty() ? GetDataFolder() + L"Cache\\ProgramLinks.ini" : cacheFileOverride;
}

namespace SelectTesting
{
void SetLinkCacheFile(const std::wstring &fileName)
{
    cacheFileOverride = fileName;
}
} // namespace SelectTesting
