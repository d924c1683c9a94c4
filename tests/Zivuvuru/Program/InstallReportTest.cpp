// The built program's installation reports end to end against the service stand-in: "/update" reports
// the installation once and keeps the id the service hands out, "/uninstall" reports once, the next
// "/update" is a reinstall with the kept id, and an uninstall that another run guards sends nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "Platform/Runtime/Strings.h"
#include "tests/Common/InternetTestSupport.h"
#include "tests/Zivuvuru/ProgramFixture.h"

using TestSupport::InstallKeyBackup;
using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

constexpr const wchar_t *SuiteKey = L"Software\\VantrelTools\\Ombrelay";

// The started program reads "ServiceUrl" from the real suite key: pointed at the stand-in for the
// test's time and put back afterwards.
class ServiceUrlValue
{
  public:
    explicit ServiceUrlValue(const std::wstring &url)
    {
        wchar_t value[512] = {};
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, SuiteKey, L"ServiceUrl", RRF_RT_REG_SZ, nullptr, value, &size) ==
            ERROR_SUCCESS)
            old_ = value;
        Set(url);
    }
    ~ServiceUrlValue()
    {
        if (old_)
            Set(*old_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, SuiteKey, L"ServiceUrl");
    }
    ServiceUrlValue(const ServiceUrlValue &) = delete;
    ServiceUrlValue &operator=(const ServiceUrlValue &) = delete;

  private:
    static void Set(const std::wstring &url)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, SuiteKey, L"ServiceUrl", REG_SZ, url.c_str(),
                        DWORD((url.size() + 1) * sizeof(wchar_t)));
    }
    std::optional<std::wstring> old_;
};

class InstallReportRuns : public TestProgram::Program
{
  protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableW(L"QZ_SERVICE_STUB", nullptr, 0) == 0)
            GTEST_SKIP() << "no service stand-in (ctest starts it)";
        ASSERT_TRUE(ServiceStub::Running());
        // The program's first request comes after this: its process takes the root then.
        ASSERT_TRUE(ServiceStub::Trust());
        Program::SetUp();
        // Its own copy: "/uninstall" deletes the libraries beside the program.
        bin = dir.File(L"bin\\");
        ASSERT_TRUE(CreateDirectoryW(bin.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(TestProgram::ProgramPath().c_str(), (bin + L"QuorvelleZivuvuru.exe").c_str(), FALSE));
        url.emplace(ServiceStub::Url());
        backup.emplace();
    }
    void TearDown() override
    {
        ServiceStub::ClearScript();
        backup.reset();
        url.reset();
        Program::TearDown();
    }
    long Run(const std::wstring &switchName, DWORD *elapsedMs = nullptr)
    {
        return RunCopy(bin, switchName, elapsedMs);
    }
    // The report paths the service got since the mark.
    std::vector<std::wstring> Sent() const
    {
        std::vector<std::wstring> paths;
        for (const Json &request : stub.Requests(L"service"))
            paths.push_back(request[L"path"].text);
        return paths;
    }

    std::wstring bin;
    ServiceStub stub;
    std::optional<ServiceUrlValue> url;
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
