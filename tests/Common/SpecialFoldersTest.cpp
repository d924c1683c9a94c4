/*
 * Checks how paths and names are classified and turned into shell items, using the special-folder
 * map built from the system the tests run on. The suite builds that map once, and the tests share
 * it through GetSpecialFolderMap, some of them forcing it to be rebuilt. Expected values are
 * mostly asked from the shell or the registry at run time, because folder names differ with
 * language and setup. The last two tests cover the map's life cycle: when it may be rebuilt, and
 * when its shell-folder keys are added.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <vector>

#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/TempDir.h"

namespace
{

std::string U8(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

class SpecialFoldersTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
        // Gives every test a built map to start from, whichever test is run alone or first.
        CollectSpecialFolders(false, false);
    }
    static void TearDownTestSuite()
    {
        OleUninitialize();
    }

    // The map key of drive C: under Computer.
    static std::wstring DriveCKey()
    {
        // A backslash in the key marks an entry below another folder, so an entry for C: under a
        // plain name would be passed over. The empty result means that no such entry exists.
        for (const auto &[key, item] : GetSpecialFolderMap().Items())
            if (key.find(L'\\') != std::wstring::npos && Rtl::SameText(item.FileSystemPath(), L"C:\\"))
                return key;
        return {};
    }

    // A drive letter that names no drive: the system calls it no fixed drive.
    static std::wstring UnusedDrive()
    {
        // Bit 0 stands for A, so Q is tested with bit 16. The result is empty when Q to Y are all
        // in use, which the caller has to check.
        DWORD drives = GetLogicalDrives();
        for (wchar_t d = L'Q'; d <= L'Y'; ++d)
            if (!(drives & (1u << (d - L'A'))))
                return std::wstring{d, L':'};
        return {};
    }

    TestSupport::TempDir dir;
};

// The expected answers of the four classifiers for one path. They are independent of each other: a
// zip file is both folder and file, and the empty path is a virtual location but no folder.
struct PathCase
{
    std::wstring path;
    bool specialName, virtualLocation, folder, file;
};

} // namespace

TEST_F(SpecialFoldersTest, SystemWithoutLibrariesHomegroupOrBurnerKeepsPlaceholders)
{
    const SpecialFolderMap &map = GetSpecialFolderMap();
    // Asks the shell itself whether libraries exist here, so the test holds on systems with and
    // without them.
    Shl::ShellItem libraries = Shl::ShellItem::FromKind(Shl::SpecialFolderKind::Libraries);
    if (libraries.Valid())
    {
        EXPECT_EQ(map.librariesName, Rtl::LowerCase(libraries.DisplayName()));
    }
    else
    {
        EXPECT_EQ(map.librariesName, SpecialFolderMap::NoName);
    }
    // Without a homegroup the name is empty, unlike librariesName, which falls back to a
    // placeholder. Nothing is checked where a homegroup does exist.
    if (!Shl::ShellItem::FromKind(Shl::SpecialFolderKind::Homegroup).Valid())
    {
        EXPECT_EQ(map.homegroupName, L"");
    }
    // Either a drive ("e:") or the placeholder, never an empty text that would match every folder.
    EXPECT_TRUE(map.recorderDrive == SpecialFolderMap::NoRecorderDrive || map.recorderDrive.size() == 2)
        << U8(map.recorderDrive);

    EXPECT_EQ(map.computerName, Rtl::LowerCase(GetMyComputerName()));
    EXPECT_TRUE(map.computerItem.Valid());
    // The marker for an unbuilt map must be gone after the suite's set-up.
    EXPECT_NE(map.recycleBinPath, SpecialFolderMap::NotBuilt);
    EXPECT_FALSE(map.profileName.empty());
    EXPECT_NE(map.Find(L"shell:personal"), nullptr);
    EXPECT_FALSE(DriveCKey().empty());
}

TEST_F(SpecialFoldersTest, PathClassification)
{
    std::wstring windows = XFile::GetWindowsPath();
    // GetWindowsPath ends in a backslash; the case below wants the folder without it.
    windows.pop_back();
    std::wstring computer = GetMyComputerName();
    std::wstring desktop = Shl::ShellItem::Desktop().DisplayName();
    TestSupport::WriteBytes(dir.File(L"file.txt"), "x");
    // Two bytes are far from a complete archive, so being a folder here cannot depend on readable
    // zip contents.
    TestSupport::WriteBytes(dir.File(L"archive.zip"), "PK");
    CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);

    // The computer name is given in capitals because its exact spelling is cleaned to an empty
    // text. The drive case joins that name with the part of the key behind the backslash, and
    // shows that a special name need not be a virtual location.
    const PathCase cases[] = {
        // path                               special virtual folder file
        {L"", false, true, false, false},
        {windows, false, false, true, false},
        {Rtl::UpperCase(computer), true, true, true, false},
        {computer + L"\\" + DriveCKey().substr(DriveCKey().find(L'\\') + 1), true, false, true, false},
        {L"Shell:Personal", true, true, true, false},
        {desktop, true, true, true, false},
        {L"no such place", false, false, false, false},
        {dir.File(L"sub"), false, false, true, false},
        {dir.File(L"file.txt"), false, false, false, true},
        {dir.File(L"missing.txt"), false, false, false, false},
        {dir.File(L"missing"), false, false, false, false},
        // A zip file is a folder too.
        {dir.File(L"archive.zip"), false, false, true, true},
        {L"sub\\file.txt", false, false, false, false},
        {L"C:", false, false, true, false},
    };
    for (const PathCase &c : cases)
    {
        EXPECT_EQ(IsSpecialFolderName(c.path), c.specialName) << U8(c.path);
        EXPECT_EQ(IsVirtualLocation(c.path), c.virtualLocation) << U8(c.path);
        EXPECT_EQ(IsFolderPath(c.path), c.folder) << U8(c.path);
        EXPECT_EQ(IsFilePath(c.path), c.file) << U8(c.path);
    }
}

// None of these places can be reached, so the answers have to come from the text: a name without
// an extension is taken for a folder, .txt for a file, and .zip for both in either letter case.
TEST_F(SpecialFoldersTest, NetworkAndRemovablePathsAreJudgedByName)
{
    std::wstring drive = UnusedDrive();
    ASSERT_FALSE(drive.empty());
    const struct
    {
        std::wstring path;
        bool folder, file;
    } cases[] = {
        {L"\\\\qz-no-such-server\\share\\folder", true, false},
        {L"\\\\qz-no-such-server\\share\\report.txt", false, true},
        {L"\\\\qz-no-such-server\\share\\archive.zip", true, true},
        {drive + L"\\folder", true, false},
        {drive + L"\\folder\\report.txt", false, true},
        {drive + L"\\archive.ZIP", true, true},
        {drive, true, false},
    };
    // Bounds the fourteen calls together at two seconds, so that a classifier which starts to wait
    // for the missing server is noticed. The system's tick count is read directly, not through the
    // replaceable tick source.
    uint64_t start = GetTickCount64();
    for (const auto &c : cases)
    {
        EXPECT_EQ(IsFolderPath(c.path), c.folder) << U8(c.path);
        EXPECT_EQ(IsFilePath(c.path), c.file) << U8(c.path);
    }
    EXPECT_LT(GetTickCount64() - start, 2000u);
}

TEST_F(SpecialFoldersTest, IdListsOfNamesKeysAndPathsBelowThem)
{
    Shl::ShellItem item;
    ASSERT_TRUE(GetSpecialFolderIdList(GetMyComputerName(), item));
    EXPECT_EQ(item.Kind(), Shl::SpecialFolderKind::Computer);

    // Below a key: the rest is resolved by the key's folder.
    std::wstring belowDrive = GetMyComputerName() + L"\\" + DriveCKey().substr(DriveCKey().find(L'\\') + 1) + L"\\" +
                              XFile::GetWindowsPath().substr(3);
    ASSERT_TRUE(GetSpecialFolderIdList(belowDrive, item)) << U8(belowDrive);
    EXPECT_TRUE(Rtl::SameText(item.FileSystemPath() + L"\\", XFile::GetWindowsPath())) << U8(item.FileSystemPath());

    ASSERT_TRUE(GetSpecialFolderIdList(L"shell:personal", item));
    EXPECT_FALSE(item.FileSystemPath().empty());

    ASSERT_TRUE(GetSpecialFolderIdList(dir.Path(), item));
    // The item's path comes without the closing backslash that dir.Path() has, hence the added
    // one.
    EXPECT_TRUE(Rtl::SameText(item.FileSystemPath() + L"\\", dir.Path()));
    EXPECT_FALSE(GetSpecialFolderIdList(dir.File(L"missing\\x"), item));
    // An unknown name below a known key has to fail as a whole, not fall back to the item of the
    // key.
    EXPECT_FALSE(GetSpecialFolderIdList(GetMyComputerName() + L"\\qz no such drive\\x", item));
}

TEST_F(SpecialFoldersTest, PathTextsOfItems)
{
    CreateDirectoryW(dir.File(L"Some Folder").c_str(), nullptr);
    Shl::ShellItem folder = Shl::ShellItem::Parse(dir.File(L"Some Folder"));
    EXPECT_TRUE(Rtl::SameText(GetItemIdListPath(folder), dir.File(L"Some Folder")));
    EXPECT_TRUE(Rtl::SameText(GetItemIdListFileSystemPath(folder), dir.File(L"Some Folder")));
    // The closing backslash is removed even from a drive's root.
    EXPECT_EQ(GetItemIdListPath(Shl::ShellItem::Parse(L"C:\\")), L"C:");

    // A virtual folder keeps the path the shell shows for it; Computer's own name cleans to nothing.
    Shl::ShellItem recycleBin = Shl::ShellItem::FromKind(Shl::SpecialFolderKind::RecycleBin);
    // The map keeps this path in lower case, so the shell's spelling is lowered before the two are
    // compared.
    EXPECT_EQ(Rtl::LowerCase(GetItemIdListPath(recycleBin)), GetSpecialFolderMap().recycleBinPath);
    EXPECT_TRUE(IsSpecialFolderName(GetItemIdListPath(recycleBin)));
    EXPECT_EQ(GetItemIdListPath(Shl::ShellItem::FromKind(Shl::SpecialFolderKind::Computer)), L"");

    // Position 0 means that the caption begins with the folder's name; more text may follow it.
    EXPECT_EQ(GetCaptionFromPath(dir.File(L"Some Folder")).find(L"Some Folder"), 0u);
    EXPECT_EQ(GetCaptionFromPath(dir.File(L"missing")), L"");
}

TEST_F(SpecialFoldersTest, RebuildsAtMostEveryThirtySecondsUnlessForced)
{
    // A fake clock makes the thirty seconds testable without waiting. The forced build at 1000000
    // sets the reference time, so 29999 ms later an unforced call is refused. The forced build
    // there restarts the count, and exactly 30000 ms after it the unforced call succeeds.
    uint64_t now = 1000000;
    Rtl::SetTickSource([&] { return now; });
    EXPECT_TRUE(CollectSpecialFolders(true, true));
    EXPECT_FALSE(CollectSpecialFolders(false, false));
    now += 29999;
    EXPECT_FALSE(CollectSpecialFolders(true, false));
    EXPECT_TRUE(CollectSpecialFolders(true, true));
    now += 30000;
    EXPECT_TRUE(CollectSpecialFolders(true, false));
    // The lambda refers to the local variable now, so it has to be removed before the test
    // returns. The checks above are EXPECTs, which continue after a failure and so always lead
    // here.
    Rtl::SetTickSource(nullptr);
    EXPECT_TRUE(IsSpecialFolderName(GetMyComputerName()));
}

TEST_F(SpecialFoldersTest, ShellFolderKeysJoinOnTheFirstQuestionThatCanNeedThem)
{
    // The user's documents as the registry names them: what "shell:personal" stood for when the
    // keys were made with the rest of the map.
    wchar_t data[MAX_PATH] = {};
    // RegGetValueW counts in bytes: 260 characters make 520.
    DWORD size = sizeof(data);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           L"Personal", RRF_RT_REG_SZ, nullptr, data, &size),
              ERROR_SUCCESS);
    const std::wstring personal = data;
    // Taken once and used across the rebuilds below, so the test relies on CollectSpecialFolders
    // refilling this same object.
    SpecialFolderMap &map = GetSpecialFolderMap();

    struct Question
    {
        const char *name;
        std::function<bool()> ask;
    };
    // Each entry is asked alone on a freshly built map, so that it must bring in the pending keys
    // by itself and cannot profit from the question before it.
    const std::vector<Question> questions{
        {"IsSpecialFolderName", [] { return IsSpecialFolderName(L"shell:Personal"); }},
        {"IsVirtualLocation", [] { return IsVirtualLocation(L"shell:personal"); }},
        {"GetSpecialFolderIdList",
         [&] {
             Shl::ShellItem item;
             return GetSpecialFolderIdList(L"shell:personal", item) && Rtl::SameText(item.FileSystemPath(), personal);
         }},
        // The longest key a name continues is looked for among all keys.
        {"below the key",
         [&] {
             // The folder does not exist, so the lookup's own result is ignored; what counts is
             // that asking made the keys join.
             Shl::ShellItem item;
             GetSpecialFolderIdList(L"shell:personal\\qz-no-such-folder", item);
             return !map.ShellFoldersPending();
         }},
        {"Find", [&] { return map.Find(L"shell:personal") != nullptr; }},
        {"Items", [&] { return map.Items().count(L"shell:personal") == 1; }},
    };
    for (const Question &q : questions)
    {
        SCOPED_TRACE(q.name);
        // A forced rebuild makes the shell folders pending again, which resets the state for the
        // next question.
        ASSERT_TRUE(CollectSpecialFolders(true, true));
        EXPECT_TRUE(map.ShellFoldersPending());
        // Other names are answered without the shell folders.
        EXPECT_TRUE(IsSpecialFolderName(GetMyComputerName()));
        EXPECT_TRUE(map.ShellFoldersPending());
        EXPECT_TRUE(q.ask());
        // Has to come before the Find below, which would itself add the keys and hide a question
        // that did not.
        EXPECT_FALSE(map.ShellFoldersPending());
        const Shl::ShellItem *item = map.Find(L"shell:personal");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(Rtl::SameText(item->FileSystemPath(), personal)) << U8(item->FileSystemPath());
    }

    // The idle pass's catch-up adds them all at once, and a second call does nothing more.
    ASSERT_TRUE(CollectSpecialFolders(true, true));
    map.CompleteShellFolders();
    // Checked before Items is called, since that call also adds pending keys.
    EXPECT_FALSE(map.ShellFoldersPending());
    const size_t keys = map.Items().size();
    map.CompleteShellFolders();
    EXPECT_EQ(map.Items().size(), keys);
}
