// The protocol of a file that two programs change: whether another process wrote it since this one
// knew it, and the mutex both take around a change.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <thread>

#include "Folder/Model/SharedFile.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::WriteBytes;

namespace
{

std::wstring MutexName()
{
    return L"QuorvelleTestSharedFile-" + std::to_wstring(GetCurrentProcessId());
}

// Replaces the file as a save does: a new file moved in under the name.
void MoveIn(const std::wstring &name, const std::string &bytes)
{
    WriteBytes(name + L".new", bytes);
    MoveFileExW((name + L".new").c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The same, with the old file's time stamp on the new one: only the file's id tells them apart.
void MoveInWithSameTime(const std::wstring &name, const std::string &bytes)
{
    WIN32_FILE_ATTRIBUTE_DATA old{};
    GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &old);
    WriteBytes(name + L".new", bytes);
    HANDLE h = CreateFileW((name + L".new").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &old.ftLastWriteTime);
    CloseHandle(h);
    MoveFileExW((name + L".new").c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

TEST(SharedFile, ChangedTellsWhetherAnotherWriterCameBetween)
{
    TestSupport::TempDir dir;
    const std::wstring name = dir.File(L"settings.ini");
    TSharedFile file(name, MutexName());
    EXPECT_FALSE(file.Changed()) << "missing, as it was";

    struct Step
    {
        const char *what;
        std::function<void()> act;
        bool changed;
    } steps[] = {
        {"the file appears", [&] { WriteBytes(name, "one"); }, true},
        {"a save moves in the same bytes", [&] { MoveIn(name, "one"); }, true},
        {"a save moves in the same bytes with the same time", [&] { MoveInWithSameTime(name, "one"); }, true},
        {"the same file rewritten in place with other bytes", [&] { WriteBytes(name, "two!"); }, true},
        {"the file goes", [&] { DeleteFileW(name.c_str()); }, true},
        {"nothing happens", [] {}, false},
    };
    for (Step &step : steps)
    {
        file.Remember();
        step.act();
        EXPECT_EQ(file.Changed(), step.changed) << step.what;
    }

    // Another file name forgets what was known.
    WriteBytes(dir.File(L"other.ini"), "x");
    file.SetFileName(dir.File(L"other.ini"));
    EXPECT_TRUE(file.Changed());
}

TEST(SharedFile, TheLockKeepsOtherWritersOutUntilReleased)
{
    TestSupport::LogCapture log;
    log.Start();
    TSharedFile mine(L"", MutexName());
    TSharedFile theirs(L"", MutexName());
    {
        TSharedFile::Lock held = mine.Acquire();
        ASSERT_TRUE(held);
        // Taken again by the same thread (a change inside a change).
        TSharedFile::Lock again = mine.Acquire(0);
        EXPECT_TRUE(again);
        bool got = true;
        std::thread([&] { got = static_cast<bool>(theirs.Acquire(50)); }).join();
        EXPECT_FALSE(got);
        EXPECT_TRUE(log.Contains(L"Time-out"));
    }
    bool got = false;
    std::thread([&] { got = static_cast<bool>(theirs.Acquire(1000)); }).join();
    EXPECT_TRUE(got);

    // A writer that died holding the mutex does not lock the others out.
    std::thread([&] {
        HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, MutexName().c_str());
        WaitForSingleObject(m, 1000);
        CloseHandle(m);
    }).join();
    EXPECT_TRUE(mine.Acquire(1000));
    log.Stop();
}
