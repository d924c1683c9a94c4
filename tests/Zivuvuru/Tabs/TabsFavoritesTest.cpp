// The tab menu's "Add to Favorites..." and "Remove from Favorites" on the real favourites, kept in a
// folder of the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "Folder/Model/Collection.h"
#include "Folder/Model/Settings.h"
#include "Folder/Model/Services.h"
#include "Folder/Ui/Favorites.h"
#include "Folder/Ui/ItemEditor.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"

namespace
{

const std::string kBom = "\xEF\xBB\xBF";
// Closes the favourites files written by these tests, both the empty one and the one with entries.
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

class TabsFavorites : public TabsWindowTesting::TabsWindow
{
  protected:
    void SetUp() override
    {
        TabsWindow::SetUp();
        savedFolder = FolderConfigurationFolder;
        // The folder is a global setting, so it is turned to the test's folder before the
        // collection is reset and the file written. TearDown puts the saved value back; otherwise
        // later tests would work on a deleted folder.
        FolderConfigurationFolder = configDir.Path();
        FolderCollectionTesting::Reset();
        // An existing file without entries: no first-run defaults.
        TestSupport::WriteBytes(FileName(), kBom + kClosing);
        // "Add to Favorites..." opens the favourite editor: confirmed as it was filled.
        FolderEditorTesting::SetFavoriteHook([this](TFavorite &, const std::wstring &title) {
            EditorTitles.push_back(title);
            return true;
        });
        // WhileAsking runs after the question is recorded and before Yes is returned, which lets a
        // test change things while the question is open. It is tested first because calling an
        // empty std::function throws.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            Asked.push_back(text);
            if (WhileAsking)
                WhileAsking();
            return IDYES;
        });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to go before the fixture does.
        FolderEditorTesting::SetFavoriteHook(nullptr);
        FolderCollectionTesting::Reset();
        FolderConfigurationFolder = savedFolder;
        TabsWindow::TearDown();
    }
    // The tab menu opened on the first tab, as a right click on it opens it.
    void OpenTabMenu()
    {
        // The clicked tab is set by hand and the popup handler called directly, so no menu appears
        // that would wait for the user. The handler settles which items are visible.
        tabs->tbrTabs->PopupTab = tabs->tbrTabs->Tabs(0);
        tabs->pmnTabs->OnPopup(tabs->pmnTabs);
    }
    std::wstring FileName() const
    {
        return configDir.File(L"favorites.ini");
    }
    std::wstring Folder(const std::wstring &name) const
    {
        const std::wstring path = configDir.Path() + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }

    std::wstring savedFolder;
    std::vector<std::wstring> Asked;
    std::vector<std::wstring> EditorTitles;
    std::function<void()> WhileAsking;
};

} // namespace

TEST_F(TabsFavorites, AddStoresTheTabsFolderAndRemoveAsksAndTakesItOut)
{
    const std::wstring folder = Folder(L"Projects");
    Fill(tabs, {folder});
    OpenTabMenu();
    ASSERT_TRUE(tabs->mitAddtoFavorites->Visible());

    tabs->mitAddtoFavoritesClick();
    EXPECT_EQ(EditorTitles, std::vector<std::wstring>{L"Add to Favorites"});
    // The favourite is looked for in memory and then in the file, since a change could reach one
    // without the other.
    ASSERT_NE(FindFavoriteByPath(folder), nullptr);
    EXPECT_EQ(FindFavoriteByPath(folder)->Caption, L"Projects");
    EXPECT_NE(TestSupport::ReadBytes(FileName()).find("Caption=Projects"), std::string::npos);

    // The menu has to be opened again, because the visibility of its items is settled at that
    // moment. Now that the folder is a favourite, the two items change places.
    OpenTabMenu();
    EXPECT_FALSE(tabs->mitAddtoFavorites->Visible());
    ASSERT_TRUE(tabs->mitRemovefromFavorites->Visible());
    tabs->mitRemovefromFavoritesClick();
    EXPECT_EQ(Asked, std::vector<std::wstring>{L"Are you sure you want to remove it from Favorites?"});
    EXPECT_EQ(FindFavoriteByPath(folder), nullptr);
    EXPECT_EQ(TestSupport::ReadBytes(FileName()).find("Caption=Projects"), std::string::npos);
}

TEST_F(TabsFavorites, RemoveStillWorksWhenTheOtherProgramSavedWhileTheQuestionShowed)
{
    const std::wstring folder = Folder(L"Projects");
    const std::wstring other = Folder(L"Other");
    Fill(tabs, {folder});
    OpenTabMenu();
    tabs->mitAddtoFavoritesClick();
    ASSERT_NE(FindFavoriteByPath(folder), nullptr);

    // The folder was the sole favourite, at position 0. The rewritten file puts Other at 0 and
    // Projects at 1, so a position or pointer taken before the question would no longer lead to
    // the right entry.
    WhileAsking = [&] {
        // The other program saves and its notice is handled while the question is open.
        const std::string sections = "[0]\r\nPath=" + Rtl::ToUtf8(other) +
                                     "\r\nCaption=Other\r\n\r\n[1]\r\nPath=" + Rtl::ToUtf8(folder) +
                                     "\r\nCaption=Projects\r\n\r\n";
        // Writing beside the file and moving the result over it replaces the contents in one step,
        // so a half-written file is never read under the real name.
        const std::wstring temp = FileName() + L".other";
        TestSupport::WriteBytes(temp, kBom + sections + kClosing);
        MoveFileExW(temp.c_str(), FileName().c_str(), MOVEFILE_REPLACE_EXISTING);
        FolderCollection::ReloadFavorites();
    };
    OpenTabMenu();
    tabs->mitRemovefromFavoritesClick();

    EXPECT_EQ(FindFavoriteByPath(folder), nullptr);
    // Other exists only in the file saved during the question. Finding it in memory and on disk
    // shows that the removal worked on the reloaded list and did not write back the old one.
    EXPECT_NE(FindFavoriteByPath(other), nullptr);
    const std::string saved = TestSupport::ReadBytes(FileName());
    EXPECT_EQ(saved.find("Caption=Projects"), std::string::npos);
    EXPECT_NE(saved.find("Caption=Other"), std::string::npos);
}
