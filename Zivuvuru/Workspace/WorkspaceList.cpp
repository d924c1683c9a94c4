#include "Zivuvuru/Workspace/WorkspaceList.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/WorkspaceFiles.h"
#include "Common/XFile.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"

namespace
{

constexpr wchar_t kListTag[] = L"GetWorkspaces";

// The copies a save leaves beside "Workspace_<ID>.ini" while it runs.
constexpr const wchar_t *kCopySuffixes[] = {L".temp", L".prev"};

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

void ReadList(TWorkspaceList &list)
{
    const std::wstring folder = ZivuvuruConfigurationFolder;
    if (!XFile::DirectoryExists(folder))
    {
        if (!IsAfterInstall())
            XLog::Info(kListTag, L"Folder not found: " + folder);
        return;
    }
    const auto keep = [&](const TWorkspaceFileEntry &entry, std::unique_ptr<Rtl::MemIniFile> ini) {
        auto item = std::make_unique<TWorkspaceItem>();
        item->Name = entry.Name;
        item->ID = entry.ID;
        item->AutoLoad = entry.AutoLoad;
        item->IconIndex = entry.IconIndex;
        item->LastTimeOpen = ReadWorkspaceLastTimeOpen(*ini, kListTag);
        list.push_back(std::move(item));
        const WIN32_FIND_DATAW &found = entry.Found;
        ListedFiles()[Rtl::UpperCase(WorkspaceFileName(entry.ID))] = {
            std::move(ini), found.ftCreationTime, found.ftLastWriteTime, found.nFileSizeHigh, found.nFileSizeLow};
    };
    ReadWorkspaceFiles(folder, LoadMode(), kListTag, true, keep);
    // In the order of the folder until here.
    SortWorkspaces(list);
    // A reader of the files that does not own them (the folder menu) writes no settings either.
    if (!list.empty() && !filesReadOnly)
        DisableHint(0);
}

} // namespace

void SortWorkspaces(TWorkspaceList &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return WorkspaceIDLess(a->ID, b->ID); });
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
