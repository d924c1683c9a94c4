#pragma once
// What a tab set asks of the window it lives in: the window's facts, its grid and update bracket, the
// splits that grow it, and the workspace commands of the tab set's menus. The tab set knows its window
// only by this face, which the workspace window implements (the way a pane sees its tab set through
// IPaneContainer); a tab set without a window asks nothing.
#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Ui/Component.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Tabs/TabsMenusRules.h"
#include "Zivuvuru/Tabs/TabsRules.h"

class TfrmTabs;
class TZivuvuruInstance;

class ITabsHost
{
  public:
    // ---------------------------------------------------------------- the window
    // The window as a form: the owner of its tab sets and the parent of what opens over it.
    virtual Ui::TForm *HostForm() = 0;
    // The taskbar application ID; empty without one.
    virtual const std::wstring &WindowID() const = 0;
    // The workspace icon (1 to 26; 0 or less: none).
    virtual int IconIndex() const = 0;
    virtual bool IsTemporary() const = 0;
    // Its changes are saved as it closes.
    virtual bool SaveChanges() const = 0;
    virtual bool IsHelpMode() const = 0;
    virtual void SwitchHelpMode() = 0;
    // The window's tabs are being loaded from its file.
    virtual bool IsLoading() const = 0;
    // False: some tab waits for its pane, which the idle preloading makes.
    virtual void SetWorkspaceLoaded(bool value) = 0;
    // The number of the monitor nearest to the window.
    virtual int MonitorNum() const = 0;
    // The window goes for good (its last tab closed); set before it closes.
    virtual void MarkRemoving() = 0;
    virtual bool IsRemoving() const = 0;
    // While set, the window's activation does not bring it to the front (a tab being dragged away).
    virtual void SetAllowChangeZOrder(bool value) = 0;
    // The window looks at its focus again soon.
    virtual void StartFocusCheck() = 0;
    // The window's nesting update bracket; redraws wait for the outermost end.
    virtual void BeginUpdate(bool allowXP) = 0;
    virtual void EndUpdate(bool allowXP) = 0;
    // Every pane of the window shows its folder anew (saveState: each keeps its folder state first).
    virtual void RefreshAll(bool saveState) = 0;

    // ---------------------------------------------------------------- the panes the window follows
    // The left pane's sections and the window caption follow the followed pane.
    virtual bool IsFollowedPane(const TZivuvuruInstance *pane) const = 0;
    virtual void SyncLeftMenu(TZivuvuruInstance *pane) = 0;
    virtual void SetWorkSpaceNameTab(const std::wstring &caption) = 0;
    // The wish to show the left pane; the user's choice in the options menu (a temporary window's
    // choice is the settings').
    virtual bool ShowLeftPane() const = 0;
    virtual void ChooseLeftPane(bool show) = 0;
    // The other panes of the window a copy or move may go to, current panes and recent ones first.
    virtual std::vector<TZivuvuruInstance *> NearPanes(TZivuvuruInstance *pane) = 0;

    // ---------------------------------------------------------------- the grid
    virtual TfrmTabs *ActiveTabs() const = 0;
    // Makes tabs the active cell (null: the first occupied one); the previous turns inactive.
    virtual void SetActiveTabs(TfrmTabs *tabs) = 0;
    // The number of occupied cells as last arranged.
    virtual int PanelsCount() const = 0;
    // Which cells hold tabs now: "0"/"1" for LeftTop, LeftBottom, RightTop, RightBottom.
    virtual std::string Occupancy() const = 0;
    virtual bool AllowHorizontalSplit(TfrmTabs *tabs) const = 0;
    virtual bool AllowVerticalSplit(TfrmTabs *tabs) const = 0;
    // Arranges the occupied cells, and the strips' buttons follow.
    virtual void UpdateVisibility() = 0;
    virtual void UpdateSeparateButtons() = 0;
    // The cell whose strip carries the options and workspace buttons, and the tab set showing them.
    virtual TGridPosition RightTopTab() const = 0;
    virtual void SetMenuTabs(TfrmTabs *tabs) = 0;
    // The current pane of each shown cell becomes visible.
    virtual void UpdateCurrentZivuvurusVisibility() = 0;

    // ---------------------------------------------------------------- splits
    // A tab set splits a pane off: the window is resized and re-arranged for it until EndSplit.
    virtual void BeginSplit() = 0;
    virtual void EndSplit() = 0;
    virtual bool IsSplitting() const = 0;
    // What the splits that grew the window remember; the tab set takes it and gives it back changed.
    virtual const TabsRules::SplitMemory &SplitMemory() const = 0;
    virtual void SetSplitMemory(const TabsRules::SplitMemory &value) = 0;
    // The grid area's place in the window's client area.
    virtual RECT GridArea() const = 0;
    // Fits the window's normal placement into the work area of monitor (null: the nearest one).
    virtual void CheckPosition(HMONITOR monitor) = 0;
    // Moves a pane (already out of its tab set) from the cell at gridPosition into a neighbour cell as
    // a new, selected tab there.
    virtual void AddToGrid(TGridPosition gridPosition, bool isVertical, TZivuvuruInstance *zivuvuru,
                           TGridPosition newPosition) = 0;

    // ---------------------------------------------------------------- the workspace commands
    // A new temporary workspace window on path (empty: the computer folder), shown; false when none
    // could be made.
    virtual bool OpenNewTempWorkspace(const std::wstring &path) = 0;
    // Every listed workspace as the menus show it, this window's marked as its own.
    virtual std::vector<TabsMenusRules::TWorkspaceSource> WorkspaceSources() const = 0;
    // This window shows the listed workspace of that ID.
    virtual bool ShowsWorkspace(const std::wstring &id) const = 0;
    // Shows the listed workspace of that ID on this window's monitor; false when none is listed.
    virtual bool ShowListedWorkspace(const std::wstring &id) = 0;
    // The commands of the workspace menu; asking is the tab set whose menu ran them, whose dynamic
    // actions follow the list.
    virtual void SaveWorkspaceState() = 0;
    virtual void EditThisWorkspace(TfrmTabs *asking) = 0;
    virtual void DeleteThisWorkspace(TfrmTabs *asking) = 0;
    virtual void SaveAsNewWorkspace(TfrmTabs *asking) = 0;
    // The spare panes and the spare window are made anew (their buttons changed).
    virtual void ClearSparePanes() = 0;

  protected:
    ~ITabsHost() = default;
};

// A host that may go while it is held (a close or a drop can free the window): null once its window
// began to go.
class TTabsHostRef
{
  public:
    explicit TTabsHostRef(ITabsHost *host) : host_(host), form_(host ? host->HostForm() : nullptr)
    {
    }
    ITabsHost *Get() const
    {
        return form_.Get() ? host_ : nullptr;
    }
    ITabsHost *operator->() const
    {
        return Get();
    }
    explicit operator bool() const
    {
        return Get() != nullptr;
    }

  private:
    ITabsHost *host_;
    Ui::ComponentRef<Ui::TForm> form_;
};
