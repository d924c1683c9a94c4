/*
 * Checks the system report and the small system queries behind it. GetSystemInfo is run twice,
 * once as the error report and once in the shorter form, with a fake application state installed
 * through SetApplicationStateSource and removed straight afterwards. The Report helpers are then
 * tested on fixed input, while bitness, tick count, computer name and the registry entry are
 * compared with what Windows itself answers. Tests that need files or registry keys work in a
 * temporary folder or a test key.
 */
#include <gtest/gtest.h>

#include "Common/XSystem.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Wow64.h"
#include "tests/Common/VersionedFile.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"

using TestSupport::TempDir;

namespace
{

XSystem::ApplicationState FakeApplication()
{
    XSystem::ApplicationState s;
    s.activeForm = L"frmWorkspace";
    s.activeControl = L"edtPath";
    return s;
}

// Gives the index of the first line with the prefix, or -1, which lets the caller treat a missing
// line as a valid outcome.
int FindLine(const Rtl::StringList &lines, const std::wstring &prefix)
{
    for (size_t i = 0; i < lines.Count(); ++i)
        if (lines[i].starts_with(prefix))
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(XSystemGetSystemInfo, ErrorReportHasItsLinesInOrder)
{
    XSystem::SetApplicationStateSource(FakeApplication);
    // Set just before the report is built, because other system calls on this thread can replace
    // the value. ERROR_FILE_NOT_FOUND is 2, which is why the third line must contain (2).
    SetLastError(ERROR_FILE_NOT_FOUND);
    Rtl::StringList lines;
    lines.SetText(XSystem::GetSystemInfo(true));
    // The source is shared by the whole program, so it is taken out again before any assertion can
    // leave the test early.
    XSystem::SetApplicationStateSource(nullptr);

    const wchar_t *order[] = {L"Active Form: frmWorkspace",
                              L"Active Control: edtPath",
                              L"Last system error: ",
                              L"CompileTime: ",
                              L"Terminated: False",
                              L"IsProgramTerminated: False",
                              L"Product: ",
                              L"Service Pack: ",
                              L"Build: ",
                              L"Version: ",
                              L"UAC: ",
                              L"UAC: ",
                              L"TotalPhysicalMemory: ",
                              L"PhysicalMemoryLoad: ",
                              L"SwapFileSize: ",
                              L"SwapFileUsage: ",
                              L"Monitor 0: ",
                              L"QuorvelleZivuvuru.exe"};
    // The processor lines are left out where the processor's data cannot be read; where present
    // they follow the UAC lines.
    int cpu = FindLine(lines, L"CPU: ");
    if (cpu >= 0)
    {
        EXPECT_EQ(cpu, 12);
        EXPECT_TRUE(lines[13].starts_with(L"NormFreq: ") && lines[14].starts_with(L"RawFreq: "));
        // Each deletion moves the later lines up by one, so deleting index 12 three times removes
        // the CPU, NormFreq and RawFreq lines. TotalPhysicalMemory then stands at index 12, as in
        // the order table.
        lines.Delete(12);
        lines.Delete(12);
        lines.Delete(12);
    }
    // Further lines may follow the table, so only a minimum is required. It has to be an assertion
    // that stops the test, since the loop below reads the lines by index.
    ASSERT_GE(lines.Count(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_TRUE(lines[i].starts_with(order[i])) << "line " << i << ": " << lines[i];
    EXPECT_NE(lines[2].find(L"(2)"), std::wstring::npos) << lines[2];
    EXPECT_EQ(lines[9], XSystem::Is64BitWindows() ? L"Version: 64-bit" : L"Version: 32-bit");
    EXPECT_TRUE(lines[10] == L"UAC: enabled" || lines[10] == L"UAC: disabled") << lines[10];
    EXPECT_TRUE(lines[11] == L"UAC: elevated" || lines[11] == L"UAC: not elevated") << lines[11];
}

TEST(XSystemGetSystemInfo, ReportForBugReportsStartsWithTheBuildStamp)
{
    XSystem::SetApplicationStateSource(FakeApplication);
    std::wstring report = XSystem::GetSystemInfo(false);
    XSystem::SetApplicationStateSource(nullptr);
    EXPECT_TRUE(report.starts_with(L"CompileTime: ")) << report.substr(0, 40);
    EXPECT_EQ(report.find(L"Active Form"), std::wstring::npos);
    EXPECT_EQ(report.find(L"Last system error"), std::wstring::npos);
}

TEST(XSystemReport, CompileTimeIsDayMonthYearHourMinute)
{
    EXPECT_EQ(XSystem::Report::CompileTimeLine("Dec 24 2016", "14:17:05"), L"CompileTime: 24-12-2016 14-17");
    // The compiler's date form pads a one-digit day with a space, and the report turns that into
    // 05. The seconds are dropped, not rounded: 09:03:59 gives 09-03.
    EXPECT_EQ(XSystem::Report::CompileTimeLine("Jan  5 2024", "09:03:59"), L"CompileTime: 05-01-2024 09-03");
}

TEST(XSystemReport, MonitorLinesGiveTheGapsToTheWorkArea)
{
    RECT primary{0, 0, 1920, 1080};
    RECT second{1920, -200, 3200, 824};
    RECT secondWork{1920, -200, 3200, 784}; // a 40-pixel taskbar at the bottom
    EXPECT_EQ(XSystem::Report::MonitorLine(0, primary, primary, true),
              L"Monitor 0: L: 0 T: 0 W: 1920 H: 1080 IsMain: 1 WL: WT: 0 0 WR: 0 WB: 0");
    // Width and height are differences of edges, so a negative top is no special case: 3200 - 1920
    // = 1280 and 824 - (-200) = 1024. WB is the monitor's bottom less the work area's, 824 - 784 =
    // 40.
    EXPECT_EQ(XSystem::Report::MonitorLine(1, second, secondWork, false),
              L"Monitor 1: L: 1920 T: -200 W: 1280 H: 1024 IsMain: 0 WL: WT: 0 0 WR: 0 WB: 40");
}

TEST(XSystemReport, ProgramFileListNamesTheMainProgramAndEachFileFound)
{
    TempDir dir;
    std::vector<std::wstring> lines = XSystem::Report::ProgramFileLines(dir.Path());
    // An empty folder still gives one line, as the main program is named whether or not its file
    // is there.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"QuorvelleZivuvuru.exe");

    ASSERT_TRUE(TestSupport::WriteProgramFile(dir.File(L"QuorvelleFolder.exe"), L"3.1 release"));
    // This file has no version data, only two bytes, yet it must be listed. It is written second
    // and expected before the other program, so the list does not follow the order of creation.
    TestSupport::WriteBytes(dir.File(L"Folder.dll"), "MZ");
    lines = XSystem::Report::ProgramFileLines(dir.Path());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"QuorvelleZivuvuru.exe");
    EXPECT_TRUE(lines[1].starts_with(L"Folder.dll ")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with(L"QuorvelleFolder.exe ")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(L" 3.1 release")) << lines[2];
}

TEST(XSystem, BitnessAnswersAreTrueForThisBuild)
{
    if (sizeof(void *) == 8)
    {
        // A 64-bit process is never redirected, and its Windows is 64-bit.
        EXPECT_FALSE(Rtl::IsWow64());
        EXPECT_TRUE(XSystem::Is64BitWindows());
        PVOID old = nullptr;
        EXPECT_FALSE(XSystem::Wow64DisableWow64FsRedirection(old));
        EXPECT_FALSE(XSystem::Wow64RevertWow64FsRedirection(old));
    }
    else
    {
        // A 32-bit process runs under WOW64 exactly when Windows is 64-bit, so the two answers
        // must agree.
        EXPECT_EQ(XSystem::Is64BitWindows(), Rtl::IsWow64());
        if (Rtl::IsWow64())
        {
            PVOID old = nullptr;
            EXPECT_TRUE(XSystem::Wow64DisableWow64FsRedirection(old));
            // Redirection is a setting of the thread. It is put back with the value the first call
            // stored, or later file access in this thread would stay unredirected.
            EXPECT_TRUE(XSystem::Wow64RevertWow64FsRedirection(old));
        }
    }
}

TEST(XSystem, UserNameAndTickCount)
{
    EXPECT_FALSE(XSystem::UserName().empty());
    uint64_t a = XSystem::GetTickCount64();
    EXPECT_GE(XSystem::GetTickCount64(), a);
    // Compares the low 32 bits in both directions, since either clock may be slightly ahead.
    // Unsigned subtraction wraps: with 5000 and 5016 one difference is huge and the other is 16,
    // which passes. The check therefore also holds when the 32-bit counter starts again from zero.
    EXPECT_EQ(static_cast<uint32_t>(a) - GetTickCount() < 1000u || GetTickCount() - static_cast<uint32_t>(a) < 1000u,
              true);
}

TEST(SaveMainExePath, WritesTheProgramPathUnderTheGivenKey)
{
    // A sub-key the routine has to create itself.
    TestSupport::RegistryTestKey key;
    SaveMainExePath(key.Path() + L"\\Main");
    auto value = key.Get(L"Main", L"MainExe");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    wchar_t expected[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, expected, MAX_PATH);
    EXPECT_STREQ(value->Text().c_str(), expected);
}

TEST(XSystemComputerName, IsTheSystemsNameAndStaysTheSame)
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = ARRAYSIZE(name);
    ASSERT_TRUE(::GetComputerNameW(name, &size));
    // On success the size no longer counts the terminating null, so it is the exact length of the
    // name.
    EXPECT_EQ(XSystem::GetComputerName(), std::wstring(name, size));
    EXPECT_EQ(XSystem::GetComputerName(), std::wstring(name, size));
}
