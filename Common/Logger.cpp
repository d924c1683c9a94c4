#include "Common/Logger.h"

// Placeholder until the logger thread lands: lines are dropped.

std::atomic<bool> LogStarted{false};
std::atomic<bool> GlobalErrorHappened{false};

void XLog::Error(std::wstring_view, std::wstring_view, std::wstring_view, DWORD) {}
void XLog::Info(std::wstring_view, std::wstring_view) {}
void XLog::SaveAllLogs(bool) {}
void XLog::CloseAllLogs() {}
std::wstring XLog::GetLogFolder() { return {}; }
bool XLog::AddLastLogs(Rtl::StringList &) { return false; }
void XLog::SaveLogToFileExt(const std::wstring &, Rtl::StringList &, bool) {}
void XLog::SynchronizeGlobalException(const void *, const std::exception_ptr &) {}
void StartLogger(const std::wstring &) {}
bool IsDebugMode() { return false; }

namespace XFile
{
HANDLE AssignFileW(const std::wstring &, bool, bool) { return INVALID_HANDLE_VALUE; }
bool WriteLnW(HANDLE, std::wstring_view) { return false; }
} // namespace XFile
