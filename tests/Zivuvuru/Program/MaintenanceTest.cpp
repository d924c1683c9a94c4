#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "Zivuvuru/Maintenance.h"
#include "Zivuvuru/Shell/Integration.h"
#include "tests/Support/UpdateFixture.h"
#include "tests/Service/InternetTestSupport.h"
#include "tests/Zivuvuru/ProgramFixture.h"

using namespace TestProgram;

namespace
{

std::wstring FixtureFolder()
{
    return TestSupport::UpdateFixtureFolder();
}

// The built program copied into a folder of the test, so that the maintenance runs replace and
// delete the libraries beside the copy, never the built ones.
class Maintenance : public Program
{
  protected:
    void SetUp() override
    {
        Program::SetUp();
        ASSERT_NO_FATAL_FAILURE(CopyProgram());
    }
    std::wstring Log()
    {
        Rtl::StringList log;
        log.LoadFromFile(dir.Path() + L"Log\\zivuvuru.log");
        return log.Text();
    }

    // The install state a run writes would make every later "/uninstall" a repeated one.
    TestSupport::InstallKeyBackup installKey;
};

const std::wstring Ostrevan = sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll";

} // namespace

TEST(MaintenanceSwitches, OnlyTheExactSwitchesCount)
{
    for (const wchar_t *s : {L"/update", L"/replaceexplorer", L"/unreplaceexplorer", L"/uninstall", L"/uninstallfull"})
        EXPECT_TRUE(IsMaintenanceSwitch(s)) << Rtl::ToUtf8(s);
    for (const wchar_t *s : {L"/Update", L"/UNINSTALL", L"update", L"/update ", L"-update", L"/uninstal", L""})
        EXPECT_FALSE(IsMaintenanceSwitch(s)) << Rtl::ToUtf8(s);
}

// "/update" replaces the library beside the program from a checked copy and says so by its exit
// code: 0 done, 2 refused (the files untouched), a copy that is not whole included.
TEST_F(Maintenance, UpdateReplacesFromACheckedCopyOrRefusesWithExitCode2)
{
    const std::wstring fixture = FixtureFolder();
    if (fixture.empty() || !TestSupport::FileExists(fixture + L"UpdateFixtureB.dll"))
        GTEST_SKIP() << "needs the update-fixture step (ctest)";
    const std::string a = TestSupport::ReadBytes(fixture + L"UpdateFixtureA.dll");
    const std::string b = TestSupport::ReadBytes(fixture + L"UpdateFixtureB.dll");

    TestSupport::WriteBytes(bin + Ostrevan, a);
    TestSupport::WriteBytes(bin + Ostrevan + L"_new", "no library");
    EXPECT_EQ(Run(L"/update"), 2);
    EXPECT_EQ(TestSupport::ReadBytes(bin + Ostrevan), a);
    EXPECT_FALSE(TestSupport::FileExists(bin + Ostrevan + L"_backup"));
    EXPECT_TRUE(Contains(Log(), L"Not trusted")) << Rtl::ToUtf8(Log());

    // A copy cut off in transfer: the installed library stays, and no backup is made of the cut one.
    TestSupport::WriteBytes(bin + Ostrevan + L"_new", b.substr(0, b.size() * 9 / 10));
    EXPECT_EQ(Run(L"/update"), 2);
    EXPECT_EQ(TestSupport::ReadBytes(bin + Ostrevan), a);
    EXPECT_FALSE(TestSupport::FileExists(bin + Ostrevan + L"_backup"));
    EXPECT_TRUE(Contains(Log(), L"past the end")) << Rtl::ToUtf8(Log());

    TestSupport::WriteBytes(bin + Ostrevan + L"_new", b);
    EXPECT_EQ(Run(L"/update"), 0) << Rtl::ToUtf8(Log());
    EXPECT_EQ(TestSupport::ReadBytes(bin + Ostrevan), b);
    EXPECT_EQ(TestSupport::ReadBytes(bin + Ostrevan + L"_backup"), b);
    EXPECT_TRUE(Contains(Log(), L"Exit code 0"));
}

// "/uninstall" deletes both shell-hook libraries; while another uninstall run holds the guard it
// returns at once and deletes nothing.
TEST_F(Maintenance, UninstallDeletesTheHookLibrariesUnlessAnotherRunHoldsTheGuard)
{
    TestSupport::WriteBytes(bin + L"Ostrevan32.dll", "32");
    TestSupport::WriteBytes(bin + L"Ostrevan64.dll", "64");
    {
        Rtl::UniqueHandle guard(
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, L"QuorvelleZivuvuruSRV3UINS"));
        ASSERT_TRUE(guard);
        DWORD elapsed = 0;
        EXPECT_EQ(Run(L"/uninstall", &elapsed), 0);
        EXPECT_LT(elapsed, 2500u) << "no wait for QuorvelleFolder";
        EXPECT_TRUE(TestSupport::FileExists(bin + L"Ostrevan32.dll"));
        EXPECT_TRUE(TestSupport::FileExists(bin + L"Ostrevan64.dll"));
    }
    EXPECT_EQ(Run(L"/uninstall"), 0) << Rtl::ToUtf8(Log());
    EXPECT_FALSE(TestSupport::FileExists(bin + L"Ostrevan32.dll"));
    EXPECT_FALSE(TestSupport::FileExists(bin + L"Ostrevan64.dll"));
    EXPECT_TRUE(Contains(Log(), L"ReportUnInstall"));
}

// The uninstall gives QuorvelleFolder up to 3 s to end (its mapping to go) before it deletes files.
TEST(MaintenanceWait, WaitsForTheFolderProgramsMappingToGoAtMostItsTime)
{
    ASSERT_TRUE(WaitForFolderProgramEnd(0)) << "QuorvelleFolder runs";
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, FolderMappingName);
    ASSERT_NE(mapping, nullptr);
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(WaitForFolderProgramEnd(300));
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 300u);
    EXPECT_LT(waited, 2000u);
    std::thread closer([mapping] {
        Sleep(200);
        CloseHandle(mapping);
    });
    start = GetTickCount64();
    EXPECT_TRUE(WaitForFolderProgramEnd(3000));
    EXPECT_LT(GetTickCount64() - start, 2500u);
    closer.join();
}

// "/unreplaceexplorer" while the integration is off changes nothing and ends with 0.
TEST_F(Maintenance, UnreplaceWhileTheIntegrationIsOffDoesNothing)
{
    ASSERT_FALSE(IsZivuvuruReplaced()) << "the prefix has the integration on";
    EXPECT_EQ(Run(L"/unreplaceexplorer"), 0) << Rtl::ToUtf8(Log());
    EXPECT_FALSE(IsZivuvuruReplaced());
    EXPECT_TRUE(Contains(Log(), L"Run /unreplaceexplorer"));
}
