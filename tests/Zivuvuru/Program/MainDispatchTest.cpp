/*
 * Sends the program's window procedure the messages that other instances and the shell hook use,
 * and checks which workspace and folder services it calls, in which order and with which
 * arguments. Each request text travels as a global atom whose number is the message's lParam; the
 * receiver must delete it, so the fixture keeps every atom it made. Two fakes stand in for the
 * services and write down their calls. A fake clock decides whether a request counts as a quick
 * repeat or as part of a start.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/PeerMessages.h"
#include "Folder/Model/Services.h"
#include "Platform/Runtime/Clock.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Program/Main.h"
#include "Zivuvuru/Program/StartRules.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/NullWorkspaceServices.h"
#include "tests/Support/TempDir.h"

namespace
{

// One recorded service call. Arguments that a service does not have keep their defaults, so an
// expected entry names only what matters.
struct Call
{
    std::wstring what, path, file = {};
    // -2 stands for "not passed": the tests expect -1 and 0 as real arguments, so neither could
    // serve as the default.
    int monitor = -2;
    bool pending = false, flash = false;
    bool operator==(const Call &) const = default;
};

// Used by the test framework to print a mismatch. It must stay in the namespace of Call to be
// found there. Wide characters are cut to narrow ones, which is good enough for ASCII paths.
std::ostream &operator<<(std::ostream &os, const Call &c)
{
    return os << std::string(c.what.begin(), c.what.end()) << "(" << std::string(c.path.begin(), c.path.end()) << ", "
              << std::string(c.file.begin(), c.file.end()) << ", m" << c.monitor << ", p" << c.pending << ", f"
              << c.flash << ")";
}

// Records the calls in order. The return values steer the dispatcher: a refusal sends it on to the
// next way of opening, a success ends the search.
class FakeWorkspaces : public TestSupport::NullWorkspaceServices
{
  public:
    std::vector<Call> calls;
    // False lets a request run on to OpenPathInWorkspace; true ends it at the existing pane.
    bool existing = false;
    bool OpenInForegroundWorkspace(const std::wstring &path, bool) override
    {
        calls.push_back({L"Foreground", path});
        return false;
    }
    bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &file, bool pending, int monitor,
                                  bool flash) override
    {
        calls.push_back({L"Existing", path, file, monitor, pending, flash});
        return existing;
    }
    bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &file, bool pending, int monitor,
                             bool flash) override
    {
        calls.push_back({L"Open", path, file, monitor, pending, flash});
        return true;
    }
    bool OpenNewTempWorkspace(const std::wstring &path, int monitor, bool) override
    {
        calls.push_back({L"NewTemp", path, L"", monitor});
        return true;
    }
    bool ShowWorkspace(const std::wstring &name, int monitor) override
    {
        calls.push_back({L"ShowWorkspace", name, L"", monitor});
        return true;
    }
    void HintShow(int kind) override
    {
        // The hint's kind is stored in the monitor field, so a 3 there in an expected hint entry
        // is the kind, not a monitor.
        calls.push_back({L"HintShow", L"", L"", kind});
    }
    bool DisableHint(int kind) override
    {
        calls.push_back({L"DisableHint", L"", L"", kind});
        return true;
    }
};

class FakeFolder : public IFolderServices
{
  public:
    std::vector<std::wstring> calls;
    void ReloadFavorites() override
    {
        calls.push_back(L"ReloadFavorites");
    }
    void LoadFolderSettings() override
    {
        calls.push_back(L"LoadFolderSettings");
    }
    void ExternalDialogsHandleMessages(WPARAM code, LPARAM) override
    {
        // The code goes into the text, so the tests see that the right number arrived and not only
        // the right service.
        calls.push_back(L"Dialogs" + std::to_wstring(code));
    }
    void PinsHandleMessages(WPARAM code, LPARAM) override
    {
        calls.push_back(L"Pins" + std::to_wstring(code));
    }
};

class Dispatch : public testing::Test
{
  protected:
    void SetUp() override
    {
        RegisterZivuvuruMessage();
        window = TestSupport::CreateMessageWindow(L"QzDispatchTest", &WindowProc);
        SetWorkspaceServices(&workspaces);
        SetFolderServices(&folder);
        // The clock reads the fixture's tick through this, so TearDown has to take it off before
        // the fixture goes.
        Rtl::SetTickSource([this] { return tick; });
        tick += 100000; // every test starts far from the previous request
    }
    void TearDown() override
    {
        // Not DestroyWindow: WM_DESTROY would start the program's shutdown.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
        DestroyWindow(window);
        // The fakes are members of the fixture; the program must not keep pointers to them after
        // the test.
        SetWorkspaceServices(nullptr);
        SetFolderServices(nullptr);
        Rtl::SetTickSource(nullptr);
    }

    // Delivers one request as another process would. An empty text is sent as atom 0. The handler
    // runs inside SendMessageW, and pumping afterwards runs whatever it posted to the window.
    void Send(WPARAM code, const std::wstring &text)
    {
        ATOM a = text.empty() ? 0 : GlobalAddAtomW(text.c_str());
        atoms.push_back(a);
        SendMessageW(window, WM_ZIVUVURU_FOLDER, code, a);
        Pump();
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    // True once the receiver has deleted every atom. Atoms are counted: the same text sent twice
    // gives one atom with a count of two, so it stays findable until both requests have deleted
    // theirs.
    bool AllAtomsDeleted() const
    {
        wchar_t buf[8];
        for (ATOM a : atoms)
            if (a && GlobalGetAtomNameW(a, buf, 8))
                return false;
        return true;
    }

    // Static, so that time goes on from test to test. Starting over at the same value could make a
    // request look like a quick repeat of one from an earlier test.
    static inline uint64_t tick = 1000000;
    HWND window = nullptr;
    FakeWorkspaces workspaces;
    FakeFolder folder;
    std::vector<ATOM> atoms;
    TestSupport::TempDir dir;
};

} // namespace

TEST_F(Dispatch, SecondInstanceWithoutPathOpensEmptyAndShowsTheFavouritesHint)
{
    // The text is monitor, bar, path: "1|" is monitor 1 with no path. The first two ways of
    // opening refuse, so the third is reached, and hint 3 follows.
    Send(pcOpenPathRequest, L"1|");
    std::vector<Call> want = {{L"Foreground", L""},
                              {L"Existing", L"", L"", 1, true, true},
                              {L"Open", L"", L"", 1, true, true},
                              {L"HintShow", L"", L"", 3}};
    EXPECT_EQ(workspaces.calls, want);
    EXPECT_TRUE(AllAtomsDeleted());
}

// Two instances started together, one with a folder: the other's request without a folder, handed
// over in the same start, brings that folder forward and opens no computer folder (nor its hint) in
// front of it. Once the start is over, a request without a folder opens one again.
TEST_F(Dispatch, ASecondInstanceWithoutPathKeepsTheFolderOfTheSameStartInFront)
{
    // This is the program's own state, not a copy, so the test puts a fresh one back at its end.
    TStartRequests &start = MainTesting::StartRequests();
    start.Begin();
    // The dispatcher passes folders on without the closing backslash that dir.Path() carries.
    const std::wstring folderPath = dir.Path().substr(0, dir.Path().size() - 1);
    Send(pcOpenPathRequest, L"0|" + dir.Path());
    workspaces.calls.clear();
    start.End(static_cast<uint32_t>(tick));

    // 1000 ms after the end of the start is still inside the grace time: the earlier folder is
    // activated, with no monitor, pending mark or flash.
    tick += 1000;
    Send(pcOpenPathRequest, L"1|");
    EXPECT_EQ(workspaces.calls, (std::vector<Call>{{L"Existing", folderPath, L"", -1, false, false}}));

    workspaces.calls.clear();
    // Now 1000 ms more than the whole grace time has passed, so the request is an ordinary one
    // again.
    tick += StartGraceMs;
    Send(pcOpenPathRequest, L"1|");
    std::vector<Call> want = {{L"Foreground", L""},
                              {L"Existing", L"", L"", 1, true, true},
                              {L"Open", L"", L"", 1, true, true},
                              {L"HintShow", L"", L"", 3}};
    EXPECT_EQ(workspaces.calls, want);
    EXPECT_TRUE(AllAtomsDeleted());
    start = TStartRequests{};
}

TEST_F(Dispatch, SecondInstanceWithPathOpensOnItsMonitorAndDisablesTheHint)
{
    workspaces.existing = true;
    // The path comes in quotes and with a closing backslash; both are gone in the expected call.
    Send(pcOpenPathRequest, L"2|\"" + dir.Path() + L"\"");
    ASSERT_EQ(workspaces.calls.size(), 3u);
    EXPECT_EQ(workspaces.calls[1],
              (Call{L"Existing", dir.Path().substr(0, dir.Path().size() - 1), L"", 2, true, true}));
    EXPECT_EQ(workspaces.calls[2], (Call{L"DisableHint", L"", L"", 3}));
}

TEST_F(Dispatch, WorkspaceAndNewTempRequests)
{
    Send(pcOpenWorkspaceRequest, L"0|My Work");
    // Unlike the workspace request, this text is not split at the bar: all of "x|C:\" is the path,
    // less its closing backslash, and the monitor is -1.
    Send(pcOpenNewTempRequest, L"x|C:\\");
    std::vector<Call> want = {
        {L"ShowWorkspace", L"My Work", L"", 0}, {L"NewTemp", L"x|C:", L"", -1}, {L"DisableHint", L"", L"", 3}};
    EXPECT_EQ(workspaces.calls, want);
    EXPECT_TRUE(AllAtomsDeleted());
}

TEST_F(Dispatch, ShellRequestSelectsTheNamedFileAndDropsQuickRepeats)
{
    std::wstring file = dir.File(L"a.txt");
    TestSupport::WriteBytes(file, "x");
    std::wstring folderPath = dir.Path().substr(0, dir.Path().size() - 1);

    Send(pcHookRequest, L"/select," + file);
    Send(pcHookRequest, L"/select," + file); // within 1000 ms: dropped
    std::vector<Call> want = {{L"Existing", folderPath, L"a.txt", -1, false, false},
                              {L"Open", folderPath, L"a.txt", -1, false, false}};
    EXPECT_EQ(workspaces.calls, want);

    tick += 1001;
    Send(pcHookRequest, L"/select," + file);
    // Each request that is not dropped makes two calls, Existing and Open, so the count goes from
    // 2 to 4.
    EXPECT_EQ(workspaces.calls.size(), 4u) << "the same request after a second opens again";

    // No time has passed, but the text differs from the last one, so this does not count as a
    // repeat.
    Send(pcHookRequest, file); // a file path without comma: its folder with the file selected
    ASSERT_EQ(workspaces.calls.size(), 6u);
    EXPECT_EQ(workspaces.calls[5], (Call{L"Open", folderPath, L"a.txt", -1, false, false}));
    EXPECT_TRUE(AllAtomsDeleted());
}

TEST_F(Dispatch, ShellRequestForAFolderRegistersThePanePending)
{
    std::wstring folderPath = dir.Path().substr(0, dir.Path().size() - 1);
    Send(pcHookRequest, folderPath);
    ASSERT_EQ(workspaces.calls.size(), 2u);
    // A folder without a named file is opened with pending set, where a request that selects a
    // file leaves it clear.
    EXPECT_EQ(workspaces.calls[1], (Call{L"Open", folderPath, L"", -1, true, false}));
}

TEST_F(Dispatch, BadShellRequestsOpenNothing)
{
    // A folder that does not exist, a path whose parent is missing too, and no text at all. The
    // refused requests still have to delete their atoms.
    Send(pcHookRequest, L"/e,nothing here");
    Send(pcHookRequest, dir.File(L"missing\\folder"));
    Send(pcShellRequest, L"");
    EXPECT_TRUE(workspaces.calls.empty());
    EXPECT_TRUE(AllAtomsDeleted());
}

TEST_F(Dispatch, NotificationsReachTheirServices)
{
    Send(pcFavoritesSaved, L"");
    Send(pcFolderSettingsChanged, L"");
    Send(pcRecentDialogAdd, L"");
    Send(pcRecentDialogRemove, L"");
    Send(pcRecentDialogUpdate, L"");
    Send(pcRecentPinAdd, L"");
    Send(pcRecentPinRemove, L"");
    std::vector<std::wstring> want = {
        L"ReloadFavorites", L"LoadFolderSettings", L"Dialogs14", L"Dialogs15", L"Dialogs16", L"Pins17", L"Pins18"};
    EXPECT_EQ(folder.calls, want);
    // Codes that belong to neither fake: they must pass without a call to either.
    for (WPARAM code : {WPARAM(pcShutDown), WPARAM(3), WPARAM(4), WPARAM(pcRunAsAdmin), WPARAM(99)})
        Send(code, L"");
    EXPECT_EQ(folder.calls.size(), want.size());
    EXPECT_TRUE(workspaces.calls.empty());
}

TEST_F(Dispatch, ValuesOutsideTheAtomRangeAreNotTouched)
{
    // "#777" gives the integer atom 777, below 0xC000 where the atoms for strings begin.
    ATOM integerAtom = GlobalAddAtomW(L"#777");
    SendMessageW(window, WM_ZIVUVURU_FOLDER, pcShellRequest, integerAtom);
    // 0x12345 does not fit the 16 bits of an atom; cut down it would become 0x2345, a different
    // value.
    SendMessageW(window, WM_ZIVUVURU_FOLDER, pcOpenPath, 0x12345);
    Pump();
    wchar_t buf[8];
    EXPECT_GT(GlobalGetAtomNameW(integerAtom, buf, 8), 0u);
    GlobalDeleteAtom(integerAtom);
}
