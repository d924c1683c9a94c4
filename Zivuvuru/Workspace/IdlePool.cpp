#include "Zivuvuru/Workspace/IdlePool.h"

#include <windows.h>

#include <oleauto.h>

#include <algorithm>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Folder/Setup/CommonSetup.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Platform/Runtime/Strings.h"

namespace
{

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
std::function<TfrmWorkspace *()> spareWorkspaceHook;
std::function<TDateTime()> dateHook;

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

TfrmWorkspace *NewSpareWorkspace()
{
    return spareWorkspaceHook ? spareWorkspaceHook() : CreateTempWorkspaceForm(L"", L"", false);
}

TDateTime Today()
{
    if (dateHook)
        return dateHook();
    SYSTEMTIME t{};
    GetLocalTime(&t);
    double v = 0;
    SystemTimeToVariantTime(&t, &v);
    return v;
}

TZivuvuruFreeSchedule &freeSchedule = ZivuvuruFreeSchedule();
int idleHandlerId = 0;
uint64_t lastPreloadTick = 0;

// Full passes come this far apart unless PreloadPending asks for the next one at once.
constexpr uint64_t kFullPassInterval = 15000;
// Workspaces used within this many days are loaded hidden, so that showing them is immediate.
constexpr double kPreloadDays = 8.0;

// False when a pane was wanted and could not be made.
bool PreloadPool()
{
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
    if (zivuvuru)
        ZivuvuruPool.push_back(zivuvuru);
    return zivuvuru != nullptr;
}

void PreloadSpareWorkspace()
{
    if (PregeneratedTempWorkspace)
        return;
    try
    {
        PregeneratedTempWorkspace = NewSpareWorkspace();
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"PreloadWorkspaces", L"Create workspace fail", Rtl::FromUtf8(e.what()));
    }
}

// The windows of the list's workspaces, held weakly: a window's own idle work may free another.
std::vector<Ui::ComponentRef<TfrmWorkspace>> LoadedWorkspaces(TWorkspaceList *list)
{
    std::vector<Ui::ComponentRef<TfrmWorkspace>> windows;
    if (list)
        for (const auto &item : *list)
            if (item->Workspace)
                windows.emplace_back(item->Workspace);
    return windows;
}

// Works through the list in order: at most one lazy pane of a loaded workspace, or the hidden load
// of one recently used one. Either asks for the next pass at once.
void PreloadListedWorkspaces()
{
    TWorkspaceList *list = GetWorkspaces();
    PreloadPending = false;
    if (!list)
        return;
    // By ID: loading a workspace re-sorts the list.
    std::vector<std::wstring> ids;
    for (const auto &item : *list)
        ids.push_back(item->ID);
    const TDateTime today = Today();
    for (const std::wstring &id : ids)
    {
        TWorkspaceItem *item = FindWorkspaceItem(id);
        if (!item)
            continue;
        if (Ui::ComponentRef<TfrmWorkspace> workspace = item->Workspace)
        {
            workspace->SaveConfiguration();
            if (workspace)
                workspace->IdleMaintain();
            if (!workspace || workspace->WorkspaceLoaded())
                continue;
            if (TTabZivuvuruBrige *brige = FindUnloadedTab(workspace.Get()))
            {
                // A pane that cannot be made would be asked for again at once, forever: the next
                // try waits for the next regular pass.
                if (EnsureTabZivuvuru(brige))
                    PreloadPending = true;
                return;
            }
            workspace->SetWorkspaceLoaded(true);
        }
        else if (today - item->LastTimeOpen < kPreloadDays)
        {
            const std::wstring name = item->Name;
            // A file that cannot be loaded is not retried before the next regular pass. One workspace
            // per pass: a week's many workspaces loaded at once would keep requests waiting for
            // seconds.
            if (LoadWorkspace(id))
            {
                XLog::Info(L"LoadWorkspace: " + name);
                PreloadPending = true;
                return;
            }
        }
    }
}

void FullPass()
{
    SaveIndividualSettings();
    PrecreateFilePreview();
    FreeExpiredZivuvurus();
    PrecreateCommandPalette();
    PreloadListedWorkspaces();
}

// One pass; false while the pool still wants panes or lazy panes wait, so that the next pass comes
// without waiting for a message.
bool PreloadStep()
{
    if (IsProgramTerminated)
        return true;
    // Acts once: the folder menu's set-up, which starts the folder-menu program beside us.
    InitFolderCommon();
    // Also outside the full passes: a closed pane's memory goes back soon after its 5000 ms.
    for (TZivuvuruInstance *due : freeSchedule.TakeDue(Rtl::TickCount64()))
        Free(due);
    PreloadSpareWorkspace();
    // A pane that cannot be made now is not asked for again at once: the idle loop would spin.
    const bool poolWaits = !PreloadPool();
    const uint64_t now = Rtl::TickCount64();
    if (PreloadPending || now - lastPreloadTick >= kFullPassInterval)
    {
        lastPreloadTick = now;
        try
        {
            FullPass();
        }
        catch (const std::exception &e)
        {
            XLog::Error(L"PreloadWorkspaces", L"Pass fail", Rtl::FromUtf8(e.what()));
        }
        // Showing or loading windows can show the application's own window; it stays hidden.
        if (HWND app = Ui::Application().Handle())
            ShowWindow(app, SW_HIDE);
    }
    return (poolWaits || ZivuvuruPool.size() >= ZivuvuruPoolSize) && !PreloadPending;
}

} // namespace

bool PreloadWorkspaces()
{
    return PreloadStep();
}

void ClearZivuvuruPool()
{
    // The spare workspace was built with the old options too.
    DropPregeneratedWorkspace();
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

void SetSpareWorkspaceMaker(std::function<TfrmWorkspace *()> make)
{
    spareWorkspaceHook = std::move(make);
}

void SetToday(std::function<TDateTime()> today)
{
    dateHook = std::move(today);
}

void ResetPasses()
{
    lastPreloadTick = 0;
}

bool IdlePass()
{
    return PreloadStep();
}

} // namespace ZivuvuruPoolTesting

TTabZivuvuruBrige *FindUnloadedTab(TfrmTabs *tabs)
{
    if (!tabs)
        return nullptr;
    for (TTabZivuvuruBrige *brige : tabs->Briges())
        if (brige && !brige->ZivuvuruInstance)
            return brige;
    return nullptr;
}

TTabZivuvuruBrige *FindUnloadedTab(TfrmWorkspace *workspace)
{
    if (!workspace)
        return nullptr;
    for (TGridPosition position : GridCellOrder)
        if (TTabZivuvuruBrige *brige = FindUnloadedTab(workspace->TabsAt(position)))
            return brige;
    return nullptr;
}

void FreeExpiredZivuvurus()
{
    for (TZivuvuruInstance *due : freeSchedule.TakeDue(Rtl::TickCount64()))
        Free(due);
}

void DropPregeneratedWorkspace()
{
    TfrmWorkspace *workspace = PregeneratedTempWorkspace;
    PregeneratedTempWorkspace = nullptr;
    Ui::FreeAndNil(workspace);
}

void HideAllWorkspaceWindows()
{
    for (const Ui::ComponentRef<TfrmWorkspace> &workspace : LoadedWorkspaces(GetWorkspaces()))
        if (workspace)
            workspace->Hide();
}

void FreeAllWorkspaces()
{
    constexpr wchar_t tag[] = L"FreeAllWorkspaces";
    TWorkspaceList *list = GetWorkspaces();
    for (Ui::ComponentRef<TfrmWorkspace> &ref : LoadedWorkspaces(list))
    {
        // One window's failure must not keep the others open.
        try
        {
            if (ref)
                ref->Close();
            if (TfrmWorkspace *workspace = ref.Get())
                Ui::FreeAndNil(workspace);
        }
        catch (const std::exception &e)
        {
            XLog::Error(tag, L"Close fail", Rtl::FromUtf8(e.what()));
        }
    }
    if (list)
    {
        // Emptied before the items go, so that nothing freed meanwhile finds them.
        TWorkspaceList items;
        items.swap(*list);
        items.clear();
    }
    // Its window is gone; a request arriving now must not find it.
    CurrentWorkspace = nullptr;
    TemporaryWorkspaceCount = 0;
    try
    {
        DropPregeneratedWorkspace();
        ClearZivuvuruPool();
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, L"Free fail", Rtl::FromUtf8(e.what()));
    }
    while (freeSchedule.Count())
        freeSchedule.TakeDue(UINT64_MAX);
}
