// The pane's address bar as a user works it: right clicks open the crumb menu, a click on a crumb's
// caption opens its folder, a crumb dragged and dropped back near its press opens it too. A real
// pane in a shown workspace, the message loop running.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Wic.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/ClipboardText.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

std::wstring Lower(const std::wstring &s)
{
    return Rtl::LowerCase(s);
}

// One item of the menu as it showed: its text and whether it could be chosen.
struct ShownItem
{
    // A separator is recorded as "-", not choosable and with no command.
    std::wstring Caption;
    bool Enabled = false;
    // Choose looks the item up by this id once the menu has closed.
    UINT Command = 0;
};

// What the timer saw of the menu during its loop.
struct MenuWatch
{
    // Kept in a global because a timer callback gets no pointer from its caller; SetUp resets it
    // before each test.
    bool Seen = false;
    std::vector<ShownItem> Items;
    // With a name, a picture of the workspace with the menu over it.
    HWND Workspace = nullptr;
    std::wstring ScreenshotName;
    bool ScreenshotSaved = false;
} watch;

// The workspace's picture with the menu's window painted over it where it shows on screen.
bool SaveWithMenu(HWND workspace, HWND menu, const std::wstring &name)
{
    TestSupport::WindowPixels back = TestSupport::CaptureWindow(workspace);
    TestSupport::WindowPixels front = TestSupport::CaptureWindow(menu);
    if (back.Width == 0 || front.Width == 0)
        return false;
    RECT wr, mr;
    GetWindowRect(workspace, &wr);
    GetWindowRect(menu, &mr);
    for (int y = 0; y < front.Height; ++y)
        for (int x = 0; x < front.Width; ++x)
        {
            // Screen positions turn into positions in the workspace's picture: with the menu's
            // left edge at 300 and the workspace's at 100, the menu's column 0 goes to column 200.
            // What sticks out of the workspace is dropped.
            int bx = mr.left - wr.left + x, by = mr.top - wr.top + y;
            if (bx < 0 || by < 0 || bx >= back.Width || by >= back.Height)
                continue;
            memcpy(&back.Bgra[(static_cast<size_t>(by) * back.Width + bx) * 4],
                   &front.Bgra[(static_cast<size_t>(y) * front.Width + x) * 4], 4);
        }
    return Ui::WritePngFile(TestSupport::ScreenshotFolder() + name + L".png", back.Width, back.Height, back.Bgra);
}

// The menu runs its own message loop until it closes, so the test cannot look at it from outside.
// That loop delivers this timer's ticks; the one that finds the menu on screen records its items,
// takes the picture if one is asked for and closes the menu, which lets RightClick go on.
void CALLBACK ReadMenuAndEnd(HWND, UINT, UINT_PTR id, DWORD)
{
    // The window class Windows uses for popup menus. Until such a window is visible the timer
    // stays on and tries again at the next tick.
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !IsWindowVisible(menuWindow))
        return;
    // Off before anything is read, as a second tick would add the items again.
    KillTimer(nullptr, id);
    watch.Seen = true;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
    {
        // The buffer starts zeroed and cch leaves its last place free, so the text ends with a
        // null.
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        if (info.fType & MFT_SEPARATOR)
            watch.Items.push_back({L"-", false, 0});
        else
            watch.Items.push_back({text, !(info.fState & MFS_DISABLED), info.wID});
    }
    if (!watch.ScreenshotName.empty())
    {
        // Painted at once, since the picture is taken before the loop gets to the menu's next
        // paint message.
        RedrawWindow(menuWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        watch.ScreenshotSaved = SaveWithMenu(watch.Workspace, menuWindow, watch.ScreenshotName);
    }
    // After the picture, because the menu's window goes with it.
    EndMenu();
}

std::vector<std::wstring> Captions(const std::vector<ShownItem> &items)
{
    std::vector<std::wstring> captions;
    for (const ShownItem &item : items)
        captions.push_back(item.Caption);
    return captions;
}

// Returns a pointer into items, or null when no item has the caption. It is good only while the
// vector is unchanged, so for watch.Items until the next reading.
const ShownItem *Find(const std::vector<ShownItem> &items, const std::wstring &caption)
{
    for (const ShownItem &item : items)
        if (item.Caption == caption)
            return &item;
    return nullptr;
}

POINT Center(const RECT &r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

LPARAM At(POINT p)
{
    return MAKELPARAM(p.x, p.y);
}

// Each test gets its own workspace and a temporary configuration folder. SetUp replaces state that
// outlives a test, namely the folder, the settings and the pool, and TearDown clears or restores
// it once the workspace is gone, so nothing of it passes to the next test.
class CrumbBar : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        savedConfigurationFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        IndividualSettingsTesting::Reset();
        ClearZivuvuruPool();
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->Show(-1);
        watch = {};
    }
    void TearDown() override
    {
        workspace.reset();
        ClearZivuvuruPool();
        UiTest::TearDown();
        IndividualSettingsTesting::Reset();
        ZivuvuruConfigurationFolder = savedConfigurationFolder;
        logCapture.Stop();
    }

    // A pane on path in a new selected tab, its listing complete.
    TZivuvuruInstance *Open(const std::wstring &path)
    {
        TfrmTabs *tabs = workspace->Tabs();
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
        // Null stands for a missing tab or a listing not complete within 10 seconds, so callers
        // check the result before using it.
        if (!pane || !TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000))
            return nullptr;
        return pane;
    }
    static bool WaitPath(TZivuvuruInstance *pane, const std::wstring &path)
    {
        // Both conditions have to hold at the same moment: the listing is complete and the path
        // matches. Gives false after 10 seconds.
        return TestSupport::WaitUntil(
            [&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(path); }, 10000);
    }
    // The crumb whose folder is path (compared without case).
    static int CrumbOf(TJamShellBreadCrumbBar *bar, const std::wstring &path)
    {
        // Gives -1 if no crumb matches. Callers check for that, since CaptionCenter turns the
        // index into a size_t and would read far outside the list.
        for (int i = 0; i < bar->ItemCount(); ++i)
            if (Lower(bar->Items(i).Path) == Lower(path))
                return i;
        return -1;
    }
    static POINT CaptionCenter(TJamShellBreadCrumbBar *bar, int index)
    {
        return Center(bar->Layout().Crumbs[static_cast<size_t>(index)].Caption);
    }
    // A point of the bar right of every crumb.
    static POINT EmptySpace(TJamShellBreadCrumbBar *bar)
    {
        // Needs at least one crumb, and room in the bar 20 pixels past the last arrow.
        const RECT &last = bar->Layout().Crumbs.back().Arrow;
        return {last.right + 20, (last.top + last.bottom) / 2};
    }
    // A right click at the point; the menu is read while it shows and then closed.
    void RightClick(TJamShellBreadCrumbBar *bar, POINT p)
    {
        POINT screen = p;
        ClientToScreen(bar->Handle(), &screen);
        // Messages alone leave the real cursor where it was, so it is moved to the same point on
        // screen.
        SetCursorPos(screen.x, screen.y);
        watch.Workspace = workspace->Handle();
        // Set before the click, because SendMessage does not return until the menu has closed.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadMenuAndEnd);
        SendMessageW(bar->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, At(p));
        SendMessageW(bar->Handle(), WM_RBUTTONUP, 0, At(p));
        // Stops the timer if no menu showed; otherwise the callback has done so already.
        // watch.Seen tells the two apart.
        KillTimer(nullptr, timer);
    }
    // Runs the shown item as the menu would once closed.
    static void Choose(const ShownItem *item)
    {
        ASSERT_NE(item, nullptr);
        // The timer closes the menu without a choice, so the item is found by its command id and
        // clicked directly.
        Ui::TMenuItem *menuItem = Ui::TMenuItem::FromCommand(item->Command);
        ASSERT_NE(menuItem, nullptr);
        menuItem->Click();
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempDir configDir;
    std::wstring savedConfigurationFolder;
    std::unique_ptr<TfrmWorkspace> workspace;
};

} // namespace

TEST_F(CrumbBar, ARightClickOnEmptySpaceOffersTheAddressItemsOnlyAndCopiesTheFolder)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path());
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    // Other text first, so the address found at the end must come from the copy.
    ASSERT_TRUE(TestSupport::PutClipboardText(nullptr, L"unrelated"));

    RightClick(bar, EmptySpace(bar));

    ASSERT_TRUE(watch.Seen) << "no menu showed";
    // No crumb lies under the point, so the items that act on a crumb's folder are absent.
    EXPECT_EQ(Captions(watch.Items),
              (std::vector<std::wstring>{L"Copy address to the Clipboard", L"Open address from the Clipboard"}));
    EXPECT_EQ(bar->ActiveItem(), nullptr);
    const ShownItem *copy = Find(watch.Items, L"Copy address to the Clipboard");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Enabled);
    Choose(copy);
    std::wstring folder = dir.Path();
    // The copied address has no backslash at its end, unlike the root of a drive in the next test.
    if (folder.back() == L'\\')
        folder.pop_back();
    EXPECT_EQ(Lower(Ui::ClipboardText()), Lower(folder));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CrumbBar, ACrumbOfADriveCopiesItsRootAndOffersEveryItem)
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    TZivuvuruInstance *pane = Open(windows);
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    const std::wstring drive = std::wstring(windows, 2) + L"\\";
    int crumb = CrumbOf(bar, drive);
    ASSERT_GE(crumb, 0);
    // A path on the clipboard makes its item choosable.
    ASSERT_TRUE(TestSupport::PutClipboardText(nullptr, windows));

    watch.ScreenshotName = L"CrumbBar_Menu";
    RightClick(bar, CaptionCenter(bar, crumb));

    ASSERT_TRUE(watch.Seen) << "no menu showed";
    EXPECT_TRUE(watch.ScreenshotSaved);
    EXPECT_EQ(Captions(watch.Items),
              (std::vector<std::wstring>{L"Vertical split", L"Horizontal split", L"-", L"Open in new tab",
                                         L"Open in a new workspace", L"-", L"Copy address to the Clipboard",
                                         L"Open address from the Clipboard"}));
    for (const ShownItem &item : watch.Items)
        EXPECT_TRUE(item.Caption == L"-" || item.Enabled) << Rtl::ToUtf8(item.Caption);
    ASSERT_NE(bar->ActiveItem(), nullptr);
    // The active path is the drive without a backslash, but the copy has to give C:\, since a bare
    // C: means the drive's current folder.
    EXPECT_EQ(Lower(bar->ActivePath()), Lower(std::wstring(windows, 2)));
    Choose(Find(watch.Items, L"Copy address to the Clipboard"));
    EXPECT_EQ(Lower(Ui::ClipboardText()), Lower(drive));
}

// Another program holds the clipboard open: the copy gives up within a bound, logs and beeps.
TEST_F(CrumbBar, ACopyWhileTheClipboardIsHeldElsewhereBeepsSoon)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path());
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    // Atomic because two threads use them: holding reports that the clipboard is open, release
    // asks the holder to let go.
    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        // The holder makes and destroys the window itself, as a window can be destroyed only by
        // its own thread.
        HWND wnd = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        holding = OpenClipboard(wnd) != FALSE;
        while (!release)
            Sleep(5);
        CloseClipboard();
        DestroyWindow(wnd);
    });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return holding.load(); }, 2000));
    int beeps = 0;
    Ui::SetErrorBeepHook([&] { ++beeps; });

    ULONGLONG start = GetTickCount64();
    // Called straight, without a menu, so the time measured is that of the command.
    bar->BreadCrumbPopupCommand(bcCopy, L"");
    ULONGLONG took = GetTickCount64() - start;

    release = true;
    holder.join();
    // The hook refers to the local beeps, so it is removed before the test returns.
    Ui::SetErrorBeepHook(nullptr);
    EXPECT_EQ(beeps, 1);
    EXPECT_LT(took, 2000u);
    EXPECT_TRUE(logCapture.Contains(L"TJamShellBreadCrumbBar.BreadCrumbPopupCommand"));
    EXPECT_TRUE(logCapture.Contains(L"Clipboard fail"));
}

TEST_F(CrumbBar, OpenInNewTabOpensTheCrumbInASelectedTab)
{
    TestSupport::TempDir dir;
    const std::wstring a = dir.File(L"A"), b = dir.File(L"A\\B");
    // A first, as CreateDirectoryW makes just the last folder of a path.
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    TZivuvuruInstance *pane = Open(b);
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    int crumb = CrumbOf(bar, a);
    ASSERT_GE(crumb, 0);

    RightClick(bar, CaptionCenter(bar, crumb));
    ASSERT_TRUE(watch.Seen);
    Choose(Find(watch.Items, L"Open in new tab"));

    TfrmTabs *tabs = workspace->Tabs();
    // The tab from Open and the new one; the pane that was clicked stays on B.
    ASSERT_EQ(tabs->GetCount(), 2);
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
    EXPECT_EQ(Lower(TfrmTabs::TabPath(tabs->tbrTabs->Tabs(1))), Lower(a));
    EXPECT_EQ(Lower(pane->Path()), Lower(b)) << "the pane itself moved";
}

TEST_F(CrumbBar, HorizontalSplitIsDisabledWhenTheColumnIsFull)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path());
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    TfrmTabs *tabs = workspace->Tabs();
    // Asked before and after the split, so the disabled item below is known to come from the full
    // column.
    ASSERT_TRUE(workspace->AllowHorizontalSplit(tabs));
    ASSERT_NE(tabs->HorisontalSplit(nullptr, dir.Path()), nullptr);
    ASSERT_FALSE(workspace->AllowHorizontalSplit(tabs));

    RightClick(bar, CaptionCenter(bar, bar->ItemCount() - 1));

    ASSERT_TRUE(watch.Seen);
    const ShownItem *horizontal = Find(watch.Items, L"Horizontal split");
    const ShownItem *vertical = Find(watch.Items, L"Vertical split");
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_FALSE(horizontal->Enabled);
    EXPECT_TRUE(vertical->Enabled);
}

TEST_F(CrumbBar, APressAndReleaseOnACaptionOpensThatFolder)
{
    TestSupport::TempDir dir;
    const std::wstring a = dir.File(L"A"), b = dir.File(L"A\\B");
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    TZivuvuruInstance *pane = Open(b);
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    int crumb = CrumbOf(bar, a);
    ASSERT_GE(crumb, 0);
    POINT p = CaptionCenter(bar, crumb);

    // The press alone arms the drag. Released without a move, it has to count as a click: the
    // crumb's folder opens and the bar does not go into editing.
    SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    EXPECT_TRUE(bar->IsDragInit);
    EXPECT_TRUE(bar->Dragging()) << "the press armed no drag";
    SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, At(p));

    EXPECT_FALSE(bar->Dragging());
    EXPECT_FALSE(bar->Editing());
    ASSERT_TRUE(WaitPath(pane, a));
    EXPECT_EQ(workspace->ActiveTabs(), workspace->Tabs());
}

// A crumb dragged past the threshold and dropped: near its press it opens, farther it stays a drag
// of its path.
TEST_F(CrumbBar, ADragDroppedNearItsPressOpensTheCrumb)
{
    // Both cases first move 15 pixels away, which starts the drag, so it is the place of the drop
    // that decides: 2 pixels from the press opens the folder, 40 does not.
    struct Case
    {
        int EndOffset;
        bool Opens;
    } cases[] = {{2, true}, {40, false}};
    TestSupport::TempDir dir;
    const std::wstring a = dir.File(L"A"), b = dir.File(L"A\\B");
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.EndOffset);
        TZivuvuruInstance *pane = Open(b);
        ASSERT_NE(pane, nullptr);
        TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
        int crumb = CrumbOf(bar, a);
        ASSERT_GE(crumb, 0);
        POINT p = CaptionCenter(bar, crumb);
        POINT away{p.x + 15, p.y}, end{p.x + c.EndOffset, p.y};

        SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
        SendMessageW(bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(away));
        EXPECT_TRUE(Ui::TDragManager::Started()) << "15 pixels started no drag";
        EXPECT_EQ(Lower(bar->ActivePath()), Lower(a)) << "what the drop target reads";
        SendMessageW(bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(end));
        SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, At(end));

        EXPECT_FALSE(bar->Dragging());
        if (c.Opens)
        {
            EXPECT_TRUE(WaitPath(pane, a));
        }
        else
        {
            Ui::Application().ProcessMessages();
            // Watches for half a second for any change of path; false means that the pane stayed
            // on B.
            EXPECT_FALSE(TestSupport::WaitUntil([&] { return Lower(pane->Path()) != Lower(b); }, 500));
        }
    }
}

TEST_F(CrumbBar, EditingOpensTheQuickSearchBox)
{
    TestSupport::TempDir dir;
    std::wstring folder = dir.Path();
    if (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    const std::wstring sub = dir.File(L"sub");
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    TZivuvuruInstance *pane = Open(dir.Path());
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;

    bar->BeginEdit();

    EXPECT_FALSE(bar->Editing()) << "the bar's own edit box showed";
    ASSERT_TRUE(PaneTestAccess::IsQuickSearchMode(pane));
    // The quick search box takes the focus, which is how the test finds its window.
    HWND box = GetFocus();
    ASSERT_NE(box, nullptr);
    wchar_t text[MAX_PATH] = {};
    GetWindowTextW(box, text, MAX_PATH);
    EXPECT_EQ(Lower(text), Lower(folder));
    DWORD start = 0, end = 0;
    // EM_GETSEL gives the start of the selection and the position after its end, so a full
    // selection runs from 0 to the length.
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, wcslen(text)) << "the whole path is selected";

    // A backslash goes on from the path instead of replacing it.
    SendMessageW(box, WM_CHAR, L'\\', 1);
    GetWindowTextW(box, text, MAX_PATH);
    EXPECT_EQ(Lower(text), Lower(folder + L"\\"));
}
