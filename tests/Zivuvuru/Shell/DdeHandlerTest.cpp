/*
 * The tests follow a DDE transaction from the command text to the calls that open folders.
 * TDDEHandler queues the macros and hands them over from a posted message, so a test has to call
 * PumpMessages before it looks at what HandlerCalls recorded. The service tests start and end the
 * program's one DDE service with DDEInit and DDEDeInit and talk to it as a client. The
 * DdeMacroHandler fixture skips the queue, calls the form's macro handler directly and reads the
 * resulting calls from FakeWorkspaces. The last test checks how a path is judged to be a folder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "tests/Support/DdeClient.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/NullWorkspaceServices.h"
#include "tests/Support/TempDir.h"

namespace
{

// Empties the calling thread's message queue and returns without waiting for more, so posted
// deliveries run on the test's own thread. Messages posted during a dispatch are handled too, as
// the loop ends only when the queue is empty.
void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Every call the macro handler got: the sender and the macros.
struct HandlerCalls
{
    std::vector<std::vector<std::wstring>> Calls;
    std::vector<TDDEHandler *> Senders;
    // The returned function keeps a pointer to this object, so the object must stay alive and in
    // place as long as macros can be delivered to it.
    TMacroEvent Event()
    {
        return [this](TDDEHandler *sender, const std::vector<std::wstring> &msg) {
            Senders.push_back(sender);
            Calls.push_back(msg);
        };
    }
};

const std::wstring OpenA = L"[Open(\"C:\\A\")]";
const std::wstring OpenB = L"[Open(\"C:\\B\")]";

TEST(DdeHandler, HandsEachTransactionToTheHandlerInOneCallFromAPostedMessage)
{
    TDDEHandler handler;
    EXPECT_EQ(handler.Name(), L"OpenFolder");
    HandlerCalls got;
    handler.SetOnExecuteMacro(got.Event());

    handler.ServerExecuteMacro(OpenA + OpenB + L"\r\n" + OpenA);
    EXPECT_TRUE(got.Calls.empty()) << "the transaction returns before the handler runs";
    PumpMessages();
    ASSERT_EQ(got.Calls.size(), 1u);
    EXPECT_EQ(got.Calls[0], (std::vector<std::wstring>{OpenA, OpenB, OpenA}));
    EXPECT_EQ(got.Senders[0], &handler);
    EXPECT_TRUE(handler.Queue().empty());

    // A transaction without macros calls nothing.
    handler.ServerExecuteMacro(L"");
    handler.ServerExecuteMacro(L"\r\n");
    PumpMessages();
    EXPECT_EQ(got.Calls.size(), 1u);
}

TEST(DdeHandler, KeepsTheMacrosUntilAHandlerIsSet)
{
    TDDEHandler handler;
    handler.ServerExecuteMacro(OpenA);
    handler.ServerExecuteMacro(OpenB);
    // With no handler set, the posted message must leave the queue as it is. The second
    // transaction is added behind the first.
    PumpMessages();
    EXPECT_EQ(handler.Queue(), (std::vector<std::wstring>{OpenA, OpenB}));

    HandlerCalls got;
    handler.SetOnExecuteMacro(got.Event());
    ASSERT_EQ(got.Calls.size(), 1u) << "setting the handler delivers the queue at once";
    EXPECT_EQ(got.Calls[0], (std::vector<std::wstring>{OpenA, OpenB}));
    EXPECT_TRUE(handler.Queue().empty());
    // A message still posted from the earlier transactions must not deliver the same macros a
    // second time.
    PumpMessages();
    EXPECT_EQ(got.Calls.size(), 1u);
}

TEST(DdeHandler, HandsOnTenMacrosOfATransactionAndLogsTheRest)
{
    TestSupport::LogCapture log;
    log.Start();
    TDDEHandler handler;
    HandlerCalls got;
    handler.SetOnExecuteMacro(got.Event());
    std::wstring command;
    // Thirteen macros are three over the limit: ten reach the handler and the log counts the other
    // 3.
    for (int i = 0; i < 13; ++i)
        command += OpenA;
    handler.ServerExecuteMacro(command);
    PumpMessages();
    ASSERT_EQ(got.Calls.size(), 1u);
    EXPECT_EQ(got.Calls[0].size(), 10u);
    EXPECT_TRUE(log.Contains(L"Too many macros, dropped PARAMS: 3")) << log.Text();
    log.Stop();
}

TEST(DdeHandler, AHandlerThatThrowsIsLoggedAndTheNextTransactionStillArrives)
{
    TestSupport::LogCapture log;
    log.Start();
    TDDEHandler handler;
    int calls = 0;
    handler.SetOnExecuteMacro([&](TDDEHandler *, const std::vector<std::wstring> &) {
        ++calls;
        throw std::runtime_error("handler failed");
    });
    handler.ServerExecuteMacro(OpenA);
    PumpMessages();
    handler.ServerExecuteMacro(OpenB);
    PumpMessages();
    // The exception must not escape from the message dispatch, or the second transaction would
    // never be sent. The queue is empty afterwards, so the macros of a failed call are not kept
    // for another try.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(handler.Queue().empty());
    EXPECT_TRUE(log.Contains(L"handler failed"));
    log.Stop();
}

TEST(DdeHandler, DdeInitServesTheProgramsServiceAndASecondCallOnlyReplacesTheHandler)
{
    HandlerCalls first, second;
    DDEInit(first.Event());
    TDDEHandler *object = DDEHandler();
    ASSERT_NE(object, nullptr);
    DDEInit(second.Event());
    EXPECT_EQ(DDEHandler(), object);

    // The client is answered at once although the handler takes long: it runs after the answer.
    DDEInit([&](TDDEHandler *sender, const std::vector<std::wstring> &msg) {
        // The sleep is longer than the 2000 ms allowed for the answer below, so an answer that
        // waited for the handler would fail the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        second.Event()(sender, msg);
    });
    TestSupport::TDdeExecuteResult r = TestSupport::DdeExecute(DdeServiceName, DdeTopicName, OpenA + OpenB);
    EXPECT_TRUE(r.Connected);
    EXPECT_TRUE(r.Acknowledged);
    EXPECT_LT(r.Milliseconds, 2000u);
    PumpMessages();
    EXPECT_TRUE(first.Calls.empty());
    ASSERT_EQ(second.Calls.size(), 1u);
    EXPECT_EQ(second.Calls[0], (std::vector<std::wstring>{OpenA, OpenB}));

    DDEDeInit();
    EXPECT_EQ(DDEHandler(), nullptr);
    EXPECT_FALSE(TestSupport::DdeExecute(DdeServiceName, DdeTopicName, OpenA).Connected);
    DDEDeInit(); // nothing to end

    // Nothing of the ended service is left behind: it starts again.
    DDEInit(first.Event());
    EXPECT_TRUE(TestSupport::DdeExecute(DdeServiceName, DdeTopicName, OpenA).Acknowledged);
    PumpMessages();
    // The first recorder had received nothing until now, so its single call can only come from the
    // restarted service.
    EXPECT_EQ(first.Calls, (std::vector<std::vector<std::wstring>>{{OpenA}}));
    DDEDeInit();
}

// The open routines as the macro handler calls them.
struct OpenCall
{
    std::wstring What, Path, File;
    // These defaults are the opposite of what Existing() and Open() expect (true, -1, false), so a
    // record made without the three values cannot match by accident.
    bool Pending = false;
    int Monitor = 0;
    bool Flash = true;
    // Compares all members, so comparing two call lists checks the arguments and the order of the
    // calls at once.
    bool operator==(const OpenCall &) const = default;
};

// Stands in for the workspaces: it opens nothing, notes each request in order, and steers the
// macro handler through its return values.
class FakeWorkspaces : public TestSupport::NullWorkspaceServices
{
  public:
    std::vector<OpenCall> calls;
    std::wstring existing; // the folder a pane shows already
    bool OpenInForegroundWorkspace(const std::wstring &path, bool) override
    {
        calls.push_back({L"Foreground", path, L""});
        return false;
    }
    bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &file, bool pending, int monitor,
                                  bool flash) override
    {
        calls.push_back({L"Existing", path, file, pending, monitor, flash});
        // True tells the macro handler that a pane took the folder, and no Open call follows.
        // While `existing` is empty no real path matches, so each folder goes on to
        // OpenPathInWorkspace.
        return path == existing;
    }
    bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &file, bool pending, int monitor,
                             bool flash) override
    {
        calls.push_back({L"Open", path, file, pending, monitor, flash});
        return true;
    }
    bool OpenNewTempWorkspace(const std::wstring &path, int, bool) override
    {
        calls.push_back({L"NewTemp", path, L""});
        return true;
    }
    bool ShowWorkspace(const std::wstring &name, int) override
    {
        calls.push_back({L"ShowWorkspace", name, L""});
        return true;
    }
};

class DdeMacroHandler : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        // The services are set before the form is created, and TearDown removes them only after
        // the form is deleted, so the form has them for its whole life.
        SetWorkspaceServices(&workspaces);
        form = new TfrmData(nullptr);
        // The name is appended without a separator, which relies on Path() ending in a backslash.
        // The folders are really created because the handler opens only paths that are folders.
        folder = dir.Path() + L"Dde Folder";
        CreateDirectoryW(folder.c_str(), nullptr);
        other = dir.Path() + L"Other";
        CreateDirectoryW(other.c_str(), nullptr);
    }
    void TearDown() override
    {
        // Cleared after every test, as a judge set by one test would otherwise decide about the
        // folders of the next.
        DdeTesting::SetFolderJudge(nullptr);
        delete form;
        DDEDeInit();
        SetWorkspaceServices(nullptr);
        log.Stop();
    }
    static OpenCall Existing(const std::wstring &path)
    {
        return {L"Existing", path, L"", true, -1, false};
    }
    static OpenCall Open(const std::wstring &path)
    {
        return {L"Open", path, L"", true, -1, false};
    }

    TestSupport::LogCapture log;
    TestSupport::TempDir dir;
    FakeWorkspaces workspaces;
    TfrmData *form = nullptr;
    std::wstring folder, other;
};

TEST_F(DdeMacroHandler, OpensEachFolderOnceThroughAnExistingPaneOrANewTab)
{
    workspaces.existing = other;
    // The first path ends in a backslash and is expected without it. The second folder is already
    // shown, so its Existing call succeeds and no Open call follows.
    form->DdeServerExecuteMacro(nullptr, {L"[Open(\"" + folder + L"\\\")]", L"[Open(\"" + other + L"\")]"});
    EXPECT_EQ(workspaces.calls, (std::vector<OpenCall>{Existing(folder), Open(folder), Existing(other)}));
}

TEST_F(DdeMacroHandler, IgnoresOtherMacrosAndLogsAPathThatIsNoFolder)
{
    std::wstring file = dir.Path() + L"file.txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    // The first three lines yield no path and are passed over, the next two name a path that is no
    // folder. Only the last one opens, which shows that bad macros do not stop those after them.
    const std::vector<std::wstring> lines = {
        L"[Close(\"" + folder + L"\")]",
        L"  [Open(\"" + folder + L"\")]", // a lone macro keeps its blanks
        L"[Open(" + folder + L")]",       // no quote
        L"[Open(\"" + file + L"\")]",     L"[Open(\"" + dir.Path() + L"Missing\")]", L"[Open(\"" + other + L"\")]",
    };
    form->DdeServerExecuteMacro(nullptr, lines);
    EXPECT_EQ(workspaces.calls, (std::vector<OpenCall>{Existing(other), Open(other)}));

    std::wstring text = log.Text();
    std::wstring whole;
    for (const auto &line : lines)
        whole += line + L"\r\n";
    size_t first = text.find(L"TfrmData.DdeServerExecuteMacro");
    ASSERT_NE(first, std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Wrong path"), std::wstring::npos) << text;
    EXPECT_NE(text.find(lines[3]), std::wstring::npos) << "the whole message is logged";
    EXPECT_NE(text.find(lines[0]), std::wstring::npos) << "the whole message is logged";
}

TEST_F(DdeMacroHandler, UncServersThatDoNotAnswerHoldTheTransactionForOneWaitInAll)
{
    // Each server answers after the wait; a later one would have answered within a fresh wait of
    // its own.
    DdeTesting::SetFolderJudge([](const std::wstring &path) {
        // Only UNC paths are slow, at three quarters of the wait each. The first server answers in
        // time and leaves a quarter, so the second runs out of the shared wait. With a fresh wait
        // each, all four would answer and take three full waits together.
        if (path.starts_with(L"\\\\"))
            Sleep(DdeUncTimeoutMs * 3 / 4);
        return true;
    });
    std::vector<std::wstring> lines;
    for (const wchar_t *server : {L"one", L"two", L"three", L"four"})
        lines.push_back(L"[Open(\"\\\\" + std::wstring(server) + L"\\share\")]");
    lines.push_back(L"[Open(\"" + folder + L"\")]");

    const ULONGLONG start = GetTickCount64();
    form->DdeServerExecuteMacro(nullptr, lines);
    const ULONGLONG took = GetTickCount64() - start;

    EXPECT_LT(took, DdeUncTimeoutMs + 1000ull) << "one wait for the whole transaction";
    ASSERT_FALSE(workspaces.calls.empty());
    EXPECT_EQ(workspaces.calls.front(), Existing(L"\\\\one\\share"));
    EXPECT_EQ(workspaces.calls.back(), Open(folder)) << "a local folder after the wait still opens";
    EXPECT_NE(log.Text().find(L"No answer in time"), std::wstring::npos);
}

TEST(DdeFolderTest, JudgesAUncPathOnAWorkerWithinTheWait)
{
    DWORD mainThread = GetCurrentThreadId();
    DWORD judgedOn = 0;
    auto record = [&](bool answer) {
        // The answer is copied because the parameter is gone by the time the judge runs. The
        // thread id goes through a reference so that the test can read it.
        return [&judgedOn, answer](const std::wstring &) {
            judgedOn = GetCurrentThreadId();
            return answer;
        };
    };
    EXPECT_TRUE(DdeIsFolderPath(L"\\\\server\\share\\folder", 1000, record(true)));
    EXPECT_NE(judgedOn, mainThread);
    EXPECT_FALSE(DdeIsFolderPath(L"\\\\server\\share\\folder", 1000, record(false)));

    EXPECT_TRUE(DdeIsFolderPath(L"C:\\Windows", 1000, record(true)));
    EXPECT_EQ(judgedOn, mainThread) << "a local path is judged at once";

    // A server that does not answer: given up after the wait.
    DWORD start = GetTickCount();
    // The judge would say true after 3000 ms, so false can only come from the 300 ms wait running
    // out. It captures nothing, since it may still be sleeping when the call has returned.
    EXPECT_FALSE(DdeIsFolderPath(L"\\\\dead\\share", 300, [](const std::wstring &) {
        Sleep(3000);
        return true;
    }));
    EXPECT_LT(GetTickCount() - start, 2000u);
}

} // namespace
