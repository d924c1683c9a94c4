#include "Common/XSystem.h"

#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Debug/ComputerInfo.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// Functions that older systems lack are looked up by name, so the programs start everywhere.
template <class Fn> Fn Kernel32Function(const char *name)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(kernel, name))) : nullptr;
}

using IsWow64ProcessFn = BOOL(WINAPI *)(HANDLE, PBOOL);
using RedirectionFn = BOOL(WINAPI *)(PVOID *);
using RevertFn = BOOL(WINAPI *)(PVOID);
using TickCount64Fn = ULONGLONG(WINAPI *)();

// A string value under HKEY_CURRENT_USER, read only when present.
std::wstring ReadUserString(const wchar_t *subKey, const wchar_t *name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    std::wstring result;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
    {
        std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &bytes) == ERROR_SUCCESS)
        {
            buf.back() = L'\0';
            result = buf.data();
        }
    }
    RegCloseKey(key);
    return result;
}

// The user-rights tests as the report needs them; read straight from the process token.
bool TokenIsElevated()
{
    if (Rtl::OsVersion().major <= 5)
        return true;
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return false;
    Rtl::UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD len = 0;
    return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &len) &&
           elevation.TokenIsElevated != 0;
}

bool TokenHasAdministrators(HANDLE token)
{
    DWORD len = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &len);
    if (len == 0)
        return false;
    std::vector<BYTE> buf(len);
    if (!GetTokenInformation(token, TokenGroups, buf.data(), len, &len))
        return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins))
        return false;
    const TOKEN_GROUPS *groups = reinterpret_cast<const TOKEN_GROUPS *>(buf.data());
    bool found = false;
    for (DWORD i = 0; i < groups->GroupCount && !found; ++i)
        found = EqualSid(groups->Groups[i].Sid, admins) != FALSE;
    FreeSid(admins);
    return found;
}

bool UacInForce()
{
    if (Rtl::OsVersion().major <= 5)
        return false;
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return false;
    Rtl::UniqueHandle token(raw);
    if (!TokenHasAdministrators(token.Get()))
        return false;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD len = 0;
    if (GetTokenInformation(token.Get(), TokenElevationType, &type, sizeof(type), &len) &&
        type != TokenElevationTypeDefault)
        return true;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD valueType = 0;
    bool on = RegQueryValueExW(key, L"EnableLUA", nullptr, &valueType, reinterpret_cast<BYTE *>(&value), &size) ==
                  ERROR_SUCCESS &&
              valueType == REG_DWORD && value > 0;
    RegCloseKey(key);
    return on;
}

std::wstring ProgramFolder()
{
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (;;)
    {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size())
        {
            std::wstring path(buf.data(), n);
            size_t p = path.find_last_of(L'\\');
            return p == std::wstring::npos ? std::wstring() : path.substr(0, p + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    reinterpret_cast<std::vector<HMONITOR> *>(data)->push_back(monitor);
    return TRUE;
}

std::atomic<XSystem::ApplicationStateSource> appStateSource{nullptr};

} // namespace

namespace XSystem
{

bool IsWow64()
{
    static const bool wow64 = [] {
        auto fn = Kernel32Function<IsWow64ProcessFn>("IsWow64Process");
        BOOL result = FALSE;
        return fn && fn(GetCurrentProcess(), &result) && result;
    }();
    return wow64;
}

bool Is64BitWindows()
{
    return sizeof(void *) == 8 || IsWow64();
}

bool Wow64DisableWow64FsRedirection(PVOID &oldValue)
{
    if (!IsWow64())
        return false;
    static const auto fn = Kernel32Function<RedirectionFn>("Wow64DisableWow64FsRedirection");
    bool ok = fn && fn(&oldValue);
    if (!ok)
        XLog::Error(L"XSystem.Wow64DisableWow64FsRedirection", L"Wow64DisableWow64FsRedirection fail", {},
                    GetLastError());
    return ok;
}

bool Wow64RevertWow64FsRedirection(PVOID oldValue)
{
    if (!IsWow64())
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
    static std::mutex lock;
    static std::wstring cached;
    std::lock_guard<std::mutex> guard(lock);
    if (!cached.empty())
        return cached;
    wchar_t buf[100] = {};
    DWORD len = 100;
    if (GetUserNameW(buf, &len))
        cached = buf;
    else
    {
        cached = ReadUserString(L"Software\\Microsoft\\Windows\\CurrentVersion\\AccountPicture", L"DisplayName");
        if (cached.empty())
            cached = ReadUserString(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", L"Logon User Name");
    }
    if (cached.empty())
        XLog::Error(L"XSystem.GetUserName", L"FUserName empty", {}, GetLastError());
    return cached;
}

uint64_t GetTickCount64()
{
    static const auto fn = Kernel32Function<TickCount64Fn>("GetTickCount64");
    return fn ? fn() : static_cast<uint64_t>(GetTickCount());
}

bool IsAutoHideTaskBar()
{
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    return (SHAppBarMessage(ABM_GETSTATE, &data) & ABS_AUTOHIDE) != 0;
}

void SetApplicationStateSource(ApplicationStateSource source)
{
    appStateSource = source;
}

namespace Report
{

std::wstring CompileTimeLine(const char *date, const char *time)
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(date, months + i * 3, 3) == 0)
            month = i + 1;
    int day = std::atoi(date + 4);
    int year = std::atoi(date + 7);
    int hour = std::atoi(time);
    int minute = std::atoi(time + 3);
    return Rtl::Format(L"CompileTime: %.2d-%.2d-%d %.2d-%.2d", {day, month, year, hour, minute});
}

std::wstring MonitorLine(int index, const RECT &monitor, const RECT &work, bool primary)
{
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
        DWORD attr = GetFileAttributesW(path.c_str());
        bool exists = attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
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
    DWORD lastError = GetLastError();
    try
    {
        Rtl::StringList lines;
        ApplicationState app;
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
        lines.Add(Report::CompileTimeLine(__DATE__, __TIME__));
        lines.Add(app.terminated ? L"Terminated: True" : L"Terminated: False");
        lines.Add(IsProgramTerminated ? L"IsProgramTerminated: True" : L"IsProgramTerminated: False");

        Dbg::WindowsProduct product = Dbg::GetWindowsProduct();
        lines.Add(L"Product: " + product.productName);
        lines.Add(L"Service Pack: " + product.servicePack);
        lines.Add(L"Build: " + product.build);
        lines.Add(Is64BitWindows() ? L"Version: 64-bit" : L"Version: 32-bit");
        lines.Add(UacInForce() ? L"UAC: enabled" : L"UAC: disabled");
        lines.Add(TokenIsElevated() ? L"UAC: elevated" : L"UAC: not elevated");

        Dbg::ProcessorInfo cpu;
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
        EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
        int index = 0;
        for (HMONITOR monitor : monitors)
        {
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            if (!GetMonitorInfoW(monitor, &info))
                continue;
            lines.Add(
                Report::MonitorLine(index++, info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0));
        }

        for (const std::wstring &line : Report::ProgramFileLines(ProgramFolder()))
            lines.Add(line);

        return Rtl::Trim(lines.Text());
    }
    catch (...)
    {
        XLog::Error(L"GetSystemInfo", L"Common error", {}, GetLastError());
        return {};
    }
}

} // namespace XSystem

void SaveMainExePath(const std::wstring &programKey)
{
    HKEY key = nullptr;
    if (programKey.empty() ||
        RegCreateKeyExW(HKEY_CURRENT_USER, programKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    std::vector<wchar_t> buf(MAX_PATH + 1);
    DWORD n = 0;
    for (;;)
    {
        n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size())
            break;
        buf.resize(buf.size() * 2);
    }
    if (n > 0)
        RegSetValueExW(key, L"MainExe", 0, REG_SZ, reinterpret_cast<const BYTE *>(buf.data()),
                       static_cast<DWORD>((n + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}
