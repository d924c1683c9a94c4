/*
 * Attaches subclass handlers to a system EDIT control and checks which handlers see a message,
 * what reaches the control's own procedure, and what remains once the subclass object or the
 * window has gone. SetWindowTextW is the probe: it sends WM_SETTEXT synchronously on this thread,
 * so counters can be read straight after it, and the text read back shows whether the message got
 * through. A handler passes a message on by calling DefaultHandler. The last test instead checks
 * which module a window class is registered with.
 */
#include <windows.h>

#include <memory>
#include <vector>

#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/ProcAddress.h"
#include "Platform/Ui/WindowClass.h"
#include "Platform/Ui/WindowSubclass.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

namespace
{

// A plain system EDIT: a window whose procedure is not ours.
class WindowSubclassTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, which leaves a stale handle that is not null,
        // so IsWindow decides. The window goes before the base clean-up, while the error handler
        // is still in place.
        if (IsWindow(edit))
            DestroyWindow(edit);
        UiTest::TearDown();
    }
    std::wstring Text() const
    {
        // GetWindowTextW sends WM_GETTEXT to a window of its own process, so reading the text runs
        // through attached handlers as well and raises a counter that counts every message.
        wchar_t buf[64] = {};
        GetWindowTextW(edit, buf, 64);
        return buf;
    }
    HWND edit = nullptr;
};

} // namespace

TEST_F(WindowSubclassTest, AThrowingHandlerIsRoutedAndTheWindowKeepsRunning)
{
    std::vector<std::wstring> reports;
    Dbg::CatcherHooks hooks;
    hooks.WriteErrorLog = [&](const std::wstring &report) { reports.push_back(report); };
    Dbg::InstallExceptionCatcher(hooks);

    TWindowSubclass sub;
    int seen = 0;
    ASSERT_TRUE(sub.Attach(edit, [&](Rtl::WindowMessage &msg) {
        if (msg.Msg == WM_SETTEXT)
        {
            ++seen;
            // Thrown before DefaultHandler is reached, so the handler does not pass "boom" on to
            // the control.
            if (std::wstring(reinterpret_cast<const wchar_t *>(msg.LParam)) == L"boom")
                throw Rtl::Exception(L"handler failed");
        }
        sub.DefaultHandler(msg);
    }));

    SetWindowTextW(edit, L"boom");
    // The hook writes to the local reports, so it is taken out before the checks below, which can
    // end the test early.
    Dbg::UninstallExceptionCatcher();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"handler failed");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(L"handler failed"), std::wstring::npos);

    // Still subclassed, and the window's own processing still runs behind the handler.
    SetWindowTextW(edit, L"fine");
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(Text(), L"fine");
    EXPECT_TRUE(sub.Attached());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(WindowSubclassTest, OurObjectGoingFirstRemovesTheSubclass)
{
    int seen = 0;
    auto sub = std::make_unique<TWindowSubclass>();
    // The handler uses a copy of the raw pointer because unique_ptr::reset clears sub before it
    // deletes the object; a message handled during that deletion would find sub null.
    ASSERT_TRUE(sub->Attach(edit, [&, s = sub.get()](Rtl::WindowMessage &msg) {
        ++seen;
        s->DefaultHandler(msg);
    }));
    SetWindowTextW(edit, L"one");
    int whileAttached = seen;
    EXPECT_GT(whileAttached, 0);

    sub.reset();
    SetWindowTextW(edit, L"two");
    EXPECT_EQ(seen, whileAttached);
    EXPECT_EQ(Text(), L"two");
    // Destroying the window sends it more messages; none may reach the handler of the deleted
    // object.
    EXPECT_TRUE(DestroyWindow(edit));
    EXPECT_EQ(seen, whileAttached);
}

TEST_F(WindowSubclassTest, TheWindowGoingFirstRemovesTheSubclass)
{
    TWindowSubclass sub;
    bool destroySeen = false;
    ASSERT_TRUE(sub.Attach(edit, [&](Rtl::WindowMessage &msg) {
        if (msg.Msg == WM_DESTROY)
            destroySeen = true;
        sub.DefaultHandler(msg);
    }));
    SetWindowTextW(edit, L"text");
    EXPECT_EQ(Text(), L"text");
    // Nobody calls Detach here. The handler must still see WM_DESTROY, and afterwards the object
    // must have let go of the window by itself.
    ASSERT_TRUE(DestroyWindow(edit));
    EXPECT_TRUE(destroySeen);
    EXPECT_FALSE(sub.Attached());
    EXPECT_EQ(sub.Handle(), nullptr);

    // A new window at the same object: the old subclass left nothing behind.
    edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    int seen = 0;
    ASSERT_TRUE(sub.Attach(edit, [&](Rtl::WindowMessage &msg) {
        ++seen;
        sub.DefaultHandler(msg);
    }));
    SetWindowTextW(edit, L"again");
    EXPECT_GT(seen, 0);
    EXPECT_EQ(Text(), L"again");
}

TEST_F(WindowSubclassTest, AHandlerMayFreeItsOwnSubclass)
{
    auto sub = std::make_unique<TWindowSubclass>();
    int seen = 0;
    ASSERT_TRUE(sub->Attach(edit, [&](Rtl::WindowMessage &msg) {
        ++seen;
        if (msg.Msg == WM_SETTEXT)
        {
            // From here on the subclass, and this lambda's captures with it, may be gone. What
            // follows touches only msg, which belongs to the caller.
            sub.reset();
            msg.Result = TRUE;
        }
    }));
    SetWindowTextW(edit, L"gone");
    EXPECT_EQ(sub, nullptr);
    int atFree = seen;
    SetWindowTextW(edit, L"after");
    EXPECT_EQ(seen, atFree);
    EXPECT_EQ(Text(), L"after");
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowSubclassTest, TwoSubclassesOfOneWindowGoInEitherOrder)
{
    // Removing one leaves the other in place and in the chain, whichever was put in place first.
    for (bool firstGoesFirst : {true, false})
    {
        SCOPED_TRACE(firstGoesFirst ? "first attached goes first" : "last attached goes first");
        std::vector<char> seen;
        auto first = std::make_unique<TWindowSubclass>();
        auto second = std::make_unique<TWindowSubclass>();
        // Makes one handler per subclass. The name and the raw pointer are copied into it, as the
        // parameters are gone by the time a message comes; seen is shared by both.
        auto handler = [&seen](char name, TWindowSubclass *sub) {
            return [&seen, name, sub](Rtl::WindowMessage &msg) {
                if (msg.Msg == WM_SETTEXT)
                    seen.push_back(name);
                sub->DefaultHandler(msg);
            };
        };
        ASSERT_TRUE(first->Attach(edit, handler('1', first.get())));
        ASSERT_TRUE(second->Attach(edit, handler('2', second.get())));
        SetWindowTextW(edit, L"both");
        // The subclass attached last runs first, and its DefaultHandler leads to the earlier one,
        // then to the control.
        EXPECT_EQ(seen, (std::vector<char>{'2', '1'}));
        EXPECT_EQ(Text(), L"both");

        char kept = firstGoesFirst ? '2' : '1';
        (firstGoesFirst ? first : second).reset();
        seen.clear();
        SetWindowTextW(edit, L"one left");
        EXPECT_EQ(seen, std::vector<char>{kept});
        EXPECT_EQ(Text(), L"one left");

        (firstGoesFirst ? second : first).reset();
        seen.clear();
        SetWindowTextW(edit, L"none left");
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(Text(), L"none left");
    }
}

namespace
{

BOOL CALLBACK CountProperty(HWND, LPWSTR, HANDLE, ULONG_PTR data)
{
    ++*reinterpret_cast<int *>(data);
    return TRUE;
}

int PropertyCount(HWND wnd)
{
    int count = 0;
    EnumPropsExW(wnd, &CountProperty, reinterpret_cast<LPARAM>(&count));
    return count;
}

// A window procedure gets no context pointer, so these are globals. outerPrevious must hold the
// replaced procedure before OuterProc gets its first message.
WNDPROC outerPrevious = nullptr;
int outerSeen = 0;

LRESULT CALLBACK OuterProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT)
        ++outerSeen;
    return CallWindowProcW(outerPrevious, wnd, message, wParam, lParam);
}

} // namespace

// A message to a subclassed window must not look anything up in the window's properties (a round
// trip to the window server per lookup under Wine): the window gets one procedure of ours however
// many subclasses it has, and no property.
TEST_F(WindowSubclassTest, SubclassesShareOneProcedureAndAddNoWindowProperty)
{
    const int propertiesBefore = PropertyCount(edit);
    const LONG_PTR ownProc = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    int seen = 0;
    TWindowSubclass first, second;
    ASSERT_TRUE(first.Attach(edit, [&](Rtl::WindowMessage &msg) {
        ++seen;
        first.DefaultHandler(msg);
    }));
    // The second subclass must leave this value as it is: it joins behind the procedure already
    // installed. Once both are detached, the control's own procedure is back.
    const LONG_PTR withOne = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    ASSERT_TRUE(second.Attach(edit, [&](Rtl::WindowMessage &msg) {
        ++seen;
        second.DefaultHandler(msg);
    }));
    SetWindowTextW(edit, L"both");
    EXPECT_GT(seen, 0);
    EXPECT_EQ(Text(), L"both");
    EXPECT_NE(withOne, ownProc);
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), withOne);
    EXPECT_EQ(PropertyCount(edit), propertiesBefore);

    second.Detach();
    first.Detach();
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), ownProc);
}

// Another procedure put in place over ours (another program's or library's subclass) keeps its
// place when ours goes: the window then still runs through both, ours passing messages on.
TEST_F(WindowSubclassTest, AProcedurePutOverOursKeepsWorkingWhenOursGoes)
{
    int seen = 0;
    auto sub = std::make_unique<TWindowSubclass>();
    ASSERT_TRUE(sub->Attach(edit, [&, s = sub.get()](Rtl::WindowMessage &msg) {
        if (msg.Msg == WM_SETTEXT)
            ++seen;
        s->DefaultHandler(msg);
    }));
    // Reset because the global keeps its count from one run of the test to the next.
    outerSeen = 0;
    outerPrevious =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterProc)));
    SetWindowTextW(edit, L"both");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(outerSeen, 1);

    // The chain is now OuterProc, ours, EDIT. Putting EDIT's procedure back on the window would
    // cut OuterProc out, so the top must stay as it is.
    sub.reset();
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OuterProc));
    SetWindowTextW(edit, L"outer only");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(outerSeen, 2);
    EXPECT_EQ(Text(), L"outer only");

    // A new subclass of ours joins below the outer procedure again.
    TWindowSubclass again;
    int againSeen = 0;
    ASSERT_TRUE(again.Attach(edit, [&](Rtl::WindowMessage &msg) {
        if (msg.Msg == WM_SETTEXT)
            ++againSeen;
        again.DefaultHandler(msg);
    }));
    SetWindowTextW(edit, L"again");
    EXPECT_EQ(againSeen, 1);
    // The third text set since OuterProc went in: "both", "outer only" and "again".
    EXPECT_EQ(outerSeen, 3);
    EXPECT_EQ(Text(), L"again");
    ASSERT_TRUE(DestroyWindow(edit));
    EXPECT_FALSE(again.Attached());
}

TEST_F(WindowSubclassTest, AttachRefusesAMissingWindow)
{
    TWindowSubclass sub;
    // A handle that was valid once, so a check for null alone would not refuse it.
    HWND gone = edit;
    DestroyWindow(edit);
    EXPECT_FALSE(sub.Attach(gone, [](Rtl::WindowMessage &) {}));
    EXPECT_FALSE(sub.Attached());
}

// A class is registered with the module that holds its window procedure, not with the exe.
TEST(WindowClassTest, AClassIsRegisteredWithTheModuleOfItsProcedure)
{
    // A procedure in a system DLL stands for one in a DLL of ours (never called: no window is made).
    auto proc = Rtl::ProcAddress<WNDPROC>(GetModuleHandleW(L"comctl32.dll"), "DefSubclassProc");
    ASSERT_NE(proc, nullptr);
    HINSTANCE dll = ModuleOfCode(reinterpret_cast<const void *>(proc));
    ASSERT_NE(dll, nullptr);
    ASSERT_NE(dll, GetModuleHandleW(nullptr));
    // This code is linked into the test program, so its module is the exe, unlike that of the
    // borrowed procedure.
    EXPECT_EQ(CodeModule(), GetModuleHandleW(nullptr));

    RegisterControlClass(L"TModuleOfCodeTest", L"", 0, proc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Windows looks a class up by module and name together, so the same name is found under the
    // DLL and missing under the exe.
    EXPECT_TRUE(GetClassInfoExW(dll, L"TModuleOfCodeTest", &wc));
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"TModuleOfCodeTest", &wc));
}
