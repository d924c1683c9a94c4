// The pane's address bar as it is made: framed, and saying in the bar why a folder picked there
// cannot be opened, while the pane stays where it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "tests/Support/Screenshot.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Lower;
using PaneTesting::Pump;

class CrumbBarError : public PaneFixture
{
};

TEST_F(CrumbBarError, AFolderThatDoesNotExistIsNamedInTheBar)
{
    TestSupport::TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(dir.File(L"A").c_str(), nullptr));
    workspace->SetBounds(20, 20, 900, 400);
    TZivuvuruInstance *pane = AddTab(dir.File(L"A"));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    ASSERT_NE(bar, nullptr);

    // A thin frame round the crumbs.
    EXPECT_TRUE(bar->Framed());
    EXPECT_TRUE(bar->Themed());
    RECT window{}, client{};
    GetWindowRect(bar->Handle(), &window);
    GetClientRect(bar->Handle(), &client);
    EXPECT_EQ(client.right, window.right - window.left - 2);
    EXPECT_EQ(client.bottom, window.bottom - window.top - 2);

    const std::wstring missing = L"C:\\nonexistent";
    ASSERT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    // As a folder picked from a crumb's menu that went away meanwhile.
    Shl::Pidl gone(SHSimpleIDListFromPath(missing.c_str()));
    ASSERT_TRUE(gone);
    const std::wstring before = Lower(pane->Path());
    EXPECT_FALSE(bar->OpenFolder(gone.Get()));
    EXPECT_EQ(bar->ErrorText(), L"Cannot find \"C:\\nonexistent\". Check the spelling and try again.");
    Pump(300);
    EXPECT_EQ(Lower(pane->Path()), before);
    EXPECT_EQ(pane->ViewMode(), emZivuvuru);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"CrumbBar_Error"));

    // The next folder the pane shows puts the crumbs back.
    pane->SetPath(dir.Path());
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(pane) && bar->ErrorText().empty(); }, 10000));
    EXPECT_TRUE(errors.empty());
}

} // namespace
