// "favorites.ini" as both programs write and read it: the saved bytes, what loading makes of
// damaged or odd files, the older registry store and the first-run defaults.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>

#include "Common/Paths.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Handles.h"
#include "tests/Folder/FavoritesTestSupport.h"

using namespace FavoritesTest;
using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::WriteBytes;

namespace
{

// Adds nothing to its base; it only gives these tests a suite name of their own. The one test of a
// pure string function further down is a plain TEST, since it needs no file or registry.
class FavoritesFile : public FavoritesFixture
{
};

// Builds an entry in memory; it belongs to no collection until the caller adds it. For a group,
// the group argument is the group's own index, and for a favourite it is the index of the group it
// sits in: Work with 1 is group 1, and Run with 1 is its member.
TFavoritePtr Entry(const std::wstring &caption, const std::wstring &path, TFavoriteType type, int group,
                   const std::wstring &params = {}, bool asAdmin = false)
{
    auto f = std::make_shared<TFavorite>(caption, path, params);
    f->ItemType = type;
    f->GroupIndex = group;
    f->AsAdmin = asAdmin;
    return f;
}

// type|group|caption|path|params|admin of every entry.
std::vector<std::wstring> Described()
{
    // The collection loads when it is first asked for after a Reset, so this call is also what
    // reads the file in most tests. The file has to be in place before it. An entry reads like
    // 0|1|Run|C:\Tools\run.exe|-x "a b"|1.
    std::vector<std::wstring> out;
    for (const TFavoritePtr &f : FolderCollection::GetFavoriteCollection())
        out.push_back(Rtl::Format(L"%d|%d|%s|%s|%s|%d", {int(f->ItemType), f->GroupIndex, f->Caption, f->Path,
                                                         f->Params, f->AsAdmin ? 1 : 0}));
    return out;
}

} // namespace

TEST_F(FavoritesFile, SavedBytesLeaveOutUnsavedKindsAndEmptyKeysAndReadBackEqual)
{
    // A file without entries is not the same as no file: with none, the legacy import or the
    // first-run defaults would fill the collection and the count below would not be 0.
    WriteFavorites("");
    TFavoriteCollection &c = FolderCollection::GetFavoriteCollection();
    ASSERT_EQ(c.Count(), 0);
    c.Add(Entry(L"Work", L"", ftGroup, 1));
    c.Add(Entry(L"Recent", L"C:\\Recent", ftRecentDialog, 0));
    c.Add(Entry(L"Run", L"C:\\Tools\\run.exe", ftFavorite, 1, L"-x \"a b\"", true));
    c.Add(Entry(L"Data", L"C:\\Data", ftFavorite, 0));
    ASSERT_TRUE(FolderCollection::SaveFolderConfiguration());

    // A section's number is the entry's position in the collection, so the unsaved Recent at
    // position 1 leaves a gap: 0, 2, 3. Path is written even when empty, as for the group, while
    // AsAdmin and Params appear just where they are set.
    EXPECT_EQ(ReadBytes(FileName()), kBom +
                                         "[0]\r\nPath=\r\nCaption=Work\r\nItemType=3\r\nGroupIndex=1\r\n\r\n"
                                         "[2]\r\nPath=C:\\Tools\\run.exe\r\nCaption=Run\r\nAsAdmin=1\r\n"
                                         "Params=-x \"a b\"\r\nItemType=0\r\nGroupIndex=1\r\n\r\n"
                                         "[3]\r\nPath=C:\\Data\r\nCaption=Data\r\nItemType=0\r\nGroupIndex=0\r\n\r\n" +
                                         kClosing);
    EXPECT_FALSE(FileExists(FileName() + L".temp"));

    // Drops the collection in memory, so that the next access reads the file. Without it the
    // comparison would see the entries added above, Recent among them.
    FolderCollectionTesting::Reset();
    EXPECT_EQ(Described(), (std::vector<std::wstring>{L"3|1|Work|||0", L"0|1|Run|C:\\Tools\\run.exe|-x \"a b\"|1",
                                                      L"0|0|Data|C:\\Data||0"}));
}

TEST_F(FavoritesFile, SavedValuesLoseControlCharactersAndTrailingBlanksButKeepLeadingOnes)
{
    WriteFavorites("");
    TFavoriteCollection &c = FolderCollection::GetFavoriteCollection();
    // The caption loses 0x01 and the tab, then the blanks left at its end, which gives "  Pad"
    // with both leading blanks. The parameters are nothing but blanks and end up empty.
    c.Add(Entry(L"  Pad\x01 \t ", L"C:\\A b  ", ftFavorite, 0, L"   "));
    // A line break kept in the parameters would end the value's line in the file, so it has to go.
    // The tab inside the path is dropped without a blank in its place: Tabhere.
    c.Add(Entry(L"M\u00fcller \u2713", L"C:\\Tab\there", ftFavorite, 0, L" -x\r\n"));
    ASSERT_TRUE(FolderCollection::SaveFolderConfiguration());

    // "Params=" stands in section 0 although its value is empty, because three blanks were there
    // before trimming; a value that is empty from the start gets no key, as in section 1 of no
    // other test but the first one's Data entry. Text is stored as UTF-8, so U+00FC becomes C3 BC.
    EXPECT_EQ(ReadBytes(FileName()), kBom +
                                         "[0]\r\nPath=C:\\A b\r\nCaption=  Pad\r\nParams=\r\nItemType=0\r\n"
                                         "GroupIndex=0\r\n\r\n"
                                         "[1]\r\nPath=C:\\Tabhere\r\nCaption=M\xC3\xBCller \xE2\x9C\x93\r\n"
                                         "Params= -x\r\nItemType=0\r\nGroupIndex=0\r\n\r\n" +
                                         kClosing);
}

TEST_F(FavoritesFile, LoadingTakesWhatIsSoundAndMendsTheRest)
{
    struct Case
    {
        const char *name;
        std::string sections;
        std::vector<std::wstring> want;
        // Text the log must contain after loading. Null means the log is not checked, not that it
        // has to stay empty.
        const wchar_t *logged;
    };
    // With group indexes 1, 1 and 2, Second becomes 3 and not 2, because Third further down
    // already claims 2; the free index must be sought among the later groups too. M keeps index 1
    // and so belongs to First. In the NUL case the length 47 is given because the literal would
    // otherwise end at its NUL, and the literal is split before B so that B is not read as part of
    // the hex escape. 0x7F is not among the dropped characters.
    const Case cases[] = {
        {"sections that are no number or -1 are skipped",
         "[abc]\r\nPath=C:\\A\r\nCaption=A\r\n\r\n[-1]\r\nPath=C:\\B\r\nCaption=B\r\n\r\n[7]\r\nPath=C:\\C\r\n"
         "Caption=C\r\n\r\n",
         {L"0|0|C|C:\\C||0"},
         nullptr},
        {"an entry without caption and path is skipped",
         "[0]\r\nPath=\r\nCaption=\r\nItemType=0\r\n\r\n[1]\r\nCaption=Only caption\r\n\r\n",
         {L"0|0|Only caption|||0"},
         L"Empty entry"},
        {"item types other than favourite and group are favourites",
         "[0]\r\nPath=C:\\1\r\nCaption=1\r\nItemType=1\r\n\r\n[1]\r\nPath=C:\\2\r\nCaption=2\r\nItemType=2\r\n\r\n"
         "[2]\r\nPath=C:\\4\r\nCaption=4\r\nItemType=4\r\n\r\n[3]\r\nPath=C:\\8\r\nCaption=8\r\nItemType=8\r\n\r\n"
         "[4]\r\nPath=C:\\99\r\nCaption=99\r\nItemType=99\r\n\r\n[5]\r\nPath=C:\\m\r\nCaption=m\r\nItemType=-5\r\n\r\n"
         "[6]\r\nPath=C:\\abc\r\nCaption=abc\r\nItemType=abc\r\n\r\n[7]\r\nCaption=G\r\nItemType=3\r\nGroupIndex="
         "4\r\n\r\n",
         {L"0|0|1|C:\\1||0", L"0|0|2|C:\\2||0", L"0|0|4|C:\\4||0", L"0|0|8|C:\\8||0", L"0|0|99|C:\\99||0",
          L"0|0|m|C:\\m||0", L"0|0|abc|C:\\abc||0", L"3|4|G|||0"},
         L"Wrong ItemType"},
        {"a group index that names no group becomes 0",
         "[0]\r\nCaption=G\r\nItemType=3\r\nGroupIndex=2\r\n\r\n[1]\r\nPath=C:\\In\r\nCaption=In\r\nGroupIndex="
         "2\r\n\r\n"
         "[2]\r\nPath=C:\\Lost\r\nCaption=Lost\r\nGroupIndex=5\r\n\r\n",
         {L"3|2|G|||0", L"0|2|In|C:\\In||0", L"0|0|Lost|C:\\Lost||0"},
         L"Group not found"},
        {"a second group with a used index gets the next free one, members stay with the first",
         "[0]\r\nCaption=First\r\nItemType=3\r\nGroupIndex=1\r\n\r\n[1]\r\nCaption=Second\r\nItemType=3\r\n"
         "GroupIndex=1\r\n\r\n[2]\r\nCaption=Third\r\nItemType=3\r\nGroupIndex=2\r\n\r\n[3]\r\nPath=C:\\M\r\n"
         "Caption=M\r\nGroupIndex=1\r\n\r\n",
         {L"3|1|First|||0", L"3|3|Second|||0", L"3|2|Third|||0", L"0|1|M|C:\\M||0"},
         L"Group index taken"},
        {"control characters and NULs are dropped",
         std::string("[0]\r\nPath=C:\\A\x01\x1f"
                     "B\r\nCaption=X\tY\x7fZ\r\nParams=-p\0q\r\n\r\n",
                     47),
         {L"0|0|XY\x7fZ|C:\\AB|-pq|0"},
         nullptr},
        {"flags and parameters are read",
         "[0]\r\nPath=C:\\P.exe\r\nCaption=P\r\nAsAdmin=1\r\nParams=/a\r\n\r\n",
         {L"0|0|P|C:\\P.exe|/a|1"},
         nullptr},
    };
    for (const Case &c : cases)
    {
        // The reset makes the next read come from this case's file instead of the entries of the
        // case before.
        FolderCollectionTesting::Reset();
        WriteFavorites(c.sections);
        EXPECT_EQ(Described(), c.want) << c.name;
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        }
    }
}

TEST_F(FavoritesFile, LineEndsAndByteOrderMarkDoNotMatter)
{
    // The closing section is written with bare line feeds too, so it must be recognised in that
    // form; otherwise the file would count as cut off.
    const std::string body = "[0]\nPath=C:\\A\nCaption=A\n\n[IntegrityCheckingSignature]\nFinish=Success\n\n";
    for (const std::string &bytes : {body, kBom + body})
    {
        FolderCollectionTesting::Reset();
        WriteBytes(FileName(), bytes);
        EXPECT_EQ(Described(), std::vector<std::wstring>{L"0|0|A|C:\\A||0"});
    }
}

TEST_F(FavoritesFile, TenThousandSectionsAndLongPathsLoad)
{
    std::string sections;
    const std::string longPath = "C:\\" + std::string(5000, 'p');
    // Entry 5 gets a path of 3 + 5000 = 5003 characters, far beyond MAX_PATH, to show that no
    // fixed buffer cuts it.
    for (int i = 0; i < 10000; ++i)
        sections += "[" + std::to_string(i) + "]\r\nPath=" + (i == 5 ? longPath : "C:\\F" + std::to_string(i)) +
                    "\r\nCaption=F" + std::to_string(i) + "\r\nItemType=0\r\nGroupIndex=0\r\n\r\n";
    WriteFavorites(sections);
    TFavoriteCollection &c = FolderCollection::GetFavoriteCollection();
    // Stops the test here on a short load, before the entry at 9999 is accessed.
    ASSERT_EQ(c.Count(), 10000);
    EXPECT_EQ(c[9999]->Caption, L"F9999");
    EXPECT_EQ(c[5]->Path.size(), 5003u);

    // And they save back whole.
    ASSERT_TRUE(FolderCollection::SaveFolderConfiguration());
    FolderCollectionTesting::Reset();
    EXPECT_EQ(FolderCollection::GetFavoriteCollection().Count(), 10000);
    EXPECT_EQ(FolderCollection::GetFavoriteCollection()[5]->Path.size(), 5003u);
}

TEST_F(FavoritesFile, AFileWithoutClosingSectionIsTakenFromItsPreviousCopy)
{
    // The entry itself is complete and readable; just the closing section is absent. That alone
    // must make the loader turn to ".prev", and the result is that copy's content, not a mix of
    // both.
    WriteBytes(FileName(), kBom + "[0]\r\nPath=C:\\Cut\r\nCaption=Cut\r\n");
    WriteBytes(FileName() + L".prev", kBom + "[0]\r\nPath=C:\\Whole\r\nCaption=Whole\r\n\r\n" + kClosing);
    EXPECT_EQ(Described(), std::vector<std::wstring>{L"0|0|Whole|C:\\Whole||0"});
}

// One byte of another encoding (an editor's Latin-1) hides no entry: the bytes that are no UTF-8 read as
// U+FFFD, the original stays aside as ".bad", and the file under the name holds every entry again, for
// the other program's next read and for the next save.
TEST_F(FavoritesFile, AFileThatIsNoUtf8KeepsEveryEntryAndTheOriginalStaysAside)
{
    // 0xE9 starts a three-byte sequence in UTF-8, but a line end follows it, so it is invalid. It
    // must become a single U+FFFD without swallowing the line end, or the next key would be lost.
    const std::string bad = kBom + "[0]\r\nPath=C:\\Caf\xE9\r\nCaption=Caf\xE9\r\nItemType=0\r\nGroupIndex=0\r\n\r\n" +
                            "[1]\r\nPath=C:\\Data\r\nCaption=Data\r\nItemType=0\r\nGroupIndex=0\r\n\r\n" + kClosing;
    const std::vector<std::wstring> read{L"0|0|Caf\uFFFD|C:\\Caf\uFFFD||0", L"0|0|Data|C:\\Data||0"};
    struct Case
    {
        const char *name;
        // Whether an intact ".prev" lies beside the file. It must not be used here: unlike a
        // missing closing section, a wrong byte is mended in place, and Old must not show up.
        bool previousCopy;
    } cases[] = {{"alone", false}, {"with an older copy", true}};
    for (const Case &c : cases)
    {
        FolderCollectionTesting::Reset();
        // A ".bad" left by the first case holds the same bytes, so the check below would pass even
        // if this case had put nothing aside.
        DeleteFileW((FileName() + L".bad").c_str());
        DeleteFileW((FileName() + L".prev").c_str());
        WriteBytes(FileName(), bad);
        if (c.previousCopy)
            WriteBytes(FileName() + L".prev", kBom + "[0]\r\nPath=C:\\Old\r\nCaption=Old\r\n\r\n" + kClosing);
        EXPECT_EQ(Described(), read) << c.name;
        EXPECT_EQ(ReadBytes(FileName() + L".bad"), bad) << c.name;
        // Put back as UTF-8: another reader (the other program) finds every entry too.
        FolderCollectionTesting::Reset();
        EXPECT_EQ(Described(), read) << c.name;
        // U+FFFD is stored as EF BF BD, so a remaining E9 could only be the original byte.
        EXPECT_EQ(ReadBytes(FileName()).find('\xE9'), std::string::npos) << c.name;

        const std::wstring folder = Folder(L"New");
        // Adding saves the file by itself, which the reset and the second read below rely on. This
        // save must leave the ".bad" copy as it was.
        EXPECT_TRUE(FolderCollection::AddToFavorites(folder, -1, L"New", L"", 0, false)) << c.name;
        FolderCollectionTesting::Reset();
        EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\Caf\uFFFD", L"C:\\Data", folder})) << c.name;
        EXPECT_EQ(ReadBytes(FileName() + L".bad"), bad) << c.name;
    }
}

TEST_F(FavoritesFile, AHeldFileLeavesTheCollectionEmptyAndRefusesChangesUntilItIsFree)
{
    WriteFavorites("[0]\r\nPath=C:\\Mine\r\nCaption=Mine\r\n\r\n");
    const std::string before = ReadBytes(FileName());
    // Share mode 0 makes other attempts to open the file fail for as long as this handle is open.
    Rtl::UniqueHandle held(
        CreateFileW(FileName().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);

    // A file that cannot be read is not treated as missing: no defaults are filled in.
    EXPECT_EQ(FolderCollection::GetFavoriteCollection().Count(), 0);
    const std::wstring folder = Folder(L"Added");
    // Saving now would replace Mine with a list holding just the new entry, so the change has to
    // fail.
    EXPECT_FALSE(FolderCollection::AddToFavorites(folder, -1, L"Added", L"", 0, false));
    EXPECT_TRUE(log.Contains(L"change refused"));
    // The handle must be closed before the bytes are compared, because reading the file here would
    // fail as well.
    held.Reset();
    EXPECT_EQ(ReadBytes(FileName()), before);
    EXPECT_FALSE(FileExists(FileName() + L".temp"));

    // Free again: the change reads the file first and keeps what it held.
    EXPECT_TRUE(FolderCollection::AddToFavorites(folder, -1, L"Added", L"", 0, false));
    // Checked twice: first the collection in memory, then, after the reset, what reached the file.
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\Mine", folder}));
    FolderCollectionTesting::Reset();
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\Mine", folder}));
}

TEST_F(FavoritesFile, TheLegacyStoreIsImportedOnceWithItsGroups)
{
    // Named alike in length and in alphabetical order, so that the registry lists them in this order
    // whether it keeps the order of writing or sorts the names.
    key.Set(L"Path", L"C:\\Temp$1", REG_SZ, L"Temp$1", 14);
    // A name starting with "Submenu" makes a group, with its caption in the data. Otherwise the
    // name holds the path and the data the caption. A name ending in $2 goes into the group before
    // it, one ending in $1 stays at the top level. The last argument is the size in bytes with the
    // ending null: 7 characters of 2 bytes are 14.
    key.Set(L"Path", L"SubmenuA1", REG_SZ, L"Work$1", 14);
    key.Set(L"Path", L"T:\\Work$2", REG_SZ, L"Work folder$2", 28);

    EXPECT_EQ(Described(),
              (std::vector<std::wstring>{L"0|0|Temp|C:\\Temp||0", L"3|1|Work|||0", L"0|1|Work folder|T:\\Work||0"}));
    EXPECT_TRUE(FileExists(FileName()));
    // Read once: the file is what counts from now on.
    key.Set(L"Path", L"U:\\Late$1", REG_SZ, L"Later$1", 16);
    // After the reset the file exists, so the value just added to the registry must not be picked
    // up and the count stays 3.
    FolderCollectionTesting::Reset();
    EXPECT_EQ(FolderCollection::GetFavoriteCollection().Count(), 3);
}

TEST_F(FavoritesFile, LegacyValuesConvertInTheirOrder)
{
    struct Case
    {
        const char *name;
        // Parallel lists: values[i] is the data of the registry value called names[i].
        std::vector<std::wstring> names, values;
        // Expected both as the return value and as the existence of the file, since a conversion
        // that yields nothing must not create one.
        bool written;
        std::vector<std::wstring> want;
    };
    // Empty is followed by a top-level entry and Last by nothing, so neither has a member and both
    // are dropped. The quoted path loses its quotes and its trailing backslash: E:\Quoted.
    const Case cases[] = {
        {"a group, its member and a top-level entry",
         {L"Submenu1", L"D:\\Work$2", L"C:\\Temp$1"},
         {L"Work$1", L"Work folder$2", L"Temp$1"},
         true,
         {L"3|1|Work|||0", L"0|1|Work folder|D:\\Work||0", L"0|0|Temp|C:\\Temp||0"}},
        {"a group not followed by a member, and one standing last, are dropped",
         {L"Submenu1", L"C:\\Top$1", L"\"E:\\Quoted\\\"$1", L"Submenu2"},
         {L"Empty$1", L"Top$1", L"Quoted$3", L"Last$1"},
         true,
         {L"0|0|Top|C:\\Top||0", L"0|0|Quoted|E:\\Quoted||0"}},
        {"groups alone import nothing", {L"Submenu1", L"Submenu2"}, {L"A$1", L"B$1"}, false, {}},
    };
    for (const Case &c : cases)
    {
        FolderCollectionTesting::Reset();
        // Without this the file of the case before would still be there, and the last case, which
        // expects none, would fail.
        DeleteFileW(FileName().c_str());
        DeleteFileW((FileName() + L".prev").c_str());
        EXPECT_EQ(FolderCollection::ConvertLegacyFavorites(c.names, c.values), c.written) << c.name;
        EXPECT_EQ(FileExists(FileName()), c.written) << c.name;
        // With no file, reading the collection would go on to other sources such as the first-run
        // defaults, so there is nothing to compare then.
        if (c.written)
        {
            EXPECT_EQ(Described(), c.want) << c.name;
        }
    }
}

TEST(FavoritesLegacyValue, SplitsAtTheLastDollar)
{
    // "Ends$" has nothing after the dollar and stays whole, while "Word$x" is cut at the dollar
    // although x is no number; both give 0. With two dollars the last one counts: a$b$2 gives 2
    // and a$b.
    struct Case
    {
        const wchar_t *text;
        int n;
        const wchar_t *rest;
    } cases[] = {{L"Work$1", 1, L"Work"}, {L"a$b$2", 2, L"a$b"},   {L"NoNumber", 0, L"NoNumber"},
                 {L"Ends$", 0, L"Ends$"}, {L"Word$x", 0, L"Word"}, {L"", 0, L""}};
    for (const Case &c : cases)
    {
        // Starts at a value no case expects, so that a 0 shows the function has set it.
        int n = -1;
        std::wstring rest;
        FolderCollection::SplitLegacyValue(c.text, n, rest);
        EXPECT_EQ(n, c.n) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST_F(FavoritesFile, FirstRunDefaultsComeInTheirOrderAndAreSaved)
{
    // Groups alone in the legacy store import nothing: the defaults follow.
    key.Set(L"Path", L"Submenu1", REG_SZ, L"Alone$1", 16);
    const std::vector<std::wstring> paths = Paths();

    // The path pointer starts as null and is freed whether or not the call succeeds; CoTaskMemFree
    // accepts null. A folder the shell cannot give comes back as an empty string.
    auto known = [](REFKNOWNFOLDERID id) {
        PWSTR path = nullptr;
        std::wstring out;
        if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
            out = path;
        CoTaskMemFree(path);
        return out;
    };
    std::vector<std::wstring> want = {known(FOLDERID_Desktop),  known(FOLDERID_Downloads), known(FOLDERID_Documents),
                                      known(FOLDERID_Pictures), known(FOLDERID_Music),     known(FOLDERID_Videos)};
    // Room for the six shell folders, the computer folder and the two programs. This also keeps
    // the indexing in the loop below within range.
    ASSERT_GE(paths.size(), want.size() + 3);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(Rtl::SameText(paths[i], want[i])) << i << ": " << Rtl::ToUtf8(paths[i]);
    const std::vector<std::wstring> captions = Captions();
    // After the shell folders at most the recycle bin (where the shell gives it a folder path), then
    // the computer folder, the drives, and the two programs.
    const size_t computer = std::find(paths.begin(), paths.end(), L"") - paths.begin();
    // The computer folder is found as the first entry with an empty path: position 6, or 7 with
    // the recycle bin before it. If there is none, the position equals the list's size, at least
    // 9, and the test stops here before it is used as an index.
    ASSERT_LE(computer, want.size() + 1);
    EXPECT_EQ(captions[computer], GetMyComputerName());
    std::vector<std::wstring> drives;
    wchar_t roots[512] = {};
    GetLogicalDriveStringsW(511, roots);
    // The buffer holds the roots one after another, each ended by a null, with an empty string
    // after the last. Two characters are taken from each, so "C:\" becomes "C:". Removable drives
    // are left out of the expected list.
    for (const wchar_t *root = roots; *root; root += wcslen(root) + 1)
        if (UINT type = GetDriveTypeW(root); type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_CDROM)
            drives.emplace_back(root, 2);
    // With no recycle bin and two drives this is 6 + 1 + 2 + 2 = 11. It must hold before the next
    // check cuts the drives out of the middle.
    ASSERT_EQ(paths.size(), computer + 1 + drives.size() + 2);
    EXPECT_EQ(std::vector<std::wstring>(paths.begin() + computer + 1, paths.end() - 2), drives);
    EXPECT_EQ(paths[paths.size() - 2], XFile::GetWindowsPath() + L"notepad.exe");
    EXPECT_EQ(captions[paths.size() - 2], L"Notepad");
    EXPECT_EQ(paths.back(), XFile::GetWindowsPath() + L"System32\\calc.exe");
    EXPECT_EQ(captions.back(), L"Calculator");

    // Reading again from the file must give the same paths in the same order, which shows that the
    // defaults were saved and not just built in memory.
    FolderCollectionTesting::Reset();
    EXPECT_EQ(Paths(), paths);
}

TEST_F(FavoritesFile, FirstRunTakesTheLinksThatPointSomewhere)
{
    const std::wstring target = Folder(L"Linked");
    CreateDirectoryW(LinksFolder.c_str(), nullptr);
    ASSERT_TRUE(XFile::CreateShortcut(target, L"My link", LinksFolder, L"", L"", 2, -1));
    // Nothing is created under this name, so the link is valid as a file but its target does not
    // exist.
    ASSERT_TRUE(XFile::CreateShortcut(dir.File(L"Nowhere"), L"Dead link", LinksFolder, L"", L"", 2, -1));
    const std::vector<std::wstring> paths = Paths();
    // The entry is searched for rather than expected at a fixed position, which depends on the
    // machine's folders and drives.
    const auto linked = std::find(paths.begin(), paths.end(), target);
    ASSERT_NE(linked, paths.end());
    // Captions and paths run in the same order, so the position found in one serves for the other.
    // The caption is the link's name, not that of the folder it points to.
    EXPECT_EQ(Captions()[linked - paths.begin()], L"My link");
    EXPECT_EQ(std::find(paths.begin(), paths.end(), dir.File(L"Nowhere")), paths.end());
}
