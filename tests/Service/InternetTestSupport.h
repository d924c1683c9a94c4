#pragma once
// What the internet layer's tests share: the service stand-in trusted and named by "ServiceUrl" in a
// suite key of the test's own, no proxy, the log captured, and the installation key put back as found.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "Common/Settings.h"
#include "Service/XInternet.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/ServiceStub.h"

namespace TestSupport
{

// The string values of HKCU\Software\Classes\VantrelTools.Install as they were, put back at the end.
class InstallKeyBackup
{
  public:
    static constexpr const wchar_t *Path = L"Software\\Classes\\VantrelTools.Install";

    InstallKeyBackup()
    {
        HKEY key = nullptr;
        existed_ = RegOpenKeyExW(HKEY_CURRENT_USER, Path, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (existed_)
        {
            CollectRegistryValues(key, L"", values_);
            RegCloseKey(key);
        }
        Clear();
    }
    ~InstallKeyBackup()
    {
        Clear();
        if (!existed_)
            return;
        for (const auto &[name, value] : values_)
            Write(name.substr(1), value); // "|name"
    }
    InstallKeyBackup(const InstallKeyBackup &) = delete;
    InstallKeyBackup &operator=(const InstallKeyBackup &) = delete;

    static void Clear()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, Path);
        RegDeleteKeyW(HKEY_CURRENT_USER, Path);
    }
    static void Write(const std::wstring &name, const std::wstring &value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, Path, name.c_str(), REG_SZ, value.c_str(),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    // The value, or "<missing>".
    static std::wstring Read(const std::wstring &name)
    {
        wchar_t value[512] = {};
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, Path, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
            return L"<missing>";
        return value;
    }

  private:
    bool existed_ = false;
    std::map<std::wstring, std::wstring> values_;
};

class InternetTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableW(L"QZ_SERVICE_STUB", nullptr, 0) == 0)
            GTEST_SKIP() << "no service stand-in (ctest starts it)";
        ASSERT_TRUE(ServiceStub::Running()) << "the service stand-in did not start";
        ASSERT_TRUE(ServiceStub::Trust());
        GlobalOptions = {};
        XSettings::SetRegSuitePath(key.Path());
        PointAt(ServiceStub::Port());
        ServiceStub::ClearScript();
        stub.Mark();
        log.Start();
    }
    void TearDown() override
    {
        log.Stop();
        ServiceStub::ClearScript();
        XSettings::SetRegSuitePath(L"");
        XInternet::ResetServiceUrl();
        GlobalOptions = {};
    }

    // The log from here on only.
    void RestartLog()
    {
        log.Stop();
        DeleteFileW(log.File().c_str());
        log.Start();
    }
    // "ServiceUrl" names the stand-in's port (or any other), read afresh.
    void PointAt(int port)
    {
        key.SetString(L"ServiceUrl", ServiceStub::Url(port));
        XInternet::ResetServiceUrl();
    }

    RegistryTestKey key;
    ServiceStub stub;
    LogCapture log;
};

} // namespace TestSupport
