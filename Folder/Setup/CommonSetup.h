#pragma once
// The folder menu's set-up in the two programs: the folder messages, the autostart value, and the two
// builds of InitFolderCommon / FolderInit with their undoing.
#include <windows.h>

#include <functional>
#include <string>

// The user's Links folder with a trailing backslash; empty (logged under tag) when the shell has none.
std::wstring ReadLinksFolder(const wchar_t *tag);

// Switches the folder-menu program's start with Windows on or off.
void UpdateFolderAutostart(bool enable);
// The folder-menu program's first step: the data, configuration and log folders, the logger, the
// registered message and the "MainExe" value.
void InitFolderPaths();
// The one-time set-up of the folder menu in this program (later calls do nothing) and its undoing.
void InitFolderCommon();
void DoneFolderCommon();
// Installs the hook library's hooks and the hot key, and removes them.
void FolderInit(bool installHook, bool registerHotkey);
void FolderDeInit(bool removeHook, bool unregisterHotkey);
// Replaces the hook part (hook) or the hot-key part (hotkey) after an option change.
void ReinstallFolderHook(bool hook, bool hotkey);

// The folder-menu program's value under HKCU "Software\Microsoft\Windows\CurrentVersion\Run".
inline constexpr wchar_t FolderAutostartValue[] = L"Quorvelle Folder";
// The autostart text for a program file: the quoted path and " /startup".
std::wstring FolderAutostartCommand(const std::wstring &exePath);

// Where the two programs' set-up of the folder menu differs. Each program installs its build before
// the first InitFolderCommon: the main program in its start-up, the folder-menu program through
// InitFolderPaths. Without one, the set-up routines do nothing.
class IFolderCommonBuild
{
  public:
    virtual ~IFolderCommonBuild() = default;
    virtual void InitFolderCommon() = 0;
    virtual void DoneFolderCommon() = 0;
    virtual void FolderInit(bool installHook, bool registerHotkey) = 0;
    virtual void FolderDeInit(bool removeHook, bool unregisterHotkey) = 0;
};

// The main program's build: it starts the folder-menu program beside it when the hook library lies there.
IFolderCommonBuild &MainProgramFolderCommon();
// The folder-menu program's build: it loads the hook library and hooks other programs through it.
IFolderCommonBuild &FolderProgramFolderCommon();
// Null: none (the set-up routines log only).
void SetFolderCommonBuild(IFolderCommonBuild *build);
IFolderCommonBuild *FolderCommonBuild();

// "64-bit Windows" for the hook libraries: a 32-bit folder-menu program there also looks after the
// 64-bit library and its host; a 64-bit build hooks 64-bit programs with its own "Folder.dll".
bool Handles64BitLibraries();

// The folder-menu program's watch for Ctrl pressed twice: FolderInit starts it when no hot key is set,
// FolderDeInit stops it. The program installs both routines (null: none).
void SetDoubleCtrlDetection(std::function<void()> start, std::function<void()> stop);

// The hook window the hook library posts its notifications to (the folder-menu program); 0 otherwise.
HWND FolderHookWindow();

namespace FolderTesting
{
// The key below HKCU that holds the autostart value; empty: the system's Run key.
void SetAutostartKey(const std::wstring &key);
// Starts the folder-menu program for the main program's build (true when it started); null: the shell.
void SetFolderProgramStarter(std::function<bool(const std::wstring &exePath)> starter);
// The main program's build asks this whether a folder-menu program runs; null: its mapping exists.
void SetFolderProgramRunning(std::function<bool()> running);
// Stands in for the hook library's two exports (null: Folder.dll beside the program).
void SetHookLibrary(std::function<void(HWND notify, BOOL middleClick)> setHook, std::function<void()> removeHook);
// Stands in for starting the 64-bit host, finding its window and probing its marker (null: the shell,
// FindWindowW and the named mapping).
void SetHost64(std::function<void(const std::wstring &exePath, const std::wstring &parameter)> start,
               std::function<HWND()> window, std::function<bool()> markerExists);
// The answer of Handles64BitLibraries (null: the system's).
void SetHandles64BitLibraries(std::function<bool()> answer);
// Forgets that InitFolderCommon ran, undoing what it made (the hook window, the library, the mutex).
void ResetFolderCommon();
// The folder the program files are looked for in (with a trailing backslash); empty: the running
// program's own folder.
void SetProgramFolder(const std::wstring &folder);
} // namespace FolderTesting
