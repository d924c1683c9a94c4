#include "Zivuvuru/Workspace/WorkspaceList.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>
#include <set>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"

namespace
{

constexpr wchar_t kListTag[] = L"GetWorkspaces";
constexpr wchar_t kPrefix[] = L"Workspace_";
constexpr size_t kPrefixLength = 10;

std::unique_ptr<TWorkspaceList> &List()
{
    static std::unique_ptr<TWorkspaceList> list;
    return list;
}

// A file the list has parsed, kept for the first snapshot of its workspace so that a start-up
// that lists and then preloads every workspace reads each file once. The stamp is the file's as
// the folder listed it, before the parse: any change since, or a recovery by the loader, makes it
// differ from the file on disk, and the file is read again.
struct TListedFile
{
    std::unique_ptr<Rtl::MemIniFile> Ini;
    FILETIME Created{};
    FILETIME Written{};
    DWORD SizeHigh = 0;
    DWORD SizeLow = 0;
};

// By upper-cased path.
std::map<std::wstring, TListedFile> &ListedFiles()
{
    static std::map<std::wstring, TListedFile> files;
    return files;
}

bool SameTime(const FILETIME &a, const FILETIME &b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The parsed file when the file on disk is still the one the list read; it is handed over once.
std::unique_ptr<Rtl::MemIniFile> TakeListedFile(const std::wstring &path)
{
    auto it = ListedFiles().find(Rtl::UpperCase(path));
    if (it == ListedFiles().end())
        return nullptr;
    TListedFile listed = std::move(it->second);
    ListedFiles().erase(it);
    WIN32_FILE_ATTRIBUTE_DATA now{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now) ||
        !SameTime(now.ftCreationTime, listed.Created) || !SameTime(now.ftLastWriteTime, listed.Written) ||
        now.nFileSizeHigh != listed.SizeHigh || now.nFileSizeLow != listed.SizeLow)
        return nullptr;
    return std::move(listed.Ini);
}

bool filesReadOnly = false;

TConfigLoad LoadMode()
{
    return filesReadOnly ? TConfigLoad::ReadOnly : TConfigLoad::Recover;
}

std::function<bool(const std::wstring &)> &FileExistsHook()
{
    static std::function<bool(const std::wstring &)> hook;
    return hook;
}

bool WorkspaceFileExists(const std::wstring &path)
{
    return FileExistsHook() ? FileExistsHook()(path) : XFile::FileExists(path);
}

std::string AnsiKey(const std::wstring &id)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, id.c_str(), static_cast<int>(id.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, id.c_str(), static_cast<int>(id.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The copies a save leaves beside "Workspace_<ID>.ini" while it runs.
constexpr const wchar_t *kCopySuffixes[] = {L".temp", L".prev"};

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

// The installer starts the program with "/afterinstall" before any configuration exists.
bool IsAfterInstall()
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return false;
    const bool after = argc > 1 && Rtl::SameText(argv[1], L"/afterinstall");
    LocalFree(argv);
    return after;
}

bool IsClosed(const Rtl::MemIniFile &ini)
{
    return ini.ReadString(L"IntegrityCheckingSignature", L"Finish") == L"Success";
}

// The item of one file, or null (logged) when the file gives none.
std::unique_ptr<TWorkspaceItem> ReadItem(const std::wstring &folder, const WIN32_FIND_DATAW &found)
{
    const std::wstring fileName = found.cFileName;
    const std::wstring id = WorkspaceIDFromFileName(fileName);
    if (id.empty())
        return nullptr;
    if (IsTemporaryWorkspace(id))
        XLog::Info(kListTag, L"Temporary workspace " + id);
    const std::wstring path = folder + fileName;
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = CheckAndLoadConfiguration(path, LoadMode());
    }
    catch (const std::exception &e)
    {
        XLog::Error(kListTag, L"Wrong workspace", path + L" " + Rtl::FromUtf8(e.what()));
        return nullptr;
    }
    // The loader keeps an incomplete file when it has no copy to recover; such a file lost its
    // tail in a crash and is not listed.
    if (!ini || !IsClosed(*ini))
    {
        XLog::Error(kListTag, L"Wrong workspace", path);
        return nullptr;
    }
    auto item = std::make_unique<TWorkspaceItem>();
    item->Name = ini->ReadString(L"Settings", L"Name");
    if (item->Name.empty())
    {
        XLog::Error(kListTag, L"Name empty", path);
        return nullptr;
    }
    item->ID = id;
    item->AutoLoad = ini->ReadBool(L"Settings", L"AutoLoad", true);
    const int icon = ini->ReadInteger(L"Settings", L"IconIndex", 1);
    item->IconIndex = icon >= 1 && icon <= 26 ? icon : 1;
    if (item->IconIndex != icon)
        XLog::Error(kListTag, L"Value out of range", Rtl::Format(L"%s IconIndex=%d -> 1", {path, icon}));
    item->LastTimeOpen = ReadWorkspaceLastTimeOpen(*ini, kListTag);
    ListedFiles()[Rtl::UpperCase(WorkspaceFileName(id))] = {std::move(ini), found.ftCreationTime, found.ftLastWriteTime,
                                                            found.nFileSizeHigh, found.nFileSizeLow};
    return item;
}

void ReadList(TWorkspaceList &list)
{
    const std::wstring folder = ZivuvuruConfigurationFolder;
    if (!XFile::DirectoryExists(folder))
    {
        if (!IsAfterInstall())
            XLog::Info(kListTag, L"Folder not found: " + folder);
        return;
    }
    std::set<std::wstring> seen; // upper-cased file names
    ForEachFile(folder + L"Workspace_*.ini", [&](const WIN32_FIND_DATAW &data) {
        seen.insert(Rtl::UpperCase(data.cFileName));
        if (auto item = ReadItem(folder, data))
            list.push_back(std::move(item));
    });
    // A save stopped between its two moves leaves a workspace with only its copies: the loader puts
    // the newest complete one back under the real name, so the workspace is neither lost nor its ID
    // taken for free.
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
            XLog::Info(kListTag, L"Recovering workspace from " + copyName);
            fileName.copy(data.cFileName, fileName.size());
            if (auto item = ReadItem(folder, data))
                list.push_back(std::move(item));
        });
    SortWorkspaces(list);
    // A reader of the files that does not own them (the folder menu) writes no settings either.
    if (!list.empty() && !filesReadOnly)
        DisableHint(0);
}

} // namespace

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

void SortWorkspaces(TWorkspaceList &list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return std::strcmp(AnsiKey(a->ID).c_str(), AnsiKey(b->ID).c_str()) < 0;
    });
}

TWorkspaceList *GetWorkspaces()
{
    auto &list = List();
    if (list)
        return list.get();
    if (IsProgramTerminated)
        return nullptr;
    list = std::make_unique<TWorkspaceList>();
    ReadList(*list);
    return list.get();
}

TWorkspaceItem *FindWorkspaceItem(const std::wstring &id)
{
    TWorkspaceList *list = GetWorkspaces();
    if (!list)
        return nullptr;
    for (const auto &item : *list)
        if (item->ID == id)
            return item.get();
    return nullptr;
}

bool IsTemporaryWorkspace(const std::wstring &id)
{
    if (id.size() < 3)
        XLog::Error(L"IsTemporaryWorkspace", L"Empty", id);
    return id.find(L"TMP") != std::wstring::npos;
}

std::wstring GetFreeWorkspaceID()
{
    for (int n = 1; n <= 999; ++n)
    {
        const std::wstring id = Rtl::Format(L"%.3d", {n});
        // A workspace is registered before its first save, and one whose window never asked for a
        // save has no file yet: its ID is taken all the same, or two workspaces would share it.
        const bool listed =
            List() && std::any_of(List()->begin(), List()->end(), [&](const auto &item) { return item->ID == id; });
        // The copies of an interrupted save still hold a workspace.
        const std::wstring fileName = WorkspaceFileName(id);
        if (!listed && !WorkspaceFileExists(fileName) &&
            std::none_of(std::begin(kCopySuffixes), std::end(kCopySuffixes),
                         [&](const wchar_t *suffix) { return WorkspaceFileExists(fileName + suffix); }))
            return id;
    }
    // A fourth digit would not be read back as this workspace's ID.
    XLog::Error(L"GetFreeWorkspaceID", L"No free ID", ZivuvuruConfigurationFolder);
    return {};
}

bool ReadWorkspace(const std::wstring &id, TWorkspaceSnapshot &snapshot)
{
    const std::wstring fileName = WorkspaceFileName(id);
    if (const std::unique_ptr<Rtl::MemIniFile> ini = TakeListedFile(fileName))
    {
        snapshot = ReadWorkspaceSnapshot(*ini);
        return true;
    }
    return ReadWorkspaceFile(fileName, snapshot, LoadMode());
}

void SetWorkspaceFilesReadOnly(bool readOnly)
{
    filesReadOnly = readOnly;
}

void DropListedWorkspaceFile(const std::wstring &fileName)
{
    ListedFiles().erase(Rtl::UpperCase(fileName));
}

bool RemoveWorkspaceItem(const std::wstring &id, bool silent)
{
    TWorkspaceList *list = GetWorkspaces();
    auto it = list ? std::find_if(list->begin(), list->end(), [&](const auto &item) { return item->ID == id; })
                   : TWorkspaceList::iterator{};
    if (!list || it == list->end())
    {
        if (!silent)
            XLog::Error(L"RemoveWorkspace", L"Not found", id);
        return false;
    }
    if (!IsTemporaryWorkspace(id) && !RemoveWorkspaceFiles(id))
        return false;
    list->erase(it);
    return true;
}

namespace WorkspaceListTesting
{
void Reset()
{
    List().reset();
    ListedFiles().clear();
}
void SetFileExists(std::function<bool(const std::wstring &path)> exists)
{
    FileExistsHook() = std::move(exists);
}
} // namespace WorkspaceListTesting
