// A storm of new-window requests against a running QuorvelleZivuvuru.exe, as a peer gone wrong
// would send them: the windows and memory of the program before and after, how many requests went
// unanswered, and whether the program still answers at the end.
//
//   scripts/wine build/x86_64/QuorvelleZivuvuru.exe &
//   scripts/wine build/x86_64/bench/RequestStormBench.exe [requests] [log file]
#include <windows.h>

#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/StringList.h"

namespace
{

// Takes a snapshot of another process, sends it a run of window messages, waits for its window
// count to stand still and takes a second snapshot. Each snapshot passes one WindowCount through
// EnumWindows to CountTopLevel, which hands the same pointer on to CountChild, so both add to the
// same totals. Process has to be set before the enumeration starts, because it decides which
// top-level windows count.
struct WindowCount
{
    DWORD Process;
    int TopLevel = 0;
    int All = 0;
    int Workspaces = 0;
};

// EnumChildWindows also visits children of children, so one pass per top-level window reaches the
// whole tree below it.
BOOL CALLBACK CountChild(HWND, LPARAM l)
{
    ++reinterpret_cast<WindowCount *>(l)->All;
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND h, LPARAM l)
{
    auto *c = reinterpret_cast<WindowCount *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // Returning TRUE passes over a foreign window; FALSE would end the whole enumeration.
    if (pid != c->Process)
        return TRUE;
    ++c->TopLevel;
    ++c->All;
    wchar_t name[64];
    if (GetClassNameW(h, name, 64) && std::wstring(name) == L"TfrmWorkspace")
        ++c->Workspaces;
    EnumChildWindows(h, CountChild, l);
    return TRUE;
}

struct Figures
{
    WindowCount Windows{};
    DWORD UserObjects = 0;
    DWORD GdiObjects = 0;
    SIZE_T PrivateMb = 0;
};

// The handle needs query and read rights. A figure that cannot be had stays 0, and the megabytes
// are rounded down.
Figures Measure(HANDLE process, DWORD pid)
{
    Figures f;
    f.Windows.Process = pid;
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&f.Windows));
    f.UserObjects = GetGuiResources(process, GR_USEROBJECTS);
    f.GdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory), sizeof(memory)))
        f.PrivateMb = memory.PrivateUsage / (1024 * 1024);
    return f;
}

void Print(const char *when, const Figures &f)
{
    std::printf("%-7s windows %6d (top-level %5d, workspace windows %4d), USER objects %6lu, GDI objects %6lu, "
                "private memory %5zu MB\n",
                when, f.Windows.All, f.Windows.TopLevel, f.Windows.Workspaces, f.UserObjects, f.GdiObjects,
                static_cast<size_t>(f.PrivateMb));
}

// WM_NULL asks for no work, so success only shows that the window's thread took a message within
// five seconds.
bool Answers(HWND window)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer) != 0;
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa", at 0 and 2. The part must not
// be empty, or the search would never move on.
int Occurrences(const std::wstring &text, const std::wstring &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const int requests = argc > 1 ? _wtoi(argv[1]) : 250;
    const std::wstring logFile = argc > 2 ? argv[2] : L"";
    HWND window = ReadHandleMapping(ZivuvuruMappingName);
    if (!window)
    {
        std::printf("no running instance\n");
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    const UINT message = RegisterZivuvuruMessage();

    Print("before", Measure(process, pid));
    int unanswered = 0;
    const ULONGLONG start = GetTickCount64();
    for (int i = 0; i < requests; ++i)
    {
        const ATOM atom = GlobalAddAtomW(L"0|");
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, message, pcOpenNewTempRequest, atom, SMTO_NORMAL, 5000, &answer))
        {
            ++unanswered;
            // Each GlobalAddAtomW of the same text raises one atom's reference count, so this
            // takes back only the failed request's own reference.
            GlobalDeleteAtom(atom);
        }
    }
    // The requests are answered at once and worked off later: wait until the program is idle again.
    int lastCount = -1;
    int stableRounds = 0;
    // Three rounds must each equal the one before: counts of 90, 120, 120, 120, 120 end the wait
    // at the fifth. The ten-minute limit runs from the first request, not from here.
    while (stableRounds < 3 && GetTickCount64() - start < 600000)
    {
        Sleep(1000);
        // A round without an answer neither adds to the stable rounds nor resets them.
        if (!Answers(window))
            continue;
        const int count = Measure(process, pid).Windows.All;
        stableRounds = count == lastCount ? stableRounds + 1 : 0;
        lastCount = count;
    }
    const double seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
    Print("after", Measure(process, pid));
    std::printf("%d requests, %d unanswered, settled after %.1f s, still answering: %s\n", requests, unanswered,
                seconds, Answers(window) ? "yes" : "no");
    if (!logFile.empty())
    {
        // The whole file is searched, so lines logged before this run count too.
        Rtl::StringList log;
        log.LoadFromFile(logFile);
        std::printf("log: %d refused beyond the cap, %d \"Too many menu items\"\n",
                    Occurrences(log.Text(), L"Too many temporary workspaces, refused"),
                    Occurrences(log.Text(), L"Too many menu items"));
    }
    CloseHandle(process);
    LocalFree(argv);
    return 0;
}
