#include <gtest/gtest.h>

#include "Common/XProcess.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "tests/Support/TempDir.h"

namespace
{

// A child process that waits until it is ended: this test exe running only the idle test below.
struct Child
{
    PROCESS_INFORMATION pi{};
    Rtl::UniqueHandle process;

    bool Start()
    {
        std::wstring cmd = L"\"" + Rtl::ProgramFilePath() +
                           L"\" --gtest_filter=XProcessChild.DISABLED_WaitUntilEnded --gtest_also_run_disabled_tests";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        process.Reset(pi.hProcess);
        return true;
    }
    DWORD ExitCode() const
    {
        DWORD code = 0;
        GetExitCodeProcess(process.Get(), &code);
        return code;
    }
    bool Ended(DWORD ms = 5000) const
    {
        return WaitForSingleObject(process.Get(), ms) == WAIT_OBJECT_0;
    }
    ~Child()
    {
        if (process && !Ended(0))
            TerminateProcess(process.Get(), 99);
    }
};

// No process has this id: ids are multiples of 4 and this one is far beyond any in use.
constexpr DWORD kBogusPid = 0x7FFFFFF0;

} // namespace

TEST(XProcessChild, DISABLED_WaitUntilEnded)
{
    WaitForSingleObject(GetCurrentProcess(), 30000);
}

TEST(XProcessTerminate, EndsARunningProcessWithExitCodeOne)
{
    for (bool safe : {false, true})
    {
        Child child;
        ASSERT_TRUE(child.Start());
        ASSERT_FALSE(child.Ended(0));
        EXPECT_TRUE(XProcess::ProcessTerminate(child.pi.dwProcessId, safe)) << "safe " << safe;
        ASSERT_TRUE(child.Ended());
        // Not STILL_ACTIVE (259): whoever waits on the exit code must see the process gone.
        EXPECT_EQ(child.ExitCode(), 1u) << "safe " << safe;
    }
}

TEST(XProcessTerminate, AProcessThatAlreadyEndedCountsAsEnded)
{
    Child child;
    ASSERT_TRUE(child.Start());
    TerminateProcess(child.process.Get(), 7);
    ASSERT_TRUE(child.Ended());
    // Our handle keeps the id from being reused.
    EXPECT_TRUE(XProcess::ProcessTerminate(child.pi.dwProcessId, false));
    EXPECT_EQ(child.ExitCode(), 7u);
}

TEST(XProcessTerminate, AnIdThatCannotBeOpenedIsAFailure)
{
    EXPECT_FALSE(XProcess::ProcessTerminate(kBogusPid, false));
    EXPECT_FALSE(XProcess::ProcessTerminate(kBogusPid, true));
}

TEST(XProcess, RunningTestsByIdAndByName)
{
    EXPECT_TRUE(XProcess::CheckProcessRunning(GetCurrentProcessId()));
    EXPECT_FALSE(XProcess::CheckProcessRunning(kBogusPid));

    std::wstring self = Rtl::ProgramFilePath();
    std::wstring name = self.substr(self.find_last_of(L'\\') + 1);
    CharUpperW(name.data());
    EXPECT_TRUE(XProcess::CheckProcessRunning(name));
    EXPECT_FALSE(XProcess::CheckProcessRunning(L"no-such-program-qz.exe"));
}

TEST(XProcess, PathFromPid)
{
    EXPECT_EQ(lstrcmpiW(XProcess::GetPathFromPID(GetCurrentProcessId()).c_str(), Rtl::ProgramFilePath().c_str()), 0);
    EXPECT_EQ(XProcess::GetPathFromPID(0), L"");
    EXPECT_EQ(XProcess::GetPathFromPID(kBogusPid), L"");
}
