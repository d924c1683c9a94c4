/*
 * Checks the shell item wrapper against the real shell: items are parsed from paths, built from
 * known folders or reached through a parent, then compared, listed and followed through a
 * shortcut. The fixture initialises COM once for the whole suite, while the temporary folder is
 * new for each test, which makes its files there before it parses them. Failure is part of the
 * contract: a path that does not exist gives an empty item, and its queries give empty answers.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "tests/Support/TempDir.h"

using Item = Shl::ShellItem;
using Shl::SpecialFolderKind;

namespace
{

class ShellItemTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // COM is initialised per thread, and gtest runs this hook on the thread that runs the
        // tests. It must come before the first shell object is created, and CoUninitialize in the
        // teardown balances it.
        CoInitialize(nullptr);
    }
    static void TearDownTestSuite()
    {
        CoUninitialize();
    }

    TestSupport::TempDir dir;

    std::wstring Folder() const
    {
        return dir.Path().substr(0, dir.Path().size() - 1);
    }
};

// Builds a real .lnk file with the shell's own link object: the target goes in through
// IShellLinkW, and IPersistFile of the same object writes it out. COM must already be initialised
// on the calling thread. False means that the object could not be created, has no file interface
// or could not be saved.
bool WriteShortcut(const std::wstring &linkFile, const std::wstring &target)
{
    Rtl::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return false;
    link->SetPath(target.c_str());
    auto file = link.As<IPersistFile>();
    return file && SUCCEEDED(file->Save(linkFile.c_str(), TRUE));
}

} // namespace

TEST_F(ShellItemTest, PathRoundTripsThroughTheIdList)
{
    CreateDirectoryW(dir.File(L"Sub Folder").c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"Sub Folder\\a file.txt"), "x");

    for (const std::wstring &path : {dir.File(L"Sub Folder"), dir.File(L"Sub Folder\\a file.txt")})
    {
        Item item = Item::Parse(path);
        ASSERT_TRUE(item.Valid()) << Rtl::ToUtf8(path);
        EXPECT_TRUE(Rtl::SameText(item.FileSystemPath(), path)) << Rtl::ToUtf8(item.FileSystemPath());
        EXPECT_TRUE(Rtl::SameText(item.DisplayPath(), path)) << Rtl::ToUtf8(item.DisplayPath());
        // A copy owns its own list: it outlives the original.
        Item copy = item;
        // Assigning an empty item drops the original's list, so the next check fails if the copy
        // had merely borrowed it.
        item = Item();
        EXPECT_TRUE(Rtl::SameText(copy.FileSystemPath(), path));
    }
    EXPECT_TRUE(Item::Parse(dir.File(L"Sub Folder")).IsFolder());
    EXPECT_FALSE(Item::Parse(dir.File(L"Sub Folder\\a file.txt")).IsFolder());
    // Only the start of the name is compared, because Explorer's setting for known extensions
    // decides whether the shell shows "a file" or "a file.txt".
    EXPECT_EQ(Item::Parse(dir.File(L"Sub Folder\\a file.txt")).DisplayName().find(L"a file"), 0u);
}

TEST_F(ShellItemTest, MissingPathGivesAnEmptyItem)
{
    Item item = Item::Parse(dir.File(L"missing\\nothing.txt"));
    EXPECT_FALSE(item.Valid());
    EXPECT_TRUE(item.DisplayName().empty());
    EXPECT_TRUE(item.FileSystemPath().empty());
    EXPECT_FALSE(item.IsFolder());
    EXPECT_TRUE(item.Children().empty());
    // An empty item is no base for a relative name either: the result is empty too.
    EXPECT_FALSE(item.ParseRelative(L"x").Valid());
}

TEST_F(ShellItemTest, KnownFoldersHaveNamesAndKinds)
{
    Item desktop = Item::Desktop();
    ASSERT_TRUE(desktop.Valid());
    EXPECT_EQ(desktop.Kind(), SpecialFolderKind::Desktop);
    EXPECT_FALSE(desktop.DisplayName().empty());

    Item computer = Item::FromKind(SpecialFolderKind::Computer);
    ASSERT_TRUE(computer.Valid());
    EXPECT_EQ(computer.Kind(), SpecialFolderKind::Computer);
    EXPECT_FALSE(computer.DisplayName().empty());
    EXPECT_TRUE(computer.FileSystemPath().empty());
    EXPECT_TRUE(computer.IsFolder());

    EXPECT_EQ(Item::FromKind(SpecialFolderKind::RecycleBin).Kind(), SpecialFolderKind::RecycleBin);
    // An ordinary folder has no special kind, even though it parses without trouble.
    EXPECT_EQ(Item::Parse(dir.Path()).Kind(), SpecialFolderKind::Unknown);
    // A path list of the profile folder, parsed apart from the special folder's own list.
    const std::wstring profile = Item::FromKind(SpecialFolderKind::UserProfile).FileSystemPath();
    ASSERT_FALSE(profile.empty());
    // Asked twice on separately parsed items, so that a first answer cannot change the second.
    for (int asked = 0; asked < 2; ++asked)
        EXPECT_EQ(Item::Parse(profile).Kind(), SpecialFolderKind::UserProfile) << "asked " << asked;

    // The drives are children of Computer; drive C: is always among them.
    std::vector<Item> drives = computer.Children(true, false);
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(),
                            [](const Item &d) { return Rtl::SameText(d.FileSystemPath(), L"C:\\"); }));
}

TEST_F(ShellItemTest, IdListsAreEqualExactlyWhenTheyNameOneItem)
{
    CreateDirectoryW(dir.File(L"one").c_str(), nullptr);
    CreateDirectoryW(dir.File(L"two").c_str(), nullptr);
    CreateDirectoryW(dir.File(L"one\\inner").c_str(), nullptr);
    const std::wstring upper = dir.File(L"ONE");
    const struct
    {
        const char *what;
        Item a, b;
        bool equal;
    } cases[] = {
        {"one folder parsed twice", Item::Parse(dir.File(L"one")), Item::Parse(dir.File(L"one")), true},
        {"its name in other case", Item::Parse(dir.File(L"one")), Item::Parse(upper), true},
        {"siblings", Item::Parse(dir.File(L"one")), Item::Parse(dir.File(L"two")), false},
        {"a folder and its child", Item::Parse(dir.File(L"one")), Item::Parse(dir.File(L"one\\inner")), false},
        {"the desktop twice", Item::Desktop(), Item::Desktop(), true},
        {"the desktop and Computer", Item::Desktop(), Item::FromKind(SpecialFolderKind::Computer), false},
        {"Computer and the Recycle Bin", Item::FromKind(SpecialFolderKind::Computer),
         Item::FromKind(SpecialFolderKind::RecycleBin), false},
        {"drive C: and Computer", Item::Parse(L"C:\\"), Item::FromKind(SpecialFolderKind::Computer), false},
        {"a missing item", Item(), Item::Desktop(), false},
    };
    for (const auto &c : cases)
    {
        // Guards the rows that expect equality: two empty items must not pass as equal. The row
        // with Item() expects false, so its invalid left side is let through.
        ASSERT_TRUE(c.a.Valid() || !c.equal) << c.what;
        EXPECT_EQ(Shl::IdListsEqual(c.a.IdList(), c.b.IdList()), c.equal) << c.what;
        // Equality must not depend on the order of the arguments, which matters for a folder and
        // its child, where one list is the beginning of the other.
        EXPECT_EQ(Shl::IdListsEqual(c.b.IdList(), c.a.IdList()), c.equal) << c.what << ", the other way round";
        EXPECT_EQ(c.a.SameAs(c.b), c.equal) << c.what;
    }
}

TEST_F(ShellItemTest, ChildrenAndRelativeNames)
{
    CreateDirectoryW(dir.File(L"one").c_str(), nullptr);
    CreateDirectoryW(dir.File(L"one\\two").c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"one\\file.txt"), "x");

    Item one = Item::Parse(dir.File(L"one"));
    // "one" holds a folder and a file. The default call counts both, and either flag alone leaves
    // one.
    EXPECT_EQ(one.Children().size(), 2u);
    EXPECT_EQ(one.Children(true, false).size(), 1u);
    EXPECT_EQ(one.Children(false, true).size(), 1u);

    // The relative name may span several levels: "one\two" is resolved from the temporary folder
    // in one call.
    Item two = Item::Parse(dir.Path()).ParseRelative(L"one\\two");
    ASSERT_TRUE(two.Valid());
    EXPECT_TRUE(Rtl::SameText(two.FileSystemPath(), dir.File(L"one\\two")));
    EXPECT_FALSE(Item::Parse(dir.Path()).ParseRelative(L"one\\missing").Valid());
}

TEST_F(ShellItemTest, ShortcutGivesItsTarget)
{
    CreateDirectoryW(dir.File(L"target").c_str(), nullptr);
    ASSERT_TRUE(WriteShortcut(dir.File(L"to target.lnk"), dir.File(L"target")));

    Item link = Item::Parse(dir.File(L"to target.lnk"));
    ASSERT_TRUE(link.Valid());
    EXPECT_TRUE(link.IsLink());
    EXPECT_TRUE(Rtl::SameText(link.LinkTarget().FileSystemPath(), dir.File(L"target")));
    // A plain folder is no link, so asking for its target gives an empty item and not the folder
    // itself.
    EXPECT_FALSE(Item::Parse(dir.File(L"target")).LinkTarget().Valid());
}
