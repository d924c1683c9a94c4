// A pin told by the other program until it shows, side by side in one run, rounds alternating, medians:
// code 17 posted to the built main program until its workspace window's left pane shows the entry
// (the pointer away from the pane, so nothing waits for it to leave), against a bare post of the same
// atom to a stand-in window of another process that reads the atom and shows a child window with its
// caption. Both are watched from here the same way; code 18 takes the entry out before the next round.
// The stand-in is this program started again with "/standin".
//
// A user's recent list holds folders already: ours is given some pins first (untimed), and the pin of
// the rounds joins them at the bottom, within the pane's view (a list that outgrows the pane's box
// scrolls, and its bar then comes and goes with every round).
//
// With QZ_BENCH_SAMPLE_PINS=<ms> in the environment the main thread of ours is sampled for that long
// (bench/sampler) while ours alone pins and unpins, before the timed rounds.
//
// With QZ_BENCH_BEFORE=<folder> (another build's programs, as a Windows or Unix path) that build's main
// program and this one's take turns in one run, each started three times for a third of the rounds, and
// both are reported beside the same stand-in.
//
//   PinRoundTripBench.exe [rounds] [folders in the recent list]   (default 30 and 3)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"
#include "tests/Support/TopWindow.h"

namespace
{

using namespace BenchSupport;
using namespace ProgramProcess;

constexpr wchar_t StandInClass[] = L"QzBarePinHost";
constexpr wchar_t PinCaption[] = L"QZ Pin";
constexpr wchar_t PinText[] = L"QZ Pin||C:\\windows\\inf";
constexpr wchar_t UnpinText[] = L"c:\\windows\\inf";

// ---------------------------------------------------------------------------------------------
// The stand-in: one window; code 17 reads and deletes the atom and shows a child with the caption,
// code 18 takes the child away.

HWND standInEntry = nullptr;

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ZIVUVURU_FOLDER && message != 0 && (wParam == pcRecentPinAdd || wParam == pcRecentPinRemove))
    {
        wchar_t text[261] = {};
        GlobalGetAtomNameW(static_cast<ATOM>(lParam), text, 261);
        GlobalDeleteAtom(static_cast<ATOM>(lParam));
        if (standInEntry)
            DestroyWindow(standInEntry);
        standInEntry = nullptr;
        if (wParam == pcRecentPinAdd)
        {
            std::wstring caption = text;
            caption.resize(caption.find(L"||") == std::wstring::npos ? 0 : caption.find(L"||"));
            standInEntry = CreateWindowExW(0, L"STATIC", caption.c_str(), WS_CHILD | WS_VISIBLE, 4, 4, 200, 20, window,
                                           nullptr, nullptr, nullptr);
        }
        return 0;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunStandIn()
{
    RegisterZivuvuruMessage();
    WNDCLASSW wc{};
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = StandInClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    CreateWindowExW(0, StandInClass, L"Pin stand-in", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, nullptr,
                    nullptr, wc.hInstance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Watching from outside.

struct EntrySearch
{
    const wchar_t *className;
    const wchar_t *text;
    HWND found;
};

BOOL CALLBACK MatchEntry(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<EntrySearch *>(l);
    wchar_t cls[32] = {}, text[64] = {};
    if (IsWindowVisible(h) && GetClassNameW(h, cls, 32) && lstrcmpiW(cls, s->className) == 0 &&
        InternalGetWindowText(h, text, 64) && lstrcmpW(text, s->text) == 0)
    {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// The shown window of the class with the text inside window, or 0.
HWND Shown(HWND window, const wchar_t *className, const wchar_t *text)
{
    EntrySearch s{className, text, nullptr};
    EnumChildWindows(window, MatchEntry, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool Shows(HWND window, const wchar_t *className, const wchar_t *text)
{
    return Shown(window, className, text) != nullptr;
}

// The left pane's section an entry lies in. A workspace window holds hundreds of windows, and asking
// for each costs the watcher more than the bare host's one child: the timed rounds watch only the
// section the first pin showed in.
HWND SectionOf(HWND entry)
{
    wchar_t cls[32] = {};
    for (HWND h = GetParent(entry); h; h = GetParent(h))
        if (GetClassNameW(h, cls, 32) && lstrcmpW(cls, L"TScrollBox") == 0)
            return h;
    return nullptr;
}

bool Post(HWND target, TPeerCommand code, const wchar_t *text)
{
    const ATOM atom = GlobalAddAtomW(text);
    if (PostMessageW(target, WM_ZIVUVURU_FOLDER, code, atom))
        return true;
    GlobalDeleteAtom(atom);
    return false;
}

// Waits until the entry shows (or is gone) in window; false after 5 s.
bool WaitShown(HWND window, const wchar_t *className, bool shown)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < giveUp)
    {
        if (Shows(window, className, PinCaption) == shown)
            return true;
        Sleep(1);
    }
    return false;
}

// A user's pins come seconds apart: the next round waits until what the unpin set going (its paint,
// the program's idle turn) has run, on either side, rather than have it charged to the next pin.
constexpr DWORD SettleMs = 30;

// One pin until it shows, in ms; negative when it never did. The unpin that follows is not timed.
double RoundTrip(HWND target, HWND shownIn, const wchar_t *className)
{
    const Clock::time_point start = Clock::now();
    if (!Post(target, pcRecentPinAdd, PinText) || !WaitShown(shownIn, className, true))
        return -1;
    const double ms = Ms(start, Clock::now());
    if (!Post(target, pcRecentPinRemove, UnpinText) || !WaitShown(shownIn, className, false))
        return -1;
    Sleep(SettleMs);
    return ms;
}

// Puts the pointer where neither window lies.
void PointerAway(HWND a, HWND b)
{
    RECT ra{}, rb{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (const POINT p : {POINT{w - 1, h - 1}, POINT{0, h - 1}, POINT{w - 1, 0}, POINT{0, 0}})
        if (!PtInRect(&ra, p) && !PtInRect(&rb, p))
        {
            SetCursorPos(p.x, p.y);
            return;
        }
}

// Ends the QuorvelleFolder the main program started beside it.
void EndFolderProgram()
{
    if (HWND folder = ReadHandleMapping(FolderMappingName))
    {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(folder, WM_ZIVUVURU_FOLDER, pcShutDown, 0, SMTO_NORMAL, 5000, &answer);
    }
    for (int i = 0; i < 100 && ReadHandleMapping(FolderMappingName); ++i)
        Sleep(50);
}

struct TSide
{
    std::vector<double> Ours, Bare;
};

// One program's side: the program started with its recent list given the folders, its untimed first
// round, then rounds alternating with the stand-in's. Returns 0, or 1 when a step failed.
int RunSide(const std::wstring &program, const std::wstring &folder, const std::wstring &label, HWND bare, int rounds,
            int others, TSide &side)
{
    if (ReadHandleMapping(ZivuvuruMappingName) || ReadHandleMapping(FolderMappingName))
    {
        std::printf("the program or QuorvelleFolder runs already: end it first\n");
        return 1;
    }
    wchar_t windowsDir[MAX_PATH];
    GetWindowsDirectoryW(windowsDir, MAX_PATH);
    int rc = 0;
    {
        CreateDirectoryW(folder.c_str(), nullptr);
        DataFolderScope data(folder + L"data\\");
        Started ours(program, L"\"" + std::wstring(windowsDir) + L"\"", true);
        HWND target = nullptr, workspace = nullptr;
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < giveUp && !(target && workspace))
        {
            target = ours.Target();
            workspace = TestSupport::TopWindowOf(ours.Id(), L"TfrmWorkspace", true);
            Sleep(20);
        }
        if (!target || !workspace)
        {
            std::printf("%ls: the program did not show its window\n", label.c_str());
            return 1;
        }
        // Starting, the program fills its left pane and starts QuorvelleFolder at its first idle pass:
        // the rounds begin once that has happened and settled.
        for (int i = 0; i < 300 && !ReadHandleMapping(FolderMappingName); ++i)
            Sleep(50);
        Sleep(1000);
        PointerAway(workspace, bare);
        // One untimed round each; ours finds the recent section on the way.
        HWND recent = nullptr;
        if (!Post(target, pcRecentPinAdd, PinText) || !WaitShown(workspace, L"TFolderItem", true) ||
            !(recent = SectionOf(Shown(workspace, L"TFolderItem", PinCaption))) ||
            !Post(target, pcRecentPinRemove, UnpinText) || !WaitShown(workspace, L"TFolderItem", false) ||
            RoundTrip(bare, bare, L"Static") < 0)
        {
            std::printf("%ls: a first pin did not show\n", label.c_str());
            rc = 1;
        }
        for (int i = 0; i < others && rc == 0; ++i)
        {
            const std::wstring path = folder + L"Recent " + std::to_wstring(i);
            CreateDirectoryW(path.c_str(), nullptr);
            if (!Post(target, pcRecentPinAdd, (L"QZ Recent " + std::to_wstring(i) + L"||" + path).c_str()))
            {
                std::printf("%ls: the recent folders were not pinned\n", label.c_str());
                rc = 1;
            }
        }
        Sleep(others ? 1000 : 0);
        if (const char *sample = getenv("QZ_BENCH_SAMPLE_PINS"); sample && rc == 0)
        {
            const DWORD ms = static_cast<DWORD>(atoi(sample));
            SampleThread(ours.Id(), 0, false, ms, L"pins" + label);
            const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
            while (Clock::now() < end && RoundTrip(target, recent, L"TFolderItem") >= 0)
            {
            }
        }
        for (int r = 0; r < rounds && rc == 0; ++r)
            for (int k = 0; k < 2; ++k)
            {
                const bool isOurs = (r + k) % 2 == 0;
                const double ms = isOurs ? RoundTrip(target, recent, L"TFolderItem") : RoundTrip(bare, bare, L"Static");
                if (ms < 0)
                {
                    std::printf("%ls: %s: round %d did not show the pin\n", label.c_str(), isOurs ? "ours" : "bare",
                                r + 1);
                    rc = 1;
                    break;
                }
                (isOurs ? side.Ours : side.Bare).push_back(ms);
            }
    }
    EndFolderProgram();
    return rc;
}

void Report(const char *label, const TSide &side)
{
    std::printf("%s ours : %8.2f ms (the main program's left pane)\n", label, Median(side.Ours));
    std::printf("%s bare : %8.2f ms (post, atom read, a child shown)\n", label, Median(side.Bare));
    std::printf("%s ratio: %8.2f (goal <= 1.2)\n", label, Ratio(Median(side.Ours), Median(side.Bare)));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "/standin") == 0)
        return RunStandIn();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int others = argc > 2 ? std::max(0, atoi(argv[2])) : 3;
    StartBenchProgram();
    RegisterZivuvuruMessage();
    const std::wstring folder = RunFolder(L"qz-pin-round-trip-bench");
    KeepProgramDataIn(folder);
    const std::wstring before = BeforeFolder();
    int rc = 0;
    TSide ours, theirs;
    {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        Started standIn(self, L"/standin", false);
        HWND bare = nullptr;
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < giveUp && !bare)
        {
            bare = TestSupport::TopWindowOf(standIn.Id(), StandInClass, true);
            Sleep(20);
        }
        if (!bare)
        {
            std::printf("the stand-in did not show its window\n");
            rc = 1;
        }
        // The two builds take turns, a few rounds at a time, so that a change of the machine's load
        // meanwhile falls on both.
        const int passes = before.empty() ? 1 : 3;
        for (int pass = 0; pass < passes && rc == 0; ++pass)
        {
            const int share = (rounds + passes - 1) / passes;
            if (!before.empty())
                rc = RunSide(before + L"QuorvelleZivuvuru.exe", folder + L"before" + std::to_wstring(pass) + L"\\",
                             L"before", bare, share, others, theirs);
            if (rc == 0)
                rc = RunSide(ProgramFile(), folder + L"this" + std::to_wstring(pass) + L"\\", L"", bare, share, others,
                             ours);
        }
        if (bare)
            PostMessageW(bare, WM_CLOSE, 0, 0);
    }
    if (rc == 0)
    {
        std::printf("pin round trip (code 17 posted -> entry shown), %d rounds (medians), %d folders listed\n",
                    static_cast<int>(ours.Ours.size()), others);
        if (!before.empty())
            Report("before", theirs);
        Report(before.empty() ? "" : "this  ", ours);
        if (!before.empty())
            std::printf("this / before (ours): %.2f\n", Ratio(Median(ours.Ours), Median(theirs.Ours)));
    }
    XLog::SaveAllLogs(true);
    RemoveFolder(folder);
    return rc;
}
