// The folder-menu program's task end to end: a copy of the built QuorvelleFolder.exe in a program folder
// of the test, under the prefix's own task scheduler (where the token is an elevated administrator's
// under User Account Control, so every end brings the task up to date).
#include "tests/FolderProgram/FolderProgramFixture.h"

#include <aclapi.h>

#include "Common/XSystem.h"
#include "Platform/Runtime/Wow64.h"
#include "Platform/Runtime/Strings.h"
#include "Setup/Scheduler.h"
#include "tests/Support/GrantEveryone.h"

namespace
{

using namespace TestFolderProgram;

constexpr wchar_t InstallerTask[] = L"Quorvelle Folder";

std::wstring OwnTask()
{
    return L"Quorvelle Folder-" + XSystem::UserName();
}

std::wstring TaskFile(const std::wstring &name)
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // A 32-bit process sees the system's own folder under "Sysnative": "system32" is its own there.
    return std::wstring(windows) + (Rtl::IsWow64() ? L"\\Sysnative" : L"\\system32") + L"\\tasks\\" + name;
}

bool TaskExists(const std::wstring &name)
{
    return TestSupport::FileExists(TaskFile(name));
}

// The rights the DACL allows Everyone.
ACCESS_MASK EveryoneRights(const std::wstring &path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return 0;
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(everyone);
    ACCESS_MASK rights = 0;
    if (dacl && CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size))
        for (DWORD i = 0; i < dacl->AceCount; ++i)
        {
            ACCESS_ALLOWED_ACE *ace = nullptr;
            if (GetAce(dacl, i, reinterpret_cast<void **>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                EqualSid(&ace->SidStart, everyone))
                rights |= ace->Mask;
        }
    LocalFree(descriptor);
    return rights;
}

// "chmod o+w" on the folder where the drive is a Unix folder (its DACL follows the mode there),
// elsewhere the same through the DACL. True once Everyone may add files.
bool OpenToOthers(std::wstring folder)
{
    if (folder.back() == L'\\')
        folder.pop_back();
    using UnixFileName = char *(CDECL *)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char *unixPath = unixFileName ? unixFileName(folder.c_str()) : nullptr;
    if (unixPath)
    {
        std::string command = std::string("/bin/chmod o+w \"") + unixPath + "\"";
        HeapFree(GetProcessHeap(), 0, unixPath);
        STARTUPINFOA si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    else if (!TestSupport::GrantEveryone(folder, 0x1301ff))
        return false;
    return WaitUntil([&] { return (EveryoneRights(folder) & FILE_ADD_FILE) != 0; }, 5000);
}

class SchedulerEndToEnd : public FolderProgram
{
  protected:
    void SetUp() override
    {
        FolderProgram::SetUp();
        XTaskScheduler::DeleteFromScheduler(L"\\", OwnTask());
        XTaskScheduler::DeleteFromScheduler(L"\\", InstallerTask);
        ASSERT_FALSE(TaskExists(OwnTask()));
    }
    void TearDown() override
    {
        FolderProgram::TearDown();
        XTaskScheduler::DeleteFromScheduler(L"\\", OwnTask());
        XTaskScheduler::DeleteFromScheduler(L"\\", InstallerTask);
    }

    // The built program copied into a program folder of the test.
    std::wstring Copy(const wchar_t *folderName)
    {
        const std::wstring folder = dir.File(std::wstring(folderName) + L"\\");
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring copy = folder + L"QuorvelleFolder.exe";
        EXPECT_TRUE(CopyFileW(ProgramPath().c_str(), copy.c_str(), FALSE));
        return copy;
    }
    // Starts the copy, waits for its window and ends it with code 1 as the main program does.
    void RunAndEnd(const std::wstring &copy)
    {
        first = Start(L"", copy, &firstId);
        HWND window = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (window = PublishedWindow()) != nullptr; }, 15000));
        Send(window, pcShutDown, 0);
        ASSERT_TRUE(Ended(first));
        EXPECT_EQ(ExitCode(first), 0u);
    }
    // Runs the copy with a maintenance switch; its exit code.
    DWORD RunSwitch(const std::wstring &copy, const wchar_t *argument)
    {
        HANDLE process = Start(argument, copy);
        EXPECT_TRUE(Ended(process));
        return ExitCode(process);
    }
};

// What the stored task keeps of the definition (the scheduler of the prefix leaves the action and the
// principal out of its file).
void ExpectDefinition(const std::wstring &name)
{
    const std::string xml = TestSupport::ReadBytes(TaskFile(name));
    for (const char *line :
         {"<Author>Quorvelle Manager</Author>", "<MultipleInstancesPolicy>Parallel</MultipleInstancesPolicy>",
          "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>",
          "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>", "<StartWhenAvailable>true</StartWhenAvailable>",
          "<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>", "<Priority>5</Priority>",
          "<RunOnlyIfIdle>false</RunOnlyIfIdle>"})
        EXPECT_NE(xml.find(line), std::string::npos) << line << "\n" << xml;
    EXPECT_EQ(xml.find("<CalendarTrigger>"), std::string::npos) << xml;
}

} // namespace

TEST_F(SchedulerEndToEnd, AnElevatedEndMakesTheTaskUninstallRemovesBothNamesUpdateMakesItAgain)
{
    const std::wstring copy = Copy(L"bin");
    RunAndEnd(copy);
    ASSERT_TRUE(TaskExists(OwnTask())) << Rtl::ToUtf8(Log());
    ExpectDefinition(OwnTask());
    EXPECT_TRUE(Contains(Log(), L"IsNew=" + OwnTask())) << Rtl::ToUtf8(Log());

    // The installer's name for the task as well: "/uninstall" removes both.
    XTaskScheduler::TTaskFields fields =
        XTaskScheduler::NewTaskFields(L"\"" + copy + L"\"", L"", L"", XSystem::UserName(), true, 5);
    {
        std::unique_ptr<XTaskScheduler::ITaskScheduler> scheduler = XTaskScheduler::SystemTaskScheduler();
        ASSERT_HRESULT_SUCCEEDED(scheduler->Connect(L"\\"));
        ASSERT_HRESULT_SUCCEEDED(scheduler->RegisterTask(InstallerTask, fields, {6, 3, L"", L""}));
    }
    ASSERT_TRUE(TaskExists(InstallerTask));
    EXPECT_EQ(RunSwitch(copy, L"/uninstall"), 0u);
    EXPECT_FALSE(TaskExists(OwnTask()));
    EXPECT_FALSE(TaskExists(InstallerTask));
    EXPECT_TRUE(Contains(Log(), L"Deleted " + OwnTask())) << Rtl::ToUtf8(Log());
    EXPECT_FALSE(MappingExists()) << "a maintenance switch starts no instance";

    EXPECT_EQ(RunSwitch(copy, L"/update"), 0u);
    EXPECT_TRUE(TaskExists(OwnTask())) << Rtl::ToUtf8(Log());
    ExpectDefinition(OwnTask());
    EXPECT_FALSE(MappingExists());
}

TEST_F(SchedulerEndToEnd, AProgramFolderOthersMayWriteGetsNoTask)
{
    const std::wstring copy = Copy(L"open");
    ASSERT_TRUE(OpenToOthers(dir.File(L"open")));
    RunAndEnd(copy);
    EXPECT_FALSE(TaskExists(OwnTask()));
    const std::wstring log = Log();
    EXPECT_TRUE(Contains(log, L"Program folder writable, no task")) << Rtl::ToUtf8(log);
    EXPECT_EQ(RunSwitch(copy, L"/update"), 0u);
    EXPECT_FALSE(TaskExists(OwnTask()));
}
