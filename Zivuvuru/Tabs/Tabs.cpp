/*
 * Runs one tab set: a strip of tabs and buttons above a main panel, in which each tab has a host
 * panel for its explorer pane. A bridge record ties tab, host panel and pane together; the tab set
 * owns it until a pane is bound, then the pane does, and boundPanes_ watches for the pane's end. A
 * tab may exist without a pane until EnsureTabZivuvuru makes one on selection. Selecting runs
 * tbrTabsTabSelecting and then tbrTabsTabSelected, which open and close one update bracket.
 * BeginUpdate and EndUpdate must pair up, since they also hold the bar's, the layout's and the
 * host's locks.
 */
#include "Zivuvuru/Tabs/Tabs.h"

#include <algorithm>

#include <shlobj.h>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Images/Images.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/JvTabBarXPPainter.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

// A spare pane made its crumb bar before it had a tab: the bar learns where it lives now.
void LinkCrumbBar(TZivuvuruInstance *zivuvuru, TTabZivuvuruBrige *brige)
{
    // A pane may have no crumb bar yet, which is why AddZivuvuru calls this a second time after
    // CreateAllComponents.
    if (zivuvuru->JamShellBreadCrumbBar1)
        zivuvuru->JamShellBreadCrumbBar1->ServeContainer(brige->Container);
}

// An installed PaneFactory takes the place of the real creation. Caption and path go in by
// reference and may come back changed, so callers pass copies and use those afterwards. Null means
// that no pane was made.
TZivuvuruInstance *MakePane(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool createComponents,
                            bool beepOnFail)
{
    if (TfrmTabs::PaneFactory)
        return TfrmTabs::PaneFactory(caption, path, brige, createComponents, beepOnFail);
    return CreateZivuvuruInstance(caption, path, brige, createComponents, beepOnFail);
}

// The small icon a tab shows for path: the computer's for an empty path, a special folder's own.
int TabIconIndex(const std::wstring &path)
{
    // The list exists once the first tab set has been constructed. Until then the answer is -1,
    // which the painter takes as no icon.
    if (!TabSystemImages)
        return -1;
    if (path.empty())
    {
        PIDLIST_ABSOLUTE drives = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)) || !drives)
            return -1;
        int index = TabSystemImages->IconIndex(drives);
        // The shell allocated this ID list for the caller, so it is freed here once the icon is
        // known.
        CoTaskMemFree(drives);
        return index;
    }
    // A special folder whose ID list cannot be had falls through to the plain lookup by name
    // below.
    if (IsSpecialFolderName(path))
    {
        Shl::ShellItem item;
        if (GetSpecialFolderIdList(path, item))
            return TabSystemImages->IconIndex(item.IdList());
    }
    return TabSystemImages->IconIndex(path);
}

// A hidden panel is left out of its parent's layout: it takes the size it will show at before a pane
// moves in, so the pane is laid out once, at that size.
void FitHostPanel(Ui::TPanel *panel, Ui::TPanel *pnlMain)
{
    const RECT r = pnlMain->ClientRect();
    panel->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The panel starts hidden, so a new tab does not cover the one on show, and gets its size before
// it joins pnlMain. pnlMain owns it and frees it at the latest with itself.
Ui::TPanel *NewHostPanel(Ui::TPanel *pnlMain)
{
    auto *panel = Ui::Own<Ui::TPanel>(pnlMain);
    panel->SetVisible(false);
    FitHostPanel(panel, pnlMain);
    panel->SetBevelOuter(Ui::TBevelCut::bvNone);
    panel->SetParent(pnlMain);
    panel->SetAlign(Ui::TAlign::alClient);
    return panel;
}

} // namespace

// Both lists stay null until EnsureTabImages runs in the first tab set's constructor. The
// application owns them, so they outlive the single tab sets.
Shl::TSystemImageList *TabSystemImages = nullptr;
Ui::TImageList *TabImages = nullptr;
bool PreloadPending = false;

namespace
{
// The system's small icons, made once for every tab set of the process.
Ui::TImageList *EnsureTabImages()
{
    if (!TabSystemImages)
        TabSystemImages = Ui::Own<Shl::TSystemImageList>(&Ui::Application(), Shl::TSystemImageSize::Small);
    // Built on the handle of the system list, which therefore has to be made first.
    if (!TabImages)
        TabImages = Ui::Own<Ui::TImageList>(&Ui::Application(), TabSystemImages->Handle());
    return TabImages;
}
} // namespace

TfrmTabs *CreateTabsForm(TGridPosition gridPosition, ITabsHost *host)
{
    // The host's form owns the tab set and frees it. Without a host there is no owner, and the
    // caller has to free it.
    auto *tabs = Ui::Own<TfrmTabs>(host ? host->HostForm() : nullptr, host);
    tabs->GridPosition = gridPosition;
    return tabs;
}

// A bridge whose pane is bound belongs to the pane from then on; the pane frees it with itself, so
// the tab set watches the pane to forget the bridge in time.
void TfrmTabs::ReleaseBoundBriges()
{
    // Has to run after a pane is bound: as long as the bridge stays in unboundBriges_, both this
    // list and the pane would free it. The watch entry is written first, then release() gives the
    // bridge up without deleting it, and the emptied slots are erased at the end.
    for (auto &brige : unboundBriges_)
        if (brige && brige->ZivuvuruInstance)
        {
            boundPanes_.push_back({brige.get(), brige->ZivuvuruInstance, brige->Panel, brige->Tab});
            brige->ZivuvuruInstance->FreeNotification(this);
            (void)brige.release();
        }
    std::erase_if(unboundBriges_, [](const auto &brige) { return !brige; });
}

// Called while a watched component is being freed, so the pane is compared by address and not
// used. There are three outcomes: a tab set being destroyed just forgets the pane, a closed tab's
// host panel is freed later, and a tab still open gets a fresh bridge without a pane.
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
        // A copy, since erasing the entry ends the life of what the iterator points to.
        TBoundPane gone = *it;
        it = boundPanes_.erase(it);
        if (currentZivuvuru_ == component)
            currentZivuvuru_ = nullptr;
        if (ActiveBrige == gone.Brige)
            ActiveBrige = nullptr;
        auto slot = std::find(briges_.begin(), briges_.end(), gone.Brige);
        if (!Destroying() && slot == briges_.end() && gone.Panel && gone.Panel != pnlMain && !gone.Panel->Destroying())
        {
            // The pane of a closed tab went at last: its host panel, which owned it, goes next.
            Ui::ComponentRef<Ui::TPanel> panel(gone.Panel);
            // Freed in a later call because the pane is still inside its destructor and the panel
            // is its owner. The reference yields null if the panel has gone by then, for example
            // with the whole tab set.
            Ui::CallDelayed(0, [panel] {
                if (Ui::TPanel *p = panel.Get())
                    Ui::FreeAndNil(p);
            });
        }
        if (Destroying() || slot == briges_.end())
            continue;
        // The pane went before its tab (and took the bridge along): the tab keeps its place and
        // gets a new pane on the folder it last showed when it is shown again.
        auto fresh = std::make_unique<TTabZivuvuruBrige>();
        fresh->Container = this;
        fresh->Panel = gone.Panel;
        fresh->Tab = gone.Tab;
        if (gone.Tab)
        {
            // Caption and folder come from the tab, as the old bridge goes with its pane.
            // EnsureTabZivuvuru reads both when the tab is next selected.
            fresh->InitCaptionTab = gone.Tab->Caption();
            fresh->InitPath = gone.Tab->Path();
            // The tab still points at the old bridge; left so, the next selection would read freed
            // memory.
            gone.Tab->Data = fresh.get();
        }
        *slot = fresh.get();
        // With no pane bound, the new bridge belongs to the tab set again. Its address does not
        // change when the unique_ptr moves into the list.
        unboundBriges_.push_back(std::move(fresh));
    }
}

TfrmTabs::TfrmTabs(Ui::TComponent *owner, ITabsHost *host) : Ui::TForm(owner), host_(host)
{
    SetBorderStyle(Ui::TBorderStyle::bsNone);
    if (DefaultWidth > 0)
        SetWidth(DefaultWidth);
    pnlTop = Ui::Own<Ui::TPanel>(this);
    pnlTop->SetParent(this);
    pnlTop->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlTop->SetColor(Ui::clWindow);
    pnlTop->SetHeight(26);
    pnlTop->SetAlign(Ui::TAlign::alTop);
    pnlMain = Ui::Own<Ui::TPanel>(this);
    pnlMain->SetParent(this);
    pnlMain->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlMain->SetColor(Ui::clWindow);
    pnlMain->SetAlign(Ui::TAlign::alClient);
    // The menus come before the buttons because CreateButtons hands them over as popup menus. They
    // are still empty here.
    pmnOptions = Ui::Own<Ui::TPopupMenu>(this);
    pmnNewTab = Ui::Own<Ui::TPopupMenu>(this);
    pmnCloseTabs = Ui::Own<Ui::TPopupMenu>(this);
    pmnSplit = Ui::Own<Ui::TPopupMenu>(this);
    pmnWorkspace = Ui::Own<Ui::TPopupMenu>(this);
    pmnTabs = Ui::Own<Ui::TPopupMenu>(this);

    JvTabBarXPPainter1 = Ui::Own<TJvTabBarXPPainter>(this);
    const std::pair<Ui::TFont *, Ui::TColor> fonts[] = {{&JvTabBarXPPainter1->Font, Ui::clWindowText},
                                                        {&JvTabBarXPPainter1->DisabledFont, Ui::clGrayText},
                                                        {&JvTabBarXPPainter1->SelectedFont, Ui::clWindowText}};
    for (auto [font, color] : fonts)
    {
        font->SetName(L"Tahoma");
        font->SetHeight(-11);
        font->SetStyle(0);
        font->SetColor(color);
    }
    JvTabBarXPPainter1->SetFixedTabSize(0);

    tbrTabs = Ui::Own<TJvTabBar>(this);
    tbrTabs->SetName(L"tbrTabs");
    tbrTabs->SetParent(pnlTop);
    tbrTabs->SetAlign(Ui::TAlign::alClient);
    tbrTabs->SetImages(EnsureTabImages());
    tbrTabs->HotTracking = true;
    tbrTabs->AllowTabMoving = true;
    tbrTabs->PageListTabLink = true;
    tbrTabs->SelectBeforeClose = false;
    tbrTabs->SetPainter(JvTabBarXPPainter1);
    tbrTabs->BackgroundColor = Ui::clWindow;
    // The handlers capture this, so the destructor takes the two selection handlers off before the
    // bar goes.
    tbrTabs->OnTabSelecting = [this](Ui::TComponent *, TJvTabBarItem *item, bool &allow) {
        tbrTabsTabSelecting(item, allow);
    };
    tbrTabs->OnTabSelected = [this](Ui::TComponent *, TJvTabBarItem *item) { tbrTabsTabSelected(item); };
    tbrTabs->OnClick = [this](Ui::TComponent *) { tbrTabsClick(); };
    // Actions come before buttons: CreateButtons uses actNewTab and its fellows and takes pictures
    // from aclButtons.
    CreateActions();
    CreateButtons();
    ConnectTabCommands();
    ConnectDropHandlers();
    OnShow = [this](Ui::TComponent *) { RegisterDropTargets(); };
    CreateMenus();
    RegisterCommands();
    ConnectStripHints();
}

// Puts the strip's buttons into pnlTop in the order that decides their places. Most get their
// behaviour from an action; the workspace and options buttons have none and open a menu from
// OnClick instead. The flags in Buttons decide which are shown at first, while the options button
// is shown regardless of them.
void TfrmTabs::CreateButtons()
{
    constexpr int size = 24;
    const Ui::TAlign left = Ui::TAlign::alLeft, right = Ui::TAlign::alRight;
    auto add = [&](const wchar_t *name, const wchar_t *glyph, Ui::TAlign align, Ui::TAction *action,
                   Ui::TPopupMenu *menu, bool shown) {
        TGlyphButton *b = AddGlyphButton(this, pnlTop, name, glyph, align, Scale(size), true);
        if (action)
            b->SetAction(action);
        b->SetPopupMenu(menu);
        b->SetShown(shown);
        return b;
    };
    btnNewTab = add(L"btnNewTab", L"+", left, actNewTab, pmnNewTab, Buttons.NewTab);
    btnCloseAll = add(L"btnCloseAll", L"\x00D7", left, actCloseAll, pmnCloseTabs, Buttons.CloseAll);
    // Right-aligned buttons line up from the right edge in the order they come: the order
    // UpdateSeparateButtons keeps them in, so that its first call moves none.
    btnHorisontal = add(L"btnHorisontal", L"\x2550", right, actHorSplit, pmnSplit, Buttons.HorzSplit);
    btnVertical = add(L"btnVertical", L"\x2551", right, actVertSplit, pmnSplit, Buttons.VertSplit);
    btnWorkspace = add(L"btnWorkspace", L"W", right, nullptr, pmnWorkspace, Buttons.Workspaces);
    btnWorkspace->SetHint(L"Workspaces");
    SetButtonPicture(btnWorkspace, aclButtons->Images(), siWorkspace);
    btnWorkspace->OnClick = [this](Ui::TComponent *) { btnWorkspaceClick(); };
    btnOptions = add(L"btnOptions", L"O", right, nullptr, pmnOptions, true);
    btnOptions->SetHint(L"Options");
    SetButtonPicture(btnOptions, aclButtons->Images(), siMore);
    btnOptions->OnClick = [this](Ui::TComponent *) { btnOptionsClick(); };
    // The strip is two pixels higher than a button: 24 + 2 = 26 at 96 DPI, the height the
    // constructor starts with. StripButtonHeight counts on the same two pixels.
    pnlTop->SetHeight(btnNewTab->Width() + 2);
}

namespace
{
void DropMenuAtBottomLeft(Ui::TControl *button, Ui::TPopupMenu *menu)
{
    // The menus get their items with their own commands; an empty one shows nothing. The button is
    // a painted part of its strip's window.
    if (!button || !menu || !button->Parent() || !button->Parent()->HandleAllocated() || menu->Items()->Count() == 0)
        return;
    // The button's lower left corner in screen coordinates, so the menu hangs below it.
    const POINT p = button->ClientToScreen({0, button->Height()});
    menu->Popup(p.x, p.y);
}
} // namespace

void TfrmTabs::btnWorkspaceClick()
{
    DropMenuAtBottomLeft(btnWorkspace, pmnWorkspace);
}

void TfrmTabs::btnOptionsClick()
{
    DropMenuAtBottomLeft(btnOptions, pmnOptions);
}

void TfrmTabs::tbrTabsClick()
{
    if (host_)
        host_->SetActiveTabs(this);
}

// Builds the actions from a table. Each row names the member that receives the action, so a new
// action needs a field in TfrmTabs and a row here; an image of -1 means no picture. The form owns
// the actions.
void TfrmTabs::CreateActions()
{
    aclButtons = Ui::Own<Ui::TActionList>(this);
    aclButtons->SetName(L"aclButtons");
    aclButtons->SetImages(SmallIconList());
    // Caption or hint, picture and the default shortcut the registry may override.
    struct Row
    {
        Ui::TAction *TfrmTabs::*Field;
        const wchar_t *Name;
        const wchar_t *Caption;
        const wchar_t *Hint;
        int Image;
        Ui::TShortCut ShortCut;
    };
    using namespace Ui;
    const Row rows[] = {
        {&TfrmTabs::actNewTab, L"actNewTab", L"", L"Open new tab", 0, scCtrl | 'N'},
        {&TfrmTabs::actHorSplit, L"actHorSplit", L"", L"Horizontal split", 10, scCtrl | 'G'},
        {&TfrmTabs::actVertSplit, L"actVertSplit", L"", L"Vertical split", 9, scCtrl | 'D'},
        {&TfrmTabs::actAddToFavs, L"actAddToFavs", L"Add to Favorites", L"", 11, scNone},
        {&TfrmTabs::actRemoveFromFavs, L"actRemoveFromFavs", L"Remove from Favorites", L"", 12, scNone},
        {&TfrmTabs::actCopyAddress, L"actCopyAddress", L"Copy address to the Clipboard", L"", -1,
         scShift | scCtrl | 'C'},
        {&TfrmTabs::actOpenAddress, L"actOpenAddress", L"Open address from the Clipboard", L"", -1,
         scShift | scCtrl | 'V'},
        {&TfrmTabs::actCloseAll, L"actCloseAll", L"", L"Close all tabs", 15, scShift | scCtrl | 'W'},
        {&TfrmTabs::actMoveToNew, L"actMoveToNew", L"Move to a new workspace", L"", 18, scNone},
        {&TfrmTabs::actCloseTab, L"actCloseTab", L"Close the Tab", L"", -1, scCtrl | 'W'},
        {&TfrmTabs::actWorkTemp, L"actWorkTemp", L"Create Temporary Workspace", L"", -1, scNone},
        {&TfrmTabs::actWorkSave, L"actWorkSave", L"Save current state", L"", -1, scCtrl | 'S'},
        {&TfrmTabs::actWorkEdit, L"actWorkEdit", L"Edit this Workspace...", L"", -1, scNone},
        {&TfrmTabs::actWorkDelete, L"actWorkDelete", L"Delete this Workspace", L"", -1, scNone},
        {&TfrmTabs::actWorkSaveAs, L"actWorkSaveAs", L"Save as New Workspace...", L"", -1, scNone},
        // Insert with the extended-key bit, as the registry stores it.
        {&TfrmTabs::actFavorites, L"actFavorites", L"Favorites...", L"", -1, 0x102D},
        {&TfrmTabs::actSelectNextTab, L"actSelectNextTab", L"Select next tab", L"", -1, scCtrl | VK_TAB},
        {&TfrmTabs::actShowHiddenRefresh, L"actShowHiddenRefresh", L"Show hidden items till refresh", L"", -1, scNone},
        {&TfrmTabs::actCloseOtherTabs, L"actCloseOtherTabs", L"Close other tabs", L"", -1, scNone},
        {&TfrmTabs::actCloseToRight, L"actCloseToRight", L"Close tabs to the right", L"", -1, scNone},
        {&TfrmTabs::actReopenClosed, L"actReopenClosed", L"Reopen closed tab", L"", -1, scShift | scCtrl | 'T'},
        {&TfrmTabs::actColorFilters, L"actColorFilters", L"Color filters...", L"", -1, scNone},
    };
    for (const Row &row : rows)
    {
        auto *action = Ui::Own<Ui::TAction>(this);
        action->SetName(row.Name);
        action->SetActionList(aclButtons);
        action->SetCaption(row.Caption);
        action->SetHint(row.Hint);
        action->SetImageIndex(row.Image);
        action->SetShortCut(row.ShortCut);
        // Stores the action through the row's member pointer; code such as CreateButtons then
        // finds it under its own name.
        this->*row.Field = action;
    }
}

TfrmTabs::~TfrmTabs()
{
    // Comes first so that Destroying() is true for all that follows: Notification then makes no
    // new bridges and frees no panels, and a late selection is ignored.
    BeginDestroy();
    UnregisterCommands();
    FuzzyUnregister(this);
    RevokeDropTargets();
    tbrTabs->OnTabSelecting = nullptr;
    tbrTabs->OnTabSelected = nullptr;
    // The bound panes go with their host panels and free their own bridges.
    ReleaseBoundBriges();
}

void TfrmTabs::Resize()
{
    Ui::TForm::Resize();
}

// Picks the caption by the form of the path. "D:\Work\Docs" gives "Docs", a path starting with a
// backslash stays whole, "C:" is looked up as "C:\", and an empty path gives the computer's name.
// A path under "\Users\" is left to the shell's display name.
std::wstring TfrmTabs::CaptionForPath(const std::wstring &path)
{
    auto displayName = [](const std::wstring &p) { return DisplayName ? DisplayName(p) : GetCaptionFromPath(p); };
    std::wstring caption;
    if (path.size() == 2 && path[1] == L':')
        caption = displayName(path + L"\\");
    else if (path.empty())
        caption = ComputerName ? ComputerName() : GetMyComputerName();
    if (caption.empty())
    {
        if (!path.empty() && path[0] == L'\\')
            caption = path;
        else if (path.find(L":\\Users\\") != std::wstring::npos) // the shell names the profile folders
            caption = displayName(path);
        else
        {
            size_t cut = path.find_last_of(L"\\/:");
            caption = cut == std::wstring::npos ? path : path.substr(cut + 1);
        }
    }
    // The last resort: "D:\Work\" has nothing after its last backslash, so the whole path is
    // shown. An empty path without a computer name stays empty.
    if (caption.empty())
        caption = path;
    return caption;
}

// Adds a tab for a folder, with its pane at once or, without createComponents, only with the
// caption and path a later pane needs. The bridge is returned even when making the pane failed, so
// ZivuvuruInstance and not the result tells whether there is one. Such a tab tries again when it
// is selected.
TTabZivuvuruBrige *TfrmTabs::AddZivuvuru(const std::wstring &captionTab, const std::wstring &path,
                                         bool createComponents, bool tabInsert, int tabInsertIndex, bool beepOnFail)
{
    // A settled bar selects a tab added to an empty set on its own: that waits for the whole tab.
    const bool bracket = !isUpdating_;
    if (bracket)
        BeginUpdate();
    auto owned = std::make_unique<TTabZivuvuruBrige>();
    TTabZivuvuruBrige *brige = owned.get();
    // The list owns the bridge from here on; the raw pointer stays valid because only the
    // unique_ptr moves.
    unboundBriges_.push_back(std::move(owned));
    brige->Container = this;
    brige->Panel = NewHostPanel(pnlMain);

    std::wstring caption = captionTab.empty() ? CaptionForPath(path) : captionTab;
    std::wstring shownPath = path;
    TZivuvuruInstance *zivuvuru = nullptr;
    if (createComponents)
    {
        // Made without its components, which follow below once the bridge knows its tab and the
        // pane sits in its host panel.
        zivuvuru = MakePane(caption, shownPath, brige, false, beepOnFail);
        if (!zivuvuru)
            XLog::Error(L"TfrmTabs.AddZivuvuru", L"CreateZivuvuruInstance fail", path);
    }
    else
    {
        // The next idle pass makes the missing panes without waiting for its usual pause.
        PreloadPending = true;
        if (host_)
            host_->SetWorkspaceLoaded(false);
    }
    // Uses the caption and path as MakePane left them, not the ones passed in.
    AddZivuvuru(zivuvuru, brige, caption, shownPath, tabInsert, tabInsertIndex);
    if (zivuvuru)
    {
        zivuvuru->CreateAllComponents();
        LinkCrumbBar(zivuvuru, brige);
    }
    // The call above bound the pane, so the bridge now passes to it.
    ReleaseBoundBriges();
    if (bracket)
        EndUpdate();
    return brige;
}

// Puts a tab on the bar for a bridge and, if given, a pane, which may both come from elsewhere. A
// null bridge is created and handed back through the reference. A null pane leaves the tab to be
// filled on its first selection.
TTabZivuvuruBrige *TfrmTabs::AddZivuvuru(TZivuvuruInstance *&zivuvuru, TTabZivuvuruBrige *&brige,
                                         const std::wstring &captionTab, const std::wstring &path, bool tabInsert,
                                         int tabInsertIndex)
{
    // A settled bar selects a tab added to an empty set on its own: that waits for the whole record.
    const bool bracket = !isUpdating_;
    if (bracket)
        BeginUpdate();
    if (!brige)
    {
        auto owned = std::make_unique<TTabZivuvuruBrige>();
        brige = owned.get();
        unboundBriges_.push_back(std::move(owned));
    }
    brige->Container = this;
    // A bridge taken over may still name its former tab; the new one is entered below.
    brige->Tab = nullptr;
    // A host panel under another parent stays behind: the bridge gets a new one in this tab set
    // and the pane moves over.
    if (!brige->Panel || brige->Panel->Parent() != pnlMain)
        brige->Panel = NewHostPanel(pnlMain);
    if (zivuvuru)
    {
        // Hidden before the move, so it does not appear in the new place before its tab is
        // selected.
        zivuvuru->SetVisible(false);
        if (zivuvuru->Parent() != brige->Panel)
            zivuvuru->SetParent(brige->Panel);
        brige->ZivuvuruInstance = zivuvuru;
        // An adopted pane already owns its record: watch it like one bound here.
        bool ownRecord = std::any_of(unboundBriges_.begin(), unboundBriges_.end(),
                                     [&](const auto &owned) { return owned.get() == brige; });
        // A bridge still in unboundBriges_ gets its watch entry from ReleaseBoundBriges; adding
        // one here too would watch the same pane twice.
        if (!ownRecord)
        {
            boundPanes_.push_back({brige, zivuvuru, brige->Panel, nullptr});
            zivuvuru->FreeNotification(this);
        }
    }
    brige->InitCaptionTab = captionTab;
    brige->InitPath = path;
    TJvTabBarItem *tab =
        tabInsert ? tbrTabs->InsertTab(captionTab, path, tabInsertIndex) : tbrTabs->AddTab(captionTab, path);
    brige->Tab = tab;
    // The entry of an adopted pane was made before its tab existed. Notification needs the tab to
    // restore caption and folder.
    for (TBoundPane &bound : boundPanes_)
        if (bound.Brige == brige)
            bound.Tab = tab;
    tab->SetImageIndex(TabIconIndex(path));
    // Has to be set before the bracket closes: the bar may select this tab then, and
    // tbrTabsTabSelected treats a tab without data as one without a pane.
    tab->Data = brige;
    if (zivuvuru)
        LinkCrumbBar(zivuvuru, brige);
    briges_.push_back(brige);
    if (zivuvuru && host_ && host_->IsHelpMode())
        zivuvuru->SetHelpMode(true);
    StateChanged = true;
    if (bracket)
        EndUpdate();
    return brige;
}

// Finds a tab by folder without regard to case, so "c:\work" matches "C:\Work"; otherwise the text
// must be the same. The current pane is tried first, so it wins when several tabs show the folder.
// A tab without a pane is compared by the folder it would open.
TTabZivuvuruBrige *TfrmTabs::FindZivuvuru(const std::wstring &path, bool excludeActiveZivuvuru) const
{
    const std::wstring wanted = Rtl::LowerCase(path);
    if (!excludeActiveZivuvuru && currentZivuvuru_ && Rtl::LowerCase(currentZivuvuru_->Path()) == wanted)
        return currentZivuvuru_->Bridge();
    TJvTabBarItem *selected = tbrTabs->SelectedTab();
    for (TTabZivuvuruBrige *brige : briges_)
    {
        // The selected tab is tested as well as the current pane, since a selected tab may have no
        // pane.
        if (excludeActiveZivuvuru &&
            ((currentZivuvuru_ && brige->ZivuvuruInstance == currentZivuvuru_) || (selected && brige->Tab == selected)))
            continue;
        const std::wstring shown = brige->ZivuvuruInstance ? brige->ZivuvuruInstance->Path() : brige->InitPath;
        if (Rtl::LowerCase(shown) == wanted)
            return brige;
    }
    return nullptr;
}

// Selects a tab by its place in the bar; a wrong index is logged and changes nothing. The
// selection handlers bind and show the pane, and the rest here tells the pane and the host whether
// this tab set is the active one.
void TfrmTabs::SetActiveTab(int index)
{
    if (index < 0 || index >= tbrTabs->TabCount())
    {
        XLog::Error(L"TfrmTabs.SetActiveTab", L"Wrong Index: " + Rtl::IntToStr(index));
        return;
    }
    TJvTabBarItem *tab = tbrTabs->Tabs(index);
    // Selecting the selected tab again must still bind and show its pane. The bar fills a gap in
    // its selection with a tab of its own choice when its update ends, so a bracket spans the gap.
    if (tbrTabs->SelectedTab() == tab)
    {
        BeginUpdate();
        tbrTabs->SetSelectedTab(nullptr);
        tbrTabs->SetSelectedTab(tab);
        EndUpdate();
    }
    else
        tbrTabs->SetSelectedTab(tab);
    // The selection handlers have set currentZivuvuru_, so this speaks to the pane of the tab just
    // selected.
    if (IsActive)
    {
        if (currentZivuvuru_)
            currentZivuvuru_->SetActive();
        if (host_)
        {
            host_->SyncLeftMenu(currentZivuvuru_);
            host_->SetWorkSpaceNameTab(tab->Caption());
        }
    }
    else if (currentZivuvuru_)
        currentZivuvuru_->SetInactive();
}

int TfrmTabs::ActiveTabIndex() const
{
    return tbrTabs->IndexOf(tbrTabs->SelectedTab());
}

// Asked twice per selection: tbrTabsTabSelecting opens a bracket on a yes and tbrTabsTabSelected
// closes one on a yes. The answer must not change between the two, or the bracket count no longer
// adds up.
bool TfrmTabs::SelectionNeedsBracket() const
{
    // From Vista on the window flickers without it; a tab set alone or a split always needs it.
    static const bool vistaOrLater = Rtl::OsVersionAtLeast(6, 0);
    return vistaOrLater || !host_ || host_->IsSplitting();
}

void TfrmTabs::tbrTabsTabSelecting(TJvTabBarItem *, bool &allowSelect)
{
    // Saved now, while the pane being left is still the current one.
    if (currentZivuvuru_)
        currentZivuvuru_->SaveFolderState();
    // Tabs cannot be dragged in the middle of a switch; tbrTabsTabSelected allows it again.
    tbrTabs->AllowTabMoving = false;
    // Stays open on return; tbrTabsTabSelected closes it once the new pane is in place.
    if (SelectionNeedsBracket())
        BeginUpdate();
    allowSelect = true;
}

// Completes a selection. A tab with a bridge gets its pane made if needed and shown; a tab without
// one leaves no current pane. With no tab selected the current pane stays as it is, and the host
// is told if the bar has become empty.
void TfrmTabs::tbrTabsTabSelected(TJvTabBarItem *item)
{
    if (Destroying())
        return;
    if (item && item->Data)
    {
        TTabZivuvuruBrige *brige = item->Data;
        // The pane is placed and shown in its panel before the panel shows: one layout, not two.
        if (brige->Panel && !brige->Panel->Visible())
            FitHostPanel(brige->Panel, pnlMain);
        // Null when the pane could not be made: the host panel is then shown empty and no pane is
        // current.
        TZivuvuruInstance *zivuvuru = EnsureTabZivuvuru(brige);
        // Every other host goes, also one whose tab left (closed, moved or split off) while its
        // pane waits to be freed: the cell shows exactly one host, the selected tab's.
        for (size_t i = 0; i < pnlMain->ControlCount(); ++i)
            if (Ui::TControl *other = pnlMain->Controls(i); other != brige->Panel)
                other->SetVisible(false);
        // Done before SetCurrentZivuvuru overwrites the pointer to the pane being left.
        if (currentZivuvuru_ && currentZivuvuru_ != zivuvuru)
            currentZivuvuru_->ShellUnRegister();
        SetCurrentZivuvuru(zivuvuru);
        if (zivuvuru)
        {
            zivuvuru->TouchLastActive();
            // SetCurrentZivuvuru does not show a pane inside a bracket or one that is current
            // already, so it is shown here in either case.
            zivuvuru->SetVisible(true);
            // A pane made without a path has not been anywhere yet: its tab names the computer folder.
            if (zivuvuru->View() && !zivuvuru->View()->IdList() && zivuvuru->ViewMode() != emNonConnected &&
                zivuvuru->Path().empty())
                zivuvuru->SetPath(L"");
        }
        if (brige->Panel)
        {
            brige->Panel->SetVisible(true);
            brige->Panel->BringToFront();
        }
    }
    else if (item)
        SetCurrentZivuvuru(nullptr);
    else if (GetCount() == 0 && host_)
        host_->UpdateVisibility();
    FocusCurrentZivuvuru();
    tbrTabs->AllowTabMoving = true;
    StateChanged = true;
    if (SelectionNeedsBracket())
        EndUpdate();
    // Repeats what the outermost EndUpdate does, for a selection made without a bracket or inside
    // one that is still open.
    if (currentZivuvuru_)
        currentZivuvuru_->UpdateVisibility();
}

// Changes the current pane and passes on visibility, form caption and active state. The same pane
// again is left untouched, and null hides the old pane but keeps the caption.
void TfrmTabs::SetCurrentZivuvuru(TZivuvuruInstance *zivuvuru)
{
    if (zivuvuru == currentZivuvuru_)
        return;
    if (currentZivuvuru_)
        currentZivuvuru_->SetVisible(false);
    currentZivuvuru_ = zivuvuru;
    if (!zivuvuru)
        return;
    // Inside a bracket the new pane stays as it is; EndUpdate shows the current one when the
    // bracket closes.
    if (!isUpdating_)
        zivuvuru->SetVisible(true);
    SetCaption(zivuvuru->Caption());
    if (IsActive)
        zivuvuru->SetActive();
    else
        zivuvuru->SetInactive();
}

void TfrmTabs::FocusCurrentZivuvuru()
{
    if (currentZivuvuru_)
        currentZivuvuru_->SetZivuvuruFocus(true, true, false);
}

void TfrmTabs::SetStripColor(Ui::TColor color)
{
    pnlTop->SetColor(color);
    // The bar paints this colour itself, and the strip's repaint does not reach its window.
    if (tbrTabs->BackgroundColor == color)
        return;
    tbrTabs->BackgroundColor = color;
    tbrTabs->Invalidate();
}

// Makes this the tab set that keys go to. With a host the request goes there first, and the part
// below runs when the host calls again with this set as its active one; without a host it runs at
// once.
void TfrmTabs::SetActive()
{
    // The workspace decides which cell is active; it calls back once this one is.
    if (host_ && host_->ActiveTabs() != this)
    {
        // By the time it calls back, the host must name this set in ActiveTabs, or the two would
        // call each other without end.
        host_->SetActiveTabs(this);
        return;
    }
    // Set before UpdateStripColor, which does nothing for an inactive tab set.
    IsActive = true;
    UpdateStripColor();
    LastActive = Rtl::TickCount32();
    if (currentZivuvuru_)
    {
        currentZivuvuru_->SetActive();
        if (host_)
        {
            host_->SyncLeftMenu(currentZivuvuru_);
            if (TJvTabBarItem *selected = tbrTabs->SelectedTab())
                host_->SetWorkSpaceNameTab(selected->Caption());
        }
    }
    // Focus moves only if the window is in the foreground already, so activating a cell in the
    // background does not pull the keyboard away from another window.
    if (Ui::TForm *window = Window(); window && window->HandleAllocated() && GetForegroundWindow() == window->Handle())
        FocusCurrentZivuvuru();
    // The dynamic actions are made on the first activation and kept as long as the list holds any.
    if (!aclActionsDynamic || aclActionsDynamic->ActionCount() == 0)
        GenerateDynamicActions(false);
}

void TfrmTabs::UpdateStripColor()
{
    // One tab set alone needs no mark; among several the strip shows which one keys go to.
    if (IsActive)
        SetStripColor(host_ && host_->PanelsCount() > 1 ? Ui::TColor(0xFFDFBF) : Ui::clWindow);
}

void TfrmTabs::SetInactive()
{
    SetStripColor(Ui::clWindow);
    IsActive = false;
    if (currentZivuvuru_)
        currentZivuvuru_->SetInactive();
}

// Opens a bracket in which the bar, the layout and the host hold still. Brackets nest: the first
// takes the locks and sets the count to 1, the inner ones just add to it.
void TfrmTabs::BeginUpdate()
{
    if (isUpdating_ && updateCount_ >= 0)
    {
        ++updateCount_;
        return;
    }
    // A count of -1 stands for no counted bracket, even with isUpdating_ set, so this call starts
    // from 0 and takes the locks itself.
    if (updateCount_ == -1)
        updateCount_ = 0;
    if (updateCount_ != 0)
        XLog::Error(L"TfrmTabs.BeginUpdate", L"UpdateCount invalid", Rtl::IntToStr(updateCount_));
    ++updateCount_;
    isUpdating_ = true;
    tbrTabs->BeginUpdate();
    // The flag keeps DisableAlign and EnableAlign in pairs, whichever bracket comes to undo it.
    if (!alignSuspended_)
    {
        DisableAlign();
        alignSuspended_ = true;
    }
    // Remembers that this bracket holds a lock on the host, so EndUpdate gives back just what was
    // taken.
    isWorkspaceUpdating_ = host_ != nullptr;
    if (host_)
        host_->BeginUpdate(true);
}

// Closes one bracket; the locks are released with the outermost. With a count of 2 it drops to 1
// and returns, and the next call does the work. A call without an open bracket is logged and
// ignored.
void TfrmTabs::EndUpdate()
{
    if (!isUpdating_)
    {
        XLog::Error(L"TfrmTabs.EndUpdate", L"not IsUpdating", Rtl::IntToStr(updateCount_));
        return;
    }
    if (--updateCount_ > 0)
        return;
    // Closing the bracket a tab set is born in leaves no debt for the next one.
    updateCount_ = 0;
    // Cleared before the bar's own end, so a bracket opened from there starts afresh at 1 and does
    // not join the one being closed.
    isUpdating_ = false;
    // The bar's own end may select a tab, which opens and closes a bracket of its own: this one's
    // share of the workspace's lock is taken now, so the nested one cannot close it.
    const bool closeWorkspace = isWorkspaceUpdating_;
    isWorkspaceUpdating_ = false;
    tbrTabs->EndUpdate();
    // A bracket nested in the bar's end finds alignment still suspended and enables it itself. The
    // flag is then false here, and EnableAlign runs once for the one DisableAlign.
    if (alignSuspended_)
    {
        alignSuspended_ = false;
        EnableAlign();
    }
    // Makes up for SetCurrentZivuvuru, which leaves a new pane unshown while a bracket is open.
    if (currentZivuvuru_)
        currentZivuvuru_->SetVisible(true);
    if (closeWorkspace && host_)
        host_->EndUpdate(true);
    if (currentZivuvuru_)
        currentZivuvuru_->UpdateVisibility();
}

void TfrmTabs::CheckIntegrity(const std::wstring &, bool)
{
}

int TfrmTabs::GetCount() const
{
    return tbrTabs->TabCount();
}

// The index is a place in the bar, not in briges_: new bridges are appended there even when their
// tab was inserted further left. Null if there is no such tab.
TTabZivuvuruBrige *TfrmTabs::Brige(int index) const
{
    TJvTabBarItem *tab = tbrTabs->Tabs(index);
    return tab ? tab->Data : nullptr;
}

// Returns the tab's pane and makes it on first use, this time with its components at once, as the
// bridge already has its tab. A failure is logged and yields null; the bridge stays unbound, so
// the next call tries again.
TZivuvuruInstance *EnsureTabZivuvuru(TTabZivuvuruBrige *brige)
{
    if (!brige)
        return nullptr;
    if (brige->ZivuvuruInstance)
        return brige->ZivuvuruInstance;
    // Copies, since MakePane may change them; the bridge keeps its own values for another try.
    std::wstring caption = brige->InitCaptionTab;
    std::wstring path = brige->InitPath;
    TZivuvuruInstance *zivuvuru = MakePane(caption, path, brige, true, false);
    if (!zivuvuru)
    {
        XLog::Error(L"EnsureTabZivuvuru", L"CreateZivuvuruInstance fail", brige->InitPath);
        return nullptr;
    }
    // Kept hidden; tbrTabsTabSelected shows it once the other hosts are out of the way.
    zivuvuru->SetVisible(false);
    if (brige->Panel)
        zivuvuru->SetParent(brige->Panel);
    brige->ZivuvuruInstance = zivuvuru;
    LinkCrumbBar(zivuvuru, brige);
    // Passes the bridge to its new pane. A container that is not a TfrmTabs keeps no such list and
    // is skipped.
    if (TabsOf(brige))
        TabsOf(brige)->ReleaseBoundBriges();
    zivuvuru->RemoveMonitoringStart();
    return zivuvuru;
}

// ------------------------------------------------ the panes' container

void TfrmTabs::ActivateContainer()
{
    if (host_)
        host_->SetActiveTabs(this);
}

void TfrmTabs::ShowActiveLook()
{
    SetActive();
}

bool TfrmTabs::ContainerActive() const
{
    return IsActive;
}

// Only the pane the host follows may change the left menu and the workspace's name; news from
// others is dropped.
void TfrmTabs::PaneActivated(TZivuvuruInstance *pane)
{
    if (!host_ || !host_->IsFollowedPane(pane))
        return;
    host_->SyncLeftMenu(pane);
    if (const TTabZivuvuruBrige *brige = pane ? pane->Bridge() : nullptr; brige && brige->Tab)
        host_->SetWorkSpaceNameTab(brige->Tab->Caption());
}

TZivuvuruInstance *TfrmTabs::SelectedPane() const
{
    return CurrentZivuvuru();
}

bool TfrmTabs::WindowLoading() const
{
    return host_ && host_->IsLoading();
}

void TfrmTabs::StartFocusCheck()
{
    if (host_)
        host_->StartFocusCheck();
}

int TfrmTabs::PaneTabCount() const
{
    return GetCount();
}

// A bridge whose tab is not made yet has the index -1.
int TfrmTabs::TabIndexOf(const TTabZivuvuruBrige &brige) const
{
    return brige.Tab ? brige.Tab->Index() : -1;
}

void TfrmTabs::SelectTab(int index)
{
    SetActiveTab(index);
}

// Carries a pane's new folder over to its tab. The form's caption is set even if the bridge has no
// tab, and a negative imageIndex keeps the tab's present icon.
void TfrmTabs::ShowTabCaption(const TTabZivuvuruBrige &brige, const std::wstring &caption,
                              const std::wstring &captionTab, const std::wstring &path, int imageIndex)
{
    SetCaption(caption);
    StateChanged = true;
    if (!brige.Tab)
        return;
    brige.Tab->SetCaptionPath(captionTab, path);
    if (imageIndex >= 0)
        brige.Tab->SetImageIndex(imageIndex);
}

void TfrmTabs::RepaintTabs()
{
    if (tbrTabs)
        tbrTabs->Repaint();
}

Ui::TPanel *TfrmTabs::ButtonStrip() const
{
    return pnlTop;
}

int TfrmTabs::StripButtonHeight() const
{
    // Before the buttons exist the height follows from the strip: 26 - 2 = 24.
    return btnOptions ? btnOptions->Height() : (pnlTop ? pnlTop->Height() - 2 : 0);
}

void TfrmTabs::PinnedButtonsChanged(TZivuvuruInstance *pane)
{
    // The strip reflects the current pane, so a change in a pane behind it needs no update.
    if (pane && CurrentZivuvuru() == pane)
        UpdateSeparateButtons();
}

void TfrmTabs::ShowOptionsMenu(Ui::TControl *below)
{
    DropMenuBelow(below, pmnOptions);
}

void TfrmTabs::DragOverStrip(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept)
{
    tbrTabsDragOver(sender, source, x, y, accept);
}

void TfrmTabs::DropOnStrip(Ui::TComponent *sender, Ui::TComponent *source, int x, int y)
{
    tbrTabsDragDrop(sender, source, x, y);
}

// Opens a folder in a new tab. Without select the tab gets no pane yet, which keeps opening many
// folders cheap; with select the pane is made at once. True means that a tab was added, not that
// its pane could be made.
bool TfrmTabs::OpenInTab(const std::wstring &path, bool select)
{
    if (!select)
        return AddZivuvuru(L"", path, false, false, -1, false) != nullptr;
    TTabZivuvuruBrige *brige = AddZivuvuru(L"", path, true, true, -1, false);
    if (!brige)
        return false;
    // The index is read from the tab, as the bar decides where an inserted tab ends up.
    if (brige->Tab)
        SetActiveTab(brige->Tab->Index());
    return true;
}

void TfrmTabs::OpenPaths(std::vector<std::wstring> &paths, const TTabZivuvuruBrige *replace, bool selectFirst)
{
    OpenPathes(paths, replace ? replace->Tab : nullptr, selectFirst);
}

void TfrmTabs::OpenInSplit(const std::wstring &path, bool vertical)
{
    if (vertical)
        VerticalSplit(nullptr, path);
    else
        HorisontalSplit(nullptr, path);
}

bool TfrmTabs::AllowSplit(bool vertical) const
{
    // The host takes a pointer that is not const; nothing is changed on this side. Without a host
    // there is nothing to split, so the answer is no.
    auto *self = const_cast<TfrmTabs *>(this);
    if (!host_)
        return false;
    return vertical ? host_->AllowVerticalSplit(self) : host_->AllowHorizontalSplit(self);
}

// Null without a host, in which case SetActive moves no focus. The other window queries below have
// neutral answers for that case too: an empty text, 0 or an empty list.
Ui::TForm *TfrmTabs::Window() const
{
    return host_ ? host_->HostForm() : nullptr;
}

std::wstring TfrmTabs::WindowID() const
{
    return host_ ? host_->WindowID() : std::wstring();
}

int TfrmTabs::WindowIconIndex() const
{
    return host_ ? host_->IconIndex() : 0;
}

int TfrmTabs::WindowPanelsCount() const
{
    return host_ ? host_->PanelsCount() : 0;
}

void TfrmTabs::MarkStateChanged()
{
    StateChanged = true;
}

// Locks the host alone and is not counted in updateCount_, so EndUpdate does not undo it: each
// call needs its own EndWindowUpdate.
void TfrmTabs::BeginWindowUpdate()
{
    if (host_)
        host_->BeginUpdate(true);
}

void TfrmTabs::EndWindowUpdate()
{
    if (host_)
        host_->EndUpdate(true);
}

std::vector<TZivuvuruInstance *> TfrmTabs::NearPanes(TZivuvuruInstance *pane)
{
    return host_ ? host_->NearPanes(pane) : std::vector<TZivuvuruInstance *>();
}

// The container is held as a more general type, so the cast is checked: null for a null bridge,
// for one not placed yet and for any container that is not a TfrmTabs.
TfrmTabs *TabsOf(const TTabZivuvuruBrige *brige)
{
    return brige ? dynamic_cast<TfrmTabs *>(brige->Container) : nullptr;
}

// Follows the chain from pane to bridge to tab set to host. A missing link is logged and gives
// null; a tab set without a host gives null too, but with no log entry, so callers have to test
// the result.
ITabsHost *ZivuvuruToHost(TZivuvuruInstance *zivuvuru)
{
    if (!zivuvuru)
    {
        XLog::Info(L"ZivuvuruToWorkspace", L"Zivuvuru = nil");
        return nullptr;
    }
    if (!zivuvuru->Bridge())
    {
        XLog::Info(L"ZivuvuruToWorkspace", L"TabZivuvuruBrige = nil");
        return nullptr;
    }
    TfrmTabs *tabs = TabsOf(zivuvuru->Bridge());
    if (!tabs)
    {
        XLog::Info(L"ZivuvuruToWorkspace", L"FormTabs = nil");
        return nullptr;
    }
    return tabs->Host();
}
