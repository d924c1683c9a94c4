// The command palette: its sizing, sorting and key decisions as plain rules, and the window over a
// real pane of a shown workspace.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Common/Utils.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Container.h"
#include "Fuzzy/Item.h"
#include "Fuzzy/Menu.h"
#include "Fuzzy/MenuRules.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/ActionList.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "tests/Support/Screenshot.h"
#include "tests/Zivuvuru/PaneFixture.h"

using namespace PaletteRules;

TEST(PaletteSizing, ShowsElevenRowsUnlessThePinsAskForMore)
{
    struct Case
    {
        int Rows, Pinned, Shown;
    };
    const Case cases[] = {
        {0, 0, 0},    {5, 0, 5},    {11, 0, 11},  {11, 11, 11}, {12, 0, 11},  {40, 0, 11},  {12, 12, 11},
        {13, 13, 13}, {14, 14, 13}, {40, 14, 13}, {22, 22, 21}, {40, 22, 21}, {30, 30, 21}, {20, 30, 19},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowsToShow(c.Rows, c.Pinned), c.Shown) << c.Rows << " rows, " << c.Pinned << " pinned";
}

TEST(PaletteSizing, HeightIsThePanelTheRowsAndTheFrame)
{
    EXPECT_EQ(PaletteHeight(0, 0, 22, 23), 24);
    EXPECT_EQ(PaletteHeight(0, 0, 22, 0), 1);
    EXPECT_EQ(PaletteHeight(3, 0, 22, 23), 23 + 3 * 22 + 2);
    EXPECT_EQ(PaletteHeight(12, 0, 22, 23), 23 + 11 * 22 + 2);
    EXPECT_EQ(PaletteHeight(30, 14, 22, 0), 13 * 22 + 2);
}

TEST(PaletteSorting, TheRowSortedLastIsTheTopRow)
{
    // "higher" must sort after "lower" (the list shows bottom-up).
    struct Case
    {
        const char *What;
        TRowKey Higher, Lower;
        bool Searched;
    };
    auto key = [](bool enabled, int rank, int order, int pinned, int type) {
        return TRowKey{enabled, rank, order, pinned, type};
    };
    const Case cases[] = {
        {"pinned above unpinned", key(true, 0, 9, 3, 6), key(true, 0, 1, 0, 0), false},
        {"smaller pin position", key(true, 0, 9, 1, 6), key(true, 0, 1, 2, 0), false},
        {"section before order", key(true, 0, 9, 0, 1), key(true, 0, 1, 0, 2), false},
        {"smaller order", key(true, 0, 1, 0, 2), key(true, 0, 2, 0, 2), false},
        {"enabled ignored without a search", key(false, 0, 1, 0, 0), key(true, 0, 2, 0, 0), false},
        {"enabled above disabled", key(true, 50, 9, 0, 6), key(false, 1, 1, 0, 0), true},
        {"smaller rank", key(true, 1, 9, 0, 6), key(true, 2, 1, 0, 0), true},
        {"order breaks a tie of rank", key(true, 1, 1, 0, 6), key(true, 1, 2, 0, 0), true},
        {"pins ignored with a search", key(true, 1, 1, 0, 0), key(true, 2, 1, 1, 0), true},
    };
    for (const Case &c : cases)
    {
        EXPECT_GT(CompareRows(c.Higher, c.Lower, c.Searched), 0) << c.What;
        EXPECT_LT(CompareRows(c.Lower, c.Higher, c.Searched), 0) << c.What;
    }
    EXPECT_EQ(CompareRows(key(true, 1, 1, 0, 0), key(true, 1, 1, 0, 0), true), 0);
}

TEST(PaletteKeys, RepeatsCountAgainOnlyAfterTheirInterval)
{
    EXPECT_TRUE(KeyAccepted(5, 0, NumberKeyInterval)); // never pressed
    EXPECT_FALSE(KeyAccepted(10999, 10000, NumberKeyInterval));
    EXPECT_TRUE(KeyAccepted(11000, 10000, NumberKeyInterval));
    // Beyond the 32-bit wrap of the tick count.
    EXPECT_FALSE(KeyAccepted(0x100000100ull, 0x0FFFFFFF0ull, ReturnKeyInterval));
    EXPECT_TRUE(KeyAccepted(0x100000300ull, 0x0FFFFFFF0ull, ReturnKeyInterval));
    EXPECT_EQ(NumberKeyPosition(1), 1);
    EXPECT_EQ(NumberKeyPosition(9), 9);
    EXPECT_EQ(NumberKeyPosition(0), 10);
}

TEST(PaletteKeys, KeyUpTable)
{
    struct Case
    {
        WORD Key;
        bool SearchBox, HasText, Focused;
        TKeyUp Result;
    };
    const Case cases[] = {
        {VK_ESCAPE, true, true, true, TKeyUp::ClearSearch},
        {VK_ESCAPE, true, false, true, TKeyUp::Close},
        {VK_MENU, true, true, false, TKeyUp::ClearSearch},
        {VK_MENU, false, false, false, TKeyUp::Close},
        {VK_BACK, true, true, false, TKeyUp::DeleteLastChar},
        {VK_DELETE, true, true, true, TKeyUp::Ignore},
        {VK_BACK, true, false, true, TKeyUp::Beep},
        {VK_DELETE, false, false, false, TKeyUp::Beep},
        {VK_F5, true, true, true, TKeyUp::Hotkey},
        {'R', false, false, false, TKeyUp::Hotkey},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecideKeyUp(c.Key, c.SearchBox, c.HasText, c.Focused), c.Result) << c.Key;
}

namespace
{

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
        workspace->BringToForeground();
        pane = AddTab(root.Path());
        ASSERT_TRUE(pane);
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return pane->IsPopulated(); }, 10000));
        PaletteTesting::SetRowClickHook([this](TFuzzyMenuItem &row) { clicked.push_back(&row); });
    }
    void TearDown() override
    {
        Rtl::SetTickSource(nullptr);
        PaletteTesting::SetRowClickHook(nullptr);
        if (frmFuzzyMenu && frmFuzzyMenu->Visible())
            frmFuzzyMenu->ClosePalette();
        workspace.reset();
        ClearZivuvuruPool();
        PaletteTesting::Reset();
        FuzzyTesting::Reset();
        EndPaneTest();
    }
    bool Show(const std::wstring &text = L"", bool withSearchBox = true)
    {
        return ShowCommandPalette(pane, workspace.get(), true, text, withSearchBox, true);
    }
    TFuzzyContainer &List()
    {
        return *frmFuzzyMenu->Container;
    }
    // The row at a screen position, 1 = top.
    TFuzzyMenuItem *Row(int position)
    {
        const auto &visible = List().VisibleItemList;
        return visible[visible.size() - static_cast<size_t>(position)];
    }
    void TypeChar(wchar_t ch)
    {
        PostMessageW(frmFuzzyMenu->edtSearch->Handle(), WM_CHAR, ch, 1);
        Ui::Application().ProcessMessages();
    }
    void Key(WORD key)
    {
        HWND focus = GetFocus();
        PressKey(focus ? focus : frmFuzzyMenu->Handle(), key);
    }
    void SetText(const std::wstring &text)
    {
        frmFuzzyMenu->edtSearch->SetText(text);
        Ui::Application().ProcessMessages();
    }

    TestSupport::TempDir root;
    TZivuvuruInstance *pane = nullptr;
    std::vector<TFuzzyMenuItem *> clicked;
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
    EXPECT_EQ(frmFuzzyMenu->ClientHeight(), MenuRowHeight + 1 + 11 * MenuRowHeight + 2);
    Ui::TScrollBox &box = *frmFuzzyMenu->scrlbxFavorites;
    EXPECT_EQ(box.ContentHeight(), rows * MenuRowHeight);
    EXPECT_EQ(box.ClientHeight(), 11 * MenuRowHeight);

    // The rows lie top to bottom in their screen order.
    for (int position : {1, 3, rows})
    {
        POINT p{5, (position - 1) * MenuRowHeight + 1};
        ClientToScreen(List().Handle(), &p);
        EXPECT_EQ(List().GetItemUnderMouse(p), Row(position)) << position;
    }

    // The bottom row becomes active mid-window: the list scrolls to its end.
    Key(VK_UP);
    EXPECT_EQ(List().ActiveItem(), Row(rows));
    EXPECT_EQ(box.VertPosition(), (rows - 11) * MenuRowHeight);
}

TEST_F(Palette, EscClearsTheTextThenCloses)
{
    ASSERT_TRUE(Show());
    SetText(L"re");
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
    now += 1;
    TypeChar(L'2');
    EXPECT_EQ(clicked.size(), 3u);

    // Beyond the rows shown: the beep.
    const std::wstring topText = List().ShownEntries().front().Search;
    SetText(topText);
    const int shown = List().Count();
    ASSERT_LT(shown, 9);
    now += 1000;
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

// Without the click hook: the row's own action runs once, after the palette has closed.
TEST_F(Palette, AClickEnterOrNumberRunsTheRealActionOnceAndCloses)
{
    Rtl::SetTickSource([this] { return now; });
    PaletteTesting::SetRowClickHook(nullptr);
    ASSERT_TRUE(Show());
    int position = 0;
    for (int p = 1; p <= 9 && !position; ++p)
    {
        Ui::TAction *action = Row(p)->FuzzyItem.Action;
        action->Update();
        if (action->Enabled() && action->Visible())
            position = p;
    }
    ASSERT_GT(position, 0) << "an enabled command among the first nine";
    Ui::TAction *action = Row(position)->FuzzyItem.Action;
    const Ui::TNotifyEvent original = action->OnExecute;
    int runs = 0;
    bool closedFirst = true;
    action->OnExecute = [&](Ui::TComponent *) {
        ++runs;
        closedFirst = closedFirst && !frmFuzzyMenu->Visible();
    };
    auto waitRuns = [&](int n) {
        TestSupport::WaitUntil([&] { return runs >= n; }, 500);
        Ui::Application().ProcessMessages();
        return runs;
    };

    HWND row = Row(position)->Handle();
    PostMessageW(row, WM_MOUSEMOVE, 0, MAKELPARAM(40, 5));
    PostMessageW(row, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 5));
    PostMessageW(row, WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
    Ui::Application().ProcessMessages();
    EXPECT_EQ(waitRuns(2), 1) << "a click";
    EXPECT_FALSE(frmFuzzyMenu->Visible());

    ASSERT_TRUE(Show());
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
    Key(VK_UP);
    EXPECT_EQ(List().ActiveItem(), Row(rows));
    Key(VK_DOWN);
    EXPECT_EQ(List().ActiveItem(), Row(1));
    Key(VK_DOWN);
    EXPECT_EQ(List().ActiveItem(), Row(2));
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(List().ActiveItem(), Row(rows));

    SetText(L"qqzzxxjj");
    EXPECT_EQ(List().Count(), 0);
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
    ASSERT_TRUE(Show(L"Item: Copy", false));
    EXPECT_FALSE(frmFuzzyMenu->edtSearch->Visible());
    EXPECT_FALSE(frmFuzzyMenu->pnlTop->Visible());
    ASSERT_GT(List().Count(), 0);
    EXPECT_EQ(List().ActiveItem(), Row(1));
    EXPECT_TRUE(List().Focused());
    EXPECT_FALSE(PaletteTesting::LastShown()->ShowSearchBox);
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
    EXPECT_FALSE(frmFuzzyMenu && frmFuzzyMenu->Visible());
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
}

TEST_F(Palette, ShowingsReuseTheRowsUntilTheCatalogueAsks)
{
    ASSERT_TRUE(Show());
    const std::vector<TFuzzyMenuItem *> first = List().Items;
    frmFuzzyMenu->ClosePalette();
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
    CommandPinnedAdd(first);
    CommandPinnedAdd(second);
    ASSERT_TRUE(Show());
    ASSERT_EQ(Row(1)->FuzzyItem.Action->Name(), first);
    ASSERT_EQ(Row(2)->FuzzyItem.Action->Name(), second);
    Row(1)->OnDragDrop(Row(1), Row(2), 5, 5);
    ASSERT_EQ(Row(1)->FuzzyItem.Action->Name(), second);
    frmFuzzyMenu->ClosePalette();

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
    for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
        Ui::FreeAndNil(due);
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_TRUE(List().Items.empty());
    EXPECT_EQ(List().Zivuvuru, nullptr);

    // The next showing over another pane makes its rows anew.
    pane = AddTab(root.Path());
    ASSERT_TRUE(pane && TestSupport::WaitUntil([this] { return pane->IsPopulated(); }, 10000));
    ASSERT_TRUE(Show());
    EXPECT_EQ(List().ZivuvuruPrev, pane);
    EXPECT_FALSE(List().Items.empty());
    EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.front());
}

// The pane's filter entries made anew (the filter renamed) while the palette shows or waits hidden:
// the rows show the new entries, hold the live actions and run them.
TEST_F(Palette, RowsFollowTheDynamicActionsMadeAnew)
{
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
        const std::wstring before = L"Before" + std::to_wstring(n), after = L"After" + std::to_wstring(n);
        ++n;
        auto rowOf = [&](const std::wstring &filter) -> TFuzzyMenuItem * {
            for (TFuzzyMenuItem *row : List().VisibleItemList)
                if (row->FuzzyItem.Caption == L"Set " + filter)
                    return row;
            return nullptr;
        };
        GetFilters().clear();
        GetFilters()[1] = TFilter{1, before, L"*.txt", L""};
        RegenerateDynamicActions(pane);
        ASSERT_TRUE(Show());
        ASSERT_NE(rowOf(before), nullptr);
        TFuzzyMenuItem *kept = Row(1) == rowOf(before) ? Row(2) : Row(1);
        const std::wstring keptEntry = kept->FuzzyItem.Search;
        List().SetActiveItem(kept);
        if (!c.Shown)
            frmFuzzyMenu->ClosePalette();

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
            EXPECT_EQ(List().ActiveItem()->FuzzyItem.Search, keptEntry);
            if (c.ForAllForms)
                TestSupport::SaveScreenshot(frmFuzzyMenu->Handle(), L"PaletteRowsMadeAnew");
        }
        else
            ASSERT_TRUE(Show());

        EXPECT_EQ(rowOf(before), nullptr) << "no row is left on the former action";
        TFuzzyMenuItem *row = rowOf(after);
        ASSERT_NE(row, nullptr);
        Ui::TAction *live = nullptr;
        for (size_t i = 0; i < pane->aclActionsDynamic->ActionCount(); ++i)
            if (pane->aclActionsDynamic->Actions(i)->Caption() == after)
                live = pane->aclActionsDynamic->Actions(i);
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(row->FuzzyItem.Action, live);
        int runs = 0;
        live->OnExecute = [&](Ui::TComponent *) { ++runs; };
        row->TryToClick();
        Ui::Application().ProcessMessages();
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(frmFuzzyMenu->Visible());
    }
    GetFilters() = savedFilters;
    RegenerateDynamicActions(pane);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.front());
}

TEST_F(Palette, PictureWithASearchTextAndAPinnedRow)
{
    // The test exe carries no pin picture: it comes from the built program.
    std::wstring program = Rtl::ProgramFilePath();
    program.resize(program.find_last_of(L'\\'));
    program.resize(program.find_last_of(L'\\') + 1);
    program += L"QuorvelleZivuvuru.exe";
    if (HMODULE module =
            LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
        FuzzyItemTesting::LoadPinIconFrom(module);
        FreeLibrary(module);
    }
    CommandPinnedAdd(L"actRefresh");
    ASSERT_TRUE(Show());
    SetText(L"re");
    Key(VK_DOWN);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(frmFuzzyMenu->Handle(), L"CommandPalette"));
}

TEST_F(Palette, AltAloneOverThePaneOpensItThereWithItsRows)
{
    workspace->LastWindowActivated = 0;
    pane->LastActive = 0;
    HWND list = pane->shvShellView->ListViewHandle();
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
    PressKey(List().Handle(), 'R');
    EXPECT_EQ(frmFuzzyMenu->edtSearch->Text(), L"r");
    EXPECT_TRUE(frmFuzzyMenu->edtSearch->Focused());

    Key(VK_DOWN); // the search left no active row: the list takes the focus again
    ASSERT_TRUE(List().Focused());
    PressKey(List().Handle(), VK_BACK);
    EXPECT_EQ(frmFuzzyMenu->edtSearch->Text(), L"");
    EXPECT_TRUE(frmFuzzyMenu->edtSearch->Focused());
    EXPECT_EQ(beeps, 0);
    Key(VK_BACK);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(frmFuzzyMenu->Visible());
}

TEST_F(Palette, ThePreloadingMakesTheFormAheadOnce)
{
    PaletteTesting::SetPrecreatePending();
    PrecreateCommandPalette();
    ASSERT_NE(frmFuzzyMenu, nullptr);
    EXPECT_TRUE(frmFuzzyMenu->HandleAllocated());
    EXPECT_NE(CommandPaletteListHandle(), nullptr);
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_EQ(beeps, 0);
    PrecreateCommandPalette();
    EXPECT_FALSE(frmFuzzyMenu->Visible());
}

// The wheel goes to the focused window; the data form hands it to the row under the cursor, and the
// list scrolls by one notch.
TEST_F(Palette, TheWheelOverARowScrollsTheList)
{
    DataFormTesting::SetIdleSteps([] { return true; });
    auto data = std::make_unique<TfrmData>(nullptr);
    ASSERT_TRUE(Show());
    Ui::TScrollBox &box = *frmFuzzyMenu->scrlbxFavorites;
    ASSERT_EQ(box.VertPosition(), 0);
    RECT r{};
    GetWindowRect(Row(3)->Handle(), &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_TRUE(SetCursorPos(at.x, at.y));
    ASSERT_EQ(WindowFromPoint(at), Row(3)->Handle());
    PostMessageW(GetFocus(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(at.x, at.y));
    Ui::Application().ProcessMessages();
    EXPECT_EQ(box.VertPosition(), WHEEL_DELTA / 3);
    data.reset();
    DDEDeInit();
    DataFormTesting::SetIdleSteps(nullptr);
}

TEST_F(Palette, TheDataFormHandsTheListItsKeyOnce)
{
    DataFormTesting::SetIdleSteps([] { return true; }); // no spare panes or windows meanwhile
    auto data = std::make_unique<TfrmData>(nullptr);
    ASSERT_TRUE(Show());
    PostMessageW(CommandPaletteListHandle(), WM_KEYDOWN, VK_DOWN, 1);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(List().ActiveItem(), Row(1));
    PostMessageW(CommandPaletteListHandle(), WM_KEYDOWN, VK_DOWN, 1);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(List().ActiveItem(), Row(2));
    data.reset();
    DDEDeInit();
    DataFormTesting::SetIdleSteps(nullptr);
}
