#pragma once
// A workspace window: the left pane and the grid area, a 2x2 grid whose cells each hold one tab set.
// The members are grouped by the file that implements them:
//   Workspace.cpp           construction, identity and caption, showing on a monitor, the grid, its
//                           arrangement and splitters, the update bracket, the active tab set, the
//                           left pane's outer panel and splitter;
//   WorkspaceLifecycle.cpp  showing, activation, closing, log-off, destruction, keys, help mode and
//                           the idle work the preloading asks of each window;
//   WorkspaceFolderMenu.cpp the private messages of the folder menus and the commands they run;
//   WorkspaceSplit.cpp      moving a split-off pane into a neighbour cell;
//   OpenRoutines.cpp        opening a folder as a new tab of the active tab set;
//   WorkspaceCommands.cpp   the workspace commands of the tab sets' menus.
// The tab sets see the window only through ITabsHost (Tabs/TabsHost.h), which it implements.
// The left pane is a part the window owns (WorkspaceLeftPane.h). The state stays private: the panes,
// the palette host and the program use the methods below; tests go through WorkspaceTestAccess.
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
#include "Zivuvuru/Tabs/TabsHost.h"
#include "Zivuvuru/Tabs/TabsRules.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/WorkspaceLeftPane.h"

namespace Ui
{
class TTimer;
class TPanel;
class TSplitter;
class TLabel;
class TActionList;
} // namespace Ui

class TfrmTabs;
class TZivuvuruInstance;

// How the grid area is shared: the columns' split of each row and the rows' split, in percent.
struct TGridProportions
{
    int WidthTop = 50;
    int WidthBottom = 50;
    int Height = 50;
};

class TfrmWorkspace : public Ui::TForm, public IDynamicActionsForm, public IHotkeyWindow, public ITabsHost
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
    const std::wstring &WindowID() const override
    {
        return windowID_;
    }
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
    void SetWorkSpaceNameTab(const std::wstring &value) override;
    bool AllowTempInCaption() const
    {
        return allowTempInCaption_;
    }
    void SetAllowTempInCaption(bool value);
    // The ID marks a temporary workspace.
    bool IsTemporary() const override;
    // The workspace's options: its icon (1..26; 0 or less: none chosen), whether its changes are
    // saved as it closes and whether it opens as the program starts.
    int IconIndex() const override
    {
        return iconIndex_;
    }
    void SetIconIndex(int value)
    {
        iconIndex_ = value;
    }
    bool SaveChanges() const override
    {
        return saveChanges_;
    }
    void SetSaveChanges(bool value)
    {
        saveChanges_ = value;
    }
    bool AutoLoad() const
    {
        return autoLoad_;
    }
    void SetAutoLoad(bool value)
    {
        autoLoad_ = value;
    }
    // Window icon "Icon_<IconIndex>" and the left pane.
    void UpdateState();
    // Shows the window, on monitor monitorNum when given and present (-1: no wish), and brings it to
    // the front.
    void Show(int monitorNum);
    using Ui::TForm::Show;
    // Fits the normal placement into the work area of monitor (null: the nearest one).
    void CheckPosition(HMONITOR monitor) override;
    // A diagnostic checkpoint; does nothing.
    void CheckIntegrity(const std::wstring &stage, bool timer);

    // ---------------------------------------------------------------- Workspace.cpp: grid
    // The tab set of a cell (null: none, and for gpInvalid).
    TfrmTabs *TabsAt(TGridPosition position) const
    {
        return Grid[position];
    }
    // The tab set of the upper-left cell.
    TfrmTabs *Tabs() const
    {
        return Grid[gpLeftTop];
    }
    TfrmTabs *ActiveTabs() const override
    {
        return activeTabs_;
    }
    // Makes tabs the active cell (null: the first occupied one); the previous turns inactive.
    void SetActiveTabs(TfrmTabs *tabs) override;
    // The tab set of the first occupied cell, LeftTop, LeftBottom, RightTop, RightBottom; or null.
    TfrmTabs *FindAnyTabs() const;
    // Makes a tab set active when none is (logged).
    void CheckActiveTabs();
    // A cell is occupied when its tab set holds at least one tab.
    bool HasTabs(TGridPosition position) const;
    // "0"/"1" for each cell as HasTabs sees it now, LeftTop, LeftBottom, RightTop, RightBottom.
    std::string Occupancy() const override;
    // The number of occupied cells as last arranged.
    int PanelsCount() const override
    {
        return panelsCount_;
    }
    // The cell whose tab strip carries the window's options and workspace buttons.
    TGridPosition RightTopTab() const override
    {
        return rightTopTab_;
    }
    // The tab set whose strip shows the options button now.
    void SetMenuTabs(TfrmTabs *tabs) override
    {
        MenuTabs = tabs;
    }
    // The panel of a cell; null for gpInvalid.
    Ui::TPanel *CellPanel(TGridPosition position) const;
    // The grid area's place in the window's client area.
    RECT GridArea() const override;
    TGridProportions Proportions() const
    {
        return {WidthProportionTop, WidthProportionBottom, HeightProportion};
    }
    void SetProportions(const TGridProportions &value);
    // Places a tab set into a cell.
    void AddToGrid(TGridPosition gridPosition, TfrmTabs *&tabs, int width, bool preGenerating);
    // (WorkspaceSplit.cpp) Moves a pane (already out of its tab set) into a neighbour cell as a new,
    // selected tab there.
    void AddToGrid(TGridPosition gridPosition, bool isVertical, TZivuvuruInstance *zivuvuru,
                   TGridPosition newPosition) override;
    // (WorkspaceSplit.cpp) Exchanges the two cell panels of one column with their tab sets.
    void SwapGridPanels(TGridPosition a, TGridPosition b);
    bool AllowHorizontalSplit(TfrmTabs *tabs) const override;
    bool AllowVerticalSplit(TfrmTabs *tabs) const override;
    // Arranges the occupied cells; free while the occupancy is unchanged.
    void UpdateVisibility() override;
    void UpdateSeparateButtons() override;
    // The nesting update bracket; allowXP changes nothing.
    void BeginUpdate(bool allowXP = true) override;
    void EndUpdate(bool allowXP = true) override;
    bool IsUpdating() const
    {
        return updateCount_ > 0;
    }
    // The tab set under a screen point; the active one when no cell contains it.
    TfrmTabs *TabsFromPoint(POINT screenPoint) const;

    // ---------------------------------------------------------------- splits of a tab set
    // A tab set splits a pane off: the window is being resized and re-arranged for it until EndSplit.
    void BeginSplit() override
    {
        isSplitting_ = true;
    }
    void EndSplit() override
    {
        isSplitting_ = false;
    }
    bool IsSplitting() const override
    {
        return isSplitting_;
    }
    // What the splits that grew the window remember; the tab set takes it and gives it back changed.
    const TabsRules::SplitMemory &SplitMemory() const override
    {
        return splitMemory_;
    }
    void SetSplitMemory(const TabsRules::SplitMemory &value) override
    {
        splitMemory_ = value;
    }

    // ---------------------------------------------------------------- the left pane
    TWorkspaceLeftPane &LeftPane()
    {
        return *leftPane_;
    }
    const TWorkspaceLeftPane &LeftPane() const
    {
        return *leftPane_;
    }
    // The workspace's wish to show its left pane (a temporary one follows the settings instead).
    bool ShowLeftPane() const override
    {
        return leftPane_->ShowLeftPane();
    }
    // Changes the wish, and the pane shows or hides at once.
    void SetShowLeftPane(bool value);
    // The options menu's choice: a temporary window's is the settings' for every temporary window.
    void ChooseLeftPane(bool show) override;
    // Shows or hides the pane as the workspace (or, for a temporary one, the settings) says.
    void UpdateLeftMenu()
    {
        leftPane_->UpdateLeftMenu();
    }
    // The left pane's sections follow the pane when it is the followed one.
    void SyncLeftMenu(TZivuvuruInstance *zivuvuru) override
    {
        leftPane_->SyncLeftMenu(zivuvuru);
    }
    // The pane the left pane and the caption follow: the active cell's current pane.
    bool IsFollowedPane(const TZivuvuruInstance *zivuvuru) const override;

    // ---------------------------------------------------------------- the window's course
    // Set first when the window goes for good: a save that comes later must not write its file back.
    void MarkRemoving() override
    {
        isRemoving_ = true;
    }
    bool IsRemoving() const override
    {
        return isRemoving_;
    }
    // The window's tabs are being loaded from its file.
    bool IsLoading() const override
    {
        return isLoading_;
    }
    void SetLoading(bool value)
    {
        isLoading_ = value;
    }
    // Every tab has its pane; false sends the preloading to make the missing ones.
    bool WorkspaceLoaded() const
    {
        return workspaceLoaded_;
    }
    void SetWorkspaceLoaded(bool value) override
    {
        workspaceLoaded_ = value;
    }
    // The window was shown at least once.
    bool WasVisible() const
    {
        return wasVisible_;
    }
    bool IsHelpMode() const override
    {
        return isHelpMode_;
    }
    // While set, the window's activation does not bring it to the front (a tab being dragged away).
    void SetAllowChangeZOrder(bool value) override
    {
        AllowChangeZOrder = value;
    }
    // The notice of the help mode a new window starts in.
    void ShowInitialHelpBanner(const std::wstring &text);
    // The focus checker looks at the window's focus again soon.
    void StartFocusCheck() override;
    // The window's fixed commands and the dynamic actions (workspaces, pinned commands).
    Ui::TActionList *Commands() const
    {
        return aclCommands;
    }
    Ui::TActionList *ActionsDynamic() const
    {
        return aclActionsDynamic;
    }

    // ---------------------------------------------------------------- WorkspaceLifecycle.cpp
    void SwitchHelpMode() override;
    // The idle work of the preloading, once: pre-made tab sets for the empty cells, and the left
    // pane's sections made at the next idle turns, one a turn.
    void IdleMaintain();
    // Saves a regular workspace whose layout or tabs changed since the last save.
    void SaveConfiguration();
    void GenerateDynamicActions(bool registerHotkeys) override;
    // The keys' action lists and pane (WorkspaceHotkeys.cpp).
    Ui::TActionList *HotkeyList(THotkeyLevel level, bool isDynamic) const override;
    IHotkeyPane *HotkeyPane() const override;
    // The number of the monitor nearest to the window.
    int MonitorNum() const override;
    void RefreshAll(bool saveState) override;
    void UpdateCurrentZivuvurusVisibility() override;
    // The window's keys, seen before its controls: Alt alone, Alt combinations, Alt+F4, F1, Tab.
    bool PreTranslateMessage(MSG &msg) override;

    // ---------------------------------------------------------------- WorkspaceFolderMenu.cpp
    // Runs a folder-menu button on path (sender null: the folder menu's command).
    void FavoriteClick(Ui::TComponent *sender, TFolderButton folderButton, const std::wstring &path,
                       const std::wstring &params);
    // (OpenRoutines.cpp) Opens path as a new tab right of the selected tab of the active tab set.
    TZivuvuruInstance *AddToActiveTabs(const std::wstring &path, bool beepOnFail);
    // The tab set named by the last status request (null when it went away).
    TfrmTabs *LastStatusRequestedTabs() const;
    void SetLastStatusRequestedTabs(TfrmTabs *tabs);

    // ---------------------------------------------------------------- what its tab sets ask
    Ui::TForm *HostForm() override
    {
        return this;
    }
    // (OpenRoutines.cpp)
    std::vector<TZivuvuruInstance *> NearPanes(TZivuvuruInstance *pane) override;
    // (WorkspaceCommands.cpp) The commands of the tab sets' workspace menus.
    bool OpenNewTempWorkspace(const std::wstring &path) override;
    std::vector<TabsMenusRules::TWorkspaceSource> WorkspaceSources() const override;
    bool ShowsWorkspace(const std::wstring &id) const override;
    bool ShowListedWorkspace(const std::wstring &id) override;
    void SaveWorkspaceState() override;
    void EditThisWorkspace(TfrmTabs *asking) override;
    void DeleteThisWorkspace(TfrmTabs *asking) override;
    void SaveAsNewWorkspace(TfrmTabs *asking) override;
    void ClearSparePanes() override;
    // Stands in for the workspace editor of the commands (null: EditWorkspace); same arguments and
    // result.
    static inline std::function<int(TfrmWorkspace *workspace, std::wstring &caption, const std::wstring &appID,
                                    int &iconIndex, bool &saveChanges, bool &autoLoad)>
        EditWorkspaceHook;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;                                  // WorkspaceLifecycle.cpp
    void Resize() override;                                                          // Workspace.cpp
    void CreateWnd() override;                                                       // Workspace.cpp
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override; // Workspace.cpp

  private:
    friend class TWorkspaceLeftPane;
    friend struct WorkspaceTestAccess;

    // ---------------------------------------------------------------- Workspace.cpp
    void CreateComponents();
    void pnlMainResize();
    void FormResize();
    // (WorkspaceSplit.cpp) The field that holds a cell's panel (null for gpInvalid): a swap exchanges
    // the panel objects between two fields.
    Ui::TPanel **CellPanelField(TGridPosition position);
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
    std::wstring windowID_;
    bool allowTempInCaption_ = false;
    HBRUSH brushBack_ = nullptr;
    int iconIndex_ = 0;
    bool saveChanges_ = false;
    bool autoLoad_ = false;

    // The tab set of each cell, indexed by TGridPosition; Grid[gpInvalid] stays null.
    std::array<TfrmTabs *, 5> Grid{};
    std::string VisibilityString;
    int WidthProportionTop = 50;
    int WidthProportionBottom = 50;
    int HeightProportion = 50;
    TGridPosition rightTopTab_ = gpInvalid;
    TfrmTabs *MenuTabs = nullptr;
    int panelsCount_ = 0;
    bool isSplitting_ = false;
    TabsRules::SplitMemory splitMemory_;
    bool StateChanged = false;

    Ui::TPanel *pnlMain = nullptr;
    Ui::TPanel *pnlTop = nullptr, *pnlBottom = nullptr, *pnlLeft = nullptr, *pnlRight = nullptr;
    Ui::TPanel *pnlLeftTop = nullptr, *pnlLeftBottom = nullptr, *pnlRightTop = nullptr, *pnlRightBottom = nullptr;
    Ui::TSplitter *splVerticalTop = nullptr, *splVerticalBottom = nullptr, *splHorizontal = nullptr;
    Ui::TPanel *pnlBanner = nullptr;
    Ui::TLabel *lblBanner = nullptr;
    std::unique_ptr<TWorkspaceLeftPane> leftPane_;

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
    // How long a closed window that is not kept lives on, so that running callbacks can end.
    static inline unsigned FreeDelayMs = 15000;
    // What the end of the Windows session starts (null: ShutDownProgram); tests put their own here.
    static inline std::function<void()> ShutDownHook;
    Ui::TDelayedCall delayedFree_;
    int messageHookId_ = 0;
    bool isRemoving_ = false;
    bool isLoading_ = false;
    bool workspaceLoaded_ = true;
    bool wasVisible_ = false;
    bool ShowedOnce = false;
    bool IsPreGenerated = false;
    bool AllowChangeZOrder = false;
    bool isHelpMode_ = false;
    bool IsInitialHelpMode = false;
    bool IsAltMode = false;
    bool IsPureAltMode = false;
    uint64_t LastWindowActivated = 0;
    Ui::TTimer *tmrFocusChecker = nullptr;
    Ui::TTimer *tmrFocusBugChecker = nullptr;
    Ui::TActionList *aclCommands = nullptr;
    Ui::TActionList *aclActionsDynamic = nullptr;

    // ---------------------------------------------------------------- WorkspaceFolderMenu.cpp
    // Each answers msg.Result; true when the message was one of the six.
    bool FolderMenuMessage(Rtl::WindowMessage &msg);
    void WMGetSeparateButtonsStatus(Rtl::WindowMessage &msg);
    void WMCollectActivePaths(Rtl::WindowMessage &msg);
    void WMExecuteFolderButton(Rtl::WindowMessage &msg);
    void WMFolderButton(Rtl::WindowMessage &msg);
    void WMPopupMenuState(Rtl::WindowMessage &msg);
    void WMGetZivuvuruCenter(Rtl::WindowMessage &msg);
    bool IsPopupMenuShowed = false;
    Ui::TTimer *tmrSetFocusDelayDelay_ = nullptr;
    Ui::ComponentRef<TfrmTabs> lastStatusRequestedTabs_;
    // The path atoms of commands this window acknowledged and posted to itself: they are its to delete,
    // whether the command runs, is refused or never arrives.
    std::vector<ATOM> postedAtoms_;
    bool TakePostedAtom(ATOM atom);
};

// A new hidden window owned by the application, with its taskbar identity unless grouped.
TfrmWorkspace *CreateWorkspaceForm(const std::wstring &workSpaceName, const std::wstring &workspaceID);

// The workspace window a tab set lives in; null when it has none (or another host).
TfrmWorkspace *WorkspaceOf(const TfrmTabs *tabs);
// The workspace window holding the pane; null (logged) when a link is missing.
TfrmWorkspace *ZivuvuruToWorkspace(TZivuvuruInstance *zivuvuru);

// (WorkspaceFolderMenu.cpp) The answer to a centre request for a pane: its centre on the screen, y in
// the high and x in the low 16 bits of 32, sign-extended.
LRESULT WorkspaceCenterAnswer(POINT clientOrigin, int width, int height);
