// The built program's help page end to end: the first start after installation opens in help mode, its
// window asks the service stand-in for the help page with the installation id, and since the page never
// finishes loading under Wine, the user's browser (the URL recorder) gets the page after the time-out
// and no browser window is left.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "Service/Browser.h"
#include "tests/Support/UrlRecorder.h"
#include "tests/Zivuvuru/ServiceProgramFixture.h"

using TestSupport::InstallKeyBackup;
using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

struct BrowserSearch
{
    DWORD ProcessId;
    int Found;
};

BOOL CALLBACK CountBrowserWindow(HWND wnd, LPARAM l)
{
    auto *s = reinterpret_cast<BrowserSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    wchar_t name[64] = {};
    if (pid == s->ProcessId && GetClassNameW(wnd, name, ARRAYSIZE(name)) && std::wstring(name) == L"TfrmBrowser")
        ++s->Found;
    return TRUE;
}

// The "TfrmBrowser" windows of a process, hidden ones too.
int BrowserWindowsOf(DWORD processId)
{
    BrowserSearch search{processId, 0};
    EnumWindows(CountBrowserWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

class HelpPage : public TestProgram::ServiceProgram
{
  protected:
    void SetUp() override
    {
        ServiceProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        backup.emplace();
        InstallKeyBackup::Write(L"uid", L"id-e2e");
    }
    void TearDown() override
    {
        ServiceProgram::TearDown();
        backup.reset();
    }

    std::optional<InstallKeyBackup> backup;
};

} // namespace

TEST_F(HelpPage, TheFirstStartsHelpPageReachesTheUsersBrowserAfterTheTimeOut)
{
    TestSupport::UrlRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    stub.Mark();
    const ULONGLONG started = GetTickCount64();
    StartFirst(L"/afterinstall");
    const DWORD id = GetProcessId(first);
    const std::wstring page = L"/windows-zivuvuru/embed/?uid=id-e2e";
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            for (const Json &request : stub.Requests(L"service"))
                if (request[L"path"].text == page)
                    return true;
            return false;
        },
        15000))
        << "the window did not ask for the help page";
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return BrowserWindowsOf(id) == 1; }, 5000));

    ASSERT_TRUE(recorder.WaitFor(1, 30000));
    EXPECT_GE(GetTickCount64() - started, Browser::PageTimeoutMs);
    EXPECT_EQ(recorder.Urls(), std::vector<std::wstring>{ServiceStub::Url() + page});
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return BrowserWindowsOf(id) == 0; }, 5000));
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program ended";
}
