// The filter button's menu, the choice of a folder's filter and the status label, on a real pane in a
// shown workspace with its own settings folder and filters file.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <shlobj.h>
#include <optional>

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
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/NullWorkspaceServices.h"
#include "tests/Support/MenuShot.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Edit.h"
#include "Zivuvuru/Settings/FilterEditor.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ShellChangeAnnounce.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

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
class HintServices : public TestSupport::NullWorkspaceServices
{
  public:
    // Keeps the kinds in call order with repeats, so comparing the list with one expected value
    // also checks that the hint was marked exactly once.
    bool DisableHint(int kind) override
    {
        Disabled.push_back(kind);
        return true;
    }
    std::vector<int> Disabled;
};

// Folder paths are compared through this, since Windows treats paths that differ only in case as
// the same folder.
std::wstring Lower(const std::wstring &s)
{
    return Rtl::LowerCase(s);
}

// Drops one trailing backslash but keeps a drive root whole: "C:\Temp\" becomes "C:\Temp", while
// "C:\" with its three characters stays, as "C:" alone would mean the drive's current folder.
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
    // GetMenuItemCount returns -1 for a bad handle; the loop then does not run and the result is
    // empty.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof(mi);
        mi.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(menu, i, TRUE, &mi);
        if (i)
            text += L",";
        // The type decides, not the text: a real separator gives "|", so an ordinary entry named
        // "-" stays apart from it in the result.
        if (mi.fType & MFT_SEPARATOR)
        {
            text += L"|";
            continue;
        }
        // Cleared for each entry, so one whose text cannot be read adds nothing instead of
        // repeating the entry before it.
        wchar_t buffer[256] = {};
        GetMenuStringW(menu, i, buffer, 256, MF_BYPOSITION);
        // The raw menu text, in which a literal ampersand is doubled: a filter named A&B reads as
        // "A&&B" here.
        text += buffer;
    }
    return text;
}

// Each test gets a fresh workspace that reads its filters from a file in a temporary settings
// folder. SetUp changes process-wide state (the configuration folder, the services, the pool, the
// cached settings), so TearDown has to undo all of it or the next test would start with this one's
// values.
class FilterMenu : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Saved before the global is replaced; TearDown puts this value back.
        savedConfigurationFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        TestSupport::WriteBytes(configDir.File(L"filters.ini"), kFilters);
        IndividualSettingsTesting::Reset();
        // Set before the workspace is built, so that it finds these services from its first call
        // on.
        SetWorkspaceServices(&services);
        ClearZivuvuruPool();
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->Show(-1);
    }
    void TearDown() override
    {
        // The workspace goes first, while the services and the settings folder it was built with
        // are still in place.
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
        // The new tab is taken to be the last one, hence the index count minus one.
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
        // Both conditions are needed: a populated list alone does not show that the pane stands on
        // the folder asked for. After ten seconds the result is null, which the callers catch with
        // ASSERT_NE.
        if (pane &&
            !TestSupport::WaitUntil(
                [&] { return PaneTestAccess::IsPopulated(pane) && Lower(pane->Path()) == Lower(StripSlash(path)); },
                10000))
            return nullptr;
        return pane;
    }
    // Looks at the populated state alone, not at the path, because its callers refresh a pane that
    // stays in its folder. False means that ten seconds ran out.
    static bool WaitPopulated(TZivuvuruInstance *pane)
    {
        return TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000);
    }
    // The pane's menu opened: its items' captions in order.
    static std::vector<std::wstring> Captions(TZivuvuruInstance *pane)
    {
        std::vector<std::wstring> captions;
        // Reads the items as they stand and does not open the menu: the caller has to run
        // pmnFiltersPopup first.
        Ui::TMenuItem *items = PaneTestAccess::Controls(pane).pmnFilters->Items();
        for (size_t i = 0; i < items->Count(); ++i)
            captions.push_back(items->Items(i)->Caption());
        return captions;
    }
    // Asks the settings store by path and not the pane, so a test can tell what was saved from
    // what the pane holds in memory.
    static TIndividualSettings Stored(const std::wstring &path)
    {
        TIndividualSettings settings;
        GetIndividualSettings(path, Shl::ShellItem(), settings);
        return settings;
    }

    TestSupport::TempDir configDir;
    std::wstring savedConfigurationFolder;
    HintServices services;
    // Declared last and so destroyed first: the temporary folder and the services outlive the
    // workspace that uses them.
    std::unique_ptr<TfrmWorkspace> workspace;
};

} // namespace

// Opens the menu three times. The second opening, with nothing changed, shows that the items are
// replaced and not appended; the third, with filter 2 in force, shows that the list stays the same
// while the check mark and the first entry's visibility change.
TEST_F(FilterMenu, EveryOpeningListsEachFilterOnceAsPlainText)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    // Filters stand by falling index between the two separators: 3 is "A&B", 2 is "-", 1 is
    // "Images". "Images again" is absent because its section repeats index 1. The captions alone
    // cannot tell filter "-" from a separator, so IsLine is checked as well.
    const std::vector<std::wstring> expected = {
        L"Disable till refresh", L"-", L"No filter", L"A&B", L"-", L"Images", L"-", L"Edit filters..."};
    for (int opening = 1; opening <= 3; ++opening)
    {
        SCOPED_TRACE(opening);
        // Changes just the pane's copy in memory; nothing is stored for the folder.
        PaneTestAccess::IndividualSettings(pane).Filter = opening == 3 ? 2 : 0;
        PaneTestAccess::pmnFiltersPopup(pane);
        ASSERT_EQ(Captions(pane), expected);
        Ui::TMenuItem *items = PaneTestAccess::Controls(pane).pmnFilters->Items();
        // The filter items, the one created last first, each with its index and checked when in force.
        const int tags[] = {3, 2, 1};
        for (int i = 0; i < 3; ++i)
        {
            // Three items stand before the filters: "Disable till refresh", a separator and "No
            // filter". So i = 1 gives item 4, the filter named "-" with tag 2.
            Ui::TMenuItem *item = items->Items(3 + i);
            EXPECT_EQ(item->Tag(), tags[i]);
            EXPECT_FALSE(item->IsLine()) << "a filter named \"-\" became a separator";
            // With filter 0 in force none of the three is checked; in the third round only the
            // item with tag 2 is.
            EXPECT_EQ(item->Checked(), tags[i] == PaneTestAccess::IndividualSettings(pane).Filter);
        }
        EXPECT_TRUE(items->Items(1)->IsLine());
        EXPECT_TRUE(items->Items(6)->IsLine());

        // What the system menu shows: "Disable till refresh" only with a filter in force, "&" as text.
        items->InitiateActions();
        // Built after the actions have been brought up to date, because a hidden item gets no
        // entry in the system menu.
        HMENU menu = PaneTestAccess::Controls(pane).pmnFilters->BuildMenu();
        // Hiding the first item leaves its separator behind, so without a filter the text starts
        // with "|,".
        const std::wstring disableTill = opening == 3 ? L"Disable till refresh,|," : L"|,";
        EXPECT_EQ(Rtl::ToUtf8(MenuTexts(menu)),
                  Rtl::ToUtf8(disableTill + L"No filter,A&&B,-,Images,|,Edit filters..."));
        // The handle belongs to the test and is destroyed in each round.
        DestroyMenu(menu);
    }
}

// Follows one choice through all its stages: the click stores the filter for the folder, the
// refresh loads the settings again, and the loaded filter's masks reach the pane. It then checks
// that choosing the same filter again does none of this, and that "No filter" clears the masks.
TEST_F(FilterMenu, ChoosingAFilterStoresItForTheFolderAndTheRefreshLoadsIt)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.jpg"), "jpg");
    TestSupport::WriteBytes(dir.File(L"b.log"), "log");
    const std::wstring folder = StripSlash(dir.Path());
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(PaneTestAccess::IndividualSettings(pane).Filter, 0);

    // The folder took "A&B" from a parent folder: its own choice overrides that one.
    PaneTestAccess::IndividualSettings(pane).FilterSub = true;
    // Index 3 is "A&B". The click below must store 1 and set FilterOverwrited, which marks the
    // choice as the folder's own.
    PaneTestAccess::IndividualSettings(pane).FilterParent = 3;
    // The click handler takes the filter's index from the sender's tag, so a bare component with
    // tag 1 can stand for the "Images" menu item.
    Ui::TComponent images(nullptr);
    images.SetTag(1);
    PaneTestAccess::mitNofilterClick(pane, &images);
    EXPECT_EQ(services.Disabled, std::vector<int>{4});
    EXPECT_EQ(Stored(folder).Filter, 1);
    EXPECT_TRUE(Stored(folder).FilterOverwrited);
    ASSERT_TRUE(WaitPopulated(pane));
    EXPECT_EQ(Lower(PaneTestAccess::IndividualSettingsPath(pane)), Lower(folder))
        << "the refresh did not load the settings again";
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).Filter, 1);
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).IncludeFilter, L"*.jpg");
    // "Images" has an include mask, so the compiled mask exists. After "No filter" the same
    // pointer has to be null again.
    EXPECT_NE(PaneTestAccess::Quick(pane).FolderFilterMasks.Include, nullptr);

    // The filter in force again: nothing is stored and nothing is loaded.
    PaneTestAccess::IndividualSettings(pane).IncludeFilter = L"untouched";
    PaneTestAccess::mitNofilterClick(pane, &images);
    // The marker tells a reload from none: loading the settings again would put "*.jpg" back in
    // its place.
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).IncludeFilter, L"untouched");
    EXPECT_EQ(Lower(PaneTestAccess::IndividualSettingsPath(pane)), Lower(folder));

    // "No filter" through its action, as the menu runs it.
    Ui::TAction *noFilter = pane->aclActions->FindAction(L"actFilterNo");
    ASSERT_NE(noFilter, nullptr);
    EXPECT_TRUE(noFilter->Execute());
    ASSERT_TRUE(WaitPopulated(pane));
    EXPECT_EQ(Stored(folder).Filter, 0);
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).Filter, 0);
    EXPECT_EQ(PaneTestAccess::Quick(pane).FolderFilterMasks.Include, nullptr);
}

// Two flags with different lifetimes: DisableTillRefresh lasts until the next listing is complete,
// while NoFilterMode stays set after it, so that later quick filters also list without the folder
// filter. The folder's own filter number is not touched.
TEST_F(FilterMenu, DisableTillRefreshListsOnceWithoutTheFilterAndKeepsQuickFiltersUnfiltered)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.jpg"), "jpg");
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    Ui::TComponent images(nullptr);
    images.SetTag(1);
    PaneTestAccess::mitNofilterClick(pane, &images);
    ASSERT_TRUE(WaitPopulated(pane));

    PaneTestAccess::mitDisabletillrefreshClick(pane);
    // Read before waiting, because the listing that completes during the wait clears this flag.
    EXPECT_TRUE(PaneTestAccess::Quick(pane).DisableTillRefresh);
    EXPECT_TRUE(PaneTestAccess::Quick(pane).NoFilterMode);
    ASSERT_TRUE(WaitPopulated(pane));
    EXPECT_FALSE(PaneTestAccess::Quick(pane).DisableTillRefresh) << "the completed listing ends it";
    EXPECT_TRUE(PaneTestAccess::Quick(pane).NoFilterMode);
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).Filter, 1) << "the folder keeps its filter";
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
    // Tag 0 ties the action to filter 0, the value that means no filter.
    EXPECT_EQ(noFilter->Tag(), 0);
    // An action of the test's own, with tag 2, in place of one generated for a filter; it is
    // passed straight to the update handler.
    Ui::TAction dynamicFilter(nullptr);
    dynamicFilter.SetTag(2);

    // The rule behind the rows: a filter action is checked and disabled when its tag equals the
    // filter in force, otherwise enabled and unchecked. With filter 1 neither tag 0 nor tag 2
    // matches, so both actions are enabled. "Disable till refresh" is shown for every row but
    // filter 0.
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
        PaneTestAccess::IndividualSettings(pane).Filter = c.filter;
        // The actions take on a new state when updated; without these calls the checks would read
        // the state of the previous round.
        disableTill->Update();
        noFilter->Update();
        PaneTestAccess::actFilterUpdate(pane, &dynamicFilter);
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
    // The expected texts hold for a folder on a fixed drive, so the test stops here if the
    // temporary folder lies elsewhere.
    ASSERT_TRUE(IsFixedDrivePath(dir.Path())) << Rtl::ToUtf8(dir.Path());
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    // The label is updated by a direct call, here and below, so the checks do not depend on when
    // the pane would do it by itself.
    PaneTestAccess::UpdateStatusLabel(pane);
    EXPECT_FALSE(PaneTestAccess::Controls(pane).lblFileSize->Visible()) << "shown for an empty folder";

    // The files pile up from round to round, which gives the counts 1, 2 and 3; the first row also
    // covers the singular "item".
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
        PaneTestAccess::UpdateStatusLabel(pane);
        EXPECT_TRUE(PaneTestAccess::Controls(pane).lblFileSize->Visible());
        EXPECT_EQ(Rtl::ToUtf8(PaneTestAccess::Controls(pane).lblFileSize->Caption()), Rtl::ToUtf8(c.text));
    }

    // Two of three selected: the count and the size; all three keep the select-all mark.
    auto byteSize = [](uint64_t size) {
        wchar_t text[64] = {};
        // The system formats the expected size too, so the test does not depend on the language of
        // the machine.
        StrFormatByteSizeW(static_cast<LONGLONG>(size), text, 64);
        return std::wstring(text);
    };
    TJamSystemShellView *view = pane->View();
    // Each file holds the three bytes "abc", so one, two and three files give 3, 6 and 9 bytes. A
    // single selected item shows its size without a count. The select-all mark survives only when
    // the selection covers all three rows.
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
        // Clears the previous round's selection; otherwise the rows would add up.
        view->SelectNone();
        for (const wchar_t *name : s.selected)
            ASSERT_TRUE(view->SelectItem(view->IndexOf(name), SVSI_SELECT));
        // Set by hand after the rows are selected, so the value checked below is what
        // UpdateStatusLabel made of it.
        view->IsSelectAll = true;
        PaneTestAccess::UpdateStatusLabel(pane);
        EXPECT_EQ(Rtl::ToUtf8(PaneTestAccess::Controls(pane).lblFileSize->Caption()), Rtl::ToUtf8(s.text));
        EXPECT_EQ(view->IsSelectAll, s.selectAllKept);
    }

    // The label stands at the left end of the toolbar's right-hand group.
    Ui::TPanel *top = PaneTestAccess::Controls(pane).pnlTop;
    // Skips the label itself, controls that are not aligned right and hidden ones. For the rest
    // the label's right edge may touch but not pass their left edge: a label at 400 with width 60
    // needs them to start at 460 or later.
    for (size_t i = 0; i < top->ControlCount(); ++i)
    {
        Ui::TControl *control = top->Controls(i);
        if (control == PaneTestAccess::Controls(pane).lblFileSize || control->Align() != Ui::TAlign::alRight ||
            !control->Visible())
            continue;
        EXPECT_LE(PaneTestAccess::Controls(pane).lblFileSize->Left() +
                      PaneTestAccess::Controls(pane).lblFileSize->Width(),
                  control->Left())
            << Rtl::ToUtf8(control->Name());
    }
}

TEST_F(FilterMenu, ScreenshotOfTheOpenMenu)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.jpg"), "jpg");
    TestSupport::WriteBytes(dir.File(L"b.log"), "log");
    TZivuvuruInstance *pane = OpenTab(dir.Path());
    ASSERT_NE(pane, nullptr);
    Ui::TComponent images(nullptr);
    images.SetTag(1);
    PaneTestAccess::mitNofilterClick(pane, &images);
    ASSERT_TRUE(WaitPopulated(pane));
    (void)TestSupport::WaitUntil([] { return false; }, 300);

    RECT button{};
    button = PaneTestAccess::ScreenRect(PaneTestAccess::Controls(pane).btnFilter);
    // The menu opens inside the callback, at the lower left corner of the filter button, so that
    // the picture can be taken while the menu tracks.
    const TestSupport::MenuShot shot = TestSupport::TakeMenuShot(workspace->Handle(), L"FilterMenu_Open", [&] {
        PaneTestAccess::Controls(pane).pmnFilters->Popup(button.left, button.bottom);
    });
    EXPECT_TRUE(shot.Seen) << "no menu window while the menu tracked";
    EXPECT_TRUE(shot.Saved);
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).Filter, 1) << "closing the menu chose something";
}

// Where the folder filter, its menu, the "Filters" dialog and the quick-search box meet, in a real
// pane of a shown workspace over a temp folder (sub\, a.jpg, b.log) with its own filters file.
namespace
{

// The condition can never come true, so this waits out the full time; the false result is expected
// and dropped. It is for cases where something must not happen and there is no event to wait for.
void Pump(unsigned ms)
{
    (void)TestSupport::WaitUntil([] { return false; }, ms);
}

std::wstring FolderOf(const TestSupport::TempDir &d)
{
    std::wstring path = d.Path();
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Fixture for tests that need control over time and dialogs: a clock that can be moved forward,
// recorded message boxes and scripted answers to name queries. Filters are put straight into the
// list in memory, and a folder's filter is stored before its tab opens.
class ReviewFilter : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        WorkspaceListTesting::Reset();
        // Emptied first, so that "Images" and "Logs" are the only filters. Their indexes are taken
        // from the return values, and tests expect the next added filter at logs + 1.
        GetFilters().clear();
        images = AddOrUpdateFilter({0, L"Images", L"*.jpg", L"", false, false}, -1);
        logs = AddOrUpdateFilter({0, L"Logs", L"*.log", L"", false, false}, -1);
        // The real tick count plus an offset: time keeps running as usual, and a test can jump
        // ahead without sleeping.
        Rtl::SetTickSource([this]() -> uint64_t { return GetTickCount64() + offset; });
        // Answers every box with OK, so none blocks the test, and keeps its text so a test can
        // show that no box came up.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        // Hands out the prepared names from the front, one for each query. With names = {"Docs"}
        // the first query gets "Docs" and a second one gets false, as if it had been cancelled.
        Ui::SetInputQueryHook([this](const std::wstring &, std::wstring &value) {
            if (names.empty())
                return false;
            value = names.front();
            names.erase(names.begin());
            return true;
        });
        ShowWorkspace();
        // Listed, so that a regeneration of the dynamic actions reaches its panes.
        AddOrUpdateWorkspace(workspace.get(), false, false, -1);
        TestSupport::WriteBytes(dir.File(L"a.jpg"), "j");
        TestSupport::WriteBytes(dir.File(L"b.log"), "l");
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
    }
    void TearDown() override
    {
        // The workspace is freed while the hooks still work. The hooks hold a pointer to this
        // fixture, so they have to be removed before it goes.
        workspace.reset();
        WorkspaceListTesting::Reset();
        ClearZivuvuruPool();
        Ui::SetAskUserHook(nullptr);
        Ui::SetInputQueryHook(nullptr);
        Rtl::SetTickSource(nullptr);
        EndPaneTest();
    }
    TZivuvuruInstance *OpenTab(const std::wstring &path)
    {
        TZivuvuruInstance *pane = AddTab(path);
        if (pane)
        {
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(Settled(pane));
        }
        return pane;
    }
    // A pane over the folder whose stored filter is filter.
    TZivuvuruInstance *OpenFiltered(int filter)
    {
        // Reads the stored settings, changes the filter alone and writes them back, so the other
        // settings keep their values. This happens before the tab opens, so the first listing is
        // already filtered.
        TIndividualSettings settings;
        GetIndividualSettings(folder, Shl::ShellItem(), settings);
        settings.Filter = filter;
        AddOrUpdateIndividualSettings(folder, settings, Shl::ShellItem());
        return OpenTab(folder);
    }
    // The listing is complete, the quick search has been applied and none is waiting for the next
    // listing. A timeout of 0 turns this into a plain check for use inside another wait.
    static bool Settled(TZivuvuruInstance *pane, unsigned timeoutMs = 10000)
    {
        return TestSupport::WaitUntil(
            [pane] {
                return PaneTestAccess::IsPopulated(pane) && PaneTestAccess::Quick(pane).IsQuickSearchPopulated &&
                       !PaneTestAccess::Quick(pane).QuickSearchOnPopulate;
            },
            timeoutMs);
    }
    // The names the list shows, "|"-joined in the list's order of sorted names.
    static std::wstring Shown(TZivuvuruInstance *pane)
    {
        std::vector<std::wstring> names;
        for (int row = 0; row < pane->View()->ItemCount(); ++row)
            names.push_back(Rtl::LowerCase(pane->View()->ItemText(row)));
        // Sorted here, so the expected text does not depend on how the view orders its rows or
        // places folders.
        std::sort(names.begin(), names.end());
        std::wstring text;
        for (const std::wstring &name : names)
            text += (text.empty() ? L"" : L"|") + name;
        return text;
    }
    // UTF-8, so that a failed comparison prints readable names.
    static std::string ShownU(TZivuvuruInstance *pane)
    {
        return Rtl::ToUtf8(Shown(pane));
    }
    // Feeds the characters one by one as key presses and waits just once, after the last. A failed
    // ASSERT leaves this helper but not the test that called it.
    void Type(TZivuvuruInstance *pane, const std::wstring &text)
    {
        for (wchar_t ch : text)
            PaneTestAccess::HandleKeyChar(pane, ch);
        ASSERT_TRUE(Settled(pane));
    }
    // The menu opened and the item with that caption clicked, as the user does it.
    static void ChooseFromMenu(TZivuvuruInstance *pane, const std::wstring &caption)
    {
        PaneTestAccess::pmnFiltersPopup(pane);
        Ui::TMenuItem *items = PaneTestAccess::Controls(pane).pmnFilters->Items();
        for (size_t i = 0; i < items->Count(); ++i)
            if (items->Items(i)->Caption() == caption)
            {
                // Returns straight after the click, so the loop does not touch the items again
                // once the handler has run.
                items->Items(i)->Click();
                return;
            }
        ADD_FAILURE() << "no menu item " << Rtl::ToUtf8(caption);
    }
    // Moves the clock on by 1000 ms, well past the 300 ms after opening during which the
    // quick-search box refuses to close.
    void LetGuardPass()
    {
        offset += 1000;
    }
    // Counts the listings the view starts from now on, by full or smart refresh.
    void CountListings(TZivuvuruInstance *pane)
    {
        // Each handler is copied, and the wrapper calls the copy after counting, so the pane goes
        // on working as before. Call this once per pane: a second call would wrap the wrapper and
        // count every listing twice.
        auto before = pane->View()->OnBeforeFullRefresh;
        pane->View()->OnBeforeFullRefresh = [this, before](Ui::TComponent *sender) {
            ++listings;
            if (before)
                before(sender);
        };
        auto smart = pane->View()->OnRefresh;
        pane->View()->OnRefresh = [this, smart](Ui::TComponent *sender) {
            ++listings;
            if (smart)
                smart(sender);
        };
    }
    // Treat the pane's pointer as dead after this call; no test uses it again.
    void CloseTabOf(TZivuvuruInstance *pane)
    {
        TfrmTabs *tabs = TabsOf(pane->Bridge());
        tabs->RemoveTab(pane->Bridge()->Tab);
    }

    TestSupport::TempDir dir;
    // Initialised from dir, which therefore has to be declared before it.
    std::wstring folder = FolderOf(dir);
    uint64_t offset = 0;
    int listings = 0;
    int images = 0;
    int logs = 0;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> names;
};

} // namespace

// The folder sub stays in the list under both filters: the include masks decide about files, not
// folders.
TEST_F(ReviewFilter, TheMenuChoosesTheFilterTheListAndTheButtonFollow)
{
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(ShownU(pane), "a.jpg|b.log|sub");

    ChooseFromMenu(pane, L"Images");
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(ShownU(pane), "a.jpg|sub");
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnFilter->Caption(), L"Images");

    // One named filter for another: the list and the caption both change.
    ChooseFromMenu(pane, L"Logs");
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(ShownU(pane), "b.log|sub");
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnFilter->Caption(), L"Logs");
    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"ReviewFilter_LogsInForce"));

    ChooseFromMenu(pane, L"No filter");
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(ShownU(pane), "a.jpg|b.log|sub");
    EXPECT_NE(PaneTestAccess::Controls(pane).btnFilter->Caption(), L"Logs");
    // Without a filter the view has no admission test at all, not merely one that lets everything
    // through.
    EXPECT_FALSE(pane->View()->OnAdmit);
}

TEST_F(ReviewFilter, MenuAndDialogListTheFiltersInTheSameOrder)
{
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    PaneTestAccess::pmnFiltersPopup(pane);
    Ui::TMenuItem *items = PaneTestAccess::Controls(pane).pmnFilters->Items();
    ASSERT_GE(items->Count(), 5u);
    std::vector<std::wstring> menu;
    // Takes what lies between the three leading items and the two trailing ones, the separator and
    // "Edit filters...". With two filters the menu has seven items and the loop takes 3 and 4. The
    // limit is written as i + 2 to avoid subtracting from an unsigned count.
    for (size_t i = 3; i + 2 < items->Count(); ++i)
        menu.push_back(items->Items(i)->Caption());

    std::vector<std::wstring> dialog;
    // ShowFilterEditor returns only after the dialog has closed, so the work inside the dialog has
    // to be scheduled before the call.
    Ui::CallDelayed(10, [&] {
        TfrmFilterEditor *form = FilterEditorForm();
        ASSERT_NE(form, nullptr);
        for (int row = 0; row < form->lvFilters->Count(); ++row)
            dialog.push_back(form->lvFilters->RowCaption(row));
        form->OkClick();
    });
    // Starts as true to prove that the call itself sets it to false when nothing was edited.
    bool changed = true;
    EXPECT_FALSE(ShowFilterEditor(workspace.get(), 0, L"", changed));
    EXPECT_FALSE(changed);
    // The filter added last stands first in both.
    const std::vector<std::wstring> expected = {L"Logs", L"Images"};
    EXPECT_EQ(menu, expected);
    EXPECT_EQ(dialog, expected);
}

TEST_F(ReviewFilter, DisableTillRefreshHoldsForQuickFiltersUntilAFullRefresh)
{
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(ShownU(pane), "a.jpg|sub");

    Ui::TAction *disableTill = pane->aclActions->FindAction(L"actFilterDisableTill");
    ASSERT_NE(disableTill, nullptr);
    EXPECT_TRUE(disableTill->Execute());
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(ShownU(pane), "a.jpg|b.log|sub");

    // Every quick-filter rebuild lists without the folder filter.
    Type(pane, L"l");
    // Only b.log contains "l". With the folder filter applied it would be hidden and the list
    // empty, so seeing it proves that the filter is off.
    EXPECT_TRUE(PaneTestAccess::Quick(pane).NoFilterMode);
    EXPECT_EQ(ShownU(pane), "b.log");
    Type(pane, L"og");
    EXPECT_EQ(ShownU(pane), "b.log");

    // Closing the box lists the folder in full: the filter is back.
    LetGuardPass();
    PaneTestAccess::CancelQuickSearch(pane, true);
    ASSERT_TRUE(Settled(pane));
    EXPECT_FALSE(PaneTestAccess::Quick(pane).NoFilterMode);
    EXPECT_EQ(ShownU(pane), "a.jpg|sub");
    Type(pane, L"b");
    // Both b.log and sub contain "b"; b.log is missing because the folder filter "*.jpg" applies
    // again.
    EXPECT_EQ(ShownU(pane), "sub") << "the folder filter stays off after the full refresh";
}

TEST_F(ReviewFilter, TheBoxNarrowsWithinTheFolderFilterAndClosingKeepsIt)
{
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(pane, nullptr);
    // A fixed moment: what the opening still has to do must be done before the box's 300 ms start.
    Pump(400);
    // The two items are a.jpg and sub; b.log is filtered out and not counted.
    ASSERT_EQ(PaneTestAccess::Controls(pane).lblFileSize->Caption(), L"2 items");

    // Sent directly and not through Type, which would wait for the listing: the label must be
    // empty as soon as the box opens.
    PaneTestAccess::HandleKeyChar(pane, L'b');
    EXPECT_EQ(PaneTestAccess::Controls(pane).lblFileSize->Caption(), L"")
        << "the box opens over an emptied status label";
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(ShownU(pane), "sub") << "b.log came back through the quick filter";

    // Esc in the box: within 300 ms of the opening the box stays, later it closes.
    ASSERT_NE(PaneTestAccess::Quick(pane).edtQuickSearch, nullptr);
    PressKey(PaneTestAccess::Quick(pane).edtQuickSearch->Handle(), VK_ESCAPE);
    // A closed box has no edit left for the second Esc.
    ASSERT_TRUE(PaneTestAccess::IsQuickSearchMode(pane));
    LetGuardPass();
    PressKey(PaneTestAccess::Quick(pane).edtQuickSearch->Handle(), VK_ESCAPE);
    EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    ASSERT_TRUE(Settled(pane));
    EXPECT_TRUE(pane->View()->OnAdmit) << "closing the box dropped the folder filter's test";
    EXPECT_EQ(ShownU(pane), "a.jpg|sub");
    // The result is ignored on purpose: if the wait runs out, the check below fails and shows the
    // actual caption.
    TestSupport::WaitUntil([&] { return PaneTestAccess::Controls(pane).lblFileSize->Caption() == L"2 items"; });
    EXPECT_EQ(PaneTestAccess::Controls(pane).lblFileSize->Caption(), L"2 items");
    EXPECT_TRUE(PaneTestAccess::Controls(pane).lblFileSize->Visible());

    // F5 closes a box opened again.
    // F5 in the list closes a box opened again.
    Type(pane, L"a");
    LetGuardPass();
    HWND list = pane->View()->ListViewHandle();
    ASSERT_NE(list, nullptr);
    PressKey(list, VK_F5);
    EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(ShownU(pane), "a.jpg|sub");
}

TEST_F(ReviewFilter, AFolderChangeClosesTheBoxAndLeavesNoMaskBehind)
{
    TestSupport::TempDir other;
    // The names are chosen for the mask "a" typed below: azz.txt matches it and zzz.txt does not,
    // so a mask left over from the first folder would hide zzz.txt.
    TestSupport::WriteBytes(other.File(L"zzz.txt"), "z");
    TestSupport::WriteBytes(other.File(L"azz.txt"), "a");
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    Type(pane, L"a");
    ASSERT_EQ(ShownU(pane), "a.jpg");
    LetGuardPass();
    pane->SetPath(FolderOf(other));
    // A settled pane is not enough, since the old folder's listing was settled too; the path has
    // to have changed as well.
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return Rtl::LowerCase(pane->Path()) == Rtl::LowerCase(FolderOf(other)) && Settled(pane, 0); }, 10000));
    EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    EXPECT_EQ(ShownU(pane), "azz.txt|zzz.txt");
    EXPECT_FALSE(pane->View()->OnAdmit);
}

TEST_F(ReviewFilter, ABurstOfNotifiedRowsRefreshesOnce)
{
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(pane, nullptr);
    // Counting starts after the tab has settled, so the opening listing is not included.
    CountListings(pane);
    // None of the five .log files passes "*.jpg", so each notification asks for a refresh, and all
    // five have to be served by one.
    for (int i = 1; i <= 5; ++i)
    {
        const std::wstring created = dir.File(L"c" + std::to_wstring(i) + L".log");
        TestSupport::WriteBytes(created, "c");
        EXPECT_TRUE(TestSupport::AnnounceShellChange(SHCNE_CREATE, created));
    }
    // Waits a fixed time and does not stop at the first listing, because a second one could still
    // follow.
    Pump(1500);
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(ShownU(pane), "a.jpg|sub");
}

TEST_F(ReviewFilter, APaneFreedWithARefreshPendingIsLeftAlone)
{
    // Keeps one tab open after the other is closed, and shows that the surviving pane still works.
    TZivuvuruInstance *keep = OpenTab(folder);
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(pane, nullptr);
    const std::wstring created = dir.File(L"c.log");
    TestSupport::WriteBytes(created, "c");
    EXPECT_TRUE(TestSupport::AnnounceShellChange(SHCNE_CREATE, created));
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return PaneTestAccess::Quick(pane).AdmissionRefreshCall.Pending(); }, 5000));
    // The tab closes while the delayed refresh is still pending; the wait after it gives that call
    // the time to fire, which must not reach the freed pane.
    CloseTabOf(pane);
    Pump(500);
    EXPECT_EQ(workspace->Tabs()->GetCount(), 1);
    EXPECT_TRUE(PaneTestAccess::IsPopulated(keep));
}

TEST_F(ReviewFilter, EditFiltersRebuildsThePaneAndItsFilterActions)
{
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(ShownU(pane), "a.jpg|sub");
    // The name for the filter that the Add button creates; the query hook hands it out.
    names = {L"Docs"};
    bool shot = false;
    Ui::CallDelayed(10, [&] {
        TfrmFilterEditor *form = FilterEditorForm();
        ASSERT_NE(form, nullptr);
        // The dialog opens with the pane's own filter selected, so the new mask below goes to
        // "Images" and not to another filter.
        ASSERT_EQ(form->lvFilters->Selected(), form->lvFilters->FindFilter(images));
        SendMessageW(form->edtInclude->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"*.log"));
        Ui::Application().ProcessMessages();
        Pump(100);
        shot = TestSupport::SaveScreenshot(form->Handle(), L"ReviewFilter_Dialog");
        form->btnAdd->Click();
        form->OkClick();
    });
    Ui::TAction *edit = pane->aclActions->FindAction(L"actFilterEdit");
    ASSERT_NE(edit, nullptr);
    // Returns after the dialog has closed, so everything scheduled above has run by the next line.
    EXPECT_TRUE(edit->Execute());
    EXPECT_TRUE(shot);
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).IncludeFilter, L"*.log");
    EXPECT_EQ(ShownU(pane), "b.log|sub");
    // The caption stays because the mask was edited, not the name, and the folder still refers to
    // the same filter index.
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnFilter->Caption(), L"Images");
    ASSERT_NE(pane->aclActionsDynamic, nullptr);
    // Filter actions are named by index: with logs = 2 the added filter would be "Filter3".
    EXPECT_NE(pane->aclActionsDynamic->FindAction(L"Filter" + std::to_wstring(logs + 1)), nullptr)
        << "the filter actions were not rebuilt";
    // The pane that asked keeps the filter shortcuts.
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), pane->aclActionsDynamic);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReviewFilter, APaneFreedWhileTheDialogRanDoesNothingAfterIt)
{
    TZivuvuruInstance *keep = OpenTab(folder);
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(pane, nullptr);
    Ui::CallDelayed(10, [&] {
        TfrmFilterEditor *form = FilterEditorForm();
        ASSERT_NE(form, nullptr);
        // Frees the pane whose click handler is still waiting for this dialog to return. From here
        // on that handler must not use the pane, although the edit itself still has to be saved.
        CloseTabOf(pane);
        Ui::Application().ProcessMessages();
        SendMessageW(form->edtInclude->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"*.log"));
        Ui::Application().ProcessMessages();
        names = {L"Docs"};
        form->btnAdd->Click();
        form->OkClick();
    });
    PaneTestAccess::mitEditfiltersClick(pane);
    // The other panes learn of the new filter.
    ASSERT_NE(keep->aclActionsDynamic, nullptr);
    EXPECT_NE(keep->aclActionsDynamic->FindAction(L"Filter" + std::to_wstring(logs + 1)), nullptr);
    Pump(300);
    EXPECT_EQ(workspace->Tabs()->GetCount(), 1);
    EXPECT_TRUE(PaneTestAccess::IsPopulated(keep));
    // The edited mask is kept even though the pane that opened the dialog is gone.
    EXPECT_EQ(GetFilters().at(images).IncludeFilter, L"*.log");
}

TEST_F(ReviewFilter, ANotifiedRowLeavesDisableTillRefreshInForce)
{
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(pane, nullptr);
    PaneTestAccess::mitDisabletillrefreshClick(pane);
    ASSERT_TRUE(Settled(pane));
    ASSERT_EQ(ShownU(pane), "a.jpg|b.log|sub");
    // Records that the listing on screen was made without the folder filter; a new file has to be
    // judged by the same state.
    EXPECT_TRUE(PaneTestAccess::Quick(pane).ListedWithoutFolderFilter);
    CountListings(pane);
    const std::wstring created = dir.File(L"c.log");
    TestSupport::WriteBytes(created, "c");
    EXPECT_TRUE(TestSupport::AnnounceShellChange(SHCNE_CREATE, created));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->View()->IndexOf(L"c.log") >= 0; }, 5000));
    // The row is there already; the extra time would let a late relisting show itself in the
    // count.
    Pump(500);
    ASSERT_TRUE(Settled(pane));
    EXPECT_EQ(listings, 0) << "a created file relisted the folder with its filter";
    // c.log does not match "*.jpg", so it can be seen only while the filter is suspended.
    EXPECT_EQ(ShownU(pane), "a.jpg|b.log|c.log|sub");
    EXPECT_TRUE(PaneTestAccess::Quick(pane).NoFilterMode);
}

TEST_F(ReviewFilter, TheStatusLabelCountsAgainAfterABoxThatFilteredNothing)
{
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_NE(pane, nullptr);
    TestSupport::WaitUntil([&] { return PaneTestAccess::Controls(pane).lblFileSize->Caption() == L"3 items"; });
    ASSERT_EQ(PaneTestAccess::Controls(pane).lblFileSize->Caption(), L"3 items");
    // The crumb bar's editing opens the box with the path: nothing is filtered, nothing relisted.
    pane->StartQuickSearch(folder, true, true);
    EXPECT_EQ(PaneTestAccess::Controls(pane).lblFileSize->Caption(), L"");
    ASSERT_TRUE(Settled(pane));
    // Nothing was filtered, so closing the box has no reason to list the folder again, and the
    // emptied label must get its count back without a new listing.
    EXPECT_FALSE(PaneTestAccess::Quick(pane).QuickSearchFiltered);
    LetGuardPass();
    PaneTestAccess::CancelQuickSearch(pane, true);
    EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    TestSupport::WaitUntil([&] { return PaneTestAccess::Controls(pane).lblFileSize->Caption() == L"3 items"; });
    EXPECT_EQ(PaneTestAccess::Controls(pane).lblFileSize->Caption(), L"3 items");
}

TEST_F(ReviewFilter, EnterOnASubfolderOpensItAndClosesTheBox)
{
    TZivuvuruInstance *pane = OpenFiltered(images);
    ASSERT_NE(pane, nullptr);
    Type(pane, L"sub");
    // With one row left, Enter has a single possible target.
    ASSERT_EQ(ShownU(pane), "sub");
    LetGuardPass();
    PressKey(PaneTestAccess::Quick(pane).edtQuickSearch->Handle(), VK_RETURN);
    const std::wstring sub = folder + L"\\sub";
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return Rtl::LowerCase(pane->Path()) == Rtl::LowerCase(sub) && Settled(pane, 0); }, 10000));
    EXPECT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    EXPECT_EQ(beeps, 0);
    // Entering the folder has destroyed the box's edit, so its handle must not be used after this
    // point.
    EXPECT_EQ(PaneTestAccess::Quick(pane).edtQuickSearch, nullptr);
}
