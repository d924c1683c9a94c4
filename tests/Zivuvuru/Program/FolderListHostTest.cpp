// The main program's host of the folder-menu lists, against real workspace windows, panes, crumb
// bars and tab bars.
#include <gtest/gtest.h>

#include <windows.h>

#include <windowsx.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Program/FolderListHost.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/WorkspaceStoreFixture.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

using PaneTesting::Lower;
using TestSupport::FolderFiles;
using TestSupport::WriteBytes;

namespace
{

// Mouse messages carry x in the low word and y in the high word of lParam.
LPARAM At(POINT p)
{
    return MAKELPARAM(p.x, p.y);
}

POINT Center(const RECT &r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring WithoutBackslash(std::wstring path)
{
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// ---------------------------------------------------------------- a shown workspace with real panes

class FolderListHostPanes : public PaneCommandFixture
{
  protected:
    TProgramFolderListHost host;
};

// A list in the left pane is not rebuilt under the user's pointer; anywhere else it is.
TEST_F(FolderListHostPanes, RefreshWaitsOnlyWhileThePointerRestsOnTheForegroundWorkspacesLeftPane)
{
    // The cursor belongs to the whole desktop, so its place is kept and put back at the end.
    POINT savedCursor{};
    GetCursorPos(&savedCursor);
    // The workspace spans x 40 to 740 and the other form starts at 760, so neither covers the
    // other when it comes to the front.
    workspace->SetBounds(40, 40, 700, 450);
    WorkspaceTestAccess::pnlLeftMenu(workspace)->SetWidth(150);
    WorkspaceTestAccess::pnlLeftMenu(workspace)->SetVisible(true);
    // Lets the new sizes take effect before the rectangles are read.
    Ui::Application().ProcessMessages();
    auto other = std::make_unique<Ui::TForm>(nullptr);
    other->SetBounds(760, 40, 200, 200);
    other->Show();

    RECT pane{}, form{};
    GetWindowRect(WorkspaceTestAccess::pnlLeftMenu(workspace)->Handle(), &pane);
    GetWindowRect(workspace->Handle(), &form);
    const POINT overPane = Center(pane);
    // Halfway between the left pane's right edge and the form's: edges at 190 and 740 would give x
    // 465.
    const POINT overGrid{(pane.right + form.right) / 2, overPane.y};
    // Only the first case meets every condition for waiting: a workspace in front, the list on
    // that workspace, and the pointer over its left pane. The others each break at least one and
    // must allow the refresh.
    struct Case
    {
        const char *what;
        Ui::TForm *foreground;
        Ui::TForm *listForm;
        POINT cursor;
        bool canRefresh;
    } cases[] = {
        {"the pointer on the foreground workspace's left pane", workspace.get(), workspace.get(), overPane, false},
        {"the pointer on its grid", workspace.get(), workspace.get(), overGrid, true},
        {"another form in front", other.get(), workspace.get(), overPane, true},
        {"a list on a form that is no workspace", other.get(), other.get(), overPane, true},
        {"a list without form", workspace.get(), nullptr, overPane, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        SetForegroundWindow(c.foreground->Handle());
        // Windows may delay or refuse a change of the foreground window, and the answer would then
        // be about the wrong form.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return GetForegroundWindow() == c.foreground->Handle(); }));
        SetCursorPos(c.cursor.x, c.cursor.y);
        EXPECT_EQ(host.CanRefreshNow(c.listForm), c.canRefresh);
    }
    SetCursorPos(savedCursor.x, savedCursor.y);
}

// What a breadcrumb bar and a tab bar carry when dragged onto a list.
TEST_F(FolderListHostPanes, ACrumbBarCarriesItsDraggedCrumbAndATabBarItsSelectedTabsFolder)
{
    const std::wstring a = Folder(L"A");
    const std::wstring b = Folder(L"A\\B");
    const std::wstring other = Folder(L"Other");
    TZivuvuruInstance *pane = OpenTab(b);
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    ASSERT_NE(bar, nullptr);

    std::wstring path;
    // Before any press: the folder the bar shows.
    EXPECT_EQ(host.DragSource(bar, path), TDragSourceKind::BreadcrumbBar);
    // The bar may report the folder with a trailing backslash or in another case.
    EXPECT_EQ(Lower(WithoutBackslash(path)), Lower(b));

    // A drag started on the parent's crumb carries the parent.
    int crumb = -1;
    // The bar shows the child folder, so the parent is one of its crumbs; it is found by path,
    // because the number of crumbs before it depends on where the test folder lies.
    for (int i = 0; i < bar->ItemCount(); ++i)
        if (Lower(bar->Items(i).Path) == Lower(a))
            crumb = i;
    ASSERT_GE(crumb, 0);
    const POINT press = Center(bar->Layout().Crumbs[static_cast<size_t>(crumb)].Caption);
    // Forty pixels is well beyond the usual drag threshold of a few pixels, so the move below
    // starts a drag.
    const POINT away{press.x + 40, press.y};
    // Sent rather than posted, so that the bar has handled the press and the move by the time the
    // drag is checked.
    SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(press));
    SendMessageW(bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(away));
    ASSERT_TRUE(Ui::TDragManager::Started());
    // Emptied so that the answer from before the press cannot pass for the new one.
    path.clear();
    EXPECT_EQ(host.DragSource(bar, path), TDragSourceKind::BreadcrumbBar);
    EXPECT_EQ(Lower(WithoutBackslash(path)), Lower(a));
    // The release ends the drag, which would otherwise still be running while the tab bar is
    // tested.
    SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, At(away));

    TfrmTabs *tabs = workspace->Tabs();
    ASSERT_NE(OpenTab(other), nullptr);
    // The last two tabs are the ones opened here: b first, then other. Selecting them in turn
    // shows that the path follows the selection and not the tab opened last.
    for (int index : {tabs->GetCount() - 2, tabs->GetCount() - 1})
    {
        tabs->SetActiveTab(index);
        path.clear();
        EXPECT_EQ(host.DragSource(tabs->tbrTabs, path), TDragSourceKind::TabBar);
        EXPECT_EQ(Lower(WithoutBackslash(path)), Lower(index == tabs->GetCount() - 1 ? other : b));
    }

    // When nothing can be dragged, the caller's string must keep its value.
    path = L"unchanged";
    EXPECT_EQ(host.DragSource(tabs->pnlTop, path), TDragSourceKind::None);
    EXPECT_EQ(host.DragSource(nullptr, path), TDragSourceKind::None);
    EXPECT_EQ(path, L"unchanged");
    EXPECT_TRUE(errors.empty()) << FirstError();
}

// ---------------------------------------------------------------- the workspace list and its windows

using WorkspaceStoreTests::StoreFixture;

// The UTF-8 byte order mark, written in front of each workspace file.
const std::string kBom = "\xEF\xBB\xBF";

// Builds a small but complete workspace file: its settings, one group whose Count of 1 goes with
// the single [LeftTop-0] section, and the closing signature. The icon number comes back as
// IconIndex in the list.
std::string WorkspaceFile(const std::string &name, const std::string &path, int icon)
{
    return kBom + "[Settings]\r\nName=" + name + "\r\nIconIndex=" + std::to_string(icon) +
           "\r\n\r\n[LeftTop]\r\nCount=1\r\nIsActive=1\r\n\r\n[LeftTop-0]\r\nCaption=Here\r\nPath=" + path +
           "\r\n\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
}

class FolderListHostStore : public StoreFixture
{
  protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Takes the place of the edit dialog: it records the workspace, changes the caption and
        // returns 1 to accept, so nothing waits for a user.
        TfrmWorkspace::EditWorkspaceHook = [this](TfrmWorkspace *w, std::wstring &caption, const std::wstring &, int &,
                                                  bool &, bool &) {
            edited.push_back(w);
            caption = L"Renamed";
            return 1;
        };
        // Answers every question with yes and keeps its text, so that a test can count what was
        // asked.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            questions.push_back(text);
            return IDYES;
        });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture and must be cleared before it goes away.
        Ui::SetAskUserHook(nullptr);
        TfrmWorkspace::EditWorkspaceHook = nullptr;
        StoreFixture::TearDown();
    }

    TProgramFolderListHost host;
    std::vector<TfrmWorkspace *> edited;
    std::vector<std::wstring> questions;
};

TEST_F(FolderListHostStore, ListsEveryWorkspaceWithItsIconAndMarksTheTemporaryOnes)
{
    // Written in reverse order, so that 001 coming first in the list is not just the order of
    // creation.
    WriteBytes(File(L"002"), WorkspaceFile("Two", "C:\\", 5));
    WriteBytes(File(L"001"), WorkspaceFile("One", "C:\\", 3));

    host.OpenInNewTemporaryWorkspace(L"C:\\Temp");
    ASSERT_EQ(panes.Paths.size(), 1u);
    EXPECT_EQ(panes.Paths[0], L"C:\\Temp");
    ASSERT_NE(CurrentWorkspace, nullptr);
    EXPECT_TRUE(CurrentWorkspace->Visible());

    // Two stored workspaces and the temporary one just opened make three entries, the temporary
    // one last.
    std::vector<TWorkspaceEntry> listed = host.Workspaces();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].ID + L"=" + listed[0].Name, L"001=One");
    EXPECT_EQ(listed[0].IconIndex, 3);
    EXPECT_FALSE(listed[0].Temporary);
    EXPECT_EQ(listed[1].ID + L"=" + listed[1].Name, L"002=Two");
    EXPECT_EQ(listed[1].IconIndex, 5);
    EXPECT_EQ(listed[2].ID, CurrentWorkspace->WorkspaceID());
    EXPECT_TRUE(listed[2].Temporary);

    // Tried with both values, so that the host is seen to read the setting at each call.
    ShowItemsInBuildInFavorites = false;
    EXPECT_FALSE(host.ShowItemsInBuildInFavorites());
    ShowItemsInBuildInFavorites = true;
    EXPECT_TRUE(host.ShowItemsInBuildInFavorites());
    EXPECT_TRUE(host.ListsTakeDrops());
    EXPECT_FALSE(host.ListsHaveCommandEntries());
    EXPECT_TRUE(host.RecentListsFollowChanges());
    EXPECT_FALSE(host.RecentReadsOpenFoldersBlock());
    EXPECT_FALSE(host.MenuServesOtherPrograms());
    EXPECT_TRUE(host.ListsPreloadIconsAtStartup());
}

TEST_F(FolderListHostStore, EditAndDeleteLoadTheWorkspaceWhenItIsNotAndRunItsCommands)
{
    WriteBytes(File(L"001"), WorkspaceFile("One", "C:\\", 3));
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    // The entry is known but its workspace is not loaded, so editing has to load it first.
    ASSERT_EQ(FindWorkspaceItem(L"001")->Workspace, nullptr);

    host.EditWorkspace(L"001");
    ASSERT_EQ(edited.size(), 1u);
    // The item is looked up again after each command instead of keeping a pointer that the command
    // may have made invalid.
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    EXPECT_EQ(edited[0], FindWorkspaceItem(L"001")->Workspace);
    EXPECT_EQ(FindWorkspaceItem(L"001")->Name, L"Renamed");

    host.DeleteWorkspace(L"001");
    // The delete asks exactly once, and the yes from the hook lets it remove both the entry and
    // its file.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(FindWorkspaceItem(L"001"), nullptr);
    EXPECT_FALSE(Exists(File(L"001")));
}

// The entry was built before its workspace went away: nothing is asked, edited or touched.
TEST_F(FolderListHostStore, EditAndDeleteOfAWorkspaceRemovedMeanwhileLogAndDoNothing)
{
    WriteBytes(File(L"001"), WorkspaceFile("One", "C:\\", 3));
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    const auto before = FolderFiles(dir.Path());

    // No entry has the ID 007, which is what a menu built earlier would hand over after its
    // workspace had gone.
    host.EditWorkspace(L"007");
    host.DeleteWorkspace(L"007");

    EXPECT_TRUE(edited.empty());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(FolderFiles(dir.Path()), before);
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    // The workspace that does exist must not have been loaded along the way either.
    EXPECT_EQ(FindWorkspaceItem(L"001")->Workspace, nullptr);
    EXPECT_TRUE(logCapture.Contains(L"TPopupMenu.MouseClick MESS: Workspace not found PARAMS: 007"));
}

} // namespace

TEST_F(FolderListHostStore, AFolderChosenOverTheDesktopOpensInATemporaryWorkspace)
{
    host.OpenFromDesktop(L"C:\\Temp", L"", true, nullptr);
    ASSERT_EQ(panes.Paths.size(), 1u);
    EXPECT_EQ(panes.Paths[0], L"C:\\Temp");
    ASSERT_NE(CurrentWorkspace, nullptr);
    // Kept to show that the second folder goes into this same workspace instead of a new one.
    TfrmWorkspace *first = CurrentWorkspace;
    EXPECT_TRUE(first->Visible());

    // Any other button: a tab of the current temporary workspace.
    host.OpenFromDesktop(L"C:\\Windows", L"", false, nullptr);
    ASSERT_EQ(panes.Paths.size(), 2u);
    EXPECT_EQ(panes.Paths[1], L"C:\\Windows");
    EXPECT_EQ(CurrentWorkspace, first);
}
