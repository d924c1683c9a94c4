#include "Setup/StartAsAdmin.h"

#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Platform/Runtime/Clock.h"

namespace
{

constexpr wchar_t Tag[] = L"TrySchedulerStart";
constexpr unsigned WindowPollMs = 10;
constexpr uint64_t WindowWaitMs = 7000;

// A window of the class counts only when the copy the task started made it: our own program file, in a
// process that began after the run. Any program may register the class name.
bool StartedCopyShows(XTaskScheduler::ISchedulerHost &host, const std::wstring &windowClass, uint64_t runAt)
{
    const std::wstring self = host.ProgramPath();
    for (HWND window : host.WindowsOfClass(windowClass))
    {
        const uint64_t started = host.WindowProcessStart(window);
        if (started && started >= runAt && SameProgramFile(host.WindowProgram(window), self))
            return true;
    }
    return false;
}

} // namespace

bool TrySchedulerStart(XTaskScheduler::ITaskScheduler &scheduler, XTaskScheduler::ISchedulerHost &host,
                       const std::wstring &programName, const std::wstring &windowClass)
{
    try
    {
        if (!host.IsUAC() || host.IsElevated() || !host.IsLoggedAsAdminUser())
        {
            XLog::Info(Tag, L"Already evaluated");
            return false;
        }
        // The task runs the program file elevated: one that others than administrators can replace
        // would hand them the administrator's rights.
        const std::wstring changeable = host.ChangeableProgramPlace();
        if (!changeable.empty())
        {
            XLog::Error(Tag, L"Program folder writable, no elevated start", changeable);
            return false;
        }
        const std::wstring user = XTaskScheduler::TaskUser(host);
        const std::wstring name = XTaskScheduler::TaskName(host, programName);
        const uint64_t runAt = host.Now();
        if (XTaskScheduler::LaunchThroughScheduler(scheduler, host, host.ProgramPath(), L"", L"", user, true, name,
                                                   true, 5))
        {
            const uint64_t started = Rtl::TickCount64();
            for (;;)
            {
                host.Pause(WindowPollMs);
                if (StartedCopyShows(host, windowClass, runAt))
                {
                    XLog::Info(L"TrySchedulerStart\\LaunchThroughScheduler success", L"1");
                    return true;
                }
                if (Rtl::TickCount64() - started >= WindowWaitMs)
                {
                    XLog::Error(Tag, L"LaunchThroughScheduler not waited", L"", GetLastError());
                    break;
                }
            }
        }
        XLog::Info(Tag, L"Full fail");
        return false;
    }
    catch (...)
    {
        XLog::Error(Tag, L"Common error", programName, GetLastError());
        return false;
    }
}

bool TrySchedulerStart(const std::wstring &programName, const std::wstring &windowClass)
{
    std::unique_ptr<XTaskScheduler::ITaskScheduler> scheduler = XTaskScheduler::SystemTaskScheduler();
    return TrySchedulerStart(*scheduler, XTaskScheduler::SystemSchedulerHost(), programName, windowClass);
}
