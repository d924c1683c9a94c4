#pragma once
// The open routines of the workspaces: every request to show a folder ends here, in a new tab, an
// existing one or a new temporary workspace window. Tests of the callers install their own
// implementation.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TfrmWorkspace;
namespace Ui
{
class TComponent;
}

class IWorkspaceServices
{
  public:
    virtual ~IWorkspaceServices() = default;
    virtual bool OpenInForegroundWorkspace(const std::wstring &path, bool beepOnFail) = 0;
    virtual bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                          int monitor, bool flash) = 0;
    virtual bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                     int monitor, bool flash) = 0;
    // A new temporary workspace on path, shown on monitor (CreateNewTempWorkspace + Show).
    virtual bool OpenNewTempWorkspace(const std::wstring &path, int monitor, bool beepOnFail) = 0;
    virtual bool ShowWorkspace(const std::wstring &name, int monitor) = 0;
    // Shows every workspace marked for loading at start; false when there is none.
    virtual bool ShowAutoLoadWorkspaces() = 0;
    virtual void StartInHelpMode() = 0;
    virtual void HideAllWorkspaces() = 0;
    // One-time hints (kind 3: favourites): shown when still due; DisableHint marks one as shown.
    virtual void HintShow(int kind) = 0;
    virtual bool DisableHint(int kind) = 0;
};

// The current implementation (never null).
IWorkspaceServices &WorkspaceServices();
// Installs an implementation; null restores the built-in one.
void SetWorkspaceServices(IWorkspaceServices *services);
// (OpenRoutines.cpp) The built-in implementation: the open routines below on the workspace windows.
IWorkspaceServices &RealWorkspaceServices();

// The routines by their own names.
inline bool OpenInForegroundWorkspace(const std::wstring &path, bool beepOnFail)
{
    return WorkspaceServices().OpenInForegroundWorkspace(path, beepOnFail);
}
inline bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                     int monitor, bool flash)
{
    return WorkspaceServices().ActivateExistingZivuvuru(path, fileName, registerPending, monitor, flash);
}
inline bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                int monitor, bool flash)
{
    return WorkspaceServices().OpenPathInWorkspace(path, fileName, registerPending, monitor, flash);
}
inline bool ShowWorkspace(const std::wstring &name, int monitor)
{
    return WorkspaceServices().ShowWorkspace(name, monitor);
}
inline void HideAllWorkspaces()
{
    WorkspaceServices().HideAllWorkspaces();
}
inline void StartInHelpMode()
{
    WorkspaceServices().StartInHelpMode();
}
inline void HintShow(int kind)
{
    WorkspaceServices().HintShow(kind);
}
inline bool DisableHint(int kind)
{
    return WorkspaceServices().DisableHint(kind);
}

class TZivuvuruInstance;
class TfrmTabs;
class TWorkspaceItem;
class TTabZivuvuruBrige;

// ---------------------------------------------------------------- the workspaces of the list
// (WorkspaceStore.cpp) The routines that take a window: register it in the list, save, load, clone,
// convert, unload, remove and show workspaces.
void AddOrUpdateWorkspace(TfrmWorkspace *workspace, bool save, bool force, int index);
void UnloadWorkspace(TfrmWorkspace *workspace);
void RemoveWorkspace(TfrmWorkspace *workspace, bool silent);
void SaveWorkspace(const std::wstring &name, const std::wstring &id, TfrmWorkspace *workspace, bool force);
void RefreshWorkspaceLastTimeOpen(const std::wstring &name, const std::wstring &id, TfrmWorkspace *workspace);
// A hidden window filled from the workspace's file, registered in the list; null when it cannot be read.
TfrmWorkspace *LoadWorkspace(const std::wstring &id);
TfrmWorkspace *CloneWorkspace(const std::wstring &id, const std::wstring &newName);
// The window's state as it shows now (not its last saved file) under a free ID and newName, loaded
// hidden; null when it cannot be written.
TfrmWorkspace *CloneShownWorkspace(TfrmWorkspace *workspace, const std::wstring &newName);
void ConvertTempWorkspaceToRegular(TfrmWorkspace *workspace, const std::wstring &name);
// Loads the item's window when it has none and shows it on the monitor.
void ShowWorkspace(TWorkspaceItem *item, int monitorNum);

// ---------------------------------------------------------------- opening folders
// (OpenRoutines.cpp) The temporary workspace that receives new tabs, the hidden spare one built at
// idle, and the number of temporary workspaces in the list.
extern TfrmWorkspace *CurrentWorkspace;
extern TfrmWorkspace *PregeneratedTempWorkspace;
extern int TemporaryWorkspaceCount;
bool TryFindZivuvuru(const std::wstring &path, TfrmWorkspace *&workspace, TfrmTabs *&tabs, int monitorNum,
                     TZivuvuruInstance *&zivuvuru);
// A new hidden temporary workspace on path (the spare one when it exists); the caller shows it.
TfrmWorkspace *CreateNewTempWorkspace(const std::wstring &path, int monitorNum, bool beepOnFail);
TfrmWorkspace *CreateTempWorkspaceForm(const std::wstring &name, const std::wstring &path, bool beepOnFail);
bool HasCurrentWorkspace();
void SelectAnyTempWorkspace();
void UpdateTempWorkspaceCaptions();
void UpdateLeftMenus(bool onlyTemporary);
// The other panes of the workspace a copy or move may go to, current panes and recent ones first.
std::vector<TZivuvuruInstance *> CollectNearZivuvurus(TfrmWorkspace *workspace, TZivuvuruInstance *zivuvuru,
                                                      bool skipArchives);
// (ZivuvuruDynamicActions.cpp) Rebuilds the dynamic actions of every pane, tab set and workspace that
// has palette entries, registering shortcuts only for form's, and stamps the palette's change.
void RegenerateDynamicActions(Ui::TComponent *form);
// (OpenFoldersBlock.cpp) Publishes the open folders in the shared block the folder menus read.
void CollectActivePaths();
namespace OpenFoldersBlockTesting
{
// Unmaps the block and forgets the last run, so that the next CollectActivePaths runs as the first.
void Reset();
} // namespace OpenFoldersBlockTesting

// ---------------------------------------------------------------- idle work and pane lifetime
// (Configuration.cpp)
// The first bridge without a pane, of a tab set or of the cells of a window in grid order.
TTabZivuvuruBrige *FindUnloadedTab(TfrmTabs *tabs);
TTabZivuvuruBrige *FindUnloadedTab(TfrmWorkspace *workspace);
// Frees the panes scheduled for freeing more than 5000 ms ago.
void FreeExpiredZivuvurus();
void DropPregeneratedWorkspace();
// Hides every loaded workspace window (the services' HideAllWorkspaces).
void HideAllWorkspaceWindows();
// Closes and frees every workspace window, the list, the spare workspace and the pool (shutdown).
void FreeAllWorkspaces();

// The number of spare panes the idle pass keeps ready.
inline constexpr size_t ZivuvuruPoolSize = 3;
// One idle pass: builds the spare workspace when there is none, pushes one new spare pane while the
// pool holds fewer than ZivuvuruPoolSize, and frees the panes scheduled for freeing more than
// 5000 ms ago. Every 15000 ms, or at once while PreloadPending is set, a full pass also saves and
// maintains the loaded workspaces, makes one missing pane of a workspace read from its file, or
// loads hidden one workspace last opened less than 8 days ago. True when nothing asks for the next
// pass at once (the idle handler's done).
bool PreloadWorkspaces();
// Marks the pane as removing and frees it in the first idle pass 5000 ms later.
void ScheduleZivuvuruFree(TZivuvuruInstance *zivuvuru);
// Takes the pane off that schedule (its destructor calls this).
void CancelZivuvuruFree(TZivuvuruInstance *zivuvuru);
// Frees the spare workspace and every pane still in the pool.
void ClearZivuvuruPool();
// Installs PreloadWorkspaces as an idle handler of the application (once), for a host without the
// data form, whose idle handler runs it in the program.
void InstallPreloadIdleHandler();

// The panes waiting to be freed, each with the tick count at which it was scheduled.
inline constexpr uint64_t ZivuvuruFreeDelay = 5000;
class TZivuvuruFreeSchedule
{
  public:
    void Add(TZivuvuruInstance *zivuvuru, uint64_t now);
    void Remove(const TZivuvuruInstance *zivuvuru);
    // Takes off and returns the panes scheduled more than ZivuvuruFreeDelay ms before now.
    std::vector<TZivuvuruInstance *> TakeDue(uint64_t now);
    size_t Count() const
    {
        return entries_.size();
    }

  private:
    std::vector<std::pair<TZivuvuruInstance *, uint64_t>> entries_;
};

namespace ZivuvuruPoolTesting
{
// Replaces how the idle pass makes a spare pane and how a pane is freed (null: the real ones).
void SetHooks(std::function<TZivuvuruInstance *()> create, std::function<void(TZivuvuruInstance *)> free);
// The process's free schedule.
TZivuvuruFreeSchedule &Schedule();
// Replaces how the idle pass builds the spare workspace (null: CreateTempWorkspaceForm).
void SetSpareWorkspaceMaker(std::function<TfrmWorkspace *()> make);
// Replaces the date the idle pass measures a workspace's last opening against (null: local time).
void SetToday(std::function<double()> today);
// Forgets when the last full pass ran, so that the next pass is a full one.
void ResetPasses();
// One idle event as the application's idle handler runs it; true: nothing asks for the next one at once.
bool IdlePass();
} // namespace ZivuvuruPoolTesting
