#pragma once
// For tests that show the folder menu as real windows: the favourites of the test (none written yet), no
// menu left made by another test, the folder-menu settings at their defaults and a fake program around
// the lists; the settings and the program are put back afterwards.
#include "Folder/ListHost.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/Menu.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Folder/ListTestSupport.h"

namespace FolderTesting
{

class MenuFixture : public FavoritesTest::FavoritesFixture
{
  protected:
    void SetUp() override
    {
        FavoritesFixture::SetUp();
        FolderMenuTesting::FreeMenus();
        WriteFavorites("");
        savedSettings_ = FolderSettings;
        FolderSettings = TFolderSettings{};
        SetFolderListHost(&host);
    }
    // A fixture frees its menus and windows first, then calls this last.
    void TearDown() override
    {
        SetFolderListHost(nullptr);
        FolderSettings = savedSettings_;
        FavoritesFixture::TearDown();
    }

    FakeListHost host;

  private:
    TFolderSettings savedSettings_;
};

} // namespace FolderTesting
