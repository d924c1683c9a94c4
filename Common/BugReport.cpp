/*
 * Logs each build request and fails it, leaving the archive path empty.
 */
#include "Common/BugReport.h"

#include "Common/Logger.h"

bool BackupSystem(bool)
{
    XLog::Info(L"BackupSystem", L"not built yet");
    return false;
}

std::wstring BugReportArchivePath()
{
    return {};
}

void CancelBackupSystem()
{
}
