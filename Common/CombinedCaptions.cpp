#include "Common/CombinedCaptions.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/XFile.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"

namespace
{

constexpr wchar_t FileName[] = L"combined.ini";

// Names keep the order in which they were first seen, which is the order of the saved sections.
struct Cache
{
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> entries;
    std::unordered_map<std::wstring, size_t> index;

    std::vector<std::wstring> *Find(const std::wstring &name)
    {
        auto it = index.find(name);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    void Add(const std::wstring &name, std::vector<std::wstring> paths)
    {
        index.emplace(name, entries.size());
        entries.emplace_back(name, std::move(paths));
    }
};

std::unique_ptr<Cache> cache;
bool changed = false;
DWORD processIdForTests = 0;

std::wstring CombinedFile()
{
    return ZivuvuruConfigurationFolder + FileName;
}

// Both programs save the file with no lock between them; a temporary file of their own keeps one
// from moving in the other's half-written save.
std::wstring TempFileName()
{
    const DWORD id = processIdForTests ? processIdForTests : GetCurrentProcessId();
    return CombinedFile() + L"." + Rtl::IntToStr(static_cast<int>(id)) + L".temp";
}

// Adds the file's names and paths the cache lacks, after those it has: nothing known here is lost
// and a name ambiguous here stays ambiguous.
void MergeIntoCache(const Rtl::MemIniFile &ini)
{
    Rtl::StringList sections;
    ini.ReadSections(sections);
    bool hasSignature = ini.SectionExists(L"IntegrityCheckingSignature");
    for (const auto &section : sections)
    {
        if (Rtl::SameText(section, L"IntegrityCheckingSignature") || (!hasSignature && Rtl::SameText(section, L"End")))
            continue;
        Rtl::StringList lines;
        ini.ReadSectionValues(section, lines);
        if (lines.Empty())
            continue;
        std::wstring key = Rtl::LowerCase(section);
        std::vector<std::wstring> *paths = cache->Find(key);
        if (!paths)
        {
            cache->Add(key, {});
            paths = cache->Find(key);
        }
        for (const auto &line : lines.Items())
        {
            std::wstring path = Rtl::LowerCase(line);
            if (std::find(paths->begin(), paths->end(), path) == paths->end())
                paths->push_back(std::move(path));
        }
    }
}

// The file as it is now; false when it exists but cannot be read.
bool ReadFileInto(std::unique_ptr<Rtl::MemIniFile> &ini)
{
    std::wstring file = CombinedFile();
    if (!XFile::FileExists(file))
        return true;
    try
    {
        ini = CheckAndLoadConfiguration(file);
        return true;
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"LoadCombinedCaptions", L"Common error", Rtl::FromUtf8(e.what()), GetLastError());
        return false;
    }
}

std::wstring FolderOf(std::wstring_view path)
{
    size_t p = path.find_last_of(L'\\');
    return p == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, p + 1));
}

} // namespace

void LoadCombinedCaptions()
{
    if (cache)
        return;
    cache = std::make_unique<Cache>();
    if (ZivuvuruConfigurationFolder.empty())
        return;
    XFile::ForceDirectories(ZivuvuruConfigurationFolder);
    std::unique_ptr<Rtl::MemIniFile> ini;
    ReadFileInto(ini);
    if (ini)
        MergeIntoCache(*ini);
}

void FreeCombinedCaptions()
{
    cache.reset();
    changed = false;
}

void SaveCombinedCaptions(bool freeAfter)
{
    if (changed && cache && !cache->entries.empty() && !ZivuvuruConfigurationFolder.empty())
    {
        // The peer may have saved names of its own since this cache was read; a file that cannot
        // be read now is left alone, and the save is tried again with the next change.
        std::unique_ptr<Rtl::MemIniFile> ini;
        if (ReadFileInto(ini))
        {
            changed = false;
            if (ini)
                MergeIntoCache(*ini);
            Rtl::StringList text;
            for (const auto &[name, paths] : cache->entries)
            {
                if (paths.size() < 2)
                    continue;
                text.Add(L"[" + name + L"]");
                for (const auto &p : paths)
                    text.Add(p);
                text.Add(L"");
            }
            if (!text.Empty())
            {
                text.Add(L"[End]");
                text.Add(L"Finish=Success");
                text.Add(L"");
                std::wstring temp = TempFileName();
                // A temporary file that could not be written may still hold an older save.
                if (text.SaveToFile(temp, Rtl::TextEncoding::Utf8))
                    FinishSavingConfiguration(CombinedFile(), temp);
                else
                {
                    XLog::Error(L"SaveCombinedCaptions", L"Write fail", temp, GetLastError());
                    changed = true;
                }
            }
        }
    }
    if (freeAfter)
        FreeCombinedCaptions();
}

void ReloadCombinedCaptions()
{
    if (!cache)
    {
        LoadCombinedCaptions();
        return;
    }
    // Names added here and not saved yet stay in the cache, still marked for the next save.
    std::unique_ptr<Rtl::MemIniFile> ini;
    if (!ZivuvuruConfigurationFolder.empty() && ReadFileInto(ini) && ini)
        MergeIntoCache(*ini);
}

bool AddCaption(std::wstring_view name, std::wstring_view path)
{
    // Network paths and bare names are never combined.
    size_t firstBackslash = path.find(L'\\');
    if (firstBackslash == std::wstring_view::npos || firstBackslash < 2)
        return false;
    std::wstring pathKey = Rtl::LowerCase(path);
    std::wstring nameKey = name.empty() ? Rtl::ExtractFileName(pathKey) : Rtl::LowerCase(name);
    if (nameKey.empty())
        return false;
    LoadCombinedCaptions();
    std::vector<std::wstring> *paths = cache->Find(nameKey);
    if (!paths)
    {
        cache->Add(nameKey, {pathKey});
        return false;
    }
    bool known = false;
    for (const auto &p : *paths)
        if (p == pathKey)
            known = true;
    if (!known)
    {
        paths->push_back(pathKey);
        changed = true;
        SaveCombinedCaptions(false);
        SendFolderZivuvuruMessage(pcReloadCombinedCaptions, 0, false);
        paths = cache->Find(nameKey);
    }
    return paths && paths->size() > 1;
}

std::wstring GetCombinedCaption(std::wstring_view name, std::wstring_view path, bool force)
{
    std::wstring shown =
        name.empty() ? Rtl::ExtractFileName(Rtl::WithoutTrailingBackslashes(path)) : std::wstring(name);
    if (!force && !AddCaption(shown, path))
        return shown;
    std::wstring folder = Rtl::WithoutTrailingBackslashes(FolderOf(Rtl::WithoutTrailingBackslashes(path)));
    std::wstring parent = Rtl::ExtractFileName(folder);
    if (parent.empty())
        parent = folder;
    return parent + L"\\" + shown;
}

namespace CombinedCaptionsTesting
{
void SetProcessId(unsigned long id)
{
    processIdForTests = id;
}
} // namespace CombinedCaptionsTesting
