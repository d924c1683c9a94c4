// The favourites as the menus change them: adding, moving, groups, removal, entries held by what
// shows them, the answers about existence, and changes made by the other program in between.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "Folder/Ui/Favorites.h"
#include "tests/Folder/FavoritesTestSupport.h"

using namespace FavoritesTest;
using namespace FolderCollection;
using TestSupport::ReadBytes;

namespace
{

// Drives the favourites collection through the functions behind the menus and checks both the
// entries in memory and the bytes of "favorites.ini". Each test starts from a complete file
// without sections, already loaded, and then changes it through the collection or, as the other
// program would, by replacing the file. Where a test must prove that a change was saved, it
// forgets the collection with Reset, so that the next access reads the file again. The remaining
// tests cover the remembered answers about folders, the menu services and the change event.
class FavoritesModel : public FavoritesFixture
{
  protected:
    void SetUp() override
    {
        // Must come first: it points the configuration folder at the test's own directory, and the
        // count below would otherwise load favourites from elsewhere.
        FavoritesFixture::SetUp();
        // An existing, empty file: no first-run defaults.
        WriteFavorites("");
        ASSERT_EQ(GetFavoriteCollection().Count(), 0);
    }
    // The other program saves: the file is replaced as its save replaces it.
    void OtherProgramWrites(const std::string &sections)
    {
        // The temporary file lies beside the target, so the move stays on one volume and is a
        // plain rename. MoveFileExW is not given the flag that allows copying to another volume.
        const std::wstring temp = FileName() + L".other";
        TestSupport::WriteBytes(temp, kBom + sections + kClosing);
        // An ASSERT in a helper leaves only the helper; the calling test goes on and is reported
        // as failed.
        ASSERT_TRUE(MoveFileExW(temp.c_str(), FileName().c_str(), MOVEFILE_REPLACE_EXISTING));
    }
    static std::string Section(int index, const std::wstring &path, const std::wstring &caption, int type = 0,
                               int group = 0)
    {
        // Section(1, L"", L"Group", 3, 1) gives "[1]", "Path=", "Caption=Group", "ItemType=3",
        // "GroupIndex=1" and an empty line. Callers number the sections from 0 upwards, in the
        // order the entries should have.
        return "[" + std::to_string(index) + "]\r\nPath=" + Rtl::ToUtf8(path) + "\r\nCaption=" + Rtl::ToUtf8(caption) +
               "\r\nItemType=" + std::to_string(type) + "\r\nGroupIndex=" + std::to_string(group) + "\r\n\r\n";
    }
};

} // namespace

TEST_F(FavoritesModel, AnExistingPathIsNotAddedTwiceButMovedToAGivenIndex)
{
    const std::wstring temp = Folder(L"Temp");
    for (const wchar_t *name : {L"A", L"B", L"C", L"D"})
        ASSERT_TRUE(AddToFavorites(Folder(name), -1, L"", L"", 0, false));
    // Neither this add nor the later ones pass the folder's own spelling, yet the caption expected
    // at the end is "Temp", as the folder is written on disk.
    ASSERT_TRUE(AddToFavorites(Rtl::LowerCase(temp), -1, L"", L"", 0, false));

    // Index -1 names no place, so a path that differs only in case is refused and the count stays
    // at five: A to D and Temp.
    EXPECT_FALSE(AddToFavorites(Rtl::UpperCase(temp), -1, L"", L"", 0, false));
    EXPECT_TRUE(log.Contains(L"Already exists"));
    EXPECT_EQ(GetFavoriteCollection().Count(), 5);

    // With a place given, the same duplicate counts as a move: Temp goes from index 4 to index 1,
    // between A and B, and no sixth entry appears.
    EXPECT_TRUE(AddToFavorites(Rtl::UpperCase(temp), 1, L"", L"", 0, false));
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"Temp", L"B", L"C", L"D"}));
}

TEST_F(FavoritesModel, EqualCaptionsAreNumbered)
{
    // Three different paths with the same last part. The caption is passed empty, so it is taken
    // from that part, and the second one gets the number 2.
    for (const wchar_t *parent : {L"one", L"two", L"three"})
        ASSERT_TRUE(AddToFavorites(Folder(std::wstring(parent) + L"\\Same"), -1, L"", L"", 0, false));
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Same", L"Same (2)", L"Same (3)"}));
}

TEST_F(FavoritesModel, MovingTakesTheTargetsPlace)
{
    struct Case
    {
        int from, newIndex;
        const wchar_t *want;
    } cases[] = {{0, 1, L"BCAD"}, {3, 1, L"ADBC"}, {1, -1, L"ACDB"}, {1, 9, L"ACDB"}, {0, 3, L"BCDA"}};
    const std::wstring names = L"ABCD";
    for (const Case &c : cases)
    {
        // Without this the collection of the case before would still be loaded, with its order
        // already changed, and c.from would pick the wrong letter.
        FolderCollectionTesting::Reset();
        std::string sections;
        for (int i = 0; i < 4; ++i)
            sections += Section(i, L"C:\\" + names.substr(i, 1), names.substr(i, 1));
        WriteFavorites(sections);
        ASSERT_TRUE(MoveFavorite(GetFavoriteCollection()[c.from], c.newIndex));
        std::wstring order;
        for (const std::wstring &caption : Captions())
            order += caption;
        EXPECT_EQ(order, c.want) << c.from << " -> " << c.newIndex;
    }
}

TEST_F(FavoritesModel, GroupsKeepTheirMembersAndGoWhenEmptyOrRemoved)
{
    TFavoritePtr work = CreateFavoriteGroup(L"Work");
    TFavoritePtr play = CreateFavoriteGroup(L"Play");
    EXPECT_EQ(work->GroupIndex, 1);
    EXPECT_EQ(play->GroupIndex, 2);
    // The fifth argument is the group index, so W1 and W2 become members of "Work" at once. P1 is
    // added with 0, outside the groups, and joins "Play" in a separate step.
    ASSERT_TRUE(AddToFavorites(Folder(L"W1"), -1, L"", L"", 1, false));
    ASSERT_TRUE(AddToFavorites(Folder(L"W2"), -1, L"", L"", 1, false));
    ASSERT_TRUE(AddToFavorites(Folder(L"P1"), -1, L"", L"", 0, false));
    // The qualifier is needed: a global FindFavoriteByPath returning a plain pointer is visible
    // too. This one returns the shared pointer that the group functions are given.
    TFavoritePtr p1 = FolderCollection::FindFavoriteByPath(Folder(L"P1"));
    AddItemToFavoriteGroup(p1, play);
    EXPECT_EQ(p1->GroupIndex, 2);
    // A group cannot become a member of another group: the call is logged and "Play" keeps its own
    // index 2.
    AddItemToFavoriteGroup(play, work);
    EXPECT_TRUE(log.Contains(L"Already group"));
    EXPECT_EQ(play->GroupIndex, 2);

    // The last member leaving takes its group along.
    RemoveItemFromFavoriteGroup(p1);
    EXPECT_EQ(p1->GroupIndex, 0);
    EXPECT_EQ(FindFavoriteGroup(2), nullptr);

    // Removing the group shows its members at the top level.
    ASSERT_TRUE(RemoveFromFavorites(work));
    EXPECT_EQ(GetFavoriteGroups().size(), 0u);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"W1", L"W2", L"P1"}));
    for (const TFavoritePtr &f : GetFavoriteCollection())
        EXPECT_EQ(f->GroupIndex, 0) << Rtl::ToUtf8(f->Caption);

    // A grouped favourite removed last removes the group too.
    TFavoritePtr solo = CreateFavoriteGroup(L"Solo");
    AddItemToFavoriteGroup(FolderCollection::FindFavoriteByPath(Folder(L"W1")), solo);
    ASSERT_TRUE(RemoveFromFavorites(FolderCollection::FindFavoriteByPath(Folder(L"W1"))));
    EXPECT_EQ(GetFavoriteGroups().size(), 0u);

    // Reads everything back from the file, which shows that the removals were saved and not only
    // made in memory.
    FolderCollectionTesting::Reset();
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"W2", L"P1"}));
}

TEST_F(FavoritesModel, MisusedGroupRoutinesChangeNothing)
{
    ASSERT_TRUE(AddToFavorites(Folder(L"Top"), -1, L"", L"", 0, false));
    const std::string before = ReadBytes(FileName());
    TFavoritePtr top = FolderCollection::FindFavoriteByPath(Folder(L"Top"));
    // Three misuses in a row: no entry, an entry that is not a group, and an entry that is in no
    // group. They may log, but the file must stay the same byte for byte.
    CheckToRemoveFavoriteGroup(nullptr);
    CheckToRemoveFavoriteGroup(top);
    RemoveItemFromFavoriteGroup(top);
    EXPECT_TRUE(log.Contains(L"not Assigned(Item)"));
    EXPECT_TRUE(log.Contains(L"GroupIndex = 0"));
    EXPECT_EQ(ReadBytes(FileName()), before);
    EXPECT_EQ(GetFavoriteCollection().Count(), 1);
}

TEST_F(FavoritesModel, AnEntryHeldByItsViewOutlivesAReloadAndARemoval)
{
    const std::wstring kept = Folder(L"Kept");
    ASSERT_TRUE(AddToFavorites(kept, -1, L"Kept", L"", 0, false));
    TFavoritePtr shown = FolderCollection::FindFavoriteByPath(kept);
    // Used only as an address to compare. While "shown" owns the entry, the reload cannot place a
    // new entry at the same address, so the -1 below does prove that the collection holds another
    // object.
    TFavorite *raw = shown.get();

    OtherProgramWrites(Section(0, Folder(L"Other"), L"Other") + Section(1, kept, L"Kept"));
    FolderCollection::ReloadFavorites();
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Other", L"Kept"}));
    EXPECT_EQ(GetFavoriteCollection().IndexOf(raw), -1);
    EXPECT_EQ(shown->Caption, L"Kept");

    // The entry the view holds came from the collection before: the removal finds it by its path.
    ASSERT_TRUE(RemoveFromFavorites(shown));
    EXPECT_EQ(Captions(), std::vector<std::wstring>{L"Other"});
    EXPECT_EQ(shown->Path, kept);
    // The view is the last owner, so neither the reload nor the removal left a reference behind in
    // the collection.
    EXPECT_EQ(shown.use_count(), 1);
}

TEST_F(FavoritesModel, AReloadOfAnUnchangedFileKeepsTheEntries)
{
    ASSERT_TRUE(AddToFavorites(Folder(L"Same"), -1, L"", L"", 0, false));
    TFavorite *before = GetFavoriteCollection()[0].get();
    FolderCollection::ReloadFavorites();
    // Compares addresses, not captions: an unchanged file must not lead to new entries, since
    // views may be holding the present ones.
    EXPECT_EQ(GetFavoriteCollection()[0].get(), before);
}

TEST_F(FavoritesModel, AChangeStartsFromWhatTheOtherProgramSaved)
{
    ASSERT_TRUE(AddToFavorites(Folder(L"Mine"), -1, L"Mine", L"", 0, false));
    // Saved by the other program; its notice has not come yet.
    OtherProgramWrites(Section(0, Folder(L"Mine"), L"Mine") + Section(1, Folder(L"Theirs"), L"Theirs") +
                       Section(2, L"", L"Group", 3, 1));
    // No reload comes before this add. "Theirs" and "Group" still have to be in the result, so the
    // add must take in the saved file before it appends "Later" and writes.
    ASSERT_TRUE(AddToFavorites(Folder(L"Later"), -1, L"Later", L"", 0, false));
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Mine", L"Theirs", L"Group", L"Later"}));

    // "Mine" is gone and the group moves from section 2 to section 1, but its GroupIndex stays 1.
    // Position is therefore no way to recognise a group.
    OtherProgramWrites(Section(0, Folder(L"Theirs"), L"Theirs") + Section(1, L"", L"Group", 3, 1) +
                       Section(2, Folder(L"Later"), L"Later"));
    // A group is found again by its index.
    TFavoritePtr group = FindFavoriteGroup(1);
    AddItemToFavoriteGroup(FolderCollection::FindFavoriteByPath(Folder(L"Theirs")), group);
    FolderCollectionTesting::Reset();
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Theirs", L"Group", L"Later"}));
    EXPECT_EQ(FolderCollection::FindFavoriteByPath(Folder(L"Theirs"))->GroupIndex, 1);
}

TEST_F(FavoritesModel, ForcedQuestionsAskAgain)
{
    const std::wstring folder = Folder(L"Gone soon");
    TFavorite f(L"F", folder, L"");
    EXPECT_TRUE(f.IsFolder(false));
    EXPECT_TRUE(f.IsExists(false));
    ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
    // The folder is already deleted, but an unforced question returns the answer remembered from
    // before.
    EXPECT_TRUE(f.IsFolder(false));
    EXPECT_TRUE(f.IsExists(false));
    EXPECT_FALSE(f.IsFolder(true));
    EXPECT_FALSE(f.IsExists(true));
    // The forced question also replaced the remembered answer, so the unforced one now says no as
    // well.
    EXPECT_FALSE(f.IsExists(false));

    TFavorite group(L"G", L"", L"");
    group.ItemType = ftGroup;
    EXPECT_FALSE(group.IsExists(true));
    // An empty path that does not belong to a group counts as a folder.
    TFavorite computer(L"Computer", L"", L"");
    EXPECT_TRUE(computer.IsFolder(false));
}

TEST_F(FavoritesModel, ASleepingDiskIsNotAskedButGuessedFromTheName)
{
    // Reports every disk as asleep, so the answers for D: do not depend on whether this machine
    // has such a drive.
    FolderCollectionTesting::SetDiskSleep([](const std::wstring &) { return true; });
    TFavorite archive(L"Archive", L"D:\\Archive", L"");
    TFavorite notes(L"Notes", L"D:\\notes.txt", L"");
    // The guess goes by the extension: "Archive" has none and passes for a folder, "notes.txt"
    // passes for a file. Existence is assumed for both.
    EXPECT_TRUE(archive.IsFolder(false));
    EXPECT_FALSE(notes.IsFolder(false));
    EXPECT_TRUE(archive.IsExists(false));
    EXPECT_TRUE(notes.IsExists(false));

    // Once asked while awake, the answer is remembered for the sleeping disk.
    const std::wstring folder = Folder(L"Known.folder");
    FolderCollectionTesting::SetDiskSleep(nullptr);
    EXPECT_TRUE(TFavorite(L"K", folder, L"").IsFolder(false));
    FolderCollectionTesting::SetDiskSleep([](const std::wstring &) { return true; });
    EXPECT_TRUE(TFavorite(L"K", folder, L"").IsFolder(false));
}

TEST_F(FavoritesModel, ChangesThroughTheMenuServicesReachTheFile)
{
    const std::wstring folder = Folder(L"Menu");
    POINT point{};
    // The editor confirmed as it was filled.
    FolderEditorTesting::SetFavoriteHook([](TFavorite &, const std::wstring &) { return true; });
    EXPECT_TRUE(ShowAddToFavorites(folder, point, -1, L"", L"", nullptr));
    TFavorite *found = ::FindFavoriteByPath(folder);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Caption, L"Menu");
    EXPECT_NE(ReadBytes(FileName()).find("Caption=Menu"), std::string::npos);

    ::RemoveFromFavorites(found);
    EXPECT_EQ(::FindFavoriteByPath(folder), nullptr);
    EXPECT_EQ(ReadBytes(FileName()).find("Caption=Menu"), std::string::npos);
}

// The lists follow the collection through its change event: each change that touched the collection,
// and each reload that read the other program's changes, raises it once; a refused change does not.
TEST_F(FavoritesModel, EveryChangeOfTheCollectionIsAnnouncedOnce)
{
    int raised = 0;
    // The handler refers to the local "raised", so it has to be unsubscribed before the test ends.
    // A failing ASSERT in a step leaves only that step's lambda, and the loop still reaches the
    // Unsubscribe.
    const TChangeEvent::Token token = FolderCollection::OnChanged().Subscribe([&] { ++raised; });
    struct Step
    {
        const char *name;
        std::function<void()> run;
        // The steps build on each other and must keep their order: "join" needs A and group 1 from
        // earlier steps, "remove" needs the entry that the other program saved.
        int raises;
    } steps[] = {
        {"add", [&] { ASSERT_TRUE(AddToFavorites(Folder(L"A"), -1, L"", L"", 0, false)); }, 1},
        {"add again: refused", [&] { EXPECT_FALSE(AddToFavorites(Folder(L"A"), -1, L"", L"", 0, false)); }, 0},
        {"group", [&] { ASSERT_TRUE(CreateFavoriteGroup(L"G")); }, 1},
        {"join",
         [&] { AddItemToFavoriteGroup(FolderCollection::FindFavoriteByPath(Folder(L"A")), FindFavoriteGroup(1)); }, 1},
        {"reload, unchanged", [&] { FolderCollection::ReloadFavorites(); }, 0},
        {"reload after the other program saved",
         [&] {
             OtherProgramWrites(Section(0, Folder(L"Theirs"), L"Theirs"));
             FolderCollection::ReloadFavorites();
         },
         1},
        {"remove", [&] { ASSERT_TRUE(RemoveFromFavorites(FolderCollection::FindFavoriteByPath(Folder(L"Theirs")))); },
         1},
    };
    for (const Step &step : steps)
    {
        raised = 0;
        step.run();
        EXPECT_EQ(raised, step.raises) << step.name;
    }
    FolderCollection::OnChanged().Unsubscribe(token);
    raised = 0;
    ASSERT_TRUE(AddToFavorites(Folder(L"After"), -1, L"", L"", 0, false));
    EXPECT_EQ(raised, 0) << "an unsubscribed view is told nothing";
}
