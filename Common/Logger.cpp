#include "Common/Logger.h"

#include <algorithm>
#include <iterator>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include "Common/ExceptClass.h"
#include "Common/Globals.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Lock.h"
#include "Platform/Runtime/Strings.h"

std::atomic<bool> LogStarted{false};
std::atomic<bool> GlobalErrorHappened{false};

// What the thread that logged an error hands on for its report: only what the logger's thread could
// not find out itself.
struct XLog::Report
{
    std::wstring line;
    SYSTEMTIME time{};
    DWORD threadId = 0;
    DWORD lastError = 0;
    bool withStack = false;
    Dbg::CallStack stack;
};

struct LoggerAccess
{
    using Report = XLog::Report;

    static XLog *Create(uint32_t timeOut)
    {
        return new XLog(timeOut);
    }
    static size_t Queued(const XLog &log)
    {
        return log.Buffer.size();
    }
    static size_t Pending(const XLog &log)
    {
        return log.LogStringList.Count();
    }
    static void WriteErrorReport(const Report &report, size_t leftOut)
    {
        XLog::WriteErrorReport(report, leftOut);
    }
};

namespace
{

constexpr uint32_t WriteTimeOut = 30000;
constexpr size_t WriteLineCount = 100;
constexpr uint32_t WriteMaxDelay = 60000;
constexpr ULONGLONG RotateSize = 400000;
constexpr const wchar_t *Separator = L"========================================";
// A storm of errors must not grow the memory without bound while the logger's thread writes one
// report after the other; the error lines themselves are all kept.
constexpr size_t MaxQueuedReports = 100;

// Constructed on first use and never destroyed: static destructors run while the logger thread and
// other workers may still log.
template <class T> class Immortal
{
  public:
    Immortal()
    {
        new (storage_) T();
    }
    T &Get()
    {
        return *std::launder(reinterpret_cast<T *>(storage_));
    }

  private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

struct LoggerState
{
    // Guards the folder and names, the pending list and every file write. Re-entrant: the logger's
    // own failures are logged while it writes.
    Rtl::RecursiveLock lock;
    // Guards the instance pointer, the queue, the fold state, the queued reports and the debug
    // window procedure. Held only for short list work, never during file work or a call out, so a
    // logging thread never waits for a write. Taken after `lock` where both are needed.
    Rtl::RecursiveLock queueLock;
    // Held by the thread that writes the queued reports; taken before the other two.
    Rtl::RecursiveLock reportLock;

    // Changed under both locks, read under either; the first look of a logging thread takes it
    // without a lock, as a line that races the logger's end is dropped under the lock anyway.
    std::atomic<XLog *> instance{nullptr};
    std::unique_ptr<XLog> withoutThread;
    Rtl::UniqueHandle thread;
    DWORD threadId = 0;
    std::wstring logFolder;
    std::wstring baseName = L"zivuvuru";
    std::function<void()> debugWindowProc;

    // Keys of the expected absences logged in this process.
    std::set<std::wstring, std::less<>> absences;

    std::deque<LoggerAccess::Report> reports;
    size_t reportsLeftOut = 0;
    // Wakes the logger's thread when a report or the first line of an empty queue is queued, and at
    // closing.
    Rtl::UniqueHandle reportQueued{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // How often the logger's thread went to sleep.
    std::atomic<uint64_t> waits{0};

    std::atomic<ErrorReportBody> reportBody{nullptr};
    std::atomic<TExceptClassEx *> exceptionHandler{nullptr};
    // Calls through the exception handler running now, on any thread.
    std::atomic<int> handlerCalls{0};

    std::atomic<bool> closing{false};
    std::atomic<bool> isSinchronizing{false};
    std::atomic<int> debugMode{-1};
    std::atomic<int> debugModeOverride{-1};
};

LoggerState &State()
{
    static Immortal<LoggerState> state;
    return state.Get();
}

// How deep the current thread is in the file lock.
thread_local int lockDepth = 0;
// The current thread writes the queued error reports.
thread_local bool writingReport = false;
// How deep the current thread is in calls of the exception handler.
thread_local int handlerDepth = 0;

class FileLockGuard
{
  public:
    explicit FileLockGuard(Rtl::RecursiveLock &lock) : lock_(lock)
    {
        lock_.Enter();
        ++lockDepth;
    }
    ~FileLockGuard()
    {
        --lockDepth;
        lock_.Leave();
    }
    FileLockGuard(const FileLockGuard &) = delete;
    FileLockGuard &operator=(const FileLockGuard &) = delete;

  private:
    Rtl::RecursiveLock &lock_;
};

// Opened for its attributes only, so a log held open by a writer still gives its size.
ULONGLONG FileSize(const std::wstring &name)
{
    Rtl::UniqueHandle h(CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!h || !GetFileSizeEx(h.Get(), &size))
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

void RotateLogFile(const std::wstring &fileName)
{
    if (fileName.size() < 4 || FileSize(fileName) <= RotateSize)
        return;
    std::wstring prev = fileName.substr(0, fileName.size() - 4) + L"_prev.log";
    if (Rtl::FileExists(prev) && !DeleteFileW(prev.c_str()))
        return;
    // The log goes only once its copy exists: a failed copy must not cost the lines.
    if (!CopyFileW(fileName.c_str(), prev.c_str(), FALSE))
        return;
    DeleteFileW(fileName.c_str());
}

void LogFileFailure(const wchar_t *message, const std::wstring &param, DWORD error)
{
    XLog::Error(L"XLog.AppendLines", message, param, error);
}

// Appends the lines to a log file and clears them once they are on disk; on failure the caller keeps
// them. The logger's own errors from here are queued like any other line.
void AppendLines(const std::wstring &fileName, Rtl::StringList &lines)
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    if (st.logFolder.empty() || lines.Empty() || fileName.empty())
        return;
    try
    {
        XLog::ReplaceControlCharacters(lines);
        RotateLogFile(fileName);
        if (Rtl::FileExists(fileName))
        {
            Rtl::UniqueHandle h(Rtl::OpenUtf16TextFile(fileName, false, true, LogFileFailure));
            if (!h)
            {
                Sleep(100);
                h.Reset(Rtl::OpenUtf16TextFile(fileName, false, true, LogFileFailure));
            }
            if (h)
            {
                // Every line ends with CR LF, and the line written adds the empty line that ends the batch.
                Rtl::WriteUtf16Line(h.Get(), lines.Text(), LogFileFailure);
                h.Reset();
                lines.Clear();
            }
        }
        else
        {
            size_t slash = fileName.find_last_of(L"\\/");
            if (slash != std::wstring::npos)
                Rtl::ForceDirectories(fileName.substr(0, slash));
            lines.SaveToFile(fileName, Rtl::TextEncoding::Utf16);
            lines.Clear();
        }
    }
    catch (...)
    {
        // The log file itself failed: the logger cannot log that, and its caller goes on.
    }
}

std::wstring LogFileName(const wchar_t *suffix)
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    if (st.logFolder.empty())
        return {};
    return st.logFolder + st.baseName + suffix;
}

// At least the last `count` lines of a log (all when it has fewer). A UTF-16 log is read from its
// end, only as far as those lines need: after a large batch it holds megabytes, and every error
// report asks for its last lines. A file in another encoding is read whole.
bool LoadLastLines(const std::wstring &name, size_t count, Rtl::StringList &lines)
{
    Rtl::UniqueHandle h(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!h || !GetFileSizeEx(h.Get(), &size))
        return false;
    auto readAt = [&h](ULONGLONG from, ULONGLONG bytes, void *to) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD read = 0;
        return ReadFile(h.Get(), to, static_cast<DWORD>(bytes), &read, &at) && read == bytes;
    };
    const ULONGLONG total = static_cast<ULONGLONG>(size.QuadPart);
    unsigned char bom[2] = {};
    if (total < 2 || !readAt(0, 2, bom) || bom[0] != 0xFF || bom[1] != 0xFE)
    {
        h.Reset();
        return lines.LoadFromFile(name);
    }
    for (ULONGLONG chunk = 65536;; chunk *= 2)
    {
        // Characters start at even offsets, after the mark.
        bool whole = chunk >= total - 2;
        ULONGLONG from = whole ? 2 : (total - chunk) & ~1ULL;
        std::wstring text(static_cast<size_t>((total - from) / 2), L'\0');
        if (!readAt(from, text.size() * sizeof(wchar_t), text.data()))
            return false;
        lines.SetText(text);
        if (whole)
            return true;
        // The first line may have begun before the part read.
        if (!lines.Empty())
            lines.Delete(0);
        if (lines.Count() >= count)
            return true;
    }
}

// True when the due time has come, also when the thread slept past it for more than half the tick
// range: the due time then seems far ahead, beyond the interval that set it.
bool IsDue(uint32_t now, uint32_t due, uint32_t interval)
{
    return Rtl::TickReached(now, due) || due - now > interval;
}

// File lock held by the caller.
void SetLogFolder(const std::wstring &logFolder)
{
    std::wstring folder = logFolder;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    State().logFolder = folder;
}

bool HasLogger()
{
    return State().instance.load() != nullptr;
}

// Both locks held by the caller.
void SetInstance(XLog *log)
{
    State().instance = log;
}

void ShowDebugWindow()
{
    auto &st = State();
    std::function<void()> proc;
    {
        Rtl::LockGuard guard(st.queueLock);
        proc = st.debugWindowProc;
    }
    if (!proc)
        return;
    if (Rtl::IsMainThread())
    {
        proc();
        return;
    }
    // A worker that fails while it holds the file lock, or while it writes the reports, may be what
    // the main thread is waiting for: waiting on the main thread then would never end.
    if (lockDepth > 0 || writingReport)
        return;
    for (int waited = 0; st.isSinchronizing && waited < 1000; waited += 100)
        Sleep(100);
    st.isSinchronizing = true;
    try
    {
        Rtl::Synchronize(proc);
    }
    catch (...)
    {
        // The logger's own hand-over to the debug window: an error line here would come back to it.
    }
    st.isSinchronizing = false;
}

// Writes the queued error reports, oldest first. Whoever saves the logs writes them too, so they are
// in the error log when the save returns; a thread that already writes reports or holds the file lock
// leaves them to the writer (the report lock comes first).
void WriteQueuedReports()
{
    auto &st = State();
    if (writingReport || lockDepth > 0)
        return;
    Rtl::LockGuard reportGuard(st.reportLock);
    writingReport = true;
    try
    {
        for (;;)
        {
            std::optional<LoggerAccess::Report> next;
            size_t leftOut = 0;
            {
                Rtl::LockGuard guard(st.queueLock);
                if (st.reports.empty())
                    break;
                next.emplace(std::move(st.reports.front()));
                st.reports.pop_front();
                // Reports are left out only while the queue is full, so the count belongs after the
                // last one queued before them.
                if (st.reports.empty())
                    leftOut = std::exchange(st.reportsLeftOut, 0);
            }
            LoggerAccess::WriteErrorReport(*next, leftOut);
        }
    }
    catch (...)
    {
        // The logger's own reports: a failure here cannot be reported by them.
    }
    writingReport = false;
}

void CallExceptionHandler(const void *sender, const std::exception_ptr &e)
{
    auto &st = State();
    ++st.handlerCalls;
    ++handlerDepth;
    try
    {
        if (TExceptClassEx *handler = st.exceptionHandler.load())
            handler->GlobalException(sender, e);
    }
    catch (...)
    {
        // The global handler is the last place an exception goes: its own failure has no other.
    }
    --handlerDepth;
    --st.handlerCalls;
}

// File lock held by the caller.
void CreateRunningLogger()
{
    auto &st = State();
    std::unique_ptr<XLog> log(LoggerAccess::Create(WriteTimeOut));
    log->SetFreeOnTerminate(true);
    HANDLE dup = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), log->Handle(), GetCurrentProcess(), &dup, SYNCHRONIZE, FALSE, 0))
        st.thread.Reset(dup);
    st.threadId = log->ThreadId();
    {
        Rtl::LockGuard guard(st.queueLock);
        SetInstance(log.get());
    }
    // From here the thread owns the object and frees it when its loop ends.
    log.release()->Start();
}

} // namespace

XLog::XLog(uint32_t timeOut) : fTimeOut(timeOut)
{
    uint32_t now = Rtl::TickCount32();
    NextAddTime = now + fAddTimeOut;
    NextSaveTime = now + fTimeOut;
    SetPriority(THREAD_PRIORITY_BELOW_NORMAL);
}

void XLog::Error(std::wstring_view func, std::wstring_view mess, std::wstring_view params, DWORD lastError)
{
    // Taken first: formatting the line may change it.
    DWORD callerError = GetLastError();
    try
    {
        if (!State().closing && HasLogger())
        {
            std::wstring line = Rtl::Format(L"ERROR (%s): %s", {L"", func});
            if (!mess.empty())
                line += Rtl::Format(L" MESS: %s", {mess});
            if (!params.empty())
                line += Rtl::Format(L" PARAMS: %s", {params});
            if (lastError != 0)
                line += Rtl::Format(L" LAST_ERR (%d, %.8X): %s",
                                    {static_cast<int>(lastError), lastError, Rtl::SysErrorMessage(lastError)});
            Report report;
            report.time = Rtl::Now();
            if (writingReport)
            {
                // A failure while a report is written gets no report of its own.
                AddLogLine(line, true, report.time, nullptr);
            }
            else
            {
                report.line = line;
                report.threadId = GetCurrentThreadId();
                report.lastError = callerError;
                if (IsDebugMode() && !GlobalErrorHappened)
                {
                    report.withStack = true;
                    report.stack = Dbg::CaptureCallStack();
                }
                AddLogLine(line, true, report.time, &report);
                if (IsDebugMode() && IsProgramTerminated)
                {
                    std::wstring text = line + L"\n\r";
                    if (Rtl::IsMainThread())
                        MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
                    else
                    {
                        Beep(750, 300);
                        MessageBoxW(nullptr, text.c_str(), L"Error on Terminate", MB_OK);
                    }
                }
            }
        }
    }
    catch (...)
    {
        // The logger cannot log its own failure, and logging never raises into its caller.
    }
    LogStarted = true;
}

void XLog::Info(std::wstring_view logMessage, std::wstring_view logParams)
{
    try
    {
        if (!State().closing && HasLogger())
        {
            if (logParams.empty())
                AddLogLine(Rtl::Format(L"%s: %s", {L"", logMessage}), false, Rtl::Now(), nullptr);
            else
                AddLogLine(Rtl::Format(L"%s: %s PARAMS: %s", {L"", logMessage, logParams}), false, Rtl::Now(), nullptr);
        }
    }
    catch (...)
    {
        // The logger cannot log its own failure, and logging never raises into its caller.
    }
    LogStarted = true;
}

void XLog::ExpectedAbsence(std::wstring_view key, std::wstring_view text, std::wstring_view params)
{
    auto &st = State();
    try
    {
        // Counted only once it can be logged: a line before the start would be lost.
        if (st.closing || !HasLogger())
            return;
        {
            Rtl::LockGuard guard(st.queueLock);
            if (!st.absences.emplace(key).second)
                return;
        }
        Info(text, params);
    }
    catch (...)
    {
        // Logging never raises into its caller.
    }
}

bool XLog::IsAbsence(HRESULT hr)
{
    static const HRESULT absent[] = {
        REGDB_E_CLASSNOTREG,
        CLASS_E_CLASSNOTAVAILABLE,
        CO_E_CLASSSTRING,
        E_NOINTERFACE,
        E_NOTIMPL,
        DISP_E_UNKNOWNNAME,
        DISP_E_MEMBERNOTFOUND,
        HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
        HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
    };
    return std::find(std::begin(absent), std::end(absent), hr) != std::end(absent);
}

void XLog::AddLogLine(const std::wstring &line, bool isError, const SYSTEMTIME &time, Report *report)
{
    auto &st = State();
    std::wstring stamped = Rtl::Format(L"%s %s", {Rtl::TimeToStr(time), line});
    bool wake = false;
    {
        // The fold state is shared by every calling thread, so it changes under the same lock as
        // the queue.
        Rtl::LockGuard guard(st.queueLock);
        XLog *log = st.instance;
        if (!log || log->LogTerminated)
            return;
        // A repeated error is folded in the main log but still gets its report.
        if (report)
        {
            if (st.reports.size() >= MaxQueuedReports)
                ++st.reportsLeftOut;
            else
            {
                wake = st.reports.empty();
                st.reports.push_back(std::move(*report));
            }
        }
        const bool wasEmpty = log->Buffer.empty();
        bool repeat = false;
        if (isError && line == log->LastError)
        {
            if (!log->LastError.empty())
                ++log->LastErrorCount;
            repeat = true;
        }
        else if (!isError && line == log->LastLog)
        {
            if (!log->LastLog.empty())
                ++log->LastLogCount;
            repeat = true;
        }
        if (!repeat)
        {
            if (log->LastErrorCount > 0)
            {
                log->Buffer.push_back(
                    Rtl::Format(L"Multiple errors: %s Count: %d", {log->LastError, log->LastErrorCount}));
                log->LastErrorCount = 0;
            }
            if (log->LastLogCount > 0)
            {
                log->Buffer.push_back(Rtl::Format(L"Multiple logs: %s Count: %d", {log->LastLog, log->LastLogCount}));
                log->LastLogCount = 0;
            }
            log->Buffer.push_back(std::move(stamped));
            (isError ? log->LastError : log->LastLog) = line;
            // The thread sleeps without a time-out while it has nothing to move.
            wake = wake || wasEmpty;
        }
        else
            isError = false; // no new line: no debug window
    }
    if (wake)
        SetEvent(st.reportQueued.Get());
    // Outside the lock: the window runs on the main thread, which may be logging itself.
    if (isError && IsDebugMode())
        ShowDebugWindow();
}

void XLog::WriteErrorReport(const Report &report, size_t leftOut)
{
    auto &st = State();
    try
    {
        Rtl::StringList err;
        err.Add(Rtl::DateTimeToStr(report.time) + L": " + report.line);
        err.Add(Rtl::Format(L"Thread: %d%s", {static_cast<int>(report.threadId),
                                              report.threadId == Rtl::MainThreadId() ? L" (main)" : L""}));
        if (ErrorReportBody body = st.reportBody.load())
        {
            // The body reports the last system error of the thread it runs on.
            SetLastError(report.lastError);
            Rtl::StringList info;
            info.SetText(body());
            err.AddStrings(info);
        }
        err.Add(L"");
        AddLastLogs(err);
        if (report.withStack)
        {
            err.Add(Separator);
            switch (report.stack.status)
            {
            case Dbg::CallStack::Status::Ok:
                err.Add(L"Call stack: ");
                for (auto &frame : report.stack.frames)
                    err.Add(frame);
                break;
            case Dbg::CallStack::Status::NoStack:
                err.Add(L"Call stack: No stack");
                break;
            case Dbg::CallStack::Status::Fail:
                err.Add(L"Call stack: Stack getting fail");
                break;
            }
        }
        if (leftOut > 0)
            err.Add(Rtl::Format(L"Reports of %d later errors left out: too many were waiting",
                                {static_cast<int>(leftOut)}));
        err.Add(Separator);
        AppendLines(ErrorLogFileName(), err);
    }
    catch (...)
    {
        // A report that cannot be written cannot be logged either: it would be another report.
    }
}

void XLog::AddToBuffer(std::wstring line)
{
    Rtl::LockGuard guard(State().queueLock);
    Buffer.push_back(std::move(line));
}

void XLog::MoveBufferToList()
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    std::deque<std::wstring> moved;
    {
        Rtl::LockGuard queueGuard(st.queueLock);
        moved.swap(Buffer);
    }
    for (auto &line : moved)
        LogStringList.Add(std::move(line));
}

void XLog::SaveLogToFile(bool force)
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    // A failure while writing is logged, and its error report forces a write: that nested write
    // waits for the next one.
    if (IsSave)
        return;
    if (st.logFolder.empty())
    {
        LogStringList.Clear();
        return;
    }
    uint32_t now = Rtl::TickCount32();
    if (!force && LogStringList.Count() < WriteLineCount && Rtl::TickElapsed(now, LastSaveToFile) < WriteMaxDelay)
        return;
    {
        Rtl::LockGuard queueGuard(st.queueLock);
        if (LastErrorCount > 0 && st.instance)
        {
            AddToBuffer(Rtl::Format(L"Multiple errors: %s Count: %d", {LastError, LastErrorCount}));
            LastErrorCount = 0;
        }
    }
    IsSave = true;
    LastSaveToFile = now;
    Rtl::StringList batch;
    std::swap(batch, LogStringList);
    AppendLines(MainLogFileName(), batch);
    if (!batch.Empty())
    {
        // Not written: kept ahead of anything moved in meanwhile.
        batch.AddStrings(LogStringList);
        LogStringList = std::move(batch);
    }
    IsSave = false;
}

void XLog::Step(uint32_t now)
{
    if (IsDue(now, NextAddTime, fAddTimeOut))
    {
        MoveBufferToList();
        NextAddTime = now + fAddTimeOut;
    }
    if (IsDue(now, NextSaveTime, fTimeOut))
    {
        SaveLogToFile(false);
        NextSaveTime = now + fTimeOut;
    }
}

DWORD XLog::WaitTime(uint32_t now)
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    Rtl::LockGuard queueGuard(st.queueLock);
    DWORD wait = INFINITE;
    auto until = [&](uint32_t due, uint32_t interval) {
        wait = std::min<DWORD>(wait, IsDue(now, due, interval) ? 0 : due - now);
    };
    if (!Buffer.empty())
        until(NextAddTime, fAddTimeOut);
    // A write attempt also turns a count of repeated errors into its line.
    if (!LogStringList.Empty() || LastErrorCount > 0)
        until(NextSaveTime, fTimeOut);
    return wait;
}

void XLog::EndLoop()
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    {
        // Later lines must not reach a thread that has ended.
        Rtl::LockGuard queueGuard(st.queueLock);
        if (st.instance == this)
            SetInstance(nullptr);
    }
    MoveBufferToList();
    SaveLogToFile(true);
    Rtl::LockGuard queueGuard(st.queueLock);
    Buffer.clear();
}

void XLog::Execute()
{
    auto &st = State();
    std::exception_ptr failure;
    try
    {
        while (!Terminated())
        {
            Step(Rtl::TickCount32());
            WriteQueuedReports();
            const DWORD wait = WaitTime(Rtl::TickCount32());
            ++st.waits;
            WaitForSingleObject(st.reportQueued.Get(), wait);
        }
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    if (failure && !Terminated() && !IsProgramTerminated)
    {
        DWORD lastError = GetLastError();
        Error(L"XLog.Execute", L"Common error", Rtl::ExceptionMessage(failure), lastError);
        // While this is still the logger: a report lists the last lines of the main log.
        WriteQueuedReports();
        EndLoop();
        CallExceptionHandler(this, failure);
        return;
    }
    EndLoop();
}

void XLog::SaveAllLogs(bool terminate)
{
    auto &st = State();
    try
    {
        if (terminate)
        {
            st.closing = true;
            // From here no line and no report is queued, so the reports written next are all.
            Rtl::LockGuard queueGuard(st.queueLock);
            if (XLog *log = st.instance)
                log->LogTerminated = true;
        }
        WriteQueuedReports();
        FileLockGuard guard(st.lock);
        XLog *log = st.instance;
        if (!log)
            return;
        log->MoveBufferToList();
        log->SaveLogToFile(true);
        if (terminate)
        {
            log->Terminate();
            {
                Rtl::LockGuard queueGuard(st.queueLock);
                SetInstance(nullptr);
            }
            SetEvent(st.reportQueued.Get());
        }
    }
    catch (...)
    {
        // The logs themselves failed to save: nowhere is left to log that.
    }
}

void XLog::CloseAllLogs()
{
    SaveAllLogs(true);
}

std::wstring XLog::GetLogFolder()
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    return st.logFolder;
}

std::wstring XLog::MainLogFileName()
{
    return LogFileName(L".log");
}

std::wstring XLog::ErrorLogFileName()
{
    return LogFileName(L"_error.log");
}

bool XLog::AddLastLogs(Rtl::StringList &err)
{
    auto &st = State();
    try
    {
        if (!HasLogger())
            return false;
        SaveAllLogs(false);
        FileLockGuard guard(st.lock);
        std::wstring name = MainLogFileName();
        if (name.empty() || !Rtl::FileExists(name))
            return true;
        Rtl::StringList lines;
        if (!LoadLastLines(name, 22, lines))
            return false;
        err.Add(L"Last log entries:");
        // The file's last line is the empty line that ends a batch.
        long long count = static_cast<long long>(lines.Count());
        for (long long i = std::max(0LL, count - 22); i <= count - 2; ++i)
            err.Add(lines[static_cast<size_t>(i)]);
        return true;
    }
    catch (...)
    {
        // Part of writing a report: the report goes without the last entries, as the result tells.
        return false;
    }
}

void XLog::SaveLogToFileExt(const std::wstring &saveToFileName, Rtl::StringList &logStringList,
                            bool /*saveOnTerminate*/)
{
    if (HasLogger())
        AppendLines(saveToFileName, logStringList);
}

void XLog::SynchronizeGlobalException(const void * /*sender*/, const std::exception_ptr &e)
{
    auto &st = State();
    {
        FileLockGuard guard(st.lock);
        if (!HasLogger() && !st.closing)
            CreateRunningLogger();
    }
    try
    {
        Rtl::Synchronize([&e] { CallExceptionHandler(LoggerMarker(), e); });
    }
    catch (...)
    {
        // The hand-over of an exception to the global handler: nothing is left to hand its failure to.
    }
}

void XLog::ReplaceControlCharacters(Rtl::StringList &lines)
{
    for (size_t i = 0; i < lines.Count(); ++i)
        for (wchar_t &c : lines[i])
            if (c < L' ')
                c = L'?';
}

std::wstring XLog::HResultText(HRESULT hr)
{
    std::wstring text = L"0x" + Rtl::IntToHex(static_cast<uint32_t>(hr), 8);
    std::wstring message = Rtl::SysErrorMessage(static_cast<DWORD>(hr));
    if (!message.empty())
        text += L" (" + message + L")";
    return text;
}

void StartLogger(const std::wstring &logFolder)
{
    if (IsProgramTerminated)
        return;
    auto &st = State();
    FileLockGuard guard(st.lock);
    SetLogFolder(logFolder);
    // No restart after closing.
    if (HasLogger() || st.closing)
        return;
    CreateRunningLogger();
}

void SetLogFileBaseName(const std::wstring &baseName)
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    st.baseName = baseName;
}

std::wstring GetLogFileBaseName()
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    return st.baseName;
}

bool IsDebugMode()
{
    auto &st = State();
    int forced = st.debugModeOverride;
    if (forced >= 0)
        return forced != 0;
    int mode = st.debugMode;
    if (mode < 0)
    {
        mode = Rtl::FileExists(L"c:\\debug.log.pc") ? 1 : 0;
        st.debugMode = mode;
    }
    return mode != 0;
}

void SetDebugWindowProc(std::function<void()> proc)
{
    auto &st = State();
    Rtl::LockGuard guard(st.queueLock);
    st.debugWindowProc = std::move(proc);
}

void SetErrorReportBody(ErrorReportBody body)
{
    State().reportBody = body;
}

void SetGlobalExceptionHandler(TExceptClassEx *handler)
{
    auto &st = State();
    TExceptClassEx *previous = st.exceptionHandler.exchange(handler);
    if (!previous || previous == handler)
        return;
    // A call that took the previous handler before the exchange may still run in it; its owner frees
    // it once this returns. That call may wait on the main thread, so the main thread serves it.
    while (st.handlerCalls.load() > handlerDepth)
    {
        if (Rtl::IsMainThread())
            Rtl::CheckSynchronize();
        Sleep(1);
    }
}

void CallGlobalExceptionHandler(const void *sender, const std::exception_ptr &e)
{
    CallExceptionHandler(sender, e);
}

const void *LoggerMarker()
{
    static const char marker = 0;
    return &marker;
}

namespace LoggerTesting
{

void Reset()
{
    auto &st = State();
    XLog::CloseAllLogs();
    WaitForThreadEnd();
    SetGlobalExceptionHandler(nullptr);
    FileLockGuard guard(st.lock);
    Rtl::LockGuard queueGuard(st.queueLock);
    SetInstance(nullptr);
    st.withoutThread.reset();
    st.thread.Reset();
    st.threadId = 0;
    st.logFolder.clear();
    st.baseName = L"zivuvuru";
    st.debugWindowProc = nullptr;
    st.reportBody = nullptr;
    st.reports.clear();
    st.reportsLeftOut = 0;
    st.absences.clear();
    st.closing = false;
    st.isSinchronizing = false;
    st.debugModeOverride = -1;
    LogStarted = false;
    GlobalErrorHappened = false;
}

void StartWithoutThread(const std::wstring &logFolder)
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    SetLogFolder(logFolder);
    if (!HasLogger() && !st.closing)
    {
        st.withoutThread.reset(LoggerAccess::Create(WriteTimeOut));
        Rtl::LockGuard queueGuard(st.queueLock);
        SetInstance(st.withoutThread.get());
    }
}

void Step()
{
    auto &st = State();
    {
        FileLockGuard guard(st.lock);
        XLog *log = st.instance;
        if (!log || log != st.withoutThread.get())
            return;
        log->Step(Rtl::TickCount32());
    }
    WriteQueuedReports();
}

bool WaitForThreadEnd(unsigned timeoutMs)
{
    auto &st = State();
    HANDLE h;
    {
        FileLockGuard guard(st.lock);
        h = st.thread.Get();
    }
    if (!h)
        return true;
    ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;)
    {
        if (WaitForSingleObject(h, 10) == WAIT_OBJECT_0)
            return true;
        if (Rtl::IsMainThread())
            Rtl::CheckSynchronize();
        if (GetTickCount64() >= end)
            return false;
    }
}

void SetDebugMode(std::optional<bool> on)
{
    State().debugModeOverride = on ? (*on ? 1 : 0) : -1;
}

size_t QueuedCount()
{
    auto &st = State();
    Rtl::LockGuard guard(st.queueLock);
    XLog *log = st.instance;
    return log ? LoggerAccess::Queued(*log) : 0;
}

size_t PendingCount()
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    XLog *log = st.instance;
    return log ? LoggerAccess::Pending(*log) : 0;
}

uint64_t WaitCount()
{
    return State().waits;
}

DWORD ThreadId()
{
    auto &st = State();
    FileLockGuard guard(st.lock);
    return st.instance && st.instance != st.withoutThread.get() ? st.threadId : 0;
}

} // namespace LoggerTesting
