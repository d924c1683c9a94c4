#pragma once
// The idle work of the workspaces and the panes' lifetime: the spare workspace and the pool of spare
// panes built at idle, the panes freed some time after their tabs closed, and the end of every
// workspace at shutdown.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TfrmTabs;
class TfrmWorkspace;
class TTabZivuvuruBrige;
class TZivuvuruInstance;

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
