// Latency of a shell open request: from a code-10 send in another process to the open routine being
// called, against a bare SendMessageTimeout round trip between the same two processes, each request
// followed by a bare round trip so that both are timed on the machine as it is then.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/Thread.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Program/Main.h"
#include "tests/Support/NullWorkspaceServices.h"

namespace
{

constexpr int Rounds = 400;
constexpr wchar_t SharedName[] = L"QzDispatchBenchShared";

struct Shared
{
    volatile LONG opened;
    LONGLONG sent[Rounds];
    LONGLONG reached[Rounds];
    LONGLONG bare[Rounds];
};

LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

Shared *shared = nullptr;

class RecordingServices : public TestSupport::NullWorkspaceServices
{
  public:
    bool OpenPathInWorkspace(const std::wstring &, const std::wstring &, bool, int, bool) override
    {
        LONG i = shared->opened;
        if (i < Rounds)
            shared->reached[i] = Now();
        InterlockedIncrement(&shared->opened);
        return true;
    }
    bool OpenNewTempWorkspace(const std::wstring &, int, bool) override
    {
        return true;
    }
};

LRESULT CALLBACK Echo(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_APP)
        return 1;
    return DefWindowProcW(h, m, w, l);
}

HWND MakeWindow(const wchar_t *cls, WNDPROC proc)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    return CreateWindowExW(0, cls, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

int Sender(HWND target, HWND echo, const std::wstring &a, const std::wstring &b)
{
    RegisterZivuvuruMessage();
    for (int i = 0; i < Rounds; ++i)
    {
        // Alternate two folders: the same text twice within a second is dropped as a repeat.
        ATOM atom = GlobalAddAtomW((i % 2 ? b : a).c_str());
        shared->sent[i] = Now();
        DWORD_PTR r;
        SendMessageTimeoutW(target, WM_ZIVUVURU_FOLDER, pcHookRequest, atom, SMTO_NORMAL, 5000, &r);
        while (shared->opened <= i)
            Sleep(0);
        // The bare round trip right after, once what the request left to do after its opening is done:
        // both see the machine as it is at that moment.
        Sleep(2);
        const LONGLONG t0 = Now();
        SendMessageTimeoutW(echo, WM_APP, 0, 0, SMTO_NORMAL, 5000, &r);
        shared->bare[i] = Now() - t0;
    }
    return 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    Rtl::InitMainThread();
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), SharedName);
    shared = static_cast<Shared *>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
    if (argc == 5 && std::wstring(argv[1]) == L"sender")
        return Sender(reinterpret_cast<HWND>(_wcstoui64(argv[2], nullptr, 10)),
                      reinterpret_cast<HWND>(_wcstoui64(argv[3], nullptr, 10)), argv[4], argv[4] + std::wstring(L"\\"));

    RegisterZivuvuruMessage();
    RecordingServices services;
    SetWorkspaceServices(&services);
    HWND target = MakeWindow(L"QzBenchDispatch", &WindowProc);
    HWND echo = MakeWindow(L"QzBenchEcho", &Echo);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"qz-dispatch-bench";
    CreateDirectoryW(folder.c_str(), nullptr);

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" sender " +
                       std::to_wstring(reinterpret_cast<uintptr_t>(target)) + L" " +
                       std::to_wstring(reinterpret_cast<uintptr_t>(echo)) + L" \"" + folder + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 1;
    while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    std::vector<double> request, bare;
    for (int i = 0; i < Rounds; ++i)
    {
        request.push_back((shared->reached[i] - shared->sent[i]) * 1e6 / f.QuadPart);
        bare.push_back(shared->bare[i] * 1e6 / f.QuadPart);
    }
    double r = Median(request), b = Median(bare);
    std::printf("requests opened: %ld of %d\n", shared->opened, Rounds);
    std::printf("code 10 send -> open routine: median %.1f us\n", r);
    std::printf("bare SendMessageTimeout round trip: median %.1f us\n", b);
    std::printf("ratio: %.2f (aim <= 1.3)\n", r / b);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
