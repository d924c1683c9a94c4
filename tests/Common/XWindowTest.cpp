/*
 * Tests the window helpers on real windows created by the test itself. TestWindow creates them
 * with RecordingProc, which notes redraw and foreground messages in two vectors shared by the
 * tests, so a test clears the one it reads before it acts. Messages that are posted arrive only
 * when the queue is pumped, hence the PumpMessages calls between an action and its check. The
 * tests cover nested redraw locks, the hand-over of the foreground through a helper window, the
 * z-order and the taskbar identity.
 */
#include <gtest/gtest.h>

#include <propsys.h>
#include <shlobj.h>

#include <vector>

#include "Common/XWindow.h"
#include "Platform/Runtime/ComPtr.h"
#include "tests/Support/TempDir.h"

namespace
{

// Records what reaches the test windows.
std::vector<std::pair<HWND, WPARAM>> redraws;
std::vector<WPARAM> foregroundRequests;

// The recorded message still goes on to DefWindowProcW, so WM_SETREDRAW really freezes the window
// and the repaint checks see true behaviour. The test for 0 matters because message 0 is WM_NULL:
// without it, an unregistered WmSetForeground would match every WM_NULL.
LRESULT CALLBACK RecordingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETREDRAW)
        redraws.emplace_back(wnd, wParam);
    else if (WmSetForeground != 0 && msg == WmSetForeground)
        foregroundRequests.push_back(wParam);
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

// Owns one top-level window and destroys it at the end of the scope; copying is forbidden because
// two owners would destroy the same handle. If creation fails the handle is null, so tests assert
// Get() before they use it.
class TestWindow
{
  public:
    explicit TestWindow(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, const wchar_t *className = L"QzXWindowTest")
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        // Later windows of the same class find it registered already. The repeated call then fails
        // without harm, and the first registration serves them.
        RegisterClassW(&wc);
        wnd_ = CreateWindowExW(0, className, L"test", style, 20, 20, 300, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~TestWindow()
    {
        DestroyWindow(wnd_);
    }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;
    HWND Get() const
    {
        return wnd_;
    }

  private:
    HWND wnd_;
};

// Empties this thread's queue and returns without waiting for messages that have yet to come.
void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// True when the window has a part waiting to be painted.
bool RepaintPending(HWND wnd)
{
    // Without a rectangle to fill, the call only tells whether an update region exists. FALSE
    // keeps it from erasing the background, so asking does not disturb the state under test.
    return GetUpdateRect(wnd, nullptr, FALSE) != FALSE;
}

} // namespace

TEST(XWindowRedrawLock, NestedLocksFreezeOnceAndTheLastUnlockRepaints)
{
    TestWindow w;
    ASSERT_TRUE(w.Get());
    PumpMessages();
    redraws.clear();

    XWindow::LockWindowUpdate(w.Get());
    XWindow::LockWindowUpdate(w.Get());
    ASSERT_EQ(redraws.size(), 1u);
    EXPECT_EQ(redraws[0].second, static_cast<WPARAM>(FALSE));

    // Clears any repaint left over from creating the window, so that what is pending later can
    // only come from an unlock.
    ValidateRect(w.Get(), nullptr);
    XWindow::UnlockWindowUpdate(w.Get());
    EXPECT_EQ(redraws.size(), 1u) << "the inner unlock keeps the window frozen";
    EXPECT_FALSE(RepaintPending(w.Get()));

    XWindow::UnlockWindowUpdate(w.Get());
    ASSERT_EQ(redraws.size(), 2u);
    EXPECT_EQ(redraws[1].second, static_cast<WPARAM>(TRUE));
    EXPECT_TRUE(RepaintPending(w.Get()));

    // Unbalanced: the window has no entry any more and nothing reaches it.
    UpdateWindow(w.Get());
    // The window is painted and the queue emptied first, so a repaint seen after the extra unlock
    // could come only from that call.
    PumpMessages();
    XWindow::UnlockWindowUpdate(w.Get());
    EXPECT_EQ(redraws.size(), 2u);
    EXPECT_FALSE(RepaintPending(w.Get()));
}

TEST(XWindowRedrawLock, EachWindowHasItsOwnCount)
{
    TestWindow a, b;
    PumpMessages();
    redraws.clear();
    XWindow::LockWindowUpdate(a.Get());
    XWindow::LockWindowUpdate(b.Get());
    XWindow::UnlockWindowUpdate(a.Get());
    // Two locks and one unlock make three messages. With one count shared by both windows, the
    // second lock and the first unlock would have sent nothing.
    ASSERT_EQ(redraws.size(), 3u);
    EXPECT_EQ(redraws[2], std::make_pair(a.Get(), static_cast<WPARAM>(TRUE)));
    XWindow::UnlockWindowUpdate(b.Get());
    ASSERT_EQ(redraws.size(), 4u);
    EXPECT_EQ(redraws[3], std::make_pair(b.Get(), static_cast<WPARAM>(TRUE)));

    XWindow::LockWindowUpdate(nullptr); // logged, nothing else
    XWindow::UnlockWindowUpdate(nullptr);
    EXPECT_EQ(redraws.size(), 4u);
}

TEST(XWindowMoveWindowToFront, AsksTheForegroundProcessHelperToHandOver)
{
    WmSetForeground = RegisterWindowMessageW(L"WM_SET_FOREGROUND by Quorvelle Folder");
    // The class name ends in a process id. The windows to be moved belong to this process, so the
    // helper carries this process's id.
    std::wstring helperClass = L"QuorvelleFolderHelper" + std::to_wstring(GetCurrentProcessId());
    TestWindow helper(WS_POPUP, helperClass.c_str());
    TestWindow target;
    TestWindow hidden(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(helper.Get() && target.Get() && hidden.Get());
    // Minimised, so that bringing it forward also has to restore it, which the wait below checks
    // with IsIconic.
    ShowWindow(target.Get(), SW_MINIMIZE);
    PumpMessages();
    foregroundRequests.clear();

    XWindow::MoveWindowToFront(hidden.Get());
    PumpMessages();
    EXPECT_TRUE(foregroundRequests.empty()) << "a hidden window is not brought forward";

    XWindow::MoveWindowToFront(target.Get());
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !foregroundRequests.empty() && !IsIconic(target.Get()); }, 2000));
    ASSERT_EQ(foregroundRequests.size(), 1u);
    EXPECT_EQ(foregroundRequests[0], reinterpret_cast<WPARAM>(target.Get()));
    EXPECT_EQ(GetForegroundWindow(), target.Get());
    // Back to 0, so that RecordingProc stops recording requests in the tests that follow.
    WmSetForeground = 0;
}

// Any program can make a window of another process's helper class; a request to hand the foreground over
// goes only to the helper in that very process.
TEST(XWindowMoveWindowToFront, AHelperLookAlikeOfAnotherProcessIsNoHelper)
{
    // The desktop window belongs to another process: a window of its helper class in ours is a stranger.
    DWORD other = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &other);
    ASSERT_NE(other, GetCurrentProcessId());
    const std::wstring lookAlikeClass = L"QuorvelleFolderHelper" + std::to_wstring(other);
    TestWindow lookAlike(WS_POPUP, lookAlikeClass.c_str());
    ASSERT_TRUE(lookAlike.Get());
    EXPECT_EQ(FindWindowW(lookAlikeClass.c_str(), nullptr), lookAlike.Get()) << "the class name alone finds it";
    EXPECT_EQ(XWindow::FindFolderHelper(other), nullptr);

    const std::wstring ownClass = L"QuorvelleFolderHelper" + std::to_wstring(GetCurrentProcessId());
    TestWindow helper(WS_POPUP, ownClass.c_str());
    EXPECT_EQ(XWindow::FindFolderHelper(GetCurrentProcessId()), helper.Get());
    // Process id 0 has no helper, and the answer is null even while a genuine helper window
    // exists.
    EXPECT_EQ(XWindow::FindFolderHelper(0), nullptr);
}

// The front move skips the z-order call only for a window no shown window covers.
TEST(XWindowMoveWindowToFront, RaisesACoveredWindowAndSeesHiddenOnesAboveAsNoCover)
{
    // A window created later is placed above the earlier one, so upper starts on top without any
    // call.
    TestWindow lower;
    TestWindow upper;
    ASSERT_TRUE(lower.Get() && upper.Get());
    PumpMessages();
    EXPECT_TRUE(XWindow::IsAtTopOfZOrder(upper.Get()));
    EXPECT_FALSE(XWindow::IsAtTopOfZOrder(lower.Get()));

    TestWindow hidden(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(hidden.Get());
    EXPECT_TRUE(XWindow::IsAtTopOfZOrder(upper.Get())) << "a hidden window above covers nothing";

    XWindow::MoveWindowToFront(lower.Get());
    PumpMessages();
    EXPECT_TRUE(XWindow::IsAtTopOfZOrder(lower.Get()));
    EXPECT_FALSE(XWindow::IsAtTopOfZOrder(upper.Get()));
}

TEST(SetAppID, GivesTheWindowItsTaskbarIdentity)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TestWindow w;
    bool set = SetAppID(w.Get(), L"Quorvelle.Workspace.Tests");
    Rtl::ComPtr<IPropertyStore> store;
    HRESULT hr = SHGetPropertyStoreForWindow(w.Get(), IID_IPropertyStore, store.PutVoid());
    if (FAILED(hr))
    {
        // A system without the window property store: the routine says so.
        EXPECT_FALSE(set);
    }
    else
    {
        EXPECT_TRUE(set);
        const PROPERTYKEY appId = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};
        PROPVARIANT value;
        PropVariantInit(&value);
        hr = store->GetValue(appId, &value);
        // Some stores take values without giving them back; where they do, it is ours.
        if (hr != E_NOTIMPL)
        {
            ASSERT_HRESULT_SUCCEEDED(hr);
            // The type is checked before the text is read, because pwszVal is valid only when the
            // variant holds a wide string.
            ASSERT_EQ(value.vt, VT_LPWSTR);
            EXPECT_STREQ(value.pwszVal, L"Quorvelle.Workspace.Tests");
        }
        // Frees the string that GetValue allocated; the variant was initialised first, so this
        // also works when no value came back.
        PropVariantClear(&value);
    }
    CoUninitialize();
}
