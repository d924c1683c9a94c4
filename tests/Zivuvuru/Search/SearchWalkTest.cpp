// The own file search's criteria and walk on a temp tree, and the lookup of the Everything tool.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Zivuvuru/Search/Search.h"
#include "Zivuvuru/Search/SearchWalk.h"
#include "tests/Support/TempDir.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Search/SearchForm.h"
#include "tests/Platform/Ui/UiFixture.h"

using TestSupport::TempDir;

namespace
{

// ---------------------------------------------------------------- Everything

TEST(SearchEverything, Parameters)
{
    // Both fields go inside one quoted -search argument, so double quotes in them are dropped: `a"
    // -x "b` becomes `a -x b` and can't open an argument of its own. The folder gets a closing
    // backslash only where it has none, so `D:\Work` gains one and `D:\` stays as it is.
    struct Case
    {
        std::wstring folder, query, expected;
    } cases[] = {
        {L"D:\\Work", L"invoice", L"-matchpath -search \"D:\\Work\\ invoice\""},
        {L"D:\\", L"invoice", L"-matchpath -search \"D:\\ invoice\""},
        {L"", L"invoice", L"-search \"invoice\""},
        {L"", L"a\" -x \"b", L"-search \"a -x b\""},
        {L"D:\\Work", L"a\" -x \"b", L"-matchpath -search \"D:\\Work\\ a -x b\""},
        {L"D:\\We\"ird", L"x", L"-matchpath -search \"D:\\Weird\\ x\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EverythingParameters(c.folder, c.query), c.expected) << c.folder << L" | " << c.query;
}

TEST(SearchEverything, UninstallFolder)
{
    // A quoted command ends at its closing quote. An unquoted one may hold blanks in its path
    // (`C:\Program Files\...`), yet the backslashes in a switch such as `/D=C:\Other\Place` must
    // not count as part of it. A bare file name has no folder to give.
    struct Case
    {
        std::wstring command, expected;
    } cases[] = {
        {L"\"C:\\Program Files\\Everything\\Uninstall.exe\" /S", L"C:\\Program Files\\Everything\\"},
        {L"\"C:\\Program Files\\Everything\\Uninstall.exe\"", L"C:\\Program Files\\Everything\\"},
        {L"C:\\Program Files\\Everything\\Uninstall.exe", L"C:\\Program Files\\Everything\\"},
        {L"C:\\Tools\\Uninstall.exe /D=C:\\Other\\Place", L"C:\\Tools\\"},
        {L"  \"C:\\x\\u.exe\"  ", L"C:\\x\\"},
        {L"Uninstall.exe", L""},
        {L"", L""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UninstallFolder(c.command), c.expected) << c.command;
}

// An uninstall key of the test's own under HKEY_LOCAL_MACHINE and an empty program-files folder, so
// the lookup sees only what the test puts there.
class EverythingLookup : public testing::Test
{
  protected:
    // The tests rely on no answer of an earlier lookup being left after this, because
    // FindEverythingExecutable keeps its answer within the process.
    void SetUp() override
    {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info->name();
        // The test's name makes the key its own, so tests don't see each other's values. Copying
        // char by char to wide characters is enough because test names are plain identifiers.
        key_ = L"Software\\QuorvelleTests\\SearchEverything_" + std::wstring(name.begin(), name.end());
        // A run that was broken off may have left the key behind with an old UninstallString.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
        CreateDirectoryW(programFiles_.File(L"Program Files").c_str(), nullptr);
        // The Missing folder is never created, so the third place can't supply a tool, whatever is
        // installed on the machine.
        SearchFilesTesting::SetEverythingProbe(programFiles_.File(L"Program Files\\"), key_,
                                               programFiles_.File(L"Missing\\Everything.exe"));
    }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_.c_str());
        SearchFilesTesting::SetEverythingProbe(L"", L"", L"");
    }
    // Writes the value under key_, which TearDown deletes. A failed ASSERT leaves only this
    // helper, not the calling test, which then goes on without the value.
    void SetUninstallString(const std::wstring &value)
    {
        HKEY key = nullptr;
        // Writing below HKEY_LOCAL_MACHINE normally needs an elevated process; without it the key
        // can't be created and the test fails here.
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        // The registry wants the size in bytes with the closing null: a value of 3 characters is
        // passed as (3 + 1) * 2 = 8 bytes.
        RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // The tool in a folder with a blank in its name, as installers like to place it.
    std::wstring InstallTool()
    {
        const std::wstring folder = tool_.File(L"Tool Folder\\");
        CreateDirectoryW(folder.c_str(), nullptr);
        // Two bytes are enough, since the lookup is expected to find the file and nothing runs it.
        // The returned folder ends in a backslash, so callers append file names directly.
        TestSupport::WriteBytes(folder + L"Everything.exe", "MZ");
        return folder;
    }

    TempDir programFiles_;
    TempDir tool_;
    std::wstring key_;
};

TEST_F(EverythingLookup, QuotedUninstallStringFindsTheTool)
{
    const std::wstring folder = InstallTool();
    // Uninstall.exe itself is never written: only the folder named in the command matters, and
    // Everything.exe is looked for there.
    SetUninstallString(L"\"" + folder + L"Uninstall.exe\" /S");
    EXPECT_EQ(FindEverythingExecutable(), folder + L"Everything.exe");
}

TEST_F(EverythingLookup, ProgramFilesComesFirst)
{
    // The tool now exists in both places, so the result shows the order of the lookup and not just
    // which place has a file.
    SetUninstallString(L"\"" + InstallTool() + L"Uninstall.exe\"");
    const std::wstring inProgramFiles = programFiles_.File(L"Program Files\\Everything\\");
    CreateDirectoryW(inProgramFiles.c_str(), nullptr);
    TestSupport::WriteBytes(inProgramFiles + L"Everything.exe", "MZ");
    EXPECT_EQ(FindEverythingExecutable(), inProgramFiles + L"Everything.exe");
}

TEST_F(EverythingLookup, NoToolGivesEmptyAndTheAnswerIsKept)
{
    // An empty answer is kept just like a found path, which is why the second call below still
    // returns nothing although the tool is there by then.
    EXPECT_EQ(FindEverythingExecutable(), L"");
    // Installed later: seen only once the answer is forgotten (the next process).
    const std::wstring folder = InstallTool();
    SetUninstallString(L"\"" + folder + L"Uninstall.exe\"");
    EXPECT_EQ(FindEverythingExecutable(), L"");
    SearchFilesTesting::ForgetEverything();
    EXPECT_EQ(FindEverythingExecutable(), folder + L"Everything.exe");
}

TEST_F(EverythingLookup, UninstallStringPointingNowhereGivesEmpty)
{
    // The value is well formed but its folder doesn't exist. The lookup must check for the file
    // and not return a path built from the registry alone.
    SetUninstallString(L"\"" + tool_.File(L"Gone\\Uninstall.exe") + L"\"");
    EXPECT_EQ(FindEverythingExecutable(), L"");
}

// ---------------------------------------------------------------- criteria

TEST(SearchCriteria, SizeBoundFromText)
{
    // The text counts thousands of bytes, so 5 gives 5000. The largest 64-bit value is
    // 18446744073709551615: 18446744073709551 * 1000 still fits, while one more would pass it and
    // gives no bound instead of a wrapped one. 2147484 gives a result just past the signed 32-bit
    // range. Zero is a real bound, distinct from no bound, and blanks around the digits are
    // allowed.
    struct Case
    {
        std::wstring text;
        std::optional<uint64_t> expected;
    } cases[] = {
        {L"5", 5000},
        {L"0", 0},
        {L" 12 ", 12000},
        {L"2147484", 2147484000ULL},
        {L"99999999999", 99999999999000ULL},
        {L"18446744073709551", 18446744073709551000ULL},
        {L"18446744073709552", std::nullopt},
        {L"99999999999999999999999", std::nullopt},
        {L"abc", std::nullopt},
        {L"", std::nullopt},
        {L"-5", std::nullopt},
        {L"1.5", std::nullopt},
        {L"5k", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SizeBoundFromText(c.text), c.expected) << c.text;
}

// Turns a wall-clock time of the machine's current time zone into a UTC file time in units of 100
// ns, the form the criteria and the files' own times use. Expected values therefore hold in
// whatever zone the tests run.
uint64_t LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0)
{
    // The third member is the day of the week, which the conversions ignore, so 0 will do.
    SYSTEMTIME local{year, month, 0, day, hour, minute, second, ms};
    SYSTEMTIME utc{};
    FILETIME ft{};
    TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
    SystemTimeToFileTime(&utc, &ft);
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST(SearchCriteria, DayRangeCoversWholeLocalDays)
{
    // The pickers' times of day do not narrow the range.
    const SYSTEMTIME first{2026, 3, 0, 1, 15, 30, 0, 0};
    // The same day as both first and last must still give a full day, although both carry 15:30.
    uint64_t minTime = 0, maxTime = 0;
    DayRangeToFileTimes(first, first, minTime, maxTime);
    EXPECT_EQ(minTime, LocalTime(2026, 3, 1, 0, 0, 0));
    // File times are finer than milliseconds, so the end may lie anywhere from the last
    // millisecond up to, but not including, the next midnight.
    EXPECT_GE(maxTime, LocalTime(2026, 3, 1, 23, 59, 59, 999));
    EXPECT_LT(maxTime, LocalTime(2026, 3, 2, 0, 0, 0));
}

// ---------------------------------------------------------------- the walk

// A tree of files with chosen sizes, attributes and times, searched through TSearchWalk.
class SearchWalkTree : public testing::Test
{
  protected:
    void File(const std::wstring &relative, size_t size)
    {
        TestSupport::WriteBytes(dir_.File(relative), std::string(size, 'x'));
    }
    // CreateDirectoryW makes one level only, so a test must create `sub` before `sub\deep`, and a
    // folder before the files in it.
    void Folder(const std::wstring &relative)
    {
        ASSERT_TRUE(CreateDirectoryW(dir_.File(relative).c_str(), nullptr));
    }
    void Hide(const std::wstring &relative)
    {
        const std::wstring path = dir_.File(relative);
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_HIDDEN));
        // Read back, because a hidden-file test on a volume that drops the attribute would prove
        // nothing.
        ASSERT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    }
    // Sets the last write time, and the last access time to the same value unless another is
    // given; 0 stands for "not given". The creation time is left alone by the null passed to
    // SetFileTime.
    void Modified(const std::wstring &relative, uint64_t when, uint64_t accessed = 0)
    {
        // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders as well as files.
        HANDLE h = CreateFileW(dir_.File(relative).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // A FILETIME holds the 64-bit value as two halves, low one first; the DWORD cast cuts off
        // the upper bits.
        const FILETIME ft{DWORD(when), DWORD(when >> 32)};
        const FILETIME at{DWORD(accessed ? accessed : when), DWORD((accessed ? accessed : when) >> 32)};
        EXPECT_TRUE(SetFileTime(h, nullptr, &at, &ft));
        CloseHandle(h);
    }
    // Fields not set here keep their defaults, and the tests count on them: subfolders are
    // searched, files and folders are both listed, and hidden entries are left out.
    TSearchCriteria Criteria(const std::wstring &masks)
    {
        TSearchCriteria criteria;
        criteria.Folder = dir_.Path();
        criteria.NameMasks = masks;
        return criteria;
    }
    // The hits relative to the tree, sorted; fails when the walk does not end.
    std::vector<std::wstring> Find(const TSearchCriteria &criteria)
    {
        TSearchWalk walk;
        std::vector<std::wstring> found;
        int doneCalls = 0;
        // Start returns before the walk is over; the hits arrive in batches and the done callback
        // comes once they are all delivered. The checks inside the callbacks hold that order and
        // that a walk left alone doesn't report itself as cancelled.
        walk.Start(
            criteria,
            [&](std::vector<TSearchHit> &hits) {
                EXPECT_EQ(doneCalls, 0);
                for (const TSearchHit &hit : hits)
                    found.push_back(hit.Path.substr(dir_.Path().size()));
            },
            [&](bool cancelled) {
                EXPECT_FALSE(cancelled);
                ++doneCalls;
            });
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return doneCalls > 0; }, 10000));
        EXPECT_FALSE(walk.Running());
        // The order in which the walk delivers hits isn't part of the test. Sorting goes by
        // character code, so expected lists must too: `edge.DLL` comes before `edge1.dll` because
        // the dot precedes the digit.
        std::sort(found.begin(), found.end());
        return found;
    }

    TempDir dir_;
};

using Names = std::vector<std::wstring>;

TEST_F(SearchWalkTree, SmallDllsWithAndWithoutSubfolders)
{
    // The sizes sit around the bound of 5000 used below: 5000 is still in, 5001 is out. `edge.DLL`
    // checks that masks ignore case, and `f.dll.txt` that a mask must cover the whole name.
    File(L"a.dll", 1000);
    File(L"big.dll", 6000);
    File(L"edge.DLL", 5000);
    File(L"edge1.dll", 5001);
    File(L"c.txt", 10);
    Folder(L"folder.dll");
    Folder(L"sub");
    File(L"sub\\d.dll", 200);
    File(L"sub\\e.dll", 9000);
    Folder(L"sub\\deep");
    File(L"sub\\deep\\f.dll", 10);
    File(L"sub\\deep\\f.dll.txt", 10);

    TSearchCriteria criteria = Criteria(L"*.dll");
    // With a size bound set, folders drop out of the result, so `folder.dll` is missing although
    // its name matches.
    criteria.MaxSize = SizeBoundFromText(L"5");
    EXPECT_EQ(Find(criteria), (Names{L"a.dll", L"edge.DLL", L"sub\\d.dll", L"sub\\deep\\f.dll"}));
    criteria.Recursive = false;
    EXPECT_EQ(Find(criteria), (Names{L"a.dll", L"edge.DLL"}));

    // Without a size bound the folder that matches the mask is listed too.
    criteria.MaxSize.reset();
    EXPECT_EQ(Find(criteria), (Names{L"a.dll", L"big.dll", L"edge.DLL", L"edge1.dll", L"folder.dll"}));
    // Several masks, and the files-only and folders-only choices.
    criteria = Criteria(L"*.txt; f*");
    // `f.dll.txt` matches both masks but is listed once, and the blank after the semicolon isn't
    // part of the second mask.
    EXPECT_EQ(Find(criteria), (Names{L"c.txt", L"folder.dll", L"sub\\deep\\f.dll", L"sub\\deep\\f.dll.txt"}));
    criteria.Folders = false;
    EXPECT_EQ(Find(criteria), (Names{L"c.txt", L"sub\\deep\\f.dll", L"sub\\deep\\f.dll.txt"}));
    criteria.Folders = true;
    criteria.Files = false;
    EXPECT_EQ(Find(criteria), (Names{L"folder.dll"}));
    // A name field that is no valid mask finds nothing, and the walk still ends.
    EXPECT_EQ(Find(Criteria(L"*.dll;[a")), Names{});
}

TEST_F(SearchWalkTree, SizeFieldThatIsNoNumberOrTooLarge)
{
    File(L"a.dll", 1000);
    File(L"b.dll", 0);
    TSearchCriteria criteria = Criteria(L"*.dll");
    // Text that is no number gives no bound, so even the empty file is found. The next value is a
    // valid bound of 99999999999000 bytes, which neither file reaches.
    criteria.MinSize = SizeBoundFromText(L"abc");
    EXPECT_EQ(Find(criteria), (Names{L"a.dll", L"b.dll"}));
    criteria.MinSize = SizeBoundFromText(L"99999999999");
    EXPECT_EQ(Find(criteria), Names{});
}

TEST_F(SearchWalkTree, HiddenOnlyWhenAsked)
{
    File(L"shown.txt", 1);
    File(L"hidden.txt", 1);
    Hide(L"hidden.txt");
    Folder(L"closed");
    File(L"closed\\inside.txt", 1);
    Hide(L"closed");

    // `inside.txt` isn't hidden itself, but a hidden folder is not entered unless hidden entries
    // are asked for, so it's missing from the first result.
    TSearchCriteria criteria = Criteria(L"");
    EXPECT_EQ(Find(criteria), (Names{L"shown.txt"}));
    criteria.IncludeHidden = true;
    EXPECT_EQ(Find(criteria), (Names{L"closed", L"closed\\inside.txt", L"hidden.txt", L"shown.txt"}));
}

TEST_F(SearchWalkTree, OneDayRangeIncludesItsLastMinute)
{
    File(L"before.txt", 1);
    File(L"first.txt", 1);
    File(L"late.txt", 1);
    File(L"after.txt", 1);
    Modified(L"before.txt", LocalTime(2026, 2, 28, 23, 59, 59));
    Modified(L"first.txt", LocalTime(2026, 3, 1, 0, 0, 0));
    Modified(L"late.txt", LocalTime(2026, 3, 1, 23, 59, 30));
    // Modified at the very start of the next day, but accessed at noon of the searched one, so
    // this file alone tells the two date kinds apart.
    Modified(L"after.txt", LocalTime(2026, 3, 2, 0, 0, 0), LocalTime(2026, 3, 1, 12, 0, 0));

    TSearchCriteria criteria = Criteria(L"*.txt");
    criteria.UseDate = true;
    criteria.DateKind = TSearchDateKind::Modified;
    // Noon in both pickers would exclude `first.txt` at midnight or `late.txt` at 23:59:30 if the
    // time of day counted.
    const SYSTEMTIME day{2026, 3, 0, 1, 12, 0, 0, 0};
    DayRangeToFileTimes(day, day, criteria.MinTime, criteria.MaxTime);
    EXPECT_EQ(Find(criteria), (Names{L"first.txt", L"late.txt"}));
    // The other kinds look at their own time.
    criteria.DateKind = TSearchDateKind::Accessed;
    EXPECT_EQ(Find(criteria), (Names{L"after.txt", L"first.txt", L"late.txt"}));
}

TEST_F(SearchWalkTree, JunctionIsNotFollowed)
{
    Folder(L"loop");
    File(L"loop\\x.txt", 1);
    // A junction from loop\back to the tree itself: following it would never end.
    const std::wstring link = dir_.File(L"loop\\back");
    // The temp path ends in a backslash, which is cut off for the link's target.
    const std::wstring target = dir_.Path().substr(0, dir_.Path().size() - 1);
    // Creating a directory symbolic link can need a privilege the account lacks. The file is also
    // looked up through the link, since a link that doesn't resolve would let the test pass
    // without showing anything.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
        !TestSupport::FileExists(dir_.File(L"loop\\back\\loop\\x.txt")))
        GTEST_SKIP() << "no working directory links here";
    // Following the link would add `loop\back\loop\x.txt` and further rounds of it.
    EXPECT_EQ(Find(Criteria(L"*.txt")), (Names{L"loop\\x.txt"}));
}

// Stopping or freeing the walk mid-way returns promptly, and nothing is called afterwards.
TEST(SearchWalk, StopAndFreeMidWalk)
{
    // The Windows folder is large enough that the walk is still going when its first batch
    // arrives.
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    TSearchCriteria criteria;
    criteria.Folder = windows;
    criteria.NameMasks = L"*";
    criteria.IncludeHidden = true;

    // The first pass ends the walk with Stop, the second by destroying the object while it runs.
    for (bool free : {false, true})
    {
        auto walk = std::make_unique<TSearchWalk>();
        int batches = 0, dones = 0;
        walk->Start(
            criteria, [&](std::vector<TSearchHit> &) { ++batches; }, [&](bool) { ++dones; });
        // Also ends on done, so that a walk which finished early is reported by the next check
        // instead of as a timeout.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return batches > 0 || dones > 0; }, 10000));
        EXPECT_EQ(dones, 0) << "the walk ended before it could be stopped";
        const ULONGLONG start = GetTickCount64();
        if (free)
            walk.reset();
        else
        {
            walk->Stop();
            EXPECT_FALSE(walk->Running());
        }
        EXPECT_LT(GetTickCount64() - start, 1000u);
        const int seen = batches;
        // The condition is never true, so this simply lets 300 ms pass, in which a late callback
        // would change the counts.
        TestSupport::WaitUntil([] { return false; }, 300);
        EXPECT_EQ(batches, seen);
        EXPECT_EQ(dones, 0);
    }
}

// A callback that stops the walk ends it there: the walk's done is not called.
TEST(SearchWalk, StopFromABatch)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    TSearchCriteria criteria;
    criteria.Folder = windows;
    TSearchWalk walk;
    int batches = 0, dones = 0;
    walk.Start(
        criteria,
        [&](std::vector<TSearchHit> &) {
            // Stop is called here from within the walk's own callback, so it has to return without
            // waiting for that callback to finish.
            ++batches;
            walk.Stop();
        },
        [&](bool) { ++dones; });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return batches > 0 || dones > 0; }, 10000));
    TestSupport::WaitUntil([] { return false; }, 300);
    // Exactly one batch: those still to come when Stop was called must be dropped.
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(dones, 0);
    EXPECT_FALSE(walk.Running());
}

} // namespace

// Folders whose paths pass the classic path length.
namespace
{

// Folders whose entries pass MAX_PATH are listed through the long form of their path.
TEST(ReviewSearchWalk, LongFoldersAreListedInTheLongForm)
{
    // A single name of 260 characters, enough to pass the limit by itself. Nothing is created on
    // disk; only the text of the pattern is tested.
    const std::wstring deep = L"\\" + std::wstring(MAX_PATH, L'x') + L"\\";
    // Short paths stay as they are. Long ones get the `\\?\` prefix, under which Windows no longer
    // turns slashes into backslashes, so that must happen beforehand. A share's two leading
    // backslashes give way to `\\?\UNC\`, and a path already in the long form isn't prefixed
    // again.
    struct Case
    {
        std::wstring folder, pattern;
    } cases[] = {
        {L"C:\\Work\\", L"C:\\Work\\*"},
        {L"\\\\server\\share\\", L"\\\\server\\share\\*"},
        {L"C:" + deep, L"\\\\?\\C:" + deep + L"*"},
        {L"C:/Work" + deep, L"\\\\?\\C:\\Work" + deep + L"*"},
        {L"\\\\server\\share" + deep, L"\\\\?\\UNC\\server\\share" + deep + L"*"},
        {L"\\\\?\\C:" + deep, L"\\\\?\\C:" + deep + L"*"},
    };
    // The first 20 characters tell the cases apart without printing hundreds of x's.
    for (const Case &c : cases)
        EXPECT_EQ(SearchFindPattern(c.folder), c.pattern) << c.folder.substr(0, 20);
}

// A tree whose deepest folder's path passes MAX_PATH, removed through the long form.
class DeepTree
{
  public:
    DeepTree()
    {
        std::wstring path = dir_.Path();
        // Each level adds 33 characters while its number has one digit. From a temp path of 50
        // characters, seven levels give 281, still below 300, and the eighth gives 314 and ends
        // the loop.
        for (int level = 0; path.size() < MAX_PATH + 40; ++level)
        {
            path += L"folder with a fairly long name " + std::to_wstring(level) + L"\\";
            folders_.push_back(path);
            // Parents come first, as each call makes one level. The prefix is needed once the path
            // nears MAX_PATH. Results aren't checked here; the test checks that the file exists.
            CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
        }
        file_ = folders_.back() + L"deep.txt";
        HANDLE h = CreateFileW((L"\\\\?\\" + file_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    // RemoveDirectoryW takes only empty folders, so the file goes first and then the folders from
    // the deepest up. dir_ is destroyed after this body, when the tree below it is already gone.
    ~DeepTree()
    {
        DeleteFileW((L"\\\\?\\" + file_).c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
            RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
    }
    TestSupport::TempDir dir_;
    // Full paths without the long prefix, outermost first, each ending in a backslash.
    std::vector<std::wstring> folders_;
    std::wstring file_;
};

TEST(ReviewSearchWalk, FindsAFileBelowTheClassicPathLength)
{
    DeepTree tree;
    // Makes sure the tree was really built, so that an empty result below can only come from the
    // walk.
    ASSERT_NE(GetFileAttributesW((L"\\\\?\\" + tree.file_).c_str()), INVALID_FILE_ATTRIBUTES);
    TSearchCriteria criteria;
    // The walk is given the plain short path and has to switch to the long form by itself on the
    // way down.
    criteria.Folder = tree.dir_.Path();
    criteria.NameMasks = L"*.txt";
    TSearchWalk walk;
    std::vector<std::wstring> found;
    bool done = false;
    walk.Start(
        criteria,
        [&](std::vector<TSearchHit> &hits) {
            for (const TSearchHit &hit : hits)
                found.push_back(hit.Path);
        },
        [&](bool) { done = true; });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return done; }, 10000));
    // Listed as the user knows the path, without the long form's prefix.
    EXPECT_EQ(found, std::vector<std::wstring>{tree.file_});
}

} // namespace
