/*
 * Logs a report request, marks manual ones and answers False.
 */
#include "Common/BugReportForm.h"

#include "Common/Logger.h"

bool ManualBugReport = false;

bool SendBugReport(Ui::TForm *)
{
    XLog::Info(L"SendBugReport", ManualBugReport ? L"manual" : L"");
    return false;
}
