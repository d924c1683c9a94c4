/*
 * Each routine writes its own name and its joined arguments through XLog::Info and keeps no state,
 * with deleteFirst shown as a trailing 1 or 0.
 */
#include "Common/Scheduler.h"

#include "Common/Logger.h"

bool TrySchedulerStart(const std::wstring &programName, const std::wstring &windowClass)
{
    XLog::Info(L"TrySchedulerStart", programName + L" " + windowClass);
    return false;
}

void UpdateSchedulerTask(const std::wstring &programName, bool deleteFirst)
{
    XLog::Info(L"UpdateSchedulerTask", programName + (deleteFirst ? L" 1" : L" 0"));
}

void DeleteFromScheduler(const std::wstring &folder, const std::wstring &programName)
{
    XLog::Info(L"DeleteFromScheduler", folder + programName);
}
