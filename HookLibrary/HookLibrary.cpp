// The hook library of the folder-menu program. It is handed the window to notify and whether a middle
// click is to be reported, and keeps both where every process that loads it sees them; the hooks
// that act on them come later.
#include <windows.h>

// One copy for all processes that load the library: the hooks run in other programs' processes and
// must find the folder-menu program's window there.
HWND notifyWindow __attribute__((section(".shared"), shared)) = nullptr;
BOOL middleClick __attribute__((section(".shared"), shared)) = FALSE;

extern "C" void WINAPI SetHook(HWND notify, BOOL reportMiddleClick)
{
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&notifyWindow), notify);
    InterlockedExchange(reinterpret_cast<LONG volatile *>(&middleClick), reportMiddleClick);
}

extern "C" void WINAPI RemoveHook()
{
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&notifyWindow), nullptr);
    InterlockedExchange(reinterpret_cast<LONG volatile *>(&middleClick), FALSE);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
