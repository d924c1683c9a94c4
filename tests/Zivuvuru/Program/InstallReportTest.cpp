// The built program's installation reports end to end against the service stand-in: "/update" reports
// the installation once and keeps the id the service hands out, "/uninstall" reports once, the next
// "/update" is a reinstall with the kept id, and an uninstall that another run guards sends nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "Platform/Runtime/Strings.h"
#include "tests/Zivuvuru/ServiceProgramFixture.h"

using TestSupport::InstallKeyBackup;
using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

class InstallReportRuns : public TestProgram::ServiceProgram
{
  protected:
    void SetUp() override
    {
        ServiceProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Its own copy: "/uninstall" deletes the libraries beside the program.
        ASSERT_NO_FATAL_FAILURE(CopyProgram());
        backup.emplace();
    }
    void TearDown() override
    {
        backup.reset();
        ServiceProgram::TearDown();
    }
    // The report paths the service got since the mark.
    std::vector<std::wstring> Sent() const
    {
        std::vector<std::wstring> paths;
        for (const Json &request : stub.Requests(L"service"))
            paths.push_back(request[L"path"].text);
        return paths;
    }

    std::optional<InstallKeyBackup> backup;
};

} // namespace

TEST_F(InstallReportRuns, UpdateReportsOnceUninstallOnceAndTheNextUpdateIsAReinstall)
{
    ServiceStub::Script({{"/static/", R"({"body":"  id-42 \r\nmore\r\n"})"}});
    stub.Mark();
    EXPECT_EQ(Run(L"/update"), 0);
    auto requests = stub.Requests(L"service");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(Rtl::StartsText(L"/static/?category=install&action=install&label=", requests[0][L"path"].text));
    EXPECT_TRUE(Rtl::EndsText(L"&uid=&prg=zivuvuru", requests[0][L"path"].text))
        << Rtl::ToUtf8(requests[0][L"path"].text);
    EXPECT_TRUE(Rtl::StartsText(L"Quorvelle Static (Ver: ", requests[0][L"headers"][L"user-agent"].text));
    EXPECT_EQ(InstallKeyBackup::Read(L"uid"), L"id-42");
    EXPECT_EQ(InstallKeyBackup::Read(L"ins13"), L"installed");

    stub.Mark();
    EXPECT_EQ(Run(L"/update"), 0);
    EXPECT_TRUE(Sent().empty());

    stub.Mark();
    EXPECT_EQ(Run(L"/uninstall"), 0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(Rtl::StartsText(L"/static/?category=uninstall&action=partial&", Sent()[0]));
    EXPECT_TRUE(Rtl::EndsText(L"&uid=id-42&prg=zivuvuru", Sent()[0]));
    EXPECT_EQ(InstallKeyBackup::Read(L"ins13"), L"uninstalled");

    stub.Mark();
    EXPECT_EQ(Run(L"/update"), 0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(Rtl::StartsText(L"/static/?category=install&action=reinstall&", Sent()[0]));
    EXPECT_TRUE(Rtl::EndsText(L"&uid=id-42&prg=zivuvuru", Sent()[0]));
    EXPECT_EQ(InstallKeyBackup::Read(L"uid"), L"id-42");
}

TEST_F(InstallReportRuns, AnUninstallThatAnotherRunGuardsReturnsAtOnceAndSendsNothing)
{
    InstallKeyBackup::Write(L"ins13", L"installed");
    Rtl::UniqueHandle guard(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, L"QuorvelleZivuvuruSRV3UINS"));
    ASSERT_TRUE(guard);
    stub.Mark();
    DWORD elapsed = 0;
    EXPECT_EQ(Run(L"/uninstall", &elapsed), 0);
    EXPECT_LT(elapsed, 2500u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(InstallKeyBackup::Read(L"ins13"), L"installed");
}
