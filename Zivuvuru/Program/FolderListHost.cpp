/*
 * Connects the folder list to the workspaces: it lists, opens, edits and deletes them, tells when
 * a refresh may run and finds the path behind a drag. InstallFolderListHost registers the one host
 * object through which the calls arrive. Workspaces are passed by id and looked up again for each
 * command.
 */
#include "Zivuvuru/Program/FolderListHost.h"

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/SpecialFolders.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"

namespace
{

// The workspace of an entry is looked up when its command runs: the list may have changed since the
// entry was built.
void RunWorkspaceCommand(const std::wstring &id, bool edit)
{
    constexpr wchar_t tag[] = L"TPopupMenu.MouseClick";
    TWorkspaceItem *item = FindWorkspaceItem(id);
    if (!item)
    {
        XLog::Error(tag, L"Workspace not found", id);
        return;
    }
    // A workspace that is listed but has no window yet is loaded first, even when it is about to
    // be deleted.
    TfrmWorkspace *workspace = item->Workspace ? item->Workspace : LoadWorkspace(id);
    if (!workspace)
    {
        XLog::Error(tag, L"Workspace was not loaded", id);
        return;
    }
    // The edit and delete actions belong to a tabs object, so any one serves when none is active;
    // a workspace without tabs cannot run the command.
    TfrmTabs *tabs = workspace->ActiveTabs() ? workspace->ActiveTabs() : workspace->FindAnyTabs();
    if (!tabs)
    {
        XLog::Error(tag, L"No tabs", id);
        return;
    }
    (edit ? tabs->actWorkEdit : tabs->actWorkDelete)->Execute();
}

// The crumb the drag started on, else the folder the bar shows.
std::wstring CrumbPath(TJamShellBreadCrumbBar &bar)
{
    if (const Shl::TBreadCrumbItem *item = bar.ActiveItem())
    {
        // The id list is preferred to the stored path. The shell item gets a clone, so the crumb
        // keeps its own list.
        if (item->AbsoluteIdList)
            return GetItemIdListPath(Shl::ShellItem(item->AbsoluteIdList.Clone()));
        return item->Path;
    }
    // No crumb is active here: the shown folder's id list comes first, and the bar's path text is
    // the last resort.
    if (PCIDLIST_ABSOLUTE shown = bar.AbsoluteIdList())
        return GetItemIdListPath(Shl::ShellItem(Shl::Pidl::Copy(shown)));
    return bar.Path();
}

} // namespace

bool TProgramFolderListHost::ShowItemsInBuildInFavorites()
{
    return ::ShowItemsInBuildInFavorites;
}

std::vector<TWorkspaceEntry> TProgramFolderListHost::Workspaces()
{
    std::vector<TWorkspaceEntry> result;
    // Without a workspace list the result is empty.
    if (TWorkspaceList *list = GetWorkspaces())
        for (const auto &item : *list)
            result.push_back({item->ID, item->Name, item->IconIndex, IsTemporaryWorkspace(item->ID)});
    return result;
}

void TProgramFolderListHost::OpenInNewTemporaryWorkspace(const std::wstring &path)
{
    // When no workspace could be created, nothing is shown and the caller is not told.
    if (TfrmWorkspace *workspace = CreateNewTempWorkspace(path, -1, false))
        workspace->Show(-1);
}

void TProgramFolderListHost::EditWorkspace(const std::wstring &id)
{
    RunWorkspaceCommand(id, true);
}

void TProgramFolderListHost::DeleteWorkspace(const std::wstring &id)
{
    RunWorkspaceCommand(id, false);
}

bool TProgramFolderListHost::CanRefreshNow(Ui::TForm *mainForm)
{
    auto *workspace = dynamic_cast<TfrmWorkspace *>(mainForm);
    // A form that is no workspace, has no window yet or is not in the foreground never holds a
    // refresh back. HandleAllocated is tested before Handle is asked for.
    if (!workspace || !workspace->HandleAllocated() || GetForegroundWindow() != workspace->Handle())
        return true;
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return true;
    // Only here can the answer be false: the workspace is in the foreground and the cursor is over
    // its left pane. An unreadable cursor position counts as free to refresh.
    return !workspace->LeftPane().ContainsPoint(cursor);
}

// The source's type decides the kind. For a source that is neither bar, path is left as the caller
// passed it.
TDragSourceKind TProgramFolderListHost::DragSource(Ui::TComponent *source, std::wstring &path)
{
    if (auto *bar = dynamic_cast<TJamShellBreadCrumbBar *>(source))
    {
        path = CrumbPath(*bar);
        return TDragSourceKind::BreadcrumbBar;
    }
    if (auto *tabBar = dynamic_cast<TJvTabBar *>(source))
    {
        path = TfrmTabs::TabPath(tabBar->SelectedTab());
        return TDragSourceKind::TabBar;
    }
    return TDragSourceKind::None;
}

// The second string and the window are not used. Without newWorkspace the path goes to
// OpenPathInWorkspace, otherwise to a new temporary workspace.
void TProgramFolderListHost::OpenFromDesktop(const std::wstring &path, const std::wstring &, bool newWorkspace, HWND)
{
    if (newWorkspace)
        OpenInNewTemporaryWorkspace(path);
    else
        OpenPathInWorkspace(path, L"", false, -1, false);
}

void InstallFolderListHost()
{
    // Static, because only its address is handed over: the host is built at the first call and
    // lives until the program ends. A repeated call passes the same object again.
    static TProgramFolderListHost host;
    SetFolderListHost(&host);
}
