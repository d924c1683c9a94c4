#pragma once
// The folder-menu program's task in the system's task scheduler, which starts it elevated without a
// prompt. Not yet built: each routine says it was asked and does nothing.

// True when the task was run (the caller then ends itself).
bool TrySchedulerStart();
void UpdateSchedulerTask();
void DeleteFromScheduler();
