/*
 * Tests a folder pane on two levels. The plain tests feed value tables to decision functions such
 * as DecidePanePath and PlanAttributesSelection and need no window. The PaneWindow tests build
 * real panes in a host form, either directly with Ui::Own or through CreateZivuvuruInstance with a
 * bridge, drive them with paths, keys and focus, and read the outcome through getters and
 * PaneTestAccess. Settings such as Buttons and ShowExtensions and the pool of spare panes are
 * process-wide, so a test that changes a setting puts it back and the fixture empties the pool.
 * Tests that count rows show the host and the pane first and then poll, because a listing may fill
 * after SetPath has returned.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ShortCut.h"
#include "Platform/Ui/SpeedButton.h"
#include "Common/Globals.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

// --- the path a pane reads

namespace
{

// One row of the path table. The text in what labels a failure, and expected is compared after
// CleanPath has run where the choice asks for it.
struct PathCase
{
    const char *what;
    TPanePathInputs in;
    std::wstring expected;
};

// Takes the four fields the cases vary and fixes the rest: a list view exists, and display and
// direct path are both C:\Windows. A case that expects any other text therefore shows that the
// cache, the settings or a later override won over the shown folder.
TPanePathInputs Inputs(TZivuvuruMode mode, const std::wstring &cache, bool populated, const std::wstring &settingsPath)
{
    TPanePathInputs in;
    in.ViewMode = mode;
    in.PathCache = cache;
    in.IsPopulated = populated;
    in.IndividualSettingsPath = settingsPath;
    in.HasListView = true;
    in.DisplayPath = L"C:\\Windows";
    in.DirectPath = L"C:\\Windows";
    return in;
}

} // namespace

TEST(PanePath, NeverASentinelAndTheShownFolderOtherwise)
{
    std::vector<PathCase> cases;
    cases.push_back(
        {"the page keeps the path it stands for", Inputs(emNonConnected, L"Q:\\", true, L"C:\\Windows"), L"Q:\\"});
    cases.push_back({"loaded settings name the folder", Inputs(emZivuvuru, L"", true, L"C:\\Data"), L"C:\\Data"});
    // Gives four rows, one per sentinel. Each stands where a settings path would, so the answer
    // has to come from the shown folder instead.
    for (const wchar_t *sentinel : {FullRefreshPath, FilterChangedPath, NonConnectedPath, NotInitYetPath})
        cases.push_back(
            {"a forced reload reads the real path", Inputs(emZivuvuru, L"", true, sentinel), L"C:\\Windows"});
    {
        // ViewMode already asks for a folder while ActualViewMode still names the page. With a
        // sentinel in the settings path, the answer is the actual settings path D:\Old, not the
        // C:\Windows that the helper filled in.
        TPanePathInputs in = Inputs(emZivuvuru, L"", true, NonConnectedPath);
        in.ActualViewMode = emNonConnected;
        in.ActualIndividualSettingsPath = L"D:\\Old";
        cases.push_back({"leaving the page names the folder it started from", in, L"D:\\Old"});
    }
    {
        TPanePathInputs in = Inputs(emZivuvuru, L"", false, NotInitYetPath);
        // The display name is a special name and no direct path exists. The expected text is
        // empty, so the name itself must not come out as a path.
        in.DisplayPath = GetMyComputerName();
        in.DisplayPathIsSpecialName = true;
        in.DirectPath.clear();
        cases.push_back({"My Computer is an empty text", in, L""});
    }
    {
        TPanePathInputs in = Inputs(emZivuvuru, L"", false, NotInitYetPath);
        // Both paths are filled here and differ, so the row shows that the display path wins when
        // it is marked as a special name.
        in.DisplayPath = L"Libraries\\Music";
        in.DisplayPathIsSpecialName = true;
        in.DirectPath = L"C:\\Users\\Public\\Music";
        cases.push_back({"a special folder reads by its display path", in, L"Libraries\\Music"});
    }
    {
        TPanePathInputs in = Inputs(emZivuvuru, L"", false, NotInitYetPath);
        // The helper has filled in C:\Windows as the shown folder, yet the path still being probed
        // is the one expected.
        in.PendingPath = L"\\\\srv\\share";
        cases.push_back({"a probed path reads as asked while the probe runs", in, L"\\\\srv\\share"});
    }
    {
        // Starts from a default structure and not from the helper, which would set HasListView.
        TPanePathInputs in;
        in.PathCache = L"E:\\Photos";
        cases.push_back({"without a list view the cached path", in, L"E:\\Photos"});
    }
    // DecidePanePath returns a text and a flag that says whether it still needs CleanPath. The
    // loop does that second step itself, so both checks see the final path; no sentinel may get
    // that far.
    for (const PathCase &c : cases)
    {
        TPanePathChoice choice = DecidePanePath(c.in);
        std::wstring path = choice.Clean ? CleanPath(choice.Text) : choice.Text;
        EXPECT_EQ(path, c.expected) << c.what;
        EXPECT_FALSE(IsSettingsPathSentinel(path)) << c.what;
    }
}

TEST(PanePath, RowFocusedAfterADeleteFollowsTheDeletedRow)
{
    // Five rows (0 to 4), one deleted: four remain.
    struct
    {
        // index is the deleted row and count the rows left. Below the last remaining row the index
        // stays, so 1 of 4 gives 1. From there on the row before it is expected: 3 of 4 gives 2
        // and 4 of 4 gives 3. By the same rule row 0 gives -1 when none or one is left.
        int index, count, row;
    } cases[] = {{1, 4, 1}, {3, 4, 2}, {4, 4, 3}, {0, 0, -1}, {0, 1, -1}};
    for (auto c : cases)
        EXPECT_EQ(RowToFocusAfterDelete(c.index, c.count), c.row) << c.index << " of " << c.count;
}

// The first argument says whether the item is listed, the second whether the listing is complete.
// A listed item is selected either way. An unlisted one is looked up on disk only once the listing
// is complete, because before that it may still arrive as a row.
TEST(PanePath, SelectFileSelectsListedItemsAndWaitsForTheRest)
{
    EXPECT_EQ(DecideSelectFile(true, true), TSelectFileStep::sfSelectNow);
    EXPECT_EQ(DecideSelectFile(true, false), TSelectFileStep::sfSelectNow);
    EXPECT_EQ(DecideSelectFile(false, true), TSelectFileStep::sfLookOnDisk);
    EXPECT_EQ(DecideSelectFile(false, false), TSelectFileStep::sfAfterPopulation);
}

// Checks where the attributes of a selection come from and under which key they may be cached. In
// a file system folder the first item answers for all, so the folder path is the key. On the
// desktop the key is the selected item's own path. The Control Panel row has no key and is asked
// each time. With nothing selected, or with an empty path even though three items are selected,
// nothing is asked.
TEST(PanePath, SelectionAttributesComeOncePerFolderPerDesktopItemOrEachTime)
{
    struct
    {
        const char *what;
        std::wstring path;
        int sel;
        TJamSpecialFolder folder;
        TAttributesSource source;
        bool cached;
        std::wstring key;
    } cases[] = {
        {"file system", L"C:\\Data", 2, TJamSpecialFolder::sfFileSystem, TAttributesSource::asFirstItem, true,
         L"C:\\Data"},
        {"network share", L"\\\\srv\\share", 1, TJamSpecialFolder::sfFileSystem, TAttributesSource::asFirstItem, true,
         L"\\\\srv\\share"},
        {"desktop", L"Desktop", 1, TJamSpecialFolder::sfDesktop, TAttributesSource::asSelectedItem, true,
         L"C:\\Users\\me\\Desktop\\a.txt"},
        {"shell namespace", L"Control Panel", 1, TJamSpecialFolder::sfControlPanel, TAttributesSource::asSelectedItem,
         false, L""},
        {"nothing selected", L"C:\\Data", 0, TJamSpecialFolder::sfFileSystem, TAttributesSource::asNone, false, L""},
        {"no path", L"", 3, TJamSpecialFolder::sfDrives, TAttributesSource::asNone, false, L""},
    };
    for (const auto &c : cases)
    {
        // The selected item's path is the same in each case, so it can turn up as the key only
        // where the plan chose the item over the folder.
        TAttributesPlan plan = PlanAttributesSelection(c.path, c.sel, c.folder, L"C:\\Users\\me\\Desktop\\a.txt");
        EXPECT_EQ(plan.Source, c.source) << c.what;
        EXPECT_EQ(plan.Cached, c.cached) << c.what;
        EXPECT_EQ(plan.Key, c.key) << c.what;
    }
}

// --- the static palette entries

namespace
{

// Runs the palette under a pretended Windows version. That version is process-wide, so TearDown
// sets it back to 0, 0 after each test and the next one does not inherit it.
class PanePalette : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        ZivuvuruCommonTesting::SetWindowsVersion(0, 0);
    }
    // Returns the number of palette rows for one combination of version, User Account Control and
    // elevation. The version goes in twice, as the process-wide pretended version and as
    // VistaOrLater in the structure, and the two have to agree.
    static size_t Count(DWORD major, bool uac, bool elevated)
    {
        ZivuvuruCommonTesting::SetWindowsVersion(major, major == 5 ? 1 : 1);
        TPaletteSystem system;
        system.VistaOrLater = major >= 6;
        system.UAC = uac;
        system.Elevated = elevated;
        system.StyleSupported = [](TZivuvuruViewStyle style) { return IsViewStyleSupporting(style); };
        return PaletteRowsFor(system).size();
    }
};

} // namespace

TEST_F(PanePalette, EntriesFollowTheVersionAndElevation)
{
    EXPECT_EQ(PaletteRows().size(), 43u);
    // Of the 43 rows, 41 remain on version 6 with User Account Control on and no elevation.
    // Elevating, or turning the control off, removes one more, the administrator prompt. Version 5
    // loses that one and two others, which gives 38. A row added to the table changes these
    // numbers.
    EXPECT_EQ(Count(6, true, false), 41u);
    EXPECT_EQ(Count(6, true, true), 40u);
    EXPECT_EQ(Count(6, false, false), 40u);
    EXPECT_EQ(Count(10, true, false), 41u);
    EXPECT_EQ(Count(5, false, true), 38u);
    // The administrator prompt needs Windows 6: on 5.x no User Account Control setting brings it.
    EXPECT_EQ(Count(5, true, false), 38u);
}

// Palette rows refer to actions by name alone, so an action renamed without its row fails here.
// The first loop relies on insert reporting false for a name already in the set, which also proves
// the names unique.
TEST_F(PanePalette, EveryRowNamesAFixedAction)
{
    std::set<std::wstring> names;
    for (const TPaneActionDef &def : PaneActionDefs())
        EXPECT_TRUE(names.insert(def.Name).second) << "twice: " << Rtl::ToUtf8(def.Name);
    for (const TPaletteRow &row : PaletteRows())
        EXPECT_TRUE(names.count(row.Action)) << Rtl::ToUtf8(row.Action);
}

// --- panes as windows

namespace
{

// Gives each window test a host form of 800 by 500 with one panel filling it, in the place where a
// tab's panel would be. Panes made directly belong to the host; those made by
// CreateZivuvuruInstance with an empty pool belong to the panel.
class PaneWindow : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        host = std::make_unique<Ui::TForm>(nullptr);
        host->SetBounds(0, 0, 800, 500);
        panel = Ui::CreateControl<Ui::TPanel>(host.get(), host.get());
        panel->SetAlign(Ui::TAlign::alClient);
    }
    void TearDown() override
    {
        // The pool only refers to panes the host owns, so it is emptied before the host destroys
        // them. Log capture stops after that, so it still covers what the destructors write, and
        // the base fixture goes last, in the reverse order of SetUp.
        ZivuvuruPool.clear();
        host.reset();
        logCapture.Stop();
        UiTest::TearDown();
    }
    // A bridge as the tab sets make it: the pane that binds it frees it.
    TTabZivuvuruBrige *NewBrige()
    {
        auto brige = std::make_unique<TTabZivuvuruBrige>();
        brige->Panel = panel;
        // From here on no smart pointer holds the bridge, so each one made has to be passed to
        // CreateZivuvuruInstance or it leaks.
        return brige.release();
    }

    // Collects the log text, in which the SetPath test looks for beeps and for the WrongPath
    // entry.
    TestSupport::LogCapture logCapture;
    std::unique_ptr<Ui::TForm> host;
    // Owned by host, so it must not be used after host.reset().
    Ui::TPanel *panel = nullptr;
};

} // namespace

TEST_F(PaneWindow, EveryFixedActionHasItsCaptionHintAndShortcut)
{
    auto *pane = Ui::Own<TZivuvuruInstance>(host.get(), false, nullptr);
    // Equal counts plus every defined name being found means the pane has no action outside the
    // table. That is why the count is asserted before the loop.
    ASSERT_EQ(pane->aclActions->ActionCount(), PaneActionDefs().size());
    for (const TPaneActionDef &def : PaneActionDefs())
    {
        Ui::TAction *a = pane->aclActions->FindAction(def.Name);
        ASSERT_NE(a, nullptr) << Rtl::ToUtf8(def.Name);
        EXPECT_EQ(a->Caption(), def.Caption) << Rtl::ToUtf8(def.Name);
        EXPECT_EQ(a->Hint(), def.Hint) << Rtl::ToUtf8(def.Name);
        EXPECT_EQ(Ui::ShortCutToText(a->ShortCut()), def.ShortCut) << Rtl::ToUtf8(def.Name);
    }
    // The loop compares the pane with the table and would accept a wrong shortcut that stands in
    // both. These lines pin a few to literal keys.
    EXPECT_EQ(PaneTestAccess::Controls(pane).actUp->ShortCut(), VK_BACK);
    EXPECT_EQ(pane->aclActions->FindAction(L"actSortBySize")->ShortCut(), Ui::scCtrl | VK_F6);
    EXPECT_EQ(PaneTestAccess::Controls(pane).mitNewfolder->ShortCut(), Ui::scShift | Ui::scCtrl | 'N');
    EXPECT_EQ(pane->aclActionsDynamic->ActionCount(), 0u);
    EXPECT_EQ(PaneTestAccess::Controls(pane).pnlTop->Height(), 26);
}

TEST_F(PaneWindow, ButtonsFollowTheUsersButtonSettings)
{
    TButtonSettings saved = Buttons;
    Buttons.Copy = false;
    Buttons.Forward = true;
    auto *pane = Ui::Own<TZivuvuruInstance>(host.get(), false, nullptr);
    // The pane reads the settings while it is constructed, so the global can go back before the
    // checks. Copy is hidden and Forward shown by the test; Cut and Undo check the values that
    // were left alone.
    Buttons = saved;
    EXPECT_FALSE(PaneTestAccess::Controls(pane).btnCopy->Visible());
    EXPECT_TRUE(PaneTestAccess::Controls(pane).btnForward->Visible());
    EXPECT_TRUE(PaneTestAccess::Controls(pane).btnCut->Visible());
    EXPECT_FALSE(PaneTestAccess::Controls(pane).btnUndo->Visible());
    // An update of the action does not bring back a button the user hid.
    PaneTestAccess::Controls(pane).actCopy->SetEnabled(true);
    EXPECT_FALSE(PaneTestAccess::Controls(pane).btnCopy->Visible());
}

TEST_F(PaneWindow, APooledPaneIsTakenLastInFirstOutAndNothingIsCreated)
{
    auto *older = Ui::Own<TZivuvuruInstance>(host.get(), true, nullptr);
    auto *newer = Ui::Own<TZivuvuruInstance>(host.get(), true, nullptr);
    ZivuvuruPool = {older, newer};
    // A newly created pane would be owned by the panel and raise this count. An unchanged count
    // shows that the pane came from the pool.
    size_t panelOwns = panel->ComponentCount();
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption = L"Tab", path;
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    EXPECT_EQ(pane, newer);
    // Spare panes are taken from the back: {older, newer} gives newer and leaves {older}.
    ASSERT_EQ(ZivuvuruPool.size(), 1u);
    EXPECT_EQ(ZivuvuruPool.back(), older);
    EXPECT_EQ(panel->ComponentCount(), panelOwns);
    // Binding goes both ways, pane to bridge and bridge to pane. The pane also moves into the
    // bridge's panel as its child, while its owner stays the host.
    EXPECT_EQ(pane->Bridge(), brige);
    EXPECT_EQ(brige->ZivuvuruInstance, pane);
    EXPECT_EQ(pane->Parent(), panel);
    EXPECT_EQ(PaneTestAccess::CaptionTabCache(pane), L"Tab");
}

TEST_F(PaneWindow, APooledPanesAddressBarServesTheTabSetItIsBoundTo)
{
    auto *spare = Ui::Own<TZivuvuruInstance>(host.get(), true, nullptr);
    // A spare pane has no tab set, so its address bar starts without a container. It has to get
    // one when the pane is bound, since construction is long over by then.
    ASSERT_EQ(spare->JamShellBreadCrumbBar1->Container, nullptr);
    ZivuvuruPool = {spare};
    auto *tabs = Ui::Own<TfrmTabs>(host.get(), nullptr);
    TTabZivuvuruBrige *brige = NewBrige();
    brige->Container = tabs;
    std::wstring caption, path;
    ASSERT_EQ(CreateZivuvuruInstance(caption, path, brige, true, false), spare);
    // The IPaneContainer part of the form may lie at another address than the form itself, so the
    // cast makes both sides the same kind of pointer.
    EXPECT_EQ(spare->JamShellBreadCrumbBar1->Container, static_cast<IPaneContainer *>(tabs));
}

TEST_F(PaneWindow, WithAnEmptyPoolThePaneBelongsToTheBrigesPanel)
{
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption = L"Tab", path;
    // The fourth argument is false, so the pane comes back without its components loaded. With the
    // pool empty it is created with the panel as owner and is freed along with it.
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, false, false);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Owner(), panel);
    EXPECT_FALSE(PaneTestAccess::IsComponentsLoaded(pane));
}

TEST_F(PaneWindow, ANewPanesWindowIsMadeAtThePlaceItShowsAt)
{
    // A hidden pane is out of its panel's layout: a window made at its design size would be moved
    // with all its view's windows when the tab shows.
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption = L"Tab", path;
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    ASSERT_NE(pane, nullptr);
    // Nothing has been shown yet, so this is the size the window has before its tab appears. Only
    // width and height are compared, because GetWindowRect gives screen coordinates and the client
    // rectangle does not.
    const RECT client = panel->ClientRect();
    RECT window{};
    GetWindowRect(pane->Handle(), &window);
    EXPECT_EQ(window.right - window.left, client.right - client.left);
    EXPECT_EQ(window.bottom - window.top, client.bottom - client.top);
}

TEST_F(PaneWindow, WithoutItsListThePaneKeepsThePathForLater)
{
    // The second argument false makes a pane without its list. SetPath can then only store the
    // text, and the tab caption is the whole path, not the folder's name.
    auto *pane = Ui::Own<TZivuvuruInstance>(host.get(), false, nullptr);
    pane->SetPath(L"C:\\Data");
    EXPECT_EQ(pane->Path(), L"C:\\Data");
    EXPECT_EQ(pane->CaptionTab(), L"C:\\Data");
}

TEST_F(PaneWindow, FlashShowsLightBlueFor100msThenTheLookItHad)
{
    auto *pane = Ui::Own<TZivuvuruInstance>(host.get(), true, nullptr);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // Both looks are tried, inactive first, because a flash that always went back to one fixed
    // colour would pass with just one of them.
    struct
    {
        bool active;
        COLORREF back;
    } cases[] = {{false, InactiveBackground}, {true, window}};
    for (auto c : cases)
    {
        if (c.active)
            pane->SetActive();
        else
            pane->SetInactive();
        EXPECT_EQ(pane->View()->BackgroundColor(), c.back);
        // The clock starts before Flash, so the measured span cannot come out shorter than the
        // real one. GetTickCount advances in steps of roughly 10 to 16 ms, which is why 90 is
        // accepted for 100. The unsigned difference stays right even if the counter wraps.
        DWORD start = GetTickCount();
        pane->Flash();
        EXPECT_EQ(pane->View()->BackgroundColor(), FlashBackground);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->View()->BackgroundColor() != FlashBackground; }, 2000));
        EXPECT_GE(GetTickCount() - start, 90u);
        EXPECT_EQ(pane->View()->BackgroundColor(), c.back) << c.active;
    }
}

TEST_F(PaneWindow, SizesOf100OrLessAreRefused)
{
    auto *pane = Ui::Own<TZivuvuruInstance>(host.get(), false, nullptr);
    int w = pane->Width(), h = pane->Height();
    // Each dimension is tried at 100 with the other one ample, and the old value has to stay. 101
    // by 101 is the smallest size that goes through.
    pane->SetBounds(0, 0, 100, 400);
    EXPECT_EQ(pane->Width(), w);
    pane->SetBounds(0, 0, 400, 100);
    EXPECT_EQ(pane->Height(), h);
    pane->SetBounds(0, 0, 101, 101);
    EXPECT_EQ(pane->Width(), 101);
    EXPECT_EQ(pane->Height(), 101);
}

TEST_F(PaneWindow, SelectFileDuringAListingWaitsForItWithoutTheDisk)
{
    auto *pane = Ui::Own<TZivuvuruInstance>(host.get(), true, nullptr);
    // Set by hand, as no folder is open. The name is in no row and the listing counts as
    // unfinished, which is the sfAfterPopulation case: the name is kept and the flag set for
    // later.
    PaneTestAccess::Population(pane).FIsPopulated = false;
    pane->SelectFile(L"report.txt", true);
    EXPECT_EQ(pane->View()->fLastSelectedFile, std::vector<std::wstring>{L"report.txt"});
    EXPECT_TRUE(pane->View()->fSelectLastSelectedFileAfterPopulation);

    // A complete listing: the name goes to the disk later, and the call does not wait for it.
    pane->View()->fLastSelectedFile.clear();
    PaneTestAccess::Population(pane).FIsPopulated = true;
    DWORD start = GetTickCount();
    pane->SelectFile(L"later.txt", false);
    // The limit of 80 ms shows that the caller is not held up by the lookup. The list of waiting
    // names stays empty, since no population is left that would pick one up.
    EXPECT_LT(GetTickCount() - start, 80u);
    EXPECT_TRUE(pane->View()->fLastSelectedFile.empty());
}

// Lets the pane's actions and the list's own key filter compete for the same keys. The counters
// ups and downs show that an action ran; announced and the selection show that the filter got the
// key.
TEST_F(PaneWindow, AKeyInTheListMeetsThePanesActionsFirst)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "data");
    TestSupport::WriteBytes(dir.File(L"b.txt"), "data");
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path;
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    host->Show();
    pane->Show();
    pane->SetPath(dir.Path());
    TJamSystemShellView *view = pane->View();
    // The window and both rows must be there before any key is sent, since the filter's reaction
    // to Down can only be seen with a row to select.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ListViewHandle() && view->ItemCount() == 2; }));
    int ups = 0, announced = 0, downs = 0;
    // Replacing OnExecute keeps the pane in this folder, so the rows survive the Backspace
    // presses. The empty OnUpdate keeps the pane's own update code from changing the enabled state
    // set below.
    PaneTestAccess::Controls(pane).actUp->OnExecute = [&](Ui::TComponent *) { ++ups; };
    PaneTestAccess::Controls(pane).actUp->OnUpdate = [](Ui::TComponent *) {};
    PaneTestAccess::Controls(pane).actUp->SetEnabled(true);
    // The key filter announces going up on Backspace and selects the first row on Down.
    view->OnBeforeRealRefresh = [&](Ui::TComponent *) { ++announced; };
    Ui::TAction *down = pane->aclActions->NewAction(L"actDownForTest");
    down->SetShortCut(VK_DOWN);
    down->OnExecute = [&](Ui::TComponent *) { ++downs; };
    HWND list = view->ListViewHandle();
    SetFocus(list);
    // The first way passes through the message loop, the second goes straight to the list's window
    // procedure and skips it. Both are tested because a key caught in both places would run its
    // action twice.
    struct
    {
        const char *way;
        std::function<void(WORD)> press;
    } ways[] = {
        {"through the loop", [&](WORD key) { PressKey(list, key); }},
        {"sent to the list",
         [&](WORD key) {
             SendMessageW(list, WM_KEYDOWN, key, 1);
             SendMessageW(list, WM_KEYUP, key, 0xC0000001);
             Ui::Application().ProcessMessages();
         }},
    };
    int taken = 0;
    for (auto &w : ways)
    {
        // One press per way, so ups and downs have to be 1 after the first way and 2 after the
        // second. A higher number means a key ran its action twice.
        ++taken;
        view->SelectNone();
        w.press(VK_BACK);
        EXPECT_EQ(ups, taken) << w.way << ": Backspace goes up exactly once";
        w.press(VK_DOWN);
        EXPECT_EQ(downs, taken) << w.way;
        EXPECT_EQ(announced, 0) << w.way << ": the key filter saw a key an action took";
        EXPECT_EQ(view->SelCount(), 0) << w.way << ": the key filter saw a key an action took";
    }
    // A key no action takes goes on to the key filter.
    down->SetShortCut(0);
    for (auto &w : ways)
    {
        // Without clearing the selection, the second way would find row 0 still selected by the
        // first and prove nothing. From no selection, Down has to land on row 0, and downs stays
        // where it was.
        view->SelectNone();
        w.press(VK_DOWN);
        EXPECT_EQ(downs, taken) << w.way;
        EXPECT_EQ(view->SelCount(), 1) << w.way;
        EXPECT_EQ(view->SelectedIndex(), 0) << w.way;
    }
}

TEST_F(PaneWindow, TheListsRenameBoxKeepsItsTextEditingKeys)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"report.txt"), "data");
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path = dir.Path();
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    host->Show();
    pane->Show();
    TJamSystemShellView *view = pane->View();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ListViewHandle() && view->ItemCount() == 1; }));
    int ups = 0, refreshes = 0;
    PaneTestAccess::Controls(pane).actUp->OnExecute = [&](Ui::TComponent *) { ++ups; };
    PaneTestAccess::Controls(pane).actUp->OnUpdate = [](Ui::TComponent *) {};
    PaneTestAccess::Controls(pane).actUp->SetEnabled(true);
    PaneTestAccess::Controls(pane).actRefresh->OnExecute = [&](Ui::TComponent *) { ++refreshes; };
    HWND list = view->ListViewHandle();
    // LVM_EDITLABELW needs the list to have the focus. It returns the window of the edit box,
    // which then takes the focus itself.
    SetFocus(list);
    auto edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, 0, 0));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(GetFocus(), edit);
    ASSERT_TRUE(view->IsEditMode());
    // That going up did not run is not enough, since the key could have been lost on the way. The
    // text before and after shows that the edit box really received it.
    wchar_t before[MAX_PATH] = {}, after[MAX_PATH] = {};
    GetWindowTextW(edit, before, MAX_PATH);
    PressKey(edit, VK_BACK);
    GetWindowTextW(edit, after, MAX_PATH);
    EXPECT_EQ(ups, 0) << "Backspace in the rename box went up a folder";
    EXPECT_NE(std::wstring(after), std::wstring(before)) << "Backspace never reached the rename box";
    // Keys that edit no text still run their actions.
    PressKey(edit, VK_F5);
    EXPECT_EQ(refreshes, 1);
    // Drops the shortened text, so report.txt is not renamed by ending the edit.
    SendMessageW(list, LVM_CANCELEDITLABEL, 0, 0);
}

TEST_F(PaneWindow, SelectingANameTakesThatItemNotAnotherOfTheSameText)
{
    // With extensions hidden, the folder "x" and the shortcut "x.lnk" both show "x"; the folder's
    // row comes first.
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"x").c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"x.lnk"), "data");
    const bool savedExtensions = ShowExtensions;
    // Set before the pane is made, so the folder is listed with extensions hidden. No fatal check
    // may stand before the line that restores it, so the wait result is kept in listed and checked
    // last.
    ShowExtensions = false;
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path = dir.Path();
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    host->Show();
    pane->Show();
    TJamSystemShellView *view = pane->View();
    // Gives the lower-case path of the one selected row, or an empty text if none or several are
    // selected. It goes by the item's path because both rows show the same caption.
    auto selected = [&] {
        Shl::Pidl item = view->SelCount() == 1 ? view->ItemIdList(view->SelectedIndex()) : Shl::Pidl();
        return item ? Rtl::LowerCase(Shl::ShellItem(std::move(item)).FileSystemPath()) : std::wstring();
    };
    const std::wstring link = Rtl::LowerCase(dir.File(L"x.lnk"));
    bool listed = TestSupport::WaitUntil([&] { return view->ListViewHandle() && view->ItemCount() == 2; });

    pane->SelectFile(L"x.lnk", true);
    EXPECT_EQ(selected(), link) << "a named file";

    // Clears the first result, so that the second route, by ID list, has to select the link on its
    // own.
    view->SelectNone();
    Shl::ShellItem item = Shl::ShellItem::Parse(dir.File(L"x.lnk"));
    std::vector<Shl::Pidl> items;
    if (item.Valid())
        items.push_back(Shl::Pidl::Copy(item.IdList()));
    pane->SelectDelayedItems(items, otCopy, -1, -1);
    // The result is not looked at here: on a timeout the next check fails, as nothing, or not
    // exactly one row, is selected.
    TestSupport::WaitUntil([&] { return view->SelCount() == 1; }, 2000);
    EXPECT_EQ(selected(), link) << "the result of a file operation";
    ShowExtensions = savedExtensions;
    EXPECT_TRUE(listed);
}

TEST_F(PaneWindow, AFreedPaneKeepsTheViewStateOfItsFolder)
{
    TestSupport::TempDir config, dir;
    const std::wstring savedFolder = ZivuvuruConfigurationFolder;
    // Settings go to a temporary folder for this test, and the state of the settings code is reset
    // both here and after the read, so other tests neither supply nor inherit a view.
    ZivuvuruConfigurationFolder = config.Path();
    IndividualSettingsTesting::Reset();
    TestSupport::WriteBytes(dir.File(L"a.txt"), "data");
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path = dir.Path();
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    host->Show();
    pane->Show();
    // Waits for the permission to save as well as for the rows, because the view set below has to
    // be one the pane may store.
    bool listed = TestSupport::WaitUntil(
        [&] { return PaneTestAccess::IsPopulated(pane) && PaneTestAccess::AllowSaveFolderState(pane); });
    // A view other than the default one, which the settings keep no record of.
    std::optional<int> style;
    // At most one of the two modes can be the default view. If the list view is the default, the
    // loop goes on to details, otherwise it stops at once.
    for (UINT mode : {FVM_LIST, FVM_DETAILS})
    {
        pane->View()->SetViewMode(mode);
        style = pane->View()->CurrentViewStyle();
        if (style && *style != DefaultViewStyle)
            break;
    }
    // The view the settings named before the pane went away. If it already equalled the new one,
    // finding that value later would prove nothing. The path is copied too, since the pane is
    // deleted next.
    const int loaded = PaneTestAccess::IndividualSettings(pane).ViewStyle;
    const std::wstring shown = pane->Path();
    delete pane;
    TIndividualSettings stored;
    // Reads the folder's settings only after the pane is gone, so the new view can be found only
    // if it was stored by then.
    GetIndividualSettings(shown, Shl::ShellItem::Parse(shown), stored);
    // Global state goes back before the checks, because a failing ASSERT leaves the function at
    // once.
    IndividualSettingsTesting::Reset();
    ZivuvuruConfigurationFolder = savedFolder;
    ASSERT_TRUE(listed);
    ASSERT_TRUE(style.has_value());
    ASSERT_NE(loaded, *style) << "the folder had that view already";
    EXPECT_EQ(stored.ViewStyle, *style);
}

TEST_F(PaneWindow, ToolbarButtonsStandInTheirOrderFromBothEnds)
{
    TButtonSettings saved = Buttons;
    // Turned on so that all seven buttons of the left group have a place in the row.
    Buttons.Forward = true;
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path;
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    Buttons = saved;
    host->Show();
    pane->Show();
    std::vector<Ui::TSpeedButton *> fromLeft = {
        PaneTestAccess::Controls(pane).btnUp,      PaneTestAccess::Controls(pane).btnBack,
        PaneTestAccess::Controls(pane).btnForward, PaneTestAccess::Controls(pane).btnCopy,
        PaneTestAccess::Controls(pane).btnCut,     PaneTestAccess::Controls(pane).btnPaste,
        PaneTestAccess::Controls(pane).btnDelete};
    for (size_t i = 1; i < fromLeft.size(); ++i)
        EXPECT_LT(fromLeft[i - 1]->Left(), fromLeft[i]->Left()) << Rtl::ToUtf8(fromLeft[i]->Name());
    // Listed from the right edge inwards, so each Left has to be smaller than the one before, the
    // reverse of the left group. The address bar must lie between the two groups.
    std::vector<Ui::TSpeedButton *> fromRight = {
        PaneTestAccess::Controls(pane).btnMore, PaneTestAccess::Controls(pane).btnFilter,
        PaneTestAccess::Controls(pane).btnListView, PaneTestAccess::Controls(pane).btnRefresh};
    for (size_t i = 1; i < fromRight.size(); ++i)
        EXPECT_GT(fromRight[i - 1]->Left(), fromRight[i]->Left()) << Rtl::ToUtf8(fromRight[i]->Name());
    EXPECT_LT(PaneTestAccess::Controls(pane).btnDelete->Left(), pane->JamShellBreadCrumbBar1->Left());
    EXPECT_GT(PaneTestAccess::Controls(pane).btnRefresh->Left(), pane->JamShellBreadCrumbBar1->Left());
    for (Ui::TSpeedButton *b : fromLeft)
        EXPECT_EQ(b->Width(), 24);
}

TEST_F(PaneWindow, TheFirstPathOpensAndGivesTheTabTheFoldersName)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"Photos").c_str(), nullptr);
    host->Show();
    TTabZivuvuruBrige *brige = NewBrige();
    // Caption and path are passed in and also written back. The path returns unchanged because the
    // folder opened, and the empty caption returns as the folder's name, without the path before
    // it.
    std::wstring caption, path = dir.File(L"Photos");
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(path, dir.File(L"Photos"));
    EXPECT_EQ(pane->Path(), dir.File(L"Photos"));
    EXPECT_EQ(caption, L"Photos");
    EXPECT_EQ(PaneTestAccess::CaptionTabCache(pane), L"Photos");
    EXPECT_EQ(pane->ViewMode(), emZivuvuru);
}

TEST_F(PaneWindow, SetPathAnswersWhatBecameOfThePathAndBeepsOnlyWhenAsked)
{
    TestSupport::TempDir dir;
    const std::wstring photos = dir.File(L"Photos");
    CreateDirectoryW(photos.c_str(), nullptr);
    TestSupport::WriteBytes(dir.File(L"a.txt"), "x");
    const std::wstring missing = dir.File(L"missing");

    auto *spare = Ui::Own<TZivuvuruInstance>(host.get(), false, nullptr);
    // The quotes come off even though the path is only stored for later.
    EXPECT_EQ(spare->SetPath(L"\"C:\\Data\""), TSetPathResult::srDeferred);
    EXPECT_EQ(spare->Path(), L"C:\\Data");

    host->Show();
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path;
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    pane->Show();
    // Counts the beeps in the whole log so far, so callers compare two readings to get those of a
    // single call.
    auto beeps = [&] {
        const std::wstring text = logCapture.Text();
        size_t n = 0;
        for (size_t at = text.find(L"MessageBeep"); at != std::wstring::npos; at = text.find(L"MessageBeep", at + 1))
            ++n;
        return n;
    };
    // In this order: a file fails from a folder shown, and the page stays the page on a failure.
    const struct
    {
        std::wstring Path;
        bool Beep;
        TSetPathResult Result;
        std::wstring Shows;
    } cases[] = {
        {L"\"" + photos + L"\"", true, TSetPathResult::srShown, photos},
        {dir.File(L"a.txt"), false, TSetPathResult::srFailed, photos},
        {L"\"", true, TSetPathResult::srShown, L""},
        {missing, false, TSetPathResult::srPage, missing},
        {missing, true, TSetPathResult::srPage, missing},
        {dir.File(L"a.txt"), false, TSetPathResult::srPage, missing},
        {photos, false, TSetPathResult::srShown, photos},
    };
    // Each case starts where the one before ended. The file fails and leaves the Photos folder
    // shown; the lone quote strips to an empty path, which does open. The missing folder brings up
    // the page, the file then fails without leaving it, and the last case returns to Photos.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.Path));
        const size_t before = beeps();
        EXPECT_EQ(pane->SetPath(c.Path, c.Beep), c.Result);
        EXPECT_EQ(Rtl::LowerCase(pane->Path()), Rtl::LowerCase(c.Shows));
        const bool failed = c.Result != TSetPathResult::srShown;
        // A path that is shown makes no beep even when one is allowed, as the first and third
        // cases check. A failure makes exactly one, and only if the caller asked.
        EXPECT_EQ(beeps() - before, c.Beep && failed ? 1u : 0u);
        // Lets messages still queued from this case run before the next one starts.
        Ui::Application().ProcessMessages();
    }

    // A first path that shows nowhere comes back empty.
    std::wstring fileCaption, file = dir.File(L"a.txt");
    // The path argument doubles as the answer: a file cannot be shown as a folder, so the caller
    // gets an empty text back.
    CreateZivuvuruInstance(fileCaption, file, NewBrige(), true, false);
    EXPECT_EQ(file, L"");
    EXPECT_NE(logCapture.Text().find(L"WrongPath"), std::wstring::npos);
}

TEST(PanePath, TextEditingKeysStayWithAnEditBox)
{
    using namespace Ui;
    // The modifiers decide as much as the key. Delete edits alone and with Shift but not with
    // Ctrl, and Backspace stops being an editing key with Alt. Where edits is false, the key is
    // free for the pane's shortcuts.
    struct
    {
        WORD key;
        TShiftState shift;
        bool edits;
    } cases[] = {
        {VK_BACK, 0, true},
        {VK_DELETE, 0, true},
        {VK_DELETE, ssShift, true},
        {'C', ssCtrl, true},
        {'V', ssCtrl, true},
        {'X', ssCtrl, true},
        {'A', ssCtrl, true},
        {VK_INSERT, ssShift, true},
        {VK_F5, 0, false},
        {'F', ssCtrl, false},
        {VK_LEFT, ssAlt, false},
        {VK_BACK, ssAlt, false},
        {'N', ssCtrl | ssShift, false},
        {VK_DELETE, ssCtrl, false},
    };
    for (auto c : cases)
        EXPECT_EQ(IsTextEditingKey(c.key, c.shift), c.edits) << c.key << " " << c.shift;
}

TEST_F(PaneWindow, TheAddressBoxKeepsBackspaceButNotTheOtherShortcuts)
{
    TestSupport::TempDir dir;
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path = dir.Path();
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    host->Show();
    pane->Show();
    int ups = 0, refreshes = 0;
    // Both actions only count here, so neither leaves or reloads the folder while the edit box is
    // open.
    PaneTestAccess::Controls(pane).actUp->OnExecute = [&](Ui::TComponent *) { ++ups; };
    PaneTestAccess::Controls(pane).actUp->OnUpdate = [](Ui::TComponent *) {};
    PaneTestAccess::Controls(pane).actRefresh->OnExecute = [&](Ui::TComponent *) { ++refreshes; };
    // The pane's bar edits through the quick-search box; the platform bar's own edit box stands for
    // any edit box in the address bar here.
    pane->JamShellBreadCrumbBar1->Shl::TBreadCrumbBar::BeginEdit();
    Ui::TEdit *edit = pane->JamShellBreadCrumbBar1->EditBox();
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    // The same split as in the list's rename box: Backspace edits text and must not go up, while
    // F5 edits nothing and still refreshes.
    PressKey(edit->Handle(), VK_BACK);
    EXPECT_EQ(ups, 0);
    PressKey(edit->Handle(), VK_F5);
    EXPECT_EQ(refreshes, 1);
}

TEST(PanePath, AProbesAnswerIsDroppedOnceThePaneWentElsewhere)
{
    Shl::ShellItem root = Shl::ShellItem::Parse(L"C:\\");
    Shl::ShellItem windows = Shl::ShellItem::Parse(L"C:\\Windows");
    // Parsed a second time to get a separate ID list for the same folder, so the comparison has to
    // go by content and not by address.
    Shl::ShellItem windowsAgain = Shl::ShellItem::Parse(L"C:\\Windows");
    ASSERT_TRUE(root.Valid() && windows.Valid() && windowsAgain.Valid());
    // The first two arguments are the number of the probe's request and the newest one, the last
    // two the folder shown then and now. The answer stands only if both pairs agree. Two null
    // folders agree, while a null and a folder do not.
    EXPECT_TRUE(ProbeAnswerStands(3, 3, windows.IdList(), windowsAgain.IdList()));
    EXPECT_TRUE(ProbeAnswerStands(3, 3, nullptr, nullptr)) << "a new pane that showed nothing yet";
    EXPECT_FALSE(ProbeAnswerStands(3, 4, windows.IdList(), windowsAgain.IdList())) << "a newer request came";
    EXPECT_FALSE(ProbeAnswerStands(3, 3, windows.IdList(), root.IdList())) << "the list went up meanwhile";
    EXPECT_FALSE(ProbeAnswerStands(3, 3, nullptr, root.IdList())) << "the list opened a folder meanwhile";
}

TEST_F(PaneWindow, APaneFreedWhileSpareLeavesThePool)
{
    auto *pane = Ui::Own<TZivuvuruInstance>(host.get(), true, nullptr);
    ZivuvuruPool = {pane};
    Ui::FreeAndNil(pane);
    // A pane left in the pool after its release would be handed out by the next
    // CreateZivuvuruInstance.
    EXPECT_TRUE(ZivuvuruPool.empty());
}

TEST_F(PaneWindow, AForcedFocusGoesToTheListAnUnforcedOneNeedsItsWorkspaceInFront)
{
    TestSupport::TempDir dir;
    TTabZivuvuruBrige *brige = NewBrige();
    std::wstring caption, path = dir.Path();
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, brige, true, false);
    host->Show();
    pane->Show();
    HWND list = pane->View()->ListViewHandle();
    ASSERT_NE(list, nullptr);
    // The focus starts on the address bar, so that a call that moves it can be told from one that
    // does nothing.
    pane->JamShellBreadCrumbBar1->SetFocus();
    // This pane's tab set has no workspace: only a forced call may move the focus.
    pane->SetZivuvuruFocus(false, false, false);
    EXPECT_EQ(GetFocus(), pane->JamShellBreadCrumbBar1->Handle());
    // The first argument is the force flag and the only one that differs from the call before, so
    // it alone accounts for the move to the list.
    pane->SetZivuvuruFocus(true, false, false);
    EXPECT_EQ(GetFocus(), list);
    // A pane that cannot take the focus just now is passed over quietly.
    pane->SetEnabled(false);
    EXPECT_NO_THROW(pane->SetZivuvuruFocus(true, false, false));
    pane->SetEnabled(true);
}
