#pragma once
// The folder-menu program's task in the task scheduler: made and kept up to date by an elevated
// instance, run by a later unelevated one so that the program runs elevated without a consent prompt.
// The routines speak to the scheduler through ITaskScheduler and to the system through ISchedulerHost,
// so that their decisions can be checked against a fake of each.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace XTaskScheduler
{

// What the program sets and compares of a task's definition. A value that could not be read is empty
// (unknown); an unknown value never counts as equal to the program's own.
struct TTaskFields
{
    std::optional<std::wstring> author;
    std::optional<bool> hasTriggers;
    std::optional<bool> startWhenAvailable;
    std::optional<long> multipleInstances;
    std::optional<int> priority;
    std::optional<bool> disallowStartIfOnBatteries;
    std::optional<bool> stopIfGoingOnBatteries;
    std::optional<bool> runOnlyIfIdle;
    std::optional<bool> stopOnIdleEnd;
    std::optional<std::wstring> executionTimeLimit;
    // The first execute action.
    std::optional<std::wstring> path;
    std::optional<std::wstring> arguments;
    std::optional<std::wstring> workingDirectory;
    // The principal.
    std::optional<long> runLevel;
    std::optional<std::wstring> userId;
};

// How a definition is registered.
struct TRegistration
{
    long flags = 0;
    long logonType = 0;
    std::wstring user;
    std::wstring password;
};

// The run history the scheduler keeps of the task, for the log; unknown where it could not be read.
struct TRunTimes
{
    std::optional<double> lastRun; // OLE dates
    std::optional<double> nextRun;
    std::optional<long> lastTaskResult;
};

// The scheduler as the routines use it. Each call answers the scheduler's HRESULT; a call that succeeds
// without handing out what it should answers a failure. One object serves one routine's calls.
class ITaskScheduler
{
  public:
    virtual ~ITaskScheduler() = default;
    // Creates the service, connects as the current user and opens the folder ("\" is the root).
    virtual HRESULT Connect(const std::wstring &folder) = 0;
    // The definition of the task in the opened folder; a failure when there is no such task.
    virtual HRESULT ReadTask(const std::wstring &name, TTaskFields &fields) = 0;
    // Registers a new definition made of fields (each one set) under name.
    virtual HRESULT RegisterTask(const std::wstring &name, const TTaskFields &fields,
                                 const TRegistration &registration) = 0;
    virtual HRESULT DeleteTask(const std::wstring &name) = 0;
    // Runs the task last read or registered without parameters; its running instance is kept.
    virtual HRESULT RunTask() = 0;
    // The state of the task last read or registered (TASK_STATE).
    virtual HRESULT RegisteredState(long &state) = 0;
    // Refreshes the running instance that RunTask kept and reads its state.
    virtual HRESULT RunningState(long &state) = 0;
    virtual TRunTimes RunTimes() = 0;
};

// What the routines need of the system around the scheduler.
class ISchedulerHost
{
  public:
    virtual ~ISchedulerHost() = default;
    virtual bool IsUAC() = 0;
    virtual bool IsElevated() = 0;
    virtual bool IsLoggedAsAdminUser() = 0;
    virtual DWORD WindowsMajorVersion() = 0;
    virtual std::wstring UserName() = 0;
    virtual std::wstring ComputerName() = 0;
    // The running program's file.
    virtual std::wstring ProgramPath() = 0;
    // The first of the program folder and the program file that someone other than an administrator
    // could change; empty when neither.
    virtual std::wstring ChangeableProgramPlace() = 0;
    // A pause of the main thread; the waits measure time on Rtl::TickCount64.
    virtual void Pause(unsigned ms) = 0;
    // The system time as a FILETIME count of 100 ns.
    virtual uint64_t Now() = 0;
    // The top-level windows of a class.
    virtual std::vector<HWND> WindowsOfClass(const std::wstring &windowClass) = 0;
    // The program file of the window's process (empty when unreadable) and the process's start (0 when
    // unreadable).
    virtual std::wstring WindowProgram(HWND window) = 0;
    virtual uint64_t WindowProcessStart(HWND window) = 0;
};

// The scheduler's values the program uses.
inline constexpr wchar_t TaskAuthor[] = L"Quorvelle Manager";
inline constexpr long CreateOrUpdate = 6;    // TASK_CREATE_OR_UPDATE
inline constexpr long InteractiveToken = 3;  // TASK_LOGON_INTERACTIVE_TOKEN
inline constexpr long RunLevelHighest = 1;   // TASK_RUNLEVEL_HIGHEST
inline constexpr long RunLevelLua = 0;       // TASK_RUNLEVEL_LUA
inline constexpr long InstancesParallel = 0; // TASK_INSTANCES_PARALLEL

// The definition of a new task for these arguments.
TTaskFields NewTaskFields(const std::wstring &path, const std::wstring &arguments, const std::wstring &workingDirectory,
                          const std::wstring &userId, bool highest, int priority);

// The task's user: "<computer>\<user>" below Windows 10, the user alone from it on.
std::wstring TaskUser(ISchedulerHost &host);
// "<program name>-<user name>".
std::wstring TaskName(ISchedulerHost &host, const std::wstring &programName);

// Creates the task or brings it up to date for path (quoted in the task), and with run starts it;
// with run the answer is whether it started, without run whether it is registered as asked.
bool LaunchThroughScheduler(ITaskScheduler &scheduler, ISchedulerHost &host, const std::wstring &path,
                            const std::wstring &arguments, const std::wstring &workingDirectory,
                            const std::wstring &userId, bool highest, const std::wstring &taskName, bool run,
                            int priority);
// An elevated process under User Account Control brings the program's task up to date; deleteFirst
// drops the old task first. While others than administrators could change the program, no task is
// made and the program's own is deleted.
void UpdateSchedulerTask(ITaskScheduler &scheduler, ISchedulerHost &host, const std::wstring &programName,
                         bool deleteFirst);
// Deletes the task from the folder; true when it was deleted.
bool DeleteFromScheduler(ITaskScheduler &scheduler, ISchedulerHost &host, const std::wstring &folder,
                         const std::wstring &taskName);

// The same over the system's task scheduler and the running process.
void UpdateSchedulerTask(const std::wstring &programName, bool deleteFirst);
bool DeleteFromScheduler(const std::wstring &folder, const std::wstring &taskName);

// The system's task scheduler (Task Scheduler 2.0) and the running process.
std::unique_ptr<ITaskScheduler> SystemTaskScheduler();
ISchedulerHost &SystemSchedulerHost();

} // namespace XTaskScheduler
