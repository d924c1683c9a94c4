// The bare program the process benches start beside ours: a plain window with the system's explorer
// browser in details view (list view with QZ_BARE_VIEW=list, the view a first start of ours takes
// where the system has no folder defaults) on the folder of its command line, and nothing else. A request
// (WM_APP + 1 with a global atom of a folder, answered at once like a peer's open request) makes
// one more such window on that folder and hides the one shown before, as a new tab covers the last.
// A split request (WM_APP + 3, the same way) adds one more browser on its folder to the last window
// instead, which then shows up to four browsers in a 2x2 grid, as a split workspace shows its cells.
// WM_CLOSE to any of its windows ends it. It links nothing of ours.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

namespace
{

constexpr UINT WM_OPEN_REQUEST = WM_APP + 1;
constexpr UINT WM_OPEN = WM_APP + 2;
constexpr UINT WM_SPLIT_REQUEST = WM_APP + 3;
constexpr UINT WM_SPLIT = WM_APP + 4;
constexpr wchar_t ClassName[] = L"QzBareBrowserHost";

struct Host
{
    HWND window = nullptr;
    IExplorerBrowser *browser = nullptr;
};

std::vector<Host> hosts;

// The place of browser index of count in a client area: the whole, two columns, or a 2x2 grid.
RECT Cell(const RECT &client, size_t index, size_t count)
{
    const LONG w = client.right, h = client.bottom;
    if (count <= 1)
        return client;
    if (count == 2)
        return index == 0 ? RECT{0, 0, w / 2, h} : RECT{w / 2, 0, w, h};
    const LONG left = index % 2 ? w / 2 : 0, top = index / 2 ? h / 2 : 0;
    return RECT{left, top, left + w / 2, top + h / 2};
}

// Lays the browsers of the last window out in its grid.
void Arrange()
{
    if (hosts.empty())
        return;
    const HWND window = hosts.back().window;
    RECT client{};
    GetClientRect(window, &client);
    std::vector<IExplorerBrowser *> shown;
    for (Host &h : hosts)
        if (h.window == window && h.browser)
            shown.push_back(h.browser);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        RECT r = Cell(client, i, shown.size());
        shown[i]->SetRect(nullptr, r);
    }
}

void Open(const wchar_t *folder, bool split)
{
    Host host;
    if (split && !hosts.empty())
        host.window = hosts.back().window;
    else
    {
        host.window = CreateWindowExW(0, ClassName, L"bare", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 820, 640,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(host.window, SW_SHOWNOACTIVATE);
        if (!hosts.empty())
            ShowWindow(hosts.back().window, SW_HIDE);
    }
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
    // The views share the window before the new one lists: each is listed at the size it shows.
    if (split)
        Arrange();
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
    case WM_SPLIT_REQUEST:
        PostMessageW(window, message == WM_OPEN_REQUEST ? WM_OPEN : WM_SPLIT, 0, lParam);
        return 1;
    case WM_OPEN:
    case WM_SPLIT: {
        wchar_t folder[MAX_PATH] = {};
        GlobalGetAtomNameW(static_cast<ATOM>(lParam), folder, MAX_PATH);
        GlobalDeleteAtom(static_cast<ATOM>(lParam));
        Open(folder, message == WM_SPLIT);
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
    Open(argv[1], false);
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
