// The desktop a test exe runs on (tests/Support/TestMain.cpp): every thread of it is there, not only
// the main thread, so a thread that answers a dialog sees the windows the tests make.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/Runtime/Handles.h"
#include "tests/Support/TempDir.h"

namespace
{

std::wstring DesktopName(HDESK desktop)
{
    wchar_t name[256] = {};
    DWORD needed = 0;
    return GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof(name), &needed) ? name : L"";
}

const wchar_t kEndVariable[] = L"QZ_TEST_DESKTOP_END";

// Runs this exe's helper test below on a desktop of its own, ended as `end` says; gives the exit code
// of the run and what it wrote.
DWORD RunHelperOnADesktop(const std::wstring &end, std::string &output)
{
    TestSupport::TempDir dir;
    const std::wstring file = dir.File(L"output.txt");
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    Rtl::UniqueHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                      CREATE_ALWAYS, 0, nullptr));
    if (!out)
        return ~0u;
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, ARRAYSIZE(exe));
    std::wstring commandLine =
        L"\"" + std::wstring(exe) + L"\" --gtest_also_run_disabled_tests --gtest_filter=TestDesktop.DISABLED_Helper";
    wchar_t desktop[64] = {};
    const bool hadDesktop = GetEnvironmentVariableW(L"QZ_TEST_DESKTOP", desktop, ARRAYSIZE(desktop)) > 0;
    SetEnvironmentVariableW(L"QZ_TEST_DESKTOP", L"TestDesktopHelper");
    SetEnvironmentVariableW(kEndVariable, end.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.Get();
    startup.hStdError = out.Get();
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(exe, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kEndVariable, nullptr);
    SetEnvironmentVariableW(L"QZ_TEST_DESKTOP", hadDesktop ? desktop : nullptr);
    if (!started)
        return ~0u;
    CloseHandle(process.hThread);
    Rtl::UniqueHandle child(process.hProcess);
    DWORD code = ~0u;
    if (WaitForSingleObject(child.Get(), 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.Get(), &code);
    else
        TerminateProcess(child.Get(), 1);
    out.Reset();
    output = TestSupport::ReadBytes(file);
    return code;
}

} // namespace

// Run only by the test below, in an exe of its own.
TEST(TestDesktop, DISABLED_Helper)
{
    wchar_t end[16] = {};
    GetEnvironmentVariableW(kEndVariable, end, ARRAYSIZE(end));
    if (end[0])
        TerminateProcess(GetCurrentProcess(), wcstoul(end, nullptr, 10));
}

// The exe started on the desktop may die of a Linux signal under Wine, which leaves exit code 0 as if
// all went well: a run that did not come to its end is told as that signal (139), and an exit code of
// its own is handed on.
TEST(TestDesktop, ARunThatEndsBeforeItsTestsAreDoneIsNoPass)
{
    const struct
    {
        const wchar_t *End;
        DWORD Code;
        bool Told;
    } cases[] = {
        {L"", 0, false},
        {L"0", 139, true},
        {L"5", 5, true},
    };
    for (const auto &c : cases)
    {
        std::string output;
        const DWORD code = RunHelperOnADesktop(c.End, output);
        const std::string name = std::to_string(c.Code);
        EXPECT_EQ(code, c.Code) << name << "\n" << output;
        EXPECT_EQ(output.find("ended before its tests had all run") != std::string::npos, c.Told) << name;
        EXPECT_EQ(output.find("[  PASSED  ] 1 test.") != std::string::npos, !c.Told) << name;
    }
}

TEST(TestDesktop, AThreadATestStartsSeesTheWindowsOfTheMainThread)
{
    const std::wstring caption = L"test desktop " + std::to_wstring(GetCurrentProcessId());
    HWND window =
        CreateWindowExW(0, L"STATIC", caption.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);

    std::wstring threadDesktop;
    HWND found = nullptr;
    std::thread([&] {
        threadDesktop = DesktopName(GetThreadDesktop(GetCurrentThreadId()));
        found = FindWindowW(L"STATIC", caption.c_str());
    }).join();
    DestroyWindow(window);

    EXPECT_EQ(found, window);
    const std::wstring mainDesktop = DesktopName(GetThreadDesktop(GetCurrentThreadId()));
    EXPECT_EQ(threadDesktop, mainDesktop);
    wchar_t asked[64] = {};
    if (GetEnvironmentVariableW(L"QZ_TEST_DESKTOP", asked, ARRAYSIZE(asked)))
    {
        EXPECT_EQ(mainDesktop, asked) << "ctest asked for a desktop of the exe's own";
    }
}
