// The desktop a test exe runs on (tests/Support/TestMain.cpp): every thread of it is there, not only
// the main thread, so a thread that answers a dialog sees the windows the tests make.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

namespace
{

std::wstring DesktopName(HDESK desktop)
{
    wchar_t name[256] = {};
    DWORD needed = 0;
    return GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof(name), &needed) ? name : L"";
}

} // namespace

TEST(TestDesktop, AThreadATestStartsSeesTheWindowsOfTheMainThread)
{
    const std::wstring caption = L"test desktop " + std::to_wstring(GetCurrentProcessId());
    HWND window =
        CreateWindowExW(0, L"STATIC", caption.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);

    std::wstring threadDesktop;
    HWND found = nullptr;
    std::thread([&] {
        threadDesktop = DesktopName(GetThreadDesktop(GetCurrentThreadId()));
        found = FindWindowW(L"STATIC", caption.c_str());
    }).join();
    DestroyWindow(window);

    EXPECT_EQ(found, window);
    const std::wstring mainDesktop = DesktopName(GetThreadDesktop(GetCurrentThreadId()));
    EXPECT_EQ(threadDesktop, mainDesktop);
    wchar_t asked[64] = {};
    if (GetEnvironmentVariableW(L"QZ_TEST_DESKTOP", asked, ARRAYSIZE(asked)))
    {
        EXPECT_EQ(mainDesktop, asked) << "ctest asked for a desktop of the exe's own";
    }
}
