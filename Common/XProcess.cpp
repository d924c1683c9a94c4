/*
 * Finds processes through a system snapshot, reads the path of an executable and ends processes by
 * id. Both GetPathFromPID and ProcessTerminate turn to CheckProcessRunning when OpenProcess fails,
 * to tell a process that has gone from one that refuses access. ProcessTerminate opens the process
 * afresh at each stage, because the process may end by itself between two steps. Nothing is kept
 * between calls except the looked-up address of one system function.
 */
#include "Common/XProcess.h"

#include <psapi.h>
#include <tlhelp32.h>

#include "Common/Logger.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/ProcAddress.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// The exit code TerminateProcess gives: anything but STILL_ACTIVE (259), which would make those
// who wait on the process believe it still runs.
constexpr UINT kTerminatedExitCode = 1;

// Cuts after the last backslash, slash or colon: "C:\a\b.exe" gives "b.exe", and text without any
// of them comes back whole.
std::wstring FileNameOf(const std::wstring &path)
{
    size_t p = path.find_last_of(L"\\/:");
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

using QueryFullNameFn = BOOL(WINAPI *)(HANDLE, DWORD, LPWSTR, PDWORD);

// The lookup runs once and its result is kept. Before Windows 6.0 it is nullptr, which sends
// GetPathFromPID to GetModuleFileNameExW instead.
QueryFullNameFn QueryFullProcessImageNameFunction()
{
    static const QueryFullNameFn fn = []() -> QueryFullNameFn {
        if (!Rtl::OsVersionAtLeast(6, 0))
            return nullptr;
        return Rtl::ProcAddress<QueryFullNameFn>(GetModuleHandleW(L"kernel32.dll"), "QueryFullProcessImageNameW");
    }();
    return fn;
}

struct QuitRequest
{
    DWORD pid;
};

// Called by EnumWindows for each top-level window. Returning TRUE keeps the enumeration going,
// since a process may own several. SendNotifyMessageW does not wait for windows of other threads,
// so a hung process cannot hold up the loop.
BOOL CALLBACK PostQuitToProcessWindow(HWND wnd, LPARAM data)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner == reinterpret_cast<const QuitRequest *>(data)->pid)
        SendNotifyMessageW(wnd, WM_QUIT, 0, 0);
    return TRUE;
}

} // namespace

namespace XProcess
{

// Walks the process list until the id turns up. A failed snapshot answers true, so callers take a
// process for gone only when the list has really been read.
bool CheckProcessRunning(DWORD pid)
{
    Rtl::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
    {
        XLog::Error(L"XProcess.CheckProcessRunning", L"CreateToolhelp32Snapshot fail", Rtl::IntToStr(pid),
                    GetLastError());
        return true;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == pid)
            return true;
    return false;
}

// Only the listed name is cut to its file part; moduleName is compared as given, so pass a bare
// name such as "app.exe", not a path.
bool CheckProcessRunning(const std::wstring &moduleName)
{
    Rtl::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return true;
    std::wstring wanted = Rtl::LowerCase(moduleName);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        if (Rtl::LowerCase(FileNameOf(entry.szExeFile)) == wanted)
            return true;
    return false;
}

std::wstring GetPathFromPID(DWORD pid)
{
    if (pid == 0)
        return {};
    try
    {
        Rtl::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
        if (!process)
        {
            // Taken before CheckProcessRunning, whose own system calls can replace the last error.
            // A process that has meanwhile left the list gives an empty path without a log entry.
            DWORD err = GetLastError();
            if (CheckProcessRunning(pid))
            {
                if (err == ERROR_ACCESS_DENIED)
                    XLog::Info(L"XProcess.GetPathFromPID", L"OpenProcess fail: Access denied");
                else
                    XLog::Error(L"XProcess.GetPathFromPID", L"OpenProcess fail", Rtl::IntToStr(err), err);
            }
            return {};
        }
        wchar_t buf[MAX_PATH + 1] = {};
        // On input the room in the buffer, on success the number of characters written without the
        // terminator, which is why the text can be built from buf and len.
        DWORD len = MAX_PATH;
        if (QueryFullNameFn query = QueryFullProcessImageNameFunction())
        {
            if (!query(process.Get(), 0, buf, &len))
                return {};
            return std::wstring(buf, len);
        }
        DWORD n = GetModuleFileNameExW(process.Get(), nullptr, buf, MAX_PATH);
        return std::wstring(buf, n);
    }
    catch (...)
    {
        XLog::Error(L"XProcess.PathFromPID", L"Common error", {}, GetLastError());
        return {};
    }
}

// Runs in stages: check that the process can be opened, ask its windows to quit if safe is set,
// look again, then terminate. An id already absent at the first stage gives false, while a process
// that disappears during the later stages gives true.
bool ProcessTerminate(DWORD pid, bool safe)
{
    const wchar_t tag[] = L"ProcessTerminate";
    const std::wstring id = Rtl::IntToStr(pid);
    {
        Rtl::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid));
        if (!process)
        {
            DWORD err = GetLastError();
            if (err == ERROR_ACCESS_DENIED)
                XLog::Info(tag, L"Access denied: " + id);
            else if (CheckProcessRunning(pid))
                XLog::Error(tag, L"OpenProcess fail", id, err);
            else
                XLog::Info(tag, L"Process not found: " + id);
            return false;
        }
        DWORD code = 0;
        // A process object outlives its process while someone holds a handle, so opening can
        // succeed for one that has ended; the exit code tells them apart.
        if (GetExitCodeProcess(process.Get(), &code) && code != STILL_ACTIVE)
        {
            XLog::Info(tag, L"Process already terminated: " + id);
            return true;
        }
    }

    if (safe)
    {
        // The request may live on the stack because EnumWindows returns only after the last
        // callback.
        QuitRequest request{pid};
        EnumWindows(PostQuitToProcessWindow, reinterpret_cast<LPARAM>(&request));
        // Up to 200 ms, less when the process ends sooner.
        Rtl::UniqueHandle waitable(OpenProcess(SYNCHRONIZE, FALSE, pid));
        // Waiting needs the SYNCHRONIZE right; if the process cannot be opened with it, the full
        // 200 ms are slept.
        if (waitable)
            WaitForSingleObject(waitable.Get(), 200);
        else
            Sleep(200);
    }

    Rtl::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid));
    if (!process)
    {
        DWORD err = GetLastError();
        // OpenProcess reports this error for an id that no longer exists, so the process ended
        // after the first stage.
        if (err == ERROR_INVALID_PARAMETER)
        {
            XLog::Info(tag, L"EnumWindowsProc success: " + id);
            return true;
        }
        if (CheckProcessRunning(pid))
        {
            XLog::Error(tag, L"Can't open process", L"PID=" + id, err);
            return false;
        }
        XLog::Info(tag, L"Process already stopped" + id);
        return true;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.Get(), &code) || code != STILL_ACTIVE)
    {
        XLog::Info(tag, L"EnumWindowsProc success: " + id);
        return true;
    }
    if (TerminateProcess(process.Get(), kTerminatedExitCode))
    {
        XLog::Info(tag, L"TerminateProcess success: " + id);
        return true;
    }
    // Kept for the log before closing and reopening can overwrite it. Termination can also fail
    // because the process is just ending, so failure is reported only if a fresh handle still
    // shows it active.
    DWORD err = GetLastError();
    process.Reset();
    Rtl::UniqueHandle again(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (again && GetExitCodeProcess(again.Get(), &code) && code == STILL_ACTIVE)
    {
        XLog::Error(tag, L"Can't terminate process", L"PID=" + id, err);
        return false;
    }
    XLog::Info(tag, L"EnumWindowsProc success: " + id);
    return true;
}

} // namespace XProcess
