// The hook library of the folder-menu program. SetHook installs system-wide hooks that run inside every
// program of the library's bitness: a middle click on a window the folder menu serves, and the coming,
// going and activation of top-level windows, are posted to the notify window; each hooked process gets
// a helper window (Helper.cpp) that reads and sets the folders of its dialogs.
//
// The library takes nothing but the system's own libraries: it is loaded into any program. No exception
// leaves a hook procedure or an export, and DllMain does nothing.
#include <windows.h>

#include "Folder/Targets/DLL.h"
#include "HookLibrary/Helper.h"
#include "HookLibrary/HookText.h"
#include "HookLibrary/KindCache.h"
#include "HookLibrary/Shared.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace
{

// One copy for all processes that load the library: the hooks run in other programs' processes and
// must find the folder-menu program's window there.
HWND notifyWindow __attribute__((section(".shr"), shared)) = nullptr;
BOOL middleClick __attribute__((section(".shr"), shared)) = FALSE;
LONG installed __attribute__((section(".shr"), shared)) = 0;
LONG generation __attribute__((section(".shr"), shared)) = 0;

// The hooks of the process that installed them. Not shared: hooks end with the thread that set them,
// and a folder-menu program started again must install its own.
HHOOK getMessageHook = nullptr;
HHOOK cbtHook = nullptr;

// The dialogs of this process already told; the hooks of all its threads share it.
KindCache::TKindCache kinds;

bool Installed()
{
    return InterlockedCompareExchange(&installed, 0, 0) != 0;
}

enum THookAction : LPARAM
{
    haCreated = 3,
    haDestroyed = 4,
    haActivated = 5,
};

bool ReportedType(TWindowType type)
{
    return (type >= wtZivuvuru && type <= wtTaskbar) || type == wtBrowseFolder || type == wtBrowseFolderInno;
}

DWORD ProcessOf(HWND wnd)
{
    DWORD pid = 0;
    return wnd && GetWindowThreadProcessId(wnd, &pid) ? pid : 0;
}

// Whether the notify window lives in this process. Asked once per notify window: asking for another
// process's window is a trip to the system, on every middle click.
bool NotifyIsThisProcess(HWND notify)
{
    static SRWLOCK lock = SRWLOCK_INIT;
    static HWND askedFor = nullptr;
    static bool answer = false;
    AcquireSRWLockShared(&lock);
    const bool known = askedFor == notify;
    bool here = answer;
    ReleaseSRWLockShared(&lock);
    if (known)
        return here;
    here = ProcessOf(notify) == GetCurrentProcessId();
    AcquireSRWLockExclusive(&lock);
    askedFor = notify;
    answer = here;
    ReleaseSRWLockExclusive(&lock);
    return here;
}

void OnMiddleClick(HWND clicked)
{
    HWND notify = Hook::NotifyWindow();
    if (!notify || !Hook::MiddleClickReported() || !clicked)
        return;
    // The folder-menu program's own windows have their own middle click.
    if (NotifyIsThisProcess(notify))
        return;
    HWND root = GetAncestor(clicked, GA_ROOT);
    if (!root)
        return;
    const KindCache::TWindowIdentity identity = KindCache::IdentityOf(root);
    TWindowType type = kinds.Find(identity);
    if (type == wtUnknown)
    {
        static const TUser32WindowQuery query;
        type = GetWindowType(root, query);
        kinds.Remember(identity, type);
    }
    if (ReportedType(type))
        PostMessageW(notify, Hook::Messages().WindowFound, type, reinterpret_cast<LPARAM>(root));
}

void OnGetMessage(WPARAM removal, MSG &msg)
{
    if (!Installed())
        return;
    Helper::MakeOnce();
    if (removal != PM_REMOVE)
        return;
    if (msg.message == WM_MBUTTONUP || msg.message == WM_NCMBUTTONUP)
        OnMiddleClick(msg.hwnd);
    else if (msg.message == Hook::Messages().ReportFolder && msg.hwnd &&
             msg.wParam == reinterpret_cast<WPARAM>(Hook::Module()))
    {
        msg.message = WM_NULL;
        Helper::ReportFolder(msg.hwnd);
    }
    else if (Helper::RunDialogWork(msg))
        msg.message = WM_NULL;
}

void OnCbt(int code, HWND wnd, LPARAM lParam)
{
    HWND notify = Hook::NotifyWindow();
    if (!wnd || !notify || !Installed() || Helper::Making())
        return;
    DWORD style = 0;
    if (code == HCBT_CREATEWND)
    {
        const CREATESTRUCTW *create = lParam ? reinterpret_cast<const CBT_CREATEWNDW *>(lParam)->lpcs : nullptr;
        if (!create)
            return;
        style = create->style;
        if (style & WS_CHILD)
        {
            Helper::NoteShellView(wnd, create->hwndParent);
            return;
        }
    }
    else
        style = static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE));
    if (style & WS_CHILD)
        return;
    if (code == HCBT_CREATEWND)
        Helper::NoteWindowCreated(wnd);
    else if (code == HCBT_DESTROYWND)
    {
        Helper::NoteWindowDestroyed(wnd);
        kinds.Forget(wnd);
    }
    const LPARAM action = code == HCBT_CREATEWND ? haCreated : code == HCBT_DESTROYWND ? haDestroyed : haActivated;
    PostMessageW(notify, Hook::Messages().HookWindow, reinterpret_cast<WPARAM>(wnd), action);
}

LRESULT CALLBACK GetMessageProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam)
    {
        try
        {
            OnGetMessage(wParam, *reinterpret_cast<MSG *>(lParam));
        }
        catch (...)
        {
            // Runs inside another program's message loop: a missed report costs a menu, a throw its process.
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND || code == HCBT_DESTROYWND || code == HCBT_ACTIVATE)
    {
        try
        {
            OnCbt(code, reinterpret_cast<HWND>(wParam), lParam);
        }
        catch (...)
        {
            // Runs inside another program's window creation: its window must come whatever we fail at.
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void Unhook(HHOOK &hook)
{
    if (hook)
        UnhookWindowsHookEx(hook);
    hook = nullptr;
}

} // namespace

namespace Hook
{

HWND NotifyWindow()
{
    return static_cast<HWND>(
        InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile *>(&notifyWindow), nullptr, nullptr));
}

bool MiddleClickReported()
{
    return InterlockedCompareExchange(reinterpret_cast<LONG volatile *>(&middleClick), 0, 0) != 0;
}

LONG Generation()
{
    return InterlockedCompareExchange(&generation, 0, 0);
}

HINSTANCE Module()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

const TMessages &Messages()
{
    static const TMessages messages{
        RegisterWindowMessageW(L"WM_WINDOW_FOUND by Quorvelle Folder"),
        RegisterWindowMessageW(L"WM_HOOK_WINDOW by Quorvelle Folder"),
        RegisterWindowMessageW(L"WM_HOOK_LOG by Quorvelle Folder"),
        RegisterWindowMessageW(L"WM_DIALOG_YPS by Quorvelle Folder"),
        RegisterWindowMessageW(L"WM_PATH_DIALOG_GET by Quorvelle Folder"),
        RegisterWindowMessageW(L"WM_PATH_DIALOG_SET by Quorvelle Folder"),
        RegisterWindowMessageW(L"WM_PATH_BROWSE_SET by Quorvelle Folder"),
        RegisterWindowMessageW(L"WM_SET_FOREGROUND by Quorvelle Folder"),
        RegisterWindowMessageW(L"QuorvelleFolderHelper dialog work"),
        RegisterWindowMessageW(L"QuorvelleFolderHelper report folder"),
        RegisterWindowMessageW(L"QuorvelleFolderHelper quit"),
    };
    return messages;
}

void PostAtom(UINT msg, WPARAM wParam, std::wstring_view text)
{
    HWND notify = NotifyWindow();
    if (!notify || text.empty())
        return;
    const std::wstring value(text);
    const ATOM atom = GlobalAddAtomW(value.c_str());
    if (!atom)
        return;
    const bool inWParam = msg == Messages().HookLog;
    if (!PostMessageW(notify, msg, inWParam ? atom : wParam, inWParam ? 0 : atom))
        GlobalDeleteAtom(atom);
}

void Log(std::wstring_view text)
{
    PostAtom(Messages().HookLog, 0, HookText::LogLine(text));
}

} // namespace Hook

extern "C" void WINAPI SetHook(HWND notify, BOOL reportMiddleClick)
{
    try
    {
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&notifyWindow), notify);
        InterlockedExchange(reinterpret_cast<LONG volatile *>(&middleClick), reportMiddleClick);
        Hook::Messages();
        if (getMessageHook && cbtHook)
        {
            InterlockedExchange(&installed, 1);
            return;
        }
        const HINSTANCE module = Hook::Module();
        if (!getMessageHook)
            getMessageHook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageProc, module, 0);
        if (!cbtHook)
            cbtHook = SetWindowsHookExW(WH_CBT, CbtProc, module, 0);
        if (!getMessageHook || !cbtHook)
        {
            const DWORD error = GetLastError();
            Unhook(getMessageHook);
            Unhook(cbtHook);
            Hook::Log(L"SetWindowsHookEx fail " + std::to_wstring(error));
            return;
        }
        // A new installation: every process makes its helper afresh.
        InterlockedIncrement(&generation);
        InterlockedExchange(&installed, 1);
    }
    catch (...)
    {
        // An export: nothing may unwind into the program that called it, which goes on without the hooks.
    }
}

extern "C" void WINAPI RemoveHook()
{
    try
    {
        // First no more notifications and no new helpers, then the helpers go while their procedure is
        // still loaded in their processes, then the hooks.
        InterlockedExchange(&installed, 0);
        Helper::EndAll();
        Unhook(getMessageHook);
        Unhook(cbtHook);
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&notifyWindow), nullptr);
        InterlockedExchange(reinterpret_cast<LONG volatile *>(&middleClick), FALSE);
    }
    catch (...)
    {
        // An export, called as the folder program ends: nothing may unwind into it, and no one is left to tell.
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
