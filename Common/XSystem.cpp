/*
 * Answers questions about the machine and its user, switches file redirection and message
 * filtering, and assembles the plain-text system report. GetSystemInfo drives the report: it takes
 * the application's state through one installed function pointer, then adds system, processor,
 * memory, monitor and program file lines, partly laid out by the helpers in Report. System
 * functions found by name are kept in function-local statics, so a lookup runs once and its
 * outcome, null included, lasts for the process. SaveMainExePath stands apart and records the
 * running program's path in the registry.
 */
#include "Common/XSystem.h"

#include <shellapi.h>

#include <atomic>
#include <cstring>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/UserRights.h"
#include "Common/XFile.h"
#include "Platform/Debug/ComputerInfo.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/ProcAddress.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Wow64.h"

namespace
{

// Functions that older systems lack are looked up by name, so the programs start everywhere.
template <class Fn> Fn Kernel32Function(const char *name)
{
    // GetModuleHandleW adds no reference, which is enough here because kernel32.dll stays loaded
    // in a Windows process.
    return Rtl::ProcAddress<Fn>(GetModuleHandleW(L"kernel32.dll"), name);
}

using RedirectionFn = BOOL(WINAPI *)(PVOID *);
using RevertFn = BOOL(WINAPI *)(PVOID);
using TickCount64Fn = ULONGLONG(WINAPI *)();

std::wstring ProgramFolder()
{
    return Rtl::ExtractFilePath(Rtl::ProgramFilePath());
}

// Runs inside EnumDisplayMonitors, on the caller's thread, so data may point to a local vector of
// the caller. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    reinterpret_cast<std::vector<HMONITOR> *>(data)->push_back(monitor);
    return TRUE;
}

// Atomic because a report can be written on one thread while another installs the source.
std::atomic<XSystem::ApplicationStateSource> appStateSource{nullptr};

} // namespace

namespace XSystem
{

bool Is64BitWindows()
{
    // A 64-bit process runs only on 64-bit Windows, so the pointer size settles that case; a
    // 32-bit process has to ask whether it runs under WOW64.
    return sizeof(void *) == 8 || Rtl::IsWow64();
}

bool Wow64DisableWow64FsRedirection(PVOID &oldValue)
{
    if (!Rtl::IsWow64())
        return false;
    static const auto fn = Kernel32Function<RedirectionFn>("Wow64DisableWow64FsRedirection");
    // A missing function and a failing one both end as false with a log line. The caller should
    // revert only after a true answer, since only then does oldValue hold a cookie from the
    // system.
    bool ok = fn && fn(&oldValue);
    if (!ok)
        XLog::Error(L"XSystem.Wow64DisableWow64FsRedirection", L"Wow64DisableWow64FsRedirection fail", {},
                    GetLastError());
    return ok;
}

bool Wow64RevertWow64FsRedirection(PVOID oldValue)
{
    if (!Rtl::IsWow64())
        return false;
    static const auto fn = Kernel32Function<RevertFn>("Wow64RevertWow64FsRedirection");
    bool ok = fn && fn(oldValue);
    if (!ok)
        XLog::Error(L"XSystem.Wow64RevertWow64FsRedirection", L"Wow64RevertWow64FsRedirection fail", {},
                    GetLastError());
    return ok;
}

std::wstring UserName()
{
    // The registry class keeps the one cached name; it stays uncached, and is asked again, while empty.
    std::wstring name = TQozRegistry::CurrentUserName();
    // An empty name is reported but still returned, so callers have to cope with an empty text.
    if (name.empty())
        XLog::Error(L"XSystem.GetUserName", L"FUserName empty", {}, GetLastError());
    return name;
}

std::wstring GetComputerName()
{
    static std::wstring cached;
    if (cached.empty())
    {
        wchar_t name[100];
        DWORD size = ARRAYSIZE(name);
        // size goes in as the buffer's capacity and comes back as the length without the
        // terminating null, so a name of five characters sets it to 5 and assign copies just
        // those.
        if (::GetComputerNameW(name, &size))
            cached.assign(name, size);
        if (cached.empty())
            XLog::Error(L"XSystem.GetComputerName", L"FComputerName empty", {}, GetLastError());
    }
    return cached;
}

uint64_t GetTickCount64()
{
    static const auto fn = Kernel32Function<TickCount64Fn>("GetTickCount64");
    // The 32-bit fallback still wraps to 0 after about 49.7 days; widening it does not extend its
    // range.
    return fn ? fn() : static_cast<uint64_t>(GetTickCount());
}

bool IsAutoHideTaskBar()
{
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    // The answer is a set of state bits, so the auto-hide bit is masked out of it and the other
    // bits do not matter.
    return (SHAppBarMessage(ABM_GETSTATE, &data) & ABS_AUTOHIDE) != 0;
}

bool ChangeWindowMessageFilter(UINT msg, DWORD action, HWND window)
{
    if (!Rtl::OsVersionAtLeast(6, 0))
        return true;
    // The reference taken here is not released, which keeps the function pointers cached below
    // valid.
    static HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
    {
        XLog::Error(L"XSystem.ChangeWindowMessageFilter", L"LoadLibrary fail", {}, GetLastError());
        return false;
    }
    if (window)
    {
        using FilterEx = BOOL(WINAPI *)(HWND, UINT, DWORD, void *);
        static auto filterEx = Rtl::ProcAddress<FilterEx>(user32, "ChangeWindowMessageFilterEx");
        // Without the per-window function the code goes on to the process-wide filter, so on such
        // a system msg is let through for all windows of the process even though a window was
        // given. When the function exists but fails, there is no such second attempt.
        if (filterEx)
        {
            if (filterEx(window, msg, action, nullptr))
                return true;
            XLog::Error(L"XSystem.ChangeWindowMessageFilter", L"ChangeWindowMessageFilterEx fail", {}, GetLastError());
            return false;
        }
    }
    using Filter = BOOL(WINAPI *)(UINT, DWORD);
    static auto filter = Rtl::ProcAddress<Filter>(user32, "ChangeWindowMessageFilter");
    if (!filter)
    {
        XLog::Error(L"XSystem.ChangeWindowMessageFilter", L"GetProcAddress fail", {}, GetLastError());
        return false;
    }
    if (filter(msg, action))
        return true;
    XLog::Error(L"XSystem.ChangeWindowMessageFilter", L"ChangeWindowMessageFilter fail", {}, GetLastError());
    return false;
}

void SetApplicationStateSource(ApplicationStateSource source)
{
    // Null is allowed: the report then uses a default ApplicationState.
    appStateSource = source;
}

namespace Report
{

std::wstring CompileTimeLine(const char *date, const char *time)
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Each month takes three letters of the table, so "Dec 24 2016" matches at i = 11, offset 33,
    // and gives 12. A name that matches nothing leaves 0.
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(date, months + i * 3, 3) == 0)
            month = i + 1;
    // The fields sit at fixed offsets: day at 4, year at 7, minutes at 3. atoi stops at the first
    // non-digit and skips the leading space of a one-digit day, so "Dec 24 2016" with "14:17:05"
    // gives "24-12-2016 14-17".
    int day = std::atoi(date + 4);
    int year = std::atoi(date + 7);
    int hour = std::atoi(time);
    int minute = std::atoi(time + 3);
    return Rtl::Format(L"CompileTime: %.2d-%.2d-%d %.2d-%.2d", {day, month, year, hour, minute});
}

std::wstring MonitorLine(int index, const RECT &monitor, const RECT &work, bool primary)
{
    // The last four numbers are the margins between monitor and work area: left, top, right,
    // bottom. A 1920 by 1080 monitor at 0,0 with a 40 pixel bar at the bottom has work.bottom 1040
    // and margins 0, 0, 0, 40.
    return Rtl::Format(L"Monitor %d: L: %d T: %d W: %d H: %d IsMain: %d WL: WT: %d %d WR: %d WB: %d",
                       {index, monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top,
                        primary ? 1 : 0, work.left - monitor.left, work.top - monitor.top, monitor.right - work.right,
                        monitor.bottom - work.bottom});
}

std::vector<std::wstring> ProgramFileLines(const std::wstring &folder)
{
    static const wchar_t *const files[] = {
        L"QuorvelleZivuvuru.exe", L"Ostrevan32.dll",      L"Ostrevan64.dll",       L"Folder.dll",
        L"Folder64.dll",          L"QuorvelleFolder.exe", L"QuorvelleFolder64.exe"};
    std::vector<std::wstring> lines;
    bool first = true;
    for (const wchar_t *name : files)
    {
        std::wstring path = folder + name;
        bool exists = XFile::FileExists(path);
        // The first name is listed even when its file is absent; a line with the bare name and no
        // version part then shows that it was not found. Other absent files are left out.
        if (exists || first)
        {
            std::wstring line = name;
            if (exists)
            {
                SYSTEMTIME written{};
                if (XFile::GetFileCreatedDate(path, written))
                    line += L" " + Rtl::DateTimeToStr(written);
                line += L" " + XFile::GetFileVersion(path);
            }
            lines.push_back(line);
        }
        first = false;
    }
    return lines;
}

} // namespace Report

std::wstring GetSystemInfo(bool error)
{
    // Has to come first: almost any system call below may overwrite the thread's last error.
    DWORD lastError = GetLastError();
    try
    {
        Rtl::StringList lines;
        ApplicationState app;
        // Loaded once into a local, so the null test and the call use the same pointer even if
        // another thread replaces the source in between.
        if (ApplicationStateSource source = appStateSource.load())
            app = source();
        if (error)
        {
            if (!app.activeForm.empty())
                lines.Add(L"Active Form: " + app.activeForm);
            if (!app.activeControl.empty())
                lines.Add(L"Active Control: " + app.activeControl);
            lines.Add(L"Last system error: " + Rtl::SysErrorMessage(lastError) + L" (" + Rtl::IntToStr(lastError) +
                      L")");
        }
        // The compiler fills in these texts when it compiles this source file, so the line tells
        // the age of this file's object code, not of the link.
        lines.Add(Report::CompileTimeLine(__DATE__, __TIME__));
        lines.Add(app.terminated ? L"Terminated: True" : L"Terminated: False");
        lines.Add(IsProgramTerminated ? L"IsProgramTerminated: True" : L"IsProgramTerminated: False");

        Dbg::WindowsProduct product = Dbg::GetWindowsProduct();
        lines.Add(L"Product: " + product.productName);
        lines.Add(L"Service Pack: " + product.servicePack);
        lines.Add(L"Build: " + product.build);
        lines.Add(Is64BitWindows() ? L"Version: 64-bit" : L"Version: 32-bit");
        lines.Add(IsUAC() ? L"UAC: enabled" : L"UAC: disabled");
        lines.Add(IsElevated() ? L"UAC: elevated" : L"UAC: not elevated");

        Dbg::ProcessorInfo cpu;
        // When a query fails its whole group of lines is left out, so a reader of the report can't
        // count on fixed line positions.
        if (Dbg::GetProcessorInfo(cpu))
        {
            lines.Add(L"CPU: " + cpu.name);
            lines.Add(L"NormFreq: " + Rtl::IntToStr(cpu.normFreqMHz));
            lines.Add(L"RawFreq: " + Rtl::IntToStr(cpu.rawFreqMHz));
        }
        Dbg::MemoryInfo memory;
        if (Dbg::GetMemoryInfo(memory))
        {
            lines.Add(L"TotalPhysicalMemory: " + Rtl::IntToStr(static_cast<long long>(memory.totalPhysicalMiB)));
            lines.Add(L"PhysicalMemoryLoad: " + Rtl::IntToStr(memory.physicalMemoryLoad));
            lines.Add(L"SwapFileSize: " + Rtl::IntToStr(static_cast<long long>(memory.swapFileSizeMiB)));
            lines.Add(L"SwapFileUsage: " + Rtl::IntToStr(memory.swapFileUsage));
        }

        std::vector<HMONITOR> monitors;
        // The call returns after the last callback, so the vector is complete before the loop
        // below reads it.
        EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
        int index = 0;
        for (HMONITOR monitor : monitors)
        {
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            // An unreadable monitor is skipped before index++ runs, so the printed numbers stay
            // consecutive: if the second of three fails, the report shows 0 and 1.
            if (!GetMonitorInfoW(monitor, &info))
                continue;
            lines.Add(
                Report::MonitorLine(index++, info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0));
        }

        for (const std::wstring &line : Report::ProgramFileLines(ProgramFolder()))
            lines.Add(line);

        // Trimming takes off any line break left at the end of the joined text.
        return Rtl::Trim(lines.Text());
    }
    catch (...)
    {
        // The report is used while errors are being handled, so an exception here must not escape;
        // the caller gets an empty text instead of a partial report.
        XLog::Error(L"GetSystemInfo", L"Common error", {}, GetLastError());
        return {};
    }
}

} // namespace XSystem

void SaveMainExePath(const std::wstring &programKey)
{
    // An empty key would open the root itself.
    if (programKey.empty())
        return;
    const std::wstring path = Rtl::ProgramFilePath();
    // Leaving here keeps a path stored earlier instead of replacing it with an empty one.
    if (path.empty())
        return;
    try
    {
        TQozRegistry reg;
        if (reg.OpenRegistryKey(true, programKey, true))
            reg.WriteString(L"MainExe", path);
    }
    catch (const std::exception &)
    {
        // Nothing is written when the value cannot be set.
    }
}
