// The decisions of the entries' context menu and of dropping onto the lists, without windows.
#include <gtest/gtest.h>

#include "Folder/Ui/DropRules.h"

namespace
{

// One row of the menu table: the facts handed to ItemMenuEntries and the tags it must give back,
// in menu order. The disabled tag comes last with a default, so rows whose entries are all enabled
// leave it out.
struct MenuCase
{
    const char *name;
    TItemMenuFacts facts;
    std::vector<int> tags; // 0: the separator
    int disabledTag = 0;   // a tag shown disabled
};

// Reduces the entries to their tags, so that one vector comparison checks the number, the choice
// and the order of the items together.
std::vector<int> Tags(const std::vector<TItemMenuEntry> &items)
{
    std::vector<int> tags;
    for (const TItemMenuEntry &i : items)
        tags.push_back(i.Tag);
    return tags;
}

// Fills the facts the rows have in common. Facts not set here keep the defaults of TItemMenuFacts,
// and a test that needs another value changes it on the result, as is done with EditorClosed,
// IsFavoriteAlready and FolderProgram.
TItemMenuFacts Facts(TEntryKind kind, bool exists, bool folder, bool tab, bool vertical, bool horizontal)
{
    TItemMenuFacts f;
    f.Kind = kind;
    f.Exists = exists;
    f.IsFolder = folder;
    f.AllowTab = tab;
    f.AllowVertical = vertical;
    f.AllowHorizontal = horizontal;
    // This follows exists, so a row built here cannot describe a path that exists without being a
    // folder or a file.
    f.IsFolderOrFile = exists;
    return f;
}

} // namespace

TEST(ItemMenuTable, ItemsFollowTheEntryKindAndTheListsRequests)
{
    TItemMenuFacts editorOpen = Facts(TEntryKind::Favorite, true, true, true, false, false);
    // With the editor showing, tag 1 must drop out while the rest stays: the row expects 9, 3, 0,
    // 2. Tags 4 and 5 are missing for another reason, as vertical and horizontal are not allowed
    // here.
    editorOpen.EditorClosed = false;
    TItemMenuFacts alreadyFavorite = Facts(TEntryKind::Recent, true, true, false, false, false);
    alreadyFavorite.IsFavoriteAlready = true;
    TItemMenuFacts folderProgramWorkspace = Facts(TEntryKind::Workspace, false, false, true, true, true);
    folderProgramWorkspace.FolderProgram = true;
    // The rows differ in few facts, so a failure points at one rule. The recent folder allows only
    // horizontal: being an existing folder gives 9, the horizontal request gives 5, then come the
    // separator 0 and the recent entry's own 8. The missing favourite loses 9 and 10 but keeps the
    // requested 4.
    const MenuCase cases[] = {
        {"folder favourite, all requests",
         Facts(TEntryKind::Favorite, true, true, true, true, true),
         {9, 3, 4, 5, 0, 1, 2}},
        {"file favourite, no requests", Facts(TEntryKind::Favorite, true, false, false, false, false), {10, 0, 1, 2}},
        {"missing favourite", Facts(TEntryKind::Favorite, false, false, false, true, false), {4, 0, 1, 2}},
        {"favourite while the editor shows", editorOpen, {9, 3, 0, 2}},
        {"group", Facts(TEntryKind::Group, false, false, false, false, false), {0, 1}},
        {"recent folder", Facts(TEntryKind::Recent, true, true, false, false, true), {9, 5, 0, 8}},
        {"recent folder already a favourite", alreadyFavorite, {9, 0, 8}, 8},
        {"recent path gone", Facts(TEntryKind::Recent, false, false, false, false, false), {0, 8}, 8},
        {"workspace", Facts(TEntryKind::Workspace, false, false, true, true, true), {6, 7}},
        {"workspace in the folder-menu program", folderProgramWorkspace, {}},
        {"menu command", Facts(TEntryKind::Command, true, true, true, true, true), {}},
    };
    for (const MenuCase &c : cases)
    {
        const std::vector<TItemMenuEntry> items = ItemMenuEntries(c.facts);
        EXPECT_EQ(Tags(items), c.tags) << c.name;
        for (const TItemMenuEntry &i : items)
        {
            // Zero in disabledTag means that nothing is disabled. The second half of the condition
            // is needed because the separator has tag 0 too and would otherwise be expected
            // disabled. With disabledTag 8, tag 8 must be disabled and 9 and 0 enabled.
            EXPECT_EQ(i.Enabled, i.Tag != c.disabledTag || c.disabledTag == 0) << c.name << " tag " << i.Tag;
            EXPECT_EQ(i.Caption == L"-", i.Tag == 0) << c.name;
        }
    }
}

TEST(ItemMenuTable, CaptionsImagesAndHotParts)
{
    const std::vector<TItemMenuEntry> items =
        ItemMenuEntries(Facts(TEntryKind::Favorite, true, true, true, true, true));
    // The indexes below rely on this size, so the test stops here if it differs. The order is 9,
    // 3, 4, 5, 0, 1, 2, which puts the separator at index 4, Edit at 5 and Remove at 6.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].Caption, L"Open in New Workspace");
    EXPECT_EQ(items[0].ImageIndex, 18);
    EXPECT_EQ(items[1].Caption, L"New tab");
    EXPECT_EQ(items[1].ImageIndex, 0);
    EXPECT_EQ(items[2].ImageIndex, 9);
    EXPECT_EQ(items[3].ImageIndex, 10);
    EXPECT_EQ(items[5].Caption, L"Edit...");
    EXPECT_EQ(items[6].Caption, L"Remove from Favorites");
    EXPECT_EQ(items[6].ImageIndex, 12);
    const std::vector<TItemMenuEntry> recent =
        ItemMenuEntries(Facts(TEntryKind::Recent, true, false, false, false, false));
    EXPECT_EQ(recent.front().Caption, L"Open file location");
    EXPECT_EQ(recent.back().Caption, L"Add to Favorites...");
    EXPECT_EQ(recent.back().ImageIndex, 11);

    EXPECT_EQ(ItemMenuHotPart(imtTab), fbTab);
    EXPECT_EQ(ItemMenuHotPart(imtVertical), fbVertical);
    EXPECT_EQ(ItemMenuHotPart(imtHorizontal), fbHorizontal);
    EXPECT_EQ(ItemMenuHotPart(imtNewWorkspace), fbWorkspace);
    // Editing belongs to no part of the row, so it must map to fbInvalid and not to some
    // neighbouring part.
    EXPECT_EQ(ItemMenuHotPart(imtEdit), fbInvalid);
}

TEST(DropRules, WhichEntryTakesWhichDrag)
{
    struct Case
    {
        const char *name;
        // The values are positional: where the drag comes from, whether it is over itself, the
        // type and the group index of the entry below, whether a group is being dragged, and
        // whether this is the folder-menu program.
        TEntryDragFacts facts;
        bool accept;
    };
    const Case cases[] = {
        {"entry onto a favourite", {TDragFrom::Entry, false, ftFavorite, 0, false, false}, true},
        {"entry onto itself", {TDragFrom::Entry, true, ftFavorite, 0, false, false}, false},
        {"entry onto a group", {TDragFrom::Entry, false, ftGroup, 2, false, false}, true},
        {"group onto a grouped favourite", {TDragFrom::Entry, false, ftFavorite, 2, true, false}, false},
        {"group onto a top-level favourite", {TDragFrom::Entry, false, ftFavorite, 0, true, false}, true},
        {"group onto another group", {TDragFrom::Entry, false, ftGroup, 3, true, false}, true},
        {"entry onto a recent folder", {TDragFrom::Entry, false, ftRecentZivuvuru, 0, false, false}, false},
        {"entry onto a workspace", {TDragFrom::Entry, false, ftWorkspace, 0, false, false}, false},
        {"breadcrumb onto a favourite", {TDragFrom::BreadcrumbBar, false, ftFavorite, 0, false, false}, true},
        {"tab onto a group", {TDragFrom::TabBar, false, ftGroup, 1, false, false}, true},
        {"breadcrumb in the folder-menu program", {TDragFrom::BreadcrumbBar, false, ftFavorite, 0, false, true}, false},
        {"entry in the folder-menu program", {TDragFrom::Entry, false, ftFavorite, 0, false, true}, true},
        {"anything else", {TDragFrom::Other, false, ftFavorite, 0, false, false}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EntryAcceptsDrag(c.facts), c.accept) << c.name;

    // The last three refusals each change one thing against an accepted call: either flag alone is
    // enough to refuse an entry, and so is an unknown source with both flags off.
    EXPECT_TRUE(ListAcceptsDrag(TDragFrom::Entry, false, false));
    EXPECT_TRUE(ListAcceptsDrag(TDragFrom::TabBar, false, false));
    EXPECT_FALSE(ListAcceptsDrag(TDragFrom::Entry, true, false));
    EXPECT_FALSE(ListAcceptsDrag(TDragFrom::Other, false, false));
    EXPECT_FALSE(ListAcceptsDrag(TDragFrom::Entry, false, true));
}

TEST(DropRules, AnEntryLeavesOrJoinsGroupsByWhereItLands)
{
    struct Case
    {
        const char *name;
        // Positional again: the dragged entry's type and group, whether it lands on an entry, then
        // that entry's type and group. When the third value is false, as for empty space, the last
        // two are only filler.
        TEntryDropFacts facts;
        bool leave, join;
    };
    // Leaving and joining are decided separately. From group 2 onto a member of group 3 both are
    // true; onto a top-level favourite only leaving is. A group row never makes the entry join, so
    // dropping on the row of its own group 2 still takes it out.
    const Case cases[] = {
        {"top level onto top level", {ftFavorite, 0, true, ftFavorite, 0}, false, false},
        {"grouped onto its own group's member", {ftFavorite, 2, true, ftFavorite, 2}, false, false},
        {"grouped onto another group's member", {ftFavorite, 2, true, ftFavorite, 3}, true, true},
        {"grouped onto a top-level favourite", {ftFavorite, 2, true, ftFavorite, 0}, true, false},
        {"grouped onto a group row", {ftFavorite, 2, true, ftGroup, 2}, true, false},
        {"grouped onto empty space", {ftFavorite, 2, false, ftFavorite, 0}, true, false},
        {"top level onto a grouped member", {ftFavorite, 0, true, ftFavorite, 4}, false, true},
        {"top level onto a group row", {ftFavorite, 0, true, ftGroup, 4}, false, false},
        {"a group moves only", {ftGroup, 4, true, ftFavorite, 0}, false, false},
    };
    for (const Case &c : cases)
    {
        const TEntryDropPlan plan = PlanEntryDrop(c.facts);
        EXPECT_EQ(plan.LeaveGroup, c.leave) << c.name;
        EXPECT_EQ(plan.JoinGroup, c.join) << c.name;
    }
}

TEST(DropRules, InsertIndexEffectAndQuestion)
{
    EXPECT_EQ(DropInsertIndex(3, 0), 2); // from above: the gap it leaves
    EXPECT_EQ(DropInsertIndex(1, 3), 1);
    EXPECT_EQ(DropInsertIndex(2, 2), 2);
    // A target of -1 must come back unchanged. Lowering it like a real index, because the source 0
    // lies above, would give -2.
    EXPECT_EQ(DropInsertIndex(-1, 0), -1);
    EXPECT_EQ(DropInsertIndex(2, -1), 2); // not in the collection (a recent entry)

    // A link is preferred, then a copy. A move alone is turned down, since a source told that its
    // data was moved may delete the originals.
    EXPECT_EQ(OleDropEffect(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK), DWORD(DROPEFFECT_LINK));
    EXPECT_EQ(OleDropEffect(DROPEFFECT_COPY | DROPEFFECT_MOVE), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(OleDropEffect(DROPEFFECT_MOVE), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(OleDropEffect(DROPEFFECT_NONE), DWORD(DROPEFFECT_NONE));

    EXPECT_FALSE(OleDropAsks(4));
    EXPECT_TRUE(OleDropAsks(5));

    EXPECT_EQ(CleanDroppedCaption(L"Re\tpo\r\nrts\x1f"), L"Reports");
    // Only control characters go. The Hebrew letters, the space and the emoji, which takes two
    // wchar_t units on Windows, have to survive whole.
    EXPECT_EQ(CleanDroppedCaption(L"\u05E9\u05DC\u05D5\u05DD \U0001F600"), L"\u05E9\u05DC\u05D5\u05DD \U0001F600");
}
