/*
 * Keeps a scheduled task per program and user in step with the values the program wants, and can
 * start a program through that task. LaunchThroughScheduler connects, reads the task, registers it
 * when that read fails or corrects what differs, and on request runs it and polls until the
 * outcome is known. UpdateSchedulerTask does the same for the running program without starting it,
 * after asking the host whether the process and the program's place allow it. This logic sees only
 * two interfaces, whose system versions, Win32 calls and the COM scheduler, stand at the end. The
 * COM scheduler keeps its folder, task and running instance between calls, so Connect comes first,
 * and ReadTask or RegisterTask before a run or a state query.
 */
#include "Setup/Scheduler.h"

#include <oleauto.h>
// The scheduler's class and interface identifiers are defined here: no import library carries them.
#include <initguid.h>

#include <taskschd.h>

#include <cwchar>
#include <optional>

#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/ProgramFolderTrust.h"
#include "Common/UserRights.h"
#include "Common/XSystem.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"

namespace XTaskScheduler
{

namespace
{

constexpr wchar_t LaunchTag[] = L"LaunchThroughScheduler";
constexpr wchar_t UpdateTag[] = L"UpdateSchedulerTask";
// The lines of a refused update: the start line above is the one that marks each run.
constexpr wchar_t TrustTag[] = L"XTaskScheduler.Update";
constexpr wchar_t DeleteTag[] = L"DeleteFromScheduler";
constexpr wchar_t DeleteOleTag[] = L"XTaskScheduler.DeleteTask";
// The pause before the first state query and between later ones. With the wait of 2000 ms below,
// an undecided run is asked about twenty times before it times out.
constexpr unsigned RunPollMs = 100;
constexpr uint64_t RunWaitMs = 2000;

// TASK_STATE values.
constexpr long StateUnknown = 0;
constexpr long StateDisabled = 1;
constexpr long StateQueued = 2;
constexpr long StateReady = 3;
constexpr long StateRunning = 4;

// The date is an OLE automation date: whole days since 30 December 1899, with the time of day as
// the fraction, so 2.5 is noon on 1 January 1900. A missing date and one that cannot be converted
// both give a question mark.
std::wstring DateText(const std::optional<double> &date)
{
    SYSTEMTIME t{};
    if (!date || !VariantTimeToSystemTime(*date, &t))
        return L"?";
    return Rtl::DateTimeToStr(t);
}

// The raw number stands beside the readable date in the log, so a value that DateText cannot
// convert still shows: 2.5 gives 2.500000.
std::wstring NumberText(const std::optional<double> &date)
{
    if (!date)
        return L"?";
    wchar_t text[64];
    swprintf(text, 64, L"%.6f", *date);
    return text;
}

// For the log only: keeps a value that could not be read apart from one that was read and is
// empty.
std::wstring Known(const std::optional<std::wstring> &value)
{
    return value ? *value : L"(unknown)";
}

// The timeout and closing lines: everything the scheduler keeps of the task's last run.
std::wstring RunLine(const wchar_t *head, ITaskScheduler &scheduler, long state)
{
    const TRunTimes t = scheduler.RunTimes();
    return head + DateText(t.lastRun) + L", next run=" + DateText(t.nextRun) + L", LastTaskResult=" +
           (t.lastTaskResult ? Rtl::IntToStr(*t.lastTaskResult) : L"?") + L", LastRun=" + NumberText(t.lastRun) + L"(" +
           DateText(t.lastRun) + L"), LastRunTime=" + NumberText(t.lastRun) + L" (" + DateText(t.lastRun) +
           L"), RegisteredTask.State=" + Rtl::IntToStr(state);
}

// Only an optional without a value is filled. A value read as false or as empty text counts as
// known and stays.
template <class T> void FillUnknown(std::optional<T> &value, const std::optional<T> &wanted)
{
    if (!value)
        value = wanted;
}

// Every value the task could not be read with takes the program's own.
void FillUnknownFields(TTaskFields &f, const TTaskFields &wanted)
{
    // Registration builds a new definition, and Fill puts its own fallback where a field is
    // unknown. An unread startWhenAvailable would so become false, although NewTaskFields wants
    // true; taking the wanted value first avoids that.
    FillUnknown(f.author, wanted.author);
    FillUnknown(f.hasTriggers, wanted.hasTriggers);
    FillUnknown(f.startWhenAvailable, wanted.startWhenAvailable);
    FillUnknown(f.multipleInstances, wanted.multipleInstances);
    FillUnknown(f.priority, wanted.priority);
    FillUnknown(f.disallowStartIfOnBatteries, wanted.disallowStartIfOnBatteries);
    FillUnknown(f.stopIfGoingOnBatteries, wanted.stopIfGoingOnBatteries);
    FillUnknown(f.runOnlyIfIdle, wanted.runOnlyIfIdle);
    FillUnknown(f.stopOnIdleEnd, wanted.stopOnIdleEnd);
    FillUnknown(f.executionTimeLimit, wanted.executionTimeLimit);
    FillUnknown(f.path, wanted.path);
    FillUnknown(f.arguments, wanted.arguments);
    FillUnknown(f.workingDirectory, wanted.workingDirectory);
    FillUnknown(f.runLevel, wanted.runLevel);
    FillUnknown(f.userId, wanted.userId);
}

// Corrects in f what differs from wanted; true when anything did.
bool CorrectDifferences(TTaskFields &f, const TTaskFields &wanted, bool highest)
{
    // The fields as read are the starting point. Those not compared here, such as author,
    // multipleInstances, startWhenAvailable and executionTimeLimit, cause no update and keep their
    // values through one that something else causes.
    bool update = false;
    // An unknown value is unequal to a known false, so a task whose triggers could not be counted
    // is registered anew as well. The flag only asks for that: Fill adds no trigger to the new
    // definition, which is how old ones disappear.
    if (f.hasTriggers != std::optional<bool>(false))
    {
        f.hasTriggers = false;
        update = true;
    }
    // Only highest against not highest matters. When highest is not wanted, any other known level
    // passes, even if it is not the one in wanted.
    if (!f.runLevel || (*f.runLevel == RunLevelHighest) != highest)
    {
        f.runLevel = wanted.runLevel;
        XLog::Info(LaunchTag, L"Update level");
        update = true;
    }
    // An exact comparison, case included: a stored user spelled in another way than TaskUser
    // spells it makes the task be registered again.
    if (f.userId != wanted.userId)
    {
        f.userId = wanted.userId;
        XLog::Info(LaunchTag, L"Update userid");
        update = true;
    }
    if (f.priority != wanted.priority)
    {
        f.priority = wanted.priority;
        XLog::Info(LaunchTag, L"Update priority");
        update = true;
    }
    // An unread flag is no reason for an update here; FillUnknownFields supplies it if something
    // else causes one. The two idle flags are cleared only along with this one, and an idle flag
    // on its own starts no update.
    if (f.stopIfGoingOnBatteries.value_or(false))
    {
        f.stopIfGoingOnBatteries = false;
        f.runOnlyIfIdle = false;
        f.stopOnIdleEnd = false;
        update = true;
    }
    // Case is ignored, as Windows file names do, but the quotes count: a stored path without them
    // differs from the quoted one in wanted. Path and arguments of wanted are read unchecked, so
    // wanted must come from NewTaskFields, which sets both.
    if (!f.path || Rtl::UpperCase(*f.path) != Rtl::UpperCase(*wanted.path))
    {
        // Logged before the assignment, while f still holds the old path.
        XLog::Info(LaunchTag, L"Update path: " + Known(f.path) + L", new=" + *wanted.path);
        f.path = wanted.path;
        update = true;
    }
    if (!f.arguments || Rtl::UpperCase(*f.arguments) != Rtl::UpperCase(*wanted.arguments))
    {
        f.arguments = wanted.arguments;
        XLog::Info(LaunchTag, L"Update argument");
        update = true;
    }
    // Compared exactly, unlike the path: a difference in case alone is enough for an update.
    if (f.workingDirectory != wanted.workingDirectory)
    {
        f.workingDirectory = wanted.workingDirectory;
        XLog::Info(LaunchTag, L"Update workdir");
        update = true;
    }
    return update;
}

// New and corrected tasks are registered in the same way. Create-or-update lets a registration
// replace a task of the same name, and the interactive token makes the task run only while its
// user is logged on.
TRegistration Registration()
{
    return TRegistration{CreateOrUpdate, InteractiveToken, L"", L""};
}

// Runs the registered task and polls its state until it is decided or the wait is over.
bool RunAndPoll(ITaskScheduler &scheduler, ISchedulerHost &host)
{
    // Needs the task that ReadTask or RegisterTask has left in the scheduler. These times are
    // logged before the run, so that the log can be compared with the closing line.
    const TRunTimes before = scheduler.RunTimes();
    XLog::Info(LaunchTag, L"Last run=" + DateText(before.lastRun) + L" (" + NumberText(before.lastRun) +
                              L"), next run=" + DateText(before.nextRun));
    // Stays unknown when the run request itself fails, so the closing line then ends with state 0.
    long state = StateUnknown;
    HRESULT hr = scheduler.RunTask();
    if (FAILED(hr))
    {
        // A scheduler that lacks the call is logged as an expected absence instead of an error.
        // The run counts as failed in both cases.
        if (XLog::IsAbsence(hr))
            XLog::ExpectedAbsence(L"ITaskScheduler.Run", L"Run fail", XLog::HResultText(hr));
        else
            XLog::Error(LaunchTag, L"Run fail", XLog::HResultText(hr));
        XLog::Info(LaunchTag, RunLine(L"Run after: Last run=", scheduler, state));
        return false;
    }
    // Taken after the run request has returned, so the time the request itself takes does not
    // shorten the wait.
    const uint64_t started = Rtl::TickCount64();
    host.Pause(RunPollMs);
    bool result = false;
    for (;;)
    {
        hr = scheduler.RegisteredState(state);
        if (FAILED(hr))
        {
            XLog::Error(LaunchTag, L"get_State fail", XLog::HResultText(hr));
            break;
        }
        // Neither state can turn into a running task, so waiting longer would gain nothing. A
        // disabled task is logged as Run fail 1=1.
        if (state == StateUnknown || state == StateDisabled)
        {
            XLog::Info(LaunchTag, L"Run fail 1=" + Rtl::IntToStr(state));
            break;
        }
        // Ready so soon after an accepted run counts as success: a short program may have started
        // and ended within the first pause of 100 ms.
        if (state == StateReady)
        {
            result = true;
            XLog::Info(LaunchTag, L"Run success 1");
            break;
        }
        // The registered state covers the task as a whole, and instances may run in parallel, so
        // the instance this run created is asked too. Registered 4 with instance 4 ends as success
        // 3, and instance 3 as success 4. A queued instance, or a failed query because no instance
        // was handed out, leaves the loop polling.
        if (state == StateQueued || state == StateRunning)
        {
            long running = StateQueued;
            hr = scheduler.RunningState(running);
            if (SUCCEEDED(hr))
            {
                if (running == StateUnknown || running == StateDisabled)
                {
                    XLog::Info(LaunchTag, L"Run fail 2=" + Rtl::IntToStr(running));
                    break;
                }
                if (running == StateReady || running == StateRunning)
                {
                    result = true;
                    XLog::Info(LaunchTag, running == StateReady ? L"Run success 4" : L"Run success 3");
                    break;
                }
            }
        }
        // Ticks of 64 bits: the wait stays right when the 32-bit count wraps meanwhile.
        if (Rtl::TickCount64() - started > RunWaitMs)
        {
            XLog::Info(LaunchTag, RunLine(L"Run wait timeout: Last run=", scheduler, state));
            // The instance gave no decision in time, so the last registered state decides. States
            // 0, 1 and 3 have left the loop already; 2 and 4 count as started, and a value outside
            // the known five as failed.
            result = state == StateQueued || state == StateRunning;
            break;
        }
        host.Pause(RunPollMs);
    }
    // Reached from every way out of the loop. After a failed state query it shows the last state
    // that was read, because RegisteredState writes its argument only on success.
    XLog::Info(LaunchTag, RunLine(L"Run after: Last run=", scheduler, state));
    return result;
}

// An unread path matches nothing. The second argument must carry the surrounding quotes, as the
// stored path does.
bool SamePath(const std::optional<std::wstring> &taskPath, const std::wstring &quoted)
{
    return taskPath && Rtl::UpperCase(*taskPath) == Rtl::UpperCase(quoted);
}

// The program may be replaced by someone who is no administrator: the program's task must not run it
// elevated. A task that names another program file belongs to another copy and stays.
void DropOwnTask(ITaskScheduler &scheduler, const std::wstring &taskName, const std::wstring &quoted)
{
    HRESULT hr = scheduler.Connect(L"\\");
    if (FAILED(hr))
    {
        XLog::Error(TrustTag, L"Connect fail", XLog::HResultText(hr));
        return;
    }
    TTaskFields fields;
    // The usual cause is that no such task exists, so nothing is logged and nothing is deleted.
    if (FAILED(scheduler.ReadTask(taskName, fields)))
        return;
    // Only a path that was read and differs keeps the task; one that could not be read does not
    // stop the deletion. A task without a program action is read with an empty path, which
    // differs, so it is kept as well.
    if (fields.path && !SamePath(fields.path, quoted))
    {
        XLog::Info(TrustTag, L"Task of another program kept: " + *fields.path);
        return;
    }
    hr = scheduler.DeleteTask(taskName);
    if (FAILED(hr))
        XLog::Error(TrustTag, L"DeleteTask fail", taskName + L" " + XLog::HResultText(hr));
    else
        XLog::Info(TrustTag, L"Task deleted: " + taskName);
}

} // namespace

// Sets every field, which the rest relies on: CorrectDifferences reads path and arguments without
// a check, and FillUnknownFields can leave no gap. The path is taken as given, so the caller adds
// the quotes.
TTaskFields NewTaskFields(const std::wstring &path, const std::wstring &arguments, const std::wstring &workingDirectory,
                          const std::wstring &userId, bool highest, int priority)
{
    TTaskFields f;
    f.author = TaskAuthor;
    // Without triggers the task starts only when someone asks for it, as RunAndPoll does.
    f.hasTriggers = false;
    f.startWhenAvailable = true;
    // A second start gets an instance of its own instead of being refused or queued behind the
    // first.
    f.multipleInstances = InstancesParallel;
    f.priority = priority;
    f.disallowStartIfOnBatteries = false;
    f.stopIfGoingOnBatteries = false;
    f.runOnlyIfIdle = false;
    f.stopOnIdleEnd = false;
    // A duration of zero, which the Task Scheduler takes as no time limit; with a limit it would
    // end a program that runs on for long.
    f.executionTimeLimit = L"PT0S";
    f.path = path;
    f.arguments = arguments;
    f.workingDirectory = workingDirectory;
    f.runLevel = highest ? RunLevelHighest : RunLevelLua;
    f.userId = userId;
    return f;
}

std::wstring TaskUser(ISchedulerHost &host)
{
    if (host.WindowsMajorVersion() < 10)
        return host.ComputerName() + L"\\" + host.UserName();
    return host.UserName();
}

// The user's name is part of the task's name, so each user of a computer has a separate task.
// Registration, deletion and DropOwnTask must all use this name to meet the same task.
std::wstring TaskName(ISchedulerHost &host, const std::wstring &programName)
{
    return programName + L"-" + host.UserName();
}

// Without run, true means that the task is registered with the wanted values; with run, the result
// is that of RunAndPoll. The path is passed without quotes. Exceptions end here as false, so a
// caller needs no handler.
bool LaunchThroughScheduler(ITaskScheduler &scheduler, ISchedulerHost &host, const std::wstring &path,
                            const std::wstring &arguments, const std::wstring &workingDirectory,
                            const std::wstring &userId, bool highest, const std::wstring &taskName, bool run,
                            int priority)
{
    try
    {
        // The scheduler interfaces used here came with Windows Vista, which is version 6.
        if (host.WindowsMajorVersion() < 6)
        {
            XLog::Error(LaunchTag, L"not supported");
            return false;
        }
        XLog::Info(LaunchTag, run ? L"Start with Run" : L"Start");
        // The quotes become part of the stored path, and later comparisons, here and in
        // DropOwnTask, count on them.
        const TTaskFields wanted =
            NewTaskFields(L"\"" + path + L"\"", arguments, workingDirectory, userId, highest, priority);
        HRESULT hr = scheduler.Connect(L"\\");
        if (FAILED(hr))
        {
            XLog::Error(LaunchTag, L"Connect fail", XLog::HResultText(hr));
            return false;
        }
        TTaskFields fields;
        // Any failed read is handled as a new task. If one exists but cannot be read, registration
        // replaces it.
        if (FAILED(scheduler.ReadTask(taskName, fields)))
        {
            XLog::Info(LaunchTag, L"IsNew=" + taskName);
            hr = scheduler.RegisterTask(taskName, wanted, Registration());
            if (FAILED(hr))
            {
                XLog::Info(LaunchTag, L"RegisterTaskDefinition fail 1 " + XLog::HResultText(hr));
                return false;
            }
        }
        else if (CorrectDifferences(fields, wanted, highest))
        {
            XLog::Info(LaunchTag, L"Update required");
            // Must come after the comparison: filled in earlier, unknown values would look equal
            // to the wanted ones and cause no update. After the deletion below, fields is also all
            // that is left of the old task's values.
            FillUnknownFields(fields, wanted);
            scheduler.DeleteTask(taskName); // registration replaces it anyway
            hr = scheduler.RegisterTask(taskName, fields, Registration());
            if (FAILED(hr))
            {
                XLog::Info(LaunchTag, L"RegisterTaskDefinition fail " + XLog::HResultText(hr));
                return false;
            }
        }
        if (!run)
            return true;
        return RunAndPoll(scheduler, host);
    }
    catch (...)
    {
        XLog::Error(LaunchTag, L"Common error", L"", GetLastError());
        return false;
    }
}

// Brings the running program's own task up to date without running it. With deleteFirst the task
// is registered from scratch, which also drops the values that CorrectDifferences would have kept.
void UpdateSchedulerTask(ITaskScheduler &scheduler, ISchedulerHost &host, const std::wstring &programName,
                         bool deleteFirst)
{
    try
    {
        XLog::Info(UpdateTag, deleteFirst ? L"Start with delete" : L"Start");
        // Without UAC there is no elevation prompt for a task to spare, and without elevation a
        // task with the highest level cannot be registered. An existing task is left untouched
        // here.
        if (!host.IsUAC() || !host.IsElevated())
            return;
        const std::wstring user = TaskUser(host);
        const std::wstring name = TaskName(host, programName);
        const std::wstring path = host.ProgramPath();
        const std::wstring changeable = host.ChangeableProgramPlace();
        // Holds the place that somebody without administrator rights can change, and is empty when
        // there is none. It is tested before any registration, because the task below asks for the
        // highest run level.
        if (!changeable.empty())
        {
            XLog::Error(TrustTag, L"Program folder writable, no task", changeable);
            // The quotes match the form LaunchThroughScheduler stores. Without them SamePath would
            // find no match, and the program's own task would be kept as that of another program.
            DropOwnTask(scheduler, name, L"\"" + path + L"\"");
            return;
        }
        // The result is ignored: there may be no task yet, and LaunchThroughScheduler connects
        // again and copes with either case.
        if (deleteFirst)
            DeleteFromScheduler(scheduler, host, L"\\", name);
        LaunchThroughScheduler(scheduler, host, path, L"", L"", user, true, name, false, 5);
    }
    catch (...)
    {
        XLog::Error(UpdateTag, L"Common error", programName, GetLastError());
    }
}

// True only when a task was really deleted. A task that was not there gives false too, and is
// logged as information, not as an error. The task need not be read first, as deletion goes by
// folder and name.
bool DeleteFromScheduler(ITaskScheduler &scheduler, ISchedulerHost &host, const std::wstring &folder,
                         const std::wstring &taskName)
{
    try
    {
        if (host.WindowsMajorVersion() < 6)
            return false;
        HRESULT hr = scheduler.Connect(folder);
        if (FAILED(hr))
        {
            std::wstring message = Rtl::Trim(Rtl::SysErrorMessage(static_cast<DWORD>(hr)));
            XLog::Error(DeleteOleTag, L"Common OLE error",
                        L"EOleException " + message + L" " + Rtl::LowerCase(Rtl::IntToHex(static_cast<DWORD>(hr), 1)));
            return false;
        }
        hr = scheduler.DeleteTask(taskName);
        if (FAILED(hr))
        {
            XLog::Info(DeleteTag, L"DeleteTask fail " + taskName);
            return false;
        }
        XLog::Info(DeleteTag, L"Deleted " + taskName);
        return true;
    }
    catch (...)
    {
        XLog::Error(DeleteOleTag, L"Common error", folder + L"\\" + taskName);
        return false;
    }
}

// The scheduler made here lives for this one call, so no folder or task carries over to the next.
// The host, by contrast, is shared by the whole process.
void UpdateSchedulerTask(const std::wstring &programName, bool deleteFirst)
{
    std::unique_ptr<ITaskScheduler> scheduler = SystemTaskScheduler();
    UpdateSchedulerTask(*scheduler, SystemSchedulerHost(), programName, deleteFirst);
}

bool DeleteFromScheduler(const std::wstring &folder, const std::wstring &taskName)
{
    std::unique_ptr<ITaskScheduler> scheduler = SystemTaskScheduler();
    return DeleteFromScheduler(*scheduler, SystemSchedulerHost(), folder, taskName);
}

// ---------------------------------------------------------------------------------------------
// The running process

namespace
{

// Answers the host questions from the running process and the system. It holds no state, so one
// shared object is enough.
class TSystemHost : public ISchedulerHost
{
  public:
    bool IsUAC() override
    {
        return XSystem::IsUAC();
    }
    bool IsElevated() override
    {
        return XSystem::IsElevated();
    }
    bool IsLoggedAsAdminUser() override
    {
        return XSystem::IsLoggedAsAdminUser();
    }
    DWORD WindowsMajorVersion() override
    {
        return Rtl::OsVersion().major;
    }
    std::wstring UserName() override
    {
        return XSystem::UserName();
    }
    std::wstring ComputerName() override
    {
        return XSystem::GetComputerName();
    }
    std::wstring ProgramPath() override
    {
        return Rtl::ProgramFilePath();
    }
    std::wstring ChangeableProgramPlace() override
    {
        // The folder is tested along with the file: whoever may change the folder can put another
        // file in the program's place, even if the file itself is protected.
        const std::wstring file = Rtl::ProgramFilePath();
        std::wstring folder = Rtl::ExtractFilePath(file);
        if (folder.size() > 3 && folder.back() == L'\\')
            folder.pop_back();
        return XSystem::FirstChangeableByNonAdministrator({folder, file});
    }
    void Pause(unsigned ms) override
    {
        Sleep(ms);
    }
    // Counts steps of 100 nanoseconds since 1601 in UTC, the same scale as WindowProcessStart, so
    // the two can be subtracted to get the age of a window's process.
    uint64_t Now() override
    {
        FILETIME t{};
        GetSystemTimeAsFileTime(&t);
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    }
    std::vector<HWND> WindowsOfClass(const std::wstring &windowClass) override
    {
        std::vector<HWND> windows;
        HWND w = nullptr;
        // Each call goes on behind the window found last. The limit of 256 ends the walk even if
        // windows change their order meanwhile and are met again, so the list may hold a window
        // twice.
        while ((w = FindWindowExW(nullptr, w, windowClass.c_str(), nullptr)) != nullptr && windows.size() < 256)
            windows.push_back(w);
        return windows;
    }
    std::wstring WindowProgram(HWND window) override
    {
        Rtl::UniqueHandle process = OpenWindowProcess(window);
        wchar_t image[MAX_PATH * 2];
        // Goes in as the buffer's capacity of 520 characters and comes back as the length without
        // the terminator, from which the string is built. A longer path makes the call fail and
        // gives an empty result.
        DWORD size = MAX_PATH * 2;
        if (!process || !QueryFullProcessImageNameW(process.Get(), 0, image, &size))
            return {};
        return std::wstring(image, size);
    }
    // Zero means unknown: the window is gone or its process could not be opened or queried.
    // Callers must not take it for a real start time.
    uint64_t WindowProcessStart(HWND window) override
    {
        Rtl::UniqueHandle process = OpenWindowProcess(window);
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!process || !GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
            return 0;
        return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    }

  private:
    static Rtl::UniqueHandle OpenWindowProcess(HWND window)
    {
        DWORD pid = 0;
        if (!window || !GetWindowThreadProcessId(window, &pid) || !pid)
            return Rtl::UniqueHandle();
        // The limited right is enough for the image path and the process times, and Windows grants
        // it for many processes that refuse the full query right, such as elevated ones.
        return Rtl::UniqueHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Task Scheduler 2.0

namespace
{

// Owns one BSTR for the length of a COM call. Copying is ruled out because two owners would free
// the same string twice. Get only lends the pointer, so the object must outlive every use of it.
class TBstr
{
  public:
    explicit TBstr(const std::wstring &text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    ~TBstr()
    {
        SysFreeString(b_);
    }
    TBstr(const TBstr &) = delete;
    TBstr &operator=(const TBstr &) = delete;
    BSTR Get() const
    {
        return b_;
    }

  private:
    BSTR b_;
};

// A string property read through its getter; unknown when the call fails. A null BSTR is the empty text.
template <class Getter> std::optional<std::wstring> ReadText(Getter get)
{
    BSTR b = nullptr;
    if (FAILED(get(&b)))
    {
        // Frees a string that a getter may have stored although it failed; for null the call does
        // nothing.
        SysFreeString(b);
        return std::nullopt;
    }
    std::wstring text = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
    SysFreeString(b);
    return text;
}

// Compared with VARIANT_FALSE because COM's true is -1, not 1. A failed call gives unknown instead
// of false, which CorrectDifferences treats differently.
template <class Getter> std::optional<bool> ReadBool(Getter get)
{
    VARIANT_BOOL v = VARIANT_FALSE;
    if (FAILED(get(&v)))
        return std::nullopt;
    return v != VARIANT_FALSE;
}

// A failed getter gives no value rather than the zero v starts with, which could pass for a real
// count or priority.
template <class T, class Getter> std::optional<T> ReadValue(Getter get)
{
    T v{};
    if (FAILED(get(&v)))
        return std::nullopt;
    return v;
}

// An interface handed out by a getter; empty when the call fails or hands out none.
template <class T, class Getter> Rtl::ComPtr<T> ReadObject(Getter get)
{
    Rtl::ComPtr<T> p;
    // A pointer stored by a getter that then reported failure is dropped, so callers need to test
    // only the pointer.
    if (FAILED(get(p.Put())))
        p.Reset();
    return p;
}

// An empty variant stands for an argument not given. In the service's Connect, four of them mean
// this computer and the current user's own token.
VARIANT EmptyVariant()
{
    VARIANT v;
    VariantInit(&v);
    return v;
}

constexpr wchar_t ComTag[] = L"XTaskScheduler";

// Logs a setter that failed; the definition goes on with the scheduler's default for that value.
// A scheduler that lacks the setter (E_NOTIMPL) is said once per process, not reported at every end.
void CheckPut(HRESULT hr, const wchar_t *what)
{
    if (SUCCEEDED(hr))
        return;
    if (XLog::IsAbsence(hr))
        XLog::ExpectedAbsence(std::wstring(L"ITaskScheduler.") + what, std::wstring(what) + L" fail",
                              XLog::HResultText(hr));
    else
        XLog::Error(ComTag, std::wstring(what) + L" fail", XLog::HResultText(hr));
}

// Failures come back as HRESULTs, not as exceptions: E_UNEXPECTED for a call out of order, such as
// RunTask without a task, and E_POINTER when a call succeeded but handed out no object.
class TSystemTaskScheduler : public ITaskScheduler
{
  public:
    HRESULT Connect(const std::wstring &folder) override
    {
        // Cleared before anything can fail: after a failed Connect, later calls report an error
        // instead of working in the folder of an earlier one.
        folder_.Reset();
        task_.Reset();
        running_.Reset();
        // COM is joined here, not when the scheduler is made: a start that asks the host first and finds
        // no reason to run through the scheduler loads no COM at all.
        if (!com_)
            com_.emplace();
        // The service stays connected for later calls with other folders. It is kept only when
        // both creation and connection succeeded, so after a failure the next Connect starts
        // afresh.
        if (!service_)
        {
            HRESULT hr = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                          service_.PutVoid());
            if (FAILED(hr) || !service_)
            {
                service_.Reset();
                return FAILED(hr) ? hr : E_POINTER;
            }
            HRESULT connected = service_->Connect(EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant());
            if (FAILED(connected))
            {
                service_.Reset();
                return connected;
            }
        }
        TBstr path(folder);
        HRESULT hr = service_->GetFolder(path.Get(), folder_.Put());
        if (FAILED(hr) || !folder_)
        {
            folder_.Reset();
            return FAILED(hr) ? hr : E_POINTER;
        }
        return S_OK;
    }

    HRESULT ReadTask(const std::wstring &name, TTaskFields &fields) override
    {
        // A task from an earlier call is forgotten first, so that RunTask cannot start it after
        // this name was not found.
        task_.Reset();
        if (!folder_)
            return E_UNEXPECTED;
        TBstr path(name);
        HRESULT hr = folder_->GetTask(path.Get(), task_.Put());
        if (FAILED(hr) || !task_)
        {
            task_.Reset();
            return FAILED(hr) ? hr : E_POINTER;
        }
        auto definition = ReadObject<ITaskDefinition>([&](ITaskDefinition **p) { return task_->get_Definition(p); });
        if (!definition)
            return E_POINTER;
        // Written only on success. Single values in it may still be unknown, as ReadFields does
        // not report them as failures.
        fields = ReadFields(definition.Get());
        return S_OK;
    }

    HRESULT RegisterTask(const std::wstring &name, const TTaskFields &fields,
                         const TRegistration &registration) override
    {
        if (!folder_ || !service_)
            return E_UNEXPECTED;
        Rtl::ComPtr<ITaskDefinition> definition;
        // The definition starts blank and the old task's is not edited, so triggers and further
        // actions of a replaced task are not carried over.
        HRESULT hr = service_->NewTask(0, definition.Put());
        if (FAILED(hr) || !definition)
            return FAILED(hr) ? hr : E_POINTER;
        hr = Fill(definition.Get(), fields);
        if (FAILED(hr))
            return hr;
        TBstr path(name);
        VARIANT user = EmptyVariant(), password = EmptyVariant();
        // The variants below only borrow these strings, so both must live until
        // RegisterTaskDefinition has returned. The variants must not be cleared, or the strings
        // would be freed twice.
        TBstr userText(registration.user), passwordText(registration.password);
        if (!registration.user.empty())
        {
            user.vt = VT_BSTR;
            user.bstrVal = userText.Get();
        }
        if (!registration.password.empty())
        {
            password.vt = VT_BSTR;
            password.bstrVal = passwordText.Get();
        }
        task_.Reset();
        hr = folder_->RegisterTaskDefinition(path.Get(), definition.Get(), registration.flags, user, password,
                                             static_cast<TASK_LOGON_TYPE>(registration.logonType), EmptyVariant(),
                                             task_.Put());
        if (FAILED(hr))
        {
            task_.Reset();
            return hr;
        }
        // Registered, though the scheduler handed out no task to run or watch.
        return S_OK;
    }

    HRESULT DeleteTask(const std::wstring &name) override
    {
        if (!folder_)
            return E_UNEXPECTED;
        TBstr path(name);
        // Works with the folder alone; the task need not have been read before.
        return folder_->DeleteTask(path.Get(), 0);
    }

    HRESULT RunTask() override
    {
        // An instance of an earlier run must not answer RunningState for this one.
        running_.Reset();
        if (!task_)
            return E_UNEXPECTED;
        HRESULT hr = task_->Run(EmptyVariant(), running_.Put());
        if (FAILED(hr))
            running_.Reset();
        // A run without a running instance still ran; its state is then read from the task alone.
        return hr;
    }

    HRESULT RegisteredState(long &state) override
    {
        if (!task_)
            return E_UNEXPECTED;
        TASK_STATE s = TASK_STATE_UNKNOWN;
        HRESULT hr = task_->get_State(&s);
        // On failure the caller's value stays as it was; RunAndPoll relies on that to log the last
        // state it knew.
        if (SUCCEEDED(hr))
            state = s;
        return hr;
    }

    HRESULT RunningState(long &state) override
    {
        if (!running_)
            return E_POINTER;
        // The running-task object keeps the state it was last given. Without the refresh every
        // poll would see the same one.
        HRESULT hr = running_->Refresh();
        if (FAILED(hr))
            return hr;
        TASK_STATE s = TASK_STATE_UNKNOWN;
        hr = running_->get_State(&s);
        if (SUCCEEDED(hr))
            state = s;
        return hr;
    }

    TRunTimes RunTimes() override
    {
        TRunTimes t;
        // Without a task all three values stay unknown, and the log lines show question marks.
        if (!task_)
            return t;
        t.lastRun = ReadValue<DATE>([&](DATE *d) { return task_->get_LastRunTime(d); });
        t.nextRun = ReadValue<DATE>([&](DATE *d) { return task_->get_NextRunTime(d); });
        t.lastTaskResult = ReadValue<LONG>([&](LONG *r) { return task_->get_LastTaskResult(r); });
        return t;
    }

  private:
    static TTaskFields ReadFields(ITaskDefinition *definition)
    {
        // Each part that cannot be read leaves its fields unknown and does not stop the others.
        // CorrectDifferences and FillUnknownFields then decide what an unknown value means.
        TTaskFields f;
        if (auto info = ReadObject<IRegistrationInfo>(
                [&](IRegistrationInfo **p) { return definition->get_RegistrationInfo(p); }))
            f.author = ReadText([&](BSTR *b) { return info->get_Author(b); });
        if (auto triggers =
                ReadObject<ITriggerCollection>([&](ITriggerCollection **p) { return definition->get_Triggers(p); }))
            if (auto count = ReadValue<LONG>([&](LONG *n) { return triggers->get_Count(n); }))
                f.hasTriggers = *count > 0;
        if (auto settings = ReadObject<ITaskSettings>([&](ITaskSettings **p) { return definition->get_Settings(p); }))
        {
            f.startWhenAvailable = ReadBool([&](VARIANT_BOOL *v) { return settings->get_StartWhenAvailable(v); });
            if (auto policy = ReadValue<TASK_INSTANCES_POLICY>(
                    [&](TASK_INSTANCES_POLICY *v) { return settings->get_MultipleInstances(v); }))
                f.multipleInstances = *policy;
            f.priority = ReadValue<INT>([&](INT *v) { return settings->get_Priority(v); });
            f.disallowStartIfOnBatteries =
                ReadBool([&](VARIANT_BOOL *v) { return settings->get_DisallowStartIfOnBatteries(v); });
            f.stopIfGoingOnBatteries =
                ReadBool([&](VARIANT_BOOL *v) { return settings->get_StopIfGoingOnBatteries(v); });
            f.runOnlyIfIdle = ReadBool([&](VARIANT_BOOL *v) { return settings->get_RunOnlyIfIdle(v); });
            f.executionTimeLimit = ReadText([&](BSTR *b) { return settings->get_ExecutionTimeLimit(b); });
            if (auto idle = ReadObject<IIdleSettings>([&](IIdleSettings **p) { return settings->get_IdleSettings(p); }))
                f.stopOnIdleEnd = ReadBool([&](VARIANT_BOOL *v) { return idle->get_StopOnIdleEnd(v); });
        }
        if (auto actions =
                ReadObject<IActionCollection>([&](IActionCollection **p) { return definition->get_Actions(p); }))
            ReadFirstAction(actions.Get(), f);
        if (auto principal = ReadObject<IPrincipal>([&](IPrincipal **p) { return definition->get_Principal(p); }))
        {
            if (auto level =
                    ReadValue<TASK_RUNLEVEL_TYPE>([&](TASK_RUNLEVEL_TYPE *v) { return principal->get_RunLevel(v); }))
                f.runLevel = *level;
            f.userId = ReadText([&](BSTR *b) { return principal->get_UserId(b); });
        }
        return f;
    }

    static void ReadFirstAction(IActionCollection *actions, TTaskFields &f)
    {
        // When the count itself cannot be read, the first action is still tried; only a known
        // count below one counts as no action.
        const std::optional<LONG> count = ReadValue<LONG>([&](LONG *n) { return actions->get_Count(n); });
        if (count && *count < 1)
        {
            // No action at all: nothing of ours is there.
            f.path = f.arguments = f.workingDirectory = std::wstring();
            return;
        }
        // The collection counts from 1. Only the first action is read, so further ones go
        // unnoticed in the comparison.
        auto action = ReadObject<IAction>([&](IAction **p) { return actions->get_Item(1, p); });
        if (!action)
            return;
        const auto type = ReadValue<TASK_ACTION_TYPE>([&](TASK_ACTION_TYPE *t) { return action->get_Type(t); });
        if (type && *type != TASK_ACTION_EXEC)
        {
            // Known to be empty, not unknown: the task does something other than start a program,
            // so its path differs from the wanted one and LaunchThroughScheduler replaces the
            // action.
            f.path = f.arguments = f.workingDirectory = std::wstring();
            return;
        }
        Rtl::ComPtr<IExecAction> exec = action.As<IExecAction>();
        if (!exec)
            return;
        f.path = ReadText([&](BSTR *b) { return exec->get_Path(b); });
        f.arguments = ReadText([&](BSTR *b) { return exec->get_Arguments(b); });
        f.workingDirectory = ReadText([&](BSTR *b) { return exec->get_WorkingDirectory(b); });
    }

    static VARIANT_BOOL Bool(const std::optional<bool> &v)
    {
        return v.value_or(false) ? VARIANT_TRUE : VARIANT_FALSE;
    }

    // The definition of fields (each set by the caller). Without its action the task would run
    // nothing of ours: that failure fails the registration; the other values are logged and left.
    static HRESULT Fill(ITaskDefinition *definition, const TTaskFields &f)
    {
        if (auto info = ReadObject<IRegistrationInfo>(
                [&](IRegistrationInfo **p) { return definition->get_RegistrationInfo(p); }))
        {
            // The named object keeps the string alive until the setter has returned; the other
            // strings handed over below follow the same rule.
            TBstr author(f.author.value_or(TaskAuthor));
            CheckPut(info->put_Author(author.Get()), L"put_Author");
        }
        else
            CheckPut(E_POINTER, L"get_RegistrationInfo");
        if (auto settings = ReadObject<ITaskSettings>([&](ITaskSettings **p) { return definition->get_Settings(p); }))
        {
            CheckPut(settings->put_StartWhenAvailable(Bool(f.startWhenAvailable)), L"put_StartWhenAvailable");
            CheckPut(settings->put_MultipleInstances(
                         static_cast<TASK_INSTANCES_POLICY>(f.multipleInstances.value_or(InstancesParallel))),
                     L"put_MultipleInstances");
            CheckPut(settings->put_Priority(f.priority.value_or(5)), L"put_Priority");
            CheckPut(settings->put_DisallowStartIfOnBatteries(Bool(f.disallowStartIfOnBatteries)),
                     L"put_DisallowStartIfOnBatteries");
            CheckPut(settings->put_StopIfGoingOnBatteries(Bool(f.stopIfGoingOnBatteries)),
                     L"put_StopIfGoingOnBatteries");
            CheckPut(settings->put_RunOnlyIfIdle(Bool(f.runOnlyIfIdle)), L"put_RunOnlyIfIdle");
            // Some schedulers keep no idle settings: the flag is then left as it is.
            if (auto idle = ReadObject<IIdleSettings>([&](IIdleSettings **p) { return settings->get_IdleSettings(p); }))
                CheckPut(idle->put_StopOnIdleEnd(Bool(f.stopOnIdleEnd)), L"put_StopOnIdleEnd");
            TBstr limit(f.executionTimeLimit.value_or(L"PT0S"));
            CheckPut(settings->put_ExecutionTimeLimit(limit.Get()), L"put_ExecutionTimeLimit");
        }
        else
            CheckPut(E_POINTER, L"get_Settings");
        auto actions = ReadObject<IActionCollection>([&](IActionCollection **p) { return definition->get_Actions(p); });
        if (!actions)
            return E_POINTER;
        Rtl::ComPtr<IAction> action;
        HRESULT hr = actions->Create(TASK_ACTION_EXEC, action.Put());
        if (FAILED(hr) || !action)
            return FAILED(hr) ? hr : E_POINTER;
        Rtl::ComPtr<IExecAction> exec = action.As<IExecAction>(&hr);
        if (!exec)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        TBstr path(f.path.value_or(L"")), arguments(f.arguments.value_or(L"")),
            workingDirectory(f.workingDirectory.value_or(L""));
        hr = exec->put_Path(path.Get());
        if (FAILED(hr))
            return hr;
        CheckPut(exec->put_Arguments(arguments.Get()), L"put_Arguments");
        CheckPut(exec->put_WorkingDirectory(workingDirectory.Get()), L"put_WorkingDirectory");
        if (auto principal = ReadObject<IPrincipal>([&](IPrincipal **p) { return definition->get_Principal(p); }))
        {
            CheckPut(principal->put_RunLevel(static_cast<TASK_RUNLEVEL_TYPE>(f.runLevel.value_or(RunLevelHighest))),
                     L"put_RunLevel");
            TBstr user(f.userId.value_or(L""));
            CheckPut(principal->put_UserId(user.Get()), L"put_UserId");
        }
        else
            CheckPut(E_POINTER, L"get_Principal");
        return S_OK;
    }

    // The order of these members matters: they are destroyed from last to first, so every
    // interface is released before the COM apartment is left. Moving this one below the pointers
    // would release them after COM had gone.
    std::optional<Rtl::ComApartment> com_;
    Rtl::ComPtr<ITaskService> service_;
    Rtl::ComPtr<ITaskFolder> folder_;
    // Set by ReadTask or RegisterTask; the run, the registered state and the run times all refer
    // to it.
    Rtl::ComPtr<IRegisteredTask> task_;
    // The instance created by the last RunTask; empty when that run failed or handed out none.
    Rtl::ComPtr<IRunningTask> running_;
};

} // namespace

// Making the object does not touch COM and cannot show whether the scheduler is available; the
// first Connect does.
std::unique_ptr<ITaskScheduler> SystemTaskScheduler()
{
    return std::make_unique<TSystemTaskScheduler>();
}

// Created at the first call and kept until the process ends, so the reference may be held on to.
ISchedulerHost &SystemSchedulerHost()
{
    static TSystemHost host;
    return host;
}

} // namespace XTaskScheduler
