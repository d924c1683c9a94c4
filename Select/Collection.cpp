#include "Select/Collection.h"

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/Settings.h"
#include "Common/WorkspaceMessages.h"
#include "Common/XProcess.h"
#include "Common/XSystem.h"
#include "Folder/Targets/CommonSystem.h"
#include "Folder/Model/MenuRecent.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Wow64.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/OffscreenBuffer.h"
#include "Select/CollectionRules.h"
#include "Select/LinkCache.h"

namespace
{

// The main program answers the refresh after rewriting its block; a busy one gets this long.
constexpr UINT CollectPathsTimeout = 5000;
// Deeper folders of a menu are no programs' homes, and a loop that slipped through ends here.
constexpr int MaxWalkDepth = 8;
// Longer paths do not fit the cache's file names.
constexpr size_t MaxCachedIconPath = 150;
// The names and icons of the first screen of rows come in one batch; the rest every this long.
constexpr size_t FirstBatch = 12;
constexpr uint64_t BatchInterval = 150;

std::function<std::vector<TProgramRoot>()> rootsHook;
std::function<HWND()> workspaceFinder;
std::wstring blockName;
std::wstring iconCacheFolder;

// Owned by the main thread; a loader hands its list over and the icons it found, which the main
// thread adds to the image list.
std::unique_ptr<TProgramList> programList;
std::unique_ptr<TPickerImages> pickerImages;
std::function<void()> loadedHandler;
std::atomic<bool> loaderRunning{false};
std::atomic<int> loadersStarted{0};
std::atomic<int> namesRead{0};
std::atomic<int> linksResolved{0};
// Another opening asked while a loader ran: run it once more.
bool loadAgain = false;
// A start waits for the main thread's queue to empty.
bool startPending = false;
// The loader thread's: whether the cache file was read in this process.
std::atomic<bool> linkCacheLoaded{false};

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

std::wstring WithoutLnk(std::wstring name)
{
    if (Rtl::EndsText(L".lnk", name))
        name.resize(name.size() - 4);
    return name;
}

void AddFound(TProgramList &list, const std::wstring &file, const std::wstring &program, const std::wstring &params,
              const std::wstring &displayName, TProgramItemType kind)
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
    // The shell's name is nearly always the file's own: it stands in until the real one is read.
    if (displayName.empty())
        item.NameFile = file;
    SetProgramName(item, displayName.empty() ? WithoutLnk(Rtl::ExtractFileName(file)) : displayName);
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
        const bool shortcut = Rtl::EndsText(L".lnk", name);
        if (!shortcut && !(kind == ptFolder && IsExe(name)))
            continue;
        const TLinkStamp stamp = LinkStampOf(data);
        TResolvedLink link;
        if (!ProgramLinkCache().Find(path, stamp, link))
        {
            if (shortcut)
            {
                std::wstring workingDirectory;
                GetShortcutPath(path, link.Params, workingDirectory, link.Target);
                ++linksResolved;
            }
            else
                link.Target = path;
            // A shortcut that names nothing is not kept: it is read again each time, as before.
            if (!link.Target.empty())
                ProgramLinkCache().Store(path, stamp, link);
        }
        if (link.Target.empty())
            continue;
        const std::wstring program =
            TargetIsPlainProgram(link.Target) ? link.Target : XFile::TestFileName(link.Target, L"", false);
        if (!IsExe(program))
            continue;
        AddFound(list, path, program, link.Params, link.DisplayName, kind);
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

// Whether the image list would take the icon: at least 16 x 16.
bool IconFits(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return false;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    const int width = bm.bmWidth;
    // A monochrome icon keeps its image and mask one above the other in one bitmap.
    const int height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return width >= 16 && height >= 16;
}

// The icon when it fits; otherwise it is destroyed, found is set and null returned.
HICON Fitting(HICON icon, bool &found)
{
    if (!icon)
        return nullptr;
    found = true;
    if (IconFits(icon))
        return icon;
    DestroyIcon(icon);
    return nullptr;
}

// What ExtractIconEx finds as the file's first small icon.
HICON FirstSmallIcon(const std::wstring &path, bool &found)
{
    if (ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0) == 0)
        return nullptr;
    HICON small = nullptr;
    if (ExtractIconExW(path.c_str(), 0, nullptr, &small, 1) == 0 || !small)
        return nullptr;
    return Fitting(small, found);
}

HICON ShellIcon(const std::wstring &path, bool &found)
{
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON) || !info.hIcon)
        return nullptr;
    return Fitting(info.hIcon, found);
}

// Runs attempt once, and under WOW64 once more with the file-system redirection off when it found
// nothing that fits.
HICON WithRedirectionRetry(const std::function<HICON(bool &)> &attempt, bool &found)
{
    if (HICON icon = attempt(found))
        return icon;
    if (!Rtl::IsWow64())
        return nullptr;
    PVOID old = nullptr;
    if (!XSystem::Wow64DisableWow64FsRedirection(old))
        return nullptr;
    HICON again = attempt(found);
    XSystem::Wow64RevertWow64FsRedirection(old);
    return again;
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

TProgramItem *TProgramList::Find(const std::wstring &key)
{
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].Item;
}

void SetProgramName(TProgramItem &item, const std::wstring &name)
{
    item.CaptionClean = name;
    item.FileNameIndex = static_cast<int>(name.size());
    item.Caption = name + L" (" + Rtl::ExtractFileName(item.Path) + L")";
    item.Search = Lower(item.Section + L": " + item.Caption);
}

std::wstring ReadProgramName(const std::wstring &file)
{
    SHFILEINFOW info{};
    std::wstring name;
    if (SHGetFileInfoW(file.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME))
        name = info.szDisplayName;
    if (name.empty())
        name = Rtl::ExtractFileName(file);
    name = WithoutLnk(name);
    ++namesRead;
    ProgramLinkCache().SetDisplayName(file, name);
    return name;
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

// The images blended over one background colour, in rows of Columns; an image is blended the first
// time it is drawn over that colour. The list only ever grows, so an image blended stays right.
struct TPickerImages::TComposed
{
    static constexpr int Columns = 32;
    COLORREF Background = 0;
    Ui::TOffscreenBuffer Buffer;
    int Capacity = 0; // images the picture has room for, a multiple of Columns
    std::vector<bool> Blended;
};

void TPickerImages::Draw(HDC dc, int index, int x, int y, COLORREF background)
{
    if (!list_ || index < 0 || index >= Count())
        return;
    const int size = GetSystemMetrics(SM_CXSMICON);
    auto found = std::find_if(composed_.begin(), composed_.end(), [background](const std::unique_ptr<TComposed> &c) {
        return c->Background == background;
    });
    if (found == composed_.end())
    {
        // A row has two backgrounds (plain and active); a colour scheme change brings new ones.
        constexpr size_t MaxBackgrounds = 4;
        if (composed_.size() >= MaxBackgrounds)
            composed_.erase(composed_.begin());
        composed_.push_back(std::make_unique<TComposed>());
        composed_.back()->Background = background;
        found = composed_.end() - 1;
    }
    TComposed &composed = **found;
    if (index >= composed.Capacity)
    {
        // The picture is made anew, bigger: every image is blended again as it is drawn.
        const int columns = TComposed::Columns;
        composed.Capacity = (std::max(Count(), 2 * composed.Capacity) + columns - 1) / columns * columns;
        composed.Buffer.Free();
        composed.Blended.assign(static_cast<size_t>(composed.Capacity), false);
        // Made like the screen, not like the DC at hand: a paint into a monochrome or printer DC
        // must not leave every later icon in its format.
        if (HDC screen = GetDC(nullptr))
        {
            composed.Buffer.For(screen, TComposed::Columns * size, composed.Capacity / TComposed::Columns * size);
            ReleaseDC(nullptr, screen);
        }
    }
    HDC picture = composed.Buffer.For(dc, TComposed::Columns * size, composed.Capacity / TComposed::Columns * size);
    if (!picture)
    {
        ImageList_Draw(list_, index, dc, x, y, ILD_TRANSPARENT);
        return;
    }
    const int left = index % TComposed::Columns * size, top = index / TComposed::Columns * size;
    if (!composed.Blended[static_cast<size_t>(index)])
    {
        const RECT cell{left, top, left + size, top + size};
        SetBkColor(picture, background);
        ExtTextOutW(picture, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
        ImageList_Draw(list_, index, picture, left, top, ILD_TRANSPARENT);
        composed.Blended[static_cast<size_t>(index)] = true;
        ++blends_;
    }
    BitBlt(dc, x, y, size, size, picture, left, top, SRCCOPY);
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
    if (!list_ || !icon || Ui::Application().Terminated() || !IconFits(icon))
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
    ProgramLinkCache().BeginPass();
    for (const TProgramRoot &root : ProgramRoots())
        CollectProgramsInFolder(list, root.Folder, root.Kind);
    SearchProcesses(list);
    for (const std::wstring &folder : GetOpenFolders())
        CollectProgramsInFolder(list, folder, ptFolder);
    // What no source listed any more (a removed shortcut, a folder closed) is not kept.
    ProgramLinkCache().EndPass();
    TProgramItem browse;
    browse.ItemType = ptBrowse;
    browse.Caption = L"Browse...";
    browse.CaptionClean = browse.Caption;
    browse.FileNameIndex = 100;
    list.Add(BrowseForFilesKey, std::move(browse));
}

HICON FindProgramIcon(const std::wstring &rawPath, int &fallback)
{
    fallback = 0;
    std::wstring path = rawPath;
    if (Rtl::SameText(Rtl::ExtractFileExt(path), L".lnk"))
    {
        std::wstring arguments, workingDirectory, target;
        GetShortcutPath(path, arguments, workingDirectory, target);
        path = target.empty() ? L"" : XFile::TestFileName(target, L"", false);
    }
    if (path.empty())
        return nullptr;
    if (path.size() <= MaxCachedIconPath)
    {
        const std::wstring cached = IconCacheFile(path);
        if (GetFileAttributesW(cached.c_str()) != INVALID_FILE_ATTRIBUTES)
        {
            const int size = GetSystemMetrics(SM_CXSMICON);
            bool found = false;
            if (HICON icon = Fitting(
                    static_cast<HICON>(LoadImageW(nullptr, cached.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)),
                    found))
                return icon;
            if (found)
                fallback = -1;
        }
    }
    if (Rtl::SameText(Rtl::ExtractFileExt(path), L".exe"))
    {
        try
        {
            bool found = false;
            if (HICON icon = WithRedirectionRetry([&](bool &f) { return FirstSmallIcon(path, f); }, found))
                return icon;
            if (found)
                fallback = -1;
        }
        catch (...)
        {
            return nullptr;
        }
    }
    bool found = false;
    if (HICON icon = WithRedirectionRetry([&](bool &f) { return ShellIcon(path, f); }, found))
        return icon;
    if (found)
        fallback = -1;
    return nullptr;
}

int LoadProgramIcon(TPickerImages &images, const std::wstring &path)
{
    int fallback = 0;
    HICON icon = FindProgramIcon(path, fallback);
    if (!icon)
        return fallback;
    const int index = images.AddIcon(icon);
    DestroyIcon(icon);
    return index;
}

TLoadIconThread::TLoadIconThread(std::unordered_map<std::wstring, int> knownImages)
    : list_(std::make_unique<TProgramList>()), knownImages_(std::move(knownImages))
{
    SetFreeOnTerminate(true);
}

void TLoadIconThread::HandOver(std::vector<TFound> &found, bool last)
{
    // The main thread takes the list (at the first hand-over), then the names and icons, and the
    // picker current shows them. Once shutdown began nobody takes them: they go with the thread.
    const bool handedOver = Rtl::Synchronize([this, &found, last] {
        if (list_)
            programList = std::move(list_);
        if (!pickerImages)
            pickerImages = std::make_unique<TPickerImages>();
        for (TFound &f : found)
        {
            TProgramItem *item = programList ? programList->Find(f.Key) : nullptr;
            if (!item)
                continue;
            if (f.Named)
            {
                SetProgramName(*item, f.Name);
                item->NameFile.clear();
            }
            if (f.Iconed)
            {
                const int index = f.Icon ? pickerImages->AddIcon(f.Icon) : f.Fallback;
                if (index >= 0)
                {
                    pickerImages->Remember(f.Key, index);
                    item->ImageIndex = index;
                }
            }
        }
        if (last)
            loaderRunning = false;
        if (loadedHandler)
            loadedHandler();
        if (last && loadAgain)
        {
            loadAgain = false;
            StartLoadingPrograms();
        }
    });
    if (!handedOver && last)
        loaderRunning = false;
    for (TFound &f : found)
        if (f.Icon)
            DestroyIcon(f.Icon);
    found.clear();
}

void TLoadIconThread::Execute()
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (com != S_OK && com != S_FALSE)
        XLog::Error(L"TLoadIconThread.Execute", L"CoInitializeEx fail", XLog::HResultText(com));
    std::vector<TFound> found;
    try
    {
        if (!linkCacheLoaded.exchange(true))
            ProgramLinkCache().Load(ProgramLinkCacheFile());
        SearchSelectPrograms(*list_);
        // What the names and icons still need, in the list's order: the top rows first.
        std::vector<TFound> work;
        std::vector<std::wstring> nameFiles;
        for (TProgramList::TEntry &entry : list_->Entries())
        {
            auto known = knownImages_.find(entry.Key);
            if (known != knownImages_.end())
                entry.Item.ImageIndex = known->second;
            const bool needsIcon = known == knownImages_.end();
            if (!needsIcon && entry.Item.NameFile.empty())
                continue;
            work.push_back({entry.Key, !entry.Item.NameFile.empty(), L"", needsIcon});
            nameFiles.push_back(entry.Item.NameFile);
        }
        // The rows show at once, named by their files where the names are not known yet.
        HandOver(found, false);
        uint64_t lastHandOver = Rtl::TickCount64();
        for (size_t i = 0; i < work.size(); ++i)
        {
            // A program going down does not wait for names and icons nobody will see.
            if (Terminated() || Rtl::ShutdownBegun())
                break;
            TFound f = work[i];
            if (f.Named)
                f.Name = ReadProgramName(nameFiles[i]);
            if (f.Iconed)
                f.Icon = FindProgramIcon(f.Key, f.Fallback);
            found.push_back(std::move(f));
            const uint64_t now = Rtl::TickCount64();
            if (i + 1 == FirstBatch || now - lastHandOver >= BatchInterval)
            {
                HandOver(found, false);
                lastHandOver = Rtl::TickCount64();
            }
        }
        if (ProgramLinkCache().Dirty())
            ProgramLinkCache().Save(ProgramLinkCacheFile());
    }
    catch (const std::exception &e)
    {
        if (!Terminated() && !Ui::Application().Terminated() && !Rtl::ShutdownBegun())
            XLog::Error(L"TLoadIconThread.Execute", L"Common error", Rtl::FromUtf8(e.what()));
    }
    HandOver(found, true);
    if (SUCCEEDED(com))
        CoUninitialize();
}

void StartLoadingPrograms()
{
    if (loaderRunning)
    {
        loadAgain = true;
        return;
    }
    // Made on first use; the main thread keeps it, so that shown rows keep their icons while a
    // loader runs.
    if (!pickerImages)
        pickerImages = std::make_unique<TPickerImages>();
    loaderRunning = true;
    ++loadersStarted;
    auto *thread = new TLoadIconThread(pickerImages->Known());
    thread->Start();
}

void StartLoadingProgramsSoon()
{
    if (startPending)
        return;
    startPending = true;
    Ui::CallDelayed(0, [] {
        startPending = false;
        StartLoadingPrograms();
    });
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
    return loaderRunning || startPending;
}
int LoadersStarted()
{
    return loadersStarted;
}
void ForgetLinkCache()
{
    ProgramLinkCache().Clear();
    linkCacheLoaded = false;
}
int NamesRead()
{
    return namesRead;
}
int LinksResolved()
{
    return linksResolved;
}
} // namespace SelectTesting
