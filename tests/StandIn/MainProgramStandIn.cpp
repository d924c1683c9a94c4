// A stand-in for the main program in the folder menu's end-to-end tests. Built as
// "QuorvelleZivuvuru.exe" and copied beside a QuorvelleFolder.exe, it is the peer that program trusts:
// it publishes its message window in "QuorvelleZivuvuruSRV3" and owns a "TfrmWorkspace" window
// (hidden until a test shows it). Everything it receives from the folder menu is appended as one
// UTF-8 line to the record file named on its command line, so that a test sees what arrived:
//   code <n> <atom text>        the registered message, its atom read and deleted
//   code 15 <handle>            a dialog closed (the handle is no atom)
//   status | center | collect   the workspace window's requests with the right guard
//   button <n> <atom text>      a folder-button command, acknowledged
//   unguarded <message>         a workspace request with a wrong guard (ignored)
//
//   QuorvelleZivuvuru.exe <record file> [<status text>]   (the status text defaults to "6 C:\windows")
#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

constexpr UINT WorkspaceGetStatus = WM_APP + 100;
constexpr UINT WorkspaceCollectPaths = WM_APP + 101;
constexpr UINT WorkspaceFolderButton = WM_APP + 103;
constexpr UINT WorkspaceGetCenter = WM_APP + 105;
constexpr WPARAM GuardAck = 0x5A1C3E00;
constexpr WPARAM GuardFirst = 0x5A1C3EFF;
constexpr WPARAM ClosedDialogCode = 15;

UINT peerMessage = 0;
std::wstring recordFile;
std::wstring statusText = L"6 C:\\windows";

void Record(const std::wstring &line)
{
    const std::wstring text = line + L"\n";
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    // Opened for each line so that the test reads whole lines while this process runs.
    HANDLE file = CreateFileW(recordFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring TakeAtom(LPARAM lParam)
{
    if (lParam < 0xC000 || lParam > 0xFFFF)
        return L"<no atom " + std::to_wstring(lParam) + L">";
    wchar_t text[261] = {};
    GlobalGetAtomNameW(static_cast<ATOM>(lParam), text, 261);
    GlobalDeleteAtom(static_cast<ATOM>(lParam));
    return text;
}

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == peerMessage && peerMessage != 0)
    {
        // Code 15 carries the closed dialog's handle itself, which may lie in the atoms' range.
        Record(
            L"code " + std::to_wstring(wParam) + L" " +
            (wParam == ClosedDialogCode ? std::to_wstring(static_cast<unsigned long long>(lParam)) : TakeAtom(lParam)));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK WorkspaceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WorkspaceGetStatus:
    case WorkspaceCollectPaths:
    case WorkspaceGetCenter:
        if (wParam != GuardFirst)
        {
            Record(L"unguarded " + std::to_wstring(message - WM_APP));
            return 0;
        }
        if (message == WorkspaceCollectPaths)
        {
            Record(L"collect");
            return 0;
        }
        if (message == WorkspaceGetStatus)
        {
            Record(L"status");
            AllowSetForegroundWindow(ASFW_ANY);
            return GlobalAddAtomW(statusText.c_str());
        }
        else
        {
            Record(L"center");
            RECT r{};
            GetClientRect(window, &r);
            POINT p{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
            ClientToScreen(window, &p);
            return static_cast<LRESULT>((static_cast<DWORD>(p.y) << 16) | (static_cast<DWORD>(p.x) & 0xFFFF));
        }
    case WorkspaceFolderButton:
        if ((wParam & 0xFFFFFF00) != GuardAck)
        {
            Record(L"unguarded " + std::to_wstring(message - WM_APP));
            return 0;
        }
        Record(L"button " + std::to_wstring(wParam & 0xFF) + L" " + TakeAtom(lParam));
        return static_cast<LRESULT>(GuardAck);
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    recordFile = argv[1];
    if (argc > 2)
        statusText = argv[2];
    LocalFree(argv);

    peerMessage = RegisterWindowMessageW(L"WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru");
    WNDCLASSW wc{};
    wc.lpfnWndProc = MessageWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"QuorvelleZivuvuruStandInMessages";
    RegisterClassW(&wc);
    WNDCLASSW workspace{};
    workspace.lpfnWndProc = WorkspaceWindowProc;
    workspace.hInstance = instance;
    workspace.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    workspace.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    workspace.lpszClassName = L"TfrmWorkspace";
    RegisterClassW(&workspace);

    HWND messages = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    CreateWindowExW(0, workspace.lpszClassName, L"Stand-in workspace", WS_OVERLAPPEDWINDOW, 200, 150, 640, 420, nullptr,
                    nullptr, instance, nullptr);
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), L"QuorvelleZivuvuruSRV3");
    if (!mapping || GetLastError() == ERROR_ALREADY_EXISTS)
        return 3;
    auto *view = static_cast<volatile DWORD *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
    if (!view)
        return 4;
    *view = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(messages));
    Record(L"ready");

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    UnmapViewOfFile(const_cast<DWORD *>(view));
    CloseHandle(mapping);
    return 0;
}
