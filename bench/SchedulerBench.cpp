// What bringing the folder-menu program's task up to date costs against a bare registration of the same
// definition, side by side in one run. Ours: LaunchThroughScheduler without run, as an elevated end
// calls it (a scheduler object of its own, connect, read and compare the stored task, and where it
// differs or reads unknown, delete and register). Bare: the service created and connected, the root
// folder opened, a new definition filled with the same values and registered with TASK_CREATE_OR_UPDATE.
// The rounds alternate which goes first; the medians count. Both tasks are deleted at the end.
//
//   SchedulerBench.exe [rounds]   (default 21)
#include <windows.h>

#include <initguid.h>

#include <taskschd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Setup/Scheduler.h"
#include "bench/BenchSupport.h"

namespace
{

using namespace BenchSupport;

constexpr wchar_t OursName[] = L"Quorvelle Folder-bench-ours";
constexpr wchar_t BareName[] = L"Quorvelle Folder-bench-bare";

BSTR Text(const std::wstring &s)
{
    return SysAllocString(s.c_str());
}

// The bare registration, every call checked only for its result.
bool BareRegister(const std::wstring &path, const std::wstring &user)
{
    Rtl::ComPtr<ITaskService> service;
    if (FAILED(
            CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService, service.PutVoid())))
        return false;
    VARIANT empty;
    VariantInit(&empty);
    if (FAILED(service->Connect(empty, empty, empty, empty)))
        return false;
    Rtl::ComPtr<ITaskFolder> folder;
    BSTR root = Text(L"\\");
    HRESULT hr = service->GetFolder(root, folder.Put());
    SysFreeString(root);
    Rtl::ComPtr<ITaskDefinition> definition;
    if (FAILED(hr) || FAILED(service->NewTask(0, definition.Put())))
        return false;
    Rtl::ComPtr<IRegistrationInfo> info;
    if (SUCCEEDED(definition->get_RegistrationInfo(info.Put())))
    {
        BSTR author = Text(XTaskScheduler::TaskAuthor);
        info->put_Author(author);
        SysFreeString(author);
    }
    Rtl::ComPtr<ITaskSettings> settings;
    if (SUCCEEDED(definition->get_Settings(settings.Put())))
    {
        settings->put_StartWhenAvailable(VARIANT_TRUE);
        settings->put_MultipleInstances(TASK_INSTANCES_PARALLEL);
        settings->put_Priority(5);
        settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
        settings->put_StopIfGoingOnBatteries(VARIANT_FALSE);
        settings->put_RunOnlyIfIdle(VARIANT_FALSE);
        Rtl::ComPtr<IIdleSettings> idle;
        if (SUCCEEDED(settings->get_IdleSettings(idle.Put())) && idle)
            idle->put_StopOnIdleEnd(VARIANT_FALSE);
        BSTR limit = Text(L"PT0S");
        settings->put_ExecutionTimeLimit(limit);
        SysFreeString(limit);
    }
    Rtl::ComPtr<IActionCollection> actions;
    Rtl::ComPtr<IAction> action;
    if (FAILED(definition->get_Actions(actions.Put())) || FAILED(actions->Create(TASK_ACTION_EXEC, action.Put())))
        return false;
    Rtl::ComPtr<IExecAction> exec = action.As<IExecAction>();
    if (!exec)
        return false;
    BSTR quoted = Text(L"\"" + path + L"\""), none = Text(L"");
    exec->put_Path(quoted);
    exec->put_Arguments(none);
    exec->put_WorkingDirectory(none);
    SysFreeString(quoted);
    Rtl::ComPtr<IPrincipal> principal;
    if (SUCCEEDED(definition->get_Principal(principal.Put())))
    {
        principal->put_RunLevel(TASK_RUNLEVEL_HIGHEST);
        BSTR id = Text(user);
        principal->put_UserId(id);
        SysFreeString(id);
    }
    BSTR name = Text(BareName);
    Rtl::ComPtr<IRegisteredTask> task;
    hr = folder->RegisterTaskDefinition(name, definition.Get(), TASK_CREATE_OR_UPDATE, empty, empty,
                                        TASK_LOGON_INTERACTIVE_TOKEN, empty, task.Put());
    SysFreeString(name);
    SysFreeString(none);
    return SUCCEEDED(hr);
}

bool OursUpdate(const std::wstring &path, const std::wstring &user)
{
    std::unique_ptr<XTaskScheduler::ITaskScheduler> scheduler = XTaskScheduler::SystemTaskScheduler();
    return XTaskScheduler::LaunchThroughScheduler(*scheduler, XTaskScheduler::SystemSchedulerHost(), path, L"", L"",
                                                  user, true, OursName, false, 5);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    Rtl::ComApartment com;
    const std::wstring path = L"C:\\Program Files\\Quorvelle\\QuorvelleFolder.exe";
    const std::wstring user = XTaskScheduler::TaskUser(XTaskScheduler::SystemSchedulerHost());
    // Both tasks exist before the timed rounds, as an update finds its task.
    if (!OursUpdate(path, user) || !BareRegister(path, user))
    {
        std::printf("the scheduler refused the registration\n");
        return 1;
    }
    std::vector<double> ours, bare;
    for (int round = 0; round < rounds; ++round)
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool oursTurn = (turn == 0) == (round % 2 == 0);
            const Clock::time_point start = Clock::now();
            const bool done = oursTurn ? OursUpdate(path, user) : BareRegister(path, user);
            const double ms = Ms(start, Clock::now());
            if (!done)
            {
                std::printf("round %d failed\n", round);
                return 1;
            }
            (oursTurn ? ours : bare).push_back(ms);
        }
    XTaskScheduler::DeleteFromScheduler(L"\\", OursName);
    XTaskScheduler::DeleteFromScheduler(L"\\", BareName);
    const double o = Median(ours), b = Median(bare);
    std::printf("task update (ours): median %.3f ms\n", o);
    std::printf("bare RegisterTaskDefinition: median %.3f ms\n", b);
    std::printf("ratio ours/bare: %.2f (%d rounds)\n", Ratio(o, b), rounds);
    return 0;
}
