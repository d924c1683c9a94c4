// Two processes add favourites at the same moment, as both programs may: this test exe started twice,
// each copy adding its own hundred. Every add must land in the file and in both collections.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Platform/Runtime/Handles.h"
#include "tests/Folder/FavoritesTestSupport.h"

using namespace FavoritesTest;

namespace
{

// Starts this exe twice as writer processes and lets both add their entries to one "favorites.ini"
// at the same time. An environment variable tells each copy its folder, its letter and the id of
// the parent, and the names of three events are built from that id. Both writers wait for the
// start event, add their entries, signal that they are done, wait for each other, reload and write
// down the count they see. The parent then checks the exit codes, both counts and the file itself.
constexpr wchar_t kWriterVariable[] = L"QZ_FAVORITES_WRITER";
constexpr int kEach = 100;

std::wstring EventName(const std::wstring &what, DWORD parent)
{
    // The parent's process id keeps two runs of the tests on one machine from sharing events.
    return L"QuorvelleTestFavorites" + what + L"-" + std::to_wstring(parent);
}

std::wstring EntryPath(const std::wstring &folder, wchar_t writer, int n)
{
    wchar_t name[16];
    swprintf(name, 16, L"%c%03d", writer, n);
    // No separator is added, so the folder must end with a backslash. Writer A and n = 7 give
    // "A007".
    return folder + name;
}

} // namespace

// One of the two writers; does nothing unless started by the test below.
TEST(FavoritesWriterProcess, AddsItsHundred)
{
    wchar_t value[MAX_PATH + 32] = {};
    // Returns 0 when the variable is not set, as in an ordinary run of all tests.
    if (!GetEnvironmentVariableW(kWriterVariable, value, ARRAYSIZE(value)))
        GTEST_SKIP() << "started only as a writer process";
    // "<folder>|<writer letter>|<parent process id>"
    const std::wstring text = value;
    const size_t bar = text.find(L'|');
    const std::wstring folder = text.substr(0, bar);
    const wchar_t writer = text[bar + 1];
    // Skips the bar, the letter and the second bar. In "C:\T\|A|1234" the first bar is at 5, the
    // letter at 6 and the id starts at 8. A Windows path cannot contain a bar, so the first one
    // found ends the folder.
    const DWORD parent = std::stoul(text.substr(bar + 3));
    const wchar_t other = writer == L'A' ? L'B' : L'A';

    TestSupport::LogCapture log;
    log.Start();
    FolderConfigurationFolder = folder;
    LinksFolder.clear();
    FolderCollectionTesting::Reset();
    // Loaded before or after the other writer's first adds: either is a start.
    FolderCollection::GetFavoriteCollection();

    // The parent creates the events before it starts a writer, so opening them is enough here.
    Rtl::UniqueHandle start(OpenEventW(SYNCHRONIZE, FALSE, EventName(L"Start", parent).c_str()));
    Rtl::UniqueHandle done(OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(std::wstring(1, writer), parent).c_str()));
    Rtl::UniqueHandle otherDone(OpenEventW(SYNCHRONIZE, FALSE, EventName(std::wstring(1, other), parent).c_str()));
    ASSERT_TRUE(start && done && otherDone);
    // A writer that fails does not keep the other one waiting.
    struct SignalDone
    {
        HANDLE event;
        ~SignalDone()
        {
            SetEvent(event);
        }
    } signal{done.Get()};
    ASSERT_EQ(WaitForSingleObject(start.Get(), 30000), WAIT_OBJECT_0);
    for (int n = 0; n < kEach; ++n)
    {
        const std::wstring path = EntryPath(folder, writer, n);
        ASSERT_TRUE(FolderCollection::AddToFavorites(path, -1, path.substr(folder.size()), L"", 0, false)) << n;
    }
    // Has to come before the wait. The destructor signals only at the end of the test, and two
    // writers relying on it would wait for each other until the time runs out.
    SetEvent(done.Get());
    ASSERT_EQ(WaitForSingleObject(otherDone.Get(), 120000), WAIT_OBJECT_0);
    // What the other program's notice (code 22, re-posted as code 2) runs.
    FolderCollection::ReloadFavorites();
    const std::string count = std::to_string(FolderCollection::GetFavoriteCollection().Count());
    TestSupport::WriteBytes(folder + L"count-" + std::wstring(1, writer) + L".txt", count);
    FolderCollectionTesting::Reset();
    log.Stop();
}

TEST(FavoritesTwoProcesses, AHundredAddedByEachAtOnceMakeTwoHundredEverywhere)
{
    TestSupport::TempDir dir;
    for (wchar_t writer : {L'A', L'B'})
        for (int n = 0; n < kEach; ++n)
            CreateDirectoryW(EntryPath(dir.Path(), writer, n).c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"favorites.ini"), kBom + kClosing);

    const DWORD self = GetCurrentProcessId();
    // Manual-reset events, not yet signalled: a single SetEvent releases both writers, even one
    // that begins to wait later.
    Rtl::UniqueHandle start(CreateEventW(nullptr, TRUE, FALSE, EventName(L"Start", self).c_str()));
    Rtl::UniqueHandle doneA(CreateEventW(nullptr, TRUE, FALSE, EventName(L"A", self).c_str()));
    Rtl::UniqueHandle doneB(CreateEventW(nullptr, TRUE, FALSE, EventName(L"B", self).c_str()));
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    Rtl::UniqueHandle writers[2], outputs[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::wstring value = dir.Path() + L"|" + (i == 0 ? L"A" : L"B") + L"|" + std::to_wstring(self);
        // A new process gets a copy of the environment as it is at that moment, so the value for B
        // does not change what A has received.
        SetEnvironmentVariableW(kWriterVariable, value.c_str());
        // CreateProcessW may write into the command line, so it needs a buffer of its own and not
        // a constant.
        std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=FavoritesWriterProcess.*";
        // The writer's report, shown when it fails.
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        outputs[i].Reset(CreateFileW(dir.File(i == 0 ? L"out-A.txt" : L"out-B.txt").c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = outputs[i].Get();
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &process));
        CloseHandle(process.hThread);
        writers[i].Reset(process.hProcess);
    }
    // Cleared so that the writer test, if it runs later in this process, skips itself.
    SetEnvironmentVariableW(kWriterVariable, nullptr);
    SetEvent(start.Get());
    HANDLE both[] = {writers[0].Get(), writers[1].Get()};
    // Longer than the two waits of a writer together, 30 and 120 seconds.
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, 240000), WAIT_OBJECT_0);
    for (int i = 0; i < 2; ++i)
    {
        outputs[i].Reset();
        // Starts as a failure, so a failed query of the exit code is not taken for success.
        DWORD code = 1;
        GetExitCodeProcess(writers[i].Get(), &code);
        EXPECT_EQ(code, 0u) << TestSupport::ReadBytes(dir.File(i == 0 ? L"out-A.txt" : L"out-B.txt"));
    }

    EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"count-A.txt")), "200");
    EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"count-B.txt")), "200");
    EXPECT_FALSE(TestSupport::FileExists(dir.File(L"favorites.ini.temp")));
    // There is no fixture here to restore the folder, so it is saved and put back by hand. The
    // second Reset keeps later tests from seeing these 200 entries.
    const std::wstring savedFolder = FolderConfigurationFolder;
    FolderConfigurationFolder = dir.Path();
    FolderCollectionTesting::Reset();
    EXPECT_EQ(FolderCollection::GetFavoriteCollection().Count(), 2 * kEach);
    FolderCollectionTesting::Reset();
    FolderConfigurationFolder = savedFolder;
}
