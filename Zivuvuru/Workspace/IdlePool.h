#pragma once
// The idle work of the workspaces and the panes' lifetime: the spare workspace and the pool of spare
// panes built at idle, the panes freed some time after their tabs closed, and the end of every
// workspace at shutdown.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Zivuvuru/Pane/PaneFreeSchedule.h"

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
// Frees the spare workspace and every pane still in the pool.
void ClearZivuvuruPool();
// Installs PreloadWorkspaces as an idle handler of the application (once), for a host without the
// data form, whose idle handler runs it in the program.
void InstallPreloadIdleHandler();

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
