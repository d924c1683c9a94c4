#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Platform/Ui/ImageList.h"
#include "Zivuvuru/Tabs/JvTabBarXPPainter.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/BarePane.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

constexpr Ui::TColor StripMark = 0xFFDFBF;

// A pane maker that remembers what it was asked for and makes bare panes (no list view, no shell).
struct FakePanes
{
    struct Call
    {
        std::wstring Caption;
        std::wstring Path;
        bool CreateComponents;
    };
    std::vector<Call> Calls;
    // What the pane "shows" after navigating; a path here stands for a navigation that went wrong.
    std::wstring WrongPath;

    TZivuvuruInstance *Make(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool createComponents)
    {
        Calls.push_back({caption, path, createComponents});
        if (!WrongPath.empty() && path == WrongPath)
        {
            path.clear();
            caption = L"Shown";
        }
        return PaneTesting::MakeBarePane(caption, path, brige);
    }
};

class TabSet : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        PaneTesting::UseBareTabs([this](std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige,
                                        bool createComponents,
                                        bool) { return panes.Make(caption, path, brige, createComponents); });
        PreloadPending = false;
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        tabs = workspace->Tabs();
    }
    void TearDown() override
    {
        Ui::FreeAndNil(workspace);
        PaneTesting::ClearBareTabs();
        PreloadPending = false;
        log.Stop();
    }
    bool Logged(const std::wstring &text)
    {
        return log.Contains(text);
    }
    // A second occupied cell: the strips take the colour of a grid with several cells.
    void SecondCell()
    {
        TfrmTabs *other = CreateTabsForm(gpRightTop, workspace);
        workspace->AddToGrid(gpRightTop, other, 0, false);
        other->AddZivuvuru(L"B", L"C:\\B", false, false, 0, false);
        workspace->UpdateVisibility();
    }
    TTabZivuvuruBrige *Lazy(const std::wstring &caption, const std::wstring &path)
    {
        return tabs->AddZivuvuru(caption, path, false, false, 0, false);
    }

    TestSupport::LogCapture log;
    Ui::TComponent owner{nullptr};
    FakePanes panes;
    TfrmWorkspace *workspace = nullptr;
    TfrmTabs *tabs = nullptr;
};

TEST_F(TabSet, ALazyTabGetsItsPaneWhenSelectedAndOnlyThen)
{
    TTabZivuvuruBrige *first = Lazy(L"Windows", L"C:\\Windows");
    TTabZivuvuruBrige *second = Lazy(L"Data", L"C:\\Data");
    EXPECT_TRUE(panes.Calls.empty());
    EXPECT_TRUE(PreloadPending);
    EXPECT_FALSE(workspace->WorkspaceLoaded());
    EXPECT_EQ(tabs->ActiveTabIndex(), -1);

    tabs->SetActiveTab(1);

    ASSERT_EQ(panes.Calls.size(), 1u);
    EXPECT_EQ(panes.Calls[0].Path, L"C:\\Data");
    EXPECT_EQ(panes.Calls[0].Caption, L"Data");
    ASSERT_NE(second->ZivuvuruInstance, nullptr);
    EXPECT_EQ(tabs->CurrentZivuvuru(), second->ZivuvuruInstance);
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
    EXPECT_TRUE(second->ZivuvuruInstance->Visible());
    EXPECT_TRUE(second->Panel->Visible());
    EXPECT_EQ(first->ZivuvuruInstance, nullptr);
    EXPECT_FALSE(tabs->IsUpdating()); // the selection's bracket brought the new tab set to rest

    // Back to the first: it binds now, the second's pane steps aside.
    TZivuvuruInstance *secondPane = second->ZivuvuruInstance;
    tabs->SetActiveTab(0);
    EXPECT_EQ(panes.Calls.size(), 2u);
    EXPECT_EQ(tabs->CurrentZivuvuru(), first->ZivuvuruInstance);
    EXPECT_FALSE(secondPane->Visible());
    EXPECT_FALSE(second->Panel->Visible());

    // Once bound a tab keeps its pane.
    tabs->SetActiveTab(1);
    EXPECT_EQ(panes.Calls.size(), 2u);
    EXPECT_EQ(tabs->CurrentZivuvuru(), secondPane);
}

// Once a tab set is settled, the bar selects a tab added to an empty set on its own: that selection
// must meet a complete record, so the tab shows its pane like any selected tab.
TEST_F(TabSet, TheTabTheBarSelectsOnItsOwnShowsItsPane)
{
    for (bool createComponents : {false, true})
    {
        TfrmTabs *set = CreateTabsForm(gpRightTop, workspace);
        set->BeginUpdate();
        set->EndUpdate();
        ASSERT_FALSE(set->IsUpdating());

        TTabZivuvuruBrige *brige = set->AddZivuvuru(L"A", L"C:\\A", createComponents, false, 0, false);
        ASSERT_EQ(set->ActiveTabIndex(), 0) << createComponents;
        ASSERT_NE(brige->ZivuvuruInstance, nullptr) << createComponents;
        EXPECT_EQ(set->CurrentZivuvuru(), brige->ZivuvuruInstance) << createComponents;
        EXPECT_TRUE(brige->ZivuvuruInstance->Visible()) << createComponents;
        EXPECT_TRUE(brige->Panel->Visible()) << createComponents;
        EXPECT_FALSE(set->IsUpdating()) << createComponents;
        EXPECT_FALSE(workspace->IsUpdating()) << createComponents;
        // A second tab leaves the selection alone.
        TTabZivuvuruBrige *second = set->AddZivuvuru(L"B", L"C:\\B", false, false, 0, false);
        EXPECT_EQ(set->ActiveTabIndex(), 0) << createComponents;
        EXPECT_EQ(second->ZivuvuruInstance, nullptr) << createComponents;
    }
}

TEST_F(TabSet, ATabWithComponentsIsBoundAtOnceAndShowsWhatThePaneCameBackWith)
{
    panes.WrongPath = L"Q:\\Gone";
    TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"Gone", L"Q:\\Gone", true, false, 0, false);
    ASSERT_EQ(panes.Calls.size(), 1u);
    EXPECT_FALSE(panes.Calls[0].CreateComponents); // the controls are built once the tab exists
    ASSERT_NE(brige->ZivuvuruInstance, nullptr);
    EXPECT_EQ(brige->Tab->Caption(), L"Shown");
    EXPECT_EQ(brige->Tab->Path(), L"");
    EXPECT_EQ(brige->InitPath, L"");
    EXPECT_FALSE(PreloadPending);
    EXPECT_TRUE(workspace->WorkspaceLoaded());
    // Not selected by being added.
    EXPECT_EQ(tabs->ActiveTabIndex(), -1);
}

TEST_F(TabSet, InsertedTabsGoWhereAskedAndRightOfTheSelectedOne)
{
    Lazy(L"A", L"C:\\A");
    Lazy(L"B", L"C:\\B");
    tabs->SetActiveTab(0);
    tabs->AddZivuvuru(L"C", L"C:\\C", false, true, -1, false); // right of the selected tab
    tabs->AddZivuvuru(L"D", L"C:\\D", false, true, 0, false);
    std::wstring order;
    for (int i = 0; i < tabs->GetCount(); ++i)
        order += tabs->Brige(i)->Tab->Caption();
    EXPECT_EQ(order, L"DACB");
    // The records stay in the order they were made.
    std::wstring made;
    for (TTabZivuvuruBrige *brige : tabs->Briges())
        made += brige->InitCaptionTab;
    EXPECT_EQ(made, L"ABCD");
}

TEST_F(TabSet, ATabWithoutCaptionIsNamedAfterItsPath)
{
    struct Case
    {
        std::wstring Path;
        std::wstring Caption;
    };
    const Case cases[] = {
        {L"C:", L"<C:\\>"},                                           // a drive: its display name
        {L"", L"This PC"},                                            // no path: the computer
        {L"\\\\server\\share", L"\\\\server\\share"},                 // a network path as it is
        {L"C:\\Users\\me\\Documents", L"<C:\\Users\\me\\Documents>"}, // profile folders are named by the shell
        {L"c:\\users\\me\\Documents", L"Documents"},                  // ... but only spelled so
        {L"D:\\Data\\Work", L"Work"},                                 // the last component
        {L"D:\\Data\\Work\\", L"D:\\Data\\Work\\"},                   // none: the path itself
    };
    for (const Case &c : cases)
    {
        TTabZivuvuruBrige *brige = Lazy(L"", c.Path);
        EXPECT_EQ(brige->Tab->Caption(), c.Caption) << c.Path;
        EXPECT_EQ(brige->InitCaptionTab, c.Caption) << c.Path;
    }
    // A drive the shell cannot name falls through to the path.
    TfrmTabs::DisplayName = [](const std::wstring &) { return std::wstring(); };
    EXPECT_EQ(Lazy(L"", L"E:")->Tab->Caption(), L"E:");
    EXPECT_EQ(Lazy(L"", L"C:\\Users\\me")->Tab->Caption(), L"C:\\Users\\me");
    // A given caption wins.
    EXPECT_EQ(Lazy(L"Mine", L"D:\\Data\\Work")->Tab->Caption(), L"Mine");
}

TEST_F(TabSet, FindZivuvuruMatchesLazyTabsAndCanSkipTheSelectedOne)
{
    TTabZivuvuruBrige *shown = Lazy(L"", L"C:\\Data");
    TTabZivuvuruBrige *lazy = Lazy(L"", L"c:\\data");
    TTabZivuvuruBrige *other = Lazy(L"", L"C:\\Other");
    tabs->SetActiveTab(0);
    ASSERT_EQ(tabs->CurrentZivuvuru(), shown->ZivuvuruInstance);

    struct Case
    {
        std::wstring Path;
        bool Exclude;
        TTabZivuvuruBrige *Expected;
    };
    const Case cases[] = {
        {L"C:\\DATA", false, shown}, {L"C:\\DATA", true, lazy},     {L"c:\\other", false, other},
        {L"c:\\other", true, other}, {L"C:\\None", false, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabs->FindZivuvuru(c.Path, c.Exclude), c.Expected) << c.Path << " " << c.Exclude;
    EXPECT_EQ(lazy->ZivuvuruInstance, nullptr); // finding binds nothing

    tabs->SetActiveTab(2);
    EXPECT_EQ(tabs->FindZivuvuru(L"C:\\Other", true), nullptr);
    EXPECT_EQ(tabs->FindZivuvuru(L"C:\\Other", false), other);
}

TEST_F(TabSet, SelectingTheSelectedTabRunsTheSelectionAgainAndWrongIndexesOnlyLog)
{
    Lazy(L"A", L"C:\\A");
    TTabZivuvuruBrige *b = Lazy(L"B", L"C:\\B");
    tabs->SetActiveTab(1);
    TZivuvuruInstance *pane = b->ZivuvuruInstance;
    ASSERT_NE(pane, nullptr);

    pane->SetVisible(false);
    tabs->StateChanged = false;
    tabs->SetActiveTab(1);
    EXPECT_TRUE(pane->Visible());
    EXPECT_TRUE(tabs->StateChanged);
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
    // The bar selects a tab again on its own while the first selection closes its bracket: the
    // workspace's lock is closed once for each opening, never left on.
    EXPECT_FALSE(workspace->IsUpdating());

    tabs->StateChanged = false;
    for (int wrong : {-1, tabs->GetCount()})
    {
        tabs->SetActiveTab(wrong);
        EXPECT_TRUE(Logged(L"TfrmTabs.SetActiveTab MESS: Wrong Index: " + std::to_wstring(wrong))) << wrong;
    }
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
    EXPECT_EQ(tabs->CurrentZivuvuru(), pane);
    EXPECT_FALSE(tabs->StateChanged);
}

// Selecting the selected tab again passes through "no tab selected"; the bar must not fill that
// gap with a tab of its own choice, which would bind and show a lazy tab nobody asked for.
TEST_F(TabSet, SelectingTheSelectedTabAgainTouchesNoOtherTab)
{
    TTabZivuvuruBrige *first = Lazy(L"A", L"C:\\A");
    TTabZivuvuruBrige *second = Lazy(L"B", L"C:\\B");
    tabs->SetActiveTab(1);
    ASSERT_EQ(panes.Calls.size(), 1u);
    std::vector<std::wstring> selected;
    TJvTabBarItem *none = nullptr;
    auto previous = tabs->tbrTabs->OnTabSelected;
    tabs->tbrTabs->OnTabSelected = [&](Ui::TComponent *sender, TJvTabBarItem *item) {
        selected.push_back(item == none ? L"-" : item->Caption());
        previous(sender, item);
    };

    tabs->SetActiveTab(1);

    EXPECT_EQ(first->ZivuvuruInstance, nullptr);
    EXPECT_EQ(panes.Calls.size(), 1u);
    EXPECT_EQ(selected, (std::vector<std::wstring>{L"-", L"B"}));
    EXPECT_EQ(tabs->CurrentZivuvuru(), second->ZivuvuruInstance);
    EXPECT_TRUE(second->ZivuvuruInstance->Visible());
    EXPECT_FALSE(first->Panel->Visible());
    EXPECT_FALSE(tabs->IsUpdating());
    EXPECT_FALSE(workspace->IsUpdating());
}

TEST_F(TabSet, TheActiveStripIsMarkedOnlyAmongSeveralTabSets)
{
    Lazy(L"A", L"C:\\A");
    tabs->SetActiveTab(0);
    struct Case
    {
        int PanelsCount;
        Ui::TColor Strip;
    };
    for (const Case &c : {Case{1, Ui::clWindow}, Case{2, StripMark}, Case{4, StripMark}})
    {
        WorkspaceTestAccess::PanelsCount(workspace) = c.PanelsCount;
        tabs->SetActive();
        EXPECT_TRUE(tabs->IsActive);
        EXPECT_EQ(tabs->pnlTop->Color(), c.Strip) << c.PanelsCount;
        EXPECT_EQ(tabs->tbrTabs->BackgroundColor, c.Strip) << c.PanelsCount;
    }
    EXPECT_EQ(workspace->WorkSpaceNameTab(), L"A");

    // Another cell taking over leaves this strip plain.
    TfrmTabs *second = CreateTabsForm(gpRightTop, workspace);
    second->SetActive();
    EXPECT_EQ(workspace->ActiveTabs(), second);
    EXPECT_FALSE(tabs->IsActive);
    EXPECT_EQ(tabs->pnlTop->Color(), Ui::clWindow);
    EXPECT_EQ(tabs->tbrTabs->BackgroundColor, Ui::clWindow);
    EXPECT_EQ(second->pnlTop->Color(), StripMark);
}

// The bar paints the strip's colour itself: a shown strip that changes colour repaints the bar too.
TEST_F(TabSet, TheBarRepaintsWhenTheStripChangesColour)
{
    workspace->SetBounds(0, 0, 640, 400);
    Lazy(L"A", L"C:\\A");
    workspace->Show(-1);
    SecondCell();
    ASSERT_EQ(workspace->PanelsCount(), 2);
    tabs->SetActiveTab(0);
    HWND bar = tabs->tbrTabs->Handle();
    ASSERT_EQ(tabs->tbrTabs->BackgroundColor, StripMark); // marked as soon as the second cell showed
    for (bool active : {false, true, false})
    {
        RedrawWindow(workspace->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        ASSERT_FALSE(GetUpdateRect(bar, nullptr, FALSE));
        if (active)
            tabs->SetActive();
        else
            tabs->SetInactive();
        EXPECT_EQ(tabs->tbrTabs->BackgroundColor, active ? StripMark : Ui::clWindow);
        EXPECT_TRUE(GetUpdateRect(bar, nullptr, FALSE)) << active;
    }
}

TEST_F(TabSet, UpdateBracketsNestAndOnlyTheOutermostReachesTheWorkspace)
{
    TfrmTabs *set = CreateTabsForm(gpLeftBottom, workspace);
    EXPECT_TRUE(set->IsUpdating()); // born inside a bracket
    EXPECT_FALSE(workspace->IsUpdating());

    set->BeginUpdate(); // the first outermost level
    EXPECT_TRUE(workspace->IsUpdating());
    set->BeginUpdate();
    set->EndUpdate();
    EXPECT_TRUE(set->IsUpdating());
    EXPECT_TRUE(workspace->IsUpdating());
    set->EndUpdate();
    EXPECT_FALSE(set->IsUpdating());
    EXPECT_FALSE(workspace->IsUpdating());

    set->EndUpdate(); // unbalanced
    EXPECT_TRUE(Logged(L"TfrmTabs.EndUpdate MESS: not IsUpdating")) << "no log";
    EXPECT_FALSE(workspace->IsUpdating());

    // Born open, closed by its first EndUpdate: the workspace was never asked.
    TfrmTabs *other = CreateTabsForm(gpRightBottom, workspace);
    other->EndUpdate();
    EXPECT_FALSE(other->IsUpdating());
    other->BeginUpdate();
    other->EndUpdate();
    EXPECT_FALSE(workspace->IsUpdating());
    EXPECT_FALSE(Logged(L"UpdateCount invalid"));
}

TEST_F(TabSet, CreateTabsFormPlacesTheTabSetAndSharesTheSystemIcons)
{
    TfrmTabs *set = CreateTabsForm(gpRightTop, workspace);
    EXPECT_EQ(set->GridPosition, gpRightTop);
    EXPECT_EQ(set->Owner(), workspace);
    EXPECT_EQ(WorkspaceOf(set), workspace);
    ASSERT_NE(TabSystemImages, nullptr);
    ASSERT_NE(set->tbrTabs->Images(), nullptr);
    EXPECT_EQ(set->tbrTabs->Images()->Handle(), TabSystemImages->Handle());
    EXPECT_EQ(CreateTabsForm(gpLeftTop, workspace)->tbrTabs->Images(), set->tbrTabs->Images());
    EXPECT_EQ(set->tbrTabs->Painter(), static_cast<TJvTabBarPainter *>(set->JvTabBarXPPainter1));
    EXPECT_EQ(set->JvTabBarXPPainter1->Font.Name(), L"Tahoma");

    // Tab icons come from that list: the computer's for no path.
    TTabZivuvuruBrige *brige = set->AddZivuvuru(L"", L"", false, false, 0, false);
    EXPECT_EQ(brige->Tab->Caption(), L"This PC");
    EXPECT_GE(brige->Tab->ImageIndex(), 0);
}

// A workspace with two cells, the active one showing a real pane under its marked strip.
TEST_F(TabSet, TheStripHoldsItsButtonsAroundTheBarAsTheSettingsShowThem)
{
    const TButtonSettings saved = Buttons;
    for (bool shown : {true, false})
    {
        SCOPED_TRACE(shown);
        Buttons.NewTab = Buttons.CloseAll = Buttons.Workspaces = Buttons.VertSplit = Buttons.HorzSplit = shown;
        auto *set = Ui::Own<TfrmTabs>(workspace, workspace);
        set->SetParent(workspace);
        set->SetBounds(0, 0, 600, 300);
        set->SetVisible(true);
        Ui::Application().ProcessMessages();
        for (Ui::TSpeedButton *b :
             {set->btnNewTab, set->btnCloseAll, set->btnVertical, set->btnHorisontal, set->btnWorkspace})
            EXPECT_EQ(b->Visible(), shown) << Rtl::ToUtf8(b->Name());
        EXPECT_TRUE(set->btnOptions->Visible());
        if (shown)
        {
            // New tab and close all at the left, options, workspaces and the splits at the right, the
            // bar between them; as made, and as every refresh of the buttons keeps them.
            for (bool refreshed : {false, true})
            {
                SCOPED_TRACE(refreshed);
                if (refreshed)
                    set->UpdateSeparateButtons();
                const int order[] = {set->btnNewTab->Left(),    set->btnCloseAll->Left(),  set->tbrTabs->Left(),
                                     set->btnOptions->Left(),   set->btnWorkspace->Left(), set->btnVertical->Left(),
                                     set->btnHorisontal->Left()};
                for (size_t i = 1; i < std::size(order); ++i)
                    EXPECT_LT(order[i - 1], order[i]) << i;
                EXPECT_LE(set->tbrTabs->Left() + set->tbrTabs->Width(), set->btnOptions->Left());
            }
            EXPECT_EQ(set->pnlTop->Height(), set->btnNewTab->Width() + 2);
        }
        Ui::FreeAndNil(set);
    }
    Buttons = saved;
}

TEST_F(TabSet, AClickOnTheBarMakesTheTabSetTheActiveCell)
{
    auto *other = Ui::Own<TfrmTabs>(workspace, workspace);
    other->SetParent(workspace);
    workspace->SetActiveTabs(other);
    ASSERT_FALSE(tabs->IsActive);
    tabs->tbrTabs->Click();
    EXPECT_TRUE(tabs->IsActive);
    EXPECT_EQ(workspace->ActiveTabs(), tabs);
    EXPECT_FALSE(other->IsActive);
}

TEST_F(TabSet, ScreenshotOfATabSetWithItsStrip)
{
    TfrmTabs::PaneFactory = nullptr;
    TfrmTabs::DisplayName = nullptr;
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    workspace->SetBounds(0, 0, 640, 400);
    tabs->AddZivuvuru(L"", windows, false, false, 0, false);
    tabs->AddZivuvuru(L"", L"C:\\", false, false, 0, false);
    workspace->Show(-1);
    SecondCell();
    ASSERT_EQ(workspace->PanelsCount(), 2);
    tabs->SetActiveTab(0);
    tabs->SetActive();
    ASSERT_NE(tabs->CurrentZivuvuru(), nullptr);
    RedrawWindow(workspace->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();

    ASSERT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"TabSetWithStrip"));
    TestSupport::WindowPixels strip = TestSupport::CaptureWindow(tabs->pnlTop->Handle());
    ASSERT_GT(strip.Width, 0);
    // The strip's empty end shows the active mark (BGRA bytes of $FFDFBF).
    size_t at = (static_cast<size_t>(strip.Height / 2) * strip.Width + (strip.Width - 3)) * 4;
    EXPECT_EQ(strip.Bgra[at + 0], 0xFF);
    EXPECT_EQ(strip.Bgra[at + 1], 0xDF);
    EXPECT_EQ(strip.Bgra[at + 2], 0xBF);
}

} // namespace
