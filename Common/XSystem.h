#pragma once
// Routines about the machine, the user and the system.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace XSystem
{

// True on 64-bit Windows, whatever the bitness of this process. Use this, not Rtl::IsWow64, to ask
// whether 64-bit components (hook host, 64-bit libraries) belong on the machine.
bool Is64BitWindows();

// Switch the file-system redirection of a WOW64 process off and back on around a file test in
// the system folder. Without WOW64 they do nothing and answer false. oldValue is the system's
// opaque cookie, passed from the first call to the second.
bool Wow64DisableWow64FsRedirection(PVOID &oldValue);
bool Wow64RevertWow64FsRedirection(PVOID oldValue);

// The logon name; cached once it is known, asked again while it is empty.
std::wstring UserName();

// The computer's name, cached once it is known (asked again while empty).
std::wstring GetComputerName();

// The system's 64-bit tick count, or the 32-bit one widened where the system lacks it.
uint64_t GetTickCount64();

bool IsAutoHideTaskBar();

// Lets msg reach this process's windows from less privileged processes (action 1 = allow). With a
// window, only that window lets it through (ChangeWindowMessageFilterEx) where the system has it.
// Before Windows Vista there is no such filter: nothing to do, true.
bool ChangeWindowMessageFilter(UINT msg, DWORD action, HWND window = nullptr);

// The system report placed in error reports (error = true: with the active form and control and
// the last system error), bug reports and feedback: lines joined with CR LF.
std::wstring GetSystemInfo(bool error);

// What the report needs from the application object. The application installs the source at
// start; without one the report has no active form or control and says "Terminated: False".
// The source is called on whichever thread writes an error report: it reads a copy kept for that,
// never the forms themselves.
struct ApplicationState
{
    std::wstring activeForm;    // component name of the active form, empty when none
    std::wstring activeControl; // component name of the focused control, empty when none
    bool terminated = false;    // the application has been asked to end
};
using ApplicationStateSource = ApplicationState (*)();
void SetApplicationStateSource(ApplicationStateSource source);

// Parts of the report, separate so that their layout can be checked on their own.
namespace Report
{
// "CompileTime: dd-mm-yyyy hh-mm" from the build's date and time texts ("Dec 24 2016", "14:17:05").
std::wstring CompileTimeLine(const char *date, const char *time);
// monitor and work are screen rectangles.
std::wstring MonitorLine(int index, const RECT &monitor, const RECT &work, bool primary);
// The program files found in folder (with a trailing backslash), first line always
// "QuorvelleZivuvuru.exe".
std::vector<std::wstring> ProgramFileLines(const std::wstring &folder);
} // namespace Report

} // namespace XSystem

// Writes the running program's full path as the value "MainExe" under programKey (the program's
// key below HKEY_CURRENT_USER, in the 32-bit view); nothing happens when the key cannot be opened.
void SaveMainExePath(const std::wstring &programKey);
