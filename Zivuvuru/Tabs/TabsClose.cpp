#include <algorithm>
#include <string>

#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/TabsRules.h"
#include "Zivuvuru/Pane/PaneFreeSchedule.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{
int OccupiedCount(const std::string &occupancy)
{
    return static_cast<int>(std::count(occupancy.begin(), occupancy.end(), '1'));
}

// Every idle update of every tab set asks: the clipboard is opened and its paths are looked at again
// only once its content changed. (The menus ask afresh when they open.)
bool ClipboardHasPathsKept()
{
    static bool known = false;
    static uint64_t knownGeneration = 0;
    static bool answer = false;
    const uint64_t generation = Ui::ClipboardGeneration();
    if (known && generation == knownGeneration)
        return answer;
    answer = TfrmTabs::ClipboardHasPaths();
    known = true;
    knownGeneration = generation;
    return answer;
}
} // namespace

void TfrmTabs::ConnectTabCommands()
{
    tbrTabs->OnTabClosed = [this](Ui::TComponent *sender, TJvTabBarItem *item) { tbrTabsTabClosed(sender, item); };
    tbrTabs->OnDblClick = [this](Ui::TComponent *) { tbrTabsDblClick(); };
    auto on = [](Ui::TAction *action, auto execute) { action->OnExecute = [execute](Ui::TComponent *) { execute(); }; };
    on(actHorSplit, [this] { SplitCommand(false, nullptr); });
    on(actVertSplit, [this] { SplitCommand(true, nullptr); });
    on(actOpenAddress, [this] { actOpenAddressExecute(); });
    on(actCloseTab, [this] { actCloseTabExecute(); });
    on(actCloseAll, [this] { CloseAllTabs(); });
    on(actCloseOtherTabs, [this] { CloseOtherTabs(); });
    on(actCloseToRight, [this] { CloseTabsToRight(); });
    on(actReopenClosed, [this] { actReopenClosedExecute(); });
    on(actMoveToNew, [this] { actMoveToNewExecute(); });
    actHorSplit->OnUpdate = [this](Ui::TComponent *) { actHorSplit->SetEnabled(SplitButtonAvailable(btnHorisontal)); };
    actVertSplit->OnUpdate = [this](Ui::TComponent *) { actVertSplit->SetEnabled(SplitButtonAvailable(btnVertical)); };
    actOpenAddress->OnUpdate = [this](Ui::TComponent *) { actOpenAddress->SetEnabled(ClipboardHasPathsKept()); };
    actCloseOtherTabs->OnUpdate = [this](Ui::TComponent *) { actCloseOtherTabs->SetEnabled(GetCount() > 1); };
    actCloseToRight->OnUpdate = [this](Ui::TComponent *) {
        const int selected = ActiveTabIndex();
        actCloseToRight->SetEnabled(GetCount() >= 2 && selected >= 0 && selected < GetCount() - 1);
    };
    actReopenClosed->OnUpdate = [this](Ui::TComponent *) { actReopenClosed->SetEnabled(!ClosedList.empty()); };
    actMoveToNew->OnUpdate = [this](Ui::TComponent *) {
        actMoveToNew->SetEnabled(GetCount() > 1 || (host_ && host_->PanelsCount() > 1));
    };
}

void TfrmTabs::SplitCommand(bool isVertical, TJvTabBarItem *tab)
{
    if (currentZivuvuru_)
        currentZivuvuru_->SaveFolderState();
    if (!tab)
        tab = tbrTabs->SelectedTab();
    // A single tab stays and a copy opens beside it; of several, the tab itself moves.
    if (GetCount() == 1)
    {
        const std::wstring path = currentZivuvuru_ ? currentZivuvuru_->Path() : TabPath(tab);
        isVertical ? VerticalSplit(nullptr, path) : HorisontalSplit(nullptr, path);
    }
    else if (tab)
        isVertical ? VerticalSplit(tab, L"") : HorisontalSplit(tab, L"");
}

void TfrmTabs::tbrTabsTabClosed(Ui::TComponent *, TJvTabBarItem *item)
{
    if (!item || tbrTabs->IndexOf(item) < 0)
        return;
    TTabsHostRef workspace(host_);
    if (workspace)
        workspace->BeginUpdate(true);
    struct TCloseEnd
    {
        TTabsHostRef &W;
        ~TCloseEnd()
        {
            if (W)
                W->EndUpdate(true);
        }
    } end{workspace};

    // The open-folders block is out of date.
    LastZivuvuruActivation = Rtl::TickCount64();
    const RECT normal = WorkspaceNormalRect();
    const int closedWidth = Width(), closedHeight = Height();
    const int tabsCount = GetCount();
    const std::string before = workspace ? workspace->Occupancy() : std::string("0000");
    const bool shrink =
        workspace && AllowDynamicResize && tabsCount == 1 && (OccupiedCount(before) == 2 || OccupiedCount(before) == 3);

    if (!FordidClearClosedList)
        ClosedList.clear();
    ClosedList.emplace_back(TabPath(item), item->Index());

    TTabZivuvuruBrige *brige = item->Data;
    item->Data = nullptr;
    if (brige)
    {
        std::erase(briges_, brige);
        if (ActiveBrige == brige)
            ActiveBrige = nullptr;
        TZivuvuruInstance *zivuvuru = brige->ZivuvuruInstance;
        if (zivuvuru && zivuvuru == currentZivuvuru_)
            SetCurrentZivuvuru(nullptr);
        if (zivuvuru)
        {
            // Hidden and marked; the idle pass frees it (and its record) a while later. Its host
            // goes out of sight now, or it would cover the tab selected next.
            if (brige->Panel && brige->Panel != pnlMain && zivuvuru->Parent() == brige->Panel)
                brige->Panel->SetVisible(false);
            ScheduleZivuvuruFree(zivuvuru);
        }
        else
        {
            // A lazy tab's record and host panel are ours alone.
            auto owned = std::find_if(unboundBriges_.begin(), unboundBriges_.end(),
                                      [&](const auto &b) { return b.get() == brige; });
            if (owned != unboundBriges_.end())
            {
                Ui::TPanel *panel = brige->Panel;
                unboundBriges_.erase(owned);
                if (panel)
                    Ui::FreeAndNil(panel);
            }
        }
    }
    // The tab leaves the bar now, so that the grid sees this cell as it is after the close.
    if (item->HeapOwned())
        Ui::FreeAndNil(item);
    if (tabsCount - 1 < 0)
        XLog::Error(L"TfrmTabs.tbrTabsTabClosed", L"TabsCount < 0");

    if (GetCount() == 0 && workspace)
    {
        if (OccupiedCount(before) <= 1)
        {
            // The workspace's last tab: the window closes and goes. A regular workspace keeps its
            // file as last saved (an empty grid is never saved over it) and stays listed; only
            // deleting it on purpose removes the file.
            workspace->MarkRemoving();
            workspace->HostForm()->Close();
            return;
        }
        workspace->UpdateVisibility();
        if (workspace->ActiveTabs() == this)
            workspace->SetActiveTabs(nullptr);
    }
    if (workspace)
        workspace->UpdateSeparateButtons();
    bool shrunk = false;
    if (shrink && workspace)
    {
        const TabsRules::ShrinkPlan plan = TabsRules::PlanShrink(before, workspace->Occupancy());
        auto apply = [&](TabsRules::ShrinkDirection direction) {
            switch (direction)
            {
            case TabsRules::ShrinkDirection::Width:
                return ShrinkWidthAfterClose(normal, closedWidth);
            case TabsRules::ShrinkDirection::Height:
                return ShrinkHeightAfterClose(normal, closedHeight);
            default:
                return false;
            }
        };
        shrunk = apply(plan.First) || apply(plan.Then);
    }
    if (shrunk)
        RestoreAutoMaximized();
    StateChanged = true;
}

void TfrmTabs::RemoveTab(TJvTabBarItem *tab)
{
    if (!tab || tbrTabs->IndexOf(tab) < 0)
        return;
    const int index = tab->Index();
    TTabsHostRef workspace(host_);
    // The bar would select a tab of its own choice while the tab leaves: the neighbour is chosen here.
    BeginUpdate();
    tbrTabsTabClosed(nullptr, tab);
    if (workspace && workspace->IsRemoving())
    {
        EndUpdate();
        return;
    }
    if (GetCount() == 0)
        SetCurrentZivuvuru(nullptr);
    else
    {
        // The neighbour's index before the tab left, as it is now that it has.
        int neighbour = TabsRules::NeighbourAfterRemove(index);
        if (neighbour > index)
            --neighbour;
        SetActiveTab(std::clamp(neighbour, 0, GetCount() - 1));
    }
    EndUpdate();
}

void TfrmTabs::actCloseTabExecute()
{
    TJvTabBarItem *tab =
        currentZivuvuru_ && currentZivuvuru_->Bridge() ? currentZivuvuru_->Bridge()->Tab : tbrTabs->SelectedTab();
    RemoveTab(tab);
}

void TfrmTabs::tbrTabsDblClick()
{
    if (!CloseTabsOnDoubleClick || !tbrTabs->HandleAllocated())
        return;
    POINT p{};
    GetCursorPos(&p);
    ::ScreenToClient(tbrTabs->Handle(), &p);
    if (TJvTabBarItem *tab = tbrTabs->TabAt(p.x, p.y))
        tbrTabs->CloseTab(tab);
}

void TfrmTabs::CloseAllTabs()
{
    Ui::ComponentRef<TfrmTabs> self(this);
    BeginUpdate();
    for (int i = GetCount() - 1; i >= 0 && self; --i)
        tbrTabs->CloseTab(tbrTabs->Tabs(i));
    if (self)
        EndUpdate();
}

void TfrmTabs::CloseTabsFrom(int last, int first, TJvTabBarItem *keep)
{
    Ui::ComponentRef<TfrmTabs> self(this);
    BeginUpdate();
    // One batch: the closed list gathers every tab it closes, highest index first.
    FordidClearClosedList = true;
    ClosedList.clear();
    for (int i = last; i >= first && self; --i)
        if (TJvTabBarItem *tab = tbrTabs->Tabs(i); tab && tab != keep)
            tbrTabs->CloseTab(tab);
    if (!self)
        return;
    FordidClearClosedList = false;
    EndUpdate();
}

void TfrmTabs::CloseOtherTabs()
{
    if (GetCount() <= 1)
        return;
    TJvTabBarItem *selected = tbrTabs->SelectedTab();
    CloseTabsFrom(GetCount() - 1, 0, selected);
}

void TfrmTabs::CloseTabsToRight()
{
    const int selected = ActiveTabIndex();
    if (GetCount() < 2 || selected < 0 || selected >= GetCount() - 1)
        return;
    CloseTabsFrom(GetCount() - 1, selected + 1, nullptr);
}

void TfrmTabs::actReopenClosedExecute()
{
    const auto closed = std::move(ClosedList);
    ClosedList.clear();
    // Batches close from the highest index down: coming back from the end of the list restores
    // the order the tabs had.
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
        AddZivuvuru(L"", it->first, false, true, it->second, false);
}

void TfrmTabs::mitMovetoanewworkspaceClick(TJvTabBarItem *tab)
{
    if (!tab)
        return;
    const std::wstring path = TabPath(tab);
    if (!host_ || !host_->OpenNewTempWorkspace(path))
    {
        // The tab stays where it is rather than vanish.
        XLog::Error(L"TfrmTabs.mitMovetoanewworkspaceClick", L"CreateNewTempWorkspace fail", path);
        return;
    }
    RemoveTab(tab);
}

void TfrmTabs::actMoveToNewExecute()
{
    if (currentZivuvuru_ && currentZivuvuru_->Bridge())
        ActiveBrige = currentZivuvuru_->Bridge();
    else if (TJvTabBarItem *selected = tbrTabs->SelectedTab())
        ActiveBrige = selected->Data;
    mitMovetoanewworkspaceClick(ActiveBrige ? ActiveBrige->Tab : nullptr);
}
