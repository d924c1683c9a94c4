// End to end: "Have a Question?" in a tab set's options menu of the built program opens the feedback
// form, and what the user types there reaches the service stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/Common/InternetTestSupport.h"
#include "tests/Zivuvuru/ProgramFixture.h"

using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

constexpr const wchar_t *SuiteKey = L"Software\\VantrelTools\\Ombrelay";

// A string value of the real suite key that the started program reads ("ServiceUrl") or writes
// ("UserEmail"): set for the test's time and put back afterwards.
class SuiteValue
{
  public:
    SuiteValue(std::wstring name, const std::wstring &value) : name_(std::move(name))
    {
        wchar_t old[512] = {};
        DWORD size = sizeof(old);
        if (RegGetValueW(HKEY_CURRENT_USER, SuiteKey, name_.c_str(), RRF_RT_REG_SZ, nullptr, old, &size) ==
            ERROR_SUCCESS)
            old_ = old;
        Set(value);
    }
    ~SuiteValue()
    {
        if (old_)
            Set(*old_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, SuiteKey, name_.c_str());
    }
    SuiteValue(const SuiteValue &) = delete;
    SuiteValue &operator=(const SuiteValue &) = delete;

  private:
    void Set(const std::wstring &value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, SuiteKey, name_.c_str(), REG_SZ, value.c_str(),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring name_;
    std::optional<std::wstring> old_;
};

std::wstring ClassOf(HWND wnd)
{
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    return name;
}

std::wstring TextOf(HWND wnd)
{
    wchar_t text[256] = {};
    InternalGetWindowText(wnd, text, 256);
    return text;
}

struct WindowSearch
{
    DWORD Process = 0; // 0: any
    std::wstring Class;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectShown(HWND wnd, LPARAM param)
{
    auto *s = reinterpret_cast<WindowSearch *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if ((!s->Process || pid == s->Process) && IsWindowVisible(wnd) && ClassOf(wnd) == s->Class)
        s->Found.push_back(wnd);
    return TRUE;
}

// The visible windows of a class among the children of parent (all levels), in z-order.
std::vector<HWND> ShownChildren(HWND parent, const std::wstring &className)
{
    WindowSearch search{0, className, {}};
    EnumChildWindows(parent, CollectShown, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// A visible top-level window of the process with that class.
HWND ShownTopWindow(DWORD process, const std::wstring &className)
{
    WindowSearch search{process, className, {}};
    EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&search));
    return search.Found.empty() ? nullptr : search.Found.front();
}

// The options button of a tab set: the leftmost of the buttons right of its tab bar.
HWND OptionsButton(HWND tabSet)
{
    const std::vector<HWND> bars = ShownChildren(tabSet, L"TJvTabBar");
    if (bars.empty())
        return nullptr;
    RECT bar{};
    GetWindowRect(bars[0], &bar);
    HWND found = nullptr;
    LONG left = LONG_MAX;
    for (HWND button : ShownChildren(GetParent(bars[0]), L"TSpeedButton"))
    {
        RECT r{};
        GetWindowRect(button, &r);
        if (r.left >= bar.right && r.left < left)
        {
            left = r.left;
            found = button;
        }
    }
    return found;
}

void PostKey(HWND wnd, WORD key)
{
    PostMessageW(wnd, WM_KEYDOWN, key, 1);
    PostMessageW(wnd, WM_KEYUP, key, 0xC0000001);
}

class FeedbackProgram : public TestProgram::Program
{
  protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableW(L"QZ_SERVICE_STUB", nullptr, 0) == 0)
            GTEST_SKIP() << "no service stand-in (ctest starts it)";
        ASSERT_TRUE(ServiceStub::Running());
        ASSERT_TRUE(ServiceStub::Trust());
        Program::SetUp();
        ServiceStub::ClearScript();
        url.emplace(L"ServiceUrl", ServiceStub::Url());
        email.emplace(L"UserEmail", L"");
        stub.Mark();
    }
    void TearDown() override
    {
        Program::TearDown();
        email.reset();
        url.reset();
    }

    ServiceStub stub;
    std::optional<SuiteValue> url;
    std::optional<SuiteValue> email;
};

} // namespace

TEST_F(FeedbackProgram, HaveAQuestionSendsTheContactMessageToTheService)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    const DWORD process = GetProcessId(first);
    std::vector<HWND> shown;
    ASSERT_TRUE(TestProgram::WaitUntil(
        [&] { return (shown = TestProgram::ShownWorkspaceWindows(process)).size() == 1; }, 15000));
    std::vector<HWND> tabSets;
    ASSERT_TRUE(TestProgram::WaitUntil([&] { return !(tabSets = ShownChildren(shown[0], L"TfrmTabs")).empty(); }));
    HWND options = OptionsButton(tabSets[0]);
    ASSERT_NE(options, nullptr);

    // The options menu, then its item from the bottom: Exit, Check for Updates, Visit Homepage, Plugins,
    // Request a Feature, Report a Bug, Have a Question.
    PostMessageW(options, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(options, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    HWND menu = nullptr;
    ASSERT_TRUE(TestProgram::WaitUntil([&] { return (menu = ShownTopWindow(process, L"#32768")) != nullptr; }));
    for (int i = 0; i < 7; ++i)
        PostKey(menu, VK_UP);
    PostKey(menu, VK_RETURN);

    HWND form = nullptr;
    ASSERT_TRUE(TestProgram::WaitUntil([&] { return (form = ShownTopWindow(process, L"TfrmFeedback")) != nullptr; }));
    EXPECT_EQ(TextOf(form), L"Quorvelle Zivuvuru");
    const std::vector<HWND> memos = ShownChildren(form, L"TMemo");
    const std::vector<HWND> edits = ShownChildren(form, L"TEdit");
    std::vector<HWND> buttons = ShownChildren(form, L"TButton");
    ASSERT_EQ(memos.size(), 1u);
    ASSERT_EQ(edits.size(), 1u);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(TextOf(buttons[0]), L"Send");
    DWORD_PTR answer = 0;
    const std::wstring message = L"Where do I find the workspaces?";
    const std::wstring email = L"asker@example.org";
    SendMessageTimeoutW(memos[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(message.c_str()), SMTO_NORMAL, 5000, &answer);
    SendMessageTimeoutW(edits[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(email.c_str()), SMTO_NORMAL, 5000, &answer);
    PostMessageW(buttons[0], BM_CLICK, 0, 0);

    // The thanks come once the upload is through.
    HWND thanks = nullptr;
    ASSERT_TRUE(
        TestProgram::WaitUntil([&] { return (thanks = ShownTopWindow(process, L"#32770")) != nullptr; }, 30000));
    // The program's automatic update check asks the same service.
    std::vector<Json> requests;
    for (const Json &r : stub.Requests(L"service"))
        if (r[L"path"].text == L"/sent-bug-report/")
            requests.push_back(r);
    ASSERT_EQ(requests.size(), 1u);
    const Json &parts = requests[0][L"upload"][L"parts"];
    EXPECT_EQ(parts[0][L"filename"].text, L"feedback.txt");
    EXPECT_EQ(parts[1][L"text"].text, L"Quorvelle Zivuvuru contact");
    EXPECT_EQ(parts[2][L"text"].text, L"asker%40example.org");
    EXPECT_FALSE(TestSupport::FileExists(dir.Path() + L"feedback.txt"));
    PostMessageW(thanks, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(TestProgram::WaitUntil([&] { return !IsWindow(form); }));

    const std::wstring log = ShutDownAndReadLog(window);
    EXPECT_NE(log.find(L"Thank you. We will reply to you shortly."), std::wstring::npos);
}
