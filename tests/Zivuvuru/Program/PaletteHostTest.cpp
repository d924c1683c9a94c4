// The command palette over the program's own panes: the program's host names the pane's tab set and
// workspace for the list, regenerates their dynamic commands, enables rows by the pane's mode and
// hands released keys to the shortcut dispatcher; the window shows over a real pane of a shown
// workspace.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Utils.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Container.h"
#include "Fuzzy/Item.h"
#include "Fuzzy/Menu.h"
#include "Fuzzy/MenuRules.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

using namespace PaletteRules;

namespace
{

// The list assembled over a real pane in a shown workspace. The tab set and the workspace window
// register marker entries so that each part of the list shows where it came from.
class FuzzyPalette : public PaneFixture
{
  protected:
    // The filter is set before the workspace is shown, so the panes opened later find it and have
    // one dynamic command to offer, "Set Video".
    void SetUp() override
    {
        StartPaneTest();
        FuzzyTesting::Reset();
        TFilters &filters = GetFilters();
        filters.clear();
        filters[1] = TFilter{1, L"Video", L"*.avi", L""};
        ShowWorkspace();
    }
    // The filters belong to the whole program, so they are emptied here lest the next test's panes
    // offer them.
    void TearDown() override
    {
        FuzzyTesting::Reset();
        GetFilters().clear();
        EndPaneTest();
    }
    // Opens a new folder of the test as a tab and waits until its listing is filled in, since a
    // listing that completes later would make the palette's list out of date in mid-test. On
    // failure it reports and returns what it has, so callers check the pointer.
    TZivuvuruInstance *OpenTab(const std::wstring &name)
    {
        const std::wstring path = folders.File(name);
        CreateDirectoryW(path.c_str(), nullptr);
        TZivuvuruInstance *pane = AddTab(path);
        EXPECT_TRUE(pane && TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
        return pane;
    }
    // Replaces the entries of the tab set and of the workspace window with one marker each. The
    // old entries are dropped first; everything registered between Init and Finish then belongs to
    // the form named there.
    void RegisterMarkers()
    {
        TfrmTabs *tabs = workspace->Tabs();
        FuzzyUnregister(tabs);
        FuzzyRegisterInit(tabs, hlTabs);
        FuzzyRegister(L"Tab set mark", ftTabs, tabsMark, nullptr, true, 1);
        FuzzyRegisterFinish(tabs);
        FuzzyUnregister(workspace.get());
        FuzzyRegisterInit(workspace.get(), hlWorkspace);
        FuzzyRegister(L"Workspace mark", ftWorkspaces, workspaceMark, nullptr, true, 1);
        FuzzyRegisterFinish(workspace.get());
    }
    // Compares the actions themselves, not their names: two panes have actions of the same name. A
    // missing list contains nothing.
    static bool InList(Ui::TActionList *list, Ui::TAction *action)
    {
        for (size_t i = 0; list && i < list->ActionCount(); ++i)
            if (list->Actions(i) == action)
                return true;
        return false;
    }
    // Where each entry of the list came from, one word per run of entries.
    std::wstring Origins(TZivuvuruInstance *pane, const std::vector<TFuzzyItem> &list)
    {
        TfrmTabs *tabs = workspace->Tabs();
        std::vector<std::wstring> runs;
        for (const TFuzzyItem &item : list)
        {
            // An entry that matches no source stays "?", which shows up in the text and fails the
            // comparison.
            std::wstring origin = L"?";
            const std::vector<TFuzzyStaticItem> *own = RegisteredFuzzyItems(pane);
            if (item.Action == tabsMark)
                origin = L"tabset";
            else if (item.Action == workspaceMark)
                origin = L"workspace";
            else if (item.IsDynamic && InList(pane->aclActionsDynamic, item.Action))
                origin = L"pane-dynamic";
            else if (item.IsDynamic && InList(tabs->aclActionsDynamic, item.Action))
                origin = L"tabset-dynamic";
            else if (own && std::any_of(own->begin(), own->end(),
                                        [&](const TFuzzyStaticItem &o) { return o.Action == item.Action; }))
                origin = L"pane";
            // Neighbours of the same origin give one word, so the number of commands does not
            // matter. An origin that came back later would appear a second time, so mixed-up parts
            // are noticed.
            if (runs.empty() || runs.back() != origin)
                runs.push_back(origin);
        }
        std::wstring text;
        for (const std::wstring &run : runs)
            text += (text.empty() ? L"" : L",") + run;
        return text;
    }
    // The tab set may have no dynamic commands at the moment. An empty part leaves no word in
    // Origins, so it is expected only when it has entries.
    std::wstring Expected() const
    {
        TfrmTabs *tabs = workspace->Tabs();
        const bool tabsDynamic = tabs->aclActionsDynamic && tabs->aclActionsDynamic->ActionCount() > 0;
        return std::wstring(L"pane,pane-dynamic,tabset,") + (tabsDynamic ? L"tabset-dynamic," : L"") + L"workspace";
    }

    TestSupport::TempDir folders;
    // Must stay above the two marker actions: members are initialised in the order of declaration,
    // and theirs call NewAction on this list.
    Ui::TActionList markers{nullptr};
    Ui::TAction *tabsMark = markers.NewAction(L"actTestTabsMark");
    Ui::TAction *workspaceMark = markers.NewAction(L"actTestWorkspaceMark");
};

} // namespace

TEST_F(FuzzyPalette, TheListRunsPaneStaticPaneDynamicTabSetAndWorkspace)
{
    // The markers replace the forms' own entries, so they have to be in place before the list is
    // first assembled.
    RegisterMarkers();
    TZivuvuruInstance *pane = OpenTab(L"alpha");
    ASSERT_NE(pane, nullptr);
    const std::vector<TFuzzyStaticItem> *own = RegisteredFuzzyItems(pane);
    ASSERT_TRUE(own && own->size() >= 3);
    // Three of the pane's commands pinned out of order in the file, one of them unknown here.
    const std::wstring a = (*own)[0].Action->Name(), b = (*own)[1].Action->Name(), c = (*own)[2].Action->Name();
    // The file gives c, a and b the numbers 9, 2 and 5, and 4 to a command that no form here
    // registers.
    TestSupport::WriteBytes(configDir.File(L"commands.ini"),
                            Rtl::ToUtf8(L"[Pinned]\r\n" + c + L"=9\r\n" + a + L"=2\r\nactElsewhere=4\r\n" + b +
                                        L"=5\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n"));

    int pinnedCount = -1;
    // The reference stays bound to the one list that is kept and refilled, which is why it can be
    // read again below after a second BuildPaletteList.
    const std::vector<TFuzzyItem> &list = BuildPaletteList(pane, pinnedCount);
    EXPECT_EQ(Origins(pane, list), Expected());
    EXPECT_EQ(pinnedCount, 3);
    ASSERT_GE(list.size(), 3u);
    // Pinned entries come first, sorted by their number in the file: a with 2, b with 5, c with 9.
    // The unknown 4 leaves no entry and is not counted, hence the count of 3.
    EXPECT_EQ(list[0].PinnedIndex, 2);
    EXPECT_EQ(list[1].PinnedIndex, 5);
    EXPECT_EQ(list[2].PinnedIndex, 9);
    const auto filter = std::find_if(list.begin(), list.end(), [](const TFuzzyItem &i) { return i.IsDynamic; });
    ASSERT_NE(filter, list.end());
    EXPECT_EQ(filter->Caption, L"Set Video");
    const auto mark = std::find_if(list.begin(), list.end(), [&](const TFuzzyItem &i) { return i.Action == tabsMark; });
    ASSERT_NE(mark, list.end());
    // The level is the one handed to FuzzyRegisterInit for the whole group, not one given per
    // entry.
    EXPECT_EQ(mark->Level, hlTabs);
    EXPECT_TRUE(errors.empty());

    // A pane out of its tab set gives what it has.
    TTabZivuvuruBrige *brige = pane->Bridge();
    // Takes the tab set away from the pane for one assembly only. It is put back before the
    // checks, so that later code and the teardown find the pane attached.
    IPaneContainer *tabs = std::exchange(brige->Container, nullptr);
    // Dynamic actions as recent as the list make the next call assemble it anew; otherwise the
    // list from above would be reused.
    SetDynamicActionsTick(PaletteBuildTick());
    BuildPaletteList(pane, pinnedCount);
    brige->Container = tabs;
    EXPECT_EQ(Origins(pane, list), L"pane,pane-dynamic");
    EXPECT_TRUE(logCapture.Contains(L"BuildPaletteList MESS: No tab set")) << Rtl::ToUtf8(logCapture.Text());
}

TEST_F(FuzzyPalette, TheListIsReusedUntilSomethingItShowsChanges)
{
    RegisterMarkers();
    TZivuvuruInstance *pane = OpenTab(L"alpha");
    TZivuvuruInstance *other = OpenTab(L"beta");
    ASSERT_TRUE(pane && other);
    // A command that the pane really registers, so that pinning it changes an entry of this list.
    const std::wstring pinName = RegisteredFuzzyItems(pane)->front().Action->Name();
    // The steps build on one another: the pin that is added is the one moved and then removed, so
    // the order of the cases matters.
    const struct
    {
        const char *change;
        std::function<TZivuvuruInstance *()> step; // answers the pane the palette shows next
        bool rebuilds;
    } cases[] = {
        {"nothing", [&] { return pane; }, false},
        {"regeneration",
         [&] {
             RegenerateDynamicActions(pane);
             return pane;
         },
         true},
        {"another pane", [&] { return other; }, true},
        {"pin added",
         [&] {
             CommandPinnedAdd(pinName);
             return pane;
         },
         true},
        {"pin moved",
         [&] {
             // The pin is moved onto itself, so the order stays as it was and the list may be
             // reused.
             CommandPinnedMove(pinName, pinName);
             return pane;
         },
         false},
        {"pin removed",
         [&] {
             CommandPinnedRemove(pinName);
             return pane;
         },
         true},
    };
    // Past the listings' stamps.
    Sleep(20);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.change);
        // A fresh list for the pane to start from, as after a listing completed.
        SetDynamicActionsTick(PaletteBuildTick());
        // -1 is never a count, so it shows afterwards whether the call assembled a list or handed
        // out the kept one.
        int pinnedCount = -1;
        BuildPaletteList(pane, pinnedCount);
        ASSERT_GE(pinnedCount, 0);
        const uint64_t built = PaletteBuildTick();
        // The tick is coarse. Without the pause a new list could carry the same tick as the old
        // one and pass for a reused one.
        Sleep(20);
        TZivuvuruInstance *next = c.step();
        // Asked before BuildPaletteList, since a new assembly brings the list up to date and the
        // answer would then be no.
        EXPECT_EQ(NeedsPaletteRebuild(next), c.rebuilds);
        pinnedCount = -1;
        const std::vector<TFuzzyItem> &list = BuildPaletteList(next, pinnedCount);
        EXPECT_EQ(PaletteBuildTick() != built, c.rebuilds);
        EXPECT_EQ(pinnedCount >= 0, c.rebuilds) << "the count is written only by a new assembly";
        EXPECT_FALSE(list.empty());
        Sleep(20);
    }
    // The pin added shows in the next list.
    CommandPinnedAdd(pinName);
    int pinnedCount = -1;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(pane, pinnedCount);
    // The loop ended with the pin removed, so this one is the only pin and gets number 1.
    EXPECT_EQ(pinnedCount, 1);
    EXPECT_EQ(list.front().PinnedIndex, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FuzzyPalette, AFreedPaneTakesItsListAlong)
{
    TZivuvuruInstance *pane = OpenTab(L"alpha");
    // The second tab stays, so that the tab set still has a pane once the first is removed.
    ASSERT_TRUE(pane && OpenTab(L"beta"));
    Sleep(20);
    int pinnedCount = -1;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(pane, pinnedCount);
    ASSERT_FALSE(list.empty());
    ASSERT_FALSE(NeedsPaletteRebuild(pane));

    TfrmTabs *tabs = workspace->Tabs();
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    // Removing the tab only puts the pane on the pool's schedule. Asking for all that is due up to
    // the largest tick hands it out now, and freeing it here spares the test the wait.
    for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
        Ui::FreeAndNil(due);
    // Its entries held its actions; a pane made later at the same address must not find them.
    EXPECT_TRUE(list.empty());
    // The pane is freed by now; its pointer serves only as an address to look up and is not
    // followed.
    EXPECT_TRUE(NeedsPaletteRebuild(pane));
    EXPECT_TRUE(errors.empty());
}

// Every pane registers the same commands: their texts are held once, each pane's entries hold its
// own actions, and a freed pane leaves the other's entries whole.
TEST_F(FuzzyPalette, TwoPanesShareTheirEntriesTextsAndAFreedOneLeavesTheOthersWhole)
{
    TZivuvuruInstance *alpha = OpenTab(L"alpha");
    TZivuvuruInstance *beta = OpenTab(L"beta");
    ASSERT_TRUE(alpha && beta);
    const std::vector<TFuzzyStaticItem> *a = RegisteredFuzzyItems(alpha);
    const std::vector<TFuzzyStaticItem> *b = RegisteredFuzzyItems(beta);
    ASSERT_TRUE(a && b);
    ASSERT_GT(a->size(), 10u);
    ASSERT_EQ(a->size(), b->size());
    // The texts are copied before the other pane is freed, so that the later check does not rest
    // on the entries it examines.
    std::vector<std::wstring> captions;
    for (size_t i = 0; i < a->size(); ++i)
    {
        const TFuzzyItem x = (*a)[i], y = (*b)[i];
        captions.push_back(y.Caption);
        // Compares which stored text the entries point to, not its letters: equal but separate
        // copies would fail.
        EXPECT_EQ(x.Caption.Shared(), y.Caption.Shared()) << x.Caption;
        EXPECT_EQ(x.Search.Shared(), y.Search.Shared()) << x.Caption;
        EXPECT_TRUE(InList(alpha->aclActions, x.Action)) << x.Caption;
        EXPECT_TRUE(InList(beta->aclActions, y.Action)) << y.Caption;
    }
    // Taken while both panes live. Freeing one of them must leave the count as it is, because the
    // other still uses every text.
    const size_t shared = FuzzyTesting::SharedStaticItems();

    TfrmTabs *tabs = workspace->Tabs();
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
        Ui::FreeAndNil(due);
    ASSERT_EQ(RegisteredFuzzyItems(alpha), nullptr) << "the first pane is gone";
    EXPECT_EQ(FuzzyTesting::SharedStaticItems(), shared);
    int pinnedCount = -1;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(beta, pinnedCount);
    ASSERT_GE(list.size(), captions.size());
    // Nothing is pinned, so the list begins with the pane's own commands in the order of their
    // registration, and the same index fits both.
    for (size_t i = 0; i < captions.size(); ++i)
    {
        EXPECT_EQ(list[i].Caption, captions[i]);
        EXPECT_TRUE(InList(beta->aclActions, list[i].Action)) << captions[i];
    }
    EXPECT_TRUE(errors.empty());
}

namespace
{

// Shows the palette window itself over one populated pane and drives it by messages. Clicked rows
// are noted instead of run; tests that want the real action take the hook off.
class Palette : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        FuzzyTesting::Reset();
        PaletteTesting::Reset();
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        // The palette takes the focus from the foreground window and notes which one that was, so
        // the workspace has to be in front first.
        workspace->BringToForeground();
        pane = AddTab(root.Path());
        ASSERT_TRUE(pane);
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return PaneTestAccess::IsPopulated(pane); }, 10000));
        PaletteTesting::SetRowClickHook([this](TFuzzyMenuItem &row) { clicked.push_back(&row); });
    }
    void TearDown() override
    {
        // The clock and the click hook both reach into the fixture, so they go before anything
        // else.
        Rtl::SetTickSource(nullptr);
        PaletteTesting::SetRowClickHook(nullptr);
        // Closed while its pane and workspace still exist.
        if (frmFuzzyMenu && frmFuzzyMenu->Visible())
            frmFuzzyMenu->ClosePalette();
        workspace.reset();
        // Panes of the closed workspace may wait in the pool; they are freed before the next test
        // begins.
        ClearZivuvuruPool();
        PaletteTesting::Reset();
        FuzzyTesting::Reset();
        EndPaneTest();
    }
    // False means that nothing matched the text and the palette stayed hidden. The text is the
    // search text to start with.
    bool Show(const std::wstring &text = L"", bool withSearchBox = true)
    {
        return ShowCommandPalette(pane, workspace.get(), true, text, withSearchBox, true);
    }
    // The form has to exist, so call this only after a showing or after the preloading.
    TFuzzyContainer &List()
    {
        return *frmFuzzyMenu->Container;
    }
    // The row at a screen position, 1 = top.
    TFuzzyMenuItem *Row(int position)
    {
        // The visible rows are held bottom to top: with 12 of them, position 1 is index 11 and
        // position 12 is index 0. The position is not checked, so it must lie between 1 and the
        // number of rows.
        const auto visible = List().VisibleRows();
        return visible[visible.size() - static_cast<size_t>(position)];
    }
    // Posts the character alone, without a key press, straight to the search box, wherever the
    // focus is.
    void TypeChar(wchar_t ch)
    {
        PostMessageW(frmFuzzyMenu->edtSearch->Handle(), WM_CHAR, ch, 1);
        Ui::Application().ProcessMessages();
    }
    // Goes to the focused window, as a real key would, because the focus moves between the search
    // box and the list.
    void Key(WORD key)
    {
        HWND focus = GetFocus();
        PressKey(focus ? focus : frmFuzzyMenu->Handle(), key);
    }
    // Replaces the whole text at once. Digits set this way are text, whereas a typed digit picks a
    // row.
    void SetText(const std::wstring &text)
    {
        frmFuzzyMenu->edtSearch->SetText(text);
        Ui::Application().ProcessMessages();
    }

    TestSupport::TempDir root;
    TZivuvuruInstance *pane = nullptr;
    std::vector<TFuzzyMenuItem *> clicked;
    // Milliseconds of the fake clock, used only by the tests that install it.
    uint64_t now = 100000;
};

} // namespace

TEST_F(Palette, IsATopMostToolPopupWithAShadowAndNoOwner)
{
    ASSERT_TRUE(Show());
    HWND wnd = frmFuzzyMenu->Handle();
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    EXPECT_STREQ(name, L"TfrmFuzzyMenu");
    GetClassNameW(List().Handle(), name, 64);
    EXPECT_STREQ(name, L"TFuzzyContainer");
    EXPECT_EQ(CommandPaletteListHandle(), List().Handle());
    const LONG_PTR ex = GetWindowLongPtrW(wnd, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_FALSE(ex & WS_EX_APPWINDOW);
    EXPECT_TRUE(GetClassLongPtrW(wnd, GCL_STYLE) & CS_DROPSHADOW);
    EXPECT_EQ(GetWindow(wnd, GW_OWNER), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(wnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME | WS_BORDER));
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_EQ(frmFuzzyMenu->Width(), frmFuzzyMenu->Scale(374));

    // Centred on the pane, the search box focused and no row active.
    RECT paneRect{}, own{};
    GetWindowRect(pane->Handle(), &paneRect);
    GetWindowRect(wnd, &own);
    // Both centres are halved as whole numbers, so they may differ by one pixel.
    EXPECT_NEAR((own.left + own.right) / 2, (paneRect.left + paneRect.right) / 2, 1);
    EXPECT_TRUE(frmFuzzyMenu->edtSearch->Focused());
    EXPECT_EQ(List().ActiveItem(), nullptr);
    EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.front());
}

TEST_F(Palette, ManyUnpinnedRowsShowElevenAndScroll)
{
    ASSERT_TRUE(Show());
    const int rows = List().Count();
    ASSERT_GT(rows, 11) << "the pane registers more commands than fit";
    EXPECT_EQ(static_cast<size_t>(rows), PaletteTesting::LastShown()->Rows.size());
    EXPECT_EQ(frmFuzzyMenu->pnlTop->Height(), MenuRowHeight + 1);
    // The top panel with its line, eleven rows, and 2 more pixels.
    EXPECT_EQ(frmFuzzyMenu->ClientHeight(), MenuRowHeight + 1 + 11 * MenuRowHeight + 2);
    Ui::TScrollBox &box = *frmFuzzyMenu->scrlbxFavorites;
    EXPECT_EQ(box.ContentHeight(), rows * MenuRowHeight);
    EXPECT_EQ(box.ClientHeight(), 11 * MenuRowHeight);

    // The rows lie top to bottom in their screen order.
    for (int position : {1, 3, rows})
    {
        // One pixel inside the row: position 3 gives y = 2 * MenuRowHeight + 1, measured from the
        // top of the whole list and not of the part in view.
        POINT p{5, (position - 1) * MenuRowHeight + 1};
        ClientToScreen(List().Handle(), &p);
        EXPECT_EQ(List().GetItemUnderMouse(p), Row(position)) << position;
    }

    // The bottom row becomes active mid-window: the list scrolls to its end.
    Key(VK_UP);
    EXPECT_EQ(List().ActiveItem(), Row(rows));
    // The last eleven rows are in view: with 30 rows, 19 are scrolled out above.
    EXPECT_EQ(box.VertPosition(), (rows - 11) * MenuRowHeight);
}

TEST_F(Palette, EscClearsTheTextThenCloses)
{
    ASSERT_TRUE(Show());
    SetText(L"re");
    // Kept to prove that the first Esc brings the other rows back as well as emptying the box.
    const int filtered = List().Count();
    EXPECT_GT(filtered, 0);
    Key(VK_ESCAPE);
    EXPECT_TRUE(frmFuzzyMenu->Visible());
    EXPECT_EQ(frmFuzzyMenu->edtSearch->Text(), L"");
    EXPECT_GT(List().Count(), filtered);
    Key(VK_ESCAPE);
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_FALSE(IsWindowVisible(frmFuzzyMenu->Handle()));
    EXPECT_EQ(beeps, 0);
}

TEST_F(Palette, ADigitInTheSearchBoxRunsThatRowOrBeeps)
{
    // Repeats are limited by time, so the test moves the clock itself and does not depend on how
    // fast it runs.
    Rtl::SetTickSource([this] { return now; });
    ASSERT_TRUE(Show());
    TypeChar(L'1');
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], Row(1));
    EXPECT_EQ(frmFuzzyMenu->edtSearch->Text(), L"") << "a digit is never typed";

    // "2" twice within a second runs once; after the second it runs again.
    now += 1000;
    TypeChar(L'2');
    now += 999;
    TypeChar(L'2');
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[1], Row(2));
    // 1000 ms since the "2" that ran, but only 1 ms since the one that was ignored: an ignored
    // repeat does not start the second anew.
    now += 1;
    TypeChar(L'2');
    EXPECT_EQ(clicked.size(), 3u);

    // Beyond the rows shown: the beep.
    const std::wstring topText = List().ShownEntries().front().Search;
    SetText(topText);
    const int shown = List().Count();
    ASSERT_LT(shown, 9);
    now += 1000;
    // With 3 rows shown this types "4".
    TypeChar(static_cast<wchar_t>(L'0' + shown + 1));
    EXPECT_EQ(clicked.size(), 3u);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(frmFuzzyMenu->edtSearch->Text(), topText);
}

TEST_F(Palette, EnterRunsTheActiveRowAtMostTwiceASecond)
{
    Rtl::SetTickSource([this] { return now; });
    ASSERT_TRUE(Show());
    Key(VK_RETURN); // nothing is active yet
    EXPECT_TRUE(clicked.empty());
    Key(VK_DOWN);
    ASSERT_EQ(List().ActiveItem(), Row(1));
    // The five presses span 400 ms, less than the 500 ms that have to lie between two runs, so
    // only one of them can run the row.
    for (int i = 0; i < 5; ++i) // held: a repeat every 100 ms
    {
        now += 100;
        Key(VK_RETURN);
    }
    ASSERT_EQ(clicked.size(), 1u) << "the first press within 500 ms of the ignored one";
    now += 600;
    Key(VK_RETURN);
    EXPECT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[0], Row(1));
    EXPECT_EQ(beeps, 0);
}

// Typed text ranks the rows: the best match is active at once, and Enter runs it, whether one row
// matches or several. The box keeps the focus for more typing; clearing the text leaves no row active.
TEST_F(Palette, TheBestMatchOfTheTypedTextIsActiveAndEnterRunsIt)
{
    Rtl::SetTickSource([this] { return now; });
    ASSERT_TRUE(Show());
    for (wchar_t ch : std::wstring(L"new tab"))
        TypeChar(ch);
    // The letters and the space of typed text land in the box; only digits are taken as row
    // numbers.
    ASSERT_EQ(frmFuzzyMenu->edtSearch->Text(), L"new tab");
    ASSERT_GE(List().Count(), 1);
    EXPECT_EQ(List().ShownEntries().front().Caption, L"Open new tab");
    EXPECT_EQ(List().ActiveItem(), Row(1));
    EXPECT_TRUE(frmFuzzyMenu->edtSearch->Focused());
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(frmFuzzyMenu->Handle(), L"CommandPaletteNewTab"));
    Key(VK_RETURN);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], Row(1));

    // Several matches: the top one, and Down still steps to the next.
    now += 1000;
    SetText(L"re");
    ASSERT_GT(List().Count(), 1);
    EXPECT_EQ(List().ActiveItem(), Row(1));
    Key(VK_DOWN);
    EXPECT_EQ(List().ActiveItem(), Row(2));
    Key(VK_RETURN);
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[1], Row(2));

    // The active row came from the text, so it goes with the text and the palette is back in its
    // first state.
    SetText(L"");
    EXPECT_EQ(List().ActiveItem(), nullptr);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.front());
}

// Without the click hook: the row's own action runs once, after the palette has closed.
TEST_F(Palette, AClickEnterOrNumberRunsTheRealActionOnceAndCloses)
{
    Rtl::SetTickSource([this] { return now; });
    PaletteTesting::SetRowClickHook(nullptr);
    ASSERT_TRUE(Show());
    int position = 0;
    // Only the first nine rows have a number key. Update brings the state up to date first, since
    // a disabled command would not run in any of the three ways.
    for (int p = 1; p <= 9 && !position; ++p)
    {
        Ui::TAction *action = Row(p)->FuzzyItem.Action;
        action->Update();
        if (action->Enabled() && action->Visible())
            position = p;
    }
    ASSERT_GT(position, 0) << "an enabled command among the first nine";
    Ui::TAction *action = Row(position)->FuzzyItem.Action;
    // The action belongs to the pane and has its own handler, which is put back at the end.
    const Ui::TNotifyEvent original = action->OnExecute;
    int runs = 0;
    bool closedFirst = true;
    action->OnExecute = [&](Ui::TComponent *) {
        ++runs;
        // Stays false once a single run has found the palette still open.
        closedFirst = closedFirst && !frmFuzzyMenu->Visible();
    };
    // Callers ask for one run more than they expect, so the wait uses its full 500 ms and a second
    // run that comes late is still counted.
    auto waitRuns = [&](int n) {
        TestSupport::WaitUntil([&] { return runs >= n; }, 500);
        Ui::Application().ProcessMessages();
        return runs;
    };

    HWND row = Row(position)->Handle();
    // A click as the mouse makes it: the pointer moves onto the row before the button goes down
    // and up.
    PostMessageW(row, WM_MOUSEMOVE, 0, MAKELPARAM(40, 5));
    PostMessageW(row, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 5));
    PostMessageW(row, WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
    Ui::Application().ProcessMessages();
    EXPECT_EQ(waitRuns(2), 1) << "a click";
    EXPECT_FALSE(frmFuzzyMenu->Visible());

    ASSERT_TRUE(Show());
    // No row is active in a fresh palette, so the first Down reaches row 1 and as many presses as
    // the position reach the row.
    for (int p = 0; p < position; ++p)
        Key(VK_DOWN);
    ASSERT_EQ(List().ActiveItem(), Row(position));
    Key(VK_RETURN);
    EXPECT_EQ(waitRuns(3), 2) << "Enter";
    EXPECT_FALSE(frmFuzzyMenu->Visible());

    now += 1000;
    ASSERT_TRUE(Show());
    TypeChar(static_cast<wchar_t>(L'0' + position));
    EXPECT_EQ(waitRuns(4), 3) << "a number key";
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(beeps, 0);
    action->OnExecute = original;
}

TEST_F(Palette, ArrowsWrapAndDoNothingWithoutMatches)
{
    ASSERT_TRUE(Show());
    const int rows = List().Count();
    // With no row active, Up enters the list from the bottom; Down from there wraps to the top.
    Key(VK_UP);
    EXPECT_EQ(List().ActiveItem(), Row(rows));
    Key(VK_DOWN);
    EXPECT_EQ(List().ActiveItem(), Row(1));
    Key(VK_DOWN);
    EXPECT_EQ(List().ActiveItem(), Row(2));
    // From row 2 the first Up reaches row 1 and the second wraps to the bottom.
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(List().ActiveItem(), Row(rows));

    SetText(L"qqzzxxjj");
    EXPECT_EQ(List().Count(), 0);
    // Without rows only the top panel and one more pixel remain.
    EXPECT_EQ(frmFuzzyMenu->ClientHeight(), frmFuzzyMenu->pnlTop->Height() + 1);
    for (WORD key : {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT, VK_RETURN})
        Key(key);
    EXPECT_EQ(List().ActiveItem(), nullptr);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.front());
}

TEST_F(Palette, WithoutASearchBoxTheTopRowStartsActive)
{
    // Without a search box the starting text fixes the choice of rows, and the list itself takes
    // the focus.
    ASSERT_TRUE(Show(L"Item: Copy", false));
    EXPECT_FALSE(frmFuzzyMenu->edtSearch->Visible());
    EXPECT_FALSE(frmFuzzyMenu->pnlTop->Visible());
    ASSERT_GT(List().Count(), 0);
    EXPECT_EQ(List().ActiveItem(), Row(1));
    EXPECT_TRUE(List().Focused());
    EXPECT_FALSE(PaletteTesting::LastShown()->ShowSearchBox);
    // The hidden top panel counts as height 0.
    EXPECT_EQ(frmFuzzyMenu->ClientHeight(), PaletteHeight(List().Count(), List().PinnedCount, MenuRowHeight, 0));
    // Number keys reach the list directly.
    PressKey(List().Handle(), '1');
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], Row(1));
    // Without a search box Backspace has nothing to delete.
    Key(VK_BACK);
    EXPECT_EQ(beeps, 1);
}

TEST_F(Palette, NothingToShowBeepsAndStaysHidden)
{
    EXPECT_FALSE(Show(L"qqzzxxjj"));
    EXPECT_EQ(beeps, 1);
    // The form may not have been made at all, so the pointer is checked first.
    EXPECT_FALSE(frmFuzzyMenu && frmFuzzyMenu->Visible());
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
}

TEST_F(Palette, ShowingsReuseTheRowsUntilTheCatalogueAsks)
{
    ASSERT_TRUE(Show());
    // A copy of the row pointers: equal pointers afterwards mean that the very same rows were
    // shown again.
    const std::vector<TFuzzyMenuItem *> first = List().Items;
    frmFuzzyMenu->ClosePalette();
    // A listing in the background may have renewed the dynamic commands meanwhile, so either
    // answer is right. The test only demands that the rows follow it, and it asks before the
    // showing, which settles the question.
    const bool rebuild = NeedsPaletteRebuild(pane);
    ASSERT_TRUE(Show());
    EXPECT_EQ(List().Items == first, !rebuild);
    EXPECT_FALSE(List().Items.empty());
}

// Rows made again for the narrow form of the palette (and back) show the pins as the drop left them.
TEST_F(Palette, AMovedPinKeepsItsPlaceAfterTheNarrowPalette)
{
    ASSERT_TRUE(Show());
    const std::wstring first = Row(1)->FuzzyItem.Action->Name(), second = Row(2)->FuzzyItem.Action->Name();
    frmFuzzyMenu->ClosePalette();
    // Pins keep the order in which they are added, so the two rows hold their places.
    CommandPinnedAdd(first);
    CommandPinnedAdd(second);
    ASSERT_TRUE(Show());
    ASSERT_EQ(Row(1)->FuzzyItem.Action->Name(), first);
    ASSERT_EQ(Row(2)->FuzzyItem.Action->Name(), second);
    // Drops the second row on the first, which puts the second pin on top.
    Row(1)->OnDragDrop(Row(1), Row(2), 5, 5);
    ASSERT_EQ(Row(1)->FuzzyItem.Action->Name(), second);
    frmFuzzyMenu->ClosePalette();

    // The narrow form without a search box has its own rows, so the next full showing cannot
    // simply use the earlier ones.
    ASSERT_TRUE(Show(L"Item: Copy", false));
    frmFuzzyMenu->ClosePalette();
    ASSERT_TRUE(Show());
    EXPECT_EQ(Row(1)->FuzzyItem.Action->Name(), second);
    EXPECT_EQ(Row(2)->FuzzyItem.Action->Name(), first);
}

TEST_F(Palette, AVisiblePaletteWhosePaneIsFreedCloses)
{
    ASSERT_TRUE(Show());
    ASSERT_TRUE(frmFuzzyMenu->Visible());
    TfrmTabs *tabs = workspace->Tabs();
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    // The palette has to close when the pane is freed, not merely when its tab goes; this loop
    // does the freeing.
    for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
        Ui::FreeAndNil(due);
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_TRUE(List().Items.empty());
    // A pointer left here would lead to the freed pane at the next key or showing.
    EXPECT_EQ(List().Zivuvuru, nullptr);

    // The next showing over another pane makes its rows anew.
    pane = AddTab(root.Path());
    ASSERT_TRUE(pane && TestSupport::WaitUntil([this] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    ASSERT_TRUE(Show());
    EXPECT_EQ(List().ZivuvuruPrev, pane);
    EXPECT_FALSE(List().Items.empty());
    EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.front());
}

// The pane's filter entries made anew (the filter renamed) while the palette shows or waits hidden:
// the rows show the new entries, hold the live actions and run them.
TEST_F(Palette, RowsFollowTheDynamicActionsMadeAnew)
{
    // Copied, since the cases below change the program's filters in place.
    const TFilters savedFilters = GetFilters();
    PaletteTesting::SetRowClickHook(nullptr);
    struct
    {
        const char *Name;
        bool Shown;
        bool ForAllForms; // the catalogue's regeneration, else the pane's own
    } cases[] = {
        {"shown, every form", true, true},
        {"shown, the pane alone", true, false},
        {"hidden, every form", false, true},
        {"hidden, the pane alone", false, false},
    };
    int n = 0;
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // New names for each case, Before0 and After0, then Before1 and After1, so that a row left
        // over from an earlier case cannot pass for the one sought.
        const std::wstring before = L"Before" + std::to_wstring(n), after = L"After" + std::to_wstring(n);
        ++n;
        auto rowOf = [&](const std::wstring &filter) -> TFuzzyMenuItem * {
            for (TFuzzyMenuItem *row : List().VisibleRows())
                if (row->FuzzyItem.Caption == L"Set " + filter)
                    return row;
            return nullptr;
        };
        GetFilters().clear();
        GetFilters()[1] = TFilter{1, before, L"*.txt", L""};
        RegenerateDynamicActions(pane);
        ASSERT_TRUE(Show());
        ASSERT_NE(rowOf(before), nullptr);
        // Any row but the filter's own: that one changes its text with the renaming and could not
        // be found again by it.
        TFuzzyMenuItem *kept = Row(1) == rowOf(before) ? Row(2) : Row(1);
        // The text is copied because the row object does not outlive the making of new rows.
        const std::wstring keptEntry = kept->FuzzyItem.Search;
        List().SetActiveItem(kept);
        if (!c.Shown)
            frmFuzzyMenu->ClosePalette();

        // Only the name changes and the key stays 1; the entries show it after the regeneration.
        GetFilters()[1].Name = after;
        if (c.ForAllForms)
            RegenerateDynamicActions(pane);
        else
            pane->GenerateDynamicActions(false);
        Ui::Application().ProcessMessages();
        if (c.Shown)
        {
            EXPECT_TRUE(frmFuzzyMenu->Visible());
            // The user's row is still the active one once the rows are made anew.
            ASSERT_TRUE(TestSupport::WaitUntil([this] { return List().ActiveItem() != nullptr; }, 2000));
            // Compared by text, since the active row is now another object than the one chosen
            // above.
            EXPECT_EQ(List().ActiveItem()->FuzzyItem.Search, keptEntry);
            if (c.ForAllForms)
                TestSupport::SaveScreenshot(frmFuzzyMenu->Handle(), L"PaletteRowsMadeAnew");
        }
        else
            ASSERT_TRUE(Show());

        EXPECT_EQ(rowOf(before), nullptr) << "no row is left on the former action";
        TFuzzyMenuItem *row = rowOf(after);
        ASSERT_NE(row, nullptr);
        // Found by the bare filter name: the action's caption is "After0" where the row reads "Set
        // After0".
        Ui::TAction *live = nullptr;
        for (size_t i = 0; i < pane->aclActionsDynamic->ActionCount(); ++i)
            if (pane->aclActionsDynamic->Actions(i)->Caption() == after)
                live = pane->aclActionsDynamic->Actions(i);
        ASSERT_NE(live, nullptr);
        // Equal captions would not be enough: the row has to hold the new action, as the former
        // one no longer exists.
        EXPECT_EQ(row->FuzzyItem.Action, live);
        int runs = 0;
        live->OnExecute = [&](Ui::TComponent *) { ++runs; };
        row->TryToClick();
        Ui::Application().ProcessMessages();
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(frmFuzzyMenu->Visible());
    }
    GetFilters() = savedFilters;
    // Makes the actions once more from the restored filters, which also drops the test's handler
    // that points to a local counter.
    RegenerateDynamicActions(pane);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.front());
}

TEST_F(Palette, PictureWithASearchTextAndAPinnedRow)
{
    // The test exe carries no pin picture: it comes from the built program.
    std::wstring program = Rtl::ProgramFilePath();
    // Cuts the file name, then the last folder: C:\out\tests\x.exe becomes C:\out\tests and then
    // C:\out\, where the built program is expected.
    program.resize(program.find_last_of(L'\\'));
    program.resize(program.find_last_of(L'\\') + 1);
    program += L"QuorvelleZivuvuru.exe";
    // Loaded as data, so only its resources can be read and none of its code runs. If it is not
    // there, the test goes on without the picture.
    if (HMODULE module =
            LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
        FuzzyItemTesting::LoadPinIconFrom(module);
        FreeLibrary(module);
    }
    CommandPinnedAdd(L"actRefresh");
    ASSERT_TRUE(Show());
    SetText(L"re");
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(frmFuzzyMenu->Handle(), L"CommandPalette"));
}

TEST_F(Palette, AltAloneOverThePaneOpensItThereWithItsRows)
{
    // Both activation stamps are set to 0, so the Alt press does not come right after an
    // activation.
    WorkspaceTestAccess::LastWindowActivated(workspace) = 0;
    PaneTestAccess::SetLastActive(pane, 0);
    HWND list = pane->View()->ListViewHandle();
    // Bit 29 of the lParam says that Alt is held; the release below has bits 30 and 31 set, for a
    // key that was down and goes up. No other key comes between, so this is Alt alone.
    PostMessageW(list, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    PostMessageW(list, WM_KEYUP, VK_MENU, 0xC0000001);
    Ui::Application().ProcessMessages();
    ASSERT_TRUE(frmFuzzyMenu && frmFuzzyMenu->Visible());
    EXPECT_EQ(List().Zivuvuru, pane);
    EXPECT_EQ(frmFuzzyMenu->Workspace, workspace.get());
    EXPECT_GT(List().Count(), 11);
    EXPECT_TRUE(frmFuzzyMenu->edtSearch->Focused());
    RECT paneRect{}, own{};
    GetWindowRect(pane->Handle(), &paneRect);
    GetWindowRect(frmFuzzyMenu->Handle(), &own);
    EXPECT_NEAR((own.left + own.right) / 2, (paneRect.left + paneRect.right) / 2, 1);
}

TEST_F(Palette, LosingActivationHidesIt)
{
    ASSERT_TRUE(Show());
    ASSERT_EQ(GetForegroundWindow(), frmFuzzyMenu->Handle());
    // The window that was in front before the showing is remembered, here the workspace.
    EXPECT_EQ(frmFuzzyMenu->PreviousForeground, workspace->Handle());
    workspace->BringToForeground();
    Ui::Application().ProcessMessages();
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_EQ(List().ActiveItem(), nullptr);
    EXPECT_FALSE(List().AllowPaint);
}

TEST_F(Palette, LettersAndBackspaceOnTheListEditTheSearchText)
{
    ASSERT_TRUE(Show());
    Key(VK_DOWN);
    ASSERT_TRUE(List().Focused());
    // A letter pressed on the list goes into the search box as typed text, in lower case, and
    // takes the focus there.
    PressKey(List().Handle(), 'R');
    EXPECT_EQ(frmFuzzyMenu->edtSearch->Text(), L"r");
    EXPECT_TRUE(frmFuzzyMenu->edtSearch->Focused());

    Key(VK_DOWN); // from the best match to the next row: the list takes the focus again
    EXPECT_EQ(List().ActiveItem(), Row(2));
    ASSERT_TRUE(List().Focused());
    PressKey(List().Handle(), VK_BACK);
    EXPECT_EQ(frmFuzzyMenu->edtSearch->Text(), L"");
    EXPECT_TRUE(frmFuzzyMenu->edtSearch->Focused());
    EXPECT_EQ(beeps, 0);
    // The box is empty by now, so Backspace has nothing to delete and beeps, but the palette stays
    // open.
    Key(VK_BACK);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(frmFuzzyMenu->Visible());
}

TEST_F(Palette, ThePreloadingMakesTheFormAheadOnce)
{
    // The preloading acts on a pending request, which the test makes itself.
    PaletteTesting::SetPrecreatePending();
    PrecreateCommandPalette();
    ASSERT_NE(frmFuzzyMenu, nullptr);
    EXPECT_TRUE(frmFuzzyMenu->HandleAllocated());
    EXPECT_NE(CommandPaletteListHandle(), nullptr);
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_EQ(beeps, 0);
    // The form exists already; a second call must neither show it nor disturb it.
    PrecreateCommandPalette();
    EXPECT_FALSE(frmFuzzyMenu->Visible());
}

// The wheel goes to the focused window; the data form hands it to the row under the cursor, and the
// list scrolls by one notch.
TEST_F(Palette, TheWheelOverARowScrollsTheList)
{
    DataFormTesting::SetIdleSteps([] { return true; });
    // The data form sees the program's messages before their windows do and passes the wheel on,
    // so it has to exist for this test.
    auto data = std::make_unique<TfrmData>(nullptr);
    ASSERT_TRUE(Show());
    Ui::TScrollBox &box = *frmFuzzyMenu->scrlbxFavorites;
    ASSERT_EQ(box.VertPosition(), 0);
    RECT r{};
    GetWindowRect(Row(3)->Handle(), &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The real cursor is moved as well, since the row is sought under the cursor; the check below
    // makes sure that no other window covers it.
    ASSERT_TRUE(SetCursorPos(at.x, at.y));
    ASSERT_EQ(WindowFromPoint(at), Row(3)->Handle());
    // One notch towards the user, posted to the focused search box and not to the row. The
    // position is in screen coordinates, as the wheel message requires.
    PostMessageW(GetFocus(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(at.x, at.y));
    Ui::Application().ProcessMessages();
    // One notch is 120, so the list moves by 40 pixels.
    EXPECT_EQ(box.VertPosition(), WHEEL_DELTA / 3);
    // The data form goes first; the idle steps stay switched off until it is gone.
    data.reset();
    DDEDeInit();
    DataFormTesting::SetIdleSteps(nullptr);
}

TEST_F(Palette, TheDataFormHandsTheListItsKeyOnce)
{
    DataFormTesting::SetIdleSteps([] { return true; }); // no spare panes or windows meanwhile
    auto data = std::make_unique<TfrmData>(nullptr);
    ASSERT_TRUE(Show());
    // Posted and not sent, so that the key passes through the message loop, where the data form
    // sees it.
    PostMessageW(CommandPaletteListHandle(), WM_KEYDOWN, VK_DOWN, 1);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(List().ActiveItem(), Row(1));
    PostMessageW(CommandPaletteListHandle(), WM_KEYDOWN, VK_DOWN, 1);
    Ui::Application().ProcessMessages();
    // One row further per key. If the data form and the list both acted on it, each press would
    // move by two.
    EXPECT_EQ(List().ActiveItem(), Row(2));
    data.reset();
    DDEDeInit();
    DataFormTesting::SetIdleSteps(nullptr);
}
