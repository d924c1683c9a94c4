// The built program's update check end to end against the service stand-in: the first start checks
// once and shows the offer, and "Chec&k for Updates..." in a tab set's options menu shows it again.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "tests/Common/InternetTestSupport.h"
#include "tests/Zivuvuru/ProgramFixture.h"

using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

constexpr const wchar_t *SuiteKey = L"Software\\VantrelTools\\Ombrelay";
constexpr const wchar_t *ProgramKey = L"Software\\VantrelTools\\Ombrelay\\Zivuvuru";

// A string or binary value of the real suite's keys as it was, put back at the end.
class KeptValue
{
  public:
    KeptValue(const wchar_t *key, const wchar_t *name) : key_(key), name_(name)
    {
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, nullptr, &size) == ERROR_SUCCESS)
        {
            data_.emplace(size);
            RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, data_->data(), &size);
        }
    }
    ~KeptValue()
    {
        if (data_)
            RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, type_, data_->data(), DWORD(data_->size()));
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
    }
    void Set(const std::wstring &text) const
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2));
    }
    void Delete() const
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
    }
    KeptValue(const KeptValue &) = delete;
    KeptValue &operator=(const KeptValue &) = delete;

  private:
    const wchar_t *key_;
    const wchar_t *name_;
    DWORD type_ = REG_NONE;
    std::optional<std::vector<BYTE>> data_;
};

struct WindowSearch
{
    DWORD process;
    std::wstring className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<WindowSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t name[64];
    if (pid == s->process && IsWindowVisible(h) && GetClassNameW(h, name, 64) && s->className == name)
        s->found.push_back(h);
    return TRUE;
}

HWND ShownWindowOf(DWORD process, const wchar_t *className)
{
    WindowSearch search{process, className, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found.empty() ? nullptr : search.found.front();
}

BOOL CALLBACK CollectText(HWND h, LPARAM l)
{
    wchar_t text[256] = {};
    GetWindowTextW(h, text, 256);
    reinterpret_cast<std::vector<std::wstring> *>(l)->push_back(text);
    return TRUE;
}

std::vector<std::wstring> ChildTexts(HWND window)
{
    std::vector<std::wstring> texts;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

struct ButtonSearch
{
    LONG rowTop = LONG_MAX;
    LONG middle = 0;
    HWND best = nullptr;
    RECT bestRect{};
};

// The options button leads the buttons on the right of the first tab set's top row.
BOOL CALLBACK FindOptionsButton(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<ButtonSearch *>(l);
    wchar_t name[64];
    RECT r;
    if (!IsWindowVisible(h) || !GetClassNameW(h, name, 64) || std::wstring(name) != L"TSpeedButton" ||
        !GetWindowRect(h, &r) || r.left < s->middle)
        return TRUE;
    if (!s->best || r.top < s->bestRect.top || (r.top == s->bestRect.top && r.left < s->bestRect.left))
    {
        s->best = h;
        s->bestRect = r;
    }
    return TRUE;
}

class UpdateCheckRun : public TestProgram::Program
{
  protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableW(L"QZ_SERVICE_STUB", nullptr, 0) == 0)
            GTEST_SKIP() << "no service stand-in (ctest starts it)";
        ASSERT_TRUE(ServiceStub::Running());
        ASSERT_TRUE(ServiceStub::Trust());
        Program::SetUp();
        url.Set(ServiceStub::Url());
        // A first start: never checked, the automatic check on by default.
        lastDate.Delete();
        lastVersion.Delete();
        settings.Delete();
        ServiceStub::Script({{"/info/versions/", R"({"body":"$zivuvuru_full_ver=\"4.2.0.1234\";\n"})"},
                             {"/info/changes/zivuvuru/release/", R"({"body":"- Faster\r\n"})"}});
        stub.Mark();
    }
    void TearDown() override
    {
        ServiceStub::ClearScript();
        Program::TearDown();
    }
    std::vector<std::wstring> Paths() const
    {
        std::vector<std::wstring> paths;
        for (const Json &r : stub.Requests(L"service"))
            if (Rtl::StartsText(L"/info/", r[L"path"].text))
                paths.push_back(r[L"path"].text);
        return paths;
    }
    HWND WaitForDialog(DWORD process)
    {
        HWND dialog = nullptr;
        TestSupport::WaitUntil([&] { return (dialog = ShownWindowOf(process, L"TUpdatesForm")) != nullptr; }, 20000);
        return dialog;
    }
    static bool Shows(HWND dialog, const std::wstring &text)
    {
        for (const std::wstring &t : ChildTexts(dialog))
            if (t == text)
                return true;
        return false;
    }

    ServiceStub stub;
    KeptValue url{SuiteKey, L"ServiceUrl"};
    KeptValue settings{SuiteKey, L"Settings"};
    KeptValue lastDate{ProgramKey, L"LastAutoUpdate"};
    KeptValue lastVersion{ProgramKey, L"LastAutoUpdateVersion"};
};

} // namespace

TEST_F(UpdateCheckRun, TheFirstStartChecksOnceAndTheMenuItemShowsTheOfferAgain)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    const DWORD process = GetProcessId(first);
    HWND dialog = WaitForDialog(process);
    ASSERT_NE(dialog, nullptr) << "no TUpdatesForm after the first start";
    EXPECT_TRUE(Shows(dialog, L"4.2.0.1234"));
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"/info/versions/", L"/info/changes/zivuvuru/release/"}));
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }, 5000));

    std::vector<HWND> workspaces;
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return !(workspaces = TestProgram::ShownWorkspaceWindows(process)).empty(); }, 15000));
    RECT frame{};
    GetWindowRect(workspaces.front(), &frame);
    ButtonSearch search;
    search.middle = (frame.left + frame.right) / 2;
    EnumChildWindows(workspaces.front(), FindOptionsButton, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.best, nullptr);
    PostMessageW(search.best, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    PostMessageW(search.best, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(search.best, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    HWND menu = nullptr;
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return (menu = ShownWindowOf(process, L"#32768")) != nullptr; }, 10000));
    // "Exit" is the last item; above it, past the line, the check.
    PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    dialog = WaitForDialog(process);
    ASSERT_NE(dialog, nullptr) << "no TUpdatesForm after Check for Updates";
    EXPECT_TRUE(Shows(dialog, L"4.2.0.1234"));
    EXPECT_EQ(Paths().size(), 4u);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }, 5000));
    PostMessageW(window, WM_DESTROY, 0, 0);
    EXPECT_TRUE(Ended(first));
}
