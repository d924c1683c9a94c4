#include "Select/Collection.h"

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <atomic>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/Settings.h"
#include "Common/WorkspaceMessages.h"
#include "Common/XProcess.h"
#include "Common/XSystem.h"
#include "Folder/Targets/CommonSystem.h"
#include "Folder/Model/MenuRecent.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Wow64.h"
#include "Platform/Ui/Application.h"

namespace
{

// The main program answers the refresh after rewriting its block; a busy one gets this long.
constexpr UINT CollectPathsTimeout = 5000;
// Deeper folders of a menu are no programs' homes, and a loop that slipped through ends here.
constexpr int MaxWalkDepth = 8;
// Longer paths do not fit the cache's file names.
constexpr size_t MaxCachedIconPath = 150;

std::function<std::vector<TProgramRoot>()> rootsHook;
std::function<HWND()> workspaceFinder;
std::wstring blockName;
std::wstring iconCacheFolder;

// Owned by the main thread; a running loader holds the image list and gives it back when it ends.
std::unique_ptr<TProgramList> programList;
std::unique_ptr<TPickerImages> pickerImages;
std::function<void()> loadedHandler;
std::atomic<bool> loaderRunning{false};
std::atomic<int> loadersStarted{0};

std::wstring Lower(const std::wstring &s)
{
    return Rtl::LowerCase(s);
}

bool IsExe(const std::wstring &path)
{
    return Rtl::EndsText(L".exe", path);
}

std::wstring SectionOf(TProgramItemType kind)
{
    switch (kind)
    {
    case ptStartMenu:
        return L"Start Menu";
    case ptDesktop:
        return L"Desktop";
    case ptQuickLaunch:
        return L"Quick Launch";
    case ptRunning:
        return L"Running";
    case ptFolder:
        return L"Folder";
    case ptBrowse:
        break;
    }
    return L"";
}

std::wstring DisplayName(const std::wstring &file)
{
    SHFILEINFOW info{};
    std::wstring name;
    if (SHGetFileInfoW(file.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME))
        name = info.szDisplayName;
    if (name.empty())
        name = Rtl::ExtractFileName(file);
    if (Rtl::EndsText(L".lnk", name))
        name.resize(name.size() - 4);
    return name;
}

void AddFound(TProgramList &list, const std::wstring &file, const std::wstring &program, const std::wstring &params,
              TProgramItemType kind)
{
    const std::wstring fileName = Rtl::ExtractFileName(program);
    if (Rtl::StartsText(L"unins", fileName))
        return;
    const std::wstring key = Lower(program);
    if (list.Contains(key))
        return;
    TProgramItem item;
    item.ItemType = kind;
    item.Section = SectionOf(kind);
    item.Path = program;
    item.Params = params;
    item.CaptionClean = DisplayName(file);
    item.FileNameIndex = static_cast<int>(item.CaptionClean.size());
    item.Caption = item.CaptionClean + L" (" + fileName + L")";
    item.Search = Lower(item.Section + L": " + item.Caption);
    list.Add(key, std::move(item));
}

void Walk(TProgramList &list, const std::wstring &folder, TProgramItemType kind, int depth)
{
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // A junction or link may lead back up the tree or far away: only real sub-folders count.
            if (kind != ptFolder && depth < MaxWalkDepth && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                Walk(list, path + L'\\', kind, depth + 1);
            continue;
        }
        if (Lower(name).find(L"uninstall") != std::wstring::npos)
            continue;
        std::wstring program, params;
        if (Rtl::EndsText(L".lnk", name))
        {
            std::wstring workingDirectory;
            GetShortcutPath(path, params, workingDirectory, program);
        }
        else if (kind == ptFolder && IsExe(name))
            program = path;
        else
            continue;
        if (program.empty())
            continue;
        program = XFile::TestFileName(program, L"", false);
        if (!IsExe(program))
            continue;
        AddFound(list, path, program, params, kind);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

std::wstring FolderOf(int csidl)
{
    return XFile::WithTrailingBackslash(XFile::ShGetFolderPath(csidl));
}

std::wstring IconCacheFile(const std::wstring &path)
{
    const std::wstring folder = iconCacheFolder.empty() ? GetDataFolder() + L"Cache\\Icons\\Small\\" : iconCacheFolder;
    return folder + XFile::CheckPathName(path, true) + L".ico";
}

// Adds what ExtractIconEx finds as the file's first small icon: its index, -1 when not added, or
// nothing (0 kept) when the file has none.
int AddFirstSmallIcon(TPickerImages &images, const std::wstring &path, bool &found)
{
    found = false;
    if (ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0) == 0)
        return -1;
    HICON small = nullptr;
    if (ExtractIconExW(path.c_str(), 0, nullptr, &small, 1) == 0 || !small)
        return -1;
    found = true;
    const int index = images.AddIcon(small);
    DestroyIcon(small);
    return index;
}

int AddShellIcon(TPickerImages &images, const std::wstring &path, bool &found)
{
    found = false;
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON) || !info.hIcon)
        return -1;
    found = true;
    const int index = images.AddIcon(info.hIcon);
    DestroyIcon(info.hIcon);
    return index;
}

// Runs attempt once, and under WOW64 once more with the file-system redirection off when it added nothing.
int WithRedirectionRetry(const std::function<int(bool &)> &attempt, bool &found)
{
    int index = attempt(found);
    if (index >= 0 || !Rtl::IsWow64())
        return index;
    PVOID old = nullptr;
    if (!XSystem::Wow64DisableWow64FsRedirection(old))
        return index;
    bool foundAgain = false;
    const int again = attempt(foundAgain);
    XSystem::Wow64RevertWow64FsRedirection(old);
    found = found || foundAgain;
    return again >= 0 ? again : index;
}

} // namespace

bool TProgramList::Add(const std::wstring &key, TProgramItem item)
{
    if (Contains(key))
        return false;
    index_.emplace(key, entries_.size());
    entries_.push_back({key, std::move(item)});
    return true;
}

void TProgramList::Clear()
{
    entries_.clear();
    index_.clear();
}

const TProgramItem *TProgramList::Find(const std::wstring &key) const
{
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].Item;
}

TPickerImages::TPickerImages()
{
    const int size = GetSystemMetrics(SM_CXSMICON);
    list_ = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 16, 16);
    if (HICON application = LoadIconW(nullptr, IDI_APPLICATION))
    {
        // The shared icon is drawn at the small size through a copy of that size.
        HICON small = static_cast<HICON>(CopyImage(application, IMAGE_ICON, size, size, LR_COPYFROMRESOURCE));
        if (!small)
            small = static_cast<HICON>(CopyImage(application, IMAGE_ICON, size, size, 0));
        if (small)
        {
            AddIcon(small);
            DestroyIcon(small);
        }
    }
}

TPickerImages::~TPickerImages()
{
    if (list_)
        ImageList_Destroy(list_);
}

int TPickerImages::Count() const
{
    return list_ ? ImageList_GetImageCount(list_) : 0;
}

int TPickerImages::AddIcon(HICON icon)
{
    if (!list_ || !icon || Ui::Application().Terminated())
        return -1;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return -1;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    const int width = bm.bmWidth;
    // A monochrome icon keeps its image and mask one above the other in one bitmap.
    const int height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (width < 16 || height < 16)
        return -1;
    return ImageList_ReplaceIcon(list_, -1, icon);
}

int TPickerImages::ImageOf(const std::wstring &key) const
{
    auto it = byKey_.find(key);
    return it == byKey_.end() ? -1 : it->second;
}

std::vector<TProgramRoot> ProgramRoots()
{
    if (rootsHook)
        return rootsHook();
    const std::wstring quickLaunch = L"Microsoft\\Internet Explorer\\Quick Launch\\";
    return {
        {FolderOf(CSIDL_STARTMENU), ptStartMenu},
        {FolderOf(CSIDL_COMMON_STARTMENU), ptStartMenu},
        {FolderOf(CSIDL_DESKTOPDIRECTORY), ptDesktop},
        {FolderOf(CSIDL_COMMON_DESKTOPDIRECTORY), ptDesktop},
        {FolderOf(CSIDL_APPDATA) + quickLaunch, ptQuickLaunch},
        {FolderOf(CSIDL_COMMON_APPDATA) + quickLaunch, ptQuickLaunch},
    };
}

const TProgramList *GetProgramList()
{
    return programList.get();
}

TPickerImages *GetPickerImages()
{
    return pickerImages.get();
}

std::vector<std::wstring> GetOpenFolders()
{
    // Only the main program's own workspace window is asked: another program's window of that class
    // could hold the loader up, and its answer would mean nothing.
    if (HWND workspace = workspaceFinder ? workspaceFinder() : FindZivuvuruWorkspaceWindow())
    {
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutW(workspace, WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0, SMTO_NORMAL,
                                 CollectPathsTimeout, &ignored))
            XLog::Error(L"GetOpenFolders", L"No answer", L"", GetLastError());
    }
    std::vector<std::wstring> paths;
    for (const TOpenFolder &folder :
         ReadOpenFoldersBlock(blockName.empty() ? OpenFoldersMappingName : blockName, L"GetOpenFolders"))
        if (!folder.Path.empty())
            paths.push_back(folder.Path);
    return paths;
}

void CollectProgramsInFolder(TProgramList &list, const std::wstring &folder, TProgramItemType kind)
{
    if (!folder.empty())
        Walk(list, XFile::WithTrailingBackslash(folder), kind, 0);
}

bool IsHiddenProcessName(const std::wstring &exeName)
{
    static const wchar_t *const hidden[] = {L"svchost.exe", L"RuntimeBroker.exe", L"taskhostex.exe", L"wininit.exe",
                                            L"lsass.exe",   L"dasHost.exe",       L"spoolsv.exe",    L"winlogon.exe",
                                            L"dwm.exe",     L"SearchIndexer.exe"};
    for (const wchar_t *name : hidden)
        if (exeName == name)
            return true;
    return false;
}

void SearchProcesses(TProgramList &list)
{
    try
    {
        Rtl::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot.Valid())
        {
            XLog::Error(L"SearchSelectPrograms.SearchProcesses", L"Processes 1 fail", L"", GetLastError());
            return;
        }
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        {
            if (entry.th32ProcessID <= 9 || IsHiddenProcessName(entry.szExeFile))
                continue;
            const std::wstring path = XProcess::GetPathFromPID(entry.th32ProcessID);
            if (path.empty())
                continue;
            const std::wstring fileName = Rtl::ExtractFileName(path);
            const std::wstring key = Lower(path);
            if (Rtl::StartsText(L"unins", fileName) || list.Contains(key))
                continue;
            TProgramItem item;
            item.ItemType = ptRunning;
            item.Section = L"Running";
            item.Path = path;
            item.Caption = fileName;
            item.CaptionClean = fileName;
            item.Search = Lower(item.Section + L": " + fileName);
            item.FileNameIndex = 100;
            list.Add(key, std::move(item));
        }
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"SearchSelectPrograms.SearchProcesses", L"Processes 1 fail", Rtl::FromUtf8(e.what()));
    }
}

void SearchSelectPrograms(TProgramList &list)
{
    list.Clear();
    for (const TProgramRoot &root : ProgramRoots())
        CollectProgramsInFolder(list, root.Folder, root.Kind);
    SearchProcesses(list);
    for (const std::wstring &folder : GetOpenFolders())
        CollectProgramsInFolder(list, folder, ptFolder);
    TProgramItem browse;
    browse.ItemType = ptBrowse;
    browse.Caption = L"Browse...";
    browse.CaptionClean = browse.Caption;
    browse.FileNameIndex = 100;
    list.Add(BrowseForFilesKey, std::move(browse));
}

int LoadProgramIcon(TPickerImages &images, const std::wstring &rawPath)
{
    std::wstring path = rawPath;
    if (Rtl::SameText(Rtl::ExtractFileExt(path), L".lnk"))
    {
        std::wstring arguments, workingDirectory, target;
        GetShortcutPath(path, arguments, workingDirectory, target);
        path = target.empty() ? L"" : XFile::TestFileName(target, L"", false);
    }
    if (path.empty())
        return 0;
    int result = 0;
    if (path.size() <= MaxCachedIconPath)
    {
        const std::wstring cached = IconCacheFile(path);
        if (GetFileAttributesW(cached.c_str()) != INVALID_FILE_ATTRIBUTES)
        {
            const int size = GetSystemMetrics(SM_CXSMICON);
            if (HICON icon =
                    static_cast<HICON>(LoadImageW(nullptr, cached.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)))
            {
                const int index = images.AddIcon(icon);
                DestroyIcon(icon);
                if (index >= 0)
                    return index;
                result = -1;
            }
        }
    }
    bool found = false;
    if (Rtl::SameText(Rtl::ExtractFileExt(path), L".exe"))
    {
        try
        {
            const int index = WithRedirectionRetry([&](bool &f) { return AddFirstSmallIcon(images, path, f); }, found);
            if (index >= 0)
                return index;
            if (found)
                result = -1;
        }
        catch (...)
        {
            return result;
        }
    }
    const int index = WithRedirectionRetry([&](bool &f) { return AddShellIcon(images, path, f); }, found);
    if (index >= 0)
        return index;
    return found ? -1 : result;
}

TLoadIconThread::TLoadIconThread(std::unique_ptr<TPickerImages> images)
    : list_(std::make_unique<TProgramList>()), images_(std::move(images))
{
    SetFreeOnTerminate(true);
}

void TLoadIconThread::Execute()
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (com != S_OK && com != S_FALSE)
        XLog::Error(L"TLoadIconThread.Execute", L"CoInitializeEx fail", XLog::HResultText(com));
    try
    {
        SearchSelectPrograms(*list_);
        for (TProgramList::TEntry &entry : list_->Entries())
        {
            // A program going down does not wait for icons nobody will see.
            if (Terminated() || Rtl::ShutdownBegun())
                break;
            int index = images_->ImageOf(entry.Key);
            if (index < 0)
            {
                index = LoadProgramIcon(*images_, entry.Key);
                if (index >= 0)
                    images_->Remember(entry.Key, index);
            }
            if (index >= 0)
                entry.Item.ImageIndex = index;
        }
    }
    catch (const std::exception &e)
    {
        if (!Terminated() && !Ui::Application().Terminated() && !Rtl::ShutdownBegun())
            XLog::Error(L"TLoadIconThread.Execute", L"Common error", Rtl::FromUtf8(e.what()));
    }
    // The main thread takes the list and the images over and the picker current then shows them. Once
    // shutdown began nobody takes them: they go with the thread.
    const bool handedOver = Rtl::Synchronize([this] {
        programList = std::move(list_);
        pickerImages = std::move(images_);
        loaderRunning = false;
        if (loadedHandler)
            loadedHandler();
    });
    if (!handedOver)
        loaderRunning = false;
    if (SUCCEEDED(com))
        CoUninitialize();
}

void StartLoadingPrograms()
{
    if (loaderRunning)
        return;
    // Made on first use; made anew only when a loader's images were lost at shutdown.
    if (!pickerImages)
        pickerImages = std::make_unique<TPickerImages>();
    loaderRunning = true;
    ++loadersStarted;
    auto *thread = new TLoadIconThread(std::move(pickerImages));
    thread->Start();
}

void SetProgramsLoadedHandler(std::function<void()> handler)
{
    loadedHandler = std::move(handler);
}

namespace SelectTesting
{
void SetRoots(std::function<std::vector<TProgramRoot>()> roots)
{
    rootsHook = std::move(roots);
}
void SetWorkspaceWindowFinder(std::function<HWND()> finder)
{
    workspaceFinder = std::move(finder);
}
void SetBlockName(const std::wstring &name)
{
    blockName = name;
}
void SetIconCacheFolder(const std::wstring &folder)
{
    iconCacheFolder = folder;
}
bool LoaderRunning()
{
    return loaderRunning;
}
int LoadersStarted()
{
    return loadersStarted;
}
} // namespace SelectTesting
