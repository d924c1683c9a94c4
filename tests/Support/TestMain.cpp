// Entry of every test exe: the main thread is this thread, as in the programs, with OLE and the
// common controls ready as the programs have them.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <cstdio>
#include <string>

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Thread.h"
#include "tests/Support/TempDir.h"

namespace
{

const wchar_t kFinishedVariable[] = L"QZ_TEST_FINISHED_EVENT";
const int kDiedUnreported = 139;

std::wstring ObjectName(HANDLE object)
{
    wchar_t name[256];
    DWORD needed = 0;
    if (!object || !GetUserObjectInformationW(object, UOI_NAME, name, sizeof(name), &needed))
        return {};
    return name;
}

// An exe that ctest starts runs on a window station and a desktop of its own, named by
// QZ_TEST_DESKTOP: the front window, the focus, the clipboard and the global atoms are then its own,
// so the window tests of different exes run side by side. The cursor stays one for all
// (tests/CMakeLists.txt: the mouse lock). Switching the main thread over is not enough: every other
// thread (a dialog answerer, a worker of the code under test) would start on the first desktop and
// never see the windows of this one. So the exe starts itself again, whole, on that desktop, and
// only hands on its output and exit code; the programs the tests start inherit the desktop.
class OwnDesktop
{
  public:
    OwnDesktop()
    {
        wchar_t name[64];
        const DWORD length = GetEnvironmentVariableW(L"QZ_TEST_DESKTOP", name, ARRAYSIZE(name));
        if (length >= ARRAYSIZE(name))
            error_ = ERROR_INSUFFICIENT_BUFFER;
        else if (length > 0)
            name_ = name;
    }

    // True when the tests run in this process: no desktop was asked for, or this is the process
    // started on it.
    bool Here() const
    {
        return error_ == 0 &&
               (name_.empty() ||
                (_wcsicmp(ObjectName(GetProcessWindowStation()).c_str(), name_.c_str()) == 0 &&
                 _wcsicmp(ObjectName(GetThreadDesktop(GetCurrentThreadId())).c_str(), name_.c_str()) == 0));
    }
    // This process was started on the desktop and is not there.
    bool MissedIt() const
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        GetStartupInfoW(&startup);
        return error_ || (startup.lpDesktop && _wcsicmp(startup.lpDesktop, Path().c_str()) == 0);
    }
    DWORD Error() const
    {
        return error_;
    }

    // Runs this exe with the same command line on the desktop and gives its exit code. False when it
    // could not be started (Error() says why).
    bool RunThere(int &code)
    {
        // Made here and held until the run ends, so that the started exe finds them.
        HWINSTA station = CreateWindowStationW(name_.c_str(), 0, GENERIC_ALL, nullptr);
        HDESK desktop = nullptr;
        if (station && SetProcessWindowStation(station))
            desktop = CreateDesktopW(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (!desktop)
            return Failed();

        std::wstring path = Path();
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.lpDesktop = path.data();
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
        startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
        startup.hStdError = Inheritable(STD_ERROR_HANDLE);

        // A run that ctest ends on its time-out ends this process only: the job takes the started
        // exe with it. What the tests start themselves leaves the job and lives on as before.
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
        if (job)
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

        // The started exe sets this event once its tests have run: a process that dies of a Linux
        // signal under Wine leaves exit code 0, which would pass for a clean run.
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        Rtl::UniqueHandle finished(CreateEventW(&inherited, TRUE, FALSE, nullptr));
        if (!finished)
            return Failed();
        SetEnvironmentVariableW(kFinishedVariable,
                                std::to_wstring(reinterpret_cast<uintptr_t>(finished.Get())).c_str());

        wchar_t exe[MAX_PATH];
        std::wstring commandLine = GetCommandLineW();
        PROCESS_INFORMATION process{};
        if (!GetModuleFileNameW(nullptr, exe, ARRAYSIZE(exe)) ||
            !CreateProcessW(exe, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                            &startup, &process))
            return Failed();
        if (job)
            AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 1;
        GetExitCodeProcess(process.hProcess, &exitCode);
        code = static_cast<int>(exitCode);
        if (WaitForSingleObject(finished.Get(), 0) != WAIT_OBJECT_0)
        {
            fprintf(stderr, "the test exe ended before its tests had all run (exit code %lu)\n", exitCode);
            fflush(stderr);
            // Exit code 0 here is a death the exe could not report itself: told as the Linux
            // segmentation fault it is under Wine, which scripts/wine-test knows. Any other code (an
            // unhandled exception's) is handed on as it is.
            if (exitCode == 0)
                code = kDiedUnreported;
        }
        CloseHandle(process.hProcess);
        if (job)
            CloseHandle(job);
        CloseDesktop(desktop);
        CloseWindowStation(station);
        return true;
    }

  private:
    std::wstring Path() const
    {
        return name_ + L"\\" + name_;
    }
    static HANDLE Inheritable(DWORD which)
    {
        HANDLE handle = GetStdHandle(which);
        HANDLE copy = nullptr;
        if (handle && handle != INVALID_HANDLE_VALUE &&
            DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
            return copy;
        return handle;
    }
    bool Failed()
    {
        error_ = GetLastError();
        return false;
    }

    std::wstring name_;
    DWORD error_ = 0;
};

// The event the exe sets when its run is done, when it was started on its desktop by RunThere. The
// variable goes at once: a program the tests start must not take it for its own.
HANDLE TakeFinishedEvent()
{
    wchar_t value[32];
    const DWORD length = GetEnvironmentVariableW(kFinishedVariable, value, ARRAYSIZE(value));
    SetEnvironmentVariableW(kFinishedVariable, nullptr);
    if (length == 0 || length >= ARRAYSIZE(value))
        return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(_wcstoui64(value, nullptr, 10)));
}

} // namespace

int main(int argc, char **argv)
{
    OwnDesktop desktop;
    if (!desktop.Here())
    {
        int result = 1;
        if (desktop.MissedIt() || !desktop.RunThere(result))
        {
            fprintf(stderr, "no desktop of its own (error %lu)\n", desktop.Error());
            return 1;
        }
        return result;
    }
    Rtl::UniqueHandle finished(TakeFinishedEvent());
    Rtl::InitMainThread();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    fflush(stdout);
    fflush(stderr);
    if (finished)
        SetEvent(finished.Get());
    OleUninitialize();
    return result;
}
