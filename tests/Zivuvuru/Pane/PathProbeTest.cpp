#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Thread.h"
#include "Zivuvuru/Pane/PathProbe.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"
#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/ExPopupList.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/FakeReachability.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

// A drive letter that names no drive here; empty when every letter is taken.
std::wstring FreeDriveLetter()
{
    DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
        if (!(drives & (1u << (letter - L'A'))))
            return std::wstring(1, letter) + L":";
    return {};
}

} // namespace

TEST(PathComponents, APrefixMatchesWholeComponentsWithoutLetterCase)
{
    struct Case
    {
        const wchar_t *path;
        const wchar_t *prefix;
        bool starts;
    };
    const Case cases[] = {
        {L"\\\\srv2\\x", L"\\\\srv", false},
        {L"\\\\srv\\x", L"\\\\srv", true},
        {L"\\\\SRV\\Share\\a", L"\\\\srv\\share\\", true},
        {L"E:\\Photos", L"E:\\", true},
        {L"E:\\Photos", L"E:", true},
        {L"e:\\photos\\2020", L"E:\\PHOTOS", true},
        {L"E:\\Photos2", L"E:\\Photos", false},
        {L"E:\\Photos\\", L"E:\\Photos\\\\", true},
        {L"E:\\Photos", L"E:\\Photos\\x", false},
        {L"F:\\Photos", L"E:", false},
        {L"Q:\\", L"Q:\\", true},
        {L"Q:", L"Q:\\", true},
        {L"E:\\Photos", L"", false},
        {L"E:\\Photos", L"\\", false},
        {L"", L"E:", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathStartsWithComponents(c.path, c.prefix), c.starts) << c.path << L" / " << c.prefix;
}

TEST(PathCheck, LocalChecksTellMissingDrivesAndFoldersAndLeaveTheRestAlone)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"there").c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"file.txt"), "x");
    std::wstring missingDrive = FreeDriveLetter();
    ASSERT_FALSE(missingDrive.empty());
    struct Case
    {
        std::wstring path;
        TPathCheck check;
    };
    const Case cases[] = {
        {dir.File(L"there"), TPathCheck::pcBrowse},
        {dir.File(L"there\\"), TPathCheck::pcBrowse},
        {dir.File(L"file.txt"), TPathCheck::pcBrowse},
        {L"C:", TPathCheck::pcBrowse},
        {L"C:\\", TPathCheck::pcBrowse},
        {dir.File(L"gone"), TPathCheck::pcMissingFolder},
        {dir.File(L"gone\\deeper"), TPathCheck::pcMissingFolder},
        {missingDrive, TPathCheck::pcMissingDrive},
        {missingDrive + L"\\", TPathCheck::pcMissingDrive},
        {missingDrive + L"\\Photos", TPathCheck::pcMissingDrive},
        {L"\\\\nohost\\share", TPathCheck::pcProbe},
        {L"\\\\nohost\\share\\folder", TPathCheck::pcProbe},
        {L"\\\\?\\C:\\Windows", TPathCheck::pcBrowse},
        {L"::{bogus}", TPathCheck::pcBrowse},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", TPathCheck::pcBrowse},
        {L"Desktop", TPathCheck::pcBrowse},
        {L"", TPathCheck::pcBrowse},
        {L"\"", TPathCheck::pcBrowse},
        {L"%UNDEF%", TPathCheck::pcBrowse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckPathBeforeBrowse(c.path), c.check) << c.path;
    // Too long for the file system's plain form: systems differ in how they refuse it, and either
    // answer leaves it to the browse or the page; it is never mistaken for a slow path.
    EXPECT_NE(CheckPathBeforeBrowse(dir.File(std::wstring(300, L'a'))), TPathCheck::pcProbe);
}

TEST(PathCheck, TheRealReachabilityAsksTheRoot)
{
    TestSupport::TempDir dir;
    std::wstring missingDrive = FreeDriveLetter();
    ASSERT_FALSE(missingDrive.empty());
    IPathReachability &real = PathReachability();
    EXPECT_TRUE(real.IsReachable(dir.File(L"not\\there")));
    EXPECT_TRUE(real.IsReachable(L"C:"));
    EXPECT_FALSE(real.IsReachable(missingDrive + L"\\Photos"));
    EXPECT_FALSE(real.IsReachable(L"::{bogus}"));
    EXPECT_FALSE(real.IsReachable(L""));
}

namespace
{

// Answers after a wait (up to 5 s unless released), recording what it was asked and on which thread.
class BlockingReachability : public IPathReachability
{
  public:
    explicit BlockingReachability(bool answer, unsigned blockMs) : answer_(answer), blockMs_(blockMs)
    {
    }
    bool IsReachable(const std::wstring &) override
    {
        ++calls;
        threadId = GetCurrentThreadId();
        WaitForSingleObject(release_.Get(), blockMs_);
        // The last touch of this object: a test may free it once it sees the count.
        bool answer = answer_;
        ++returned;
        return answer;
    }
    void Release()
    {
        SetEvent(release_.Get());
    }

    std::atomic<int> calls{0};
    std::atomic<int> returned{0};
    std::atomic<DWORD> threadId{0};

  private:
    bool answer_;
    unsigned blockMs_;
    Rtl::UniqueHandle release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

struct Answer
{
    int count = 0;
    bool reachable = false;
    DWORD threadId = 0;
};

class PathProbeTest : public UiTest
{
  protected:
    void TearDown() override
    {
        // A worker still waiting must be done with the fakes before they go.
        for (BlockingReachability *fake : {&blocking, &quick})
        {
            fake->Release();
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return fake->returned == fake->calls; }));
        }
        // Its hand-over to the main thread has run, and found nobody to tell.
        TestSupport::WaitUntil([] { return false; }, 100);
        SetPathReachability(nullptr);
        EXPECT_TRUE(errors.empty());
        UiTest::TearDown();
    }
    std::function<void(bool)> Record(Answer &answer)
    {
        return [&answer](bool reachable) {
            ++answer.count;
            answer.reachable = reachable;
            answer.threadId = GetCurrentThreadId();
        };
    }

    BlockingReachability blocking{true, 5000};
    BlockingReachability quick{true, 0};
};

} // namespace

TEST_F(PathProbeTest, AnAnswerArrivesOnTheMainThreadFromAWorker)
{
    SetPathReachability(&quick);
    TPathProbe probe;
    Answer answer;

    probe.Start(L"\\\\srv\\share", 5000, Record(answer));

    EXPECT_TRUE(probe.Running());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return answer.count > 0; }));
    EXPECT_TRUE(answer.reachable);
    EXPECT_EQ(answer.threadId, Rtl::MainThreadId());
    EXPECT_NE(quick.threadId.load(), Rtl::MainThreadId());
    EXPECT_FALSE(probe.Running());
    TestSupport::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(answer.count, 1);
}

TEST_F(PathProbeTest, ATimeOutAnswersFalseWhileTheMainThreadKeepsPumping)
{
    SetPathReachability(&blocking);
    TPathProbe probe;
    Answer answer;
    ULONGLONG started = GetTickCount64();

    probe.Start(L"\\\\nohost\\share", 300, Record(answer));

    EXPECT_LT(GetTickCount64() - started, 1000u);
    // The poll runs between messages: a gap near the fake's 5 s between two polls is a main thread
    // stalled in the probe.
    ULONGLONG last = GetTickCount64(), longestGap = 0;
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        ULONGLONG now = GetTickCount64();
        longestGap = std::max(longestGap, now - last);
        last = now;
        return answer.count > 0;
    }));
    ULONGLONG answeredAfter = GetTickCount64() - started;
    EXPECT_FALSE(answer.reachable);
    EXPECT_GE(answeredAfter, 250u);
    EXPECT_LT(answeredAfter, 3000u);
    EXPECT_LT(longestGap, 1000u);
    EXPECT_EQ(blocking.calls, 1);

    // The worker's late answer finds the probe answered.
    blocking.Release();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return blocking.returned == 1; }));
    TestSupport::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(answer.count, 1);
    EXPECT_FALSE(answer.reachable);
}

TEST_F(PathProbeTest, ADestroyedCancelledOrRestartedProbeDropsItsAnswer)
{
    enum class End
    {
        destroyed,
        cancelled,
        restarted
    };
    for (End end : {End::destroyed, End::cancelled, End::restarted})
    {
        SCOPED_TRACE(static_cast<int>(end));
        BlockingReachability fake(true, 5000);
        SetPathReachability(&fake);
        auto probe = std::make_unique<TPathProbe>();
        Answer dropped, next;
        probe->Start(L"\\\\nohost\\share", 150, Record(dropped));
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return fake.calls == 1; }));

        ULONGLONG ending = GetTickCount64();
        if (end == End::destroyed)
            probe.reset();
        else if (end == End::cancelled)
            probe->Cancel();
        else
        {
            SetPathReachability(&quick);
            probe->Start(L"\\\\srv\\share", 5000, Record(next));
        }
        // Nothing waits for the worker stuck in its call.
        EXPECT_LT(GetTickCount64() - ending, 1000u);
        if (probe && end == End::cancelled)
        {
            EXPECT_FALSE(probe->Running());
        }

        // Past the time-out, and past the stuck worker's own answer.
        TestSupport::WaitUntil([] { return false; }, 300);
        fake.Release();
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return fake.returned == 1; }));
        TestSupport::WaitUntil([] { return false; }, 200);
        EXPECT_EQ(dropped.count, 0);
        if (end == End::restarted)
        {
            EXPECT_EQ(next.count, 1);
            EXPECT_TRUE(next.reachable);
        }
        SetPathReachability(nullptr);
    }
}

// Run only as the child of the test below: leaves a probe whose worker never comes back, as a
// pane that lives to the end of the program would, and ends the process.
TEST(PathProbeExit, DISABLED_ChildLeavesAProbeStuck)
{
    static BlockingReachability *forever = new BlockingReachability(true, INFINITE);
    SetPathReachability(forever);
    TPathProbe *probe = new TPathProbe(); // never freed
    probe->Start(L"\\\\nohost\\share", 60000, [](bool) {});
    ASSERT_TRUE(TestSupport::WaitUntil([] { return forever->calls == 1; }));
    // Tells the parent that the worker is stuck now.
    wchar_t name[64] = {};
    if (GetEnvironmentVariableW(L"PATHPROBE_STUCK_EVENT", name, 64))
        if (Rtl::UniqueHandle stuck{OpenEventW(EVENT_MODIFY_STATE, FALSE, name)})
            SetEvent(stuck.Get());
}

TEST(PathProbeExit, TheProcessEndsWhileAProbeIsStuckInTheNetwork)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = std::wstring(L"\"") + exe +
                           L"\" --gtest_filter=PathProbeExit.DISABLED_ChildLeavesAProbeStuck "
                           L"--gtest_also_run_disabled_tests";
    std::wstring eventName = L"PathProbeStuck" + std::to_wstring(GetCurrentProcessId());
    Rtl::UniqueHandle stuck{CreateEventW(nullptr, TRUE, FALSE, eventName.c_str())};
    SetEnvironmentVariableW(L"PATHPROBE_STUCK_EVENT", eventName.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    SetEnvironmentVariableW(L"PATHPROBE_STUCK_EVENT", nullptr);
    Rtl::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
    DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(WaitForSingleObject(stuck.Get(), 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the child never got stuck";
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(code, 0u);
}

// What the tab, the pane and the workspace's title name while a network path is probed: the path
// asked for, named as the unavailable-path page names it, and still so once the page shows.
namespace
{

class ProbeCaption : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sandbox.Enter();
        share.reachable = false;
        share.blockMs = 10000;
        SetPathReachability(&share);
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        tabs = workspace->Tabs();
    }
    void TearDown() override
    {
        // The worker still asking must be done with the fake before it goes.
        EXPECT_TRUE(share.ReleaseAndWait());
        TestSupport::WaitUntil([] { return false; }, 100);
        Ui::Application().SetActiveForm(nullptr);
        Ui::FreeAndNil(workspace);
        sandbox.Leave();
        SetPathReachability(nullptr);
        UiTest::TearDown();
    }

    TestSupport::PaneSandbox sandbox;
    // Finds nothing, and only once released: the share keeps silent as long as the test looks.
    TestSupport::FakeReachability share;
    Ui::TComponent owner{nullptr};
    TfrmWorkspace *workspace = nullptr;
    TfrmTabs *tabs = nullptr;
};

TEST_F(ProbeCaption, TheTabAndThePaneNameTheProbedPathBeforeAndAfterThePage)
{
    struct Case
    {
        const wchar_t *Path;
        const wchar_t *Tab;
    };
    // The tab set names a network tab by its path; the pane keeps that name while it probes and on
    // the page, never the name of the folder a pooled pane still lists.
    const Case cases[] = {
        {L"\\\\nohost\\share", L"\\\\nohost\\share"},
        {L"\\\\nohost\\share\\deep\\Reports", L"\\\\nohost\\share\\deep\\Reports"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.Path));
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return share.returned == int(share.Asked().size()); }));
        share.Hold();
        const int asked = int(share.Asked().size());
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", c.Path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige->ZivuvuruInstance;
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return int(share.Asked().size()) == asked + 1; }));
        ASSERT_TRUE(PaneTestAccess::IsLoading(pane));

        // Probing: the folder the pane still lists names nothing.
        EXPECT_EQ(brige->Tab->Caption(), c.Tab);
        EXPECT_EQ(pane->Caption(), c.Path);
        EXPECT_EQ(workspace->Caption().rfind(std::wstring(c.Tab) + L" - ", 0), 0u) << Rtl::ToUtf8(workspace->Caption());

        // The page came: the same names.
        share.Release();
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->ViewMode() == emNonConnected; }));
        EXPECT_EQ(brige->Tab->Caption(), c.Tab);
        EXPECT_EQ(pane->Caption(), c.Path);
        EXPECT_EQ(workspace->Caption().rfind(std::wstring(c.Tab) + L" - ", 0), 0u) << Rtl::ToUtf8(workspace->Caption());
    }
}

} // namespace
