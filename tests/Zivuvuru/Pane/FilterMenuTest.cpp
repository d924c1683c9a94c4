// The filter button's menu, the choice of a folder's filter and the status label, on a real pane in a
// shown workspace with its own settings folder and filters file.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Wic.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

namespace
{

// A hand-edited filters file: one index under two section names ("1" and "01", the first stays),
// a filter named "-" and one whose name holds "&".
const std::string kFilters = "\xEF\xBB\xBF[Settings]\r\nMaxFilterIndex=3\r\n\r\n"
                             "[1]\r\nName=Images\r\nIncludeFilter=*.jpg\r\nExcludeFilter=\r\n\r\n"
                             "[01]\r\nName=Images again\r\nIncludeFilter=*.png\r\nExcludeFilter=\r\n\r\n"
                             "[2]\r\nName=-\r\nIncludeFilter=*.log\r\nExcludeFilter=\r\n\r\n"
                             "[3]\r\nName=A&B\r\nIncludeFilter=\r\nExcludeFilter=*.tmp\r\n\r\n"
                             "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

// Records the hints marked as no longer needed; opens nothing.
class HintServices : public IWorkspaceServices
{
  public:
    bool OpenInForegroundWorkspace(const std::wstring &, bool) override
    {
        return false;
    }
    bool ActivateExistingZivuvuru(const std::wstring &, const std::wstring &, bool, int, bool) override
    {
        return false;
    }
    bool OpenPathInWorkspace(const std::wstring &, const std::wstring &, bool, int, bool) override
    {
        return false;
    }
    bool OpenNewTempWorkspace(const std::wstring &, int, bool) override
    {
        return false;
    }
    bool ShowWorkspace(const std::wstring &, int) override
    {
        return false;
    }
    bool ShowAutoLoadWorkspaces() override
    {
        return false;
    }
    void StartInHelpMode() override
    {
    }
    void HideAllWorkspaces() override
    {
    }
    void HintShow(int) override
    {
    }
    bool DisableHint(int kind) override
    {
        Disabled.push_back(kind);
        return true;
    }
    std::vector<int> Disabled;
};

std::wstring Lower(const std::wstring &s)
{
    return Rtl::LowerCase(s);
}

std::wstring StripSlash(std::wstring path)
{
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// The menu as the user sees it: each shown entry's text, "|" for a separator.
std::wstring MenuTexts(HMENU menu)
{
    std::wstring text;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof(mi);
        mi.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(menu, i, TRUE, &mi);
        if (i)
            text += L",";
        if (mi.fType & MFT_SEPARATOR)
        {
            text += L"|";
            continue;
        }
        wchar_t buffer[256] = {};
        GetMenuStringW(menu, i, buffer, 256, MF_BYPOSITION);
        text += buffer;
    }
    return text;
}

class FilterMenu : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        savedConfigurationFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        TestSupport::WriteBytes(configDir.File(L"filters.ini"), kFilters);
        IndividualSettingsTesting::Reset();
        SetWorkspaceServices(&services);
        ClearZivuvuruPool();
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->Show(-1);
    }
    void TearDown() override
    {
        workspace.reset();
        ClearZivuvuruPool();
        UiTest::TearDown();
        SetWorkspaceServices(nullptr);
        IndividualSettingsTesting::Reset();
        ZivuvuruConfigurationFolder = savedConfigurationFolder;
    }

    // A new tab on path, selected, its listing complete.
    TZivuvuruInstance *OpenTab(const std::wstring &path)
    {
        TfrmTabs *tabs = workspace->Tabs();
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
        if (pane && !TestSupport::WaitUntil(
                        [&] { return pane->IsPopulated() && Lower(pane->Path()) == Lower(StripSlash(path)); }, 10000))
            return nullptr;
        return pane;
    }
    static bool WaitPopulated(TZivuvuruInstance *pane)
    {
        return TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000);
    }
    // The pane's menu opened: its items' captions in order.
    static std::vector<std::wstring> Captions(TZivuvuruInstance *pane)
    {
        std::vector<std::wstring> captions;
        Ui::TMenuItem *items = pane->pmnFilters->Items();
        for (size_t i = 0; i < items->Count(); ++i)
            captions.push_back(items->Items(i)->Caption());
        return captions;
    }
    static TIndividualSettings Stored(const std::wstring &path)
    {
        TIndividualSettings settings;
        GetIndividualSettings(path, Shl::ShellItem(), settings);
        return settings;
    }

    TestSupport::TempDir configDir;
    std::wstring savedConfigurationFolder;
    HintServices services;
    std::unique_ptr<TfrmWorkspace> workspace;
};

} // namespace

TEST_F(FilterMenu, EveryOpeningListsEachFilterOnceAsPlainText)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    const std::vector<std::wstring> expected = {
        L"Disable till refresh", L"-", L"No filter", L"A&B", L"-", L"Images", L"-", L"Edit filters..."};
    for (int opening = 1; opening <= 3; ++opening)
    {
        SCOPED_TRACE(opening);
        pane->IndividualSettings.Filter = opening == 3 ? 2 : 0;
        pane->pmnFiltersPopup();
        ASSERT_EQ(Captions(pane), expected);
        Ui::TMenuItem *items = pane->pmnFilters->Items();
        // The filter items, the one created last first, each with its index and checked when in force.
        const int tags[] = {3, 2, 1};
        for (int i = 0; i < 3; ++i)
        {
            Ui::TMenuItem *item = items->Items(3 + i);
            EXPECT_EQ(item->Tag(), tags[i]);
            EXPECT_FALSE(item->IsLine()) << "a filter named \"-\" became a separator";
            EXPECT_EQ(item->Checked(), tags[i] == pane->IndividualSettings.Filter);
        }
        EXPECT_TRUE(items->Items(1)->IsLine());
        EXPECT_TRUE(items->Items(6)->IsLine());

        // What the system menu shows: "Disable till refresh" only with a filter in force, "&" as text.
        items->InitiateActions();
        HMENU menu = pane->pmnFilters->BuildMenu();
        const std::wstring disableTill = opening == 3 ? L"Disable till refresh,|," : L"|,";
        EXPECT_EQ(Rtl::ToUtf8(MenuTexts(menu)),
                  Rtl::ToUtf8(disableTill + L"No filter,A&&B,-,Images,|,Edit filters..."));
        DestroyMenu(menu);
    }
}

TEST_F(FilterMenu, ChoosingAFilterStoresItForTheFolderAndTheRefreshLoadsIt)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.jpg"), "jpg");
    TestSupport::WriteBytes(dir.File(L"b.log"), "log");
    const std::wstring folder = StripSlash(dir.Path());
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IndividualSettings.Filter, 0);

    // The folder took "A&B" from a parent folder: its own choice overrides that one.
    pane->IndividualSettings.FilterSub = true;
    pane->IndividualSettings.FilterParent = 3;
    Ui::TComponent images(nullptr);
    images.SetTag(1);
    pane->mitNofilterClick(&images);
    EXPECT_EQ(services.Disabled, std::vector<int>{4});
    EXPECT_EQ(Stored(folder).Filter, 1);
    EXPECT_TRUE(Stored(folder).FilterOverwrited);
    ASSERT_TRUE(WaitPopulated(pane));
    EXPECT_EQ(Lower(pane->IndividualSettingsPath), Lower(folder)) << "the refresh did not load the settings again";
    EXPECT_EQ(pane->IndividualSettings.Filter, 1);
    EXPECT_EQ(pane->IndividualSettings.IncludeFilter, L"*.jpg");
    EXPECT_NE(pane->FolderFilterMasks.Include, nullptr);

    // The filter in force again: nothing is stored and nothing is loaded.
    pane->IndividualSettings.IncludeFilter = L"untouched";
    pane->mitNofilterClick(&images);
    EXPECT_EQ(pane->IndividualSettings.IncludeFilter, L"untouched");
    EXPECT_EQ(Lower(pane->IndividualSettingsPath), Lower(folder));

    // "No filter" through its action, as the menu runs it.
    Ui::TAction *noFilter = pane->aclActions->FindAction(L"actFilterNo");
    ASSERT_NE(noFilter, nullptr);
    EXPECT_TRUE(noFilter->Execute());
    ASSERT_TRUE(WaitPopulated(pane));
    EXPECT_EQ(Stored(folder).Filter, 0);
    EXPECT_EQ(pane->IndividualSettings.Filter, 0);
    EXPECT_EQ(pane->FolderFilterMasks.Include, nullptr);
}

TEST_F(FilterMenu, DisableTillRefreshListsOnceWithoutTheFilterAndKeepsQuickFiltersUnfiltered)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.jpg"), "jpg");
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    Ui::TComponent images(nullptr);
    images.SetTag(1);
    pane->mitNofilterClick(&images);
    ASSERT_TRUE(WaitPopulated(pane));

    pane->mitDisabletillrefreshClick();
    EXPECT_TRUE(pane->DisableTillRefresh);
    EXPECT_TRUE(pane->NoFilterMode);
    ASSERT_TRUE(WaitPopulated(pane));
    EXPECT_FALSE(pane->DisableTillRefresh) << "the completed listing ends it";
    EXPECT_TRUE(pane->NoFilterMode);
    EXPECT_EQ(pane->IndividualSettings.Filter, 1) << "the folder keeps its filter";
}

TEST_F(FilterMenu, ActionsFollowTheFilterInForce)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    Ui::TAction *disableTill = pane->aclActions->FindAction(L"actFilterDisableTill");
    Ui::TAction *noFilter = pane->aclActions->FindAction(L"actFilterNo");
    ASSERT_NE(disableTill, nullptr);
    ASSERT_NE(noFilter, nullptr);
    EXPECT_EQ(noFilter->Tag(), 0);
    Ui::TAction dynamicFilter(nullptr);
    dynamicFilter.SetTag(2);

    struct
    {
        int filter;
        bool disableTillShown; // visible and enabled
        bool noEnabled, noChecked;
        bool dynamicEnabled, dynamicChecked;
    } cases[] = {
        {0, false, false, true, true, false},
        {1, true, true, false, true, false},
        {2, true, true, false, false, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.filter);
        pane->IndividualSettings.Filter = c.filter;
        disableTill->Update();
        noFilter->Update();
        pane->actFilterUpdate(&dynamicFilter);
        EXPECT_EQ(disableTill->Visible(), c.disableTillShown);
        EXPECT_EQ(disableTill->Enabled(), c.disableTillShown);
        EXPECT_EQ(noFilter->Enabled(), c.noEnabled);
        EXPECT_EQ(noFilter->Checked(), c.noChecked);
        EXPECT_EQ(dynamicFilter.Enabled(), c.dynamicEnabled);
        EXPECT_EQ(dynamicFilter.Checked(), c.dynamicChecked);
    }
}

TEST_F(FilterMenu, StatusLabelCountsItemsAndSumsTheSelectionOnAFixedDrive)
{
    TestSupport::TempDir dir;
    ASSERT_TRUE(IsFixedDrivePath(dir.Path())) << Rtl::ToUtf8(dir.Path());
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    pane->UpdateStatusLabel();
    EXPECT_FALSE(pane->lblFileSize->Visible()) << "shown for an empty folder";

    struct
    {
        const wchar_t *file;
        const wchar_t *text;
    } cases[] = {{L"a.txt", L"1 item"}, {L"b.txt", L"2 items"}, {L"c.txt", L"3 items"}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.file));
        TestSupport::WriteBytes(dir.File(c.file), "abc");
        pane->RefreshFull(false);
        ASSERT_TRUE(WaitPopulated(pane));
        pane->UpdateStatusLabel();
        EXPECT_TRUE(pane->lblFileSize->Visible());
        EXPECT_EQ(Rtl::ToUtf8(pane->lblFileSize->Caption()), Rtl::ToUtf8(c.text));
    }

    // Two of three selected: the count and the size; all three keep the select-all mark.
    auto byteSize = [](uint64_t size) {
        wchar_t text[64] = {};
        StrFormatByteSizeW(static_cast<LONGLONG>(size), text, 64);
        return std::wstring(text);
    };
    TJamSystemShellView *view = pane->shvShellView;
    struct
    {
        std::vector<const wchar_t *> selected;
        std::wstring text;
        bool selectAllKept;
    } selections[] = {
        {{L"a.txt"}, byteSize(3), false},
        {{L"a.txt", L"c.txt"}, L"2 items " + byteSize(6), false},
        {{L"a.txt", L"b.txt", L"c.txt"}, L"3 items " + byteSize(9), true},
    };
    for (const auto &s : selections)
    {
        SCOPED_TRACE(s.selected.size());
        view->SelectNone();
        for (const wchar_t *name : s.selected)
            ASSERT_TRUE(view->SelectItem(view->IndexOf(name), SVSI_SELECT));
        view->IsSelectAll = true;
        pane->UpdateStatusLabel();
        EXPECT_EQ(Rtl::ToUtf8(pane->lblFileSize->Caption()), Rtl::ToUtf8(s.text));
        EXPECT_EQ(view->IsSelectAll, s.selectAllKept);
    }

    // The label stands at the left end of the toolbar's right-hand group.
    Ui::TPanel *top = pane->pnlTop;
    for (size_t i = 0; i < top->ControlCount(); ++i)
    {
        Ui::TControl *control = top->Controls(i);
        if (control == pane->lblFileSize || control->Align() != Ui::TAlign::alRight || !control->Visible())
            continue;
        EXPECT_LE(pane->lblFileSize->Left() + pane->lblFileSize->Width(), control->Left())
            << Rtl::ToUtf8(control->Name());
    }
}

namespace
{

// What the timer callback of the open menu's picture works with.
struct MenuShot
{
    HWND workspace = nullptr;
    bool saved = false;
    bool menuSeen = false;
    int ticks = 0;
};
MenuShot *menuShot = nullptr;

// The workspace with the open menu over it, as one picture: each top-level window is drawn from its
// own surface, so the two are put together here.
bool SaveWorkspaceWithMenu(HWND workspace, HWND menu, const std::wstring &name)
{
    RECT w{}, m{};
    GetWindowRect(workspace, &w);
    GetWindowRect(menu, &m);
    RECT all{};
    UnionRect(&all, &w, &m);
    const int width = all.right - all.left, height = all.bottom - all.top;
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
    auto paste = [&](HWND wnd, const RECT &r) {
        TestSupport::WindowPixels shot = TestSupport::CaptureWindow(wnd);
        if (shot.Bgra.empty())
            return false;
        for (int y = 0; y < shot.Height; ++y)
            std::copy_n(&shot.Bgra[static_cast<size_t>(y) * shot.Width * 4], shot.Width * 4,
                        &pixels[(static_cast<size_t>(y + r.top - all.top) * width + (r.left - all.left)) * 4]);
        return true;
    };
    if (!paste(workspace, w) || !paste(menu, m))
        return false;
    return Ui::WritePngFile(TestSupport::ScreenshotFolder() + name + L".png", width, height, pixels);
}

void CALLBACK MenuShotTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (!menuShot)
        return;
    ++menuShot->ticks;
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu && IsWindowVisible(menu) && !menuShot->saved)
    {
        menuShot->menuSeen = true;
        menuShot->saved = SaveWorkspaceWithMenu(menuShot->workspace, menu, L"FilterMenu_Open");
    }
    // Closed once the picture is taken, or after two seconds whatever happened.
    if (menuShot->saved || menuShot->ticks > 20)
        EndMenu();
}

} // namespace

TEST_F(FilterMenu, ScreenshotOfTheOpenMenu)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.jpg"), "jpg");
    TestSupport::WriteBytes(dir.File(L"b.log"), "log");
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    Ui::TComponent images(nullptr);
    images.SetTag(1);
    pane->mitNofilterClick(&images);
    ASSERT_TRUE(WaitPopulated(pane));
    (void)TestSupport::WaitUntil([] { return false; }, 300);

    RECT button{};
    GetWindowRect(pane->btnFilter->Handle(), &button);
    MenuShot shot;
    shot.workspace = workspace->Handle();
    menuShot = &shot;
    UINT_PTR timer = SetTimer(nullptr, 0, 100, MenuShotTimer);
    pane->pmnFilters->Popup(button.left, button.bottom);
    KillTimer(nullptr, timer);
    menuShot = nullptr;
    EXPECT_TRUE(shot.menuSeen) << "no menu window while the menu tracked";
    EXPECT_TRUE(shot.saved);
    EXPECT_EQ(pane->IndividualSettings.Filter, 1) << "closing the menu chose something";
}
