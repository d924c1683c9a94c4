// A stand-in for the folder-menu program in the hook host's tests: it owns a hidden window of class
// "FolderProgramStandIn" and, given "publish", publishes it in "QuorvelleFolderSRV3" as the
// folder-menu program does, then waits until it is ended.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"FolderProgramStandIn";
    RegisterClassExW(&wc);
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    HANDLE mapping = nullptr;
    if (lstrcmpW(commandLine, L"publish") == 0)
    {
        mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), L"QuorvelleFolderSRV3");
        if (!mapping)
            return 1;
        auto *view = static_cast<volatile DWORD *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
        if (!view)
            return 1;
        *view = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(window));
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
