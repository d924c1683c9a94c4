/*
 * Carries out requests to show folders, workspaces and hints on the workspace windows. The
 * services object at its centre is installed during static initialization; its methods that take a
 * monitor first reduce the number to a present one or -1, then find or make a window. New
 * temporary windows come from CreateNewTempWorkspace, which leaves it to the caller to show them.
 * CurrentWorkspace links the calls: creating a window or opening a path sets it, and the next open
 * reads it to decide where the tab goes. Changes to a window's tabs run between BeginUpdate and
 * EndUpdate, which must stay paired on each return path.
 */
#include <algorithm>
#include <exception>
#include <utility>

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Hints/Hints.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

TfrmWorkspace *CurrentWorkspace = nullptr;
// CreateNewTempWorkspace takes the spare out and leaves null here, so one spare serves one
// request.
TfrmWorkspace *PregeneratedTempWorkspace = nullptr;
int TemporaryWorkspaceCount = 0;

namespace
{

constexpr wchar_t HelpModeBanner[] = L"You are in Help Mode. Press F1 to turn it off.";

// The windows of the list, in list order; a snapshot, as showing or loading a workspace may change
// the list under a running loop.
std::vector<TWorkspaceItem *> ListedItems()
{
    // Holds raw pointers taken from the list's smart pointers: the snapshot fixes order and
    // membership but does not keep an item alive. A loop whose body may remove items should
    // collect IDs and look them up again, as ShowAutoLoadWorkspaces does. Without a list the
    // result is empty.
    std::vector<TWorkspaceItem *> items;
    if (TWorkspaceList *list = GetWorkspaces())
        for (const auto &item : *list)
            items.push_back(item.get());
    return items;
}

// The shell's window list belongs to another process: the first call of a process makes its object
// and connects to the server behind it, which holds this thread for longer than a new window takes to
// show. A new window's pane enters the list once the window has painted; a pane gone by then enters
// nothing.
void RegisterPendingOncePainted(TZivuvuruInstance *zivuvuru)
{
    // The lambda holds a component reference and not the bare pointer, because the pane may be
    // destroyed between this call and the delayed run.
    Ui::CallDelayed(0, [pane = Ui::ComponentRef<TZivuvuruInstance>(zivuvuru)] {
        if (TZivuvuruInstance *shown = pane.Get())
            shown->ShellRegisterPending();
    });
}

// Accepts null, so callers can pass an item's Workspace without checking that its window has been
// made.
bool IsShownWindow(TfrmWorkspace *workspace)
{
    return workspace && workspace->Visible();
}

// The panes of the visible tab sets of a window, cells in grid order, tabs in bar order.
template <class Visit> void ForEachShownPane(TfrmWorkspace *workspace, Visit visit)
{
    // Passes over missing or hidden tab sets, and tabs whose pane has not been made yet. The
    // visitor must not add or remove tabs: the loop goes by index, and a shift would skip or
    // repeat a pane.
    for (TGridPosition position : GridCellOrder)
    {
        TfrmTabs *tabs = workspace->TabsAt(position);
        if (!tabs || !tabs->Visible())
            continue;
        for (int i = 0; i < tabs->GetCount(); ++i)
            if (TTabZivuvuruBrige *brige = tabs->Brige(i); brige && brige->ZivuvuruInstance)
                visit(tabs, brige->ZivuvuruInstance);
    }
}

// A monitor number a request brought along, as the placement may use it.
int CheckedMonitor(int monitorNum)
{
    // With two monitors present, 1 stays 1, while 2 and -5 both become -1.
    return CheckedMonitorIndex(monitorNum, ScreenMonitors().Count());
}

// Looks at the first tab of the left top cell, where CreateTempWorkspaceForm puts the one tab of a
// new window. Any missing link on the way gives null.
TZivuvuruInstance *FirstPane(TfrmWorkspace *workspace)
{
    TfrmTabs *tabs = workspace ? workspace->TabsAt(gpLeftTop) : nullptr;
    TTabZivuvuruBrige *brige = tabs ? tabs->Brige(0) : nullptr;
    return brige ? brige->ZivuvuruInstance : nullptr;
}

// The file to select, or else the shell's announcement of a pane that opened on a request.
void SelectionStep(TZivuvuruInstance *zivuvuru, const std::wstring &fileToSelect, bool registerPending)
{
    if (!zivuvuru)
        return;
    // Runs for an empty name too; a pane that is already registered, or waiting to be, is then not
    // announced a second time.
    zivuvuru->SelectFile(fileToSelect, true);
    if (registerPending && fileToSelect.empty() && !zivuvuru->IsShellRegisteredOrPending())
        zivuvuru->ShellRegisterPending();
}

// The window that gets a new tab for a request on monitorNum (already checked); null: a new one.
TfrmWorkspace *OpenTarget(int monitorNum)
{
    // With one monitor, or none asked for, the choice of monitor means nothing and the current
    // window takes the tab. CurrentWorkspace may be null here, which asks the caller for a new
    // window.
    if (monitorNum < 0 || ScreenMonitors().Count() < 2)
        return CurrentWorkspace;
    // The current window is preferred over other windows on the same monitor.
    if (CurrentWorkspace && CurrentWorkspace->MonitorNum() == monitorNum)
        return CurrentWorkspace;
    TfrmWorkspace *target = nullptr;
    // The loop runs to its end, so the last match in list order wins: with the current window on
    // monitor 0 and windows A and B listed in that order on monitor 1, a request for 1 goes to B.
    for (TWorkspaceItem *item : ListedItems())
        if (IsTemporaryWorkspace(item->ID) && item->Workspace && item->Workspace->MonitorNum() == monitorNum)
            target = item->Workspace;
    return target;
}

// One of the two names is enough; the ID is required. The argument must not be null.
bool HasEmptyFields(TfrmWorkspace *workspace)
{
    return workspace->WorkspaceID().empty() ||
           (workspace->WorkSpaceName().empty() && workspace->WorkSpaceNameTab().empty());
}

// Has no fields of its own: what lasts between calls lives in the workspace list and in the
// globals above, so the one shared instance is enough.
class RealWorkspaceServicesImpl : public IWorkspaceServices
{
  public:
    bool OpenInForegroundWorkspace(const std::wstring &path, bool beepOnFail) override
    {
        HWND foreground = GetForegroundWindow();
        for (TWorkspaceItem *item : ListedItems())
        {
            TfrmWorkspace *workspace = item->Workspace;
            // HandleAllocated is asked before Handle, so a window without a handle is passed over
            // instead of being compared.
            if (!IsShownWindow(workspace) || !workspace->HandleAllocated() || workspace->Handle() != foreground)
                continue;
            // A folder already open in the active tab set is brought forward instead of getting a
            // second tab. Other tab sets of the window are not searched.
            TfrmTabs *tabs = workspace->ActiveTabs();
            TTabZivuvuruBrige *shown = tabs ? tabs->FindZivuvuru(path, false) : nullptr;
            if (shown && shown->Tab)
                tabs->SetActiveTab(tabs->tbrTabs->IndexOf(shown->Tab));
            else
                workspace->AddToActiveTabs(path, beepOnFail);
            // True means that a workspace window was in front and took the request; the result of
            // AddToActiveTabs is not passed on. False lets the caller choose another way to open
            // the path.
            return true;
        }
        return false;
    }

    bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &fileToSelect, bool registerPending,
                                  int monitor, bool flash) override
    {
        TfrmWorkspace *workspace = nullptr;
        TfrmTabs *tabs = nullptr;
        TZivuvuruInstance *zivuvuru = nullptr;
        // Nothing has been changed when this fails, so the caller can go on to open a new tab or
        // window.
        if (!TryFindZivuvuru(path, workspace, tabs, CheckedMonitor(monitor), zivuvuru))
            return false;
        workspace->BeginUpdate(true);
        // The pane is already the current one of the active tab set, so only the selection is left
        // to do and no tab or focus changes.
        if (workspace->ActiveTabs() == tabs && tabs->CurrentZivuvuru() == zivuvuru)
            SelectionStep(zivuvuru, fileToSelect, registerPending);
        else
        {
            // The tab is activated before the selection, because the next step works on whatever
            // pane the tab set then calls current.
            if (zivuvuru->Bridge() && zivuvuru->Bridge()->Tab)
                tabs->SetActiveTab(tabs->tbrTabs->IndexOf(zivuvuru->Bridge()->Tab));
            SelectionStep(tabs->CurrentZivuvuru(), fileToSelect, registerPending);
            workspace->SetActiveTabs(tabs);
            zivuvuru->SetZivuvuruFocus(true, true, false);
        }
        workspace->EndUpdate(true);
        if (workspace->HandleAllocated())
            XWindow::MoveWindowToFront(workspace->Handle());
        if (flash)
            zivuvuru->Flash();
        return true;
    }

    bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &fileToSelect, bool registerPending,
                             int monitor, bool beepOnFail) override
    {
        // Logged before the check below, so the log shows the monitor as it was requested.
        // beepOnFail also serves as the wish to flash, hence its label here.
        XLog::Info(L"OpenPathInWorkspace: " + path,
                   Rtl::Format(L"File=%s RegisterPending=%d Monitor=%d Flash=%d",
                               {fileToSelect, registerPending ? 1 : 0, monitor, beepOnFail ? 1 : 0}));
        monitor = CheckedMonitor(monitor);
        TfrmWorkspace *target = OpenTarget(monitor);
        TZivuvuruInstance *zivuvuru = nullptr;
        // Remembered before target is replaced: an existing window registers its pane at once and
        // may flash, a new one does neither.
        const bool existing = target != nullptr;
        if (existing)
            zivuvuru = target->AddToActiveTabs(path, beepOnFail);
        else
        {
            target = CreateNewTempWorkspace(path, monitor, beepOnFail);
            // Null means that the limit on temporary workspaces was reached; CurrentWorkspace is
            // then unchanged.
            if (!target)
                return false;
            zivuvuru = FirstPane(target);
            target->Show(monitor);
        }
        if (zivuvuru)
        {
            // A file to select takes precedence: with one given, no registration is requested here
            // even if registerPending is set.
            if (!fileToSelect.empty())
                zivuvuru->SelectFile(fileToSelect, true);
            else if (registerPending && !existing)
                RegisterPendingOncePainted(zivuvuru);
            else if (registerPending)
                zivuvuru->ShellRegisterPending();
        }
        if (target->HandleAllocated())
            XWindow::MoveWindowToFront(target->Handle());
        // A new window draws the eye by itself.
        if (beepOnFail && existing && zivuvuru)
            zivuvuru->Flash();
        // Makes the chosen window the target of the next request, also when OpenTarget picked it
        // for its monitor and it was not the current one.
        CurrentWorkspace = target;
        return true;
    }

    // Unlike OpenPathInWorkspace this does not look for a window to reuse. CreateNewTempWorkspace
    // makes the new window the current one.
    bool OpenNewTempWorkspace(const std::wstring &path, int monitor, bool beepOnFail) override
    {
        XLog::Info(L"CreateNewTempWorkspace: " + path, Rtl::Format(L"Monitor=%d", {monitor}));
        monitor = CheckedMonitor(monitor);
        TfrmWorkspace *workspace = CreateNewTempWorkspace(path, monitor, beepOnFail);
        if (!workspace)
            return false;
        workspace->Show(monitor);
        return true;
    }

    bool ShowWorkspace(const std::wstring &name, int monitor) override
    {
        // Names are compared without regard to case, and the first match in list order is shown.
        // The item's window need not exist yet.
        const std::wstring wanted = Rtl::LowerCase(name);
        for (TWorkspaceItem *item : ListedItems())
            if (Rtl::LowerCase(item->Name) == wanted)
            {
                ::ShowWorkspace(item, CheckedMonitor(monitor));
                return true;
            }
        XLog::Error(L"ShowWorkspace", L"Workspace was not found", name);
        return false;
    }

    bool ShowAutoLoadWorkspaces() override
    {
        bool shown = false;
        // Collects IDs first and looks each one up again, because showing one workspace may change
        // the list; an item gone by its turn is skipped. The result is true once at least one was
        // shown.
        std::vector<std::wstring> ids;
        for (TWorkspaceItem *item : ListedItems())
            if (item->AutoLoad)
                ids.push_back(item->ID);
        for (const std::wstring &id : ids)
            if (TWorkspaceItem *item = FindWorkspaceItem(id))
            {
                ::ShowWorkspace(item, -1);
                shown = true;
            }
        return shown;
    }

    void StartInHelpMode() override
    {
        // An empty path leaves a spare window on the folder it already has. Banner and help mode
        // are set before Show, so the window first appears with both in place.
        TfrmWorkspace *workspace = CreateNewTempWorkspace(L"", -1, false);
        if (!workspace)
            return;
        workspace->ShowInitialHelpBanner(HelpModeBanner);
        workspace->SwitchHelpMode();
        workspace->Show(-1);
    }

    void HideAllWorkspaces() override
    {
        for (TWorkspaceItem *item : ListedItems())
            if (item->Workspace)
                item->Workspace->Hide();
    }

    void HintShow(int kind) override
    {
        // The favourites hint answers a request from outside and stands in the middle of the screen;
        // the others explain what the user just did in the window in front, and centre over it.
        Ui::TForm *form = nullptr;
        // When the window in front yields no form of this program, form stays null and the hint is
        // shown as in the favourites case.
        if (kind != hkFavorite)
            form = dynamic_cast<Ui::TForm *>(Ui::TControl::FromHandle(GetForegroundWindow()));
        ZivuvuruHints::HintShow(form, kind);
    }

    bool DisableHint(int kind) override
    {
        return ZivuvuruHints::DisableHint(kind);
    }
};

} // namespace

IWorkspaceServices &RealWorkspaceServices()
{
    // Built on the first call, so the initializer below can use it no matter in which order other
    // static objects are made.
    static RealWorkspaceServicesImpl services;
    return services;
}

namespace
{

// The comma expression runs the installation while the program's static objects are initialized;
// the true merely gives the constant a value. Anything that needs the services during that phase
// cannot count on their being installed yet.
[[maybe_unused]] const bool builtInInstalled = (SetBuiltInWorkspaceServices(&RealWorkspaceServices()), true);

} // namespace

// Collects the shown panes as plain candidates and leaves the choice to ChooseExistingPane. The
// three outputs are meaningful only when the result is true: tabs and zivuvuru may be set on a
// false result if the tab set has no workspace.
bool TryFindZivuvuru(const std::wstring &path, TfrmWorkspace *&workspace, TfrmTabs *&tabs, int monitorNum,
                     TZivuvuruInstance *&zivuvuru)
{
    workspace = nullptr;
    tabs = nullptr;
    zivuvuru = nullptr;
    const int monitorCount = ScreenMonitors().Count();
    // Must match the condition in ChooseExistingPane. Without a filter the monitor is not asked
    // for, and the candidates carry -1.
    const bool filterMonitor = monitorNum >= 0 && monitorCount > 1;
    struct Found
    {
        TfrmTabs *Tabs;
        TZivuvuruInstance *Zivuvuru;
    };
    std::vector<TOpenCandidate> candidates;
    // Runs parallel to candidates: the chosen index is used in both, so every push to one needs a
    // push to the other.
    std::vector<Found> found;
    for (TWorkspaceItem *item : ListedItems())
    {
        TfrmWorkspace *w = item->Workspace;
        if (!w || !w->IsTemporary() || !IsShownWindow(w))
            continue;
        const int monitor = filterMonitor ? w->MonitorNum() : -1;
        ForEachShownPane(w, [&](TfrmTabs *t, TZivuvuruInstance *z) {
            // The four true values are facts by now: the loop checked that the window is temporary
            // and visible, and ForEachShownPane that the tab set is visible and the pane exists.
            candidates.push_back({true, true, true, true, monitor, z->Path(), z->LastActive()});
            found.push_back({t, z});
        });
    }
    const int chosen = ChooseExistingPane(candidates, path, monitorNum, monitorCount);
    if (chosen < 0)
        return false;
    tabs = found[chosen].Tabs;
    zivuvuru = found[chosen].Zivuvuru;
    workspace = WorkspaceOf(tabs);
    return workspace != nullptr;
}

// Builds a window with one tab set in the left top cell and one tab on path. It neither shows the
// window nor sets CurrentWorkspace, so it also suits a window that is kept back for later.
TfrmWorkspace *CreateTempWorkspaceForm(const std::wstring &name, const std::wstring &path, bool beepOnFail)
{
    TfrmWorkspace *workspace = CreateWorkspaceForm(name, NewTemporaryID());
    // The window's update encloses that of the tab set, and they end in reverse order.
    workspace->BeginUpdate(true);
    workspace->SetWidth(DefaultWidth);
    workspace->SetHeight(DefaultHeight);
    TWorkspaceLeftPane &leftPane = workspace->LeftPane();
    leftPane.SetShowLeftPane(::ShowLeftPane);
    leftPane.SetLeftPaneShown(::ShowLeftPane, FavoritesWidth);
    leftPane.SetShowFavorites(ShowFavorite);
    leftPane.SetShowTree(::ShowTree);
    leftPane.SetShowRecent(::ShowRecent);
    TfrmTabs *tabs = CreateTabsForm(gpLeftTop, workspace);
    tabs->BeginUpdate();
    tabs->AddZivuvuru(L"", path, true, false, -1, beepOnFail);
    tabs->SetActiveTab(0);
    workspace->AddToGrid(gpLeftTop, tabs, 0, false);
    tabs->EndUpdate();
    // Without an active tab set AddToActiveTabs would have no given place for the next tab.
    workspace->SetActiveTabs(tabs);
    workspace->EndUpdate(true);
    return workspace;
}

// The monitor parameter has no name because it is not used: the window gets its monitor when the
// caller shows it.
TfrmWorkspace *CreateNewTempWorkspace(const std::wstring &path, int, bool beepOnFail)
{
    std::vector<int> numbers;
    for (TWorkspaceItem *item : ListedItems())
        if (IsTemporaryWorkspace(item->ID))
            numbers.push_back(item->Index);
    // Counts listed temporary workspaces, with or without a window: 49 let one more in, 50 refuse
    // it. The check comes before the spare is touched, so a refusal keeps the spare.
    if (numbers.size() >= static_cast<size_t>(MaxTemporaryWorkspaces))
    {
        XLog::Error(L"CreateNewTempWorkspace", L"Too many temporary workspaces, refused", path);
        if (beepOnFail)
            MessageBeep(MB_ICONERROR);
        return nullptr;
    }
    const int number = NextTemporaryNumber(numbers);

    // A spare without an ID, or without any name to show, would make an unnamed window.
    if (PregeneratedTempWorkspace && HasEmptyFields(PregeneratedTempWorkspace))
    {
        XLog::Error(L"CreateNewTempWorkspace", L"PregeneratedTempWorkspace with empty fields",
                    PregeneratedTempWorkspace->WorkspaceID());
        // Leaves the pointer null, so the exchange below yields null and a new window is built
        // instead.
        Ui::FreeAndNil(PregeneratedTempWorkspace);
    }
    // Takes the spare and clears the global in one step, so that a later request cannot get the
    // same window again.
    TfrmWorkspace *workspace = std::exchange(PregeneratedTempWorkspace, nullptr);
    if (workspace)
    {
        if (!path.empty())
        {
            if (TZivuvuruInstance *zivuvuru = FirstPane(workspace))
            {
                // The history goes before the new path is set, so that the spare's earlier folder
                // does not remain as a step back.
                if (zivuvuru->View())
                    zivuvuru->View()->ClearHistory();
                zivuvuru->SetPath(path, beepOnFail);
            }
            else
                XLog::Error(L"CreateNewTempWorkspace", L"PregeneratedTempWorkspace without a pane", path);
        }
    }
    else
    {
        workspace = CreateTempWorkspaceForm(L"", path, beepOnFail);
        if (HasEmptyFields(workspace))
            XLog::Error(L"CreateNewTempWorkspace", L"Result with empty fields",
                        workspace->WorkspaceID() + L" " + workspace->WorkSpaceName());
    }
    workspace->SetIconIndex(TemporaryIconIndex(number));
    // Set for both branches, so a spare comes out in the same size as a newly built window.
    workspace->SetWidth(DefaultWidth);
    workspace->SetHeight(DefaultHeight);
    AddOrUpdateWorkspace(workspace, false, false, number);
    CurrentWorkspace = workspace;
    return workspace;
}

bool HasCurrentWorkspace()
{
    return CurrentWorkspace != nullptr;
}

// Takes the first temporary item that has a window. When there is none, CurrentWorkspace keeps its
// value and is not cleared.
void SelectAnyTempWorkspace()
{
    for (TWorkspaceItem *item : ListedItems())
        if (IsTemporaryWorkspace(item->ID) && item->Workspace)
        {
            CurrentWorkspace = item->Workspace;
            return;
        }
}

// Has to run again after TemporaryWorkspaceCount changes, since the windows are told the outcome
// of the comparison and not the count.
void UpdateTempWorkspaceCaptions()
{
    for (TWorkspaceItem *item : ListedItems())
        if (item->Workspace && item->Workspace->IsTemporary())
            item->Workspace->SetAllowTempInCaption(TemporaryWorkspaceCount > 1);
}

void UpdateLeftMenus(bool onlyTemporary)
{
    for (TWorkspaceItem *item : ListedItems())
        if (item->Workspace && (!onlyTemporary || item->Workspace->IsTemporary()))
            item->Workspace->UpdateLeftMenu();
}

std::vector<TZivuvuruInstance *> TfrmWorkspace::NearPanes(TZivuvuruInstance *pane)
{
    return CollectNearZivuvurus(this, pane, true);
}

// Works in three passes: filter the shown panes, sort them by preference, then keep one pane per
// folder. zivuvuru may be null; then no pane is left out as the source or for sharing its folder.
std::vector<TZivuvuruInstance *> CollectNearZivuvurus(TfrmWorkspace *workspace, TZivuvuruInstance *zivuvuru,
                                                      bool skipArchives)
{
    std::vector<TZivuvuruInstance *> result;
    if (!workspace)
    {
        XLog::Info(L"CollectNearZivuvurus", L"Workspace = nil");
        return result;
    }
    const std::wstring ownPath = zivuvuru ? Rtl::LowerCase(zivuvuru->Path()) : std::wstring();
    struct Near
    {
        TZivuvuruInstance *Zivuvuru;
        std::wstring Path;
        bool Current;
    };
    std::vector<Near> candidates;
    ForEachShownPane(workspace, [&](TfrmTabs *tabs, TZivuvuruInstance *z) {
        if (z == zivuvuru)
            return;
        std::wstring path = z->Path();
        std::wstring lowered = Rtl::LowerCase(path);
        // Another pane on the source's own folder is no useful target, so it is left out as well.
        if (zivuvuru && lowered == ownPath)
            return;
        // A pane without a view cannot be asked and stays in.
        if (z->View() && !z->View()->AllowPaste())
            return;
        // An archive's inside cannot take a copy; a folder named like one can.
        if (skipArchives)
        {
            // Finds .zip anywhere but at the very start, so a path inside an archive, such as
            // C:\a.zip\b, is caught too. The disk is asked only for such paths; an existing folder
            // C:\old.zip stays a candidate.
            const size_t zip = lowered.find(L".zip");
            if (zip != std::wstring::npos && zip >= 1 && !XFile::DirectoryExists(path))
                return;
        }
        candidates.push_back({z, lowered, tabs->CurrentZivuvuru() == z});
    });
    // Current panes come first, then the later activation. With A current at tick 5, B not current
    // at 9 and C current at 7, the order is C, A, B. The stable sort leaves ties in grid and tab
    // order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Near &a, const Near &b) {
        if (a.Current != b.Current)
            return a.Current;
        return a.Zivuvuru->LastActive() > b.Zivuvuru->LastActive();
    });
    // Dropping duplicates has to follow the sort: the first pane met for a folder is then the
    // preferred one.
    std::vector<std::wstring> taken;
    for (const Near &candidate : candidates)
    {
        if (std::find(taken.begin(), taken.end(), candidate.Path) != taken.end())
            continue;
        taken.push_back(candidate.Path);
        result.push_back(candidate.Zivuvuru);
    }
    return result;
}

TZivuvuruInstance *TfrmWorkspace::AddToActiveTabs(const std::wstring &path, bool beepOnFail)
{
    BeginUpdate(true);
    // Comes before ActiveTabs is read, to give the window a chance to settle which set is active;
    // the result is still checked for null.
    CheckActiveTabs();
    TfrmTabs *tabs = ActiveTabs();
    if (!tabs)
    {
        XLog::Error(L"TfrmWorkspace.AddToActiveTabs", L"No tab set", path);
        EndUpdate(true);
        return nullptr;
    }
    tabs->BeginUpdate();
    // The pane about to be covered gives up its shell registration before the new tab takes its
    // place.
    if (TZivuvuruInstance *current = tabs->CurrentZivuvuru())
        current->ShellUnRegister();
    // The new tab goes right after the active one: with tab 2 active it is inserted at 3.
    TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, true, tabs->ActiveTabIndex() + 1, beepOnFail);
    TZivuvuruInstance *zivuvuru = nullptr;
    if (brige && brige->Tab)
    {
        tabs->SetActiveTab(tabs->tbrTabs->IndexOf(brige->Tab));
        zivuvuru = brige->ZivuvuruInstance;
        if (zivuvuru && zivuvuru->View())
            try
            {
                zivuvuru->View()->SetFocus();
            }
            catch (const Rtl::ECannotFocus &)
            {
                // A hidden window cannot take the focus yet; its first showing gives it.
            }
    }
    tabs->EndUpdate();
    EndUpdate(true);
    return zivuvuru;
}
