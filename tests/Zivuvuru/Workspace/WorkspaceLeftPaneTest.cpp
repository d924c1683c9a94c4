// The workspace window's left pane on real windows: the fly-out of a hovered button and its grace
// period, the last section that cannot be switched off, the heights a temporary workspace keeps, the
// tree following the pane and its verbs, the window growing by the pane, a list rebuild that waits
// while the pointer is over the pane, a minimized window's sections and the lists' split buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <functional>
#include <optional>
#include <string>

#include "Common/Globals.h"
#include "Folder/Model/Collection.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/Container.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/ShellTree.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Splitter.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Program/FolderListHost.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Support/Screenshot.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/ProgramFixture.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

using TabsWindowTesting::RectText;

POINT Centre(Ui::TControl *control)
{
    if (control->Windowless())
        return control->ClientToScreen({control->Width() / 2, control->Height() / 2});
    RECT r{};
    GetWindowRect(control->Handle(), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Messages run for ms milliseconds.
void Pump(unsigned ms)
{
    TestSupport::WaitUntil([] { return false; }, ms);
}

// The program's loop: the messages through the application (its hooks), and after them the idle turn.
bool LoopUntil(const std::function<bool()> &done, unsigned ms)
{
    return TestSupport::WaitUntil(
        [&] {
            Ui::Application().ProcessMessages();
            Ui::Application().RunIdle();
            return done();
        },
        ms);
}

void Loop(unsigned ms)
{
    LoopUntil([] { return false; }, ms);
}

// The splitter's clocks that run.
int RunningTimers(Ui::TComponent *owner)
{
    int n = 0;
    for (size_t i = 0; i < owner->ComponentCount(); ++i)
        if (auto *timer = dynamic_cast<Ui::TTimer *>(owner->Components(i)))
            n += timer->Enabled();
    return n;
}

Shl::Pidl ParsePath(const std::wstring &path)
{
    Shl::Pidl p;
    SHParseDisplayName(path.c_str(), nullptr, p.Put(), 0, nullptr);
    return p;
}

// Notes how many entries the recent list had when its box was first painted.
struct FirstPaint
{
    TfrmWorkspace *Workspace;
    int Entries = -1;
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data)
    {
        auto *self = reinterpret_cast<FirstPaint *>(data);
        if (msg == WM_PAINT && self->Entries < 0)
            self->Entries = self->Workspace->LeftPane().Recent() ? self->Workspace->LeftPane().Recent()->Count() : 0;
        return DefSubclassProc(wnd, msg, w, l);
    }
};

class LeftPane : public TabsWindowTesting::TabsWindow
{
  protected:
    void SetUp() override
    {
        // The buttons take their pictures from the built program, as the program does from itself.
        program = LoadLibraryExW(TestProgram::ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (program)
            Ui::SetPictureModule(program);
        TabsWindow::SetUp();
        savedFolder = FolderConfigurationFolder;
        FolderConfigurationFolder = favoritesDir.Path();
        FolderCollectionTesting::Reset();
        FolderCollection::GetFavoriteCollection().Clear();
        FolderTesting::AddFavorite(L"Windows", L"C:\\windows");
        FolderTesting::AddFavorite(L"System", L"C:\\windows\\system32");
        FolderTesting::AddFavorite(L"Fonts", L"C:\\windows\\Fonts");
        // The recent section lists pins, so that it shows entries too.
        for (const auto &[caption, path] : Pinned)
            PinsAdd(caption, path, false, false);
        Ui::SetErrorBeepHook([this] { ++beeps; });
        GetCursorPos(&savedCursor);
    }
    void TearDown() override
    {
        SetCursorPos(savedCursor.x, savedCursor.y);
        Ui::SetErrorBeepHook(nullptr);
        TabsWindow::TearDown();
        for (const auto &[caption, path] : Pinned)
            PinsRemove(path, false);
        FolderCollectionTesting::Reset();
        FolderConfigurationFolder = savedFolder;
        Ui::SetPictureModule(nullptr);
        if (program)
            FreeLibrary(program);
    }

    // The temporary window with the settings' sections, shown with its pane and one tab on path.
    void ShowWithSections(bool favorites, bool tree, bool recent, const std::wstring &path = L"C:\\windows")
    {
        ::ShowLeftPane = true;
        ShowFavorite = favorites;
        ::ShowTree = tree;
        ::ShowRecent = recent;
        workspace->LeftPane().SetShowFavorites(favorites);
        workspace->LeftPane().SetShowTree(tree);
        workspace->LeftPane().SetShowRecent(recent);
        Fill(tabs, {path});
        XWindow::SetWindowPlacementQoz(workspace->Handle(), Roomy);
        workspace->UpdateLeftMenu();
        workspace->Show();
        ASSERT_TRUE(workspace->LeftPane().Visible());
        Pump(50);
        // The lists of a window's first showing are made right after its first paint.
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] {
                return (!favorites || workspace->LeftPane().Favorites()) && (!recent || workspace->LeftPane().Recent());
            },
            5000));
    }
    void MoveCursor(POINT p)
    {
        SetCursorPos(p.x, p.y);
    }
    // Far from every window of the test.
    void CursorAway()
    {
        SetCursorPos(900, 650);
    }
    // The mouse enters the button as the system reports it.
    void Hover(Ui::TSpeedButton *button)
    {
        MoveCursor(Centre(button));
        POINT at{2, 2};
        SendMessageW(PaneTestAccess::MouseWindow(button, at), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    }

    static constexpr std::pair<const wchar_t *, const wchar_t *> Pinned[] = {{L"Inf", L"C:\\windows\\inf"},
                                                                             {L"Temp", L"C:\\windows\\temp"}};
    // Room for three sections of a few entries each.
    static constexpr RECT Roomy{200, 50, 800, 550};
    TestSupport::TempDir favoritesDir;
    std::wstring savedFolder;
    POINT savedCursor{};
    int beeps = 0;
    HMODULE program = nullptr;
};

} // namespace

TEST_F(LeftPane, HoveringTheTreeButtonFliesTheTreeOutUntilTheCursorStaysAwayTwoSeconds)
{
    ShowWithSections(true, false, true);
    ASSERT_FALSE(WorkspaceTestAccess::Tree(workspace));
    EXPECT_EQ(GetWindow(WorkspaceTestAccess::pnlLeftMenuButtons(workspace)->Handle(), GW_CHILD), nullptr)
        << "the buttons are painted parts of their strip";
    const ULONGLONG entered = GetTickCount64();
    Hover(WorkspaceTestAccess::btnTree(workspace));
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return WorkspaceTestAccess::CurrentLeftMenuMode(workspace) == lmTree; }, 2000));
    EXPECT_GE(GetTickCount64() - entered, 250u) << "the fly-out waits for the mouse to rest";
    ASSERT_TRUE(WorkspaceTestAccess::Tree(workspace));
    EXPECT_TRUE(WorkspaceTestAccess::Tree(workspace)->Visible());
    EXPECT_EQ(WorkspaceTestAccess::Tree(workspace)->Height(),
              WorkspaceTestAccess::pnlLeftMenu(workspace)->ClientHeight() -
                  WorkspaceTestAccess::pnlLeftMenuButtons(workspace)->Height())
        << "the tree covers the whole pane below the strip";
    EXPECT_FALSE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible());
    EXPECT_FALSE(WorkspaceTestAccess::scrlbxRecent(workspace)->Visible());
    EXPECT_FALSE(WorkspaceTestAccess::btnTree(workspace)->Down()) << "a fly-out switches no section on";
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneTreeFlownOut");

    // While the pointer rests over the pane no clock watches it: its move or leave wakes the program.
    Loop(400);
    EXPECT_EQ(WorkspaceTestAccess::CurrentLeftMenuMode(workspace), lmTree);
    EXPECT_FALSE(WorkspaceTestAccess::tmrLeftMenuHover(workspace)->Enabled()) << "a clock polls the pointer";

    // Away for a second and back: the fly-out stays.
    CursorAway();
    Loop(1000);
    EXPECT_EQ(WorkspaceTestAccess::CurrentLeftMenuMode(workspace), lmTree);
    MoveCursor(Centre(WorkspaceTestAccess::Tree(workspace)));
    Loop(2500);
    EXPECT_EQ(WorkspaceTestAccess::CurrentLeftMenuMode(workspace), lmTree)
        << "coming back within 2 s keeps the fly-out";

    EXPECT_FALSE(WorkspaceTestAccess::tmrLeftMenuHover(workspace)->Enabled());

    // Away for good: the two sections come back after the grace period.
    CursorAway();
    const ULONGLONG left = GetTickCount64();
    ASSERT_TRUE(LoopUntil([&] { return WorkspaceTestAccess::CurrentLeftMenuMode(workspace) == lmNone; }, 4000));
    EXPECT_GE(GetTickCount64() - left, 1800u);
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible());
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxRecent(workspace)->Visible());
    EXPECT_FALSE(WorkspaceTestAccess::Tree(workspace)->Visible());
    EXPECT_TRUE(WorkspaceTestAccess::splLeftMenu1(workspace)->Visible());
}

TEST_F(LeftPane, ADragFromAnotherProgramOverAButtonFliesItsSectionOutAndDropsNothing)
{
    ShowWithSections(true, false, true);
    IDropTarget *target = LeftMenuStripDropTarget(WorkspaceTestAccess::pnlLeftMenuButtons(workspace));
    ASSERT_NE(target, nullptr) << "the strip is registered for drags";
    const POINT at = Centre(WorkspaceTestAccess::btnTree(workspace));
    MoveCursor(at);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(target->DragEnter(nullptr, MK_LBUTTON, POINTL{at.x, at.y}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return WorkspaceTestAccess::CurrentLeftMenuMode(workspace) == lmTree; }, 2000));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, POINTL{at.x, at.y}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(nullptr, 0, POINTL{at.x, at.y}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(tabs->GetCount(), 1);
}

TEST_F(LeftPane, ClickingTheOnlyPressedButtonBeepsAndKeepsItAndAnotherButtonAddsItsSection)
{
    ShowWithSections(true, false, false);
    ASSERT_TRUE(WorkspaceTestAccess::btnFavorites(workspace)->Down());
    WorkspaceTestAccess::btnFavorites(workspace)->Click();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(WorkspaceTestAccess::btnFavorites(workspace)->Down());
    EXPECT_TRUE(workspace->LeftPane().ShowFavorites());
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible());

    ASSERT_FALSE(workspace->LeftPane().Recent());
    WorkspaceTestAccess::btnRecent(workspace)->Click();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(workspace->LeftPane().ShowRecent());
    EXPECT_TRUE(workspace->LeftPane().Recent()) << "a shown window makes the section at once";
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxRecent(workspace)->Visible());
    EXPECT_TRUE(WorkspaceTestAccess::splLeftMenu1(workspace)->Visible());
    EXPECT_TRUE(::ShowRecent) << "a temporary workspace's choice is the new default";
    EXPECT_TRUE(WorkspaceTestAccess::ForbidLeftMenuHover(workspace));
    // Three favourites and no stored height: the favourites box is exactly as tall as its entries.
    ASSERT_TRUE(workspace->LeftPane().Favorites());
    EXPECT_EQ(workspace->LeftPane().Favorites()->Count(), 3);
    EXPECT_EQ(WorkspaceTestAccess::scrlbxFavorites(workspace)->Height(),
              workspace->LeftPane().Favorites()->GetHeight() + 3);
    EXPECT_GT(WorkspaceTestAccess::scrlbxRecent(workspace)->Top(),
              WorkspaceTestAccess::scrlbxFavorites(workspace)->Top() +
                  WorkspaceTestAccess::scrlbxFavorites(workspace)->Height());
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneFavoritesAndRecent");

    // Now the favourites can go: recent is still on.
    WorkspaceTestAccess::btnFavorites(workspace)->Click();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(workspace->LeftPane().ShowFavorites());
    EXPECT_FALSE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible());
    EXPECT_FALSE(ShowFavorite);
}

TEST_F(LeftPane, DraggingTheLowerSplitterStoresTheRecentHeightForTheNextTemporaryWindow)
{
    ShowWithSections(true, true, true);
    EXPECT_TRUE(WorkspaceTestAccess::splLeftMenu1(workspace)->Visible());
    EXPECT_TRUE(WorkspaceTestAccess::splLeftMenu2(workspace)->Visible());
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneAllThreeSections");
    const int before = WorkspaceTestAccess::scrlbxRecent(workspace)->Height();
    Ui::TSplitter *splitter = WorkspaceTestAccess::splLeftMenu2(workspace);
    SendMessageW(splitter->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    SendMessageW(splitter->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, -30));
    SendMessageW(splitter->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(0, -30));
    const int after = WorkspaceTestAccess::scrlbxRecent(workspace)->Height();
    ASSERT_NE(after, before) << "the drag moved the splitter";
    EXPECT_EQ(LeftMenuHeightDefault3_3, after);
    const std::string ini = TestSupport::ReadBytes(ZivuvuruConfigurationFolder + L"settings.ini");
    EXPECT_NE(ini.find("LeftMenuHeightDefault3_3=" + std::to_string(after)), std::string::npos) << ini;

    TfrmWorkspace *next = NewWorkspace();
    next->LeftPane().SetShowFavorites(true);
    next->LeftPane().SetShowTree(true);
    next->LeftPane().SetShowRecent(true);
    XWindow::SetWindowPlacementQoz(next->Handle(), Roomy);
    next->UpdateLeftMenu();
    next->Show();
    Pump(50);
    EXPECT_EQ(WorkspaceTestAccess::scrlbxRecent(next)->Height(), after);
}

// Without favourites the tree is the box above the upper splitter: its height is what the drag sets.
TEST_F(LeftPane, DraggingTheUpperSplitterOverRecentStoresTheTreesHeight)
{
    ShowWithSections(false, true, true);
    ASSERT_TRUE(WorkspaceTestAccess::splLeftMenu1(workspace)->Visible());
    const int before = WorkspaceTestAccess::Tree(workspace)->Height();
    Ui::TSplitter *splitter = WorkspaceTestAccess::splLeftMenu1(workspace);
    SendMessageW(splitter->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    SendMessageW(splitter->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, -40));
    SendMessageW(splitter->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(0, -40));
    const int after = WorkspaceTestAccess::Tree(workspace)->Height();
    ASSERT_NE(after, before);
    EXPECT_EQ(LeftMenuHeightDefault2, after);

    TfrmWorkspace *next = NewWorkspace();
    next->LeftPane().SetShowTree(true);
    next->LeftPane().SetShowRecent(true);
    XWindow::SetWindowPlacementQoz(next->Handle(), Roomy);
    next->UpdateLeftMenu();
    next->Show();
    Pump(50);
    EXPECT_EQ(WorkspaceTestAccess::Tree(next)->Height(), after);
}

TEST_F(LeftPane, TheTreeSelectsThePanesFolderLevelByLevel)
{
    ShowWithSections(false, true, false, L"C:\\windows\\system32");
    ASSERT_TRUE(WorkspaceTestAccess::Tree(workspace));
    EXPECT_TRUE(WorkspaceTestAccess::Tree(workspace)->Visible());
    EXPECT_EQ(Rtl::LowerCase(WorkspaceTestAccess::Tree(workspace)->SelectedPath()), L"c:\\windows\\system32");
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneTree");
}

TEST_F(LeftPane, ATreeVerbOtherThanOpenShowsTheFolderAsATabAndRunsNothing)
{
    ShowWithSections(false, true, false, L"C:\\windows");
    Shl::TShellTree *tree = WorkspaceTestAccess::Tree(workspace);
    ASSERT_TRUE(tree);
    const Shl::Pidl inf = ParsePath(L"C:\\windows\\inf");
    ASSERT_TRUE(inf);

    bool allow = true;
    workspace->LeftPane().TreeBeforeShellCommand(L"Open", allow, inf.Get());
    EXPECT_TRUE(allow) << "\"open\" runs as the tree runs it";
    EXPECT_EQ(tabs->GetCount(), 1);

    EXPECT_FALSE(tree->InvokeVerb(inf.Get(), L"properties")) << "the shell's command never runs";
    ASSERT_EQ(tabs->GetCount(), 2);
    EXPECT_EQ(Rtl::LowerCase(TfrmTabs::TabPath(tabs->tbrTabs->SelectedTab())), L"c:\\windows\\inf");

    // The folder has a tab now: it is selected, not opened again.
    tabs->SetActiveTab(0);
    EXPECT_FALSE(tree->InvokeVerb(inf.Get(), L"PROPERTIES"));
    EXPECT_EQ(tabs->GetCount(), 2);
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
}

TEST_F(LeftPane, ShowingThePaneGrowsTheWindowLeftAndHidingWithOneColumnNarrowsIt)
{
    ::ShowLeftPane = true;
    FavoritesWidth = 150;
    Fill(tabs, {L"C:\\windows"});
    const RECT start{300, 100, 900, 500};
    XWindow::SetWindowPlacementQoz(workspace->Handle(), start);
    workspace->UpdateLeftMenu();
    RECT r = Normal(workspace);
    EXPECT_EQ(r.left, 149) << RectText(r);
    EXPECT_EQ(r.right, 900) << RectText(r);
    EXPECT_TRUE(workspace->LeftPane().ShowFavorites()) << "a shown pane has a section";

    ::ShowLeftPane = false;
    workspace->UpdateLeftMenu();
    r = Normal(workspace);
    EXPECT_EQ(r.left, 300) << RectText(r);
    EXPECT_EQ(r.right, 900) << RectText(r);
}

TEST_F(LeftPane, AStoredWidthNoWindowCanUseIsClampedWhereUsedAndKeptInTheSettings)
{
    ::ShowLeftPane = true;
    FavoritesWidth = 5;
    Fill(tabs, {L"C:\\windows"});
    workspace->UpdateLeftMenu();
    EXPECT_EQ(workspace->LeftPane().Width(), 40);
    EXPECT_EQ(FavoritesWidth, 5) << "only the user's drag changes the stored value";
}

TEST_F(LeftPane, AListRebuildWaitsOnceWhileThePointerIsOverThePaneAndNeverReachesAFreedList)
{
    InstallFolderListHost();
    ShowWithSections(true, false, true);
    SetForegroundWindow(workspace->Handle());
    if (GetForegroundWindow() != workspace->Handle())
        GTEST_SKIP() << "the window could not come to the front";
    MoveCursor(Centre(WorkspaceTestAccess::scrlbxFavorites(workspace)));
    Ui::ComponentRef<TFolders> favorites(workspace->LeftPane().Favorites());
    ASSERT_TRUE(favorites.Get());
    const size_t owned = favorites->ComponentCount();
    FolderTesting::AddFavorite(L"Inf", L"C:\\windows\\inf");
    UpdateContainers(nullptr, ctMain);
    UpdateContainers(nullptr, ctMain);
    EXPECT_TRUE(favorites->RefreshPending());
    EXPECT_EQ(favorites->Count(), 3) << "no rebuild under the pointer";
    EXPECT_EQ(favorites->ComponentCount(), owned) << "no clock waits, however often asked";
    UpdateContainers(nullptr, ctMain);
    Loop(300);
    EXPECT_TRUE(favorites->RefreshPending()) << "the pointer still rests there";
    EXPECT_EQ(favorites->Count(), 3);

    // The pointer leaves: one rebuild shows the new favourite.
    CursorAway();
    ASSERT_TRUE(LoopUntil([&] { return !favorites->RefreshPending(); }, 3000));
    EXPECT_EQ(favorites->Count(), 4);

    // A deferral pending while its window goes away is dropped with it.
    MoveCursor(Centre(WorkspaceTestAccess::scrlbxFavorites(workspace)));
    UpdateContainers(nullptr, ctMain);
    ASSERT_TRUE(favorites->RefreshPending());
    for (TfrmWorkspace *&w : workspaces)
        Ui::FreeAndNil(w);
    workspaces.clear();
    EXPECT_FALSE(favorites.Get());
    Pump(1500);
    UpdateContainers(nullptr, ctMain);
}

// Resting beside the pane's splitter, the cursor is pulled onto the line once the mouse rested; the pull
// then follows the mouse's moves, and no clock runs while the cursor rests there.
TEST_F(LeftPane, TheSplittersCursorPullFollowsTheMouseWithoutAClock)
{
    ShowWithSections(true, false, true);
    Ui::TSplitter *splitter = workspace->LeftPane().Splitter();
    ASSERT_TRUE(splitter && splitter->HandleAllocated() && IsWindowVisible(splitter->Handle()));
    RECT line{};
    GetWindowRect(splitter->Handle(), &line);
    const int y = (line.top + line.bottom) / 2;
    auto rest = [&](int x) {
        MoveCursor({x, y});
        POINT client{x, y};
        ScreenToClient(splitter->Handle(), &client);
        PostMessageW(splitter->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    };
    auto cursorX = [] {
        POINT c{};
        GetCursorPos(&c);
        return c.x;
    };
    rest(line.left + 1);
    ASSERT_TRUE(LoopUntil([&] { return cursorX() == line.left; }, 2000)) << "the first pull after the rest";
    Loop(300);
    EXPECT_EQ(RunningTimers(splitter), 0) << "a clock polls the cursor while it rests on the line";

    // A move within the band is pulled back at once; one far away ends the pull.
    rest(line.left + 2);
    ASSERT_TRUE(LoopUntil([&] { return cursorX() == line.left; }, 500));
    rest(line.left + 40);
    Loop(200);
    EXPECT_EQ(cursorX(), line.left + 40);
}

// A window being built shows its list sections' boxes at once and makes their entries later: at the
// idle turns while it stays hidden (the sections that are on first), and as it is shown, before its
// first paint, so that it never shows empty boxes.
TEST_F(LeftPane, ListSectionsOnBeforeTheFirstShowingAreMadeLateButBeforeTheFirstPaint)
{
    ::ShowLeftPane = true;
    workspace->LeftPane().SetShowFavorites(true);
    workspace->LeftPane().SetShowRecent(true);
    EXPECT_TRUE(workspace->LeftPane().ShowFavorites() && workspace->LeftPane().ShowRecent());
    EXPECT_TRUE(WorkspaceTestAccess::btnFavorites(workspace)->Down() &&
                WorkspaceTestAccess::btnRecent(workspace)->Down());
    EXPECT_FALSE(workspace->LeftPane().Favorites() || workspace->LeftPane().Recent())
        << "nothing made while the window is built";

    Ui::Application().RunIdle();
    ASSERT_TRUE(workspace->LeftPane().Favorites()) << "an idle turn of the hidden window";
    EXPECT_EQ(workspace->LeftPane().Favorites()->Count(), 3);
    EXPECT_FALSE(workspace->LeftPane().Recent()) << "one section at each idle turn";
    EXPECT_FALSE(WorkspaceTestAccess::Tree(workspace)) << "the sections that are on come before the one that is off";

    Fill(tabs, {L"C:\\windows"});
    XWindow::SetWindowPlacementQoz(workspace->Handle(), Roomy);
    workspace->UpdateLeftMenu();
    // What the first paint of the recent box finds there.
    FirstPaint firstPaint{workspace};
    SetWindowSubclass(WorkspaceTestAccess::scrlbxRecent(workspace)->Handle(), FirstPaint::Proc, 1,
                      reinterpret_cast<DWORD_PTR>(&firstPaint));
    workspace->Show();
    ASSERT_TRUE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible() &&
                WorkspaceTestAccess::scrlbxRecent(workspace)->Visible());
    ASSERT_TRUE(workspace->LeftPane().Recent()) << "made as the window shows, with no idle turn";
    const int entries = workspace->LeftPane().Recent()->Count();
    EXPECT_GT(entries, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return firstPaint.Entries >= 0; }, 2000));
    RemoveWindowSubclass(WorkspaceTestAccess::scrlbxRecent(workspace)->Handle(), FirstPaint::Proc, 1);
    EXPECT_EQ(firstPaint.Entries, entries) << "the first paint shows the entries";
    EXPECT_FALSE(WorkspaceTestAccess::Tree(workspace));
    EXPECT_EQ(WorkspaceTestAccess::scrlbxFavorites(workspace)->Height(),
              workspace->LeftPane().Favorites()->GetHeight() + 3)
        << "the box fits the entries made late";
    EXPECT_GT(WorkspaceTestAccess::scrlbxRecent(workspace)->Top(),
              WorkspaceTestAccess::scrlbxFavorites(workspace)->Top() +
                  WorkspaceTestAccess::scrlbxFavorites(workspace)->Height());
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneSectionsMadeAfterTheFirstPaint");
}

// The idle pass makes the sections before they are first shown, one at each idle turn so that the
// messages waiting meanwhile are not held up by all three; nothing of them shows.
TEST_F(LeftPane, TheIdlePassMakesTheThreeSectionsAheadOfUseOneAtEachIdleTurn)
{
    ::ShowLeftPane = false;
    Fill(tabs, {L"C:\\windows"});
    workspace->UpdateLeftMenu();
    workspace->Show();
    ASSERT_FALSE(workspace->LeftPane().Visible());
    ASSERT_FALSE(workspace->LeftPane().Favorites());
    const RECT before = Normal(workspace);

    workspace->IdleMaintain();
    EXPECT_TRUE(WorkspaceTestAccess::IsPreGenerated(workspace));
    EXPECT_FALSE(workspace->LeftPane().Favorites()) << "the sections wait for the idle turns";
    struct
    {
        bool Favorites, Tree, Recent;
    } const turns[] = {{true, false, false}, {true, true, false}, {true, true, true}};
    for (const auto &t : turns)
    {
        Ui::Application().RunIdle();
        EXPECT_EQ(workspace->LeftPane().Favorites() != nullptr, t.Favorites);
        EXPECT_EQ(WorkspaceTestAccess::Tree(workspace) != nullptr, t.Tree);
        EXPECT_EQ(workspace->LeftPane().Recent() != nullptr, t.Recent);
    }
    EXPECT_TRUE(Ui::Application().RunIdle()) << "no idle turn is asked for once all three exist";
    EXPECT_FALSE(workspace->LeftPane().Visible());
    EXPECT_FALSE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible());
    EXPECT_FALSE(WorkspaceTestAccess::Tree(workspace)->Visible());
    EXPECT_FALSE(WorkspaceTestAccess::scrlbxRecent(workspace)->Visible());
    EXPECT_FALSE(workspace->LeftPane().ShowFavorites() || workspace->LeftPane().ShowTree() ||
                 workspace->LeftPane().ShowRecent());
    EXPECT_EQ(RectText(Normal(workspace)), RectText(before));
    EXPECT_EQ(workspace->LeftPane().Favorites()->Count(), 3) << "the favourites' entries are built";

    // Shown later, the sections are the ones made at idle.
    Ui::ComponentRef<TFolders> favorites(workspace->LeftPane().Favorites());
    Ui::ComponentRef<Shl::TShellTree> tree(WorkspaceTestAccess::Tree(workspace));
    Ui::ComponentRef<TFolders> recent(workspace->LeftPane().Recent());
    ::ShowLeftPane = true;
    workspace->LeftPane().SetShowTree(true);
    workspace->LeftPane().SetShowRecent(true);
    workspace->UpdateLeftMenu();
    EXPECT_EQ(workspace->LeftPane().Favorites(), favorites.Get());
    EXPECT_EQ(WorkspaceTestAccess::Tree(workspace), tree.Get());
    EXPECT_EQ(workspace->LeftPane().Recent(), recent.Get());
    EXPECT_TRUE(WorkspaceTestAccess::Tree(workspace)->Visible());
    EXPECT_EQ(Rtl::LowerCase(WorkspaceTestAccess::Tree(workspace)->SelectedPath()), L"c:\\windows");

    // A window that goes before its turns came leaves no idle work behind.
    TfrmWorkspace *other = NewWorkspace();
    other->IdleMaintain();
    Ui::ComponentRef<TfrmWorkspace> gone(other);
    std::erase(workspaces, other);
    Ui::FreeAndNil(other);
    ASSERT_FALSE(gone.Get());
    EXPECT_TRUE(Ui::Application().RunIdle());
}

// Two cells: the sections follow the pane of the active cell; a pane elsewhere that reports its
// activation (as the end of a navigation does for a pane that still counts itself active) moves
// neither the sections nor the window's caption.
TEST_F(LeftPane, TheSectionsFollowThePaneOfTheActiveCellOnly)
{
    ShowWithSections(true, true, true, L"C:\\windows");
    Lazy(tabs, L"C:\\windows\\inf");
    TfrmTabs *right = CreateTabsForm(gpRightTop, workspace);
    Lazy(right, L"C:\\windows\\Fonts");
    workspace->AddToGrid(gpRightTop, right, 0, false);
    right->SetActiveTab(0);
    tabs->SetActive();
    ASSERT_EQ(workspace->ActiveTabs(), tabs);
    // The second tab of the left cell gets its pane, then the first tab is shown again: the hidden
    // pane keeps its active mark.
    tabs->SetActiveTab(1);
    TZivuvuruInstance *inf = tabs->CurrentZivuvuru();
    ASSERT_TRUE(inf);
    tabs->SetActiveTab(0);
    ASSERT_NE(tabs->CurrentZivuvuru(), inf);
    Pump(50);

    auto follows = [&](const std::wstring &path) {
        EXPECT_EQ(Rtl::LowerCase(workspace->LeftPane().Favorites()->Path()), path) << "favourites";
        EXPECT_EQ(Rtl::LowerCase(workspace->LeftPane().Recent()->Path()), path) << "recent";
        EXPECT_EQ(Rtl::LowerCase(WorkspaceTestAccess::Tree(workspace)->SelectedPath()), path) << "tree";
    };
    follows(L"c:\\windows");
    const std::wstring leftCaption = workspace->WorkSpaceNameTab();

    // The other cell becomes active, as a click into its pane makes it.
    right->CurrentZivuvuru()->SetActiveTabs();
    ASSERT_EQ(workspace->ActiveTabs(), right);
    follows(L"c:\\windows\\fonts");
    const std::wstring rightCaption = workspace->WorkSpaceNameTab();
    EXPECT_NE(rightCaption, leftCaption);
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneFollowsTheActiveCell");

    // Panes of the cell that is no longer active report their activation.
    inf->SetActive();
    tabs->CurrentZivuvuru()->SetActive();
    follows(L"c:\\windows\\fonts");
    EXPECT_EQ(workspace->WorkSpaceNameTab(), rightCaption);
    workspace->SyncLeftMenu(inf);
    follows(L"c:\\windows\\fonts");

    // Back to the left cell: the sections follow its shown pane.
    tabs->CurrentZivuvuru()->SetActiveTabs();
    ASSERT_EQ(workspace->ActiveTabs(), tabs);
    follows(L"c:\\windows");
    EXPECT_EQ(workspace->WorkSpaceNameTab(), leftCaption);
}

// The tree selects the pane's folder at the size it has before the sections share the pane: switched
// on beside the other two, its smaller box still shows that folder, and its first column.
TEST_F(LeftPane, TheTreeSwitchedOnBesideTheOtherSectionsShowsThePanesFolder)
{
    ShowWithSections(true, false, true, L"C:\\windows\\system32\\wbem");
    // Flown out once, the tree keeps the whole pane's height while hidden, and follows the pane's
    // folder there (from C:\windows down to the last folder of system32, which the 32-bit and the 64-bit view both
    // have).
    workspace->LeftPane().ShowLeftMenuSection(lmTree);
    ASSERT_EQ(WorkspaceTestAccess::CurrentLeftMenuMode(workspace), lmTree);
    workspace->LeftPane().ArrangeLeftMenu();
    ASSERT_TRUE(WorkspaceTestAccess::Tree(workspace)->SelectPath(L"C:\\windows"));
    ASSERT_TRUE(WorkspaceTestAccess::Tree(workspace)->SelectPath(L"C:\\windows\\system32\\wbem"));
    WorkspaceTestAccess::btnTree(workspace)->Click();
    ASSERT_TRUE(workspace->LeftPane().ShowTree());
    ASSERT_TRUE(WorkspaceTestAccess::splLeftMenu2(workspace)->Visible()) << "three sections";
    const HWND tree = WorkspaceTestAccess::Tree(workspace)->Handle();
    EXPECT_EQ(Rtl::LowerCase(WorkspaceTestAccess::Tree(workspace)->SelectedPath()), L"c:\\windows\\system32\\wbem");
    RECT client{}, selected{};
    GetClientRect(tree, &client);
    ASSERT_TRUE(TreeView_GetItemRect(tree, TreeView_GetSelection(tree), &selected, TRUE));
    EXPECT_GE(selected.top, client.top) << RectText(selected) << " in " << RectText(client);
    EXPECT_LE(selected.bottom, client.bottom) << RectText(selected) << " in " << RectText(client);
    EXPECT_EQ(GetScrollPos(tree, SB_HORZ), 0);
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneTreeBesideTheOthers");
}

// Minimized, the window has no client area to lay its sections out in: they keep their sizes, come
// back as they were, and what the window's file stores is what the user saw.
TEST_F(LeftPane, AMinimizedWindowKeepsItsSectionsAndStoresTheHeightsShownBefore)
{
    ShowWithSections(true, false, true);
    const int favorites = WorkspaceTestAccess::scrlbxFavorites(workspace)->Height();
    const int recent = WorkspaceTestAccess::scrlbxRecent(workspace)->Height();
    ASSERT_GT(favorites, 0);
    ASSERT_GT(recent, 0);

    ShowWindow(workspace->Handle(), SW_MINIMIZE);
    Pump(100);
    ASSERT_TRUE(IsIconic(workspace->Handle()));
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible());
    EXPECT_EQ(WorkspaceTestAccess::scrlbxFavorites(workspace)->Height(), favorites);
    EXPECT_EQ(WorkspaceTestAccess::scrlbxRecent(workspace)->Height(), recent);
    // Saved as a regular workspace while it is down.
    SaveWorkspace(L"Down", L"001", workspace, true);
    TWorkspaceSnapshot saved;
    ASSERT_TRUE(ReadWorkspaceFile(ZivuvuruConfigurationFolder + L"Workspace_001.ini", saved));
    EXPECT_EQ(saved.FavoritesHeight, std::optional<int>(favorites));
    EXPECT_EQ(saved.RecentHeight, std::optional<int>(recent));

    ShowWindow(workspace->Handle(), SW_RESTORE);
    Pump(100);
    ASSERT_FALSE(IsIconic(workspace->Handle()));
    EXPECT_TRUE(WorkspaceTestAccess::btnFavorites(workspace)->Down());
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible());
    EXPECT_EQ(WorkspaceTestAccess::scrlbxFavorites(workspace)->Height(), favorites);
    EXPECT_EQ(WorkspaceTestAccess::scrlbxRecent(workspace)->Height(), recent);
    EXPECT_EQ(WorkspaceTestAccess::FavoritesHeight(workspace), favorites);
    EXPECT_EQ(WorkspaceTestAccess::RecentHeight(workspace), recent);
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneAfterMinimizeAndRestore");

    // At the window's smallest size both sections still show.
    workspace->SetBounds(100, 100, 400, 300);
    Pump(100);
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxFavorites(workspace)->Visible() &&
                WorkspaceTestAccess::scrlbxFavorites(workspace)->Height() > 0);
    EXPECT_TRUE(WorkspaceTestAccess::scrlbxRecent(workspace)->Visible() &&
                WorkspaceTestAccess::scrlbxRecent(workspace)->Height() > 0);
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneSmallestWindow");
}

// The lists' split buttons offer what the active cell can do as the grid fills and empties, not
// what it could when the lists were made.
TEST_F(LeftPane, TheListsSplitButtonsFollowWhatTheActiveCellCanSplit)
{
    ShowWithSections(true, false, true);
    struct Step
    {
        const char *Name;
        std::function<void()> Do;
        bool Vertical, Horizontal;
    } const steps[] = {
        {"one cell", [] {}, true, true},
        {"split below: the left column is full", [&] { tabs->HorisontalSplit(nullptr, L"C:\\windows\\inf"); }, true,
         false},
        {"split right from below: the right column has one cell",
         [&] { workspace->TabsAt(gpLeftBottom)->VerticalSplit(nullptr, L"C:\\windows\\Fonts"); }, false, true},
        {"the lower right cell goes: the left one is active again",
         [&] { workspace->TabsAt(gpRightBottom)->CloseAllTabs(); }, true, false},
        {"the lower left cell goes", [&] { workspace->TabsAt(gpLeftBottom)->CloseAllTabs(); }, true, true},
    };
    for (const Step &step : steps)
    {
        step.Do();
        Pump(20);
        const bool vertical = workspace->AllowVerticalSplit(workspace->ActiveTabs());
        const bool horizontal = workspace->AllowHorizontalSplit(workspace->ActiveTabs());
        ASSERT_EQ(vertical, step.Vertical) << step.Name;
        ASSERT_EQ(horizontal, step.Horizontal) << step.Name;
        for (TFolders *list : {workspace->LeftPane().Favorites(), workspace->LeftPane().Recent()})
        {
            EXPECT_EQ(list->AllowVertical(), vertical) << step.Name;
            EXPECT_EQ(list->AllowHorizontal(), horizontal) << step.Name;
        }
    }
}

// The favourites' box scrolls its entries with a few pixels to spare below the last one.
TEST_F(LeftPane, TheListBoxesScrollRangeEndsThreePixelsBelowTheLastEntry)
{
    for (int i = 0; i < 30; ++i)
        FolderTesting::AddFavorite(L"Windows " + std::to_wstring(i), L"C:\\windows");
    ShowWithSections(true, false, true);
    Ui::TScrollBox *box = WorkspaceTestAccess::scrlbxFavorites(workspace);
    TFolders *list = workspace->LeftPane().Favorites();
    ASSERT_LT(box->ClientHeight(), list->GetHeight()) << "the list is longer than its box";
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(box->Handle(), SB_VERT, &si));
    EXPECT_EQ(si.nMax + 1, list->GetHeight() + 3);
    const int page = box->ClientHeight();
    SendMessageW(box->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(box->VertPosition(), list->GetHeight() + 3 - page);
    Pump(100);
    TestSupport::SaveScreenshot(workspace->Handle(), L"LeftPaneFavoritesScrolledToTheEnd");
}

namespace
{

LRESULT CALLBACK CountPaints(HWND wnd, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data)
{
    if (msg == WM_PAINT)
        ++*reinterpret_cast<int *>(data);
    return DefSubclassProc(wnd, msg, w, l);
}

} // namespace

TEST_F(LeftPane, ADiskEntryFollowsTheShellsWordOnFreeSpaceAndNoTimerWakesTheRestingWindow)
{
    FolderTesting::AddFavorite(L"Disk", L"C:");
    ShowWithSections(true, false, false);
    CursorAway();
    TFolders *list = workspace->LeftPane().Favorites();
    TFolderItem *disk = nullptr;
    for (TFolderItem *item : list->VisibleItems())
        if (item->IsDisk())
            disk = item;
    ASSERT_NE(disk, nullptr);
    // The one-shot timers of the window's showing have run.
    Pump(1000);

    // Resting, the window keeps no timer running: a clock would wake the program while nobody uses it.
    for (size_t i = 0; i < workspace->ComponentCount(); ++i)
    {
        if (auto *timer = dynamic_cast<Ui::TTimer *>(workspace->Components(i)))
        {
            EXPECT_FALSE(timer->Enabled()) << Rtl::ToUtf8(timer->Name());
        }
    }

    int paints = 0;
    ASSERT_TRUE(SetWindowSubclass(disk->Handle(), CountPaints, 1, reinterpret_cast<DWORD_PTR>(&paints)));
    Pump(300);
    EXPECT_EQ(paints, 0);
    // The shell's word that a disk's free space changed repaints the disk entry with it.
    SHChangeNotify(SHCNE_FREESPACE, SHCNF_PATHW | SHCNF_FLUSH, L"C:\\", nullptr);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return paints > 0; }, 3000));
    // So does the window's activation, where the user comes back to it.
    paints = 0;
    SendMessageW(workspace->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return paints > 0; }, 3000));
    RemoveWindowSubclass(disk->Handle(), CountPaints, 1);
}
