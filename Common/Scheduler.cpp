#include "Common/Scheduler.h"

#include "Common/Logger.h"

bool TrySchedulerStart()
{
    XLog::Info(L"TrySchedulerStart", L"No task");
    return false;
}

void UpdateSchedulerTask()
{
    XLog::Info(L"UpdateSchedulerTask", L"No task");
}

void DeleteFromScheduler()
{
    XLog::Info(L"DeleteFromScheduler", L"No task");
}
