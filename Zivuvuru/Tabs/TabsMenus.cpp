/*
 * Builds the popup menus of a tab set, gives its actions their handlers and brings the menus up to
 * date each time they open. A click or shortcut ends in a TfrmTabs method, which works on a tab,
 * changes a global setting or passes the command to host_, which may be null. CreateMenus has to
 * run before the popup handlers, which use the items it stores and rely on the order it adds them
 * in. The tab commands share ActiveBrige: the tab menu sets it as it opens, and the actions set it
 * to the current tab just before they run. The workspace list becomes both menu entries and
 * dynamic actions, tied to their workspace by name.
 */
#include <windows.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Color/Editor.h"
#include "Common/DebugForm.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/Favorites.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/ShortCut.h"
#include "Platform/Ui/SpeedButton.h"
#include "Service/BugReportForm.h"
#include "Service/Feedback.h"
#include "Service/Updater.h"
#include "Service/XInternet.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Images/Images.h"
#include "Zivuvuru/Hints/Hints.h"
#include "Zivuvuru/Shell/Integration.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Shell/PaneLaunch.h"
#include "Zivuvuru/Search/Search.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/TabsMenusRules.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

using namespace TabsMenusRules;

namespace
{

// The name matters beyond labelling: pmnTabsPopup and pmnWorkspacePopup find items by it, and
// WorkspaceIDOf reads an ID out of it. Without a click function OnClick stays unset, as for the
// submenu parents and the button items, which get their handler later.
Ui::TMenuItem *Item(Ui::TMenuItem *parent, const wchar_t *name, const std::wstring &caption,
                    std::function<void()> click = {}, int image = -1)
{
    Ui::TMenuItem *item = parent->NewItem(caption);
    item->SetName(name);
    item->SetImageIndex(image);
    if (click)
        item->OnClick = [click = std::move(click)](Ui::TComponent *) { click(); };
    return item;
}

void Line(Ui::TMenuItem *parent)
{
    parent->NewItem(L"-");
}

// Menu items are not linked to their actions: a linked item takes the action's caption and
// visibility on every change, and these menus show captions and hide items of their own. Before a
// menu shows, each item takes its action's state and registered shortcut.
void Mirror(Ui::TMenuItem *item, Ui::TAction *action)
{
    if (!item || !action)
        return;
    // The update comes first so that the action's OnUpdate can set the enabled and visible flags
    // before they are copied below.
    action->Update();
    item->SetEnabled(action->Enabled());
    item->SetVisible(action->Visible());
    item->SetShortCut(GetHotkeyFromAction(action->Name()));
}

// An item that runs an action and shows the action's caption.
Ui::TMenuItem *ActionItem(Ui::TMenuItem *parent, const wchar_t *name, Ui::TAction *action,
                          const std::wstring &caption = {})
{
    // Caption and image are read once, while the menu is built, and Mirror does not copy them
    // later. The closure holds the bare action pointer, so the action must outlive the item.
    return Item(
        parent, name, caption.empty() ? action->Caption() : caption, [action] { action->Execute(); },
        action->ImageIndex());
}

Ui::TImageList *SmallIcons()
{
    return SmallIconList();
}

Ui::TImageList *WorkspaceIcons()
{
    return WorkspaceIconList();
}

// Reverses the naming used by GenerateDynamicActions: "Workspace12" gives "12". A null sender or a
// name without the prefix gives an empty ID. Menu entries and dynamic actions both come through
// here, so renaming either breaks the way back to the workspace.
std::wstring WorkspaceIDOf(const Ui::TComponent *sender)
{
    constexpr std::wstring_view prefix = L"Workspace";
    if (!sender || !sender->Name().starts_with(prefix))
        return {};
    return sender->Name().substr(prefix.size());
}

std::wstring SystemFolderFile(const wchar_t *file)
{
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too small, so both
    // cases leave nothing usable in the buffer. On success the length excludes the terminating
    // null, which is why it can serve as the string's length below.
    if (length == 0 || length >= MAX_PATH)
    {
        XLog::Error(L"GetSystemDirectory", L"fail", file, GetLastError());
        return {};
    }
    return std::wstring(system, length) + L"\\" + file;
}

} // namespace

// ---------------------------------------------------------------- building the menus

void TfrmTabs::CreateMenus()
{
    tbrTabs->SetPopupMenu(pmnTabs);
    tbrTabs->PopupMenuEmpty = pmnNewTab;
    for (Ui::TPopupMenu *menu : {pmnNewTab, pmnCloseTabs, pmnTabs, pmnOptions})
        menu->SetImages(SmallIcons());
    pmnWorkspace->SetImages(WorkspaceIcons());

    // The order of these items is bound to pmnNewTabPopup, which starts at index 2 and pairs items
    // with its rows by position, skipping lines. An item added, removed or moved here needs the
    // same change in those rows, or the items after it take the state of the wrong action.
    Ui::TMenuItem *m = pmnNewTab->Items();
    mitOpenaddressfromtheClipboard = Item(m, L"mitOpenaddressfromtheClipboard", L"Open address from the Clipboard",
                                          [this] { OpenClipboardInNewTabs(); });
    Line(m);
    mitVertSplit2 = ActionItem(m, L"mitVertSplit2", actVertSplit, L"Vertical split");
    ActionItem(m, L"mitHorSplit2", actHorSplit, L"Horizontal split");
    Line(m);
    mitCloseAll2 = ActionItem(m, L"mitCloseAll2", actCloseAll, L"Close all tabs");
    ActionItem(m, L"mitCloseOtherTabs2", actCloseOtherTabs);
    ActionItem(m, L"mitCloseToRight2", actCloseToRight);
    ActionItem(m, L"mitReopenClosed2", actReopenClosed);
    pmnNewTab->OnPopup = [this](Ui::TComponent *) { pmnNewTabPopup(); };

    // pmnCloseTabsPopup matches these by position too: items 0, 1 and 2 must stay in the order of
    // its action array.
    m = pmnCloseTabs->Items();
    ActionItem(m, L"mitCloseOtherTabs", actCloseOtherTabs);
    ActionItem(m, L"mitCloseToRight", actCloseToRight);
    ActionItem(m, L"mitReopenClosed", actReopenClosed);
    pmnCloseTabs->OnPopup = [this](Ui::TComponent *) { pmnCloseTabsPopup(); };

    m = pmnTabs->Items();
    // Evaluated at the click and not while the menu is built, so it gives the tab that
    // pmnTabsPopup stored for this opening, or null when the menu opened on no tab.
    auto menuTab = [this] { return ActiveBrige ? ActiveBrige->Tab : nullptr; };
    // The split items call SplitCommand with the menu's tab instead of running actVertSplit and
    // actHorSplit, because the menu can be opened on a tab that is not the current one.
    mitVerticalsplit = Item(
        m, L"mitVerticalsplit", L"Vertical split", [this, menuTab] { SplitCommand(true, menuTab()); }, 9);
    mitHorisontalsplit = Item(
        m, L"mitHorisontalsplit", L"Horizontal split", [this, menuTab] { SplitCommand(false, menuTab()); }, 10);
    Line(m);
    Item(m, L"CopyaddresstotheClipboard1", L"Copy address to the Clipboard",
         [this] { CopyaddresstotheClipboard1Click(); });
    Item(m, L"OpenaddressfromtheClipboard1", L"Open address from the Clipboard", [this] { actOpenAddressExecute(); });
    Line(m);
    mitDuplicatetheTab = Item(m, L"mitDuplicatetheTab", L"Duplicate the Tab", [this] { mitDuplicatetheTabClick(); });
    // Hidden until pmnTabsPopup asks DuplicateVisible, which depends on the new tab setting and so
    // may change between openings.
    mitDuplicatetheTab->SetVisible(false);
    Item(
        m, L"mitMovetoanewworkspace", L"Move to a new workspace",
        [this, menuTab] { mitMovetoanewworkspaceClick(menuTab()); }, 18);
    Line(m);
    mitAddtoFavorites = Item(
        m, L"mitAddtoFavorites", L"Add to Favorites...", [this] { mitAddtoFavoritesClick(); }, 11);
    mitRemovefromFavorites = Item(
        m, L"mitRemovefromFavorites", L"Remove from Favorites", [this] { mitRemovefromFavoritesClick(); }, 12);
    pmnTabs->OnPopup = [this](Ui::TComponent *) { pmnTabsPopup(); };

    m = pmnWorkspace->Items();
    ActionItem(m, L"mitCreateTemporaryWorkspace", actWorkTemp);
    // These two neighbouring lines are the brackets for the workspace entries. They stand at index
    // 1 and 2 after building; pmnWorkspacePopup inserts the entries at index 2, between them, and
    // on the next opening deletes from index 2 up to the next line. Without the second line it
    // would delete the fixed commands below.
    Line(m);
    Line(m);
    ActionItem(m, L"mitSavecurrentstate", actWorkSave);
    ActionItem(m, L"mitEditthisWorkspace", actWorkEdit);
    ActionItem(m, L"mitDeletethisWorkspace", actWorkDelete);
    Line(m);
    ActionItem(m, L"mitSaveasNewWorkspace", actWorkSaveAs);
    pmnWorkspace->OnPopup = [this](Ui::TComponent *) { pmnWorkspacePopup(); };

    m = pmnOptions->Items();
    ActionItem(m, L"mitShowhiddenitemstillrefresh", actShowHiddenRefresh);
    Ui::TMenuItem *options = Item(m, L"mitOptions", L"Options");
    mitShowleftpane = Item(options, L"mitShowleftpane", L"Show left pane", [this] {
        // The item checks itself, so Checked() is already the new choice here. With a host the
        // window decides where the choice is kept; without one it goes straight into the global
        // setting and is saved.
        const bool show = mitShowleftpane->Checked();
        if (host_)
            host_->ChooseLeftPane(show);
        else
        {
            ::ShowLeftPane = show;
            SaveSettings();
        }
    });
    mitShowleftpane->SetAutoCheck(true);
    mitDefaultview = Item(options, L"mitDefaultview", L"Default view");
    for (const TViewItem &view : ViewItems())
    {
        // Copied out of the row so that the closure, which runs long after the loop, holds its own
        // value. The same value goes into the tag, from which pmnOptionsPopup tells which view an
        // item stands for.
        const TZivuvuruViewStyle style = view.Style;
        Ui::TMenuItem *item = Item(mitDefaultview, L"", view.Caption, [this, style] {
            SetDefaultViewStyle(ConvertFromViewStyle(style));
            if (host_)
                host_->RefreshAll(false);
        });
        item->SetRadioItem(true);
        item->SetTag(style);
    }
    mitDefaultsort = Item(options, L"mitDefaultsort", L"Default sort by");
    for (const TSortItem &sort : SortItems())
    {
        const int column = sort.Column;
        Ui::TMenuItem *item = Item(mitDefaultsort, L"", sort.Caption, [this, column] {
            SetDefaultSortColumn(SortColumnToString(column, true));
            if (host_)
                host_->RefreshAll(false);
        });
        item->SetRadioItem(true);
        // The tag carries the column number back to pmnOptionsPopup, which checks the item by it.
        item->SetTag(column);
    }
    mitButtons = Item(options, L"mitButtons", L"Buttons");
    for (const TButtonsItem &button : ButtonsItems())
    {
        Ui::TMenuItem *item = Item(mitButtons, L"", button.Caption, {}, button.Image);
        item->SetAutoCheck(true);
        // The image number doubles as the key of the row: ButtonsItemClick and pmnOptionsPopup
        // look the setting up by comparing it with the tag. Two rows with the same image would
        // therefore be switched together.
        item->SetTag(button.Image);
        // Set after the item exists, because the handler needs the item's own pointer to read its
        // tag and mark.
        item->OnClick = [this, item](Ui::TComponent *) { ButtonsItemClick(item); };
    }
    mitFolderOptions = Item(options, L"mitFolderOptions", L"Folder Options...", [this] { mitFolderOptionsClick(); });
    ActionItem(options, L"mitColorFilters", actColorFilters);
    mitShowhiddenfiles = Item(options, L"mitShowhiddenfiles", L"Show hidden items", [this] {
        DefaultShowHiddenFiles = mitShowhiddenfiles->Checked();
        SaveSettings();
        if (host_)
            host_->RefreshAll(false);
    });
    mitShowhiddenfiles->SetAutoCheck(true);
    // The mark changes with the click, whatever comes of the call. pmnOptionsPopup sets it again
    // from IsZivuvuruReplaced, so the next opening shows the actual state.
    mitReplaceWindowsZivuvuru = Item(options, L"mitReplaceWindowsZivuvuru", L"Replace Windows Explorer", [this] {
        UpdateZivuvuruIntegration(mitReplaceWindowsZivuvuru->Checked(), false);
    });
    mitReplaceWindowsZivuvuru->SetAutoCheck(true);
    // No auto check here: the handler inverts UseOldSchoolShortcuts itself, and the mark is taken
    // from that setting when the menu opens.
    mitUseoldschoolshortcuts1 = Item(options, L"mitUseoldschoolshortcuts1", L"Use old-school shortcuts",
                                     [this] { mitUseoldschoolshortcuts1Click(); });
    mitUseEverythingSearchEngine =
        Item(options, L"mitUseEverythingSearchEngine", L"Use Everything Search Engine", [this] {
            UseEverythingSearchEngine = mitUseEverythingSearchEngine->Checked();
            SaveSettings();
        });
    mitUseEverythingSearchEngine->SetAutoCheck(true);
    Showlogswindow1 = Item(m, L"Showlogswindow1", L"Show logs window...", [] { ShowDebugWindow(); });
    Line(m);
    mitHelp = Item(m, L"mitHelp", L"Help...", [this] {
        if (host_)
            host_->SwitchHelpMode();
    });
    mitHelp->SetShortCut(VK_F1);
    Item(m, L"mitHaveaQuestion", L"Have a Question?", [this] { ShowFeedbackForm(Window(), ftContact); });
    Item(m, L"mitReportaBug", L"Report a Bug...", [this] { SendBugReport(Window(), true); });
    Item(m, L"mitRequestaFeature", L"Re&quest a Feature...",
         [] { XInternet::OpenURLinBrowser(XSettings::WebFeedbackFeature(ixZivuvuru)); });
    Item(m, L"mitPlugins", L"Plugins...",
         [] { XInternet::OpenURLinBrowser(XInternet::ServiceUrl() + L"/windows-zivuvuru/extensions.php"); });
    Item(m, L"mitVisitHomepage", L"Visit Homepa&ge...",
         [] { XInternet::OpenURLinBrowser(XInternet::ServiceUrl() + L"/"); });
    Line(m);
    Item(m, L"mitCheckforUpdates", L"Chec&k for Updates...",
         [this] { CheckForUpdates(Window(), ixZivuvuru, false, false); });
    Line(m);
    Item(m, L"mitExitQuorvelleZivuvuru", L"Exit", [] {
        // The message is posted, so this click handler returns before the message window deals
        // with it. The test for null is needed because PostMessageW without a window would put the
        // message into this thread's queue, where no window procedure gets it.
        if (MessageWindowHandle)
            PostMessageW(MessageWindowHandle, WM_DESTROY, 0, 0);
    });
    pmnOptions->OnPopup = [this](Ui::TComponent *) { pmnOptionsPopup(); };

    // The commands of the menus, as the shortcuts and the palette run them.
    auto on = [](Ui::TAction *action, auto execute) { action->OnExecute = [execute](Ui::TComponent *) { execute(); }; };
    // A tab command acts on the current tab.
    auto onCurrentTab = [this, on](Ui::TAction *action, void (TfrmTabs::*handler)()) {
        // The tab handlers read ActiveBrige, which may still point to the tab of the last menu
        // opening. A shortcut or the palette means the current tab, so it is set first. The tab
        // menu's own items call the same handlers directly and so keep the tab the menu was opened
        // on.
        on(action, [this, handler] {
            if (currentZivuvuru_)
                ActiveBrige = currentZivuvuru_->Bridge();
            (this->*handler)();
        });
    };
    on(actNewTab, [this] { btnNewTabClick(); });
    onCurrentTab(actCopyAddress, &TfrmTabs::CopyaddresstotheClipboard1Click);
    onCurrentTab(actAddToFavs, &TfrmTabs::mitAddtoFavoritesClick);
    onCurrentTab(actRemoveFromFavs, &TfrmTabs::mitRemovefromFavoritesClick);
    on(actWorkTemp, [this] { actWorkTempExecute(); });
    on(actWorkSave, [this] { actWorkSaveExecute(); });
    on(actWorkEdit, [this] { mitEditthisWorkspaceClick(); });
    on(actWorkDelete, [this] { actWorkDeleteExecute(); });
    on(actWorkSaveAs, [this] { mitSaveasNewWorkspaceClick(); });
    on(actFavorites, [] {});
    on(actSelectNextTab, [this] { actSelectNextTabExecute(); });
    on(actShowHiddenRefresh, [this] {
        if (currentZivuvuru_)
            currentZivuvuru_->ShowHiddenTillRefresh();
    });
    on(actColorFilters, [this] {
        // Stays null without a current pane; the editor is opened all the same.
        Ui::TComponent *view = nullptr;
        if (currentZivuvuru_)
            view = currentZivuvuru_->View();
        ShowColorEditor(Window(), view);
    });
    actCopyAddress->OnUpdate = [this](Ui::TComponent *) {
        actCopyAddress->SetEnabled(currentZivuvuru_ && !currentZivuvuru_->Path().empty());
    };
    // The idle update runs this for both actions on every pass: whether the shown path is a folder is
    // asked of the file system once per path, not twice per pass.
    struct TShownFolder
    {
        std::wstring Path;
        bool IsFolder = false;
        bool Known = false;
    };
    // The update closure is copied into both actions, and the shared pointer makes the two copies
    // use one cache. For a newly shown path the first update asks the file system and the second
    // finds the answer here.
    auto shown = std::make_shared<TShownFolder>();
    auto favouriteUpdate = [this, shown](Ui::TComponent *) {
        bool add = false;
        if (currentZivuvuru_)
        {
            const std::wstring path = currentZivuvuru_->Path();
            // Known tells a cache that was not filled yet from one filled for an empty path. The
            // answer holds until the path changes, whereas the favourites are searched on each
            // call, so adding or removing one shows at the next update.
            if (!shown->Known || shown->Path != path)
            {
                shown->Path = path;
                shown->IsFolder = IsFolderPath(path);
                shown->Known = true;
            }
            add = AddToFavoritesAllowed(FindFavoriteByPath(path) != nullptr, shown->IsFolder);
        }
        // The two actions are opposites: exactly one of them is enabled after this. Without a pane
        // add stays false, and the remove handler then returns by itself if it finds no pane to
        // work on.
        actAddToFavs->SetEnabled(add);
        actRemoveFromFavs->SetEnabled(!add);
    };
    actAddToFavs->OnUpdate = favouriteUpdate;
    actRemoveFromFavs->OnUpdate = favouriteUpdate;
    auto workspaceUpdate = [this](Ui::TComponent *) {
        // Without a host the tab set counts as temporary with no changes to save. The result
        // covers three actions at once, so the update of one of them refreshes the others too.
        const TWorkspaceCommands c = WorkspaceCommands(!host_ || host_->IsTemporary(), host_ && host_->SaveChanges());
        actWorkSave->SetVisible(c.SaveVisible);
        actWorkSave->SetEnabled(c.SaveEnabled);
        actWorkEdit->SetVisible(c.EditVisible);
        actWorkDelete->SetVisible(c.DeleteVisible);
    };
    for (Ui::TAction *action : {actWorkSave, actWorkEdit, actWorkDelete})
        action->OnUpdate = workspaceUpdate;
    actSelectNextTab->OnUpdate = [this](Ui::TComponent *) { actSelectNextTab->SetEnabled(GetCount() > 1); };
    actShowHiddenRefresh->OnUpdate = [this](Ui::TComponent *) {
        // The command reveals hidden items until a refresh, which has no use while the setting
        // shows them anyway.
        actShowHiddenRefresh->SetVisible(!DefaultShowHiddenFiles);
    };
}

void TfrmTabs::RegisterCommands()
{
    // The static shortcuts are registered once for the whole list and skipped by later tab sets,
    // while the palette entries are registered on each call, between the init and finish calls.
    if (!IsStaticHotkeyListRegistered(hlTabs))
        RegisterHotkeys(aclButtons, hlTabs, false);
    FuzzyRegisterInit(this, hlTabs);
    for (const TPaletteEntry &entry : PaletteEntries())
        if (Ui::TAction *action = aclButtons->FindAction(entry.Action))
            FuzzyRegister(entry.UsesHint ? action->Hint() : action->Caption(), entry.Type, action, nullptr, true,
                          entry.Order);
        else
            XLog::Error(L"TfrmTabs.RegisterCommands", L"No action", entry.Action);
    FuzzyRegisterFinish(this);
}

void TfrmTabs::UnregisterCommands()
{
    // Another tab set may have taken over the registration, and then its list must stay. Clearing
    // the registered list afterwards lets the next tab set that runs GenerateDynamicActions put
    // its own shortcuts in.
    if (aclActionsDynamic && RegisteredDynamicList(hlTabs) == aclActionsDynamic)
    {
        UnregisterActionList(aclActionsDynamic);
        SetRegisteredDynamicList(hlTabs, nullptr);
    }
}

// ---------------------------------------------------------------- opening the menus

void TfrmTabs::pmnNewTabPopup()
{
    Ui::TMenuItem *m = pmnNewTab->Items();
    mitOpenaddressfromtheClipboard->SetEnabled(ClipboardHasPaths());
    // The menu offers what the strip has no button for. The split commands go as a pair: with the
    // vertical button on and the horizontal one off this is false, and both items are hidden.
    const bool splitsShown = !Buttons.VertSplit && !Buttons.HorzSplit;
    const std::pair<Ui::TAction *, bool> rows[] = {
        {actVertSplit, splitsShown},          {actHorSplit, splitsShown},
        {actCloseAll, !Buttons.CloseAll},     {actCloseOtherTabs, !Buttons.CloseAll},
        {actCloseToRight, !Buttons.CloseAll}, {actReopenClosed, !Buttons.CloseAll}};
    // The items follow the clipboard item and its line, in the order of the rows (lines between).
    size_t index = 2;
    for (const auto &[action, shown] : rows)
    {
        // As the menu is built, the rows land on items 2 and 3, the line at 4 is skipped, and the
        // close and reopen commands land on 5 to 8.
        while (index < m->Count() && m->Items(index)->IsLine())
            ++index;
        if (index >= m->Count())
            break;
        Ui::TMenuItem *item = m->Items(index++);
        Mirror(item, action);
        // Has to follow Mirror, which sets the visibility from the action; here the button
        // settings have the last word.
        item->SetVisible(shown);
    }
    ApplyMenuShortcuts(pmnNewTab);
}

void TfrmTabs::pmnCloseTabsPopup()
{
    Ui::TMenuItem *m = pmnCloseTabs->Items();
    Ui::TAction *actions[] = {actCloseOtherTabs, actCloseToRight, actReopenClosed};
    for (size_t i = 0; i < std::size(actions) && i < m->Count(); ++i)
        Mirror(m->Items(i), actions[i]);
}

void TfrmTabs::pmnTabsPopup()
{
    TJvTabBarItem *tab = tbrTabs->PopupTab;
    // Remembered for the click handlers, which run after the menu has closed. It is null when the
    // menu opened on no tab, and the copy, duplicate and favourites handlers then return at once.
    ActiveBrige = tab ? tab->Data : nullptr;
    // A tab can wait without a pane until it is needed. The favourites handlers take the path from
    // the pane, so it is made before one of them can be clicked.
    if (ActiveBrige && !ActiveBrige->ZivuvuruInstance)
        EnsureTabZivuvuru(ActiveBrige);
    mitHorisontalsplit->SetEnabled(host_ && host_->AllowHorizontalSplit(this));
    mitVerticalsplit->SetEnabled(host_ && host_->AllowVerticalSplit(this));
    mitDuplicatetheTab->SetVisible(DuplicateVisible(NewTabButton));
    const std::wstring path = tab ? TabPath(tab) : std::wstring();
    // Asks about the tab under the menu and not the current pane, so the state cached for the
    // favourites actions cannot be used here. One of the two favourites items is shown, the other
    // hidden.
    const bool add = AddToFavoritesAllowed(FindFavoriteByPath(path) != nullptr, IsFolderPath(path));
    mitAddtoFavorites->SetVisible(add);
    mitRemovefromFavorites->SetVisible(!add);
    Ui::TMenuItem *m = pmnTabs->Items();
    // Pairs item names with the actions whose shortcuts they show. These items do not run the
    // actions, so the shortcut has to be looked up by the action's name; an item not listed, such
    // as mitDuplicatetheTab, gets none here.
    const std::pair<const wchar_t *, const wchar_t *> shortcuts[] = {
        {L"mitVerticalsplit", L"actVertSplit"},
        {L"mitHorisontalsplit", L"actHorSplit"},
        {L"CopyaddresstotheClipboard1", L"actCopyAddress"},
        {L"OpenaddressfromtheClipboard1", L"actOpenAddress"},
        {L"mitMovetoanewworkspace", L"actMoveToNew"},
        {L"mitAddtoFavorites", L"actAddToFavs"},
        {L"mitRemovefromFavorites", L"actRemoveFromFavs"},
    };
    for (size_t i = 0; i < m->Count(); ++i)
    {
        Ui::TMenuItem *item = m->Items(i);
        if (item->Name() == L"CopyaddresstotheClipboard1")
            item->SetEnabled(!path.empty());
        else if (item->Name() == L"OpenaddressfromtheClipboard1")
            item->SetEnabled(ClipboardHasPaths());
        for (const auto &[name, action] : shortcuts)
            if (item->Name() == name)
                item->SetShortCut(GetHotkeyFromAction(action));
    }
}

void TfrmTabs::pmnWorkspacePopup()
{
    Ui::TMenuItem *m = pmnWorkspace->Items();
    // The entries of the last opening sit between the two lines after the first item.
    while (m->Count() > 2 && !m->Items(2)->IsLine())
    {
        Ui::TMenuItem *old = m->Items(2);
        // Freeing the item also takes it out of the menu, which moves the next one to index 2 and
        // lets the loop end.
        Ui::FreeAndNil(old);
    }
    std::vector<TWorkspaceEntry> entries =
        WorkspaceMenuEntries(host_ ? host_->WorkspaceSources() : std::vector<TWorkspaceSource>());
    // Walks backwards because each entry is inserted at the same index: for A, B, C the inserts
    // run C, B, A and leave A, B, C in the menu.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        Ui::TMenuItem *item = Ui::Own<Ui::TMenuItem>(pmnWorkspace);
        item->SetName(it->ActionName);
        item->SetCaption(it->Caption);
        item->SetPlainText(true);
        item->SetImageIndex(it->ImageIndex);
        // The window's own workspace stands out as the default item but is disabled, since it is
        // already showing.
        item->SetDefault(it->Own);
        item->SetEnabled(!it->Own);
        item->SetShortCut(GetHotkeyFromAction(it->ActionName));
        item->OnClick = [this](Ui::TComponent *sender) { WorkspaceSelect1Click(sender); };
        m->Insert(2, item);
    }
    for (size_t i = 0; i < m->Count(); ++i)
    {
        Ui::TMenuItem *item = m->Items(i);
        // The fixed commands are found by name because their index shifts with the number of
        // entries. For lines and workspace entries the action is null and Mirror leaves them
        // alone, so the shortcuts and enabled states set above survive.
        const std::wstring &name = item->Name();
        Ui::TAction *action = name == L"mitCreateTemporaryWorkspace" ? actWorkTemp
                              : name == L"mitSavecurrentstate"       ? actWorkSave
                              : name == L"mitEditthisWorkspace"      ? actWorkEdit
                              : name == L"mitDeletethisWorkspace"    ? actWorkDelete
                              : name == L"mitSaveasNewWorkspace"     ? actWorkSaveAs
                                                                     : nullptr;
        Mirror(item, action);
    }
    ApplyMenuShortcuts(pmnWorkspace);
}

void TfrmTabs::pmnOptionsPopup()
{
    const bool temporary = !host_ || host_->IsTemporary();
    mitHelp->SetChecked(host_ && host_->IsHelpMode());
    // The host is asked just when temporary is false, which implies that there is one; this order
    // is what keeps a null host_ from being used. A temporary window shows the global setting.
    mitShowleftpane->SetChecked(temporary ? ::ShowLeftPane : host_->ShowLeftPane());
    mitUseEverythingSearchEngine->SetVisible(!FindEverythingExecutable().empty());
    mitUseEverythingSearchEngine->SetChecked(UseEverythingSearchEngine);
    mitUseoldschoolshortcuts1->SetChecked(UseOldSchoolShortcuts);
    const TZivuvuruViewStyle defaultView = ConvertToViewStyle(DefaultViewStyle);
    for (size_t i = 0; i < mitDefaultview->Count(); ++i)
    {
        Ui::TMenuItem *item = mitDefaultview->Items(i);
        const auto style = static_cast<TZivuvuruViewStyle>(item->Tag());
        // Views the system does not support may be hidden by ViewItemVisible, but their marks are
        // still set, so exactly the item whose tag equals the default view is checked.
        item->SetVisible(ViewItemVisible(style, IsViewStyleSupporting(style)));
        item->SetChecked(style == defaultView);
    }
    for (size_t i = 0; i < mitDefaultsort->Count(); ++i)
    {
        Ui::TMenuItem *item = mitDefaultsort->Items(i);
        item->SetChecked(SortItemChecked(DefaultSortColumn, SortColumnToString(static_cast<int>(item->Tag()), false)));
    }
    mitShowhiddenfiles->SetChecked(DefaultShowHiddenFiles);
    mitReplaceWindowsZivuvuru->SetChecked(IsZivuvuruReplaced());
    Showlogswindow1->SetVisible(XFile::FileExists(L"c:\\debug.log.pc"));
    for (size_t i = 0; i < mitButtons->Count(); ++i)
    {
        Ui::TMenuItem *item = mitButtons->Items(i);
        for (const TButtonsItem &button : ButtonsItems())
            if (button.Image == item->Tag())
                item->SetChecked(Buttons.*button.Key);
    }
    // Relies on CreateMenus adding the hidden items command first; another item put before it
    // would take over that action's state.
    Mirror(pmnOptions->Items()->Items(0), actShowHiddenRefresh);
    ApplyMenuShortcuts(pmnOptions);
}

// ---------------------------------------------------------------- tabs

void TfrmTabs::btnNewTabClick()
{
    BeginUpdate();
    bool invalid = false;
    const TNewTab choice = NewTabChoice(NewTabButton, invalid);
    if (invalid)
        XLog::Error(L"TfrmTabs.btnNewTabClick", L"NewTabButton invalid", std::to_wstring(NewTabButton));
    TTabZivuvuruBrige *brige = nullptr;
    // Duplicating needs a pane to copy. Without one the choice falls through to a tab with empty
    // caption and path, the same as for the other choices.
    if (choice == TNewTab::Duplicate && currentZivuvuru_)
    {
        // Saved before the copy is made, because the new tab opens on the same path.
        currentZivuvuru_->SaveFolderState();
        brige = AddZivuvuru(currentZivuvuru_->CaptionTab(), currentZivuvuru_->Path(), true, true, -1, false);
    }
    else
        brige = AddZivuvuru(L"", L"", true, true, -1, false);
    if (brige && brige->Tab)
    {
        SetActiveTab(brige->Tab->Index());
        // Paints the pane and its children at once instead of waiting for the next paint message.
        // The handle test keeps this to panes that already have a window.
        if (currentZivuvuru_ && currentZivuvuru_->HandleAllocated())
            RedrawWindow(currentZivuvuru_->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    StateChanged = true;
    if (host_)
        host_->SetActiveTabs(this);
    EndUpdate();
    if (host_)
        ZivuvuruHints::HintShow(Window(), 1);
}

void TfrmTabs::mitDuplicatetheTabClick()
{
    if (!ActiveBrige || !ActiveBrige->Tab)
        return;
    // Takes caption and path from the tab, so it works for a tab whose pane was not made yet. The
    // copy becomes the active tab.
    TTabZivuvuruBrige *brige =
        AddZivuvuru(ActiveBrige->Tab->Caption(), TabPath(ActiveBrige->Tab), true, true, -1, false);
    if (brige && brige->Tab)
        SetActiveTab(brige->Tab->Index());
}

void TfrmTabs::CopyaddresstotheClipboard1Click()
{
    if (!ActiveBrige || !ActiveBrige->Tab)
        return;
    const std::wstring path = AddressText(TabPath(ActiveBrige->Tab));
    if (!Ui::SetClipboardText(path))
    {
        XLog::Error(L"Clipboard fail", L"MessageBeep", path, GetLastError());
        Ui::ErrorBeep();
    }
}

void TfrmTabs::mitAddtoFavoritesClick()
{
    if (!ActiveBrige || !ActiveBrige->ZivuvuruInstance)
        return;
    // The cursor position places the favourites window. The point starts at 0,0, which is what is
    // passed on if the position cannot be read.
    POINT mouse{};
    GetCursorPos(&mouse);
    ShowAddToFavorites(ActiveBrige->ZivuvuruInstance->Path(), mouse, -1);
}

void TfrmTabs::mitRemovefromFavoritesClick()
{
    if (!ActiveBrige || !ActiveBrige->ZivuvuruInstance)
        return;
    const std::wstring path = ActiveBrige->ZivuvuruInstance->Path();
    // Looked up before asking, so that the user gets no question about a path that is not a
    // favourite.
    TFavorite *favorite = FindFavoriteByPath(path);
    if (!favorite)
    {
        XLog::Info(L"TfrmTabs.mitRemovefromFavoritesClick: Not found", path);
        return;
    }
    if (Ui::AskUser(L"Are you sure you want to remove it from Favorites?", MB_YESNO | MB_ICONQUESTION, L"") == IDNO)
        return;
    // While the question showed, the other program may have saved and this one read the favourites anew.
    favorite = FindFavoriteByPath(path);
    if (!favorite)
        return;
    RemoveFromFavorites(favorite);
}

void TfrmTabs::actSelectNextTabExecute()
{
    TJvTabBarItem *selected = tbrTabs->SelectedTab();
    TJvTabBarItem *next = selected ? selected->GetNextVisible() : nullptr;
    // Wraps around: with the last visible tab selected there is no next one, and the search starts
    // again at index 0. For tabs 0, 1 and 2 with 1 hidden, 0 leads to 2 and 2 leads back to 0.
    // With no visible tab nothing happens.
    if (!next)
        for (int i = 0; i < tbrTabs->TabCount() && !next; ++i)
            if (tbrTabs->Tabs(i)->Visible())
                next = tbrTabs->Tabs(i);
    if (next)
        SetActiveTab(next->Index());
}

// ---------------------------------------------------------------- workspaces

void TfrmTabs::GenerateDynamicActions(bool registerHotkeys)
{
    if (!aclActionsDynamic)
    {
        aclActionsDynamic = Ui::Own<Ui::TActionList>(this);
        aclActionsDynamic->SetName(L"aclActionsDynamic");
    }
    Ui::TActionList *registered = RegisteredDynamicList(hlTabs);
    // If this list holds the shortcuts already, they have to be registered again, because the
    // actions behind them are about to be freed and made anew.
    if (!registerHotkeys && registered == aclActionsDynamic)
        registerHotkeys = true;
    // Must come before the actions are freed, or the registration would be left with actions that
    // no longer exist. When the caller asks for registration, this also removes the list of
    // another tab set.
    if (registerHotkeys && registered)
        UnregisterActionList(registered);
    while (aclActionsDynamic->ActionCount())
    {
        // Taken from the end; the loop ends because a freed action leaves the list.
        Ui::TAction *action = aclActionsDynamic->Actions(aclActionsDynamic->ActionCount() - 1);
        Ui::FreeAndNil(action);
    }
    FuzzyRegisterDynamicInit(this, hlTabs);
    int order = 20;
    std::vector<TWorkspaceSource> sources = host_ ? host_->WorkspaceSources() : std::vector<TWorkspaceSource>();
    for (const TWorkspaceSource &source : sources)
    {
        // The ID in the name is the link back to the workspace: WorkspaceIDOf cuts it out again
        // for the click and for the update below.
        Ui::TAction *action = aclActionsDynamic->NewAction(L"Workspace" + source.ID);
        const std::wstring caption = WorkspaceCaption(source);
        action->SetCaption(caption);
        // Icon numbers start at 1 and image indexes at 0, so icon 1 is image 0, and a workspace
        // with icon 0 gets -1.
        action->SetImageIndex(source.IconIndex - 1);
        action->OnExecute = [this](Ui::TComponent *sender) { WorkspaceSelect1Click(sender); };
        action->OnUpdate = [this, action](Ui::TComponent *) {
            // Disables the action for the workspace this window shows. The sources may change
            // after this, so the host is asked at each update instead of storing the answer now.
            action->SetEnabled(!host_ || !host_->ShowsWorkspace(WorkspaceIDOf(action)));
        };
        FuzzyRegisterDynamic(L"Open " + caption, ftWorkspaces, action, WorkspaceIcons(), !source.Temporary, order++);
    }
    FuzzyRegisterDynamicFinish(this);
    // The workspace actions' shortcuts live in one tab set's list at a time.
    if (registerHotkeys || !RegisteredDynamicList(hlTabs))
    {
        // Reached when the caller asked for it, when this list was the registered one, or when
        // none was registered. Otherwise another tab set keeps the shortcuts, and this one just
        // has its actions in the palette.
        RegisterHotkeys(aclActionsDynamic, hlTabs, true);
        SetRegisteredDynamicList(hlTabs, aclActionsDynamic);
    }
}

void TfrmTabs::WorkspaceSelect1Click(Ui::TComponent *sender)
{
    // A sender without a workspace name gives an empty ID, which goes to the host like any other.
    // A missing host and a workspace that is no longer listed end in the same log entry.
    if (!host_ || !host_->ShowListedWorkspace(WorkspaceIDOf(sender)))
        XLog::Error(L"TfrmTabs.WorkspaceSelect1Click", L"Not found", sender ? sender->Name() : L"");
}

void TfrmTabs::actWorkTempExecute()
{
    if (host_)
        host_->OpenNewTempWorkspace(L"");
}

void TfrmTabs::actWorkSaveExecute()
{
    if (host_)
        host_->SaveWorkspaceState();
}

void TfrmTabs::mitEditthisWorkspaceClick()
{
    if (host_)
        host_->EditThisWorkspace(this);
}

void TfrmTabs::actWorkDeleteExecute()
{
    if (host_)
        host_->DeleteThisWorkspace(this);
}

void TfrmTabs::mitSaveasNewWorkspaceClick()
{
    if (host_)
        host_->SaveAsNewWorkspace(this);
}

// ---------------------------------------------------------------- options

void TfrmTabs::ButtonsItemClick(Ui::TMenuItem *item)
{
    // Finds the setting by the item's tag and writes the new mark into it. The settings are saved
    // before the host remakes its spare panes, which were built with the former buttons.
    for (const TButtonsItem &button : ButtonsItems())
        if (button.Image == item->Tag())
            Buttons.*button.Key = item->Checked();
    SaveSettings();
    if (host_)
        host_->ClearSparePanes();
    if (!RestartNoticeShown)
    {
        // Set before the question opens, so that a further change made while it is showing does
        // not bring up a second one.
        RestartNoticeShown = true;
        Ui::AskUser(L"The changes will apply after restarting.", MB_OK | MB_ICONINFORMATION, L"");
    }
}

void TfrmTabs::mitFolderOptionsClick()
{
    if (!HintOptions)
    {
        // Set and saved before the note is shown, so it stays marked as seen even if the program
        // ends while the note is open.
        HintOptions = true;
        SaveSettings();
        Ui::AskUser(L"Please note that Quorvelle Zivuvuru inherits many settings from Windows Explorer",
                    MB_OK | MB_ICONINFORMATION, L"");
    }
    // Lets the process started below bring its window to the front, which Windows may otherwise
    // refuse; it has to be called before the launch.
    AllowSetForegroundWindow(ASFW_ANY);
    // By its full path: a "rundll32.exe" in the current or the program's folder must not run instead.
    const std::wstring rundll32 = SystemFolderFile(L"rundll32.exe");
    // An empty path means the system folder could not be found. That was logged by
    // SystemFolderFile, and nothing is started.
    if (!rundll32.empty())
        PaneLauncher().ShellExecutePlus(rundll32, false, L"shell32.dll,Options_RunDLL 0", L"", L"", SW_SHOWNORMAL);
}

void TfrmTabs::mitUseoldschoolshortcuts1Click()
{
    UseOldSchoolShortcuts = !UseOldSchoolShortcuts;
    const auto &table = OldSchoolShortcuts();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const TOldSchoolShortcut &row = table[i];
        // Each row holds two shortcut texts for its action, and the new state of the switch picks
        // one, so switching back writes the Off texts again. The last argument is true for the
        // final row alone: a table of three rows passes false, false, true.
        ChangeHotkey(row.Action, Ui::TextToShortCut(UseOldSchoolShortcuts ? row.On : row.Off), i + 1 == table.size());
    }
    SetDynamicActionsTick(Rtl::TickCount64());
    SaveSettings();
}
