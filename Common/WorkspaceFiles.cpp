#include "Common/WorkspaceFiles.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <set>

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
    std::set<std::wstring> seen; // upper-cased file names
    ForEachFile(folder + L"Workspace_*.ini", [&](const WIN32_FIND_DATAW &data) {
        seen.insert(Rtl::UpperCase(data.cFileName));
        read(data);
    });
    // A save stopped between its two moves leaves a workspace with only its copies: the loader takes
    // the newest complete one, so the workspace is neither lost nor its ID taken for free.
    for (const wchar_t *suffix : kCopySuffixes)
        ForEachFile(folder + L"Workspace_*.ini" + suffix, [&](const WIN32_FIND_DATAW &copy) {
            const std::wstring copyName = copy.cFileName;
            if (!Rtl::EndsText(suffix, copyName))
                return;
            WIN32_FIND_DATAW data{};
            const std::wstring fileName = copyName.substr(0, copyName.size() - std::wcslen(suffix));
            if (fileName.size() >= std::size(data.cFileName) || !seen.insert(Rtl::UpperCase(fileName)).second ||
                XFile::FileExists(folder + fileName))
                return;
            if (mode == TConfigLoad::Recover)
                XLog::Info(logTag, L"Recovering workspace from " + copyName);
            fileName.copy(data.cFileName, fileName.size());
            read(data);
        });
    std::stable_sort(entries.begin(), entries.end(), [](const TWorkspaceFileEntry &a, const TWorkspaceFileEntry &b) {
        return WorkspaceIDLess(a.ID, b.ID);
    });
    return entries;
}
