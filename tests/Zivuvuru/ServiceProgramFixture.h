#pragma once
// The built program run against the service stand-in: its certificate trusted, "ServiceUrl" of the real
// suite key pointed at it, the values a test changes put back at the end. With the helpers that find
// the program's windows from outside and open a tab set's options menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/Service/InternetTestSupport.h"
#include "tests/Zivuvuru/ProgramFixture.h"

namespace TestProgram
{

constexpr const wchar_t *SuiteKey = L"Software\\VantrelTools\\Ombrelay";
constexpr const wchar_t *ProgramKey = L"Software\\VantrelTools\\Ombrelay\\Zivuvuru";

// A value of the real suite's keys as it was (of any type, or none), put back when this ends.
class KeptValue
{
  public:
    KeptValue(const wchar_t *key, const wchar_t *name) : key_(key), name_(name)
    {
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, nullptr, &size) == ERROR_SUCCESS)
        {
            data_.emplace(size);
            if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, data_->data(), &size) != ERROR_SUCCESS)
                data_.reset();
            else
                data_->resize(size);
        }
    }
    ~KeptValue()
    {
        if (data_)
            RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), type_, data_->data(), DWORD(data_->size()));
        else
            Delete();
    }
    KeptValue(const KeptValue &) = delete;
    KeptValue &operator=(const KeptValue &) = delete;

    void Set(const std::wstring &text) const
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), REG_SZ, text.c_str(),
                        DWORD((text.size() + 1) * sizeof(wchar_t)));
    }
    void Delete() const
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str());
    }

  private:
    std::wstring key_;
    std::wstring name_;
    DWORD type_ = REG_NONE;
    std::optional<std::vector<BYTE>> data_;
};

class ServiceProgram : public Program
{
  protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableW(L"QZ_SERVICE_STUB", nullptr, 0) == 0)
            GTEST_SKIP() << "no service stand-in (ctest starts it)";
        ASSERT_TRUE(TestSupport::ServiceStub::Running());
        // The program's first request comes after this: its process takes the root then.
        ASSERT_TRUE(TestSupport::ServiceStub::Trust());
        Program::SetUp();
        TestSupport::ServiceStub::ClearScript();
        Keep(SuiteKey, L"ServiceUrl").Set(TestSupport::ServiceStub::Url());
        stub.Mark();
    }
    void TearDown() override
    {
        TestSupport::ServiceStub::ClearScript();
        // The program is ended before its values are put back.
        Program::TearDown();
        while (!kept.empty())
            kept.pop_back();
    }
    // The service requests since the mark whose path starts so (the first start's update check asks too).
    std::vector<TestSupport::Json> RequestsTo(const std::wstring &pathStart) const
    {
        std::vector<TestSupport::Json> found;
        for (const TestSupport::Json &r : stub.Requests(L"service"))
            if (r[L"path"].text.compare(0, pathStart.size(), pathStart) == 0)
                found.push_back(r);
        return found;
    }
    // The value as it is now, put back when the test ends.
    KeptValue &Keep(const wchar_t *key, const wchar_t *name)
    {
        kept.push_back(std::make_unique<KeptValue>(key, name));
        return *kept.back();
    }

    TestSupport::ServiceStub stub;
    std::vector<std::unique_ptr<KeptValue>> kept;
};

// The window's text, asked of its own process.
inline std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return text;
}

inline void SetText(HWND window, const std::wstring &text)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 5000, &result);
}

inline std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

struct ShownSearch
{
    DWORD Process; // 0: any
    std::wstring Class;
    std::vector<HWND> Found;
};

inline BOOL CALLBACK CollectShown(HWND window, LPARAM l)
{
    auto *s = reinterpret_cast<ShownSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if ((!s->Process || pid == s->Process) && IsWindowVisible(window) && ClassOf(window) == s->Class)
        s->Found.push_back(window);
    return TRUE;
}

// The shown top-level windows of that class in the process, in z-order.
inline std::vector<HWND> ShownTopWindows(DWORD process, const std::wstring &className)
{
    ShownSearch search{process, className, {}};
    EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

inline HWND ShownTopWindow(DWORD process, const std::wstring &className)
{
    const std::vector<HWND> found = ShownTopWindows(process, className);
    return found.empty() ? nullptr : found.front();
}

// The shown windows of that class among the children of parent (all levels), in z-order.
inline std::vector<HWND> ShownChildren(HWND parent, const std::wstring &className)
{
    ShownSearch search{0, className, {}};
    EnumChildWindows(parent, CollectShown, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

struct TextSearch
{
    std::wstring Class, Text;
    HWND Found;
};

inline BOOL CALLBACK FindChildWithText(HWND window, LPARAM l)
{
    auto *s = reinterpret_cast<TextSearch *>(l);
    if (ClassOf(window) == s->Class && TextOf(window) == s->Text)
    {
        s->Found = window;
        return FALSE;
    }
    return TRUE;
}

// The child of that class and text (shown or not).
inline HWND ChildWithText(HWND parent, const std::wstring &className, const std::wstring &text)
{
    TextSearch search{className, text, nullptr};
    EnumChildWindows(parent, FindChildWithText, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

inline BOOL CALLBACK CollectText(HWND window, LPARAM l)
{
    reinterpret_cast<std::vector<std::wstring> *>(l)->push_back(TextOf(window));
    return TRUE;
}

// The texts of all the window's children.
inline std::vector<std::wstring> ChildTexts(HWND window)
{
    std::vector<std::wstring> texts;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

inline void PostKey(HWND window, WORD key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// The first shown workspace window of the process, once there is one (nullptr after 15 s).
inline HWND WaitForWorkspace(DWORD process)
{
    HWND workspace = nullptr;
    WaitUntil(
        [&] {
            const std::vector<HWND> shown = ShownWorkspaceWindows(process);
            workspace = shown.empty() ? nullptr : shown.front();
            return workspace != nullptr;
        },
        15000);
    return workspace;
}

// The options button of the workspace's first tab set, the first of the buttons right of its tab bar:
// the strip's window that paints it and a point of the button in that window's client area.
inline bool OptionsButton(HWND workspace, HWND &strip, POINT &at)
{
    HWND tabSet = nullptr;
    WaitUntil([&] {
        const std::vector<HWND> tabSets = ShownChildren(workspace, L"TfrmTabs");
        tabSet = tabSets.empty() ? nullptr : tabSets.front();
        return tabSet != nullptr;
    });
    const std::vector<HWND> bars = tabSet ? ShownChildren(tabSet, L"TJvTabBar") : std::vector<HWND>{};
    if (bars.empty())
        return false;
    RECT bar{};
    GetWindowRect(bars[0], &bar);
    strip = GetParent(bars[0]);
    at = {bar.right + 5, bar.top + 5};
    return ScreenToClient(strip, &at) != FALSE;
}

// The items of the options menu, counted from the bottom.
enum class Option
{
    Exit = 1,
    CheckForUpdates,
    VisitHomepage,
    Plugins,
    RequestAFeature,
    ReportABug,
    HaveAQuestion,
};

// Clicks the options button of the workspace's first tab set and chooses the item from its menu.
// False when the button or the menu was not found.
inline bool ChooseOption(DWORD process, HWND workspace, Option item)
{
    HWND strip = nullptr;
    POINT at{};
    if (!OptionsButton(workspace, strip, at))
        return false;
    PostMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(strip, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    HWND menu = nullptr;
    if (!WaitUntil([&] { return (menu = ShownTopWindow(process, L"#32768")) != nullptr; }, 10000))
        return false;
    PostKey(menu, VK_END);
    for (int i = 1; i < static_cast<int>(item); ++i)
        PostKey(menu, VK_UP);
    PostKey(menu, VK_RETURN);
    return true;
}

} // namespace TestProgram
