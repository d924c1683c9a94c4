/*
 * Moves workspaces between their windows, the process-wide list and their files. Saving takes a
 * snapshot of the live window and writes it; loading reads a snapshot, builds a window with lazy
 * tabs and registers it in the list, whose item then points to the window. The same snapshots
 * serve cloning, and converting a temporary workspace gives it a regular ID before it is saved.
 * The functions share TemporaryWorkspaceCount, CurrentWorkspace and PreloadPending, which have to
 * follow each change of the list. Maximizing is put off from loading until ShowWorkspace first
 * shows the window.
 */
#include "Zivuvuru/Workspace/WorkspaceStore.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/PeerMessages.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

// TakeSnapshot and LoadWorkspaceTabs pair Cells[c] with GridCellOrder[c] by index, so a difference
// in length would read past one of them or leave a cell out.
static_assert(std::size(GridCellOrder) == WorkspaceCellCount);
// Windows 10 and later draw an invisible resize border of this width outside the visible frame.
constexpr int kWin10FrameMargin = 7;

// Windows loaded from a file that was saved maximized. A hidden window cannot be maximized without
// being shown, so the state waits for the window's first showing (weak: the window may go first).
std::vector<Ui::ComponentRef<TfrmWorkspace>> &MaximizeOnShow()
{
    static std::vector<Ui::ComponentRef<TfrmWorkspace>> windows;
    return windows;
}

// True once for a window that ApplySettings noted: the entry is erased as it is found, so a later
// showing does not maximize a window the user has since restored.
bool TakeMaximizeOnShow(TfrmWorkspace *workspace)
{
    auto &list = MaximizeOnShow();
    // References whose window is gone are cleared out here, as nothing else in the code removes
    // them.
    std::erase_if(list, [](const auto &ref) { return !ref; });
    auto it = std::find_if(list.begin(), list.end(), [&](const auto &ref) { return ref.Get() == workspace; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// The window's restored bounds. A window whose placement cannot be read keeps, when maximized,
// the bounds its file held (its current ones are the monitor's), else its current ones.
void TakeBounds(TfrmWorkspace *workspace, const std::wstring &fileName, TWorkspaceSnapshot &s)
{
    const HWND wnd = workspace->HandleAllocated() ? workspace->Handle() : nullptr;
    // A window without a handle counts as not maximized and ends at the bounds read from the
    // workspace object below.
    s.Maximized = wnd && IsZoomed(wnd);
    // Closing sends the window to the taskbar before it is saved: a maximized one shows maximized
    // again when restored, and so it opens.
    if (wnd && !s.Maximized && IsIconic(wnd))
    {
        // GetWindowPlacement requires the length to be set beforehand. For a minimized window the
        // flag tells whether restoring it would maximize it.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        s.Maximized = GetWindowPlacement(wnd, &placement) && (placement.flags & WPF_RESTORETOMAXIMIZED);
    }
    RECT normal{};
    // The snapshot holds sizes, not edges: left 100 and right 900 are stored as Left 100 and Width
    // 800.
    if (wnd && XWindow::GetWindowPlacementQoz(wnd, normal))
    {
        s.Left = normal.left;
        s.Top = normal.top;
        s.Width = normal.right - normal.left;
        s.Height = normal.bottom - normal.top;
        return;
    }
    // Without an earlier file, or with one that holds no bounds, the snapshot keeps its default
    // bounds rather than take the monitor's size as the restored one.
    if (s.Maximized)
    {
        TWorkspaceSnapshot old;
        if (GetFileAttributesW(fileName.c_str()) != INVALID_FILE_ATTRIBUTES && ReadWorkspaceFile(fileName, old) &&
            old.HasBounds)
        {
            s.Left = old.Left;
            s.Top = old.Top;
            s.Width = old.Width;
            s.Height = old.Height;
        }
        return;
    }
    s.Left = workspace->Left();
    s.Top = workspace->Top();
    s.Width = workspace->Width();
    s.Height = workspace->Height();
}

// The name comes from the caller, so that a clone can carry a new one; fileName serves only as the
// source of the old bounds in TakeBounds.
TWorkspaceSnapshot TakeSnapshot(const std::wstring &name, const std::wstring &fileName, TfrmWorkspace *workspace)
{
    TWorkspaceSnapshot s;
    s.Name = name;
    const TGridProportions proportions = workspace->Proportions();
    s.WidthProportionTop = proportions.WidthTop;
    s.WidthProportionBottom = proportions.WidthBottom;
    s.HeightProportion = proportions.Height;
    TWorkspaceLeftPane &leftPane = workspace->LeftPane();
    s.WidthFavorites = leftPane.Width();
    TakeBounds(workspace, fileName, s);
    s.IconIndex = workspace->IconIndex();
    s.AutoLoad = workspace->AutoLoad();
    s.SaveChanges = workspace->SaveChanges();
    s.ShowLeftPane = leftPane.ShowLeftPane();
    s.ShowFavorites = leftPane.ShowFavorites();
    s.ShowTree = leftPane.ShowTree();
    s.ShowRecent = leftPane.ShowRecent();
    // Has to come before the two heights below are read.
    leftPane.NoteLeftMenuHeights();
    s.FavoritesHeight = leftPane.FavoritesHeight();
    s.RecentHeight = leftPane.RecentHeight();
    for (int c = 0; c < WorkspaceCellCount; ++c)
    {
        // A cell without a tab set keeps its default entry with no tabs, which LoadWorkspaceTabs
        // skips.
        TfrmTabs *tabs = workspace->TabsAt(GridCellOrder[c]);
        if (!tabs)
            continue;
        TWorkspaceCell &cell = s.Cells[c];
        for (int i = 0; i < tabs->GetCount(); ++i)
        {
            TTabZivuvuruBrige *brige = tabs->Brige(i);
            if (!brige)
                continue;
            // A tab not shown yet has no pane: it is written as it was read.
            if (TZivuvuruInstance *pane = brige->ZivuvuruInstance)
                cell.Tabs.push_back({pane->CaptionTab(), pane->Path()});
            else
                cell.Tabs.push_back({brige->InitCaptionTab, brige->InitPath});
        }
        cell.IsActive = tabs == workspace->ActiveTabs();
        cell.Width = tabs->Width();
        // A negative index, as when no tab is selected, is stored as 0.
        cell.ActiveTab = std::max(0, tabs->ActiveTabIndex());
    }
    return s;
}

// The stored bounds moved into the work area of the monitor nearest to them: a file saved on a
// monitor that is gone would open the window where nobody sees it.
RECT FitToScreen(RECT rect)
{
    IScreenMonitors &screen = ScreenMonitors();
    RECT bounds{}, work{};
    // The primary monitor stands in when the nearest one cannot be read; if neither can, the
    // stored bounds are used as they are.
    if (!screen.Monitor(screen.NearestTo(rect), bounds, work) && !screen.Monitor(screen.Primary(), bounds, work))
        return rect;
    // Major version 10 passes a margin of 7, version 6 passes 0.
    return FitRectToWorkArea(rect, work, Rtl::OsVersion().major > 9 ? kWin10FrameMargin : 0);
}

void ApplySettings(TfrmWorkspace *workspace, const TWorkspaceSnapshot &s)
{
    workspace->SetProportions({s.WidthProportionTop, s.WidthProportionBottom, s.HeightProportion});
    workspace->SetPosition(Ui::TPosition::poDesigned);
    // A file without bounds leaves the window at its present corner, but the snapshot's width and
    // height are applied all the same.
    const int left = s.HasBounds ? s.Left : workspace->Left();
    const int top = s.HasBounds ? s.Top : workspace->Top();
    // Corner and size become edges for the fitting and are turned back for SetBounds: 100, 50 with
    // 800 by 600 is the rectangle 100, 50, 900, 650.
    const RECT r = FitToScreen(RECT{left, top, left + s.Width, top + s.Height});
    workspace->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The restored bounds are already set at this point, so the window has them to return to once
    // it has been maximized.
    if (s.Maximized)
        MaximizeOnShow().emplace_back(workspace);
    workspace->SetIconIndex(s.IconIndex);
    workspace->SetAutoLoad(s.AutoLoad);
    workspace->SetSaveChanges(s.SaveChanges);
    TWorkspaceLeftPane &leftPane = workspace->LeftPane();
    leftPane.SetShowLeftPane(s.ShowLeftPane);
    leftPane.SetLeftPaneShown(s.ShowLeftPane, s.WidthFavorites);
    leftPane.SetShowFavorites(s.ShowFavorites);
    leftPane.SetShowTree(s.ShowTree);
    leftPane.SetShowRecent(s.ShowRecent);
    // A height the file does not hold leaves the section as high as it is now.
    leftPane.SetSectionHeights(s.FavoritesHeight.value_or(leftPane.FavoritesHeight()),
                               s.RecentHeight.value_or(leftPane.RecentHeight()));
}

// The cells' tab sets with lazy tabs; their panes come at idle or when a tab is first shown. The
// result is the tab set the file marks active (null: none is).
TfrmTabs *LoadWorkspaceTabs(TfrmWorkspace *workspace, const TWorkspaceSnapshot &s)
{
    TfrmTabs *active = nullptr;
    for (int c = 0; c < WorkspaceCellCount; ++c)
    {
        const TWorkspaceCell &cell = s.Cells[c];
        if (cell.Tabs.empty())
            continue;
        TfrmTabs *tabs = CreateTabsForm(GridCellOrder[c], workspace);
        // If the file marks several cells active, the last one in GridCellOrder wins.
        if (cell.IsActive)
            active = tabs;
        tabs->BeginUpdate();
        tabs->SetWidth(500);
        for (const TWorkspaceTab &tab : cell.Tabs)
            tabs->AddZivuvuru(tab.Caption, tab.Path, false, false, -1, false);
        // At least one tab must exist before the clamp below: with a count of 0 its upper limit
        // would be -1, under the lower one, which std::clamp does not allow.
        if (tabs->GetCount() == 0)
            tabs->AddZivuvuru(L"", L"", false, false, -1, false);
        // The stored index may not fit the tabs that were created: 7 with three tabs selects tab
        // 2.
        tabs->SetActiveTab(std::clamp(cell.ActiveTab, 0, tabs->GetCount() - 1));
        workspace->AddToGrid(GridCellOrder[c], tabs, cell.Width, false);
        tabs->EndUpdate();
    }
    workspace->SetActiveTabs(active);
    return active;
}

// With the cells laid out, each bar knows its width: the scroll buttons follow it and the selected
// tab is scrolled into view.
void ShowSelectedTabs(TfrmWorkspace *workspace)
{
    for (TGridPosition position : GridCellOrder)
    {
        TfrmTabs *tabs = workspace->TabsAt(position);
        // Cells that got no tab set, or whose set has no bar, have nothing to scroll.
        if (!tabs || !tabs->tbrTabs)
            continue;
        tabs->tbrTabs->UpdateScrollButtons();
        if (TJvTabBarItem *selected = tabs->tbrTabs->SelectedTab())
            tabs->tbrTabs->MakeVisible(selected);
    }
}

// Callers send this after the file has been written or deleted, so that the other program finds
// the new state when it reads the folder.
void NotifyFolderMenus()
{
    // The folder-menu program lists the workspaces in its menus.
    SendFolderZivuvuruMessage(pcFavoritesSaved, 0, false);
}

} // namespace

// Registers the window under its ID, or refreshes the item already there. With save the file is
// written and the folder menus are told; with force alone it is written quietly; with neither only
// the list changes, as LoadWorkspace needs. The index counts only for a new item. Does nothing
// once GetWorkspaces gives null while the program closes.
void AddOrUpdateWorkspace(TfrmWorkspace *workspace, bool save, bool force, int index)
{
    constexpr wchar_t tag[] = L"AddOrUpdateWorkspace";
    TWorkspaceList *list = GetWorkspaces();
    if (!workspace || !list)
        return;
    const std::wstring &id = workspace->WorkspaceID();
    const bool temporary = IsTemporaryWorkspace(id);
    TWorkspaceItem *item = FindWorkspaceItem(id);
    // Owns a new item until the list takes it over. The plain pointer stays good afterwards, as
    // the list moves the owners and not the items.
    std::unique_ptr<TWorkspaceItem> added;
    if (!item)
    {
        added = std::make_unique<TWorkspaceItem>();
        item = added.get();
        item->Index = index;
        if (index == -1)
            XLog::Info(tag, L"Item = -1");
    }
    item->ID = id;
    item->Name = temporary ? workspace->WorkSpaceNameTab() : workspace->WorkSpaceName();
    item->AutoLoad = workspace->AutoLoad();
    item->IconIndex = workspace->IconIndex();
    item->Workspace = workspace;
    if (item->ID.empty() || item->Name.empty())
        XLog::Error(tag, L"Empty fields", item->ID + L" " + item->Name);
    if (added)
    {
        list->push_back(std::move(added));
        if (temporary)
        {
            // Counts only newly listed items, so that refreshing a window does not count it twice.
            // The third and later windows need just their own caption changed, since the second
            // one updated the earlier captions.
            ++TemporaryWorkspaceCount;
            // From the second temporary window on, the captions carry their numbers.
            if (TemporaryWorkspaceCount == 2)
                UpdateTempWorkspaceCaptions();
            else if (TemporaryWorkspaceCount > 2)
                workspace->SetAllowTempInCaption(true);
        }
        PreloadPending = true;
    }
    if (save)
    {
        SaveWorkspace(workspace->WorkSpaceName(), id, workspace, force);
        NotifyFolderMenus();
    }
    else if (force)
        SaveWorkspace(workspace->WorkSpaceName(), id, workspace, force);
    // A new item was appended at the end, and the list has to stay ordered by ID.
    SortWorkspaces(*list);
}

// The item stays in the list with no window, so that ShowWorkspace can load it again. Its pointer
// is cleared only if it still names this window and not another one loaded under the same ID.
void UnloadWorkspace(TfrmWorkspace *workspace)
{
    if (!workspace)
        return;
    if (TWorkspaceItem *item = FindWorkspaceItem(workspace->WorkspaceID()); item && item->Workspace == workspace)
        item->Workspace = nullptr;
    workspace->SetWorkspaceLoaded(false);
    PreloadPending = true;
}

void RemoveWorkspace(TfrmWorkspace *workspace, bool silent)
{
    if (IsProgramTerminated || !workspace)
        return;
    const std::wstring id = workspace->WorkspaceID();
    const bool temporary = IsTemporaryWorkspace(id);
    // Set first: a save that comes later (closing, log-off) must not write the file back.
    workspace->MarkRemoving();
    // Has to run before RemoveWorkspaceItem, after which the item could no longer be found. A
    // window that was not listed was not counted either. Going from two to one updates the
    // captions again, the counterpart of the step in AddOrUpdateWorkspace.
    if (temporary && FindWorkspaceItem(id))
    {
        --TemporaryWorkspaceCount;
        if (TemporaryWorkspaceCount == 1)
            UpdateTempWorkspaceCaptions();
    }
    RemoveWorkspaceItem(id, silent);
    // The pointer is cleared before another window is chosen, so that the removed one does not
    // remain current if none is found.
    if (CurrentWorkspace == workspace)
    {
        CurrentWorkspace = nullptr;
        SelectAnyTempWorkspace();
    }
    if (!temporary)
        NotifyFolderMenus();
}

// Temporary workspaces, windows being removed and windows not yet shown are passed over without a
// message. If the window does not keep its changes and force is off, only the time of last opening
// is refreshed and the stored layout stays.
void SaveWorkspace(const std::wstring &name, const std::wstring &id, TfrmWorkspace *workspace, bool force)
{
    if (!workspace || IsTemporaryWorkspace(id) || workspace->IsRemoving() || !workspace->WasVisible())
        return;
    const std::wstring fileName = WorkspaceFileName(id);
    // The snapshot is complete before the writing starts, which matters because TakeBounds may
    // still read the old bounds from this same file.
    if (workspace->SaveChanges() || force)
        WriteWorkspaceFile(fileName, TakeSnapshot(name, fileName, workspace));
    else
        RefreshWorkspaceLastTimeOpen(id);
}

// The first parameter is not used. Once the file has its new time, the value is read back from it
// rather than taken from the clock, so that list and file agree.
void RefreshWorkspaceLastTimeOpen(const std::wstring &, const std::wstring &id, TfrmWorkspace *workspace)
{
    if (!workspace || IsTemporaryWorkspace(id) || workspace->IsRemoving())
        return;
    if (!RefreshWorkspaceLastTimeOpen(id))
        return;
    // The list follows the file, so that the preloading sees the workspace as recently used.
    TWorkspaceSnapshot s;
    if (TWorkspaceItem *item = FindWorkspaceItem(id); item && ReadWorkspaceFile(WorkspaceFileName(id), s))
        item->LastTimeOpen = s.LastTimeOpen;
}

// Returns null, with no window left behind, when the file cannot be read or building the window
// throws a std::exception. On success the item of this ID points to the window, which
// ShowWorkspace relies on.
TfrmWorkspace *LoadWorkspace(const std::wstring &id)
{
    constexpr wchar_t tag[] = L"LoadWorkspace";
    TWorkspaceSnapshot s;
    if (!ReadWorkspace(id, s))
        return nullptr;
    if (IsTemporaryWorkspace(id))
        XLog::Info(tag, L"It is temporary: " + id);
    if (s.Name.empty())
        XLog::Error(tag, L"WorkspaceName empty", id);
    TfrmWorkspace *workspace = nullptr;
    try
    {
        workspace = CreateWorkspaceForm(s.Name, id);
        // Loading and the update bracket span the settings, the tabs and the registration, and are
        // closed in that order before the active cell is set again.
        workspace->SetLoading(true);
        workspace->BeginUpdate(true);
        ApplySettings(workspace, s);
        TfrmTabs *active = LoadWorkspaceTabs(workspace, s);
        // Neither save nor force, so loading does not write the file. The -1 matters only for an
        // ID not listed yet, such as a fresh clone.
        AddOrUpdateWorkspace(workspace, false, false, -1);
        workspace->SetLoading(false);
        workspace->EndUpdate(true);
        // Closing the bracket may pick a cell of its own while the cells are still being laid out;
        // the file's choice stands.
        if (active)
            workspace->SetActiveTabs(active);
        ShowSelectedTabs(workspace);
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, L"Load fail", id + L" " + Rtl::FromUtf8(e.what()));
        if (workspace)
        {
            // The item must let go of the window before it is freed, or the list would keep a
            // pointer to a destroyed object. The item itself stays.
            if (TWorkspaceItem *item = FindWorkspaceItem(id); item && item->Workspace == workspace)
                item->Workspace = nullptr;
            Ui::FreeAndNil(workspace);
        }
        return nullptr;
    }
    return workspace;
}

// Copies the stored file, so changes in an open window that were not saved are not in the clone;
// CloneShownWorkspace takes them from the window.
TfrmWorkspace *CloneWorkspace(const std::wstring &id, const std::wstring &newName)
{
    const std::wstring newID = CloneWorkspaceFile(id, newName);
    return newID.empty() ? nullptr : LoadWorkspace(newID);
}

TfrmWorkspace *CloneShownWorkspace(TfrmWorkspace *workspace, const std::wstring &newName)
{
    if (!workspace)
        return nullptr;
    const std::wstring newID = GetFreeWorkspaceID();
    if (newID.empty())
        return nullptr;
    const std::wstring fileName = WorkspaceFileName(newID);
    // Done before the write, so that LoadWorkspace reads the new file and not one parsed earlier
    // under this name.
    DropListedWorkspaceFile(fileName);
    if (!WriteWorkspaceFile(fileName, TakeSnapshot(newName, fileName, workspace)))
    {
        XLog::Error(L"CloneShownWorkspace", L"Save fail", fileName);
        return nullptr;
    }
    return LoadWorkspace(newID);
}

bool ConvertTempWorkspaceToRegular(TfrmWorkspace *workspace, const std::wstring &name)
{
    constexpr wchar_t tag[] = L"ConvertTempWorkspaceToRegular";
    if (!workspace)
        return false;
    TWorkspaceItem *item = FindWorkspaceItem(workspace->WorkspaceID());
    if (!item)
    {
        XLog::Error(tag, L"Not found", workspace->WorkspaceID());
        return false;
    }
    // Taken before anything is changed, so that with no ID free the workspace simply stays
    // temporary.
    const std::wstring newID = GetFreeWorkspaceID();
    if (newID.empty())
        return false;
    --TemporaryWorkspaceCount;
    // Item and window must change their IDs together, because FindWorkspaceItem matches one
    // against the other. Both come before SaveWorkspace, which does nothing for an ID holding
    // "TMP".
    item->ID = newID;
    item->Name = name;
    workspace->SetWorkspaceID(newID);
    workspace->SetWorkSpaceName(name);
    workspace->LeftPane().SetShowLeftPane(::ShowLeftPane);
    if (CurrentWorkspace == workspace)
    {
        CurrentWorkspace = nullptr;
        SelectAnyTempWorkspace();
    }
    SaveWorkspace(name, newID, workspace, false);
    if (TemporaryWorkspaceCount == 1)
        UpdateTempWorkspaceCaptions();
    return true;
}

void ShowWorkspace(TWorkspaceItem *item, int monitorNum)
{
    if (!item)
        return;
    if (!item->Workspace)
        LoadWorkspace(item->ID);
    // LoadWorkspace's result is not needed, as it stores the window in this same item; null here
    // means the load failed.
    TfrmWorkspace *workspace = item->Workspace;
    if (!workspace)
    {
        XLog::Error(L"ShowWorkspace", L"not Assigned(WorkspaceItem.Workspace)", item->ID);
        return;
    }
    if (!IsTemporaryWorkspace(item->ID))
        workspace->SetWorkSpaceName(item->Name);
    workspace->Show(monitorNum);
    // Follows Show, because the note is meant for the first showing. The note is taken first in
    // the condition, so it is used up even if the window has no handle.
    if (TakeMaximizeOnShow(workspace) && workspace->HandleAllocated())
        ShowWindow(workspace->Handle(), SW_MAXIMIZE);
}
