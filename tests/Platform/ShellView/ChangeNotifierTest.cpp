/*
 * Checks that shell change announcements reach a notifier with the right event, paths and thread,
 * and that filters, disabling and freeing hold them back. The tests make announcements from a
 * worker thread while the main thread pumps messages, and the handler writes what arrives to a
 * log. Absence cannot be waited for, so a test that expects silence follows with an announcement
 * that must arrive, or keeps a second notifier as witness, and then counts the log.
 */
#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Thread.h"
#include "Platform/ShellView/ChangeNotifier.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"

using Shl::TChangeNotifier;

namespace
{

// One call of the handler as it came in. The paths are copies, and Thread is the thread the
// handler ran on, so that a test can check it afterwards.
struct Received
{
    Ui::TComponent *Sender;
    LONG Event;
    std::wstring Path1;
    std::wstring Path2;
    DWORD Thread;
};

std::wstring Lower(std::wstring s)
{
    CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

class ChangeNotifierTest : public UiTest
{
  protected:
    void TearDown() override
    {
        // The fixture collects errors that would otherwise pass unnoticed in message handling;
        // none are expected in these tests.
        EXPECT_TRUE(errors.empty());
        UiTest::TearDown();
    }

    // A notifier that records what it receives into log.
    static std::unique_ptr<TChangeNotifier> Make(LONG events, std::vector<Received> &log)
    {
        // Made without an owner, so the unique_ptr alone frees it. The handler keeps a reference
        // to log, which must therefore outlive the notifier: the tests declare the log first. The
        // notifier comes back not yet enabled, leaving room to set a root.
        auto notifier = std::make_unique<TChangeNotifier>(nullptr);
        notifier->SetEvents(events);
        notifier->OnChange = [&log](Ui::TComponent *sender, LONG event, const std::wstring &path1,
                                    const std::wstring &path2) {
            log.push_back({sender, event, path1, path2, GetCurrentThreadId()});
        };
        return notifier;
    }

    // Announces a change from another thread, as another program or the shell would, and keeps the
    // main thread's messages flowing until the announcement is through.
    static void Announce(LONG event, const std::wstring &path1, const std::wstring &path2 = L"")
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // SHCNF_FLUSH holds the worker until the announcement has been delivered. Made on the
            // main thread, the call would block the very thread that has to receive it. An empty
            // second path is passed as null, as events with one item expect.
            SHChangeNotify(event, SHCNF_PATHW | SHCNF_FLUSH, path1.c_str(), path2.empty() ? nullptr : path2.c_str());
            done = true;
        });
        bool through = TestSupport::WaitUntil([&] { return done.load(); });
        // Joined before the result is checked, since destroying a thread that is still joinable
        // ends the program.
        worker.join();
        EXPECT_TRUE(through);
        Ui::Application().ProcessMessages();
    }

    TestSupport::TempDir dir;
};

TEST_F(ChangeNotifierTest, AnAnnouncedDriveArrivesWithItsPathOnTheMainThread)
{
    std::vector<Received> log;
    auto notifier = Make(SHCNE_DRIVEADD | SHCNE_MEDIAINSERTED, log);
    notifier->SetEnabled(true);
    ASSERT_TRUE(notifier->Registered());

    Announce(SHCNE_DRIVEADD, L"C:\\");

    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !log.empty(); }));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Sender, notifier.get());
    EXPECT_EQ(log[0].Event, SHCNE_DRIVEADD);
    EXPECT_EQ(Lower(log[0].Path1), L"c:\\");
    EXPECT_EQ(log[0].Path2, L"");
    EXPECT_EQ(log[0].Thread, Rtl::MainThreadId());
}

TEST_F(ChangeNotifierTest, AnEventWithTwoItemsArrivesWithBothPaths)
{
    std::vector<Received> log;
    auto notifier = Make(SHCNE_RENAMEITEM, log);
    notifier->SetEnabled(true);
    // The file is there under its new name only, as after a real rename.
    TestSupport::WriteBytes(dir.File(L"new.txt"), "x");

    Announce(SHCNE_RENAMEITEM, dir.File(L"old.txt"), dir.File(L"new.txt"));

    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log[0].Event, SHCNE_RENAMEITEM);
    EXPECT_EQ(Lower(log[0].Path1), Lower(dir.File(L"old.txt")));
    EXPECT_EQ(Lower(log[0].Path2), Lower(dir.File(L"new.txt")));
}

TEST_F(ChangeNotifierTest, OnlyTheEventsAskedForArrive)
{
    std::vector<Received> log;
    auto notifier = Make(SHCNE_DRIVEADD | SHCNE_MEDIAINSERTED, log);
    notifier->SetEnabled(true);

    // The last one, asked for, shows that the ones before it had their chance to arrive.
    for (LONG event :
         {SHCNE_DRIVEREMOVED, SHCNE_MEDIAINSERTED, SHCNE_MKDIR, SHCNE_MEDIAREMOVED, SHCNE_NETSHARE, SHCNE_DRIVEADD})
        Announce(event, L"C:\\");

    // Waits for the last event of the loop and not for the first arrival, otherwise the count
    // could be taken too early. Of the six, SHCNE_MEDIAINSERTED and SHCNE_DRIVEADD are in the
    // mask, which makes two.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !log.empty() && log.back().Event == SHCNE_DRIVEADD; }));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Event, SHCNE_MEDIAINSERTED);
}

TEST_F(ChangeNotifierTest, NewEventsTakeEffectWhileEnabled)
{
    std::vector<Received> log;
    auto notifier = Make(SHCNE_DRIVEADD, log);
    notifier->SetEnabled(true);

    // The new mask replaces the old one without switching off and on. The drive event is announced
    // first, so if the old mask still held, it would stand in the log before the folder event.
    notifier->SetEvents(SHCNE_MKDIR);
    Announce(SHCNE_DRIVEADD, L"C:\\");
    Announce(SHCNE_MKDIR, dir.Path());

    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !log.empty(); }));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Event, SHCNE_MKDIR);
}

TEST_F(ChangeNotifierTest, ARootFolderKeepsOutChangesElsewhere)
{
    CreateDirectoryW(dir.File(L"watched").c_str(), nullptr);
    CreateDirectoryW(dir.File(L"other").c_str(), nullptr);
    std::vector<Received> log;
    auto notifier = Make(SHCNE_CREATE, log);
    notifier->SetRoot(dir.File(L"watched"));
    notifier->SetEnabled(true);
    ASSERT_TRUE(notifier->Registered());
    for (const wchar_t *name : {L"other\\a.txt", L"watched\\b.txt"})
        TestSupport::WriteBytes(dir.File(name), "x");

    // The change outside the root goes first; the arrival of the second one shows that the first
    // was held back and not just late.
    Announce(SHCNE_CREATE, dir.File(L"other\\a.txt"));
    Announce(SHCNE_CREATE, dir.File(L"watched\\b.txt"));

    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !log.empty(); }));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Lower(log[0].Path1), Lower(dir.File(L"watched\\b.txt")));
}

TEST_F(ChangeNotifierTest, NothingArrivesOnceFreedOrDisabled)
{
    for (bool freeIt : {true, false})
    {
        SCOPED_TRACE(freeIt ? "freed" : "disabled");
        std::vector<Received> log, witnessLog;
        auto notifier = Make(SHCNE_DRIVEADD, log);
        notifier->SetEnabled(true);
        // Still listening: it shows when an announcement has gone round.
        auto witness = Make(SHCNE_DRIVEADD, witnessLog);
        witness->SetEnabled(true);
        Announce(SHCNE_DRIVEADD, L"C:\\");
        // Both logs must hold the first announcement, or the silence that follows would prove
        // nothing.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return log.size() == 1 && witnessLog.size() == 1; }));

        if (freeIt)
            notifier.reset();
        else
            notifier->SetEnabled(false);
        Announce(SHCNE_DRIVEADD, L"C:\\");

        // The witness has its second entry, so the announcement has gone round. The log survives
        // the freed notifier and can still be counted.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return witnessLog.size() == 2; }));
        EXPECT_EQ(log.size(), 1u);
        if (notifier)
        {
            EXPECT_FALSE(notifier->Registered());
        }
    }
}

TEST_F(ChangeNotifierTest, AHandlerMayFreeTheNotifier)
{
    std::vector<Received> witnessLog;
    auto witness = Make(SHCNE_DRIVEADD, witnessLog);
    witness->SetEnabled(true);
    int calls = 0;
    // Not built with Make, because the handler needs the pointer that holds its own notifier.
    auto notifier = std::make_unique<TChangeNotifier>(nullptr);
    notifier->SetEvents(SHCNE_DRIVEADD);
    notifier->OnChange = [&](Ui::TComponent *, LONG, const std::wstring &, const std::wstring &) {
        ++calls;
        // Frees the notifier in the middle of its own call, and the running handler with it. This
        // has to stay the last statement, since the captures are gone afterwards.
        notifier.reset();
    };
    notifier->SetEnabled(true);

    Announce(SHCNE_DRIVEADD, L"C:\\");
    Announce(SHCNE_DRIVEADD, L"C:\\");

    // The witness gets both announcements while the freed notifier got one, so calls stays at 1.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return witnessLog.size() == 2; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(notifier, nullptr);
}

} // namespace
