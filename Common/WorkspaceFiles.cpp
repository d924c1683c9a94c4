#include "Common/WorkspaceFiles.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <set>
#include <string_view>

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"

namespace
{

constexpr wchar_t kListTag[] = L"GetWorkspaces";
constexpr wchar_t kPrefix[] = L"Workspace_";
constexpr size_t kPrefixLength = 10;

// The copies a save leaves beside "Workspace_<ID>.ini" while it runs.
constexpr const wchar_t *kCopySuffixes[] = {L".temp", L".prev"};
constexpr wchar_t kExtension[] = L".ini";
constexpr const wchar_t *kCopyEnds[] = {L".ini.temp", L".ini.prev"};

std::string AnsiKey(const std::wstring &id)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, id.c_str(), static_cast<int>(id.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, id.c_str(), static_cast<int>(id.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Calls visit for each file (not folder) that matches the pattern.
template <class Visit> void ForEachFile(const std::wstring &pattern, Visit visit)
{
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            visit(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Whether "Workspace_*<end>" finds the name: a name matches a pattern by its long or its short form.
bool MatchesPattern(std::wstring_view name, std::wstring_view end)
{
    return name.size() >= kPrefixLength + end.size() && Rtl::StartsText(kPrefix, name) && Rtl::EndsText(end, name);
}

bool FindsAs(const WIN32_FIND_DATAW &data, std::wstring_view end)
{
    return MatchesPattern(data.cFileName, end) ||
           (data.cAlternateFileName[0] && MatchesPattern(data.cAlternateFileName, end));
}

bool IsClosed(const Rtl::MemIniFile &ini)
{
    return ini.ReadString(L"IntegrityCheckingSignature", L"Finish") == L"Success";
}

// The entry of one file, or none (logged) when the file gives none.
bool ReadEntry(const std::wstring &folder, const WIN32_FIND_DATAW &found, TConfigLoad mode, const wchar_t *tag,
               bool logTemporary, const TWorkspaceFileKeep &keep, TWorkspaceFileEntry &entry)
{
    const std::wstring fileName = found.cFileName;
    const std::wstring id = WorkspaceIDFromFileName(fileName);
    if (id.empty())
        return false;
    if (logTemporary && id.find(L"TMP") != std::wstring::npos)
        XLog::Info(tag, L"Temporary workspace " + id);
    const std::wstring path = folder + fileName;
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = CheckAndLoadConfiguration(path, mode);
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, L"Wrong workspace", path + L" " + Rtl::FromUtf8(e.what()));
        return false;
    }
    // The loader keeps an incomplete file when it has no copy to recover; such a file lost its
    // tail in a crash and is not listed.
    if (!ini || !IsClosed(*ini))
    {
        XLog::Error(tag, L"Wrong workspace", path);
        return false;
    }
    entry.Name = ini->ReadString(L"Settings", L"Name");
    if (entry.Name.empty())
    {
        XLog::Error(tag, L"Name empty", path);
        return false;
    }
    entry.ID = id;
    entry.AutoLoad = ini->ReadBool(L"Settings", L"AutoLoad", true);
    const int icon = ini->ReadInteger(L"Settings", L"IconIndex", 1);
    entry.IconIndex = icon >= 1 && icon <= 26 ? icon : 1;
    if (entry.IconIndex != icon)
        XLog::Error(tag, L"Value out of range", Rtl::Format(L"%s IconIndex=%d -> 1", {path, icon}));
    entry.Found = found;
    if (keep)
        keep(entry, std::move(ini));
    return true;
}

} // namespace

std::wstring WorkspaceFileNameIn(const std::wstring &folder, const std::wstring &id)
{
    return folder + kPrefix + id + L".ini";
}

std::wstring WorkspaceIDFromFileName(const std::wstring &fileName)
{
    // "Workspace_*.ini" also matches longer names on some file systems (short names), so the end
    // is tested here again.
    if (fileName.size() < kPrefixLength + 4 || !Rtl::StartsText(kPrefix, fileName) || !Rtl::EndsText(L".ini", fileName))
    {
        XLog::Error(kListTag, L"Wrong file name", fileName);
        return {};
    }
    const std::wstring id = fileName.substr(kPrefixLength, fileName.size() - kPrefixLength - 4);
    if (id.empty())
    {
        XLog::Error(kListTag, L"WorkspaceID is empty", fileName);
        return {};
    }
    const bool digits =
        id.size() == 3 && std::all_of(id.begin(), id.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (!digits && id.find(L"TMP") == std::wstring::npos)
    {
        // Another ID would be cut to three characters by older readers and mixed up with the
        // workspace of those three (a "Workspace_1000.ini" listed as 100), so it is left alone.
        XLog::Error(kListTag, L"Wrong WorkspaceID", fileName);
        return {};
    }
    return id;
}

bool WorkspaceIDLess(const std::wstring &a, const std::wstring &b)
{
    return std::strcmp(AnsiKey(a).c_str(), AnsiKey(b).c_str()) < 0;
}

std::vector<TWorkspaceFileEntry> ReadWorkspaceFiles(const std::wstring &folder, TConfigLoad mode, const wchar_t *logTag,
                                                    bool logTemporary, const TWorkspaceFileKeep &keep)
{
    std::vector<TWorkspaceFileEntry> entries;
    if (!XFile::DirectoryExists(folder))
        return entries;
    auto read = [&](const WIN32_FIND_DATAW &data) {
        TWorkspaceFileEntry entry;
        if (ReadEntry(folder, data, mode, logTag, logTemporary, keep, entry))
            entries.push_back(std::move(entry));
    };
    // One look at the folder serves the files and their copies. A file counts as what each kind's own
    // pattern would have found, by its long or its short name, as the system matches a pattern; the
    // files come first in the folder's order, then the copies kind by kind.
    const std::wstring pattern = folder + kPrefix + L"*";
    std::vector<std::wstring> files; // as found, for the copies' look-up
    std::vector<std::wstring> copies[std::size(kCopySuffixes)];
    ForEachFile(pattern, [&](const WIN32_FIND_DATAW &data) {
        if (FindsAs(data, kExtension))
        {
            files.emplace_back(data.cFileName);
            read(data);
        }
        for (size_t kind = 0; kind < std::size(kCopySuffixes); ++kind)
            if (FindsAs(data, kCopyEnds[kind]))
                copies[kind].emplace_back(data.cFileName);
    });
    // Upper-cased, for the copies only: most folders have none.
    std::set<std::wstring> seen;
    if (std::any_of(std::begin(copies), std::end(copies), [](const auto &names) { return !names.empty(); }))
        for (const std::wstring &name : files)
            seen.insert(Rtl::UpperCase(name));
    // A save stopped between its two moves leaves a workspace with only its copies: the loader takes
    // the newest complete one, so the workspace is neither lost nor its ID taken for free.
    for (size_t kind = 0; kind < std::size(kCopySuffixes); ++kind)
        for (const std::wstring &copyName : copies[kind])
        {
            const wchar_t *suffix = kCopySuffixes[kind];
            if (!Rtl::EndsText(suffix, copyName))
                continue;
            WIN32_FIND_DATAW data{};
            const std::wstring fileName = copyName.substr(0, copyName.size() - std::wcslen(suffix));
            if (fileName.size() >= std::size(data.cFileName) || !seen.insert(Rtl::UpperCase(fileName)).second ||
                XFile::FileExists(folder + fileName))
                continue;
            if (mode == TConfigLoad::Recover)
                XLog::Info(logTag, L"Recovering workspace from " + copyName);
            fileName.copy(data.cFileName, fileName.size());
            read(data);
        }
    std::stable_sort(entries.begin(), entries.end(), [](const TWorkspaceFileEntry &a, const TWorkspaceFileEntry &b) {
        return WorkspaceIDLess(a.ID, b.ID);
    });
    return entries;
}
