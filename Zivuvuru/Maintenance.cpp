#include "Zivuvuru/Maintenance.h"

#include <windows.h>

#include "Autoplay/Main.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Thread.h"
#include "Service/Analitycs.h"
#include "Setup/ProgramFiles.h"
#include "Zivuvuru/Shell/Integration.h"

namespace
{

constexpr wchar_t Tag[] = L"Maintenance";
constexpr wchar_t UninstallGuardName[] = L"QuorvelleZivuvuruSRV3UINS";
// QuorvelleFolder ends itself on its shutdown message; longer than this and we go on without it.
constexpr DWORD FolderEndWaitMs = 3000;
// The elevated regsvr32 runs wait for the user's answer to the prompt; after this we stop waiting.
constexpr DWORD RegistrationWaitMs = 120000;

// Kept open until the process ends: while it exists, another uninstall run stays out.
HANDLE uninstallGuard = nullptr;
void *uninstallGuardView = nullptr;

int Worse(int a, int b)
{
    return a > b ? a : b;
}

// The integration registers the hook libraries on a worker that runs regsvr32; the process must not
// end under it. Queued calls of the worker (its failure message) run here meanwhile.
void WaitForRegistrations()
{
    const uint64_t until = GetTickCount64() + RegistrationWaitMs;
    while (IntegrationTesting::RegistrationsRunning() > 0)
    {
        if (GetTickCount64() >= until)
        {
            XLog::Error(Tag, L"regsvr32 still running", {}, 0);
            return;
        }
        Rtl::CheckSynchronize();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// True when another uninstall run holds the guard.
bool TakeUninstallGuard()
{
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, UninstallGuardName);
    const DWORD error = GetLastError();
    if (!mapping)
    {
        XLog::Error(Tag, L"Guard not created", UninstallGuardName, error);
        return false;
    }
    void *view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 4);
    if (!view)
    {
        XLog::Error(Tag, L"Guard not mapped", UninstallGuardName, GetLastError());
        uninstallGuard = mapping;
        return false;
    }
    uninstallGuard = mapping;
    uninstallGuardView = view;
    return error == ERROR_ALREADY_EXISTS;
}

int Update()
{
    ReportInstall(ixZivuvuru);
    int code = ecDone;
    for (const wchar_t *library : {L"Ostrevan32.dll", L"Ostrevan64.dll"})
        code = Worse(code, MaintenanceExitCode(UpdateFile(library)));
    return code;
}

int ReplaceExplorer()
{
    UpdateZivuvuruIntegration(true, false);
    WaitForRegistrations();
    if (IsZivuvuruReplaced())
        return ecDone;
    XLog::Error(Tag, L"Integration not on", {}, 0);
    return ecFailed;
}

int UnreplaceExplorer()
{
    if (!IsZivuvuruReplaced())
        return ecDone;
    UpdateZivuvuruIntegration(false, false);
    WaitForRegistrations();
    if (!IsZivuvuruReplaced())
        return ecDone;
    XLog::Error(Tag, L"Integration still on", {}, 0);
    return ecFailed;
}

int Uninstall(bool full)
{
    if (TakeUninstallGuard())
    {
        XLog::Info(Tag, L"Another uninstall runs");
        return ecDone;
    }
    if (GetInstallState(ixZivuvuru) == L"uninstalled")
    {
        XLog::Info(Tag, L"Uninstalled already");
        return ecDone;
    }
    SendFolderZivuvuruMessage(pcShutDown, 0, false);
    int code = ecDone;
    if (IsZivuvuruReplaced())
    {
        UpdateZivuvuruIntegration(false, true);
        WaitForRegistrations();
        if (IsZivuvuruReplaced())
        {
            XLog::Error(Tag, L"Integration still on", {}, 0);
            code = ecFailed;
        }
    }
    UnregisterAutoplayHandler();
    // A failed report is the service's business, not the uninstall's.
    ReportUnInstall(ixZivuvuru, full);
    // QuorvelleFolder holds Folder.dll and its data; it is given the time to end first.
    if (!WaitForFolderProgramEnd(FolderEndWaitMs))
        XLog::Info(Tag, L"QuorvelleFolder still runs");
    if (full)
    {
        XLog::Info(Tag, L"Erasing the program's data");
        // The log lies in the data folder that is erased now: it is closed first.
        XLog::CloseAllLogs();
        if (!EraseProgramData(L"Zivuvuru"))
            code = ecFailed;
    }
    for (const wchar_t *library : {L"Ostrevan32.dll", L"Ostrevan64.dll"})
        if (!DeleteProgramFile(library))
            code = ecFailed;
    return code;
}

} // namespace

bool IsMaintenanceSwitch(const std::wstring &arg)
{
    for (const wchar_t *s : {L"/update", L"/replaceexplorer", L"/unreplaceexplorer", L"/uninstall", L"/uninstallfull"})
        if (arg == s)
            return true;
    return false;
}

bool WaitForFolderProgramEnd(DWORD timeoutMs)
{
    const uint64_t until = GetTickCount64() + timeoutMs;
    for (;;)
    {
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, FolderMappingName);
        if (!mapping)
            return true;
        CloseHandle(mapping);
        if (GetTickCount64() >= until)
            return false;
        Sleep(50);
    }
}

int RunMaintenance(const std::wstring &switchName)
{
    XLog::Info(Tag, L"Run " + switchName);
    int code = ecFailed;
    try
    {
        if (switchName == L"/update")
            code = Update();
        else if (switchName == L"/replaceexplorer")
            code = ReplaceExplorer();
        else if (switchName == L"/unreplaceexplorer")
            code = UnreplaceExplorer();
        else if (switchName == L"/uninstall")
            code = Uninstall(false);
        else if (switchName == L"/uninstallfull")
            code = Uninstall(true);
    }
    catch (...)
    {
        XLog::Error(Tag, L"Failed", switchName, GetLastError());
        code = ecFailed;
    }
    XLog::Info(Tag, L"Exit code " + std::to_wstring(code));
    return code;
}

namespace MaintenanceTesting
{

void ReleaseUninstallGuard()
{
    if (uninstallGuardView)
        UnmapViewOfFile(uninstallGuardView);
    if (uninstallGuard)
        CloseHandle(uninstallGuard);
    uninstallGuardView = nullptr;
    uninstallGuard = nullptr;
}

} // namespace MaintenanceTesting
