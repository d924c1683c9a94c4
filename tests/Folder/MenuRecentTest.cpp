#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "Common/Globals.h"
#include "Folder/ExternalDialogs.h"
#include "Folder/MenuRecent.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/TempDir.h"

namespace
{

std::wstring Key(std::wstring path)
{
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return Rtl::LowerCase(path);
}

class MenuRecent : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        IsProgramTerminated = false;
        ExternalDialogsTesting::Reset();
        dialog = CreateWindowExW(0, L"STATIC", L"Open", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        ExternalDialogsTesting::Reset();
        DestroyWindow(dialog);
    }

    TestSupport::TempDir closedFolder;
    TestSupport::TempDir openFolder;
    HWND dialog = nullptr;
};

} // namespace

TEST_F(MenuRecent, TheRecentListShowsTheDialogsFoldersOnceEachAndLeavesOutTheMenusOwnDialog)
{
    ExternalDialogsJustAdd(NoDialogWindow(), closedFolder.Path(), false);
    ExternalDialogsJustAdd(dialog, openFolder.Path(), false);
    // The same folder from a dialog closed earlier, written otherwise.
    ExternalDialogsJustAdd(NoDialogWindow(), Rtl::UpperCase(openFolder.Path()), false);

    TFavoriteCollection collection;
    collection.Add(std::make_shared<TFavorite>(L"stale", L"C:\\Stale", L""));
    FillRecentFavorites(collection, false, nullptr, false);
    std::multiset<std::wstring> paths;
    for (const TFavoritePtr &favorite : collection)
    {
        paths.insert(Key(favorite->Path));
        EXPECT_EQ(favorite->ItemType, ftRecentDialog);
        EXPECT_EQ(favorite->ItemTypeInitial, ftRecentDialog);
        EXPECT_FALSE(favorite->Caption.empty());
        EXPECT_TRUE(favorite->Params.empty());
    }
    EXPECT_EQ(paths, (std::multiset<std::wstring>{Key(closedFolder.Path()), Key(openFolder.Path())}));

    // The menu opened over the dialog does not offer the dialog's own folder from it.
    ExternalDialogsTesting::Reset();
    ExternalDialogsJustAdd(NoDialogWindow(), closedFolder.Path(), false);
    ExternalDialogsJustAdd(dialog, openFolder.Path(), false);
    FillRecentFavorites(collection, false, dialog, false);
    ASSERT_EQ(collection.Count(), 1);
    EXPECT_EQ(Key(collection[0]->Path), Key(closedFolder.Path()));
}

TEST_F(MenuRecent, WithNoDialogsTheListIsEmpty)
{
    TFavoriteCollection collection;
    collection.Add(std::make_shared<TFavorite>(L"stale", L"C:\\Stale", L""));
    FillRecentFavorites(collection, true, nullptr, true);
    EXPECT_EQ(collection.Count(), 0);
}
