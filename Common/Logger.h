#pragma once
// The logger of a process: any thread logs error and information lines; a low-priority thread
// writes them in batches to UTF-16 log files under the log folder.
#include <windows.h>

#include <atomic>
#include <exception>
#include <string>
#include <string_view>

#include "Platform/Runtime/StringList.h"

class XLog
{
  public:
    // Queues an error line ("ERROR (): Func MESS: .. PARAMS: .. LAST_ERR (..)") and writes an error
    // report at once. Never raises.
    static void Error(std::wstring_view func, std::wstring_view mess = {}, std::wstring_view params = {},
                      DWORD lastError = 0);
    // Queues an information line. Never raises; does no file work on the calling thread.
    static void Info(std::wstring_view logMessage, std::wstring_view logParams = {});
    // Writes everything queued now; with terminate the logger closes for good.
    static void SaveAllLogs(bool terminate);
    static void CloseAllLogs();
    static std::wstring GetLogFolder();
    // Adds "Last log entries:" and the last lines of the main log.
    static bool AddLastLogs(Rtl::StringList &err);
    static void SaveLogToFileExt(const std::wstring &saveToFileName, Rtl::StringList &logStringList,
                                 bool saveOnTerminate);
    // Runs the global exception handler on the main thread for an exception of a worker thread.
    static void SynchronizeGlobalException(const void *sender, const std::exception_ptr &e);
};

// Starts the logger thread (once) and sets the log folder (with a trailing backslash).
void StartLogger(const std::wstring &logFolder);
// True when "c:\debug.log.pc" exists; tested once per process.
bool IsDebugMode();

extern std::atomic<bool> LogStarted;
extern std::atomic<bool> GlobalErrorHappened;

namespace XFile
{
HANDLE AssignFileW(const std::wstring &fileName, bool rewrite, bool append);
bool WriteLnW(HANDLE handle, std::wstring_view text);
} // namespace XFile
