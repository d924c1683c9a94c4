// Panes in the shell's list of browser windows, on real workspace windows and real folders, with the
// shell's own list behind a wrapper that records every call and hands it on.
#include <gtest/gtest.h>

#include <windows.h>

#include <exdisp.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Shell/SelectFile.h"
#include "Zivuvuru/Shell/ShellWindows.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/OpenWindowsFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

// One call as the list received it, stored once its answer is known. A method fills just the
// fields that apply to it and leaves the others at their defaults, so a Revoke entry has a null
// Window and a WindowClass of 0.
struct ListCall
{
    std::string Name;
    HRESULT Result = S_OK;
    long Cookie = 0;
    HWND Window = nullptr;
    int WindowClass = 0;
    DWORD Thread = 0;
    std::string Location; // the pending location's bytes
    bool WatchedWindowAlive = false;
};

// The shell's own list with every call written down. Answers can be put in place of the list's own
// ones, for lists that behave otherwise than the one at hand.
class RecordingList : public IShellWindowList
{
  public:
    HRESULT RegisterPending(DWORD threadId, VARIANT &location, VARIANT &root, int windowClass, long &cookie) override
    {
        ListCall call;
        call.Name = "RegisterPending";
        call.Thread = threadId;
        call.WindowClass = windowClass;
        // Other shapes leave Location empty, which then fails the comparison with the pane's id
        // list.
        if (location.vt == (VT_ARRAY | VT_UI1) && location.parray && SafeArrayGetDim(location.parray) == 1)
        {
            void *data = nullptr;
            if (SUCCEEDED(SafeArrayAccessData(location.parray, &data)))
            {
                // The elements are VT_UI1, so their count is the byte count. Passing the length
                // keeps the zero bytes inside an id list, where a plain C string copy would stop
                // at the first one.
                call.Location.assign(static_cast<const char *>(data), location.parray->rgsabound[0].cElements);
                SafeArrayUnaccessData(location.parray);
            }
        }
        if (PendingAnswer)
        {
            // A set answer keeps the call from the system's list, so the cookie is made up: 4242
            // on success, 0 on failure. A later Revoke of 4242 is still handed to the system's
            // list, and its result is just recorded.
            call.Result = *PendingAnswer;
            cookie = SUCCEEDED(call.Result) ? 4242 : 0;
        }
        else
            call.Result = SystemShellWindowList().RegisterPending(threadId, location, root, windowClass, cookie);
        call.Cookie = cookie;
        Calls.push_back(call);
        return call.Result;
    }
    HRESULT Register(IDispatch *site, HWND window, int windowClass, long &cookie) override
    {
        ListCall call;
        call.Name = "Register";
        call.Window = window;
        call.WindowClass = windowClass;
        // With RegisterAnswer set, cookie is left as the caller passed it, and that value is what
        // gets recorded.
        call.Result =
            RegisterAnswer ? *RegisterAnswer : SystemShellWindowList().Register(site, window, windowClass, cookie);
        call.Cookie = cookie;
        Calls.push_back(call);
        return call.Result;
    }
    HRESULT Revoke(long cookie) override
    {
        ListCall call;
        call.Name = "Revoke";
        call.Cookie = cookie;
        // Must be asked during the call: once the test looks at the record, the window is gone
        // either way. Stays false while no window is watched.
        call.WatchedWindowAlive = Watched && IsWindow(Watched);
        call.Result = SystemShellWindowList().Revoke(cookie);
        Calls.push_back(call);
        return call.Result;
    }

    // The calls in order, joined by commas, such as "RegisterPending,Register", so one comparison
    // checks which calls came, how often and in what order. Empty when none came.
    std::string Names() const
    {
        std::string names;
        for (const ListCall &call : Calls)
            names += (names.empty() ? "" : ",") + call.Name;
        return names;
    }
    // Searches from the newest call back. The pointer aims into Calls, so it holds until the next
    // recorded call or clear; null when no call has that name.
    const ListCall *Last(const std::string &name) const
    {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->Name == name)
                return &*it;
        return nullptr;
    }

    // Empty means the system's list is asked; a set value, success or failure, is answered in its
    // place until it is changed.
    std::optional<HRESULT> PendingAnswer;
    std::optional<HRESULT> RegisterAnswer;
    HWND Watched = nullptr;
    std::vector<ListCall> Calls;
};

// A test folder as the panes name it: without the trailing separator.
std::wstring Folder(const TestSupport::TempDir &dir)
{
    return dir.Path().substr(0, dir.Path().size() - 1);
}

// ILGetSize counts the two zero bytes that end the list, so the result is the whole list as it
// would be sent. A null list gives an empty string.
std::string IdListBytes(PCIDLIST_ABSOLUTE idList)
{
    return idList ? std::string(reinterpret_cast<const char *>(idList), ILGetSize(idList)) : std::string();
}

class ShellWindows : public OpenWindowsTesting::OpenWindowsTest
{
  protected:
    // The files and the recorder must be in place before a pane opens: the listing has to find
    // three items, and the first list call has to reach the recorder.
    void SetUp() override
    {
        OpenWindowsTest::SetUp();
        for (const wchar_t *name : {L"a.txt", L"b.txt", L"c.txt"})
            TestSupport::WriteBytes(folder.File(name), "x");
        ShellWindowsTesting::Install(&list);
    }
    // The base is torn down while the recorder is still installed, so a pane leaving the list on
    // the way still finds it. The recorder is a member and dies with the fixture, so it has to be
    // uninstalled here.
    void TearDown() override
    {
        OpenWindowsTest::TearDown();
        ShellWindowsTesting::Install(nullptr);
        ReleaseShellWindowList();
    }

    // A new temporary window showing path, freed at the end of the test; its pane not yet listed.
    TZivuvuruInstance *OpenPane(const std::wstring &path)
    {
        TfrmWorkspace *w = CreateNewTempWorkspace(path, -1, false);
        windows.emplace_back(w);
        w->Show(-1);
        TTabZivuvuruBrige *brige = w->Tabs()->Brige(0);
        return brige ? brige->ZivuvuruInstance : nullptr;
    }
    static bool WaitPopulated(TZivuvuruInstance *pane)
    {
        return TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000);
    }
    // Waiting for the listing first lets a single request go through both RegisterPending and
    // Register, with no further wait. Null when the pane did not open, its listing did not end in
    // time or the registration failed, so tests assert the result before using it.
    TZivuvuruInstance *RegisteredPane()
    {
        TZivuvuruInstance *pane = OpenPane(Folder(folder));
        if (!pane || !WaitPopulated(pane))
            return nullptr;
        pane->ShellRegisterPending();
        return PaneTestAccess::Shell(pane).IsShellRegister ? pane : nullptr;
    }

    TestSupport::TempDir folder;
    TestSupport::TempDir other;
    // New for each test, as gtest builds a new fixture every time. Tests that loop over cases
    // share it between cases and clear Calls themselves.
    RecordingList list;
};

// Entering the list takes two steps: a pending entry while the folder is listed, then the real one
// on completion. The three lists show that the second step does not depend on the pending answer:
// even after E_NOTIMPL, with cookie 0, the pane counts as pending and registers.
TEST_F(ShellWindows, APaneAskedWhileListingIsPendingAndRegistersWithItsWorkspaceWhenTheListingCompletes)
{
    struct Case
    {
        const char *List;
        std::optional<HRESULT> PendingAnswer;
    } cases[] = {
        {"the shell's own list", std::nullopt},
        {"a list that keeps pending windows", S_OK},
        {"a list that knows no pending windows", E_NOTIMPL},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.List);
        list.Calls.clear();
        list.PendingAnswer = c.PendingAnswer;
        TZivuvuruInstance *pane = OpenPane(Folder(folder));
        ASSERT_TRUE(pane);
        // The request has to come while the listing still runs; on a finished one the pane would
        // register at once and the pending state could not be seen.
        ASSERT_FALSE(PaneTestAccess::IsPopulated(pane));
        ASSERT_TRUE(pane->View()->IdList());

        pane->ShellRegisterPending();
        pane->ShellRegisterPending();

        EXPECT_TRUE(PaneTestAccess::Shell(pane).IsShellRegisterPending);
        EXPECT_FALSE(PaneTestAccess::Shell(pane).IsShellRegister);
        ASSERT_EQ(list.Names(), "RegisterPending") << "a second request only logs";
        EXPECT_TRUE(log.Contains(L"Already registered: 0 " + pane->Path()));
        EXPECT_EQ(list.Calls[0].Thread, GetCurrentThreadId());
        EXPECT_EQ(list.Calls[0].WindowClass, 1);
        EXPECT_EQ(list.Calls[0].Location, IdListBytes(pane->View()->IdList()));

        ASSERT_TRUE(WaitPopulated(pane));

        ASSERT_EQ(list.Names(), "RegisterPending,Register");
        // Index 1 exists because the names were asserted just above.
        const ListCall &registered = list.Calls[1];
        EXPECT_EQ(registered.Window, ZivuvuruToWorkspace(pane)->Handle()) << "the workspace window, not the pane";
        EXPECT_EQ(registered.WindowClass, 1);
        EXPECT_EQ(registered.Result, S_OK);
        EXPECT_TRUE(PaneTestAccess::Shell(pane).IsShellRegister);
        EXPECT_FALSE(PaneTestAccess::Shell(pane).IsShellRegisterPending);
        // The cookie kept must be the one from Register, since that is what a later Revoke has to
        // pass.
        EXPECT_EQ(PaneTestAccess::Shell(pane).ShellCookie, registered.Cookie);
        EXPECT_TRUE(PaneTestAccess::Shell(pane).ShellObject);
    }
}

// With the listing already over there is no completion to wait for, so one request makes both
// calls before it returns.
TEST_F(ShellWindows, APaneAskedAfterItsListingRegistersAtOnceAndASecondRequestOnlyLogs)
{
    TZivuvuruInstance *pane = OpenPane(Folder(folder));
    ASSERT_TRUE(pane && WaitPopulated(pane));

    pane->ShellRegisterPending();

    EXPECT_EQ(list.Names(), "RegisterPending,Register");
    EXPECT_TRUE(PaneTestAccess::Shell(pane).IsShellRegister);
    pane->ShellRegisterPending();
    EXPECT_EQ(list.Names(), "RegisterPending,Register");
    EXPECT_TRUE(log.Contains(L"IsShellRegister: 0 " + pane->Path()));
}

// Registration belongs to the folder shown: leaving it takes the entry out, and the end of the new
// listing does not put one back.
TEST_F(ShellWindows, NavigatingARegisteredPaneRevokesItsCookieAndDoesNotEnterAgain)
{
    TZivuvuruInstance *pane = RegisteredPane();
    ASSERT_TRUE(pane);
    const long cookie = list.Last("Register")->Cookie;

    pane->SetPath(Folder(other));
    // Both conditions are needed: the populated state alone could still be that of the old folder.
    // The paths are compared in lower case because their case may differ.
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] {
            return PaneTestAccess::IsPopulated(pane) && Rtl::LowerCase(pane->Path()) == Rtl::LowerCase(Folder(other));
        },
        10000));

    EXPECT_EQ(list.Names(), "RegisterPending,Register,Revoke");
    EXPECT_EQ(list.Last("Revoke")->Cookie, cookie);
    EXPECT_FALSE(PaneTestAccess::Shell(pane).IsShellRegister);
    EXPECT_FALSE(PaneTestAccess::Shell(pane).IsShellRegisterPending);
    EXPECT_EQ(PaneTestAccess::Shell(pane).ShellCookie, 0);
    EXPECT_FALSE(PaneTestAccess::Shell(pane).ShellObject);
}

TEST_F(ShellWindows, ADestroyedPaneRevokesBeforeItsWindowsGoAndCutsItsSiteObjectOff)
{
    TZivuvuruInstance *pane = RegisteredPane();
    ASSERT_TRUE(pane);
    const long cookie = list.Last("Register")->Cookie;
    list.Watched = pane->View()->Handle();
    Rtl::ComPtr<IDispatch> site(PaneTestAccess::Shell(pane).ShellObject->Dispatch());
    // The test's own reference keeps the object alive past its pane, so the call below reaches a
    // detached object and not freed memory.
    site->AddRef();
    Rtl::ComPtr<IWebBrowserApp> browser = site.As<IWebBrowserApp>();

    TfrmWorkspace *w = windows.front().Get();
    Ui::FreeAndNil(w);

    const ListCall *revoked = list.Last("Revoke");
    ASSERT_TRUE(revoked);
    EXPECT_EQ(revoked->Cookie, cookie);
    EXPECT_TRUE(revoked->WatchedWindowAlive) << "the pane leaves the list before its list view goes";
    ASSERT_TRUE(browser) << "the site object answers IWebBrowserApp";
    // Stays null if get_Path fails without setting it, which SysFreeString accepts.
    BSTR path = nullptr;
    EXPECT_EQ(browser->get_Path(&path), E_FAIL) << "a detached object no longer reaches its pane";
    SysFreeString(path);
}

// The list refuses at either step. A refused pending entry ends the attempt, and the completed
// listing does not call Register. A refused Register comes after a pending entry with cookie 4242,
// so Revoke must be called with 4242.
TEST_F(ShellWindows, AFailingListLeavesThePaneOutAndLogs)
{
    struct Case
    {
        const char *Failing;
        std::optional<HRESULT> PendingAnswer;
        std::optional<HRESULT> RegisterAnswer;
        const wchar_t *Logged;
        const char *Calls;
    } cases[] = {
        {"pending", REGDB_E_CLASSNOTREG, std::nullopt, L"RegisterPending fail Err=", "RegisterPending"},
        // The pending entry leaves the list with the failure: nothing would take it out later.
        {"register", S_OK, E_ACCESSDENIED, L"Register fail", "RegisterPending,Register,Revoke"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Failing);
        list.Calls.clear();
        // Both answers are set for each case, so the first case's refusal does not carry over into
        // the second.
        list.PendingAnswer = c.PendingAnswer;
        list.RegisterAnswer = c.RegisterAnswer;
        TZivuvuruInstance *pane = OpenPane(Folder(folder));
        ASSERT_TRUE(pane);

        pane->ShellRegisterPending();
        ASSERT_TRUE(WaitPopulated(pane));

        EXPECT_EQ(list.Names(), c.Calls);
        // The first case has no Revoke, as the names above have shown, and skips this.
        if (const ListCall *revoked = list.Last("Revoke"))
        {
            EXPECT_EQ(revoked->Cookie, list.Calls[0].Cookie) << "the pending cookie";
        }
        EXPECT_TRUE(log.Contains(c.Logged));
        EXPECT_FALSE(PaneTestAccess::Shell(pane).IsShellRegister);
        EXPECT_FALSE(PaneTestAccess::Shell(pane).IsShellRegisterPending);
        EXPECT_FALSE(PaneTestAccess::Shell(pane).ShellObject);
        EXPECT_EQ(PaneTestAccess::Shell(pane).ShellCookie, 0);
        // The three files written in SetUp.
        EXPECT_EQ(pane->View()->ItemCount(), 3) << "the pane works as before";
    }
}

// A new window's pane enters the list once the window has painted: the list's first call holds the
// thread for long, and the window shows first.
TEST_F(ShellWindows, AShellRequestsPaneReachesRegisterWithItsWorkspace)
{
    ASSERT_TRUE(RealWorkspaceServices().OpenPathInWorkspace(Folder(folder), L"", true, -1, false));
    TfrmWorkspace *w = CurrentWorkspace;
    ASSERT_TRUE(w);
    windows.emplace_back(w);
    TZivuvuruInstance *pane = w->Tabs()->CurrentZivuvuru();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(IsWindowVisible(w->Handle()));
    EXPECT_EQ(list.Names(), "") << "not before the window has painted";

    // The test makes no request of its own: opening the window must lead to the registration by
    // itself.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Shell(pane).IsShellRegister; }, 10000))
        << list.Names();

    const ListCall *registered = list.Last("Register");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->Window, w->Handle());
    EXPECT_EQ(registered->WindowClass, 1);
    EXPECT_EQ(registered->Result, S_OK);
}

TEST_F(ShellWindows, ANewWindowClosedBeforeItPaintedLeavesTheListAlone)
{
    ASSERT_TRUE(RealWorkspaceServices().OpenPathInWorkspace(Folder(folder), L"", true, -1, false));
    TfrmWorkspace *w = CurrentWorkspace;
    ASSERT_TRUE(w);
    // Freed here and not handed to windows, so the test also clears CurrentWorkspace, which would
    // otherwise point to a freed window.
    Ui::FreeAndNil(w);
    CurrentWorkspace = nullptr;
    // Waits for a call that must not come, so success means running out the whole time. A
    // registration put off until painting and still carried out after the window's end would show
    // up here.
    EXPECT_FALSE(TestSupport::WaitUntil([&] { return !list.Names().empty(); }, 500)) << list.Names();
    EXPECT_TRUE(errors.empty());
}

} // namespace
