// A tab set in a window that is no workspace window: it asks its window only through ITabsHost, so a
// small recording host stands in for the window and sees every question.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Ui/Action.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Tabs/TabsHost.h"
#include "tests/Zivuvuru/BarePane.h"

namespace
{

// A window with one cell, which notes what its tab set asks of it.
class RecordingHost : public Ui::TForm, public ITabsHost
{
  public:
    explicit RecordingHost(Ui::TComponent *owner) : Ui::TForm(owner)
    {
        // The handler only notes the close, in the same list as the other calls, so a test can see
        // whether MarkRemoving came before it.
        OnClose = [this](Ui::TComponent *, Ui::TCloseAction &) { Calls.push_back(L"Close"); };
    }

    // Holds the noted calls in the order they arrive. Where a call has a text argument, it follows
    // the name after one space, so a single string comparison checks both.
    std::vector<std::wstring> Calls;
    // Grows only in the three commands that are handed the asking tab set, so it stays shorter
    // than Calls when other commands run.
    std::vector<TfrmTabs *> Asking;
    // The number of brackets open right now: BeginUpdate adds one and EndUpdate takes one away, so
    // a balanced run ends at 0.
    int Updates = 0;
    // The highest value Updates has reached. It tells a balanced run from one that opened no
    // bracket, since Updates is 0 after both.
    int DeepestUpdate = 0;
    bool UnbalancedEnd = false;
    // Stays null until the fixture has created the tab set, which needs the host first. Methods
    // that read it therefore allow for null.
    TfrmTabs *Cell = nullptr;

    Ui::TForm *HostForm() override
    {
        return this;
    }
    const std::wstring &WindowID() const override
    {
        return id_;
    }
    int IconIndex() const override
    {
        return 0;
    }
    bool IsTemporary() const override
    {
        return true;
    }
    bool SaveChanges() const override
    {
        return false;
    }
    bool IsHelpMode() const override
    {
        return false;
    }
    void SwitchHelpMode() override
    {
    }
    bool IsLoading() const override
    {
        return false;
    }
    void SetWorkspaceLoaded(bool) override
    {
    }
    int MonitorNum() const override
    {
        return -1;
    }
    void MarkRemoving() override
    {
        removing_ = true;
        Calls.push_back(L"MarkRemoving");
    }
    bool IsRemoving() const override
    {
        return removing_;
    }
    void SetAllowChangeZOrder(bool) override
    {
    }
    void StartFocusCheck() override
    {
    }
    void BeginUpdate(bool) override
    {
        // The increment comes first, so the maximum includes the bracket being opened: two nested
        // calls from 0 give 1, then 2.
        DeepestUpdate = std::max(DeepestUpdate, ++Updates);
    }
    void EndUpdate(bool) override
    {
        // Checked before the decrement and never cleared again. An end followed by a begin runs 0,
        // -1, 0 and would look balanced by the count alone; this flag still shows it.
        UnbalancedEnd = UnbalancedEnd || Updates == 0;
        --Updates;
    }
    void RefreshAll(bool) override
    {
    }
    bool IsFollowedPane(const TZivuvuruInstance *) const override
    {
        return false;
    }
    void SyncLeftMenu(TZivuvuruInstance *) override
    {
    }
    void SetWorkSpaceNameTab(const std::wstring &) override
    {
    }
    bool ShowLeftPane() const override
    {
        return false;
    }
    void ChooseLeftPane(bool) override
    {
    }
    std::vector<TZivuvuruInstance *> NearPanes(TZivuvuruInstance *) override
    {
        return {};
    }
    TfrmTabs *ActiveTabs() const override
    {
        return active_;
    }
    void SetActiveTabs(TfrmTabs *tabs) override
    {
        // Null means "back to the only cell". Cell may itself still be null, hence the check
        // before SetActive.
        active_ = tabs ? tabs : Cell;
        if (active_)
            active_->SetActive();
    }
    int PanelsCount() const override
    {
        return 1;
    }
    std::string Occupancy() const override
    {
        // The first of the four digits stands for the one cell: "1000" once it holds a tab, "0000"
        // while it is empty or not yet set.
        return Cell && Cell->GetCount() > 0 ? "1000" : "0000";
    }
    bool AllowHorizontalSplit(TfrmTabs *) const override
    {
        return false;
    }
    bool AllowVerticalSplit(TfrmTabs *) const override
    {
        return false;
    }
    void UpdateVisibility() override
    {
    }
    void UpdateSeparateButtons() override
    {
    }
    TGridPosition RightTopTab() const override
    {
        return gpLeftTop;
    }
    void SetMenuTabs(TfrmTabs *) override
    {
    }
    void UpdateCurrentZivuvurusVisibility() override
    {
    }
    void BeginSplit() override
    {
    }
    void EndSplit() override
    {
    }
    bool IsSplitting() const override
    {
        return false;
    }
    const TabsRules::SplitMemory &SplitMemory() const override
    {
        return memory_;
    }
    void SetSplitMemory(const TabsRules::SplitMemory &value) override
    {
        memory_ = value;
    }
    RECT GridArea() const override
    {
        // Read from the form on each call, so a later SetBounds is taken into account.
        return RECT{0, 0, Width(), Height()};
    }
    void CheckPosition(HMONITOR) override
    {
    }
    void AddToGrid(TGridPosition, bool, TZivuvuruInstance *, TGridPosition) override
    {
    }
    bool OpenNewTempWorkspace(const std::wstring &path) override
    {
        // An empty path still leaves the space behind the name, and the command table below
        // expects exactly that text.
        Calls.push_back(L"OpenNewTempWorkspace " + path);
        // Reports success; the test that moves a tab expects the tab to leave its set after this
        // answer.
        return true;
    }
    std::vector<TabsMenusRules::TWorkspaceSource> WorkspaceSources() const override
    {
        return {};
    }
    bool ShowsWorkspace(const std::wstring &) const override
    {
        return false;
    }
    bool ShowListedWorkspace(const std::wstring &id) override
    {
        Calls.push_back(L"ShowListedWorkspace " + id);
        return true;
    }
    void SaveWorkspaceState() override
    {
        Calls.push_back(L"SaveWorkspaceState");
    }
    void EditThisWorkspace(TfrmTabs *asking) override
    {
        Calls.push_back(L"EditThisWorkspace");
        Asking.push_back(asking);
    }
    void DeleteThisWorkspace(TfrmTabs *asking) override
    {
        Calls.push_back(L"DeleteThisWorkspace");
        Asking.push_back(asking);
    }
    void SaveAsNewWorkspace(TfrmTabs *asking) override
    {
        Calls.push_back(L"SaveAsNewWorkspace");
        Asking.push_back(asking);
    }
    void ClearSparePanes() override
    {
        Calls.push_back(L"ClearSparePanes");
    }

  private:
    std::wstring id_;
    bool removing_ = false;
    TfrmTabs *active_ = nullptr;
    TabsRules::SplitMemory memory_;
};

// Builds a fresh host with one tab set in it for each test, so the recorded calls and bracket
// counts start from nothing.
class TabsHost : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Must be in place before a test adds a tab, because the tab set gets its panes from this
        // function. The two flags are not needed for a bare pane.
        PaneTesting::UseBareTabs([](std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool, bool) {
            return PaneTesting::MakeBarePane(caption, path, brige);
        });
        // This is shared by the whole program, so it is reset here and again in TearDown to keep
        // one test from affecting the next.
        PreloadPending = false;
        host = Ui::Own<RecordingHost>(&owner);
        host->SetBounds(0, 0, 800, 600);
        tabs = CreateTabsForm(gpLeftTop, host);
        host->Cell = tabs;
        tabs->SetParent(host);
        tabs->SetAlign(Ui::TAlign::alClient);
        tabs->EndUpdate();
        host->Show();
        tabs->Show();
    }
    void TearDown() override
    {
        // The tab set is owned by the host and goes with it, so tabs must not be used afterwards.
        // The bare pane function is cleared only once the host is gone.
        Ui::FreeAndNil(host);
        PaneTesting::ClearBareTabs();
        PreloadPending = false;
    }

    Ui::TComponent owner{nullptr};
    RecordingHost *host = nullptr;
    TfrmTabs *tabs = nullptr;
};

TEST_F(TabsHost, TheTabSetIsOwnedByItsWindowAndKnowsItOnlyAsItsHost)
{
    EXPECT_EQ(tabs->Owner(), host);
    // The host interface is the second base class, so its address can differ from the form's. The
    // cast makes both sides the same kind of pointer.
    EXPECT_EQ(tabs->Host(), static_cast<ITabsHost *>(host));
    EXPECT_EQ(tabs->Window(), host);
    EXPECT_EQ(tabs->GridPosition, gpLeftTop);
}

// Every bracket the tab set opens on its window is closed again, or the window would stay locked.
TEST_F(TabsHost, AddingSelectingAndClosingTabsLeaveTheWindowsBracketBalanced)
{
    // Three tabs are needed: RemoveTab takes one, CloseOtherTabs another, and one is left for the
    // count at the end.
    tabs->AddZivuvuru(L"One", L"C:\\One", true, false, 0, false);
    tabs->AddZivuvuru(L"Two", L"C:\\Two", false, false, 0, false);
    tabs->AddZivuvuru(L"Three", L"C:\\Three", true, true, 1, false);
    tabs->SetActiveTab(2);
    tabs->SetActiveTab(0);
    tabs->RemoveTab(tabs->tbrTabs->Tabs(1));
    tabs->CloseOtherTabs();

    // Without this check the two below would also pass if the tab set had never opened a bracket.
    EXPECT_GT(host->DeepestUpdate, 0);
    EXPECT_EQ(host->Updates, 0);
    EXPECT_FALSE(host->UnbalancedEnd);
    EXPECT_EQ(tabs->GetCount(), 1);
}

// The window's last tab: the window is marked as going before it closes, so that nothing saves it back.
TEST_F(TabsHost, ClosingTheLastTabOfTheOnlyCellMarksTheWindowGoingThenClosesIt)
{
    tabs->AddZivuvuru(L"One", L"C:\\One", true, false, 0, false);
    tabs->SetActiveTab(0);
    // Adding and selecting the tab may have left entries; clearing them makes index 0 the first
    // call the close itself causes.
    host->Calls.clear();

    tabs->actCloseTab->Execute();

    // Later calls are allowed, so only the first two are fixed. The assertion also keeps the
    // indexing below within the list.
    ASSERT_GE(host->Calls.size(), 2u);
    EXPECT_EQ(host->Calls[0], L"MarkRemoving");
    EXPECT_EQ(host->Calls[1], L"Close");
    EXPECT_TRUE(host->IsRemoving());
}

// The workspace commands of the tab set's menus are the window's: each reaches it once, naming the
// tab set whose lists follow.
TEST_F(TabsHost, TheWorkspaceCommandsRunOnTheWindow)
{
    struct Case
    {
        // A pointer to the member rather than the action itself, so the table names no particular
        // tab set; it is applied to tabs in the loop.
        Ui::TAction *TfrmTabs::*Action;
        const wchar_t *Call;
        bool NamesTabs;
    };
    const Case cases[] = {
        {&TfrmTabs::actWorkTemp, L"OpenNewTempWorkspace ", false},
        {&TfrmTabs::actWorkSave, L"SaveWorkspaceState", false},
        {&TfrmTabs::actWorkEdit, L"EditThisWorkspace", true},
        {&TfrmTabs::actWorkDelete, L"DeleteThisWorkspace", true},
        {&TfrmTabs::actWorkSaveAs, L"SaveAsNewWorkspace", true},
    };
    for (const Case &c : cases)
    {
        // Both lists are emptied for each row, so the sizes checked below count one command's
        // calls only.
        host->Calls.clear();
        host->Asking.clear();
        (tabs->*c.Action)->Execute();
        ASSERT_EQ(host->Calls.size(), 1u) << c.Call;
        EXPECT_EQ(host->Calls[0], c.Call);
        // Rows without a tab set expect 0 entries here, so a command that wrongly goes to one of
        // the naming calls is noticed too.
        EXPECT_EQ(host->Asking.size(), c.NamesTabs ? 1u : 0u) << c.Call;
        // The expectation above lets the test go on after a failure, so the list is checked again
        // before it is indexed.
        if (c.NamesTabs && !host->Asking.empty())
        {
            EXPECT_EQ(host->Asking[0], tabs) << c.Call;
        }
    }
}

// "Move to a new workspace" opens the tab's folder in a new window first; only then does the tab leave.
TEST_F(TabsHost, MovingATabToANewWorkspaceOpensItsFolderThereAndTakesTheTabOut)
{
    tabs->AddZivuvuru(L"One", L"C:\\One", true, false, 0, false);
    tabs->AddZivuvuru(L"Two", L"C:\\Two", true, false, 0, false);
    tabs->SetActiveTab(1);
    host->Calls.clear();

    // The handler is given the tab itself as the sender, not a menu item.
    tabs->mitMovetoanewworkspaceClick(tabs->tbrTabs->Tabs(1));

    ASSERT_FALSE(host->Calls.empty());
    // Compared with the path of tab 1, so opening the folder of the tab that stays would fail
    // here.
    EXPECT_EQ(host->Calls[0], L"OpenNewTempWorkspace C:\\Two");
    EXPECT_EQ(tabs->GetCount(), 1);
    EXPECT_EQ(host->Updates, 0);
}

} // namespace
