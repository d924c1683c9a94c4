// The command palette: its sizing, sorting and key decisions as plain rules, and the window over a
// pane form of the test's own, named to the palette by a host of the test's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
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
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Wic.h"
#include "tests/Fuzzy/FakePaletteHost.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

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

class PaletteOverAHostsPane : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = config.Path();
        FuzzyTesting::Reset();
        PaletteTesting::Reset();
        Ui::SetErrorBeepHook([this] { ++beeps; });
        workspace = std::make_unique<Ui::TForm>(nullptr);
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show();
        pane = std::make_unique<Ui::TForm>(nullptr);
        pane->SetBounds(300, 150, 500, 400);
        pane->Show();
        Register(pane.get(), hlZivuvuru, L"actPane", 14);
        Register(&tabs, hlTabs, L"actTabs", 1);
        Register(workspace.get(), hlWorkspace, L"actWorkspace", 1);
        host.sources[pane.get()] = {&tabs, workspace.get()};
    }
    void TearDown() override
    {
        if (frmFuzzyMenu && frmFuzzyMenu->Visible())
            frmFuzzyMenu->ClosePalette();
        for (Ui::TComponent *form : {static_cast<Ui::TComponent *>(pane.get()), static_cast<Ui::TComponent *>(&tabs),
                                     static_cast<Ui::TComponent *>(workspace.get())})
            if (form && RegisteredFuzzyItems(form))
                FuzzyUnregister(form);
        pane.reset();
        workspace.reset();
        Ui::SetErrorBeepHook(nullptr);
        PaletteTesting::Reset();
        FuzzyTesting::Reset();
        ZivuvuruConfigurationFolder = savedFolder;
        UiTest::TearDown();
    }
    void Register(Ui::TForm *form, THotkeyLevel level, const std::wstring &prefix, int count)
    {
        FuzzyRegisterInit(form, level);
        for (int i = 0; i < count; ++i)
        {
            Ui::TAction *action = actions.NewAction(prefix + std::to_wstring(i));
            action->OnExecute = [](Ui::TComponent *) {};
            FuzzyRegister(L"Command " + action->Name(), ftItem, action, nullptr, true, i);
        }
        FuzzyRegisterFinish(form);
    }
    bool Show()
    {
        return ShowCommandPalette(pane.get(), workspace.get(), true, L"", true, true);
    }

    TestSupport::TempDir config;
    std::wstring savedFolder;
    FuzzyTestSupport::FakePaletteHost host;
    Ui::TActionList actions{nullptr};
    Ui::TForm tabs{nullptr};
    std::unique_ptr<Ui::TForm> workspace;
    std::unique_ptr<Ui::TForm> pane;
    int beeps = 0;
};

} // namespace

TEST_F(PaletteOverAHostsPane, ShowsCentredOverThePaneWithTheRowsOfTheFormsTheHostNames)
{
    ASSERT_TRUE(Show());
    ASSERT_TRUE(frmFuzzyMenu && frmFuzzyMenu->Visible());
    EXPECT_EQ(frmFuzzyMenu->Container->Count(), 16);
    const PaletteTesting::TPaletteRequest *shown = PaletteTesting::LastShown();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Zivuvuru, pane.get());
    EXPECT_EQ(shown->Workspace, workspace.get());
    EXPECT_EQ(shown->Rows.size(), 16u);
    RECT paneRect{}, own{};
    GetWindowRect(pane->Handle(), &paneRect);
    GetWindowRect(frmFuzzyMenu->Handle(), &own);
    EXPECT_NEAR((own.left + own.right) / 2, (paneRect.left + paneRect.right) / 2, 1);
    EXPECT_NEAR((own.top + own.bottom) / 2, (paneRect.top + paneRect.bottom) / 2, 1);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty());
}

// A key that is no key of the palette's own runs its command through the host's dispatcher, for the
// showing's workspace; while the search box has the focus the basic file commands stay with it.
TEST_F(PaletteOverAHostsPane, AReleasedShortcutGoesToTheHostsDispatcherForTheWorkspace)
{
    ASSERT_TRUE(Show());
    ASSERT_TRUE(frmFuzzyMenu->edtSearch->Focused());
    PressKey(GetFocus(), VK_F5);
    ASSERT_EQ(host.executed.size(), 1u);
    EXPECT_EQ(host.executed[0].Workspace, workspace.get());
    EXPECT_EQ(host.executed[0].Key, VK_F5);
    EXPECT_FALSE(host.executed[0].AllowBasicOperations);
}

TEST_F(PaletteOverAHostsPane, AFreedPaneClosesThePaletteAndTakesItsRowsAlong)
{
    ASSERT_TRUE(Show());
    ASSERT_FALSE(frmFuzzyMenu->Container->Items.empty());
    FuzzyUnregister(pane.get());
    pane.reset();
    EXPECT_FALSE(frmFuzzyMenu->Visible());
    EXPECT_TRUE(frmFuzzyMenu->Container->Items.empty());
    EXPECT_EQ(frmFuzzyMenu->Container->Zivuvuru, nullptr);
    EXPECT_TRUE(errors.empty());
}

// What the window shows now, read without painting it again.
// A showing paints each row in view once, nothing more until something changes, and the picture it
// leaves is the one a full repaint makes.
TEST_F(PaletteOverAHostsPane, AShowingPaintsEachRowInViewOnce)
{
    for (int showing = 0; showing < 2; ++showing)
    {
        const int before = FuzzyItemTesting::RowPaints();
        ASSERT_TRUE(Show());
        RedrawWindow(frmFuzzyMenu->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Ui::Application().ProcessMessages();
        const int painted = FuzzyItemTesting::RowPaints() - before;
        EXPECT_EQ(painted, 11) << "showing " << showing << ": the rows in view, of 16";
        RedrawWindow(frmFuzzyMenu->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Ui::Application().ProcessMessages();
        EXPECT_EQ(FuzzyItemTesting::RowPaints() - before, painted) << "showing " << showing << ": nothing changed";

        TestSupport::WindowPixels shown = TestSupport::ScreenPixels(frmFuzzyMenu->Handle(), true);
        EXPECT_TRUE(TestSupport::SaveScreenshot(frmFuzzyMenu->Handle(), L"palette-shown"));
        TestSupport::WindowPixels full = TestSupport::CaptureWindow(frmFuzzyMenu->Handle());
        ASSERT_EQ(full.Width, shown.Width);
        EXPECT_TRUE(full.Bgra == shown.Bgra) << "showing " << showing << ": against a full repaint";
        frmFuzzyMenu->ClosePalette();
    }
    EXPECT_TRUE(errors.empty());
}

// The list's scroll bar is drawn by the system's frame painting, which costs more than all the rows
// in view: a showing, the first one that makes the form and a later one alike, sets the list's
// range at most once and draws its frame once.
TEST_F(PaletteOverAHostsPane, AShowingDrawsTheListsScrollBarOnce)
{
    delete frmFuzzyMenu;
    ASSERT_EQ(frmFuzzyMenu, nullptr);
    for (int showing = 0; showing < 2; ++showing)
    {
        ScrollBoxTesting::ResetCounts();
        ASSERT_TRUE(Show());
        RedrawWindow(frmFuzzyMenu->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Ui::Application().ProcessMessages();
        const ScrollBoxTesting::TCounts counts = ScrollBoxTesting::Counts();
        EXPECT_LE(counts.RangeSets, 1) << "showing " << showing;
        EXPECT_EQ(counts.FramePaints, 1) << "showing " << showing;
        // Nor does it load an icon: a tool window shows none.
        EXPECT_EQ(SendMessageW(frmFuzzyMenu->Handle(), WM_GETICON, ICON_SMALL, 0), 0) << "showing " << showing;

        // The range is the one the rows need: the list still scrolls to its last row.
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(frmFuzzyMenu->scrlbxFavorites->Handle(), SB_VERT, &si));
        EXPECT_EQ(si.nMax + 1, 16 * MenuRowHeight) << "showing " << showing;
        EXPECT_EQ(static_cast<int>(si.nPage), 11 * MenuRowHeight) << "showing " << showing;
        frmFuzzyMenu->ClosePalette();
    }
    EXPECT_TRUE(errors.empty());
}

// Typing keeps the palette's height while more than eleven rows match; the bar still follows the rows.
TEST_F(PaletteOverAHostsPane, TheScrollBarFollowsTheRowsThatMatch)
{
    ASSERT_TRUE(Show());
    frmFuzzyMenu->edtSearch->SetText(L"actpane");
    ASSERT_EQ(frmFuzzyMenu->Container->Count(), 14);
    RedrawWindow(frmFuzzyMenu->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(frmFuzzyMenu->scrlbxFavorites->Handle(), SB_VERT, &si));
    EXPECT_EQ(si.nMax + 1, 14 * MenuRowHeight);
    EXPECT_EQ(static_cast<int>(si.nPage), 11 * MenuRowHeight);
    EXPECT_TRUE(errors.empty());
}

// The list's bar is there while the rows scroll, with a thumb, and gone when they fit: a bar with nothing
// to scroll showed only its arrows (the more visibly at 144 dpi, where they fill a short list) and kept
// the rows from the width the box has. At 144 dpi the palette is made at that resolution (its window
// scales as it is created) and its rows are the system's, 30 pixels.
TEST_F(PaletteOverAHostsPane, TheListsBarShowsWithAThumbWhileTheRowsScrollAndGoesWhenTheyFit)
{
    // The later tests take the palette and the rows at 96 dpi again, whatever happens here.
    struct Restore
    {
        int rowHeight = MenuRowHeight;
        ~Restore()
        {
            if (frmFuzzyMenu && frmFuzzyMenu->Visible())
                frmFuzzyMenu->ClosePalette();
            delete frmFuzzyMenu;
            MenuRowHeight = rowHeight;
        }
    } restore;
    for (int dpi : {96, 144})
    {
        SCOPED_TRACE(dpi);
        delete frmFuzzyMenu;
        ASSERT_EQ(frmFuzzyMenu, nullptr);
        MenuRowHeight = MenuRowHeightFor(MulDiv(16, dpi, 96));
        ShowCommandPalette(pane.get(), workspace.get(), true, L"", true, false);
        ASSERT_NE(frmFuzzyMenu, nullptr);
        frmFuzzyMenu->ScaleForDpi(dpi);
        ASSERT_TRUE(Show());
        const struct
        {
            const wchar_t *typed;
            int rows;
        } cases[] = {{L"", 16}, {L"actpane", 14}, {L"actworkspace", 1}, {L"actpane1", 5}, {L"", 16}};
        for (const auto &c : cases)
        {
            SCOPED_TRACE(Rtl::ToUtf8(c.typed));
            frmFuzzyMenu->edtSearch->SetText(c.typed);
            ASSERT_EQ(frmFuzzyMenu->Container->Count(), c.rows);
            RedrawWindow(frmFuzzyMenu->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            Ui::Application().ProcessMessages();
            HWND box = frmFuzzyMenu->scrlbxFavorites->Handle();
            RECT client{}, outer{};
            GetClientRect(box, &client);
            GetWindowRect(box, &outer);
            EXPECT_EQ(client.bottom, std::min(c.rows, 11) * MenuRowHeight) << "the rows in view";
            SCROLLBARINFO bar{};
            bar.cbSize = sizeof(bar);
            ASSERT_TRUE(GetScrollBarInfo(box, OBJID_VSCROLL, &bar));
            if (c.rows > 11)
            {
                EXPECT_EQ(bar.rgstate[0] & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE), 0u);
                EXPECT_GT(bar.xyThumbBottom - bar.xyThumbTop, 0) << "a thumb";
                SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
                ASSERT_TRUE(GetScrollInfo(box, SB_VERT, &si));
                EXPECT_EQ(si.nMax + 1, c.rows * MenuRowHeight);
                EXPECT_EQ(static_cast<int>(si.nPage), 11 * MenuRowHeight);
            }
            else
            {
                EXPECT_NE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE, 0u) << "no bar";
                EXPECT_EQ(client.right, outer.right - outer.left) << "the rows have the box's width";
            }
            for (const Ui::TListRow *row : frmFuzzyMenu->Container->ShownRows())
                EXPECT_EQ(row->Width(), client.right);
            TestSupport::SaveScreenshot(frmFuzzyMenu->Handle(), L"palette-" + std::to_wstring(dpi) + L"dpi-" +
                                                                    std::to_wstring(c.rows) + L"-rows");
        }
        frmFuzzyMenu->ClosePalette();
    }
    EXPECT_TRUE(errors.empty());
}
