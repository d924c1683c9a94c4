/*
 * Checks the list of recently arrived drives and the window that turns the shell's drive events
 * into arrivals and removals. Some cases call AddMediaRecent and MediaRemoved directly, under a
 * tick set by hand; others create a TMediaPresence, send it shell events or raw messages and pump
 * this thread's queue until its callbacks have run. The records outlive a single case, so the
 * fixture empties them before and after each one. A last case asks the volume check itself about
 * drive C.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <chrono>
#include <string>
#include <vector>

#include "Folder/Model/MediaDrives.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/LogCapture.h"

namespace
{

class MediaDrives : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MediaDrivesTesting::Reset();
        // The clock reads the member through this, so a case moves time by assigning tick;
        // TearDown has to take the clock out before the fixture is gone.
        MediaDrivesTesting::SetTick([this] { return tick; });
    }
    void TearDown() override
    {
        MediaDrivesTesting::Reset();
        MediaDrivesTesting::SetTick(nullptr);
        MediaDrivesTesting::SetVolumeReady(nullptr);
    }
    static std::vector<TRecentFolder> Listed()
    {
        // Starting from an empty list makes the size of the result the number of records held.
        std::vector<TRecentFolder> list;
        AppendMediaRecent(list);
        return list;
    }
    // Lets the watcher's window take what the shell sent it.
    static void Pump(const std::function<bool()> &done)
    {
        // The unsigned difference stays right when the tick count wraps. Running out of the 3
        // seconds is no failure here, so callers check the outcome after the wait.
        const DWORD start = GetTickCount();
        MSG msg;
        while (!done() && GetTickCount() - start < 3000)
        {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            // Asked again so that no sleep follows the message that ended the wait.
            if (!done())
                Sleep(10);
        }
    }
    DWORD tick = 1000;
};

} // namespace

TEST_F(MediaDrives, AnArrivalReplacesTheRecordOfItsPathAndARemovalTakesEveryRecord)
{
    AddMediaRecent(L"Stick", L"E:\\");
    AddMediaRecent(L"Card", L"F:\\");
    tick = 2000;
    // Inserted again, or reported once as an added drive and once as an inserted medium.
    AddMediaRecent(L"Stick", L"e:\\");
    std::vector<TRecentFolder> list = Listed();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Path, L"F:\\");
    EXPECT_EQ(list[1].Path, L"e:\\");
    EXPECT_EQ(list[1].Opened, 2000u);
    EXPECT_EQ(list[1].FavoriteType, ftRecentMedia);

    MediaRemoved(L"E:\\");
    list = Listed();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Path, L"F:\\");
}

TEST_F(MediaDrives, RemovingADriveNeverListedIsLoggedAndChangesNothing)
{
    AddMediaRecent(L"Card", L"F:\\");
    TestSupport::LogCapture log;
    log.Start();
    MediaRemoved(L"Q:\\");
    EXPECT_TRUE(log.Contains(L"Not found"));
    EXPECT_TRUE(log.Contains(L"q:\\"));
    log.Stop();
    EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(MediaDrives, ABurstOfTenThousandEventsLeavesOneRecordPerDrive)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i)
    {
        tick = static_cast<DWORD>(i);
        // The letters run from E to L. Every third event is a removal, and as 3 and 8 share no
        // factor each drive gets both kinds: event 0 adds E:, event 8 removes it and event 16 adds
        // it again.
        const std::wstring drive = std::wstring(1, static_cast<wchar_t>(L'E' + i % 8)) + L":\\";
        if (i % 3 == 2)
            MediaRemoved(drive);
        else
            AddMediaRecent(L"Drive", drive);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const std::vector<TRecentFolder> list = Listed();
    // An upper bound: the last eight events, 9992 to 9999, remove E:, H: and K:, so fewer than
    // eight drives are expected.
    EXPECT_LE(list.size(), 8u);
    for (size_t a = 0; a < list.size(); ++a)
        for (size_t b = a + 1; b < list.size(); ++b)
            EXPECT_NE(Rtl::LowerCase(list[a].Path), Rtl::LowerCase(list[b].Path));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(MediaDrives, TheWatcherTurnsTheShellsDriveEventsIntoArrivalsAndRemovals)
{
    TMediaPresence presence;
    // Without a registration no event would come, and each wait below would run out its time.
    ASSERT_NE(presence.NotifierID(), 0u);
    std::vector<std::wstring> arrived;
    std::vector<std::wstring> removed;
    presence.OnMediaArrival = [&](const std::wstring &path) {
        arrived.push_back(path);
        AddMediaRecent(L"C", path);
    };
    presence.OnMediaRemove = [&](const std::wstring &path) {
        removed.push_back(path);
        MediaRemoved(path);
    };

    // This only announces an event and touches no drive. The flush holds the call until the event
    // is delivered, but the watcher's window still needs the pump to take it.
    SHChangeNotify(SHCNE_DRIVEADD, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    Pump([&] { return arrived.size() == 1; });
    ASSERT_EQ(arrived.size(), 1u);
    // Only the letter and the colon are compared, so the case and the ending of the path that
    // comes back do not matter.
    EXPECT_EQ(Rtl::LowerCase(arrived[0]).substr(0, 2), L"c:");
    SHChangeNotify(SHCNE_MEDIAINSERTED, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    Pump([&] { return arrived.size() == 2; });
    ASSERT_EQ(arrived.size(), 2u);
    // Two arrivals were reported for one drive, yet it has a single record.
    EXPECT_EQ(Listed().size(), 1u);

    SHChangeNotify(SHCNE_DRIVEREMOVED, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    Pump([&] { return removed.size() == 1; });
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(Listed().empty());

    // An added drive whose volume does not answer is not listed; an inserted medium needs no check.
    MediaDrivesTesting::SetVolumeReady([](const std::wstring &) { return false; });
    // Two arrivals came before; the refused drive adds none and the medium adds one, which makes
    // 3.
    SHChangeNotify(SHCNE_DRIVEADD, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    SHChangeNotify(SHCNE_MEDIAINSERTED, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    Pump([&] { return arrived.size() == 3; });
    Pump([&] { return arrived.size() == 4; }); // a wrongly listed drive would show up meanwhile
    EXPECT_EQ(arrived.size(), 3u);
}

// The message names the shell's event block by a handle; anyone can post it. One that names no block
// (nothing, a made-up handle, another process, a pointer as the shell once handed them over) is logged
// and dropped, and the watcher keeps taking the shell's real events.
TEST_F(MediaDrives, AMessageThatNamesNoEventBlockIsDroppedWithoutHarm)
{
    TestSupport::LogCapture log;
    log.Start();
    TMediaPresence presence;
    ASSERT_NE(presence.NotifierID(), 0u);
    int arrivals = 0, removals = 0;
    presence.OnMediaArrival = [&](const std::wstring &) { ++arrivals; };
    presence.OnMediaRemove = [&](const std::wstring &) { ++removals; };

    // What the old way of delivery would have read: a pointer to two item lists, the event beside it.
    PIDLIST_ABSOLUTE drive = ILCreateFromPathW(L"C:\\");
    ASSERT_NE(drive, nullptr);
    PIDLIST_ABSOLUTE pair[2] = {drive, nullptr};
    // In the shell's present way of delivery the second message parameter carries the id of the
    // sending process, so these forgeries look right in that half.
    const LPARAM self = static_cast<LPARAM>(GetCurrentProcessId());
    const struct
    {
        const char *name;
        WPARAM handle;
        LPARAM process;
    } forgeries[] = {
        {"nothing", 0, 0},
        {"nothing from this process", 0, self},
        {"a made-up handle", 0x1234, self},
        {"a made-up handle of no process", 0x1234, 0x7FFFFFF0},
        {"a bad pointer with an event", 0x10, SHCNE_DRIVEADD},
        {"item lists in memory with an event", reinterpret_cast<WPARAM>(pair), SHCNE_MEDIAINSERTED},
        {"item lists in memory with this process", reinterpret_cast<WPARAM>(pair), self},
    };
    for (const auto &f : forgeries)
        ASSERT_TRUE(PostMessageW(presence.Handle(), WM_MEDIA_CHANGE_NOTIFY, f.handle, f.process)) << f.name;
    // No callback is expected, so the wait ends once no such message is left in the queue. Peeking
    // without removing leaves the messages for the pump's own loop to dispatch.
    Pump([] {
        MSG msg;
        return !PeekMessageW(&msg, nullptr, WM_MEDIA_CHANGE_NOTIFY, WM_MEDIA_CHANGE_NOTIFY, PM_NOREMOVE);
    });
    EXPECT_EQ(arrivals, 0);
    EXPECT_EQ(removals, 0);
    EXPECT_TRUE(log.Contains(L"SHChangeNotification_Lock fail")) << log.Text();

    SHChangeNotify(SHCNE_MEDIAINSERTED, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    Pump([&] { return arrivals == 1; });
    EXPECT_EQ(arrivals, 1) << "the shell's own event still arrives";
    SHChangeNotify(SHCNE_MEDIAREMOVED, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    Pump([&] { return removals == 1; });
    EXPECT_EQ(removals, 1);
    // Freed only now, because two of the posted messages point at memory that leads to this item
    // list.
    ILFree(drive);
    log.Stop();
}

TEST(MediaDrivesVolume, TheVolumeCheckTakesDriveLettersInEveryForm)
{
    for (const wchar_t *path : {L"C", L"C:", L"C:\\"})
        EXPECT_TRUE(IsVolumeReady(path)) << path;
}
