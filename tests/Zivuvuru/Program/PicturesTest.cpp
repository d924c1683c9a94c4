// The program's pictures where the user meets them, taken from the built program: the data form's
// small icons in their order, the pane's toolbar and the tab set's strip, the crumb and tab menus,
// and the windows' own icons, at 100 % and 150 % scaling. Each case leaves screenshots for a look by
// eye.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/ComboBoxEx.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/Wic.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "Zivuvuru/Settings/FilterEditor.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Shortcuts/HotkeyEditor.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Search/SearchForm.h"
#include "Zivuvuru/Workspace/WorkspaceEditor.h"
#include "tests/Support/Screenshot.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/ProgramFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Pump;

HMODULE ProgramModule()
{
    static HMODULE module = LoadLibraryExW(TestProgram::ProgramPath().c_str(), nullptr,
                                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return module;
}

// How many pixels of r (in the capture's coordinates) are clearly darker than the ground, which is
// read at r's top-left corner.
int InkIn(const TestSupport::WindowPixels &p, RECT r)
{
    auto at = [&p](int x, int y) {
        const uint8_t *b = &p.Bgra[(static_cast<size_t>(y) * p.Width + x) * 4];
        return (b[0] + b[1] + b[2]) / 3;
    };
    if (r.left < 0 || r.top < 0 || r.right > p.Width || r.bottom > p.Height || r.left >= r.right)
        return -1;
    const int ground = at(r.left, r.top);
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ink += at(x, y) < ground - 60;
    return ink;
}

// A control's rectangle within the top-level window's capture.
RECT RectIn(HWND top, Ui::TControl *control)
{
    RECT w{};
    GetWindowRect(top, &w);
    RECT c = PaneTestAccess::ScreenRect(control);
    OffsetRect(&c, -w.left, -w.top);
    return c;
}

// The images of a menu's items, by position (null where an item has none).
std::vector<HBITMAP> MenuBitmaps(HMENU menu)
{
    std::vector<HBITMAP> bitmaps;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_BITMAP;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        bitmaps.push_back(info.hbmpItem);
    }
    return bitmaps;
}

// What the timer saw of the menu that showed: its window's picture over the owner's, and the ink in
// the picture column of each item that has a picture (by position).
struct MenuShot
{
    HWND Owner = nullptr;
    std::wstring Name;
    int PictureSize = 0;
    bool Saved = false;
    std::vector<std::pair<UINT, int>> Ink;
} menuShot;

// The ink at the left of each item with a picture's room, where the menu puts it: the pixels clearly
// darker than the menu's ground in a strip of the check mark's and the picture's width, short of the
// caption. A glyph leaves most of its square the ground; a picture drawn without its transparency
// fills the square.
void CountPictureInk(HWND window, const TestSupport::WindowPixels &shot)
{
    auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    const COLORREF groundColor = GetSysColor(COLOR_MENU);
    const int ground = (GetRValue(groundColor) + GetGValue(groundColor) + GetBValue(groundColor)) / 3;
    RECT wr{};
    GetWindowRect(window, &wr);
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
    {
        RECT item{};
        if (MenuBitmaps(menu)[i] != HBMMENU_CALLBACK || !GetMenuItemRect(nullptr, menu, i, &item))
            continue;
        OffsetRect(&item, -wr.left, -wr.top);
        int ink = 0;
        for (int y = std::max<int>(item.top, 0); y < std::min<int>(item.bottom, shot.Height); ++y)
            for (int x = std::max<int>(item.left, 0);
                 x < std::min<int>(item.left + menuShot.PictureSize + 14, shot.Width); ++x)
            {
                const uint8_t *b = &shot.Bgra[(static_cast<size_t>(y) * shot.Width + x) * 4];
                ink += (b[0] + b[1] + b[2]) / 3 < ground - 60;
            }
        menuShot.Ink.emplace_back(static_cast<UINT>(i), ink);
    }
}

void CALLBACK SaveMenuAndEnd(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu))
        return;
    KillTimer(nullptr, id);
    RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    TestSupport::WindowPixels back = TestSupport::CaptureWindow(menuShot.Owner);
    TestSupport::WindowPixels front = TestSupport::CaptureWindow(menu);
    CountPictureInk(menu, front);
    if (back.Width && front.Width)
    {
        RECT wr, mr;
        GetWindowRect(menuShot.Owner, &wr);
        GetWindowRect(menu, &mr);
        for (int y = 0; y < front.Height; ++y)
            for (int x = 0; x < front.Width; ++x)
            {
                const int bx = mr.left - wr.left + x, by = mr.top - wr.top + y;
                if (bx >= 0 && by >= 0 && bx < back.Width && by < back.Height)
                    memcpy(&back.Bgra[(static_cast<size_t>(by) * back.Width + bx) * 4],
                           &front.Bgra[(static_cast<size_t>(y) * front.Width + x) * 4], 4);
            }
        menuShot.Saved = Ui::WritePngFile(TestSupport::ScreenshotFolder() + menuShot.Name + L".png", back.Width,
                                          back.Height, back.Bgra);
    }
    EndMenu();
}

// Shows menu over owner at a screen point and saves the two as one picture.
bool SaveMenuShot(Ui::TPopupMenu *menu, HWND owner, POINT at, const std::wstring &name, int pictureSize)
{
    menuShot = {owner, name, pictureSize, false, {}};
    SetTimer(nullptr, 0, 50, SaveMenuAndEnd);
    menu->Popup(at.x, at.y);
    return menuShot.Saved;
}

// The pictures are rendered and embedded by the build; a tree built without them has nothing to show.
bool ProgramHasPictures()
{
    return ProgramModule() && !Ui::RcDataBytes(ProgramModule(), L"add").empty();
}

TEST(ProgramPictures, EveryNamedPictureLoadsAt16And32Pixels)
{
    ASSERT_NE(ProgramModule(), nullptr);
    if (!ProgramHasPictures())
        GTEST_SKIP() << "the program was built without its pictures";
    Ui::SetPictureModule(ProgramModule());
    std::vector<std::wstring> names(SmallIconNames().begin(), SmallIconNames().end());
    names.insert(names.end(), {L"pin", L"IconPin"});
    for (const std::wstring &name : names)
        for (int size : {16, 32})
        {
            Ui::PictureRef picture = Ui::NamedPicture(name, size);
            ASSERT_NE(picture, nullptr) << Rtl::ToUtf8(name) << " " << size;
            EXPECT_EQ(picture->Width, size);
            size_t opaque = 0, clear = 0;
            for (uint32_t p : picture->Pixels)
                (p >> 24 > 128 ? opaque : clear) += (p >> 24 > 128 || p >> 24 == 0);
            EXPECT_GT(opaque, 0u) << Rtl::ToUtf8(name) << " " << size << ": a glyph";
            EXPECT_GT(clear, 0u) << Rtl::ToUtf8(name) << " " << size << ": on a clear ground";
        }
    Ui::SetPictureModule(nullptr);
}

class Pictures : public PaneFixture
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(ProgramModule(), nullptr);
        if (!ProgramHasPictures())
            GTEST_SKIP() << "the program was built without its pictures";
        Ui::SetPictureModule(ProgramModule());
        started = true;
        StartPaneTest();
        DataFormTesting::SetIdleSteps([] { return true; });
        data = std::make_unique<TfrmData>(nullptr);
        // The program's start makes it the process's data form, whose icons the panes show.
        frmData = data.get();
        ShowWorkspace();
    }
    void TearDown() override
    {
        if (!started)
            return;
        workspace.reset();
        ClearZivuvuruPool();
        data.reset();
        DDEDeInit();
        DataFormTesting::SetIdleSteps(nullptr);
        EndPaneTest();
        Ui::SetPictureModule(nullptr);
    }

    // The window as the system moves it to a monitor of dpi.
    static void ChangeDpi(Ui::TForm *form, int dpi)
    {
        RECT r{};
        GetWindowRect(form->Handle(), &r);
        r.right = r.left + MulDiv(r.right - r.left, dpi, form->Dpi());
        r.bottom = r.top + MulDiv(r.bottom - r.top, dpi, form->Dpi());
        SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
        Pump(100);
    }

    // A pane in every cell, each listing the Windows folder.
    std::vector<TfrmTabs *> FillGrid()
    {
        const std::wstring windows = PaneTesting::WindowsFolder();
        AddTab(windows);
        std::vector<TfrmTabs *> sets{workspace->Tabs()};
        for (TGridPosition position : {gpRightTop, gpLeftBottom, gpRightBottom})
        {
            TfrmTabs *tabs = CreateTabsForm(position, workspace.get());
            tabs->AddZivuvuru(L"", windows, true, false, 0, false);
            workspace->AddToGrid(position, tabs, 0, false);
            tabs->SetActiveTab(0);
            sets.push_back(tabs);
        }
        for (TfrmTabs *tabs : sets)
        {
            TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
            EXPECT_TRUE(pane && TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
        }
        Pump(200);
        return sets;
    }

    std::unique_ptr<TfrmData> data;
    bool started = false;
};

TEST_F(Pictures, TheSmallIconsHoldTheNamedPicturesInOrder)
{
    const std::vector<std::wstring> expected{
        L"add",        L"up",           L"copy",         L"cut",           L"delete",     L"paste",
        L"refresh",    L"Filter",       L"search",       L"vertical",      L"horizontal", L"add_fav",
        L"remove_fav", L"back",         L"forward",      L"close",         L"list_view",  L"More",
        L"workspace",  L"IconVertical", L"IconHorizont", L"IconWorkspace", L"IconTab"};
    Ui::TImageList *icons = frmData->imlIconsSmall;
    ASSERT_EQ(icons->Count(), 23);
    for (int i = 0; i < 23; ++i)
    {
        EXPECT_EQ(SmallIconNames()[i], expected[i]);
        ASSERT_NE(icons->Picture(i), nullptr) << i;
        EXPECT_EQ(icons->Picture(i), Ui::NamedPicture(expected[i], 16)) << Rtl::ToUtf8(expected[i]);
    }
    Ui::TImageList *at144 = icons->ForDpi(144);
    EXPECT_EQ(at144->Width(), 24);
    EXPECT_EQ(at144->Count(), 23);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(at144->Picture(i)->Width, 24) << i;
    // The workspace icons take their place by number.
    EXPECT_EQ(frmData->imlWorkspacesSmall->Count(), 26);
}

// The start makes the workspace icons' list without decoding it: the first window, a pane listing a
// folder, shows none of them. Whoever asks before the idle passes caught up gets icon n as image n - 1.
TEST_F(Pictures, TheWorkspaceIconsWaitUntilFirstAskedForAndThenAreTheRightOnes)
{
    TZivuvuruInstance *pane = AddTab(PaneTesting::WindowsFolder());
    ASSERT_TRUE(pane && TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    Pump(100);
    Ui::TImageList *icons = frmData->imlWorkspacesSmall;
    ASSERT_EQ(icons->Count(), 26);
    for (int n : {5, 1, 26})
    {
        const size_t before = Ui::PictureDecodeCount();
        Ui::PictureRef picture = icons->Picture(n - 1);
        EXPECT_EQ(Ui::PictureDecodeCount(), before + 1) << n << ": not decoded until now";
        ASSERT_NE(picture, nullptr) << n;
        EXPECT_EQ(picture->Width, 16);
        EXPECT_EQ(picture, Ui::IconResourcePicture(L"Icon_" + std::to_wstring(n), 16)) << n;
        EXPECT_EQ(icons->Picture(n - 1), picture) << n << ": decoded once";
        EXPECT_EQ(Ui::PictureDecodeCount(), before + 1) << n;
    }
    // The rest as the idle passes do it, a few at a time.
    int passes = 0;
    while (!icons->DecodeDeferred(4))
        ++passes;
    EXPECT_EQ(passes, 5) << "23 left";
    for (int n = 1; n <= 26; ++n)
        EXPECT_EQ(icons->Picture(n - 1), Ui::IconResourcePicture(L"Icon_" + std::to_wstring(n), 16)) << n;
}

// Every shown button of the toolbar and of the strip draws its picture, at 100 % and 150 %.
TEST_F(Pictures, TheToolbarAndTheStripShowTheirPictures)
{
    std::vector<TfrmTabs *> sets = FillGrid();
    TZivuvuruInstance *pane = sets[0]->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    for (int dpi : {96, 144})
    {
        ChangeDpi(workspace.get(), dpi);
        ASSERT_EQ(pane->Dpi(), dpi);
        TestSupport::WindowPixels shot = TestSupport::CaptureWindow(workspace->Handle());
        ASSERT_FALSE(shot.Bgra.empty());
        EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"Pictures_Workspace_" + std::to_wstring(dpi)));
        std::vector<Ui::TSpeedButton *> buttons{
            PaneTestAccess::Controls(pane).btnUp,      PaneTestAccess::Controls(pane).btnBack,
            PaneTestAccess::Controls(pane).btnCopy,    PaneTestAccess::Controls(pane).btnCut,
            PaneTestAccess::Controls(pane).btnPaste,   PaneTestAccess::Controls(pane).btnDelete,
            PaneTestAccess::Controls(pane).btnRefresh, PaneTestAccess::Controls(pane).btnListView,
            PaneTestAccess::Controls(pane).btnFilter,  PaneTestAccess::Controls(pane).btnMore};
        TfrmTabs *tabs = sets[0];
        buttons.insert(buttons.end(), {tabs->btnNewTab, tabs->btnCloseAll, tabs->btnVertical, tabs->btnHorisontal,
                                       tabs->btnWorkspace, tabs->btnOptions});
        for (Ui::TSpeedButton *button : buttons)
        {
            if (!button->Showing())
                continue;
            auto *glyph = dynamic_cast<TGlyphButton *>(button);
            ASSERT_NE(glyph, nullptr);
            EXPECT_TRUE(glyph->ShowsPicture()) << Rtl::ToUtf8(button->Name());
            EXPECT_EQ(button->Caption(), L"") << "no text glyph beside the picture";
            // A disabled one is greyed: lighter than the ink counted here.
            if (!button->Enabled())
                continue;
            const int ink = InkIn(shot, RectIn(workspace->Handle(), button));
            EXPECT_GT(ink, MulDiv(10, dpi * dpi, 96 * 96)) << Rtl::ToUtf8(button->Name()) << " at " << dpi;
        }
        EXPECT_EQ(PaneTestAccess::Controls(pane).btnUp->Width(), MulDiv(24, dpi, 96));
    }
}

// The crumb menu shows images 9, 10, 0 and 18 at the size of its bar's resolution; the tab menu its
// own images. Each picture is drawn on the menu's ground: a glyph, never a filled square.
TEST_F(Pictures, TheCrumbAndTabMenusShowTheirPictures)
{
    std::vector<TfrmTabs *> sets = FillGrid();
    TZivuvuruInstance *pane = sets[0]->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    // Every item with a picture left some ink in its square and most of the square the ground; the
    // items without one beside them keep their square the ground.
    auto expectGlyphs = [](const char *menu, int dpi, size_t pictures) {
        const int size = MulDiv(16, dpi, 96);
        size_t inked = 0;
        for (auto [pos, ink] : menuShot.Ink)
        {
            inked += ink > 0;
            EXPECT_LT(ink, size * size / 2) << menu << " item " << pos << " at " << dpi << ": a filled square";
        }
        EXPECT_EQ(inked, pictures) << menu << " at " << dpi;
    };
    for (int dpi : {96, 144})
    {
        ChangeDpi(workspace.get(), dpi);
        TBreadCrumbPopupMenu *crumbs = GetBreadCrumbPopup(sets[0], true, nullptr, pane->JamShellBreadCrumbBar1);
        crumbs->Items()->InitiateActions();
        HMENU built = crumbs->BuildMenu();
        const std::vector<HBITMAP> bitmaps = MenuBitmaps(built);
        DestroyMenu(built);
        ASSERT_EQ(bitmaps.size(), 8u);
        for (size_t i : {0u, 1u, 3u, 4u})
            EXPECT_EQ(bitmaps[i], HBMMENU_CALLBACK) << i << " at " << dpi;
        // The address items have no picture but take the room of one, as their shortcuts' column does.
        for (size_t i : {6u, 7u})
            EXPECT_EQ(bitmaps[i], HBMMENU_CALLBACK) << i << " at " << dpi;
        EXPECT_EQ(frmData->imlIconsSmall->ForDpi(dpi)->Width(), MulDiv(16, dpi, 96));

        RECT bar{};
        GetWindowRect(pane->JamShellBreadCrumbBar1->Handle(), &bar);
        EXPECT_TRUE(SaveMenuShot(crumbs, workspace->Handle(), {bar.left + 40, bar.bottom},
                                 L"Pictures_CrumbMenu_" + std::to_wstring(dpi), MulDiv(16, dpi, 96)));
        expectGlyphs("crumb menu", dpi, 4);
        for (auto [pos, ink] : menuShot.Ink)
            if (pos == 6 || pos == 7)
            {
                EXPECT_EQ(ink, 0) << "the address item " << pos << " shows no picture at " << dpi;
            }
        crumbs->PopupCommand = nullptr;
        crumbs->BreadCrumbBar = nullptr;

        RECT strip{};
        GetWindowRect(sets[0]->tbrTabs->Handle(), &strip);
        Ui::TPopupMenu *tabMenu = sets[0]->pmnTabs;
        ASSERT_NE(tabMenu, nullptr);
        tabMenu->SetPopupComponent(sets[0]->tbrTabs);
        EXPECT_TRUE(SaveMenuShot(tabMenu, workspace->Handle(), {strip.left + 20, strip.bottom},
                                 L"Pictures_TabMenu_" + std::to_wstring(dpi), MulDiv(16, dpi, 96)));
        expectGlyphs("tab menu", dpi, 4);
    }
}

// Every form shows its icon in the title bar and on the taskbar: the one its resource names.
TEST_F(Pictures, EveryFormShowsItsIcon)
{
    // The icon a window shows, compared with the named resource drawn at the same size.
    auto shows = [](HWND wnd, const wchar_t *name, WPARAM which) {
        auto icon = reinterpret_cast<HICON>(SendMessageW(wnd, WM_GETICON, which, 0));
        if (!icon)
            return false;
        ICONINFO info{};
        BITMAP bm{};
        if (!GetIconInfo(icon, &info))
            return false;
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
        for (HBITMAP b : {info.hbmColor, info.hbmMask})
            if (b)
                DeleteObject(b);
        Ui::PictureRef shown = Ui::PictureFromIcon(icon, bm.bmWidth);
        Ui::PictureRef named = Ui::IconResourcePicture(name, bm.bmWidth);
        return shown && named && shown->Pixels == named->Pixels;
    };
    EXPECT_TRUE(shows(workspace->Handle(), L"MAINICON", ICON_BIG));
    EXPECT_TRUE(shows(workspace->Handle(), L"MAINICON", ICON_SMALL));

    auto filters = std::make_unique<TfrmFilterEditor>(nullptr);
    auto search = std::make_unique<TfrmSearchFiles>(nullptr);
    auto editor = std::make_unique<TWorkspaceEditor>(nullptr);
    auto hotkey = std::make_unique<TfrmHotkeyEditor>(nullptr);
    struct Case
    {
        Ui::TForm *Form;
        const wchar_t *Icon;
        const wchar_t *Shot;
    };
    const Case cases[] = {{filters.get(), L"FILTER", L"FilterEditor"},
                          {search.get(), L"SEARCH", L"SearchWindow"},
                          {editor.get(), L"SPACE", L"WorkspaceEditor"}};
    // A window takes its icon when it first shows: one that never shows on its own loads none, as
    // a tab set, made before it is put into its cell.
    EXPECT_EQ(SendMessageW(FillGrid()[0]->Handle(), WM_GETICON, ICON_BIG, 0), 0);
    for (const Case &c : cases)
    {
        c.Form->HandleNeeded();
        EXPECT_EQ(SendMessageW(c.Form->Handle(), WM_GETICON, ICON_BIG, 0), 0) << Rtl::ToUtf8(c.Icon);
        c.Form->Show();
        Pump(100);
        EXPECT_TRUE(shows(c.Form->Handle(), c.Icon, ICON_BIG)) << Rtl::ToUtf8(c.Icon);
        EXPECT_TRUE(shows(c.Form->Handle(), c.Icon, ICON_SMALL)) << Rtl::ToUtf8(c.Icon);
        EXPECT_TRUE(TestSupport::SaveScreenshot(c.Form->Handle(), std::wstring(L"Pictures_") + c.Shot + L"_96"));
        ChangeDpi(c.Form, 144);
        EXPECT_TRUE(shows(c.Form->Handle(), c.Icon, ICON_SMALL)) << "the icon of the new size";
        EXPECT_TRUE(TestSupport::SaveScreenshot(c.Form->Handle(), std::wstring(L"Pictures_") + c.Shot + L"_144"));
        c.Form->Hide();
    }
    EXPECT_EQ(editor->ImageList1->Width(), 48) << "the workspace icons at 150 %";
    // The icon combo keeps its place below its label at 150 %, scaled like its neighbours.
    editor->Show();
    RECT label{}, combo{};
    GetWindowRect(editor->lblIcon->Handle(), &label);
    GetWindowRect(editor->ComboBoxEx1->Handle(), &combo);
    editor->Hide();
    EXPECT_GE(combo.top, label.bottom) << "the combo overlaps its label";
    EXPECT_GE(combo.right - combo.left, editor->lblIcon->Width()) << "the combo keeps its scaled width";
    hotkey->Show();
    EXPECT_TRUE(shows(hotkey->Handle(), L"AMAINICON", ICON_BIG));
    hotkey->Hide();
}

} // namespace
