// The least a hook library can do to tell another process's open dialog's folder, the measure for the
// folder-menu program's helper (HelperGetBench): a hidden window in each hooked process, made on the
// first hooked message of a GUI thread, that asks the dialog with CDM_GETFOLDERPATH and answers the
// folder as a global atom (0: none). Nothing else: no notifications, no other requests.
#include <windows.h>

#include <commdlg.h>

#include <cwchar>

namespace
{

HINSTANCE module = nullptr;
HHOOK hook = nullptr;             // in the installing process only
LONG helperMade = 0;              // per process: the helper is made once
constexpr DWORD AskBoundMs = 100; // as long as the helper it is measured against waits for its dialog

constexpr wchar_t HelperPrefix[] = L"QzBareHelper";
constexpr wchar_t GetMessageName[] = L"QzBareHelperGet";

UINT GetRequest()
{
    static const UINT message = RegisterWindowMessageW(GetMessageName);
    return message;
}

LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetRequest() && message != 0)
    {
        wchar_t path[MAX_PATH] = {};
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(reinterpret_cast<HWND>(wParam), CDM_GETFOLDERPATH, MAX_PATH,
                                 reinterpret_cast<LPARAM>(path), SMTO_NORMAL, AskBoundMs, &length) ||
            static_cast<LONG_PTR>(length) <= 1)
            return 0;
        return GlobalAddAtomW(path);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void MakeHelper()
{
    if (InterlockedExchange(&helperMade, 1) != 0)
        return;
    wchar_t className[64];
    swprintf(className, 64, L"%ls%lu", HelperPrefix, GetCurrentProcessId());
    WNDCLASSW wc{};
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = module;
    wc.lpszClassName = className;
    if (RegisterClassW(&wc))
        CreateWindowExW(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0 && helperMade == 0)
        MakeHelper();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK CloseHelper(HWND window, LPARAM)
{
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (wcsncmp(className, HelperPrefix, wcslen(HelperPrefix)) == 0)
    {
        DWORD_PTR ignored = 0;
        // Gone before the library may leave the process; a hung process keeps its window.
        SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 200, &ignored);
    }
    return TRUE;
}

} // namespace

extern "C" __declspec(dllexport) BOOL BareSetHook()
{
    if (!hook)
        hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, module, 0);
    return hook != nullptr;
}

extern "C" __declspec(dllexport) void BareRemoveHook()
{
    EnumWindows(CloseHelper, 0);
    if (hook)
        UnhookWindowsHookEx(hook);
    hook = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
