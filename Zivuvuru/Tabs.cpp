/*
 * Keeps the tabs of one tab set as an ordered list of bridges, each tying a tab item and a host
 * panel to a pane that may be created only when the tab is first shown. Adding a tab builds its
 * bridge, and selecting it makes sure the pane exists, hides the other panels and shows its own.
 * The tab set owns a bridge until a pane is bound to it; then ownership passes to the pane, while
 * the list keeps the bare pointer. When a bound pane is removed first, a notification puts a
 * fresh, unbound bridge in the same place.
 */
#include "Zivuvuru/Tabs.h"

#include <algorithm>

#include "Common/Logger.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Zivuvuru/JamBreadCrumbBar.h"
#include "Zivuvuru/JvTabBar.h"
#include "Zivuvuru/Workspace.h"
#include "Zivuvuru/Zivuvuru.h"

namespace
{

// A spare pane made its crumb bar before it had a tab: the bar learns where it lives now.
void LinkCrumbBar(TZivuvuruInstance *zivuvuru, TTabZivuvuruBrige *brige)
{
    // Both ends are optional: a pane without a crumb bar, or a bridge outside a tab set, is left
    // as it is.
    if (!zivuvuru->JamShellBreadCrumbBar1 || !brige->FormTabs)
        return;
    zivuvuru->JamShellBreadCrumbBar1->Tabs = brige->FormTabs;
    zivuvuru->JamShellBreadCrumbBar1->Workspace = brige->FormTabs->Workspace;
}

} // namespace

// A bridge whose pane is bound belongs to the pane from then on; the pane frees it with itself, so
// the tab set watches the pane to forget the bridge in time.
void TfrmTabs::ReleaseBoundBriges()
{
    // Runs after each place that binds a pane. The pointers in briges_ stay as they are, since
    // release() gives up ownership without deleting the bridge.
    for (auto &brige : unboundBriges_)
        if (brige && brige->ZivuvuruInstance)
        {
            // Panel and tab are copied out because the bridge itself can no longer be read once
            // its pane has gone.
            boundPanes_.push_back({brige.get(), brige->ZivuvuruInstance, brige->Panel, brige->Tab});
            brige->ZivuvuruInstance->FreeNotification(this);
            (void)brige.release();
        }
    // The released entries are now null pointers and are dropped here; bridges without a pane stay
    // owned.
    std::erase_if(unboundBriges_, [](const auto &brige) { return !brige; });
}

void TfrmTabs::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TForm::Notification(component, operation);
    if (operation != Ui::TOperation::opRemove)
        return;
    for (auto it = boundPanes_.begin(); it != boundPanes_.end();)
    {
        if (it->Pane != component)
        {
            ++it;
            continue;
        }
        // Copied before the erase, which destroys the record that the iterator points to.
        TBoundPane gone = *it;
        it = boundPanes_.erase(it);
        // The old bridge pointer serves only as an address to look up; it must not be
        // dereferenced, as the pane may already have freed it.
        auto slot = std::find(briges_.begin(), briges_.end(), gone.Brige);
        if (Destroying() || slot == briges_.end())
            continue;
        // The pane went before its tab (and took the bridge along): the tab keeps its place and
        // gets a new pane on the folder it last showed when it is shown again.
        auto fresh = std::make_unique<TTabZivuvuruBrige>();
        fresh->FormTabs = this;
        fresh->Panel = gone.Panel;
        fresh->Tab = gone.Tab;
        if (gone.Tab)
        {
            // Caption and path come from the tab item, which outlives the bridge. They become the
            // start values that EnsureTabZivuvuru reads when it creates the next pane.
            fresh->InitCaptionTab = gone.Tab->Caption();
            fresh->InitPath = gone.Tab->Path();
            gone.Tab->Data = fresh.get();
        }
        *slot = fresh.get();
        // Moved last: the list slot and the tab's Data take the raw address first, because fresh
        // is null after the move.
        unboundBriges_.push_back(std::move(fresh));
    }
}

TfrmTabs::TfrmTabs(Ui::TComponent *owner, TfrmWorkspace *workspace) : Ui::TForm(owner), Workspace(workspace)
{
    SetBorderStyle(Ui::TBorderStyle::bsNone);
    pnlTop = Ui::Own<Ui::TPanel>(this);
    pnlTop->SetParent(this);
    pnlTop->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlTop->SetHeight(26);
    pnlTop->SetAlign(Ui::TAlign::alTop);
    pnlMain = Ui::Own<Ui::TPanel>(this);
    pnlMain->SetParent(this);
    pnlMain->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlMain->SetAlign(Ui::TAlign::alClient);
    pmnOptions = Ui::Own<Ui::TPopupMenu>(this);
    tbrTabs = Ui::Own<TJvTabBar>(this);
    FuzzyRegisterInit(this, hlTabs);
    FuzzyRegisterFinish(this);
}

TfrmTabs::~TfrmTabs()
{
    BeginDestroy();
    FuzzyUnregister(this);
    // The bound panes go with their host panels and free their own bridges.
    ReleaseBoundBriges();
}

void TfrmTabs::Resize()
{
    Ui::TForm::Resize();
}

TTabZivuvuruBrige *TfrmTabs::AddZivuvuru(const std::wstring &captionTab, const std::wstring &path,
                                         bool createComponents, bool tabInsert, int tabInsertIndex, bool beepOnFail)
{
    auto owned = std::make_unique<TTabZivuvuruBrige>();
    TTabZivuvuruBrige *brige = owned.get();
    brige->FormTabs = this;
    brige->InitCaptionTab = captionTab;
    brige->InitPath = path;
    brige->Panel = Ui::Own<Ui::TPanel>(pnlMain);
    brige->Panel->SetVisible(false);
    brige->Panel->SetBevelOuter(Ui::TBevelCut::bvNone);
    brige->Panel->SetParent(pnlMain);
    brige->Panel->SetAlign(Ui::TAlign::alClient);
    brige->Tab = Ui::Own<TJvTabBarItem>(tbrTabs, tbrTabs);
    brige->Tab->Data = brige;
    brige->Tab->SetCaptionPath(captionTab, path);

    int count = GetCount();
    // An index outside the list is pulled to the nearest end: with three tabs, 9 becomes 3
    // (append) and -2 becomes 0.
    int index = tabInsert ? std::clamp(tabInsertIndex, 0, count) : count;
    briges_.insert(briges_.begin() + index, brige);
    // Keeps the same tab selected: with tab 1 active, inserting at 1 makes it tab 2, while
    // inserting at 2 changes nothing. With no selection (-1) the test fails, as index is at least
    // 0.
    if (activeTab_ >= index)
        ++activeTab_;
    unboundBriges_.push_back(std::move(owned));

    if (createComponents)
    {
        // The factory takes both strings by non-const reference, so it gets copies and the
        // bridge's start values stay intact.
        std::wstring caption = captionTab;
        std::wstring shownPath = path;
        if (TZivuvuruInstance *zivuvuru = CreateZivuvuruInstance(caption, shownPath, brige, false, beepOnFail))
        {
            brige->ZivuvuruInstance = zivuvuru;
            if (zivuvuru->Parent() != brige->Panel)
                zivuvuru->SetParent(brige->Panel);
            zivuvuru->CreateAllComponents();
            LinkCrumbBar(zivuvuru, brige);
        }
        else
            XLog::Error(L"TfrmTabs.AddZivuvuru", L"CreateZivuvuruInstance fail", path);
        ReleaseBoundBriges();
    }
    return brige;
}

void TfrmTabs::SetActiveTab(int index)
{
    if (index < 0 || index >= GetCount())
    {
        XLog::Error(L"TfrmTabs.SetActiveTab", L"Wrong Index: " + Rtl::IntToStr(index));
        return;
    }
    // Set before the pane is created, so the selection moves even if creation fails; the tab's
    // empty panel is then shown.
    activeTab_ = index;
    TTabZivuvuruBrige *brige = briges_[static_cast<size_t>(index)];
    TZivuvuruInstance *zivuvuru = EnsureTabZivuvuru(brige);
    ReleaseBoundBriges();
    // The host panels all fill pnlMain, so the others are hidden before this one appears.
    for (TTabZivuvuruBrige *other : briges_)
        if (other != brige && other->Panel)
            other->Panel->SetVisible(false);
    brige->Panel->SetVisible(true);
    if (!zivuvuru)
        return;
    zivuvuru->SetVisible(true);
    // A tab set that isn't active still shows its selected pane, but as an inactive one.
    if (IsActive)
        zivuvuru->SetActive();
    else
        zivuvuru->SetInactive();
}

void TfrmTabs::SetActive()
{
    // Leaves the change to the workspace; IsActive isn't touched here, and without a workspace
    // nothing happens.
    if (Workspace)
        Workspace->SetActiveTabs(this);
}

int TfrmTabs::GetCount() const
{
    return static_cast<int>(briges_.size());
}

TTabZivuvuruBrige *TfrmTabs::Brige(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return briges_[static_cast<size_t>(index)];
}

TZivuvuruInstance *TfrmTabs::CurrentZivuvuru() const
{
    TTabZivuvuruBrige *brige = Brige(activeTab_);
    // Null covers both cases: no tab selected (-1 is out of range for Brige) and a selected tab
    // whose pane isn't bound yet.
    return brige ? brige->ZivuvuruInstance : nullptr;
}

void TfrmTabs::VerticalSplit(TJvTabBarItem *, const std::wstring &path)
{
    XLog::Info(L"TfrmTabs.VerticalSplit: no splits yet", path);
}

void TfrmTabs::HorisontalSplit(TJvTabBarItem *, const std::wstring &path)
{
    XLog::Info(L"TfrmTabs.HorisontalSplit: no splits yet", path);
}

void TfrmTabs::OpenPathes(std::vector<std::wstring> &list, TJvTabBarItem *, bool)
{
    XLog::Info(L"TfrmTabs.OpenPathes: not yet", Rtl::IntToStr(static_cast<long long>(list.size())));
}

void TfrmTabs::tbrTabsDragOver(Ui::TComponent *, Ui::TComponent *, int, int, bool &accept)
{
    // Refuses every drag, so the strip offers no drop target.
    accept = false;
}

void TfrmTabs::tbrTabsDragDrop(Ui::TComponent *, Ui::TComponent *, int, int)
{
}

TZivuvuruInstance *EnsureTabZivuvuru(TTabZivuvuruBrige *brige)
{
    if (!brige)
        return nullptr;
    // A bound pane is returned untouched, so repeated calls are cheap and don't change its
    // visibility or parent.
    if (brige->ZivuvuruInstance)
        return brige->ZivuvuruInstance;
    std::wstring caption = brige->InitCaptionTab;
    std::wstring path = brige->InitPath;
    TZivuvuruInstance *zivuvuru = CreateZivuvuruInstance(caption, path, brige, true, false);
    if (!zivuvuru)
    {
        XLog::Error(L"EnsureTabZivuvuru", L"CreateZivuvuruInstance fail", brige->InitPath);
        return nullptr;
    }
    // Hidden before it gets its parent, so that it doesn't appear until SetActiveTab shows it.
    zivuvuru->SetVisible(false);
    if (brige->Panel)
        zivuvuru->SetParent(brige->Panel);
    brige->ZivuvuruInstance = zivuvuru;
    LinkCrumbBar(zivuvuru, brige);
    // Has to follow the binding above, since only bridges with a pane are handed over. From here
    // the pane owns the bridge.
    if (brige->FormTabs)
        brige->FormTabs->ReleaseBoundBriges();
    zivuvuru->RemoveMonitoringStart();
    return zivuvuru;
}
