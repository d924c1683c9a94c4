// The lists' plain decisions, and which favourites a dialog can be set to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/XString.h"
#include "Folder/Model/Collection.h"
#include "Folder/Ui/ContainerRules.h"
#include "tests/Folder/FavoritesTestSupport.h"

using namespace ContainerRules;

namespace
{

// The row height in pixels. The expected tops below are multiples of it plus one pixel for each
// gap above.
constexpr int H = 22;

TEST(ContainerRules, RowsLeaveAOnePixelGapAboveEachBlock)
{
    struct Case
    {
        const char *Name;
        // Listed from the bottom row up, and Tops follows the same order. With two workspaces
        // under a favourite, the favourite starts at 1, the upper workspace at 1 + 22 + 1 = 24 and
        // the lower one at 46, which is 2 * H + 2: a gap separates blocks, not rows of one block.
        // In the folder program the topmost block starts at 0, without a gap.
        std::vector<TFavoriteType> BottomFirst;
        bool Searching, WorkspaceShown, FolderProgram;
        std::vector<int> Tops;
    } cases[] = {
        {"favourites only", {ftFavorite, ftGroup}, false, false, false, {H + 1, 1}},
        {"workspaces below favourites",
         {ftWorkspace, ftWorkspace, ftFavorite},
         false,
         true,
         false,
         {2 * H + 2, H + 2, 1}},
        {"a search closes the gaps", {ftWorkspace, ftFavorite}, true, true, false, {H + 1, 1}},
        {"folder program: command, workspace, favourite",
         {ftMenu, ftWorkspace, ftFavorite},
         false,
         true,
         true,
         {2 * H + 2, H + 1, 0}},
        {"folder program without workspaces", {ftMenu, ftFavorite}, false, false, true, {H + 1, 0}},
        {"empty", {}, false, false, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowTops(c.BottomFirst, c.Searching, c.WorkspaceShown, H, c.FolderProgram), c.Tops) << c.Name;
    // The command entry's row agrees with the placement above: bottom row, below its line.
    EXPECT_EQ(CommandEntryTop(3, H, H, true), 2 * H + 2);
    // With two rows and no workspaces, just the line above the command adds a pixel: 22 + 1 = 23.
    EXPECT_EQ(CommandEntryTop(2, H, H, false), H + 1);
}

// "doc" matches Documents from its first letter (score 1) and My docs from the fourth (score 4):
// Documents goes to the top, equal scores keep the unfiltered order.
TEST(ContainerRules, BetterScoresGoToTheTopAndTiesKeepTheirOrder)
{
    struct Row
    {
        std::wstring Caption;
        int Index;
        TRankKey Key;
    };
    std::vector<Row> rows = {{L"My docs", 0, {}}, {L"Documents", 1, {}}, {L"My docs 2", 2, {}}};
    for (Row &r : rows)
    {
        // FuzzyMatch fills this too, but the order depends on the score alone, so it is not looked
        // at.
        std::wstring mask;
        ASSERT_TRUE(FuzzyMatch(SearchLower(r.Caption), L"doc", mask, r.Key.FindRank)) << r.Caption;
        // The place in the unfiltered list, which decides between equal scores.
        r.Key.Index = r.Index;
    }
    EXPECT_EQ(rows[1].Key.FindRank, 1);
    EXPECT_EQ(rows[0].Key.FindRank, 4);
    // The larger score sorts first because the front of the list is the bottom of the screen.
    // Scores 4, 1 and 4 become 4, 4, 1, and the two fours keep their order by Index, 0 before 2.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return SortsBefore(a.Key, b.Key); });
    // Index 0 is the bottom row.
    EXPECT_EQ(rows[0].Caption, L"My docs");
    EXPECT_EQ(rows[1].Caption, L"My docs 2");
    EXPECT_EQ(rows[2].Caption, L"Documents");
}

TEST(ContainerRules, SearchComparesInTheLocaleLowerCase)
{
    // Uses a letter outside ASCII, which a lowering limited to A to Z would leave unchanged, so
    // that typing it in lower case would not find the caption.
    EXPECT_EQ(SearchLower(L"D\u00D6C"), L"d\u00F6c");
}

TEST(ContainerRules, DigitsCountFromTheTopAndZeroIsTheTenthRow)
{
    const std::pair<int, int> cases[] = {{1, 0}, {4, 3}, {9, 8}, {0, 9}};
    for (auto [digit, position] : cases)
        EXPECT_EQ(DigitPosition(digit), position) << digit;
    // Turns a bottom-first index into a position counted from the top: with 3 rows, index 0 gives
    // 3 - 1 - 0 = 2. The same sum turns it back.
    EXPECT_EQ(TopDownPosition(0, 3), 2);
    EXPECT_EQ(TopDownPosition(2, 3), 0);
}

// For a dialog, favourites, groups and recent folders need a friendly path, a workspace is refused
// even if friendly, and a command is shown even if not. For other windows the answer plays no
// part.
TEST(ContainerRules, DialogTargetsShowOnlyFriendlyEntriesAndNoWorkspace)
{
    struct Case
    {
        TFavoriteType Type;
        TWindowType Window;
        bool Friendly, Shown;
    } cases[] = {
        {ftFavorite, wtZivuvuru, false, true},       {ftWorkspace, wtDesktop, false, true},
        {ftFavorite, wtOpenSaveDialog, true, true},  {ftFavorite, wtOpenSaveDialog, false, false},
        {ftGroup, wtOfficeDialog, false, false},     {ftRecentPin, wtBrowseFolder, false, false},
        {ftRecentMedia, wtBrowseFolder, true, true}, {ftWorkspace, wtBrowseFolderInno, true, false},
        {ftMenu, wtOpenSaveDialog, false, true},
    };
    for (const Case &c : cases)
    {
        int asked = 0;
        // The answer comes from a function and not a ready value, so that the cost of finding it
        // out can be avoided. The counter shows whether it was asked for.
        const bool shown = ShownForTarget(c.Type, c.Window, [&] {
            ++asked;
            return c.Friendly;
        });
        EXPECT_EQ(shown, c.Shown) << int(c.Type) << " over " << int(c.Window);
        if (!IsDialogLikeWindow(c.Window))
        {
            EXPECT_EQ(asked, 0) << "the disk is not asked for other windows";
        }
    }
}

// The rows keep their state between showings whose targets answer alike: every dialog but the
// installer's folder dialog alike, every other window alike; a button allowed or a setting changed
// asks them again.
TEST(ContainerRules, ShowingsAskTheRowsAgainOnlyWhenTheirStateDiffers)
{
    const TFolderSettings settings;
    // Builds a state that differs from the plain one just in what a case names. The last argument
    // is fixed to false here, so the case about the right edge calls RowStateFor itself.
    auto state = [&](TWindowType type, bool tab = true, const TFolderSettings &s = TFolderSettings()) {
        return RowStateFor(type, tab, true, true, true, s, false);
    };
    // Each copy changes a single button setting, so an unequal state can be traced to that
    // setting.
    TFolderSettings noTab = settings;
    noTab.NewTab = false;
    TFolderSettings noPin = settings;
    noPin.Pin = false;
    struct Case
    {
        const char *Name;
        TRowState A, B;
        bool Same;
    } cases[] = {
        {"two file manager windows", state(wtZivuvuru), state(wtQuorvelle), true},
        {"a file manager window and the desktop", state(wtZivuvuru), state(wtDesktop), true},
        {"an open dialog and an office dialog", state(wtOpenSaveDialog), state(wtOfficeDialog), true},
        {"an open dialog and a folder-browse dialog", state(wtOpenSaveDialog), state(wtBrowseFolder), true},
        {"a file manager window and a dialog", state(wtZivuvuru), state(wtOpenSaveDialog), false},
        {"a dialog and the installer's folder dialog", state(wtBrowseFolder), state(wtBrowseFolderInno), false},
        {"the tab button allowed or not", state(wtZivuvuru), state(wtZivuvuru, false), false},
        {"the new-tab setting", state(wtZivuvuru), state(wtZivuvuru, true, noTab), false},
        {"the pin setting", state(wtZivuvuru), state(wtZivuvuru, true, noPin), false},
        {"the right edge kept", state(wtZivuvuru), RowStateFor(wtZivuvuru, true, true, true, true, settings, true),
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.A == c.B, c.Same) << c.Name;
}

TEST(ContainerRules, WhatAListBuildsAndShowsWithoutASearch)
{
    auto make = [](TFavoriteType type, int group) {
        TFavorite f(L"c", L"p", L"");
        f.ItemType = type;
        f.GroupIndex = group;
        return f;
    };
    struct Case
    {
        TFavoriteType Type;
        // List group 0 is the main list; another number is the list of that group. A group entry
        // carries its own number in Group, which is why group 2 is refused in list 2.
        int Group, ListGroup;
        // Two separate decisions. A grouped favourite in the main list is built but hidden until a
        // search, while workspaces and commands count as shown though this rule does not build
        // them.
        bool Builds, Shown;
    } cases[] = {
        {ftFavorite, 0, 0, true, true},   {ftFavorite, 2, 0, true, false}, // a member waits for a search
        {ftGroup, 2, 0, true, true},      {ftGroup, 2, 2, false, false},   // no group in a group's list
        {ftFavorite, 2, 2, true, true},   {ftFavorite, 3, 2, false, false}, {ftRecentDialog, 2, 2, true, true},
        {ftWorkspace, 0, 0, false, true}, {ftMenu, 0, 0, false, true},      {ftRecentPin, 0, 0, true, true},
    };
    for (const Case &c : cases)
    {
        const TFavorite f = make(c.Type, c.Group);
        EXPECT_EQ(BuildsEntry(f, c.ListGroup), c.Builds) << int(c.Type) << " " << c.Group << " in " << c.ListGroup;
        EXPECT_EQ(ShownWithoutSearch(f, c.ListGroup), c.Shown)
            << int(c.Type) << " " << c.Group << " in " << c.ListGroup;
    }
}

// A rebuild hands a row of the last build the favourite made anew for the same entry, and never one
// of another entry.
TEST(ContainerRules, ARowIsFoundAgainByWhatMakesItsEntryTheSame)
{
    // Path, parameters and group can all be set because the key depends on the type: a favourite
    // goes by path and group, a group by its number, a workspace by its path and a command by its
    // parameters.
    auto make = [](TFavoriteType type, const wchar_t *caption, const wchar_t *path, const wchar_t *params = L"",
                   int group = 0) {
        TFavorite f(caption, path, params);
        f.ItemType = type;
        f.GroupIndex = group;
        return f;
    };
    struct Case
    {
        const char *Name;
        TFavorite Old, New;
        // Whether both keys must be equal. Paths compare without regard to case, and the three
        // recent types count as one kind, so pinning a folder keeps its row. A favourite and a
        // recent folder with the same path stay apart.
        bool Same;
    } cases[] = {
        {"a recent folder pinned", make(ftRecentDialog, L"Docs", L"C:\\Docs"),
         make(ftRecentPin, L"My docs", L"c:\\docs"), true},
        {"a pin become a media folder", make(ftRecentPin, L"E", L"E:\\"), make(ftRecentMedia, L"E", L"E:\\"), true},
        {"two recent folders", make(ftRecentDialog, L"A", L"C:\\A"), make(ftRecentDialog, L"A", L"C:\\B"), false},
        {"a favourite renamed", make(ftFavorite, L"A", L"C:\\A"), make(ftFavorite, L"B", L"C:\\a"), true},
        {"a favourite into a group", make(ftFavorite, L"A", L"C:\\A"), make(ftFavorite, L"A", L"C:\\A", L"", 2), false},
        {"a favourite and a recent folder of one path", make(ftFavorite, L"A", L"C:\\A"),
         make(ftRecentDialog, L"A", L"C:\\A"), false},
        {"a group renamed", make(ftGroup, L"Work", L"", L"", 2), make(ftGroup, L"Jobs", L"", L"", 2), true},
        {"two groups", make(ftGroup, L"Work", L"", L"", 2), make(ftGroup, L"Work", L"", L"", 3), false},
        {"a workspace renamed", make(ftWorkspace, L"One", L"{1}"), make(ftWorkspace, L"Two", L"{1}"), true},
        {"two workspaces", make(ftWorkspace, L"One", L"{1}"), make(ftWorkspace, L"One", L"{2}"), false},
        {"a command for another folder", make(ftMenu, L"Add", L"C:\\A", L"add"), make(ftMenu, L"Add", L"C:\\B", L"add"),
         true},
        {"two commands", make(ftMenu, L"Add", L"C:\\A", L"add"), make(ftMenu, L"Remove", L"C:\\A", L"remove"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EntryKey(c.Old) == EntryKey(c.New), c.Same) << c.Name;
}

using FavoritesTest::FavoritesFixture;
// Adds nothing of its own; it gives these tests their own suite name on top of the shared
// favourites fixture.
class DialogFriendly : public FavoritesFixture
{
};

TEST_F(DialogFriendly, OnlyPlainFoldersAndGroupsHoldingOneAreOffered)
{
    // Starts from an empty file and checks the count, so a group's answer can depend on no members
    // but those added below.
    WriteFavorites("");
    TFavoriteCollection &all = FolderCollection::GetFavoriteCollection();
    ASSERT_EQ(all.Count(), 0);
    const std::wstring folder = Folder(L"Plain");
    // Made by the same helper as the plain folder, so the ".zip" in the path is what sets this
    // entry and the one inside it apart.
    const std::wstring zipped = Folder(L"Packed.zip");
    const std::wstring inZip = Folder(L"Packed.zip\\Inner");
    const std::wstring file = dir.File(L"note.txt");
    TestSupport::WriteBytes(file, "x");

    // The collection and the caller hold the same object. Being in the collection matters for
    // groups, whose answer comes from the entries there with the same group number.
    auto add = [&](const std::wstring &path, TFavoriteType type, int group) {
        auto f = std::make_shared<TFavorite>(L"c", path, L"");
        // Both type fields are set alike, so the entry does not look like one whose type has
        // changed since it was made.
        f->ItemType = f->ItemTypeInitial = type;
        f->GroupIndex = group;
        all.Add(f);
        return f;
    };
    struct Case
    {
        const char *Name;
        TFavoritePtr Favorite;
        TWindowType Window;
        bool Friendly;
    } cases[] = {
        {"folder", add(folder, ftFavorite, 0), wtOpenSaveDialog, true},
        {"drive folder in the installer's dialog", add(folder, ftFavorite, 0), wtBrowseFolderInno, true},
        {"file", add(file, ftFavorite, 0), wtOpenSaveDialog, false},
        {"zip", add(zipped, ftFavorite, 0), wtOpenSaveDialog, false},
        {"inside a zip", add(inZip, ftFavorite, 0), wtBrowseFolder, false},
        {"network path in the installer's dialog", add(L"\\\\server\\share\\docs", ftFavorite, 0), wtBrowseFolderInno,
         false},
        {"recent folder", add(folder, ftRecentPin, 0), wtOfficeDialog, true},
        {"workspace", add(L"001", ftWorkspace, 0), wtOpenSaveDialog, false},
        {"command", add(folder, ftMenu, 0), wtOpenSaveDialog, false},
    };
    // A group is offered when a member is; its own empty path does not count.
    auto friendlyGroup = add(L"", ftGroup, 1);
    // Group 1 holds a zip and a folder, and the one suitable member is enough. Group 2 below holds
    // nothing but a zip and must be refused.
    add(zipped, ftFavorite, 1);
    add(folder, ftFavorite, 1);
    auto zipOnlyGroup = add(L"", ftGroup, 2);
    add(zipped, ftFavorite, 2);
    // By now all entries are in the collection, including those of the groups, and none of that
    // may change the answer for a single entry.
    for (const Case &c : cases)
        EXPECT_EQ(c.Favorite->IsOpenSaveDialogFriendly(c.Window), c.Friendly) << c.Name;
    EXPECT_TRUE(friendlyGroup->IsOpenSaveDialogFriendly(wtOpenSaveDialog));
    EXPECT_TRUE(friendlyGroup->IsOpenSaveDialogFriendly(wtBrowseFolderInno)) << "its member is a drive path";
    EXPECT_FALSE(zipOnlyGroup->IsOpenSaveDialogFriendly(wtOpenSaveDialog));
}

} // namespace
