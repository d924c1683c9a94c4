#include "Common/Logger.h"

#include <algorithm>
#include <memory>
#include <new>

#include "Common/ExceptClass.h"
#include "Common/Globals.h"
#include "Common/XFile.h"
#include "Common/XSystem.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Lock.h"
#include "Platform/Runtime/Strings.h"

std::atomic<bool> LogStarted{false};
std::atomic<bool> GlobalErrorHappened{false};

namespace
{

constexpr uint32_t WriteTimeOut = 30000;
constexpr size_t WriteLineCount = 100;
constexpr uint32_t WriteMaxDelay = 60000;
constexpr ULONGLONG RotateSize = 400000;
constexpr const wchar_t *Separator = L"========================================";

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
    // Guards the instance pointer, the folder and names, the queue, the pending list, the fold state
    // and every file write. Re-entrant: the logger's own failures are logged while it writes.
    Rtl::RecursiveLock lock;
    XLog *instance = nullptr;
    std::unique_ptr<XLog> withoutThread;
    Rtl::UniqueHandle thread;
    std::wstring logFolder;
    std::wstring baseName = L"zivuvuru";
    std::function<void()> debugWindowProc;
    const void *exceptionSender = nullptr;
    std::exception_ptr exceptionException;

    std::atomic<bool> closing{false};
    std::atomic<bool> reportInProgress{false};
    std::atomic<bool> isSinchronizing{false};
    std::atomic<int> debugMode{-1};
    std::atomic<int> debugModeOverride{-1};
};

LoggerState &State()
{
    static Immortal<LoggerState> state;
    return state.Get();
}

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
    if (XFile::FileExists(prev) && !DeleteFileW(prev.c_str()))
        return;
    // The log goes only once its copy exists: a failed copy must not cost the lines.
    if (!CopyFileW(fileName.c_str(), prev.c_str(), FALSE))
        return;
    DeleteFileW(fileName.c_str());
}

// How deep the current thread is in a log file write, which holds the logger lock.
thread_local int writingDepth = 0;

// Appends the lines to a log file and clears them once they are on disk; on failure the caller keeps
// them. The logger's own errors from here are queued like any other line.
void AppendLines(const std::wstring &fileName, Rtl::StringList &lines)
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    if (st.logFolder.empty() || lines.Empty() || fileName.empty())
        return;
    ++writingDepth;
    try
    {
        RotateLogFile(fileName);
        if (XFile::FileExists(fileName))
        {
            Rtl::UniqueHandle h(XFile::AssignFileW(fileName, false, true));
            if (!h)
            {
                Sleep(100);
                h.Reset(XFile::AssignFileW(fileName, false, true));
            }
            if (h)
            {
                // Every line ends with CR LF, and WriteLnW adds the empty line that ends the batch.
                XFile::WriteLnW(h.Get(), lines.Text());
                h.Reset();
                lines.Clear();
            }
        }
        else
        {
            size_t slash = fileName.find_last_of(L"\\/");
            if (slash != std::wstring::npos)
                XFile::ForceDirectories(fileName.substr(0, slash));
            lines.SaveToFile(fileName, Rtl::TextEncoding::Utf16);
            lines.Clear();
        }
    }
    catch (...)
    {
    }
    --writingDepth;
}

std::wstring LogFileName(const wchar_t *suffix)
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    if (st.logFolder.empty())
        return {};
    return st.logFolder + st.baseName + suffix;
}

// Lock held by the caller.
void SetLogFolder(const std::wstring &logFolder)
{
    std::wstring folder = logFolder;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    State().logFolder = folder;
}

bool HasLogger()
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    return st.instance != nullptr;
}

void ShowDebugWindow()
{
    auto &st = State();
    std::function<void()> proc;
    {
        Rtl::LockGuard guard(st.lock);
        proc = st.debugWindowProc;
    }
    if (!proc)
        return;
    if (Rtl::IsMainThread())
    {
        proc();
        return;
    }
    // A worker that fails while writing holds the logger lock, which the main thread may be waiting
    // for: waiting on the main thread then would never end.
    if (writingDepth > 0)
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
    }
    st.isSinchronizing = false;
}

} // namespace

struct LoggerAccess
{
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
};

namespace
{

// Lock held by the caller.
void CreateRunningLogger()
{
    auto &st = State();
    std::unique_ptr<XLog> log(LoggerAccess::Create(WriteTimeOut));
    log->SetFreeOnTerminate(true);
    HANDLE dup = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), log->Handle(), GetCurrentProcess(), &dup, SYNCHRONIZE, FALSE, 0))
        st.thread.Reset(dup);
    st.instance = log.get();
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
            AddLogLine(line, true);
            WriteErrorReport(line);
        }
    }
    catch (...)
    {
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
                AddLogLine(Rtl::Format(L"%s: %s", {L"", logMessage}), false);
            else
                AddLogLine(Rtl::Format(L"%s: %s PARAMS: %s", {L"", logMessage, logParams}), false);
        }
    }
    catch (...)
    {
    }
    LogStarted = true;
}

void XLog::AddLogLine(const std::wstring &line, bool isError)
{
    auto &st = State();
    std::wstring stamped = Rtl::Format(L"%s %s", {Rtl::TimeToStr(Rtl::Now()), line});
    {
        // The fold state is shared by every calling thread, so it changes under the same lock as
        // the queue.
        Rtl::LockGuard guard(st.lock);
        XLog *log = st.instance;
        if (!log || log->LogTerminated)
            return;
        if (isError && line == log->LastError)
        {
            if (!log->LastError.empty())
                ++log->LastErrorCount;
            return;
        }
        if (!isError && line == log->LastLog)
        {
            if (!log->LastLog.empty())
                ++log->LastLogCount;
            return;
        }
        if (log->LastErrorCount > 0)
        {
            log->AddToBuffer(Rtl::Format(L"Multiple errors: %s Count: %d", {log->LastError, log->LastErrorCount}));
            log->LastErrorCount = 0;
        }
        if (log->LastLogCount > 0)
        {
            log->AddToBuffer(Rtl::Format(L"Multiple logs: %s Count: %d", {log->LastLog, log->LastLogCount}));
            log->LastLogCount = 0;
        }
        log->AddToBuffer(std::move(stamped));
        (isError ? log->LastError : log->LastLog) = line;
    }
    // Outside the lock: the window runs on the main thread, which may be logging itself.
    if (isError && IsDebugMode())
        ShowDebugWindow();
}

void XLog::WriteErrorReport(const std::wstring &line)
{
    auto &st = State();
    bool expected = false;
    if (!st.reportInProgress.compare_exchange_strong(expected, true))
        return;
    try
    {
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

        Rtl::StringList err;
        err.Add(Rtl::DateTimeToStr(Rtl::Now()) + L": " + line);
        Rtl::StringList info;
        info.SetText(XSystem::GetSystemInfo(true));
        err.AddStrings(info);
        err.Add(L"");
        AddLastLogs(err);
        if (IsDebugMode() && !GlobalErrorHappened)
        {
            err.Add(Separator);
            Dbg::CallStack stack = Dbg::CaptureCallStack();
            switch (stack.status)
            {
            case Dbg::CallStack::Status::Ok:
                err.Add(L"Call stack: ");
                for (auto &frame : stack.frames)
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
        err.Add(Separator);
        AppendLines(ErrorLogFileName(), err);
    }
    catch (...)
    {
    }
    st.reportInProgress = false;
}

void XLog::AddToBuffer(std::wstring line)
{
    Rtl::LockGuard guard(State().lock);
    Buffer.push_back(std::move(line));
}

void XLog::MoveBufferToList()
{
    Rtl::LockGuard guard(State().lock);
    for (auto &line : Buffer)
        LogStringList.Add(std::move(line));
    std::vector<std::wstring>().swap(Buffer);
}

void XLog::SaveLogToFile(bool force)
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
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
    if (LastErrorCount > 0 && st.instance)
    {
        AddToBuffer(Rtl::Format(L"Multiple errors: %s Count: %d", {LastError, LastErrorCount}));
        LastErrorCount = 0;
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
    if (Rtl::TickReached(now, NextAddTime))
    {
        MoveBufferToList();
        NextAddTime = now + fAddTimeOut;
    }
    if (Rtl::TickReached(now, NextSaveTime))
    {
        SaveLogToFile(false);
        NextSaveTime = now + fTimeOut;
    }
}

void XLog::EndLoop()
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    // Later lines must not reach a thread that has ended.
    if (st.instance == this)
        st.instance = nullptr;
    MoveBufferToList();
    SaveLogToFile(true);
    Buffer.clear();
}

void XLog::Execute()
{
    std::exception_ptr failure;
    try
    {
        while (!Terminated())
        {
            Step(Rtl::TickCount32());
            Sleep(100);
            IsAlive = true;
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
        EndLoop();
        try
        {
            if (ExceptionHandler)
                ExceptionHandler->GlobalException(this, failure);
        }
        catch (...)
        {
        }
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
            st.closing = true;
        Rtl::LockGuard guard(st.lock);
        XLog *log = st.instance;
        if (!log)
            return;
        if (terminate)
            log->LogTerminated = true;
        log->MoveBufferToList();
        log->SaveLogToFile(true);
        if (terminate)
        {
            log->Terminate();
            st.instance = nullptr;
        }
    }
    catch (...)
    {
    }
}

void XLog::CloseAllLogs()
{
    SaveAllLogs(true);
}

std::wstring XLog::GetLogFolder()
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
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
        Rtl::LockGuard guard(st.lock);
        std::wstring name = MainLogFileName();
        if (name.empty() || !XFile::FileExists(name))
            return true;
        Rtl::StringList lines;
        if (!lines.LoadFromFile(name))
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
        return false;
    }
}

void XLog::SaveLogToFileExt(const std::wstring &saveToFileName, Rtl::StringList &logStringList,
                            bool /*saveOnTerminate*/)
{
    if (HasLogger())
        AppendLines(saveToFileName, logStringList);
}

void XLog::SynchronizeGlobalException(const void *sender, const std::exception_ptr &e)
{
    auto &st = State();
    {
        Rtl::LockGuard guard(st.lock);
        if (!st.instance && !st.closing)
            CreateRunningLogger();
        st.exceptionSender = sender;
        st.exceptionException = e;
    }
    // Each call passes its own exception on: another worker may store its own meanwhile.
    std::exception_ptr exception = e;
    try
    {
        Rtl::Synchronize([&exception] {
            if (ExceptionHandler)
                ExceptionHandler->GlobalException(LoggerMarker(), exception);
        });
    }
    catch (...)
    {
    }
}

void StartLogger(const std::wstring &logFolder)
{
    if (IsProgramTerminated)
        return;
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    SetLogFolder(logFolder);
    // No restart after closing.
    if (st.instance || st.closing)
        return;
    CreateRunningLogger();
}

void SetLogFileBaseName(const std::wstring &baseName)
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    st.baseName = baseName;
}

std::wstring GetLogFileBaseName()
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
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
        mode = XFile::FileExists(L"c:\\debug.log.pc") ? 1 : 0;
        st.debugMode = mode;
    }
    return mode != 0;
}

void SetDebugWindowProc(std::function<void()> proc)
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    st.debugWindowProc = std::move(proc);
}

const void *LoggerMarker()
{
    static const char marker = 0;
    return &marker;
}

namespace XFile
{

HANDLE AssignFileW(const std::wstring &fileName, bool rewrite, bool append)
{
    constexpr const wchar_t *tag = L"XFile.AssignFileW";
    if (rewrite && FileExists(fileName) && !DeleteFileW(fileName.c_str()))
    {
        std::wstring aside = fileName + std::to_wstring(Rtl::TickCount32());
        if (!MoveFileW(fileName.c_str(), aside.c_str()))
            XLog::Error(tag, L"DeleteFile fail", fileName, GetLastError());
    }
    bool existed = FileExists(fileName);
    bool writing = rewrite || append;
    Rtl::UniqueHandle h(CreateFileW(fileName.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    writing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
    {
        XLog::Error(tag, L"CreateFileW fail", fileName, GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    if (writing && (rewrite || !existed))
    {
        static const unsigned char bom[2] = {0xFF, 0xFE};
        DWORD written = 0;
        if (!WriteFile(h.Get(), bom, 2, &written, nullptr) || written != 2)
        {
            XLog::Error(tag, L"WriteFile fail", fileName, GetLastError());
            return INVALID_HANDLE_VALUE;
        }
        if (!SetEndOfFile(h.Get()))
        {
            XLog::Error(tag, L"SetEndOfFile fail", fileName, GetLastError());
            return INVALID_HANDLE_VALUE;
        }
    }
    if (append)
    {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h.Get(), zero, nullptr, FILE_END))
        {
            XLog::Error(tag, L"SetFilePointer fail", fileName, GetLastError());
            return INVALID_HANDLE_VALUE;
        }
    }
    return h.Release();
}

bool WriteLnW(HANDLE handle, std::wstring_view text)
{
    constexpr const wchar_t *tag = L"XFile.WriteLnW";
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    {
        XLog::Error(tag, L"Invalid handle");
        return false;
    }
    DWORD written = 0;
    if (!text.empty())
    {
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (!WriteFile(handle, text.data(), bytes, &written, nullptr) || written != bytes)
        {
            XLog::Error(tag, L"WriteFile fail", L"Text", GetLastError());
            return false;
        }
    }
    static const wchar_t eol[2] = {L'\r', L'\n'};
    if (!WriteFile(handle, eol, sizeof(eol), &written, nullptr) || written != sizeof(eol))
    {
        XLog::Error(tag, L"WriteFile fail", L"Eof", GetLastError());
        return false;
    }
    return true;
}

} // namespace XFile

namespace LoggerTesting
{

void Reset()
{
    auto &st = State();
    XLog::CloseAllLogs();
    WaitForThreadEnd();
    Rtl::LockGuard guard(st.lock);
    st.instance = nullptr;
    st.withoutThread.reset();
    st.thread.Reset();
    st.logFolder.clear();
    st.baseName = L"zivuvuru";
    st.debugWindowProc = nullptr;
    st.exceptionSender = nullptr;
    st.exceptionException = nullptr;
    st.closing = false;
    st.reportInProgress = false;
    st.isSinchronizing = false;
    st.debugModeOverride = -1;
    LogStarted = false;
    GlobalErrorHappened = false;
}

void StartWithoutThread(const std::wstring &logFolder)
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    SetLogFolder(logFolder);
    if (!st.instance && !st.closing)
    {
        st.withoutThread.reset(LoggerAccess::Create(WriteTimeOut));
        st.instance = st.withoutThread.get();
    }
}

void Step()
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    if (st.instance && st.instance == st.withoutThread.get())
        st.instance->Step(Rtl::TickCount32());
}

bool WaitForThreadEnd(unsigned timeoutMs)
{
    auto &st = State();
    HANDLE h;
    {
        Rtl::LockGuard guard(st.lock);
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
    Rtl::LockGuard guard(st.lock);
    return st.instance ? LoggerAccess::Queued(*st.instance) : 0;
}

size_t PendingCount()
{
    auto &st = State();
    Rtl::LockGuard guard(st.lock);
    return st.instance ? LoggerAccess::Pending(*st.instance) : 0;
}

} // namespace LoggerTesting
