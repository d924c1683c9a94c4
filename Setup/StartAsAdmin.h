#pragma once
// The start of an administrator's unelevated copy of the folder-menu program: it runs the program's task,
// which starts an elevated copy without a consent prompt, and ends once that copy's window is there.
#include <string>

#include "Setup/Scheduler.h"

// True when an elevated copy was started through the task and its main window (of windowClass, in a
// process of this program file started after the run) appeared; the caller then ends.
bool TrySchedulerStart(const std::wstring &programName, const std::wstring &windowClass);
bool TrySchedulerStart(XTaskScheduler::ITaskScheduler &scheduler, XTaskScheduler::ISchedulerHost &host,
                       const std::wstring &programName, const std::wstring &windowClass);
