#pragma once
// The logger of a process: any thread logs error and information lines; a low-priority thread
// writes them in batches to UTF-16 log files under the log folder, and writes the error reports.
// It stands on the runtime alone: what it needs of the program (the system report, the global
// exception handler) the program installs at start-up.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Thread.h"

class TExceptClassEx;

class XLog : public Rtl::Thread
{
  public:
    // Queues an error line ("ERROR (): Func MESS: .. PARAMS: .. LAST_ERR (..)") and its error report,
    // which the logger's thread writes; the calling thread only takes its time, thread id, last
    // system error and (in debug mode) its call stack. Never raises.
    static void Error(std::wstring_view func, std::wstring_view mess = {}, std::wstring_view params = {},
                      DWORD lastError = 0);
    // Queues an information line. Never raises; does no file work on the calling thread.
    static void Info(std::wstring_view logMessage, std::wstring_view logParams = {});
    // What this system lacks (a class, an interface, a method, a library) is no failure: an
    // information line, once per key in the process, and no error report.
    static void ExpectedAbsence(std::wstring_view key, std::wstring_view text, std::wstring_view params = {});
    // True for the results by which the system says it lacks what was asked for (class, interface,
    // method, library), not that it failed.
    static bool IsAbsence(HRESULT hr);
    // Writes everything queued now, the error reports first; with terminate the logger closes for good.
    static void SaveAllLogs(bool terminate);
    static void CloseAllLogs();
    static std::wstring GetLogFolder();
    // The main log and the error log of this program in the log folder (empty before StartLogger).
    static std::wstring MainLogFileName();
    static std::wstring ErrorLogFileName();
    // Adds "Last log entries:" and the last lines of the main log.
    static bool AddLastLogs(Rtl::StringList &err);
    // Appends the lines to a log file with the logger's rules (rotation, UTF-16, lock) while a logger
    // exists; the list is cleared once written.
    static void SaveLogToFileExt(const std::wstring &saveToFileName, Rtl::StringList &logStringList,
                                 bool saveOnTerminate);
    // Runs the global exception handler on the main thread for an exception of a worker thread.
    static void SynchronizeGlobalException(const void *sender, const std::exception_ptr &e);
    // Texts from other processes reach the logs (peer messages, file names): a control character in
    // them could start a forged line or break the CR LF format, so each one is written as "?". Every
    // writer of a log file passes its lines through here.
    static void ReplaceControlCharacters(Rtl::StringList &lines);
    // The one form in which an HRESULT is logged: "0x80004005 (Unspecified error)", the system's
    // text left out when it has none.
    static std::wstring HResultText(HRESULT hr);

    // One pass of the thread loop at the tick count `now`: moves the queue and attempts a write when
    // they are due.
    void Step(uint32_t now);
    // How long the thread may sleep after a pass at `now`: until the next move or write attempt that
    // has something to do, without end while nothing is queued or pending (a new line wakes it).
    DWORD WaitTime(uint32_t now);

  protected:
    void Execute() override;

  private:
    explicit XLog(uint32_t timeOut);

    struct Report;
    static void AddLogLine(const std::wstring &line, bool isError, const SYSTEMTIME &time, Report *report);
    static void WriteErrorReport(const Report &report, size_t leftOut);
    void AddToBuffer(std::wstring line);
    void MoveBufferToList();
    void SaveLogToFile(bool force);
    void EndLoop();

    friend struct LoggerAccess;

    uint32_t fTimeOut;
    uint32_t fAddTimeOut = 5000;
    uint32_t NextAddTime;
    uint32_t NextSaveTime;
    uint32_t LastSaveToFile = 0;
    // Lines queued by the logging threads. Chunked, so a burst of lines never moves the ones
    // already queued while the logger's thread sleeps between its moves.
    std::deque<std::wstring> Buffer;
    Rtl::StringList LogStringList;
    bool IsSave = false;
    bool LogTerminated = false;
    int32_t LastErrorCount = 0;
    int32_t LastLogCount = 0;
    std::wstring LastError;
    std::wstring LastLog;
};

// Starts the logger thread (once) and sets the log folder (with a trailing backslash).
void StartLogger(const std::wstring &logFolder);
// The file names of the logs: "<base>.log" and "<base>_error.log"; "zivuvuru" unless start-up sets
// another (the folder-menu program: "folder") before StartLogger.
void SetLogFileBaseName(const std::wstring &baseName);
std::wstring GetLogFileBaseName();
// True when "c:\debug.log.pc" exists; tested once per process.
bool IsDebugMode();
// Shows the debug log window; called on the main thread for each new error line in debug mode.
void SetDebugWindowProc(std::function<void()> proc);
// The system report placed in each error report under its first line. Called on the thread that
// writes the report, with that thread's last system error set to the one of the thread that logged
// the error. Without one the report has no system part.
using ErrorReportBody = std::wstring (*)();
void SetErrorReportBody(ErrorReportBody body);
// The program's global exception handler, to which the logger hands the exceptions of workers and of
// its own thread. Setting null returns only once no call through the previous handler is running
// (on the main thread it runs the calls queued onto it meanwhile), so the program may free the
// handler then.
void SetGlobalExceptionHandler(TExceptClassEx *handler);
// Hands an exception to the global exception handler on the calling thread. Such a call counts for
// SetGlobalExceptionHandler(nullptr) as the logger's own calls do, so a hook that reaches the handler
// from another thread goes through here, never through a pointer of its own.
void CallGlobalExceptionHandler(const void *sender, const std::exception_ptr &e);
// The sender the logger passes to the global exception handler on the main thread.
const void *LoggerMarker();

extern std::atomic<bool> LogStarted;
extern std::atomic<bool> GlobalErrorHappened;

// For tests only: the logger is a process-wide singleton, so each test starts from a clean one.
namespace LoggerTesting
{
// Ends the logger and waits for its thread, then forgets the closing, the folder, the file base
// name, the absences logged, the hooks (the debug window, the report body, the exception handler) and the debug-mode
// override.
void Reset();
// A logger without its thread, driven by Step; times come from Rtl::TickCount32.
void StartWithoutThread(const std::wstring &logFolder);
// One pass of the loop of a logger started without its thread.
void Step();
// Waits until the logger thread has ended (after CloseAllLogs).
bool WaitForThreadEnd(unsigned timeoutMs = 5000);
// Replaces the test of "c:\debug.log.pc" (nullopt: test the file again).
void SetDebugMode(std::optional<bool> on);
size_t QueuedCount();
size_t PendingCount();
// How often the logger thread has gone to sleep since the process started.
uint64_t WaitCount();
// The id of the running logger thread; 0 when there is none.
DWORD ThreadId();
} // namespace LoggerTesting
