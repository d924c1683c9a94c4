#include "Common/BugReport.h"

#include "Common/Logger.h"

bool ManualBugReport = false;

void SendBugReport(Ui::TForm *)
{
    XLog::Info(L"SendBugReport", ManualBugReport ? L"manual" : L"");
}
