#include "Common/Analitycs.h"

#include "Common/Logger.h"

// Until the reports reach the service, nothing is stored and each routine says in the log that it ran.

std::wstring GetInstallationId()
{
    return L"";
}

void ReportInstall(TProgramIndex progIndex)
{
    XLog::Info(L"ReportInstall", std::to_wstring(static_cast<int>(progIndex)));
}

void ReportUnInstall(TProgramIndex progIndex, bool full)
{
    XLog::Info(L"ReportUnInstall", std::to_wstring(static_cast<int>(progIndex)) + (full ? L" full" : L" partial"));
}

std::wstring GetInstallState(TProgramIndex)
{
    return L"";
}

void SetInstallState(TProgramIndex progIndex, const std::wstring &value)
{
    XLog::Info(L"SetInstallState", std::to_wstring(static_cast<int>(progIndex)) + L" " + value);
}
