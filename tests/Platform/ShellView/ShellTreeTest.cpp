// The folder tree on a real tree view: which children a folder lists, the link in both directions
// (the link's folder is selected without browsing; a click browses), the verb hook and the colours
// of compressed and encrypted folders.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/ShellView/ShellTree.h"
#include "Platform/Ui/Form.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

using Shl::TShellTree;

namespace
{

Shl::Pidl Parse(const std::wstring &path)
{
    Shl::Pidl p;
    SHParseDisplayName(path.c_str(), nullptr, p.Put(), 0, nullptr);
    return p;
}

std::wstring WithoutSlash(std::wstring path)
{
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

class ShellTreeTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        for (const wchar_t *name : {L"Alpha", L"Beta", L"Hidden", L"Beta\\Inner"})
            CreateDirectoryW(dir.File(name).c_str(), nullptr);
        SetFileAttributesW(dir.File(L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
        TestSupport::WriteBytes(dir.File(L"file.txt"), "text");
        // An archive the shell may show as a folder: still a file here.
        TestSupport::WriteBytes(dir.File(L"packed.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        form.SetBounds(50, 50, 300, 500);
        form.Show();
    }
    void TearDown() override
    {
        form.Hide();
        UiTest::TearDown();
    }
    TShellTree *NewTree(bool showHidden)
    {
        auto *tree = Ui::Own<TShellTree>(&form);
        tree->SetShowHidden(showHidden);
        tree->SetParent(&form);
        tree->SetAlign(Ui::TAlign::alClient);
        return tree;
    }
    // The captions of the folder's children after it was listed.
    static std::vector<std::wstring> Children(TShellTree *tree, const std::wstring &folder)
    {
        const Shl::Pidl p = Parse(WithoutSlash(folder));
        EXPECT_TRUE(tree->SelectIdList(p.Get())) << Rtl::ToUtf8(folder);
        HTREEITEM item = tree->FindItem(p.Get());
        tree->Expand(item);
        std::vector<std::wstring> names;
        for (auto child = TreeView_GetChild(tree->Handle(), item); child;
             child = TreeView_GetNextSibling(tree->Handle(), child))
        {
            wchar_t text[MAX_PATH] = L"";
            TVITEMW info{};
            info.mask = TVIF_TEXT;
            info.hItem = child;
            info.pszText = text;
            info.cchTextMax = MAX_PATH;
            TreeView_GetItem(tree->Handle(), &info);
            names.push_back(text);
        }
        return names;
    }

    TestSupport::TempDir dir;
    Ui::TForm form{nullptr};
};

} // namespace

TEST_F(ShellTreeTest, OtherCodeFindsTheTreeByItsClassAndItTakesNoTabStop)
{
    TShellTree *tree = NewTree(false);
    wchar_t name[64] = L"";
    GetClassNameW(tree->Handle(), name, 64);
    EXPECT_STREQ(name, L"TJamShellTree");
    const LONG_PTR style = GetWindowLongPtrW(tree->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_TABSTOP);
    EXPECT_TRUE(style & TVS_TRACKSELECT) << "hot tracking";
    EXPECT_TRUE(style & TVS_HASBUTTONS);
    EXPECT_NE(TreeView_GetImageList(tree->Handle(), TVSIL_NORMAL), nullptr) << "the system's icons";
}

TEST_F(ShellTreeTest, AFolderListsItsChildFoldersOnlyAndHiddenOnesWhenAsked)
{
    TShellTree *plain = NewTree(false);
    EXPECT_EQ(Children(plain, dir.Path()), (std::vector<std::wstring>{L"Alpha", L"Beta"}));
    TShellTree *withHidden = NewTree(true);
    EXPECT_EQ(Children(withHidden, dir.Path()), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Hidden"}));
    // A folder without child folders loses its button once listed.
    const Shl::Pidl alpha = Parse(dir.File(L"Alpha"));
    ASSERT_TRUE(plain->SelectIdList(alpha.Get()));
    HTREEITEM item = plain->FindItem(alpha.Get());
    plain->Expand(item);
    TVITEMW info{};
    info.mask = TVIF_CHILDREN;
    info.hItem = item;
    TreeView_GetItem(plain->Handle(), &info);
    EXPECT_EQ(info.cChildren, 0);
}

TEST_F(ShellTreeTest, TheLinksFolderIsSelectedWithoutBrowsingAndAClickBrowses)
{
    TShellTree *tree = NewTree(false);
    Shl::TShellLink link(nullptr);
    Ui::TComponent browser(nullptr);
    std::vector<std::wstring> browsed;
    link.SetBrowser(&browser, [&](PCIDLIST_ABSOLUTE idList) {
        wchar_t path[MAX_PATH] = L"";
        SHGetPathFromIDListW(idList, path);
        browsed.push_back(path);
        link.FolderChanged(idList);
        return true;
    });
    tree->SetShellLink(&link);

    const Shl::Pidl inner = Parse(dir.File(L"Beta\\Inner"));
    link.FolderChanged(inner.Get());
    EXPECT_EQ(tree->SelectedPath(), dir.File(L"Beta\\Inner")) << "selected, its parents expanded one by one";
    EXPECT_TRUE(browsed.empty()) << "following the link browses nothing";
    TestSupport::SaveScreenshot(form.Handle(), L"ShellTreeFollowsLink");

    const Shl::Pidl alpha = Parse(dir.File(L"Alpha"));
    HTREEITEM item = tree->FindItem(alpha.Get());
    ASSERT_NE(item, nullptr) << "the sibling folder was listed on the way down";
    RECT r{};
    ASSERT_TRUE(TreeView_GetItemRect(tree->Handle(), item, &r, TRUE));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The tree follows the button in a loop of its own until it is released: the release waits in
    // the queue.
    PostMessageW(tree->Handle(), WM_LBUTTONUP, 0, at);
    SendMessageW(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    TestSupport::WaitUntil([] { return false; }, 50);
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0], dir.File(L"Alpha"));
    EXPECT_EQ(link.Path(), dir.File(L"Alpha"));

    // Detached, the link's folder no longer reaches the tree.
    tree->SetShellLink(nullptr);
    link.FolderChanged(inner.Get());
    EXPECT_EQ(tree->SelectedPath(), dir.File(L"Alpha"));
}

// In a pane as narrow as the left pane a deep folder's name lies beyond the right edge; the tree
// stays at its left edge so that the upper levels and their buttons stay in view.
TEST_F(ShellTreeTest, ADeepSelectionInANarrowTreeKeepsTheTopLevelsInView)
{
    form.SetBounds(50, 50, 150, 500);
    TShellTree *tree = NewTree(false);
    ASSERT_LE(tree->ClientWidth(), 150);
    // A folder of our own: the system folders a process sees differ between 32 and 64 bits.
    std::wstring deep = dir.File(L"A folder with a rather long name");
    CreateDirectoryW(deep.c_str(), nullptr);
    deep += L"\\Another folder with a long name";
    CreateDirectoryW(deep.c_str(), nullptr);
    const Shl::Pidl deepFolder = Parse(deep);
    ASSERT_TRUE(deepFolder);
    ASSERT_TRUE(tree->SelectIdList(deepFolder.Get()));
    EXPECT_EQ(Rtl::LowerCase(tree->SelectedPath()), Rtl::LowerCase(deep));
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(tree->Handle(), SB_HORZ, &info)) << "the names are wider than the tree";
    EXPECT_GT(int(info.nMax) - int(info.nPage) + 1, 0) << "the tree could scroll sideways";
    EXPECT_EQ(info.nPos, 0) << "scrolled sideways to the selection";
    // The top level's first item starts inside the tree, so its button can be clicked.
    RECT top{};
    ASSERT_TRUE(TreeView_GetItemRect(tree->Handle(), TreeView_GetRoot(tree->Handle()), &top, FALSE));
    EXPECT_GE(top.left, 0);
    // The selection stays in view from top to bottom.
    RECT selected{};
    ASSERT_TRUE(TreeView_GetItemRect(tree->Handle(), TreeView_GetSelection(tree->Handle()), &selected, TRUE));
    RECT client{};
    GetClientRect(tree->Handle(), &client);
    EXPECT_GE(selected.top, client.top);
    EXPECT_LE(selected.bottom, client.bottom);
    TestSupport::SaveScreenshot(form.Handle(), L"ShellTreeNarrowDeepSelection");
}

TEST_F(ShellTreeTest, AVerbRunsOnlyWhenTheHookLetsIt)
{
    TShellTree *tree = NewTree(false);
    std::vector<std::wstring> verbs;
    std::vector<std::wstring> items;
    tree->OnBeforeShellCommand = [&](Ui::TComponent *, const std::wstring &verb, bool &allow,
                                     PCIDLIST_ABSOLUTE idList) {
        verbs.push_back(verb);
        wchar_t path[MAX_PATH] = L"";
        SHGetPathFromIDListW(idList, path);
        items.push_back(path);
        allow = false;
    };
    const Shl::Pidl beta = Parse(dir.File(L"Beta"));
    EXPECT_FALSE(tree->InvokeVerb(beta.Get(), L"properties"));
    EXPECT_EQ(verbs, (std::vector<std::wstring>{L"properties"}));
    EXPECT_EQ(items, (std::vector<std::wstring>{dir.File(L"Beta")}));
    EXPECT_FALSE(tree->InvokeVerb(nullptr, L"open"));
    EXPECT_EQ(verbs.size(), 1u) << "no item, no command";
}

TEST(ShellTreeColors, CompressedFoldersAreBlueAndEncryptedGreen)
{
    struct
    {
        SFGAOF Attributes;
        COLORREF Color;
    } cases[] = {{SFGAO_FOLDER, CLR_NONE},
                 {SFGAO_FOLDER | SFGAO_COMPRESSED, RGB(0, 0, 255)},
                 {SFGAO_FOLDER | SFGAO_ENCRYPTED, RGB(0, 128, 0)},
                 {SFGAO_FOLDER | SFGAO_HIDDEN, CLR_NONE}};
    for (const auto &c : cases)
        EXPECT_EQ(TShellTree::AttributeColor(c.Attributes), c.Color) << std::hex << c.Attributes;
}
