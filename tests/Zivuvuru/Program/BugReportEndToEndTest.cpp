// End to end: the built program's "Report a Bug..." builds the archive of its data folder, "Send"
// uploads it to the service stand-in without the secrets of the registry, and an upload too large
// for the service is not sent and shows the manual way.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <random>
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

// A string value of the real suite keys for the test's time, put back (or deleted) afterwards.
class PlantedValue
{
  public:
    PlantedValue(const wchar_t *key, const wchar_t *name, const std::wstring &value) : key_(key), name_(name)
    {
        wchar_t old[1024] = {};
        DWORD size = sizeof(old);
        if (RegGetValueW(HKEY_CURRENT_USER, key_, name_, RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS)
            old_ = old;
        Set(value);
    }
    ~PlantedValue()
    {
        if (old_)
            Set(*old_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
    }
    PlantedValue(const PlantedValue &) = delete;
    PlantedValue &operator=(const PlantedValue &) = delete;

  private:
    void Set(const std::wstring &value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, REG_SZ, value.c_str(),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    const wchar_t *key_;
    const wchar_t *name_;
    std::optional<std::wstring> old_;
};

struct WindowsOf
{
    DWORD process;
    std::wstring className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<WindowsOf *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t name[64] = {};
    if (pid == s->process && IsWindowVisible(h) && GetClassNameW(h, name, 64) && name == s->className)
        s->found.push_back(h);
    return TRUE;
}

// The shown top-level windows of that class in the process.
std::vector<HWND> TopWindows(DWORD process, const std::wstring &className)
{
    WindowsOf search{process, className, {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND TopWindow(DWORD process, const std::wstring &className)
{
    auto found = TopWindows(process, className);
    return found.empty() ? nullptr : found[0];
}

BOOL CALLBACK CollectChild(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<WindowsOf *>(l);
    wchar_t name[64] = {};
    if (IsWindowVisible(h) && GetClassNameW(h, name, 64) && name == s->className)
        s->found.push_back(h);
    return TRUE;
}

std::vector<HWND> ShownChildren(HWND parent, const std::wstring &className)
{
    WindowsOf search{0, className, {}};
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return text;
}

struct ChildSearch
{
    std::wstring className, text;
    HWND found;
};

BOOL CALLBACK FindChild(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<ChildSearch *>(l);
    wchar_t name[64] = {};
    if (GetClassNameW(h, name, 64) && name == s->className && TextOf(h) == s->text)
    {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// The child of that class and text (shown or not).
HWND ChildWithText(HWND parent, const std::wstring &className, const std::wstring &text)
{
    ChildSearch search{className, text, nullptr};
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void SetText(HWND window, const std::wstring &text)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 5000, &result);
}

std::string Random(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

class BugReportEndToEnd : public TestProgram::Program
{
  protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableW(L"QZ_SERVICE_STUB", nullptr, 0) == 0)
            GTEST_SKIP() << "no service stand-in (ctest starts it)";
        ASSERT_TRUE(ServiceStub::Running());
        ASSERT_TRUE(ServiceStub::Trust());
        Program::SetUp();
        url.emplace(SuiteKey, L"ServiceUrl", ServiceStub::Url());
        planted.emplace_back(std::make_unique<PlantedValue>(SuiteKey, L"ProxyName", L"plantedproxyname7731"));
        planted.emplace_back(std::make_unique<PlantedValue>(SuiteKey, L"ProxyPassword", L"plantedpassword7731"));
        planted.emplace_back(std::make_unique<PlantedValue>(SuiteKey, L"UserEmail", L"plantedmail7731@example.com"));
        planted.emplace_back(std::make_unique<PlantedValue>(ProgramKey, L"uid", L"planteduid7731"));
    }
    void TearDown() override
    {
        ServiceStub::ClearScript();
        Program::TearDown();
        planted.clear();
        url.reset();
    }

    // The reports the program sent since the mark; its automatic update check asks the same service.
    std::vector<Json> Uploads() const
    {
        std::vector<Json> uploads;
        for (const Json &r : stub.Requests(L"service"))
            if (r[L"path"].text == L"/sent-bug-report/")
                uploads.push_back(r);
        return uploads;
    }

    // "Report a Bug..." from the tab set's options menu; the dialog once it shows.
    HWND OpenReportDialog(DWORD process, HWND workspace)
    {
        // The tab row's buttons, left to right: new tab, close all, then options, workspaces and the
        // two splits at the right.
        std::vector<HWND> buttons = ShownChildren(workspace, L"TSpeedButton");
        RECT first{};
        for (HWND b : buttons)
        {
            RECT r;
            GetWindowRect(b, &r);
            if (first.bottom == 0 || r.top < first.top)
                first = r;
        }
        std::vector<std::pair<LONG, HWND>> row;
        for (HWND b : buttons)
        {
            RECT r;
            GetWindowRect(b, &r);
            if (r.top == first.top)
                row.emplace_back(r.left, b);
        }
        std::sort(row.begin(), row.end());
        if (row.size() < 4)
            return nullptr;
        HWND options = row[row.size() - 4].second;
        PostMessageW(options, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        PostMessageW(options, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        HWND menu = nullptr;
        if (!TestSupport::WaitUntil([&] { return (menu = TopWindow(process, L"#32768")) != nullptr; }, 10000))
            return nullptr;
        // From the last item, Exit, up past "Check for Updates...", "Visit Homepage...", "Plugins..."
        // and "Request a Feature..." to "Report a Bug...".
        const WORD keys[] = {VK_END, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN};
        for (WORD key : keys)
        {
            PostMessageW(menu, WM_KEYDOWN, key, 1);
            PostMessageW(menu, WM_KEYUP, key, 0xC0000001);
        }
        HWND dialog = nullptr;
        TestSupport::WaitUntil([&] { return (dialog = TopWindow(process, L"Tbugform_send")) != nullptr; }, 10000);
        return dialog;
    }

    std::optional<PlantedValue> url;
    std::vector<std::unique_ptr<PlantedValue>> planted;
    ServiceStub stub;
};

} // namespace

TEST_F(BugReportEndToEnd, ReportABugSendsTheArchiveWithoutSecretsAndATooLargeOneGoesNowhere)
{
    const std::vector<std::wstring> secrets = {L"plantedproxyname7731", L"plantedpassword7731",
                                               L"plantedmail7731@example.com", L"planteduid7731"};
    // The description goes into the archive with the report text: the search finds what is there.
    const std::wstring description = L"Clicked the options twice.";
    std::string search = "[";
    for (const std::wstring &s : {secrets[0], secrets[1], secrets[2], secrets[3], description})
        search += (search.size() > 1 ? ",\"" : "\"") + Rtl::ToUtf8(s) + "\"";
    search += "]";
    ServiceStub::Script({{"/sent-bug-report/", R"({"zip_search":)" + search + "}"}});
    stub.Mark();

    ASSERT_NE(StartFirst(), nullptr);
    const DWORD process = GetProcessId(first);
    HWND workspace = nullptr;
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        auto shown = TestProgram::ShownWorkspaceWindows(process);
        workspace = shown.empty() ? nullptr : shown[0];
        return workspace != nullptr;
    }));

    HWND dialog = OpenReportDialog(process, workspace);
    ASSERT_NE(dialog, nullptr) << "no dialog after \"Report a Bug...\"";
    EXPECT_EQ(TextOf(dialog), L"Sending a bug report");
    HWND send = ChildWithText(dialog, L"TButton", L"Send");
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return IsWindowEnabled(send) != FALSE; }, 30000))
        << "the first build did not end";
    HWND memo = ShownChildren(dialog, L"TMemo").at(0);
    HWND email = ShownChildren(dialog, L"TEdit").at(0);
    EXPECT_EQ(TextOf(email), L"plantedmail7731@example.com");
    SetText(memo, description);
    SetText(email, L"typed@example.com");
    PostMessageW(send, BM_CLICK, 0, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }, 30000)) << "not sent";

    auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const Json &request = uploads[0];
    std::vector<std::wstring> names;
    for (const Json &part : request[L"upload"][L"parts"].items)
        names.push_back(part[L"name"].text);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"report", L"subject", L"from", L"body"}));
    const Json &parts = request[L"upload"][L"parts"];
    EXPECT_EQ(parts[0][L"filename"].text, L"bug-report.zip");
    EXPECT_EQ(parts[0][L"content_type"].text, L"application/x-msdownload");
    EXPECT_EQ(parts[1][L"text"].text, L"Quorvelle Zivuvuru bug report");
    EXPECT_EQ(parts[2][L"text"].text, L"typed%40example.com");
    const std::wstring body = parts[3][L"text"].text;
    EXPECT_TRUE(Rtl::StartsText(L"\ufefftyped@example.com\r\n\r\nClicked the options twice.\r\n\r\n", body))
        << Rtl::ToUtf8(body.substr(0, 120));
    EXPECT_GT(body.size(), 100u) << "the system report follows";

    const Json &zip = request[L"report_zip"];
    ASSERT_TRUE(zip[L"error"].IsNull()) << Rtl::ToUtf8(zip[L"error"].text);
    EXPECT_TRUE(zip[L"testzip"].IsNull()) << "a damaged entry: " << Rtl::ToUtf8(zip[L"testzip"].text);
    std::vector<std::wstring> entries;
    for (const Json &name : zip[L"names"].items)
        entries.push_back(name.text);
    auto has = [&](const std::wstring &name) {
        return std::find(entries.begin(), entries.end(), name) != entries.end();
    };
    EXPECT_TRUE(has(L"bug-report.txt"));
    EXPECT_TRUE(has(L"Zivuvuru configuration\\settings.ini"));
    EXPECT_TRUE(has(L"Log\\cur_opt.reg"));
    EXPECT_TRUE(has(L"Log\\processes.log"));
    EXPECT_TRUE(has(L"Log\\zivuvuru.log"));
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const std::wstring &n) { return Rtl::StartsText(L"Folder configuration\\", n); }));
    std::vector<std::wstring> found;
    for (const Json &text : zip[L"found"].items)
        found.push_back(text.text);
    EXPECT_EQ(found, std::vector<std::wstring>{description}) << "only the description, no secret";
    EXPECT_FALSE(TestSupport::FileExists(dir.File(L"bug-report.txt")));

    // Three logs that do not compress make an upload over the service's limit.
    for (unsigned i = 1; i <= 3; ++i)
        TestSupport::WriteBytes(dir.File(L"Log\\big" + std::to_wstring(i) + L".log"), Random(3900000, i));
    stub.Mark();
    dialog = OpenReportDialog(process, workspace);
    ASSERT_NE(dialog, nullptr);
    send = ChildWithText(dialog, L"TButton", L"Send");
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return IsWindowEnabled(send) != FALSE; }, 60000));
    SetText(ShownChildren(dialog, L"TMemo").at(0), L"Too large.");
    PostMessageW(send, BM_CLICK, 0, 0);
    HWND box = nullptr;
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] {
            for (HWND w : TopWindows(process, L"#32770"))
                if (TextOf(w) == L"Quorvelle Zivuvuru")
                    box = w;
            return box != nullptr;
        },
        60000));
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)),
              L"Sorry, it was not possible to send a bug report automatically.\r\nYou can send it manually.");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(Uploads().empty()) << "nothing goes out";
    HWND problems = ChildWithText(dialog, L"TGroupBox", L" If there are problems sending ");
    ASSERT_NE(problems, nullptr);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return IsWindowVisible(problems) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(dialog));
    PostMessageW(ChildWithText(dialog, L"TButton", L"Cancel"), BM_CLICK, 0, 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }));
}
