#pragma once
// The elevated start of the folder-menu program through its task of the task scheduler. Until the task
// is built each routine only says in the log that it ran: TrySchedulerStart answers false, so the program
// goes on in the process the user started.
#include <string>

// True when an elevated copy was started through the task and its window (of windowClass) appeared; the
// caller then ends.
bool TrySchedulerStart(const std::wstring &programName, const std::wstring &windowClass);
// Brings the program's task up to date (an elevated process only); deleteFirst drops the old task first.
void UpdateSchedulerTask(const std::wstring &programName, bool deleteFirst);
// Deletes the program's task from the folder of the scheduler.
void DeleteFromScheduler(const std::wstring &folder, const std::wstring &programName);
