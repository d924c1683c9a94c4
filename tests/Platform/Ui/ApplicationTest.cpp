/*
 * Works the application's message loop in its separate parts: idle handlers, message hooks, posted
 * messages, delayed calls and calls from another thread. Handlers write into local variables, and
 * the idle handlers, the hook and the catcher are taken out again before those variables go.
 * Exceptions that escape a handler are expected in the fixture's error list or in OnException,
 * with the loop still running.
 */
#include <atomic>
#include <thread>

#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/UtilityWindow.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"

using namespace Ui;

using ApplicationTest = UiTest;

TEST_F(ApplicationTest, IdleHandlersRunEachTimeTheQueueEmpties)
{
    std::vector<int> calls;
    int a = Application().AddIdleHandler([&](bool &) { calls.push_back(1); });
    int b = Application().AddIdleHandler([&](bool &done) {
        calls.push_back(2);
        // One handler that is not done makes RunIdle return false. With it removed, the next pass
        // returns true and adds just a 1, giving 1, 2, 1.
        done = false;
    });
    EXPECT_FALSE(Application().RunIdle());
    Application().RemoveIdleHandler(b);
    EXPECT_TRUE(Application().RunIdle());
    Application().RemoveIdleHandler(a);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

TEST_F(ApplicationTest, MessageHookCanMarkAMessageHandled)
{
    int seen = 0;
    TUtilityWindow wnd([&](Rtl::WindowMessage &m) {
        if (m.Msg == WM_APP + 1)
            ++seen;
    });
    int dropped = 0;
    // The hook sees a message before its window does, and marking it handled keeps it from being
    // dispatched.
    int hook = Application().AddMessageHook([&](MSG &msg, bool &handled) {
        if (msg.hwnd == wnd.Handle() && msg.message == WM_APP + 1 && msg.wParam == 7)
        {
            ++dropped;
            handled = true;
        }
    });
    // Posted, not sent: a sent message would go straight to the window and miss the hook. The 7 is
    // dropped and the 8 arrives; after the hook is removed, a second 7 arrives too, so seen is 2.
    PostMessageW(wnd.Handle(), WM_APP + 1, 7, 0);
    PostMessageW(wnd.Handle(), WM_APP + 1, 8, 0);
    Application().ProcessMessages();
    Application().RemoveMessageHook(hook);
    PostMessageW(wnd.Handle(), WM_APP + 1, 7, 0);
    Application().ProcessMessages();
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(seen, 2);
}

TEST_F(ApplicationTest, ExceptionInAnEventHandlerReachesTheHandlerAndTheLoopGoesOn)
{
    TForm form(nullptr);
    auto *button = Own<TButton>(&form);
    button->SetParent(&form);
    int clicks = 0;
    button->OnClick = [&](TComponent *) {
        if (++clicks == 1)
            throw Rtl::Exception(L"boom");
    };
    form.Show();
    // Both clicks are queued before Run starts. The first throws, so the second is counted only if
    // the loop survives it.
    PostMessageW(button->Handle(), BM_CLICK, 0, 0);
    PostMessageW(button->Handle(), BM_CLICK, 0, 0);
    // Run returns only once the application is terminated, so this call is what ends the test.
    Ui::CallDelayed(30, [] { Application().Terminate(); });
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"boom");
}

TEST_F(ApplicationTest, WorkerSynchronizeWakesTheLoop)
{
    Application().Handle();
    std::atomic<bool> ran{false};
    std::thread worker([&] { Rtl::Synchronize([&] { ran = true; }); });
    // This thread must handle messages before it joins: the worker waits for it to carry out the
    // call, and joining first would leave both waiting. The limit counts messages, not time.
    for (int i = 0; i < 500 && !ran; ++i)
    {
        MSG msg;
        // Blocks only until the worker's wake-up arrives.
        if (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
    }
    worker.join();
    EXPECT_TRUE(ran);
}

TEST_F(ApplicationTest, TitleIsTheApplicationWindowText)
{
    Application().SetTitle(L"Probe Title");
    wchar_t buf[64];
    GetWindowTextW(Application().Handle(), buf, 64);
    EXPECT_STREQ(buf, L"Probe Title");
    // Searches the top-level windows by class and title, so the class name is checked along with
    // the text.
    EXPECT_EQ(FindWindowW(L"TApplication", L"Probe Title"), Application().Handle());
}

TEST_F(ApplicationTest, ExceptionRoutingReportsToTheCatcherFirst)
{
    std::vector<std::wstring> order;
    Dbg::CatcherHooks hooks;
    hooks.WriteErrorLog = [&](const std::wstring &) { order.push_back(L"log"); };
    Dbg::InstallExceptionCatcher(hooks);
    Application().OnException = [&](const void *sender, const std::exception_ptr &) {
        // The exception comes from a delayed call and not from a control, so the application
        // itself is expected as the sender.
        order.push_back(sender == &Application() ? L"handler(app)" : L"handler");
    };
    Ui::CallDelayed(1, [] { throw Rtl::Exception(L"late"); });
    // Waits for both entries but gives up after the time limit, so a missing report fails the
    // comparison instead of hanging.
    TestSupport::WaitUntil([&] { return order.size() >= 2; }, 2000);
    // The hook refers to order, so it is removed before that vector goes out of scope.
    Dbg::UninstallExceptionCatcher();
    EXPECT_EQ(order, (std::vector<std::wstring>{L"log", L"handler(app)"}));
}
