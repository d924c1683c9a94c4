#include "Folder/Setup/CommonSetup.h"

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/ProgramFolder.h"
#include "Common/ProgramFolderTrust.h"
#include "Common/QozRegistry.h"
#include "Common/Settings.h"
#include "Common/ShellLaunch.h"
#include "Common/XFile.h"
#include "Common/XSystem.h"
#include "Common/XWindow.h"
#include "Folder/Model/Collection.h"
#include "Folder/Model/Services.h"
#include "Folder/Model/Settings.h"
#include "Folder/Targets/CommonSystem.h"
#include "Folder/Targets/FolderMessages.h"
#include "Folder/Targets/HookMessages.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Wow64.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ShortCut.h"

namespace
{

constexpr wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t HookLibraryName[] = L"Folder.dll";
constexpr wchar_t MiddleClickMutexName[] = L"QuorvelleFolderMiddleClick";
constexpr wchar_t Host64Name[] = L"QuorvelleFolder64.exe";
constexpr wchar_t Host64Class[] = L"QuorvelleFolder64";
// The 64-bit host holds this mapping while it runs; a host started while it exists ends at once.
constexpr wchar_t Host64MarkerName[] = L"QuorvelleFolder64SRV3";
constexpr DWORD Host64EndWaitMs = 2000;
constexpr DWORD Host64EndPollMs = 20;

std::wstring autostartKeyOverride;
std::function<bool(const std::wstring &)> starterOverride;
std::function<bool()> runningOverride;
std::function<void(HWND, BOOL)> setHookOverride;
std::function<void()> removeHookOverride;
std::function<void(const std::wstring &, const std::wstring &)> host64StarterOverride;
std::function<HWND()> host64WindowOverride;
std::function<bool()> host64MarkerOverride;
std::function<bool()> handles64BitOverride;
IFolderCommonBuild *currentBuild = nullptr;
std::function<void()> doubleCtrlStart;
std::function<void()> doubleCtrlStop;
// The folder-menu program's hot key on its message window.
constexpr int HotkeyId = 1;

struct TFolderMessage
{
    const wchar_t *Name;
    UINT *Number;
    bool Filtered; // let through to us from less privileged processes
};

void RegisterFolderMessages(std::initializer_list<TFolderMessage> messages)
{
    for (const TFolderMessage &m : messages)
    {
        *m.Number = RegisterWindowMessageW(m.Name);
        if (!*m.Number)
            XLog::Error(L"InitFolderCommon", L"RegisterWindowMessage fail", m.Name, GetLastError());
        else if (m.Filtered)
            XSystem::ChangeWindowMessageFilter(*m.Number, MSGFLT_ADD);
    }
}

void ForceConfigurationFolder()
{
    if (!FolderConfigurationFolder.empty() && !XFile::ForceDirectories(FolderConfigurationFolder))
        XLog::Error(L"InitFolderCommon", L"ForceDirectories fail", FolderConfigurationFolder, GetLastError());
}

// ---------------------------------------------------------------------------------------------
// The main program: its folder menu acts on dialogs through the hook library's helper windows, and
// the hook library itself is the folder-menu program's business, which is started beside it.

class TMainProgramBuild : public IFolderCommonBuild
{
  public:
    void InitFolderCommon() override
    {
        if (done_)
            return;
        done_ = true;
        FolderSystemImages();
        // The start-up read both folders already; the menu's files need the folder to exist.
        if (LinksFolder.empty())
            LinksFolder = ReadLinksFolder(L"InitFolderCommon");
        ForceConfigurationFolder();
        RegisterFolderMessages({{L"WM_SET_FOREGROUND by Quorvelle Folder", &WmSetForeground, false},
                                {L"WM_PATH_DIALOG_GET by Quorvelle Folder", &WmPathDialogGet, false},
                                {L"WM_PATH_DIALOG_SET by Quorvelle Folder", &WmPathDialogSet, false},
                                {L"WM_PATH_BROWSE_SET by Quorvelle Folder", &WmPathBrowseSet, false},
                                {L"WM_DIALOG_YPS by Quorvelle Folder", &WmDialogYps, false},
                                {L"WM_WINDOW_COMMAND by Quorvelle Torvask", &WmWindowCommand, false},
                                {L"WM_HOOK_WINDOW by Quorvelle Folder", &WmHookWindow, true}});
        FolderInit(true, true);
    }

    void DoneFolderCommon() override
    {
        FolderDeInit(true, true);
    }

    void FolderInit(bool, bool) override
    {
        constexpr wchar_t tag[] = L"FolderInit";
        // Without the hook library the folder-menu program could not show its menu anywhere.
        if (!XFile::FileExists(GetProgramFolder() + HookLibraryName))
            return;
        XLog::Info(tag, L"SetHook");
        FolderCollection::GetFavoriteCollection();
        // A running copy would end the new one at once; not starting it spares the process.
        if (FolderProgramRuns())
        {
            XLog::Info(tag, L"QuorvelleFolder runs");
            return;
        }
        const std::wstring exe = GetProgramFolder() + L"QuorvelleFolder.exe";
        if (starterOverride)
        {
            starterOverride(exe);
            return;
        }
        const auto result =
            reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, exe.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32)
            XLog::Error(tag, L"ShellExecute fail", Rtl::IntToStr(static_cast<long long>(result)), GetLastError());
    }

    void FolderDeInit(bool, bool) override
    {
    }

    void Reset()
    {
        done_ = false;
    }

  private:
    static bool FolderProgramRuns()
    {
        if (runningOverride)
            return runningOverride();
        Rtl::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, FolderMappingName));
        return static_cast<bool>(mapping.Get());
    }

    bool done_ = false;
};

// ---------------------------------------------------------------------------------------------
// The folder-menu program: it loads the hook library and hands it the hook window, to which the
// library's hooks in other processes post what the user does there.

using SetHookFn = void(WINAPI *)(HWND notify, BOOL middleClick);
using RemoveHookFn = void(WINAPI *)();

class TFolderProgramBuild : public IFolderCommonBuild
{
  public:
    void InitFolderCommon() override
    {
        if (done_)
            return;
        done_ = true;
        CheckHookLibraries();
        FolderSystemImages();
        LinksFolder = ReadLinksFolder(L"InitFolderCommon");
        FolderConfigurationFolder = GetDataFolder() + FolderConfigurationFolderName;
        ForceConfigurationFolder();
        RegisterFolderMessages({{L"WM_SET_FOREGROUND by Quorvelle Folder", &WmSetForeground, false},
                                {L"WM_PATH_DIALOG_GET by Quorvelle Folder", &WmPathDialogGet, false},
                                {L"WM_PATH_DIALOG_SET by Quorvelle Folder", &WmPathDialogSet, false},
                                {L"WM_PATH_BROWSE_SET by Quorvelle Folder", &WmPathBrowseSet, false},
                                {L"WM_DIALOG_YPS by Quorvelle Folder", &WmDialogYps, false},
                                {L"WM_HOOK_WINDOW by Quorvelle Folder", &WmHookWindow, true},
                                {L"WM_HOOK_LOG by Quorvelle Folder", &WmHookLog, true},
                                {L"WM_WINDOW_FOUND by Quorvelle Folder", &WmWindowFound, true},
                                {L"WM_WINDOW_FOUND by Quorvelle Folder 2", &WmWindowFound2, true}});
        hookWindow_ = Ui::Application().AllocateHWnd(
            [this](Rtl::WindowMessage &msg) { handler_.HandleMessage(hookWindow_, msg); });
        LoadFolderSettings();
        UpdateFolderAutostart(true);
        FolderInit(true, true);
    }

    void DoneFolderCommon() override
    {
        FolderDeInit(true, true);
        if (hookWindow_)
            Ui::Application().DeallocateHWnd(hookWindow_);
        hookWindow_ = nullptr;
    }

    void FolderInit(bool installHook, bool registerHotkey) override
    {
        constexpr wchar_t tag[] = L"FolderInit";
        // Without the hook library there is no menu over other programs: no hook, no hot key.
        if (!XFile::FileExists(GetProgramFolder() + HookLibraryName))
            return;
        XLog::Info(tag, L"SetHook");
        if (installHook && !IsProgramFolderSafe())
            installHook = false;
        if (installHook)
        {
            // A library that cannot serve leaves the program running without its hooks.
            if (!BindLibrary())
                return;
            CallSetHook(hookWindow_, FolderSettings.ShowMenuOnMiddleClick ? -1 : 0);
            hookInstalled_ = true;
            if (Handles64BitLibraries())
            {
                // The host closed a moment ago may still hold its marker; a new one would then end at once
                // and leave the 64-bit programs without the menu.
                if (host64Closing_)
                    WaitForHost64End();
                host64Closing_ = false;
                StartHost64();
            }
            // Other programs learn from it that the middle click belongs to the folder menu.
            if (!mutex_)
            {
                mutex_ = Rtl::UniqueHandle(CreateMutexW(nullptr, FALSE, MiddleClickMutexName));
                if (!mutex_)
                    XLog::Error(tag, L"CreateMutex fail", MiddleClickMutexName, GetLastError());
            }
        }
        if (registerHotkey && !hotkeyRegistered_)
            ArmHotkey();
    }

    void FolderDeInit(bool removeHook, bool unregisterHotkey) override
    {
        if (removeHook && hookInstalled_)
        {
            mutex_ = Rtl::UniqueHandle();
            CallRemoveHook();
            if (Handles64BitLibraries())
                if (HWND host = host64WindowOverride ? host64WindowOverride() : FindWindowW(Host64Class, nullptr))
                    if (PostMessageW(host, WM_CLOSE, 0, 0))
                        host64Closing_ = true;
            hookInstalled_ = false;
        }
        if (unregisterHotkey)
        {
            if (hotkeyRegistered_)
            {
                if (UnregisterHotKey(hotkeyWindow_, HotkeyId))
                    hotkeyRegistered_ = false;
                else
                    XLog::Error(L"FolderDeInit", L"UnregisterHotKey fail", L"", GetLastError());
            }
            if (doubleCtrlStop)
                doubleCtrlStop();
        }
    }

    HWND HookWindow() const
    {
        return hookWindow_;
    }

    void Reset()
    {
        DoneFolderCommon();
        if (library_)
            FreeLibrary(library_);
        library_ = nullptr;
        setHook_ = nullptr;
        removeHook_ = nullptr;
        handler_ = TMessageHandler{};
        host64Closing_ = false;
        done_ = false;
    }

  private:
    static void CheckHookLibraries()
    {
        const bool besideMainProgram = XFile::FileExists(GetProgramFolder() + L"QuorvelleZivuvuru.exe");
        // A 64-bit build ships only the 64-bit shell-execute hook beside it; the 32-bit one is not missing.
        if (besideMainProgram)
            CheckFile(sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll");
        CheckFile(HookLibraryName);
        if (Handles64BitLibraries())
        {
            CheckFile(L"Folder64.dll");
            if (besideMainProgram)
                CheckFile(L"Ostrevan64.dll");
        }
    }

    // The hook library is loaded into every program on the desktop, elevated ones too: from a folder
    // that others than administrators can change it would hand them those programs.
    static bool IsProgramFolderSafe()
    {
        std::wstring folder = GetProgramFolder();
        if (folder.size() > 3 && folder.back() == L'\\')
            folder.pop_back();
        std::vector<std::wstring> paths = {folder, GetProgramFolder() + HookLibraryName};
        if (Handles64BitLibraries() && XFile::FileExists(GetProgramFolder() + L"Folder64.dll"))
            paths.push_back(GetProgramFolder() + L"Folder64.dll");
        const std::wstring changeable = XSystem::FirstChangeableByNonAdministrator(paths);
        if (changeable.empty())
            return true;
        XLog::Error(L"FolderInit", L"Program folder writable", changeable);
        return false;
    }

    bool BindLibrary()
    {
        constexpr wchar_t tag[] = L"FolderInit";
        if (setHook_ && removeHook_)
            return true;
        if (setHookOverride)
            return true;
        const std::wstring path = GetProgramFolder() + HookLibraryName;
        library_ = LoadLibraryW(path.c_str());
        if (!library_)
        {
            XLog::Error(tag, L"LoadLibrary fail", path, GetLastError());
            return false;
        }
        setHook_ = reinterpret_cast<SetHookFn>(reinterpret_cast<void *>(GetProcAddress(library_, "SetHook")));
        removeHook_ = reinterpret_cast<RemoveHookFn>(reinterpret_cast<void *>(GetProcAddress(library_, "RemoveHook")));
        if (setHook_ && removeHook_)
            return true;
        XLog::Error(tag, L"GetProcAddress fail", path + (setHook_ ? L" RemoveHook" : L" SetHook"), GetLastError());
        FreeLibrary(library_);
        library_ = nullptr;
        setHook_ = nullptr;
        removeHook_ = nullptr;
        return false;
    }

    // The hot key of the settings on the message window, or the double-Ctrl detection for 0. A value no
    // one can press as a hot key (from an old or hand-edited file) is taken as 0: the menu stays reachable.
    void ArmHotkey()
    {
        constexpr wchar_t tag[] = L"FolderInit";
        const WORD value = FolderSettings.ShowFolderMenuOnHotkey;
        if (value && !IsUsableFolderHotkey(value))
            XLog::Error(tag, L"Hotkey unusable, Ctrl twice instead", Rtl::IntToStr(static_cast<long long>(value)));
        else if (value)
        {
            UINT key = 0, modifiers = 0;
            ShortCutToHotKey(value, key, modifiers);
            if (RegisterHotKey(MessageWindowHandle, HotkeyId, modifiers, key))
            {
                hotkeyRegistered_ = true;
                hotkeyWindow_ = MessageWindowHandle;
            }
            else
                XLog::Error(tag, L"RegisterHotKey fail", Ui::ShortCutToText(value), GetLastError());
            return;
        }
        if (doubleCtrlStart)
            doubleCtrlStart();
    }

    void CallSetHook(HWND notify, BOOL middleClick) const
    {
        if (setHookOverride)
            setHookOverride(notify, middleClick);
        else
            setHook_(notify, middleClick);
    }

    void CallRemoveHook() const
    {
        if (setHookOverride)
        {
            if (removeHookOverride)
                removeHookOverride();
        }
        else if (removeHook_)
            removeHook_();
    }

    static bool Host64MarkerExists()
    {
        if (host64MarkerOverride)
            return host64MarkerOverride();
        // Opened only: creating it to probe would itself keep the new host from starting.
        Rtl::UniqueHandle marker(OpenFileMappingW(FILE_MAP_READ, FALSE, Host64MarkerName));
        return static_cast<bool>(marker.Get());
    }

    // Waits a little for the old host to end; it ends as soon as it handles the posted WM_CLOSE.
    static void WaitForHost64End()
    {
        const ULONGLONG start = GetTickCount64();
        while (Host64MarkerExists())
        {
            if (GetTickCount64() - start >= Host64EndWaitMs)
            {
                XLog::Error(L"FolderInit", L"Old 64-bit host still runs", Host64MarkerName);
                return;
            }
            Sleep(Host64EndPollMs);
        }
    }

    void StartHost64() const
    {
        const std::wstring exe = GetProgramFolder() + Host64Name;
        // The host's hooks serve the 64-bit programs, middle clicks included when the option asks for them.
        const std::wstring parameter = Rtl::IntToStr(static_cast<long long>(reinterpret_cast<uintptr_t>(hookWindow_))) +
                                       (FolderSettings.ShowMenuOnMiddleClick ? L" -1" : L" 0");
        if (host64StarterOverride)
        {
            host64StarterOverride(exe, parameter);
            return;
        }
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, nullptr, exe.c_str(), parameter.c_str(), nullptr, SW_SHOWNORMAL));
        if (result <= 32)
            XLog::Error(L"FolderInit", L"ShellExecute 64 fail", Rtl::IntToStr(static_cast<long long>(result)),
                        GetLastError());
    }

    bool done_ = false;
    HWND hookWindow_ = nullptr;
    TMessageHandler handler_;
    bool host64Closing_ = false; // WM_CLOSE went to a running host since the last start
    HMODULE library_ = nullptr;
    SetHookFn setHook_ = nullptr;
    RemoveHookFn removeHook_ = nullptr;
    bool hookInstalled_ = false;
    bool hotkeyRegistered_ = false;
    HWND hotkeyWindow_ = nullptr;
    Rtl::UniqueHandle mutex_;
};

TMainProgramBuild mainProgramBuild;
TFolderProgramBuild folderProgramBuild;

} // namespace

std::wstring ReadLinksFolder(const wchar_t *tag)
{
    PWSTR links = nullptr;
    std::wstring result;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_Links, KF_FLAG_DEFAULT, nullptr, &links);
    if (SUCCEEDED(hr))
        result = Rtl::WithTrailingBackslash(links);
    else
        XLog::Error(tag, L"Links folder fail", XLog::HResultText(hr));
    CoTaskMemFree(links);
    return result;
}

std::wstring FolderAutostartCommand(const std::wstring &exePath)
{
    return L"\"" + exePath + L"\" /startup";
}

void UpdateFolderAutostart(bool enable)
{
    constexpr wchar_t tag[] = L"UpdateFolderAutostart";
    TQozRegistry reg;
    const std::wstring key = autostartKeyOverride.empty() ? std::wstring(RunKey) : autostartKeyOverride;
    if (!reg.OpenRegistryKey(true, key, true))
    {
        XLog::Error(tag, L"OpenKey fail", key, GetLastError());
        return;
    }
    try
    {
        if (enable)
        {
            if (!reg.WriteString(FolderAutostartValue, FolderAutostartCommand(Rtl::ProgramFilePath())))
                XLog::Error(tag, L"WriteString current fail", key, GetLastError());
        }
        else if (reg.ValueExists(FolderAutostartValue) && !reg.DeleteValue(FolderAutostartValue))
            XLog::Error(tag, L"DeleteValue current fail", key, GetLastError());
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, enable ? L"WriteString current fail" : L"DeleteValue current fail", Rtl::FromUtf8(e.what()),
                    GetLastError());
    }
    reg.CloseKey();
}

IFolderCommonBuild &MainProgramFolderCommon()
{
    return mainProgramBuild;
}

IFolderCommonBuild &FolderProgramFolderCommon()
{
    return folderProgramBuild;
}

void SetDoubleCtrlDetection(std::function<void()> start, std::function<void()> stop)
{
    doubleCtrlStart = std::move(start);
    doubleCtrlStop = std::move(stop);
}

void SetFolderCommonBuild(IFolderCommonBuild *build)
{
    currentBuild = build;
}

IFolderCommonBuild *FolderCommonBuild()
{
    return currentBuild;
}

HWND FolderHookWindow()
{
    return currentBuild == &folderProgramBuild ? folderProgramBuild.HookWindow() : nullptr;
}

bool Handles64BitLibraries()
{
    if (handles64BitOverride)
        return handles64BitOverride();
    return Rtl::IsWow64();
}

void InitFolderPaths()
{
    // The folder-menu program is the only caller: its set-up is the one that hooks other programs.
    if (!FolderCommonBuild())
        SetFolderCommonBuild(&FolderProgramFolderCommon());
    const std::wstring dataFolder = GetDataFolder();
    ZivuvuruConfigurationFolder = dataFolder + ZivuvuruConfigurationFolderName;
    SetLogFileBaseName(L"folder");
    StartLogger(dataFolder + LogFolderName);
    XSystem::ChangeWindowMessageFilter(RegisterZivuvuruMessage(), MSGFLT_ADD);
    SaveMainExePath(XSettings::GetRegMainPath(ixFolder));
}

void InitFolderCommon()
{
    if (currentBuild)
        currentBuild->InitFolderCommon();
}

void DoneFolderCommon()
{
    if (currentBuild)
        currentBuild->DoneFolderCommon();
}

void FolderInit(bool installHook, bool registerHotkey)
{
    if (currentBuild)
        currentBuild->FolderInit(installHook, registerHotkey);
}

void FolderDeInit(bool removeHook, bool unregisterHotkey)
{
    if (currentBuild)
        currentBuild->FolderDeInit(removeHook, unregisterHotkey);
}

void ReinstallFolderHook(bool hook, bool hotkey)
{
    FolderDeInit(hook, hotkey);
    FolderInit(hook, hotkey);
}

namespace FolderTesting
{

void SetProgramFolder(const std::wstring &folder)
{
    ProgramFilesTesting::SetProgramFolder(folder);
}

void SetAutostartKey(const std::wstring &key)
{
    autostartKeyOverride = key;
}

void SetFolderProgramStarter(std::function<bool(const std::wstring &exePath)> starter)
{
    starterOverride = std::move(starter);
}

void SetFolderProgramRunning(std::function<bool()> running)
{
    runningOverride = std::move(running);
}

void SetHookLibrary(std::function<void(HWND notify, BOOL middleClick)> setHook, std::function<void()> removeHook)
{
    setHookOverride = std::move(setHook);
    removeHookOverride = std::move(removeHook);
}

void SetHost64(std::function<void(const std::wstring &exePath, const std::wstring &parameter)> start,
               std::function<HWND()> window, std::function<bool()> markerExists)
{
    host64StarterOverride = std::move(start);
    host64WindowOverride = std::move(window);
    host64MarkerOverride = std::move(markerExists);
}

void SetHandles64BitLibraries(std::function<bool()> answer)
{
    handles64BitOverride = std::move(answer);
}

void ResetFolderCommon()
{
    mainProgramBuild.Reset();
    folderProgramBuild.Reset();
}

} // namespace FolderTesting
