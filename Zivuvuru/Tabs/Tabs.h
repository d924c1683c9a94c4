#pragma once
// A tab set: the tab strip of one grid cell and the host panels of its panes. Tabs are born lazy
// or with a pane; a lazy tab keeps its caption and folder in its record until it is first shown.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/Form.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Tabs/TabsHost.h"

namespace Ui
{
class TPanel;
class TPopupMenu;
class TControl;
class TAction;
class TActionList;
class TMenuItem;
class TSpeedButton;
class TImageList;
} // namespace Ui

namespace Shl
{
class TSystemImageList;
}

class TJvTabBar;
class TJvTabBarItem;
class TJvTabBarXPPainter;
class TZivuvuruInstance;

class TfrmTabs : public Ui::TForm, public IPaneContainer, public IDynamicActionsForm
{
  public:
    // host: the window the tab set lives in (null: none, and the tab set asks nothing of one).
    TfrmTabs(Ui::TComponent *owner, ITabsHost *host);
    ~TfrmTabs() override;

    std::wstring ClassName() const override
    {
        return L"TfrmTabs";
    }

    // Adds a tab for path; with createComponents its pane is bound at once, else when the tab is
    // first shown (EnsureTabZivuvuru).
    TTabZivuvuruBrige *AddZivuvuru(const std::wstring &captionTab, const std::wstring &path, bool createComponents,
                                   bool tabInsert, int tabInsertIndex, bool beepOnFail);
    // Adds the tab for a record, adopting zivuvuru (hidden, moved to this tab set) when given.
    TTabZivuvuruBrige *AddZivuvuru(TZivuvuruInstance *&zivuvuru, TTabZivuvuruBrige *&brige,
                                   const std::wstring &captionTab, const std::wstring &path, bool tabInsert,
                                   int tabInsertIndex);
    // The record of a tab showing path (case-insensitive); a lazy tab is matched by the folder it
    // will open. With excludeActiveZivuvuru the selected tab is never the answer.
    TTabZivuvuruBrige *FindZivuvuru(const std::wstring &path, bool excludeActiveZivuvuru) const;
    // Selects the tab and shows its pane; selecting the selected tab again runs the selection anew.
    // An index out of range is logged and changes nothing.
    void SetActiveTab(int index);
    int ActiveTabIndex() const;
    // Makes the tab set the workspace's active cell; the strip shows it when there are several.
    void SetActive();
    void SetInactive();
    // The active strip's mark follows the number of tab sets the workspace shows.
    void UpdateStripColor();
    int GetCount() const;
    // The record of the tab at index (tab order); null outside.
    TTabZivuvuruBrige *Brige(int index) const;
    // The records in the order the tabs were made.
    const std::vector<TTabZivuvuruBrige *> &Briges() const
    {
        return briges_;
    }
    // The pane of the selected tab; null when none is bound.
    TZivuvuruInstance *CurrentZivuvuru() const
    {
        return currentZivuvuru_;
    }
    // Nesting update bracket; born open, the first outermost EndUpdate closes it.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const
    {
        return isUpdating_;
    }
    void SetHelpMode(bool enable);
    // A diagnostic hook; does nothing.
    void CheckIntegrity(const std::wstring &stage, bool timer);

    // Tests put their own pane maker here; null uses CreateZivuvuruInstance.
    static inline std::function<TZivuvuruInstance *(std::wstring &captionTab, std::wstring &path,
                                                    TTabZivuvuruBrige *brige, bool createComponents, bool beepOnFail)>
        PaneFactory;
    // The shell's display names a caption is taken from (tests replace them).
    static inline std::function<std::wstring(const std::wstring &path)> DisplayName;
    static inline std::function<std::wstring()> ComputerName;
    // The caption a tab without one gets for path.
    static std::wstring CaptionForPath(const std::wstring &path);

    // ------------------------------------------------ the panes' container (Tabs.cpp)
    void ActivateContainer() override;
    void ShowActiveLook() override;
    bool ContainerActive() const override;
    void PaneActivated(TZivuvuruInstance *pane) override;
    TZivuvuruInstance *SelectedPane() const override;
    bool WindowLoading() const override;
    void StartFocusCheck() override;
    int PaneTabCount() const override;
    int TabIndexOf(const TTabZivuvuruBrige &brige) const override;
    void SelectTab(int index) override;
    void ShowTabCaption(const TTabZivuvuruBrige &brige, const std::wstring &caption, const std::wstring &captionTab,
                        const std::wstring &path, int imageIndex) override;
    void RepaintTabs() override;
    Ui::TPanel *ButtonStrip() const override;
    int StripButtonHeight() const override;
    void PinnedButtonsChanged(TZivuvuruInstance *pane) override;
    void ShowOptionsMenu(Ui::TControl *below) override;
    void DragOverStrip(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept) override;
    void DropOnStrip(Ui::TComponent *sender, Ui::TComponent *source, int x, int y) override;
    bool OpenInTab(const std::wstring &path, bool select) override;
    void OpenPaths(std::vector<std::wstring> &paths, const TTabZivuvuruBrige *replace, bool selectFirst) override;
    void OpenInSplit(const std::wstring &path, bool vertical) override;
    bool AllowSplit(bool vertical) const override;
    Ui::TForm *Window() const override;
    std::wstring WindowID() const override;
    int WindowIconIndex() const override;
    int WindowPanelsCount() const override;
    void MarkStateChanged() override;
    void BeginWindowUpdate() override;
    void EndWindowUpdate() override;
    std::vector<TZivuvuruInstance *> NearPanes(TZivuvuruInstance *pane) override;

    // ------------------------------------------------ TabsSplit.cpp: splits and opening paths
    // With a tab, that tab moves to the other cell of the column (horizontal) or of the row
    // (vertical); without, a new pane for path opens there. The record of the new tab, or null.
    TTabZivuvuruBrige *VerticalSplit(TJvTabBarItem *tab, const std::wstring &path);
    TTabZivuvuruBrige *HorisontalSplit(TJvTabBarItem *tab, const std::wstring &path);
    // Opens the folders of list (files: their folders, then selects them) as tabs; list is consumed.
    void OpenPathes(std::vector<std::wstring> &list, TJvTabBarItem *replaceTab, bool selectFirst);
    // The split and workspace buttons of the strip follow what the workspace allows.
    void UpdateSeparateButtons();
    // Give back the room of a closed tab set; normal: the window's normal rectangle before the close.
    bool ShrinkWidthAfterClose(RECT normal, int closedWidth);
    bool ShrinkHeightAfterClose(RECT normal, int closedHeight);
    // A split's growth filled the work area: the window maximizes; a later shrink restores it.
    void MaximizeIfFits();
    void RestoreAutoMaximized();
    // The workspace window's normal rectangle; its bounds (logged) when the system cannot say.
    RECT WorkspaceNormalRect() const;
    // The folder of a tab: its pane's, or the one a lazy tab will open.
    static std::wstring TabPath(TJvTabBarItem *tab);
    // A split button counts while it shows (taller than 5 pixels); hidden by the settings, while
    // the workspace allows its split.
    bool SplitButtonAvailable(Ui::TSpeedButton *button) const;
    // The clipboard's paths: as tabs here (replacing the menu's tab), as new tabs, or the first in
    // a split and the rest as tabs beside it.
    void actOpenAddressExecute();
    void OpenClipboardInNewTabs();
    void OpenClipboardInSplit(bool isVertical);
    static bool ClipboardHasPaths();

    // ------------------------------------------------ TabsClose.cpp: closing and reopening tabs
    // The bar's OnTabClosed; also called by RemoveTab with a null sender. The tab item is freed
    // before it returns, so that the grid sees the cell as it is after the close.
    void tbrTabsTabClosed(Ui::TComponent *sender, TJvTabBarItem *item);
    // Takes a tab out without the bar's close protocol (it lives on elsewhere, or Ctrl+W).
    void RemoveTab(TJvTabBarItem *tab);
    // Each entry a path with the index its tab had when it closed: the last close or the last batch.
    std::vector<std::pair<std::wstring, int>> ClosedList;
    bool FordidClearClosedList = false;
    // The split, close, reopen and move commands and the bar's close and double click.
    void ConnectTabCommands();
    // The split commands: one tab is copied to the new cell, of several the tab (or the selected
    // one) moves there.
    void SplitCommand(bool isVertical, TJvTabBarItem *tab);
    void actCloseTabExecute();
    void tbrTabsDblClick();
    void CloseAllTabs();
    void CloseOtherTabs();
    void CloseTabsToRight();
    void actReopenClosedExecute();
    void mitMovetoanewworkspaceClick(TJvTabBarItem *tab);
    void actMoveToNewExecute();

    // ------------------------------------------------ TabsHints.cpp: the strip's hints and help mode
    // New tab, the splits and Close all show their current shortcut behind the hint.
    void ConnectStripHints();
    // The hint of the action as it shows now (its OnHint applied); empty when it may not show.
    static std::wstring StripHint(Ui::TAction *action);

    // ------------------------------------------------ TabsDrop.cpp: drag and drop
    // Class-library drags over the bar (and forwarded by a pane's strip).
    void tbrTabsDragOver(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept);
    void tbrTabsDragDrop(Ui::TComponent *sender, Ui::TComponent *source, int x, int y);
    // Class-library drags over the strip and its split buttons.
    void pnlTopDragOver(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept);
    void pnlTopDragDrop(Ui::TComponent *sender, Ui::TComponent *source, int x, int y);
    enum class TSplitButton
    {
        spNone,
        spVertical,
        spHorizontal
    };
    // The split button under the mouse cursor (not under a drop point); a collapsed one is never hit.
    TSplitButton SplitButtonFromPoint();
    // The class-library drag handlers of the bar, the strip and the split buttons (constructor).
    void ConnectDropHandlers();
    // The bar and the strip become OLE drop targets and take WM_DROPFILES (on showing); the
    // destructor revokes them.
    void RegisterDropTargets();
    void RevokeDropTargets();
    // The drop targets the system calls; null while not registered.
    struct IDropTarget *TabBarDropTarget() const;
    struct IDropTarget *StripDropTarget() const;
    // Their state: the targets, the message subclasses, the hover timer.
    std::shared_ptr<struct TTabsDropTargets> DropTargets;

    // The window the tab set lives in; null when none.
    ITabsHost *Host() const
    {
        return host_;
    }
    // A tab set that moves to another window learns it here.
    void SetHost(ITabsHost *host)
    {
        host_ = host;
    }
    TGridPosition GridPosition = gpInvalid;
    bool IsActive = false;
    bool StateChanged = false;
    uint32_t LastActive = 0;
    TTabZivuvuruBrige *ActiveBrige = nullptr;
    Ui::TPanel *pnlTop = nullptr;  // the strip; hosts a pane's pinned-command buttons
    Ui::TPanel *pnlMain = nullptr; // holds the tabs' host panels
    Ui::TPopupMenu *pmnOptions = nullptr;
    Ui::TPopupMenu *pmnNewTab = nullptr;
    Ui::TPopupMenu *pmnCloseTabs = nullptr;
    Ui::TPopupMenu *pmnSplit = nullptr;
    Ui::TPopupMenu *pmnWorkspace = nullptr;
    Ui::TPopupMenu *pmnTabs = nullptr;
    // The strip's buttons; the tab bar fills the space between them.
    Ui::TSpeedButton *btnNewTab = nullptr, *btnCloseAll = nullptr, *btnVertical = nullptr, *btnHorisontal = nullptr,
                     *btnWorkspace = nullptr, *btnOptions = nullptr;
    TJvTabBar *tbrTabs = nullptr;
    TJvTabBarXPPainter *JvTabBarXPPainter1 = nullptr;
    Ui::TActionList *aclButtons = nullptr;
    Ui::TAction *actNewTab = nullptr, *actHorSplit = nullptr, *actVertSplit = nullptr, *actAddToFavs = nullptr,
                *actRemoveFromFavs = nullptr, *actCopyAddress = nullptr, *actOpenAddress = nullptr,
                *actCloseAll = nullptr, *actMoveToNew = nullptr, *actCloseTab = nullptr, *actWorkTemp = nullptr,
                *actWorkSave = nullptr, *actWorkEdit = nullptr, *actWorkDelete = nullptr, *actWorkSaveAs = nullptr,
                *actFavorites = nullptr, *actSelectNextTab = nullptr, *actShowHiddenRefresh = nullptr,
                *actCloseOtherTabs = nullptr, *actCloseToRight = nullptr, *actReopenClosed = nullptr,
                *actColorFilters = nullptr;

    // A click on the bar makes the tab set the workspace's active cell.
    void tbrTabsClick();
    // The buttons' menus drop at their bottom-left corner.
    void btnWorkspaceClick();
    void btnOptionsClick();

    // ------------------------------------------------ TabsMenus.cpp: menus, workspace commands, options
    // Rebuilds the workspace actions of aclActionsDynamic ("Workspace" + ID) and their palette entries.
    void GenerateDynamicActions(bool registerHotkeys) override;
    Ui::TActionList *aclActionsDynamic = nullptr;
    // Opens the workspace of a workspace entry or action (named "Workspace" + ID).
    void WorkspaceSelect1Click(Ui::TComponent *sender);
    // The menus' items and the commands behind them (from the constructor).
    void CreateMenus();
    // aclButtons' shortcuts (once per process) and the tab set's static palette entries.
    void RegisterCommands();
    // Takes the workspace actions' shortcuts off the registry while they are this tab set's.
    void UnregisterCommands();
    // Each menu readies its items as it opens.
    void pmnNewTabPopup();
    void pmnCloseTabsPopup();
    void pmnTabsPopup();
    void pmnWorkspacePopup();
    void pmnOptionsPopup();
    // A new tab right of the selected one: the computer folder or a copy of the current tab.
    void btnNewTabClick();
    void mitDuplicatetheTabClick();
    void CopyaddresstotheClipboard1Click();
    void mitAddtoFavoritesClick();
    void mitRemovefromFavoritesClick();
    void actWorkTempExecute();
    void actWorkSaveExecute();
    void mitEditthisWorkspaceClick();
    void actWorkDeleteExecute();
    void mitSaveasNewWorkspaceClick();
    void actSelectNextTabExecute();
    void mitUseoldschoolshortcuts1Click();
    void mitFolderOptionsClick();
    void ButtonsItemClick(Ui::TMenuItem *item);
    // Process-wide: the restart notice of the "Buttons" items showed.
    static inline bool RestartNoticeShown = false;
    Ui::TMenuItem *mitDuplicatetheTab = nullptr, *mitAddtoFavorites = nullptr, *mitRemovefromFavorites = nullptr,
                  *mitVerticalsplit = nullptr, *mitHorisontalsplit = nullptr, *mitCloseAll2 = nullptr,
                  *mitVertSplit2 = nullptr, *mitOpenaddressfromtheClipboard = nullptr, *mitShowleftpane = nullptr,
                  *mitDefaultview = nullptr, *mitDefaultsort = nullptr, *mitButtons = nullptr,
                  *mitFolderOptions = nullptr, *mitShowhiddenfiles = nullptr, *mitReplaceWindowsZivuvuru = nullptr,
                  *mitUseoldschoolshortcuts1 = nullptr, *mitUseEverythingSearchEngine = nullptr,
                  *Showlogswindow1 = nullptr, *mitHelp = nullptr;

  protected:
    void Resize() override;
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;

  private:
    friend TZivuvuruInstance *EnsureTabZivuvuru(TTabZivuvuruBrige *brige);
    // Hands every bridge whose pane is bound over to that pane, and watches the pane.
    void ReleaseBoundBriges();
    void CreateActions();
    void CreateButtons();
    void tbrTabsTabSelecting(TJvTabBarItem *item, bool &allowSelect);
    void tbrTabsTabSelected(TJvTabBarItem *item);
    void SetCurrentZivuvuru(TZivuvuruInstance *zivuvuru);
    void SetStripColor(Ui::TColor color);
    void FocusCurrentZivuvuru();
    // The selection brackets its work only where the window would flicker otherwise.
    bool SelectionNeedsBracket() const;
    // (TabsSplit.cpp) Both splits.
    TTabZivuvuruBrige *Split(bool isVertical, TJvTabBarItem *tab, const std::wstring &path);
    // (TabsClose.cpp) Closes the tabs from index last down to first, except keep, as one batch.
    void CloseTabsFrom(int last, int first, TJvTabBarItem *keep);
    ITabsHost *host_ = nullptr;
    std::vector<TTabZivuvuruBrige *> briges_; // not owned once a pane is bound
    std::vector<std::unique_ptr<TTabZivuvuruBrige>> unboundBriges_;
    // A bound pane frees its bridge with itself: what the tab needs to go on without it.
    struct TBoundPane
    {
        TTabZivuvuruBrige *Brige;
        Ui::TComponent *Pane;
        Ui::TPanel *Panel;
        TJvTabBarItem *Tab;
    };
    std::vector<TBoundPane> boundPanes_;
    TZivuvuruInstance *currentZivuvuru_ = nullptr;
    bool isUpdating_ = true;
    bool isWorkspaceUpdating_ = false;
    bool alignSuspended_ = false;
    int updateCount_ = -1;
};

// The system's small icons, shared by every tab bar; made by the first CreateTabsForm.
extern Shl::TSystemImageList *TabSystemImages;
// The same list as the tab bars draw from it.
extern Ui::TImageList *TabImages;
// A tab set for a grid cell of the host's window, owned by that window.
TfrmTabs *CreateTabsForm(TGridPosition gridPosition, ITabsHost *host);
// Set when lazy tabs wait for their panes: the next idle pass makes them without its usual pause.
extern bool PreloadPending;

// Pins a file as a command of the pane's current folder through the favourite editor; the result of
// adding it (false when cancelled).
bool PinFileToFolder(TZivuvuruInstance *zivuvuru, const std::wstring &fileName);

// Returns the bridge's pane, creating it (hidden, parented to the bridge's panel) when it has none.
TZivuvuruInstance *EnsureTabZivuvuru(TTabZivuvuruBrige *brige);

// The tab set that owns a tab's record; null when there is none.
TfrmTabs *TabsOf(const TTabZivuvuruBrige *brige);
// The window holding the pane; null (logged) when a link is missing.
ITabsHost *ZivuvuruToHost(TZivuvuruInstance *zivuvuru);
