/*
 * Runs the file helpers against real files, folders, links and drives, mostly inside a temporary
 * folder made for each test. Results are checked by other means than the helper under test, such
 * as file attributes, raw bytes or the shell's own link object. The deletion tests cover both
 * sides: what must go, however deep or protected, and what must stay. The disk-sleep test replaces
 * the clock and the device query, which are shared by the whole process, and puts them back at its
 * end.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include "Common/XFile.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Common/Paths.h"
#include "tests/Common/VersionedFile.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::TempDir;

namespace
{

// The failure value has all bits set, the directory bit among them, so without the first check a
// missing path would count as a folder.
bool DirExists(const std::wstring &path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Seconds between two local times of the same day or neighbouring days.
long long SecondsBetween(const SYSTEMTIME &a, const SYSTEMTIME &b)
{
    FILETIME fa, fb;
    SystemTimeToFileTime(&a, &fa);
    SystemTimeToFileTime(&b, &fb);
    // FILETIME counts steps of 100 nanoseconds, so 10,000,000 of them make a second. The low half
    // comes first in the union. The difference is taken on signed values and is negative when the
    // first time is the earlier one.
    ULARGE_INTEGER ua{{fa.dwLowDateTime, fa.dwHighDateTime}}, ub{{fb.dwLowDateTime, fb.dwHighDateTime}};
    return (static_cast<long long>(ua.QuadPart) - static_cast<long long>(ub.QuadPart)) / 10000000LL;
}

} // namespace

TEST(XFileExists, FilesAndFoldersAreToldApart)
{
    TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    EXPECT_TRUE(XFile::FileExists(dir.File(L"a.txt")));
    EXPECT_FALSE(XFile::DirectoryExists(dir.File(L"a.txt")));
    EXPECT_TRUE(XFile::DirectoryExists(dir.Path()));
    EXPECT_FALSE(XFile::FileExists(dir.Path()));
    EXPECT_FALSE(XFile::FileExists(dir.File(L"missing.txt")));
    EXPECT_FALSE(XFile::DirectoryExists(dir.File(L"missing")));
}

TEST(XFileForceDirectories, CreatesMissingParentsAndOnlyThem)
{
    TempDir dir;
    TestSupport::WriteBytes(dir.File(L"file"), "x");
    // Cases run in order on the same folder, and the third repeats the first to show that an
    // existing folder counts as success. A file in the way fails both as the last part and as a
    // parent.
    struct Case
    {
        std::wstring path;
        bool ok;
        std::wstring made; // a folder that must exist afterwards, when ok
    } cases[] = {
        {dir.File(L"a\\b\\c"), true, dir.File(L"a\\b\\c")},
        {dir.File(L"d\\e\\"), true, dir.File(L"d\\e")},
        {dir.File(L"a\\b\\c"), true, dir.File(L"a\\b\\c")}, // already there
        {dir.File(L"f/g"), true, dir.File(L"f\\g")},
        {dir.File(L"file"), false, {}},
        {dir.File(L"file\\sub"), false, {}},
        {L"", false, {}},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(XFile::ForceDirectories(c.path), c.ok) << Rtl::ToUtf8(c.path);
        if (c.ok)
        {
            EXPECT_TRUE(DirExists(c.made)) << Rtl::ToUtf8(c.made);
        }
    }
    // A folder the path only passes through is not created.
    EXPECT_TRUE(XFile::ForceDirectories(dir.File(L"through\\..\\h")));
    // The path is resolved first, so "through\..\h" comes down to "h" alone.
    EXPECT_TRUE(DirExists(dir.File(L"h")));
    EXPECT_FALSE(DirExists(dir.File(L"through")));
}

TEST(XFileGetFileVersion, ReadsTheFileVersionTextNotTheNumbers)
{
    TempDir dir;
    // This text cannot be put together from the numeric version fields, so getting it back shows
    // that the string was read. A program with empty version text, a file without resources and a
    // missing file all give an empty string.
    ASSERT_TRUE(TestSupport::WriteProgramFile(dir.File(L"versioned.exe"), L"2.5 beta (build 77)"));
    ASSERT_TRUE(TestSupport::WriteProgramFile(dir.File(L"plain.exe"), L""));
    TestSupport::WriteBytes(dir.File(L"notes.txt"), "no resources here");

    EXPECT_EQ(XFile::GetFileVersion(dir.File(L"versioned.exe")), L"2.5 beta (build 77)");
    EXPECT_EQ(XFile::GetFileVersion(dir.File(L"plain.exe")), L"");
    EXPECT_EQ(XFile::GetFileVersion(dir.File(L"notes.txt")), L"");
    EXPECT_EQ(XFile::GetFileVersion(dir.File(L"missing.exe")), L"");
}

TEST(XFileGetFileCreatedDate, GivesTheLastWriteTimeInLocalTime)
{
    TempDir dir;
    std::wstring file = dir.File(L"stamp.txt");
    TestSupport::WriteBytes(file, "x");
    SYSTEMTIME written{};
    ASSERT_TRUE(XFile::GetFileCreatedDate(file, written));
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Two minutes allow for a slow run. A result left in UTC would be 3600 seconds off in a zone
    // one hour away, and so fail.
    EXPECT_LE(std::llabs(SecondsBetween(now, written)), 120);
}

TEST(XFileGetFileCreatedDate, MissingAndNetworkPathsLeaveTheValueUntouched)
{
    TempDir dir;
    for (const std::wstring &path : {dir.File(L"missing.txt"), std::wstring(L"\\\\no-such-host-qz\\share\\file.txt")})
    {
        SYSTEMTIME value{};
        // The year serves as a marker: a failed call must return false and leave the caller's
        // value as it was.
        value.wYear = 1999;
        EXPECT_FALSE(XFile::GetFileCreatedDate(path, value)) << path;
        EXPECT_EQ(value.wYear, 1999) << path;
    }
}

TEST(XFileCreateShortcut, WritesTheLinkWithItsShowCommand)
{
    // The test creates shell link objects itself, so COM must be started on this thread. The
    // pointers live inside the loop body and are released before CoUninitialize.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TempDir dir;
    std::wstring target = dir.File(L"program.exe");
    TestSupport::WriteBytes(target, "MZ");
    // States 2, 3 and 4 map to normal, minimized and maximized; 0 stands for a value outside these
    // and falls back to normal. Each pass writes over the link of the pass before.
    struct Case
    {
        int windowState;
        int showCmd;
    } cases[] = {{2, SW_SHOWNORMAL}, {3, SW_SHOWMINNOACTIVE}, {4, SW_SHOWMAXIMIZED}, {0, SW_SHOWNORMAL}};
    for (const Case &c : cases)
    {
        ASSERT_TRUE(XFile::CreateShortcut(target, L"Work space", dir.Path(), L"/w Work space", L"", c.windowState, -1));
        std::wstring linkPath = dir.File(L"Work space.lnk");
        ASSERT_TRUE(TestSupport::FileExists(linkPath));

        Rtl::ComPtr<IShellLinkW> link;
        ASSERT_HRESULT_SUCCEEDED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid()));
        Rtl::ComPtr<IPersistFile> file;
        ASSERT_HRESULT_SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.PutVoid()));
        ASSERT_HRESULT_SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ));
        wchar_t buf[MAX_PATH] = {};
        link->GetArguments(buf, MAX_PATH);
        EXPECT_STREQ(buf, L"/w Work space");
        link->GetWorkingDirectory(buf, MAX_PATH);
        // The folder is accepted with or without its last character, so a dropped trailing
        // backslash is no failure.
        EXPECT_TRUE(lstrcmpiW(buf, dir.Path().c_str()) == 0 ||
                    lstrcmpiW(buf, dir.Path().substr(0, dir.Path().size() - 1).c_str()) == 0)
            << buf;
        link->GetPath(buf, MAX_PATH, nullptr, 0);
        EXPECT_EQ(lstrcmpiW(buf, target.c_str()), 0) << buf;
        // The show command as stored in the link file's header.
        std::string bytes = TestSupport::ReadBytes(linkPath);
        // The show command takes 4 bytes at offset 60 of the header, so at least 64 bytes must be
        // there before the copy. Reading the file instead of asking the link object checks what
        // was really saved.
        ASSERT_GE(bytes.size(), 64u);
        int show = -1;
        memcpy(&show, bytes.data() + 60, 4);
        EXPECT_EQ(show, c.showCmd) << "WindowState " << c.windowState;
    }
    CoUninitialize();
}

// A target the link object will not hold makes no link: nothing is reported as made, and a link
// already there under the name stays as it was.
TEST(XFileCreateShortcut, ARefusedTargetMakesNoLinkAndKeepsTheOldOne)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TempDir dir;
    const std::wstring program = dir.File(L"program.exe");
    TestSupport::WriteBytes(program, "MZ");
    // A double quote cannot be part of a Windows file name, and the second target is empty.
    for (const std::wstring &target : {dir.File(L"pro\"gram.exe"), std::wstring()})
    {
        SCOPED_TRACE(Rtl::ToUtf8(target));
        const std::wstring fresh = dir.File(L"Fresh.lnk");
        EXPECT_FALSE(XFile::CreateShortcut(target, L"Fresh", dir.Path(), L"/w Fresh", L"", 2, -1));
        EXPECT_FALSE(TestSupport::FileExists(fresh));

        ASSERT_TRUE(XFile::CreateShortcut(program, L"Kept", dir.Path(), L"/w Kept", L"", 2, -1));
        const std::string before = TestSupport::ReadBytes(dir.File(L"Kept.lnk"));
        // The arguments differ from those of the kept link, so a rewrite would show up in the byte
        // comparison.
        EXPECT_FALSE(XFile::CreateShortcut(target, L"Kept", dir.Path(), L"/w Other", L"", 2, -1));
        EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"Kept.lnk")), before);
    }
    CoUninitialize();
}

TEST(XFileDeleteFolder, DeletesTheWholeTreeWithOrWithoutTrailingBackslash)
{
    TempDir dir;
    for (const std::wstring &suffix : {std::wstring(L""), std::wstring(L"\\")})
    {
        std::wstring root = dir.File(L"tree");
        // The second pass creates the same folder again, which works only if the first pass
        // removed it.
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((root + L"\\sub").c_str(), nullptr));
        TestSupport::WriteBytes(root + L"\\a.txt", "a");
        TestSupport::WriteBytes(root + L"\\sub\\b.txt", "b");
        XFile::DeleteFolder(root + suffix);
        EXPECT_FALSE(DirExists(root)) << "suffix '" << (suffix.empty() ? "" : "\\") << "'";
    }
}

TEST(XFileDeleteFolder, APathBeyond258CharactersIsDeletedAndItsTruncationIsNot)
{
    TempDir dir;
    // A 262-character folder next to one named by its first 258 characters: a fixed 260-character
    // source list could only hold the shorter name.
    std::wstring longPath = dir.Path() + std::wstring(262 - dir.Path().size(), L'x');
    std::wstring truncated = longPath.substr(0, 258);
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + longPath).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + truncated).c_str(), nullptr));
    TestSupport::WriteBytes(L"\\\\?\\" + truncated + L"\\keep.txt", "keep");

    XFile::DeleteFolder(longPath);

    EXPECT_FALSE(DirExists(L"\\\\?\\" + longPath));
    EXPECT_TRUE(TestSupport::FileExists(L"\\\\?\\" + truncated + L"\\keep.txt"));
    // A folder must be empty before RemoveDirectoryW takes it, so the file goes first.
    DeleteFileW((L"\\\\?\\" + truncated + L"\\keep.txt").c_str());
    RemoveDirectoryW((L"\\\\?\\" + truncated).c_str());
}

TEST(XFileDeleteFolder, MissingOrEmptyPathChangesNothing)
{
    TempDir dir;
    // Neither call may reach the surrounding folder, which is checked afterwards.
    XFile::DeleteFolder(L"");
    XFile::DeleteFolder(dir.File(L"missing"));
    EXPECT_TRUE(DirExists(dir.Path()));
}

// Read-only and hidden entries, a read-only folder and a file nested deeper than the old path limit
// all go; nothing is logged.
TEST(XFileDeleteFolder, DeletesReadOnlyHiddenAndDeeplyNestedEntries)
{
    TestSupport::LogCapture log;
    log.Start();
    TempDir dir;
    const std::wstring root = L"\\\\?\\" + dir.File(L"tree");
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    TestSupport::WriteBytes(root + L"\\readonly.txt", "r");
    SetFileAttributesW((root + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    TestSupport::WriteBytes(root + L"\\hidden.txt", "h");
    SetFileAttributesW((root + L"\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    std::wstring deep = root;
    // Eight levels of 61 characters each, backslash included, add 488 to the root, well past the
    // 260-character limit. Each level has its own letter, from a to h.
    for (int i = 0; i < 8; ++i)
    {
        deep += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    }
    ASSERT_GT(deep.size(), 400u);
    TestSupport::WriteBytes(deep + L"\\deep.txt", "d");
    SetFileAttributesW((deep + L"\\deep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // Windows refuses to delete a file or folder marked read-only, so the mark has to be cleared
    // along the way. The folder is marked last, after its file is in place.
    SetFileAttributesW(deep.c_str(), FILE_ATTRIBUTE_READONLY);

    XFile::DeleteFolder(dir.File(L"tree"));

    EXPECT_FALSE(DirExists(root));
    EXPECT_FALSE(log.Contains(L"XFile.DeleteFolder")) << Rtl::ToUtf8(log.Text());
    log.Stop();
}

// The folders whose deletion could only be a mistake are refused and logged, and stay.
TEST(XFileDeleteFolder, RefusesRootsTheProfileDocumentsAndWindows)
{
    TestSupport::LogCapture log;
    log.Start();
    wchar_t windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring profile = XFile::ShGetFolderPath(CSIDL_PROFILE);
    const std::wstring documents = XFile::ShGetFolderPath(CSIDL_PERSONAL);
    ASSERT_FALSE(profile.empty());
    ASSERT_FALSE(documents.empty());
    const std::wstring paths[] = {L"C:\\",
                                  L"C:",
                                  L"\\\\?\\C:\\",
                                  profile,
                                  documents + L"\\",
                                  windows,
                                  Rtl::ExtractFilePath(Rtl::WithoutTrailingBackslashes(profile))};
    for (const std::wstring &path : paths)
    {
        SCOPED_TRACE(Rtl::ToUtf8(path));
        XFile::DeleteFolder(path);
        EXPECT_TRUE(DirExists(path));
        EXPECT_TRUE(log.Contains(L"Refused"));
        log.Stop();
        log.Start();
    }
    EXPECT_TRUE(DirExists(std::wstring(windows) + L"\\system32"));
    EXPECT_TRUE(DirExists(documents));
    log.Stop();
}

// A Unix link inside the folder (made by the fixture step with "ln -s") is never entered: what it
// points at survives, the rest of the folder goes.
TEST(XFileDeleteFolder, NeverFollowsALinkOutOfTheFolder)
{
    wchar_t buffer[1024] = L"";
    const DWORD n = GetEnvironmentVariableW(L"QZ_UPDATE_FIXTURE", buffer, 1024);
    // Zero means the variable is unset or empty. A value too long for the buffer returns the size
    // it needs, which is 1024 or more here.
    if (n == 0 || n >= 1024)
        GTEST_SKIP() << "needs the update-fixture step (ctest)";
    std::wstring fixture = L"Z:" + std::wstring(buffer) + L"\\links\\";
    for (wchar_t &c : fixture)
        if (c == L'/')
            c = L'\\';
    if (!TestSupport::FileExists(fixture + L"tree\\sub\\file.txt"))
        GTEST_SKIP() << "the fixture's tree was deleted by an earlier run; ctest makes it again";
    TestSupport::LogCapture log;
    log.Start();
    XFile::DeleteFolder(fixture + L"tree");
    // The content is compared, not just the file's presence, so an emptied file fails too.
    EXPECT_EQ(TestSupport::ReadBytes(fixture + L"target\\keep.txt"), "keep\n");
    EXPECT_FALSE(TestSupport::FileExists(fixture + L"tree\\sub\\file.txt"));
    EXPECT_FALSE(DirExists(fixture + L"tree\\sub"));
    log.Stop();
}

TEST(DriveTests, DriveCIsFixedExistingAndNeverOptical)
{
    // A network path counts as existing from its form alone, as no such server is needed here.
    // Empty and relative paths name no drive, so all three answers are false.
    struct Case
    {
        const wchar_t *path;
        bool fixed, existing, cdrom;
    } cases[] = {
        {L"c:\\Windows", true, true, false},
        {L"C:", true, true, false},
        {L"\\\\server\\share\\folder", false, true, false},
        {L"", false, false, false},
        {L"relative\\folder", false, false, false},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(IsFixedDrivePath(c.path), c.fixed) << c.path;
        EXPECT_EQ(IsExistingDrivePath(c.path), c.existing) << c.path;
        EXPECT_EQ(IsCDROMPath(c.path), c.cdrom) << c.path;
    }
    EXPECT_EQ(GetPathDriveType(L"\\\\server\\share"), static_cast<UINT>(DRIVE_REMOTE));
}

TEST(DriveTests, AnUnusedDriveLetterDoesNotExist)
{
    DWORD used = GetLogicalDrives();
    wchar_t letter = 0;
    // Bit 0 of the mask is A and bit 25 is Z. The search runs from Z down to D and stops at the
    // first free letter; with none free the test fails at the assertion.
    for (int i = 25; i >= 3 && !letter; --i)
        if (!(used & (1u << i)))
            letter = static_cast<wchar_t>(L'A' + i);
    ASSERT_NE(letter, 0);
    std::wstring path = std::wstring(1, letter) + L":\\folder";
    EXPECT_FALSE(IsExistingDrivePath(path));
    EXPECT_FALSE(IsFixedDrivePath(path));
    EXPECT_FALSE(XFile::DiskSleep(path));
}

// A menu of a thousand entries on one disk asks DiskSleep for each; the device must be opened once a
// second per drive, not once per entry, and a later ask must see a change.
TEST(XFileDiskSleep, EachDrivesDeviceIsAskedOnceASecondAndItsAnswerServesTheRest)
{
    // Both replacements below capture local variables by reference, so the loop moves the clock
    // and wakes the disk by plain assignment, and the string records each drive letter asked.
    uint64_t now = 5000;
    Rtl::SetTickSource([&] { return now; });
    std::wstring asked;
    bool asleep = true;
    XFileTesting::SetDevicePowerDown([&](wchar_t drive) {
        asked += drive;
        return asleep;
    });
    // The answer from 5000 is 999 ms old at 5999 and still serves; at 6000 it is 1000 ms old and
    // the device is asked again. The step at 6002 uses the answer from 6000, so the record stays
    // at two letters.
    struct Step
    {
        uint64_t at;
        const wchar_t *path;
        bool expected;
        const wchar_t *askedSoFar;
    } steps[] = {
        {5000, L"C:\\Users\\a", true, L"C"},
        {5001, L"c:\\windows", true, L"C"},         // the same drive in another case: kept
        {5999, L"C:\\", true, L"C"},                // still within the second
        {6000, L"C:\\x", false, L"CC"},             // asked again: the disk woke meanwhile
        {6001, L"\\\\server\\share", false, L"CC"}, // not a drive letter: never asked
        {6002, L"C:", false, L"CC"},
    };
    for (const Step &step : steps)
    {
        now = step.at;
        if (step.at == 6000)
            asleep = false;
        EXPECT_EQ(XFile::DiskSleep(step.path), step.expected) << step.at;
        EXPECT_EQ(asked, step.askedSoFar) << step.at;
    }
    // The replacements refer to locals of this test, so they must be removed before it returns.
    XFileTesting::SetDevicePowerDown(nullptr);
    Rtl::SetTickSource(nullptr);
}

TEST(XFileDiskSleep, NetworkPathsAndASpinningDiskAreNotAsleep)
{
    // Nothing is replaced here: the real drive C is asked, and it is taken to be awake since it is
    // in use.
    EXPECT_FALSE(XFile::DiskSleep(L"\\\\no-such-host-qz\\share"));
    EXPECT_FALSE(XFile::DiskSleep(L"C:\\"));
}

TEST(XFileAssignFileW, WritesUtf16TextWithItsMarkOnlyAtTheStart)
{
    TempDir dir;
    const std::string bom = "\xFF\xFE";
    // Takes the characters' bytes as they lie in memory, two for each, low byte first, as the mark
    // FF FE announces.
    auto utf16 = [](std::wstring_view text) {
        return std::string(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t));
    };
    // Rewrite wins when both flags are set: the old text goes and one fresh mark is written.
    // Appending to an existing file adds no second mark, while creating one does write it.
    struct Case
    {
        const char *name;
        std::string before; // empty: no file
        bool rewrite, append;
        std::string after;
    } cases[] = {
        {"append to a log", bom + utf16(L"old\r\n"), false, true, bom + utf16(L"old\r\nnew\r\n")},
        {"append creates", "", false, true, bom + utf16(L"new\r\n")},
        {"rewrite", bom + utf16(L"old text\r\n"), true, false, bom + utf16(L"new\r\n")},
        {"rewrite and append", bom + utf16(L"old\r\n"), true, true, bom + utf16(L"new\r\n")},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::wstring file = dir.File(L"log.txt");
        // Removes the file of the case before, so an empty "before" really starts without one.
        DeleteFileW(file.c_str());
        if (!c.before.empty())
            TestSupport::WriteBytes(file, c.before);
        HANDLE h = XFile::AssignFileW(file, c.rewrite, c.append);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(XFile::WriteLnW(h, L"new"));
        // The handle is closed before the file is read back, so the comparison sees the finished
        // file.
        CloseHandle(h);
        EXPECT_EQ(TestSupport::ReadBytes(file), c.after);
    }
    // With neither flag the file must already exist; the call fails and creates nothing.
    EXPECT_EQ(XFile::AssignFileW(dir.File(L"missing.txt"), false, false), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(TestSupport::FileExists(dir.File(L"missing.txt")));
    EXPECT_FALSE(XFile::WriteLnW(INVALID_HANDLE_VALUE, L"text"));
}
