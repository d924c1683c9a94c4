// The bare program the process benches start beside ours: a plain window with the system's explorer
// browser in details view (list view with QZ_BARE_VIEW=list, the view a first start of ours takes
// where the system has no folder defaults) on the folder of its command line, and nothing else. A request
// (WM_APP + 1 with a global atom of a folder, answered at once like a peer's open request) makes
// one more such window on that folder and hides the one shown before, as a new tab covers the last.
// WM_CLOSE to any of its windows ends it. It links nothing of ours.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

namespace
{

constexpr UINT WM_OPEN_REQUEST = WM_APP + 1;
constexpr UINT WM_OPEN = WM_APP + 2;
constexpr wchar_t ClassName[] = L"QzBareBrowserHost";

struct Host
{
    HWND window = nullptr;
    IExplorerBrowser *browser = nullptr;
};

std::vector<Host> hosts;

void Open(const wchar_t *folder)
{
    Host host;
    host.window = CreateWindowExW(0, ClassName, L"bare", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 820, 640, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(host.window, SW_SHOWNOACTIVATE);
    if (!hosts.empty())
        ShowWindow(hosts.back().window, SW_HIDE);
    hosts.push_back(host);
    if (FAILED(CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IExplorerBrowser,
                                reinterpret_cast<void **>(&hosts.back().browser))))
        return;
    const RECT viewRect = {0, 0, 800, 600};
    wchar_t view[16] = {};
    GetEnvironmentVariableW(L"QZ_BARE_VIEW", view, 16);
    FOLDERSETTINGS fs{lstrcmpiW(view, L"list") == 0 ? static_cast<UINT>(FVM_LIST) : static_cast<UINT>(FVM_DETAILS),
                      FWF_NOWEBVIEW};
    hosts.back().browser->Initialize(host.window, &viewRect, &fs);
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (SUCCEEDED(SHParseDisplayName(folder, nullptr, &pidl, 0, nullptr)))
    {
        hosts.back().browser->BrowseToIDList(pidl, SBSP_ABSOLUTE);
        CoTaskMemFree(pidl);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_OPEN_REQUEST:
        PostMessageW(window, WM_OPEN, 0, lParam);
        return 1;
    case WM_OPEN: {
        wchar_t folder[MAX_PATH] = {};
        GlobalGetAtomNameW(static_cast<ATOM>(lParam), folder, MAX_PATH);
        GlobalDeleteAtom(static_cast<ATOM>(lParam));
        Open(folder);
        return 0;
    }
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2)
        return 2;
    OleInitialize(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ClassName;
    RegisterClassW(&wc);
    Open(argv[1]);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    for (Host &host : hosts)
        if (host.browser)
        {
            host.browser->Destroy();
            host.browser->Release();
        }
    hosts.clear();
    OleUninitialize();
    return 0;
}
