#pragma once
// A workspace window: the left pane and the grid area, a 2x2 grid whose cells each hold one tab set.
// The members are grouped by the file that implements them:
//   Workspace.cpp           construction, identity and caption, showing on a monitor, the grid, its
//                           arrangement and splitters, the update bracket, the active tab set, the
//                           the left pane's outer panel and splitter;
//   WorkspaceLeftPane.cpp   the left pane: its sections, buttons, fly-out and sizes;
//   WorkspaceLifecycle.cpp  showing, activation, closing, log-off, destruction, keys, help mode and
//                           the idle work the preloading asks of each window;
//   WorkspaceFolderMenu.cpp the private messages of the folder menus and the commands they run;
//   WorkspaceSplit.cpp      moving a split-off pane into a neighbour cell;
//   OpenRoutines.cpp        opening a folder as a new tab of the active tab set.
#include <windows.h>

#include <shlobj.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/WorkspaceMessages.h"
#include "Platform/Ui/DelayedCall.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Workspace/GridPosition.h"

namespace Ui
{
class TTimer;
class TPanel;
class TSplitter;
class TLabel;
class TActionList;
class TSpeedButton;
class TScrollBox;
} // namespace Ui
namespace Shl
{
class TShellTree;
} // namespace Shl

struct IDropTarget;
class TfrmTabs;
class TFolders;
class TZivuvuruInstance;

// What a section of a workspace's left pane shows.
enum TLeftMenuMode : uint8_t
{
    lmNone,
    lmFavorites,
    lmTree,
    lmRecent,
};

class TfrmWorkspace : public Ui::TForm, public IDynamicActionsForm, public IHotkeyWindow
{
  public:
    // A hidden window with an empty grid, owned by owner (CreateWorkspaceForm gives the application).
    TfrmWorkspace(Ui::TComponent *owner, const std::wstring &workSpaceName, const std::wstring &workspaceID);
    // A hidden temporary window (a fresh temporary ID) with one empty tab set in the upper-left cell,
    // active: what a host needs that wants a working window without the workspace list.
    explicit TfrmWorkspace(Ui::TComponent *owner);
    ~TfrmWorkspace() override;

    std::wstring ClassName() const override
    {
        return L"TfrmWorkspace";
    }

    // ---------------------------------------------------------------- Workspace.cpp: identity
    const std::wstring &WorkspaceID() const
    {
        return workspaceID_;
    }
    // Also the taskbar identity: WindowID := "QuorvelleZivuvuru" + ID (applied unless grouped).
    void SetWorkspaceID(const std::wstring &value);
    const std::wstring &WorkSpaceName() const
    {
        return workSpaceName_;
    }
    void SetWorkSpaceName(const std::wstring &value);
    // The caption of the selected tab; the window caption follows it.
    const std::wstring &WorkSpaceNameTab() const
    {
        return workSpaceNameTab_;
    }
    void SetWorkSpaceNameTab(const std::wstring &value);
    bool AllowTempInCaption() const
    {
        return allowTempInCaption_;
    }
    void SetAllowTempInCaption(bool value);
    // The ID marks a temporary workspace.
    bool IsTemporary() const;
    // Window icon "Icon_<IconIndex>" and the left pane.
    void UpdateState();
    // Shows the window, on monitor monitorNum when given and present (-1: no wish), and brings it to
    // the front.
    void Show(int monitorNum);
    using Ui::TForm::Show;
    // Fits the normal placement into the work area of monitor (null: the nearest one).
    void CheckPosition(HMONITOR monitor);
    // A diagnostic checkpoint; does nothing.
    void CheckIntegrity(const std::wstring &stage, bool timer);

    // ---------------------------------------------------------------- Workspace.cpp: grid
    // The tab set of each cell, indexed by TGridPosition; Grid[gpInvalid] stays null.
    std::array<TfrmTabs *, 5> Grid{};
    // The tab set of the upper-left cell.
    TfrmTabs *Tabs() const
    {
        return Grid[gpLeftTop];
    }
    TfrmTabs *ActiveTabs() const
    {
        return activeTabs_;
    }
    // Makes tabs the active cell (null: the first occupied one); the previous turns inactive.
    void SetActiveTabs(TfrmTabs *tabs);
    // The tab set of the first occupied cell, LeftTop, LeftBottom, RightTop, RightBottom; or null.
    TfrmTabs *FindAnyTabs() const;
    // Makes a tab set active when none is (logged).
    void CheckActiveTabs();
    // A cell is occupied when its tab set holds at least one tab.
    bool HasTabs(TGridPosition position) const;
    // The panel of a cell; null for gpInvalid.
    Ui::TPanel *CellPanel(TGridPosition position) const;
    // Places a tab set into a cell.
    void AddToGrid(TGridPosition gridPosition, TfrmTabs *&tabs, int width, bool preGenerating);
    // (WorkspaceSplit.cpp) Moves a pane (already out of its tab set) into a neighbour cell as a new,
    // selected tab there.
    void AddToGrid(TGridPosition gridPosition, bool isVertical, TZivuvuruInstance *zivuvuru, TGridPosition newPosition);
    // (WorkspaceSplit.cpp) Exchanges the two cell panels of one column with their tab sets.
    void SwapGridPanels(TGridPosition a, TGridPosition b);
    bool AllowHorizontalSplit(TfrmTabs *tabs) const;
    bool AllowVerticalSplit(TfrmTabs *tabs) const;
    // Arranges the occupied cells; free while the occupancy is unchanged.
    void UpdateVisibility();
    void UpdateSeparateButtons();
    // The nesting update bracket; allowXP changes nothing.
    void BeginUpdate(bool allowXP = true);
    void EndUpdate(bool allowXP = true);
    bool IsUpdating() const
    {
        return updateCount_ > 0;
    }
    // The tab set under a screen point; the active one when no cell contains it.
    TfrmTabs *TabsFromPoint(POINT screenPoint) const;

    std::string VisibilityString;
    int WidthProportionTop = 50;
    int WidthProportionBottom = 50;
    int HeightProportion = 50;
    // The window's normal size and edge before the last growing split; -666 = unset.
    int PreSplitWidth = -666;
    int PreSplitHeight = -666;
    int PreSplitLeft = -666;
    int PreSplitTop = -666;
    bool IsMaximizedAutomatic = false;
    TGridPosition RightTopTab = gpInvalid;
    TfrmTabs *MenuTabs = nullptr;
    int PanelsCount = 0;
    bool IsSplitting = false;
    bool StateChanged = false;

    Ui::TPanel *pnlMain = nullptr;
    Ui::TPanel *pnlTop = nullptr, *pnlBottom = nullptr, *pnlLeft = nullptr, *pnlRight = nullptr;
    Ui::TPanel *pnlLeftTop = nullptr, *pnlLeftBottom = nullptr, *pnlRightTop = nullptr, *pnlRightBottom = nullptr;
    Ui::TSplitter *splVerticalTop = nullptr, *splVerticalBottom = nullptr, *splHorizontal = nullptr;
    Ui::TSplitter *splLeftMenu = nullptr;
    Ui::TPanel *pnlLeftMenu = nullptr;
    Ui::TPanel *pnlBanner = nullptr;
    Ui::TLabel *lblBanner = nullptr;

    // ---------------------------------------------------------------- WorkspaceLeftPane.cpp
    // Shows or hides the pane as the workspace (or, for a temporary one, the settings) says; a shown
    // pane has at least one section.
    void UpdateLeftMenu();
    void SetLeftPaneVisible(bool visible);
    // The pane as a new or loaded window starts: shown or not and its width, the window's size kept.
    void SetLeftPaneShown(bool visible, int width);
    // The sections follow the pane: its entry shows as current, the tree selects its folder.
    void SyncLeftMenu(TZivuvuruInstance *zivuvuru);
    // The pane the left pane and the caption follow: the active cell's current pane.
    bool IsFollowedPane(const TZivuvuruInstance *zivuvuru) const;
    // Makes the sections not made yet ahead of their first showing, one at each idle turn; the ones
    // already on come first.
    void PrecreateLeftMenuSections();
    bool ShowFavorites() const
    {
        return showFavorites_;
    }
    void SetShowFavorites(bool value);
    bool ShowTree() const
    {
        return showTree_;
    }
    void SetShowTree(bool value);
    bool ShowRecent() const
    {
        return showRecent_;
    }
    void SetShowRecent(bool value);
    // The lists' split buttons follow what the active cell can split now.
    void UpdateLeftMenuState();
    // FavoritesHeight and RecentHeight from the shown sections, unless the window is minimized, a
    // section flies out or a layout is under way.
    void NoteLeftMenuHeights();
    // Makes the section's list or tree when it does not exist yet.
    void CreateLeftMenuSection(TLeftMenuMode mode);
    // Lays out the sections that are on (ends a fly-out).
    void ArrangeLeftMenu();
    // Shows the section alone over the whole pane while the mouse stays.
    void ShowLeftMenuSection(TLeftMenuMode mode);
    // Before a verb of the tree's context menu: only "open" runs; any other shows the folder in a tab.
    void TreeBeforeShellCommand(const std::wstring &verb, bool &allow, PCIDLIST_ABSOLUTE idList);
    // The lists of the sections; null until made (and after they went away).
    TFolders *Favorites() const
    {
        return favorites_.Get();
    }
    TFolders *Recent() const
    {
        return recent_.Get();
    }
    bool ShowLeftPane = true;
    // The list sections' heights as last shown in a window not minimized (or as loaded).
    int FavoritesHeight = 0;
    int RecentHeight = 0;
    Shl::TShellTree *Tree = nullptr;
    TLeftMenuMode CurrentLeftMenuMode = lmNone;
    TLeftMenuMode LastHoverLeftMenuMode = lmNone;
    bool ForbidLeftMenuHover = false;
    Ui::TPanel *pnlLeftMenuButtons = nullptr;
    Ui::TSpeedButton *btnFavorites = nullptr, *btnTree = nullptr, *btnRecent = nullptr;
    Ui::TScrollBox *scrlbxFavorites = nullptr, *scrlbxRecent = nullptr;
    Ui::TSplitter *splLeftMenu1 = nullptr, *splLeftMenu2 = nullptr;
    Ui::TTimer *tmrFavUpdater = nullptr;
    Ui::TTimer *tmrLeftMenuHover = nullptr;

    // ---------------------------------------------------------------- workspace options
    bool AutoLoad = false;
    bool SaveChanges = false;
    int IconIndex = 0; // 1..26; 0 or less: none chosen
    bool IsRemoving = false;
    bool IsLoading = false;
    bool WorkspaceLoaded = true; // every tab has its pane
    bool WasVisible = false;
    bool ShowedOnce = false;
    bool IsPreGenerated = false;
    bool AllowChangeZOrder = false;
    std::wstring WindowID;

    // ---------------------------------------------------------------- WorkspaceLifecycle.cpp
    void SwitchHelpMode();
    // The idle work of the preloading, once: pre-made tab sets for the empty cells, and the left
    // pane's sections made at the next idle turns, one a turn.
    void IdleMaintain();
    // Saves a regular workspace whose layout or tabs changed since the last save.
    void SaveConfiguration();
    void GenerateDynamicActions(bool registerHotkeys) override;
    // The keys' action lists and pane (WorkspaceHotkeys.cpp).
    Ui::TActionList *HotkeyList(THotkeyLevel level, bool isDynamic) const override;
    TZivuvuruInstance *HotkeyPane() const override;
    // The number of the monitor nearest to the window.
    int MonitorNum() const;
    void RefreshAll(bool saveState);
    void UpdateCurrentZivuvurusVisibility();
    // The window's keys, seen before its controls: Alt alone, Alt combinations, Alt+F4, F1, Tab.
    bool PreTranslateMessage(MSG &msg) override;
    // How long a closed window that is not kept lives on, so that running callbacks can end.
    static inline unsigned FreeDelayMs = 15000;
    // What the end of the Windows session starts (null: ShutDownProgram); tests put their own here.
    static inline std::function<void()> ShutDownHook;

    bool IsHelpMode = false;
    bool IsInitialHelpMode = false;
    bool IsAltMode = false;
    bool IsPureAltMode = false;
    uint64_t LastWindowActivated = 0;
    Ui::TTimer *tmrFocusChecker = nullptr;
    Ui::TTimer *tmrFocusBugChecker = nullptr;
    Ui::TActionList *aclCommands = nullptr;
    Ui::TActionList *aclActionsDynamic = nullptr;

    // ---------------------------------------------------------------- WorkspaceFolderMenu.cpp
    // Runs a folder-menu button on path (sender null: the folder menu's command).
    void FavoriteClick(Ui::TComponent *sender, TFolderButton folderButton, const std::wstring &path,
                       const std::wstring &params);
    // (OpenRoutines.cpp) Opens path as a new tab right of the selected tab of the active tab set.
    TZivuvuruInstance *AddToActiveTabs(const std::wstring &path, bool beepOnFail);
    // The tab set named by the last status request (null when it went away).
    TfrmTabs *LastStatusRequestedTabs() const;
    void SetLastStatusRequestedTabs(TfrmTabs *tabs);
    bool IsPopupMenuShowed = false;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;                                  // WorkspaceLifecycle.cpp
    void Resize() override;                                                          // Workspace.cpp
    void CreateWnd() override;                                                       // Workspace.cpp
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override; // Workspace.cpp

  private:
    // ---------------------------------------------------------------- Workspace.cpp
    void CreateComponents();
    void pnlMainResize();
    void FormResize();
    // Places the cells and splitters of VisibilityString in the grid area by the proportions.
    void ApplyArrangement();
    // A splitter drag: the line and the cells on both sides of it move to newPosition.
    void MoveSplitterLine(Ui::TSplitter *splitter, int newPosition);
    // A splitter was dropped: the proportions take its place.
    void SplitterMoved(Ui::TSplitter *splitter);
    std::array<Ui::TPanel *, 4> arrangedPanels_{};
    TfrmTabs *activeTabs_ = nullptr;
    int updateCount_ = 0;
    bool isWindowLocked_ = false;
    std::wstring workspaceID_;
    std::wstring workSpaceName_;
    std::wstring workSpaceNameTab_;
    bool allowTempInCaption_ = false;
    HBRUSH brushBack_ = nullptr;

    // ---------------------------------------------------------------- WorkspaceLeftPane.cpp
    void CreateLeftMenuComponents();
    void LeftMenuButtonClick(Ui::TSpeedButton *button, TLeftMenuMode mode);
    void LeftMenuButtonEnter(TLeftMenuMode mode);
    // A drag over the strip at a screen point: the button there opens its section as the mouse would.
    void LeftMenuStripDragAt(POINT screen);
    void tmrLeftMenuHoverTimer();
    void tmrFavUpdaterTimer();
    void pnlLeftMenuResize();
    void pnlLeftMenuButtonsResize();
    void ScrollBoxResize(Ui::TScrollBox *box, TFolders *folders);
    void ContainerChange(TFolders *folders);
    void splLeftMenu1Moved();
    void splLeftMenu2Moved();
    // Sets the section's flag and shows or hides its box; ShowFavorites and ShowRecent share it.
    void SetListSection(TLeftMenuMode mode, bool value);
    // Shows or hides the section's box and lays the pane out; make: a section shown is made first
    // (else it waits: MakeWaitingListSection makes it as the window is shown, before its first
    // paint, or at an idle turn while the window stays hidden).
    void ApplyListSection(TLeftMenuMode mode, bool value, bool make);
    // A favourites or recent section that is on but not made yet.
    bool ListSectionWaits(TLeftMenuMode mode) const;
    // Makes the next section that waits (tried once each); false when none was left to try.
    bool MakeWaitingListSection();
    void PointTreeAtPane(TZivuvuruInstance *zivuvuru);
    // The list's entries offer the window kind and the splits the active cell allows (set again only
    // when that changed).
    void UpdateLeftMenuState(TFolders *folders);
    int FavoritesRange() const;
    // One section of the idle creation; false when none is left to make.
    bool PrecreateNextLeftMenuSection();
    void StopLeftMenuPrecreation();
    int leftMenuIdleId_ = 0;
    int leftMenuPrecreateStep_ = 0;
    // The sections on before the first showing that MakeWaitingListSection tried (bits of the mode).
    unsigned waitingSectionsTried_ = 0;
    bool showFavorites_ = false;
    bool showTree_ = false;
    bool showRecent_ = false;
    Ui::ComponentRef<TFolders> favorites_;
    Ui::ComponentRef<TFolders> recent_;

    // ---------------------------------------------------------------- WorkspaceLifecycle.cpp
    // Runs inside the constructor, after the components exist.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &canClose);
    void FormClose(Ui::TCloseAction &action);
    // Runs first in the destructor.
    void FormDestroy();
    void WMActivate(Rtl::WindowMessage &msg);
    void WMQueryEndSession(Rtl::WindowMessage &msg);
    void FocusCheckerTimer();
    // Typing into the file list of the active pane starts or feeds its quick filter.
    void ApplicationEvents1Message(MSG &msg, bool &handled);
    // True when the key was used up.
    bool FormKeyUp(WORD key, Ui::TShiftState shift);
    // Runs the action on the current pane of each cell that is shown.
    void ForEachShownCurrentPane(const std::function<void(TZivuvuruInstance &)> &action);
    Ui::TDelayedCall delayedFree_;
    int messageHookId_ = 0;

    // ---------------------------------------------------------------- WorkspaceFolderMenu.cpp
    // Each answers msg.Result; true when the message was one of the six.
    bool FolderMenuMessage(Rtl::WindowMessage &msg);
    void WMGetSeparateButtonsStatus(Rtl::WindowMessage &msg);
    void WMCollectActivePaths(Rtl::WindowMessage &msg);
    void WMExecuteFolderButton(Rtl::WindowMessage &msg);
    void WMFolderButton(Rtl::WindowMessage &msg);
    void WMPopupMenuState(Rtl::WindowMessage &msg);
    void WMGetZivuvuruCenter(Rtl::WindowMessage &msg);
    Ui::TTimer *tmrSetFocusDelayDelay_ = nullptr;
    Ui::ComponentRef<TfrmTabs> lastStatusRequestedTabs_;
    // The path atoms of commands this window acknowledged and posted to itself: they are its to delete,
    // whether the command runs, is refused or never arrives.
    std::vector<ATOM> postedAtoms_;
    bool TakePostedAtom(ATOM atom);
};

// (WorkspaceLeftPane.cpp) The drop target the system calls for a drag over the left pane's button
// strip; null before the strip's window exists.
IDropTarget *LeftMenuStripDropTarget(Ui::TPanel *strip);

// A new hidden window owned by the application, with its taskbar identity unless grouped.
TfrmWorkspace *CreateWorkspaceForm(const std::wstring &workSpaceName, const std::wstring &workspaceID);

// (WorkspaceFolderMenu.cpp) The answer to a centre request for a pane: its centre on the screen, y in
// the high and x in the low 16 bits of 32, sign-extended.
LRESULT WorkspaceCenterAnswer(POINT clientOrigin, int width, int height);
