// The 64-bit hook host. A 32-bit folder-menu program cannot hook 64-bit programs, so it starts this
// small program with its hook window's handle: the host installs the 64-bit hook library's hooks
// with that window as the one to notify, keeps a hidden window by which the folder-menu program
// closes it, and removes the hooks when that window gets WM_CLOSE or the folder-menu program ends.
// It links nothing but the system and the run-time library and keeps no log.
#include <windows.h>

namespace
{

constexpr wchar_t HostClassName[] = L"QuorvelleFolder64";
constexpr wchar_t HostMappingName[] = L"QuorvelleFolder64SRV3";
constexpr wchar_t FolderMappingName[] = L"QuorvelleFolderSRV3";
constexpr wchar_t HookLibraryName[] = L"Folder64.dll";

using SetHookFn = void(WINAPI *)(HWND notify, BOOL middleClick);
using RemoveHookFn = void(WINAPI *)();

HANDLE hostMapping = nullptr;
HWND hostWindow = nullptr;
RemoveHookFn removeHook = nullptr;

void StopHostHook()
{
    if (hostWindow)
    {
        HWND window = hostWindow;
        hostWindow = nullptr;
        DestroyWindow(window);
        if (removeHook)
            removeHook();
    }
    if (hostMapping)
    {
        CloseHandle(hostMapping);
        hostMapping = nullptr;
    }
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        StopHostHook();
        // The window is gone already; the default handling would destroy it a second time.
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool CreateHostWindow(HINSTANCE instance)
{
    if (hostWindow)
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = HostClassName;
    RegisterClassExW(&wc);
    hostWindow = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, HostClassName, nullptr, WS_POPUP, 0, 0, 0, 0,
                                 nullptr, nullptr, instance, nullptr);
    return hostWindow != nullptr;
}

// The window the running folder-menu program published, 0 when it does not run. The mapping is only
// opened: creating it here would make a folder-menu program started afterwards believe another copy
// runs.
HWND GetFolderProgramWindow()
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, FolderMappingName);
    if (!mapping)
        return nullptr;
    DWORD value = 0;
    if (const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD)))
    {
        value = *static_cast<const volatile DWORD *>(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

// The first argument as a window handle: decimal digits only, at most the largest signed 32-bit
// value. Anything else (empty, a sign, letters, a larger number) is no handle and gives 0.
HWND ParseNotifyWindow(const wchar_t *text)
{
    if (!text)
        return nullptr;
    while (*text == L' ' || *text == L'\t')
        ++text;
    ULONGLONG value = 0;
    int digits = 0;
    for (; *text && *text != L' ' && *text != L'\t'; ++text)
    {
        if (*text < L'0' || *text > L'9')
            return nullptr;
        value = value * 10 + static_cast<ULONGLONG>(*text - L'0');
        if (++digits > 10 || value > 0x7FFFFFFF)
            return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

// The second argument: "-1" when middle clicks over 64-bit programs' windows are to be reported. The
// 32-bit hooks see only 32-bit programs' clicks, so the host must report the others; anything else
// (or nothing) leaves the report off.
BOOL ParseMiddleClick(const wchar_t *text)
{
    if (!text)
        return FALSE;
    while (*text == L' ' || *text == L'\t')
        ++text;
    while (*text && *text != L' ' && *text != L'\t')
        ++text;
    while (*text == L' ' || *text == L'\t')
        ++text;
    if (text[0] != L'-' || text[1] != L'1')
        return FALSE;
    text += 2;
    while (*text == L' ' || *text == L'\t')
        ++text;
    return *text ? FALSE : -1;
}

// The folder-menu program ending without closing the host (a crash, a kill) must not leave its hooks
// behind: the host closes itself the way the program would.
void CALLBACK FolderProgramEnded(PVOID window, BOOLEAN)
{
    PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
}

void RunHookHost(HINSTANCE instance, const wchar_t *commandLine)
{
    hostMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), HostMappingName);
    if (!hostMapping || GetLastError() == ERROR_ALREADY_EXISTS)
    {
        StopHostHook();
        return;
    }
    HWND published = GetFolderProgramWindow();
    HWND notify = ParseNotifyWindow(commandLine);
    // Only the folder-menu program's own windows are notified: a window of any other process would
    // receive every hooked program's notifications.
    DWORD programId = 0;
    DWORD notifyId = 0;
    if (!published || !notify || !IsWindow(notify) || !GetWindowThreadProcessId(published, &programId) ||
        !GetWindowThreadProcessId(notify, &notifyId) || programId != notifyId)
    {
        StopHostHook();
        return;
    }
    HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, programId);
    // Checked again once the process is held, so that its id cannot have passed to another process.
    DWORD heldId = 0;
    if (!program || !GetWindowThreadProcessId(notify, &heldId) || heldId != programId)
    {
        if (program)
            CloseHandle(program);
        StopHostHook();
        return;
    }

    wchar_t path[MAX_PATH + 16] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\')
        --length;
    HMODULE library = nullptr;
    SetHookFn setHook = nullptr;
    if (length > 0 && length < MAX_PATH)
    {
        lstrcpynW(path + length, HookLibraryName, MAX_PATH + 16 - length);
        library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (library)
    {
        setHook = reinterpret_cast<SetHookFn>(reinterpret_cast<void *>(GetProcAddress(library, "SetHook")));
        removeHook = reinterpret_cast<RemoveHookFn>(reinterpret_cast<void *>(GetProcAddress(library, "RemoveHook")));
    }
    // Without the library or its exports there is nothing to host; the 32-bit hooks go on working.
    HANDLE wait = nullptr;
    if (!setHook || !removeHook || !CreateHostWindow(instance) ||
        !RegisterWaitForSingleObject(&wait, program, FolderProgramEnded, hostWindow, INFINITE, WT_EXECUTEONLYONCE))
    {
        removeHook = nullptr;
        StopHostHook();
        CloseHandle(program);
        return;
    }
    setHook(notify, ParseMiddleClick(commandLine));

    MSG msg;
    BOOL got;
    // All of the thread's messages: once the window is destroyed, a loop filtered on it would get -1
    // for ever.
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (!hostWindow)
            break;
    }
    StopHostHook();
    UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
    CloseHandle(program);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    RunHookHost(instance, commandLine);
    return 0;
}
