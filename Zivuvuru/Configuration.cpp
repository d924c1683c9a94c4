#include "Zivuvuru/Configuration.h"

#include <algorithm>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Zivuvuru.h"
#include "Platform/Runtime/Strings.h"

namespace
{

IWorkspaceServices &builtIn = RealWorkspaceServices();
IWorkspaceServices *current = &builtIn;

TZivuvuruInstance *CreateSparePane()
{
    // A spare pane belongs to the application until a tab takes it.
    return Ui::Own<TZivuvuruInstance>(&Ui::Application(), true, nullptr);
}

void FreePane(TZivuvuruInstance *zivuvuru)
{
    Ui::FreeAndNil(zivuvuru);
}

std::function<TZivuvuruInstance *()> createHook;
std::function<void(TZivuvuruInstance *)> freeHook;

TZivuvuruInstance *NewPane()
{
    return createHook ? createHook() : CreateSparePane();
}

void Free(TZivuvuruInstance *zivuvuru)
{
    if (freeHook)
        freeHook(zivuvuru);
    else
        FreePane(zivuvuru);
}

TZivuvuruFreeSchedule freeSchedule;
int idleHandlerId = 0;

// One pass; false while the pool still wants panes, so that the next pass comes without waiting
// for a message.
bool PreloadStep()
{
    if (IsProgramTerminated)
        return true;
    for (TZivuvuruInstance *due : freeSchedule.TakeDue(Rtl::TickCount64()))
        Free(due);
    if (ZivuvuruPool.size() >= ZivuvuruPoolSize)
        return true;
    TZivuvuruInstance *zivuvuru = nullptr;
    try
    {
        zivuvuru = NewPane();
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"PreloadWorkspaces", L"Create pane fail", Rtl::FromUtf8(e.what()));
    }
    if (!zivuvuru)
        return true;
    ZivuvuruPool.push_back(zivuvuru);
    return ZivuvuruPool.size() >= ZivuvuruPoolSize;
}

} // namespace

IWorkspaceServices &WorkspaceServices()
{
    return *current;
}

void SetWorkspaceServices(IWorkspaceServices *services)
{
    current = services ? services : &builtIn;
}

void TZivuvuruFreeSchedule::Add(TZivuvuruInstance *zivuvuru, uint64_t now)
{
    Remove(zivuvuru);
    entries_.emplace_back(zivuvuru, now);
}

void TZivuvuruFreeSchedule::Remove(const TZivuvuruInstance *zivuvuru)
{
    std::erase_if(entries_, [zivuvuru](const auto &e) { return e.first == zivuvuru; });
}

std::vector<TZivuvuruInstance *> TZivuvuruFreeSchedule::TakeDue(uint64_t now)
{
    std::vector<TZivuvuruInstance *> due;
    std::erase_if(entries_, [&](const auto &e) {
        if (now - e.second <= ZivuvuruFreeDelay)
            return false;
        due.push_back(e.first);
        return true;
    });
    return due;
}

void PreloadWorkspaces()
{
    PreloadStep();
}

void ScheduleZivuvuruFree(TZivuvuruInstance *zivuvuru)
{
    if (!zivuvuru)
        return;
    zivuvuru->IsRemoving = true;
    freeSchedule.Add(zivuvuru, Rtl::TickCount64());
}

void CancelZivuvuruFree(TZivuvuruInstance *zivuvuru)
{
    freeSchedule.Remove(zivuvuru);
}

void ClearZivuvuruPool()
{
    // Taken off the pool before each is freed: a pane's destructor may look at the pool.
    while (!ZivuvuruPool.empty())
    {
        TZivuvuruInstance *zivuvuru = ZivuvuruPool.back();
        ZivuvuruPool.pop_back();
        Free(zivuvuru);
    }
}

void InstallPreloadIdleHandler()
{
    if (idleHandlerId)
        return;
    idleHandlerId = Ui::Application().AddIdleHandler([](bool &done) { done = PreloadStep(); });
}

namespace ZivuvuruPoolTesting
{

void SetHooks(std::function<TZivuvuruInstance *()> create, std::function<void(TZivuvuruInstance *)> free)
{
    createHook = std::move(create);
    freeHook = std::move(free);
}

TZivuvuruFreeSchedule &Schedule()
{
    return freeSchedule;
}

} // namespace ZivuvuruPoolTesting

TTabZivuvuruBrige *FindUnloadedTab(TfrmTabs *)
{
    return nullptr;
}

TTabZivuvuruBrige *FindUnloadedTab(TfrmWorkspace *)
{
    return nullptr;
}

void FreeExpiredZivuvurus()
{
}

void DropPregeneratedWorkspace()
{
}

void FreeAllWorkspaces()
{
}
