// The bare counterpart of QuorvelleFolder's start for FolderStartBench: a process that makes a hidden
// window and publishes it in the 4-byte mapping "QuorvelleFolderSRV3", as the program does, and ends on
// WM_CLOSE. It links nothing of ours.
#include <windows.h>

#include <cstdint>

namespace
{

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(uint32_t), L"QuorvelleFolderSRV3");
    if (!mapping || GetLastError() == ERROR_ALREADY_EXISTS)
        return 1;
    auto *view = static_cast<volatile uint32_t *>(
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(uint32_t)));
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"BareFolderHost";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Bare Folder", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (view)
        *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(window);
    if (view)
        UnmapViewOfFile(const_cast<uint32_t *>(view));
    CloseHandle(mapping);
    return 0;
}
