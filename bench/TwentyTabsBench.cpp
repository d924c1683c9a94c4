// Twenty tabs opened one after another, against the bare host opened as often, side by side in one
// run. Ours: the built program is started as a process on a first folder (its data in a folder of
// this run, the one-time hints off); then each tab is a second instance's open request (code 11 with
// "monitor|folder") for the next of 20 folders of 733 files each, sent to its message window. The
// bare host (bench/bare/BareBrowserHost.cpp) is started the same way and gets 20 open requests of its
// own for the same folders; each opens one more explorer browser window. Each tab is timed from the
// send until a newly shown list of the process holds all 733 items; meanwhile a peer thread keeps a
// WM_NULL sent to the window the requests go to, and the longest it waited is the main thread's
// longest block for that tab (QZ_BENCH_NO_PING=1 leaves the peer out, as --one does). The rounds alternate which
// program goes first; the medians count.
//
//   TwentyTabsBench.exe [rounds]   (default 3)
//   TwentyTabsBench.exe --one      one tab each, 3 s after the start, with markers for
//                                  bench/wineserver-requests.sh
//
// QZ_BENCH_SAMPLE_TAB=<n> samples ours' main thread through one tab (see ProgramProcess::SampleThread).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"

namespace
{

using namespace BenchSupport;
using namespace ProgramProcess;

constexpr int Tabs = 20;
constexpr int ItemsPerFolder = 733;

// A named event the wineserver trace shows, to find where a measured stretch begins and ends.
void Mark(const wchar_t *name)
{
    CloseHandle(CreateEventW(nullptr, TRUE, FALSE, name));
}

struct Side
{
    std::vector<double> tabMs, blockMs;
    int windows = 0; // shown top-level windows at the end
    bool ok = false;
};

BOOL CALLBACK CountShownWindow(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<std::pair<DWORD, int> *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    s->second += pid == s->first && IsWindowVisible(h);
    return TRUE;
}

// The process's shown top-level windows: the tabs must have gone into the one window.
int ShownWindows(DWORD processId)
{
    std::pair<DWORD, int> search{processId, 0};
    EnumWindows(&CountShownWindow, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// Starts the program on the first folder and opens the others one after another.
Side Run(bool ours, const std::vector<std::wstring> &folders, int tabs, bool marks)
{
    Side side;
    Started program(ours ? ProgramFile() : BareFile(), L"\"" + folders[0] + L"\"", ours);
    HWND list = nullptr;
    if (SettledCount(program.Id(), list) < ItemsPerFolder || !program.Target())
    {
        std::printf("%s: the first folder was not listed\n", ours ? "ours" : "bare");
        return side;
    }
    // QZ_BENCH_SAMPLE_TAB=<n>: ours' main thread is sampled for 2.5 s from the send of tab n.
    const int sampledTab = getenv("QZ_BENCH_SAMPLE_TAB") ? atoi(getenv("QZ_BENCH_SAMPLE_TAB")) : 0;
    std::unique_ptr<Pinger> pinger;
    if (!getenv("QZ_BENCH_NO_PING") && !marks)
        pinger = std::make_unique<Pinger>(program.Target());
    for (int t = 1; t <= tabs; ++t)
    {
        // The marked tab (the only one) waits for the work a start leaves to the program's first idle
        // passes (the folder menu, the spare window and pane, the palette): it is the start's, not the tab's.
        Sleep(marks ? 3000 : 300);
        if (pinger)
            pinger->TakeLongest();
        if (marks)
            Mark(ours ? L"QzMarkOursBegin" : L"QzMarkBareBegin");
        if (ours && t == sampledTab)
        {
            SampleThread(program.Id(), 0, false, 2500, L"tab" + std::to_wstring(t));
            Sleep(200);
        }
        const Clock::time_point sent = Clock::now();
        Clock::time_point listed;
        if (!SendOpen(program, ours, folders[t]) ||
            !WaitListed(program.Id(), ItemsPerFolder, list, listed, list, 30000))
        {
            std::printf("%s: tab %d was not listed\n", ours ? "ours" : "bare", t);
            return side;
        }
        side.tabMs.push_back(Ms(sent, listed));
        if (marks)
        {
            // The rest of the tab's work (population's end, painting) belongs to it too.
            Sleep(1000);
            Mark(ours ? L"QzMarkOursEnd" : L"QzMarkBareEnd");
        }
        side.blockMs.push_back(pinger ? pinger->TakeLongest() : 0);
    }
    side.windows = ShownWindows(program.Id());
    if (marks)
        std::printf("%s process id %04lx\n", ours ? "ours" : "bare", program.Id());
    side.ok = true;
    return side;
}

double Sum(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const bool one = argc > 1 && std::string(argv[1]) == "--one";
    const int rounds = !one && argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    StartBenchProgram();
    BareListsAsOursDoes();
    const std::wstring folder = RunFolder(L"qz-twenty-tabs-bench");
    KeepProgramDataIn(folder);
    if (ReadHandleMapping(ZivuvuruMappingName))
    {
        std::printf("the program runs already: end it first\n");
        return 1;
    }
    const Clock::time_point made = Clock::now();
    const std::vector<std::wstring> folders = MakeFilledFolders(folder, Tabs + 1, ItemsPerFolder);
    std::printf("(folders made in %.0f ms)\n", Ms(made, Clock::now()));
    int rc = 0;
    {
        DataFolderScope data(folder + L"data\\");
        if (one)
        {
            rc = Run(true, folders, 1, true).ok && Run(false, folders, 1, true).ok ? 0 : 1;
        }
        else
        {
            std::vector<std::vector<double>> ours(Tabs), bare(Tabs), oursBlock(Tabs), bareBlock(Tabs);
            std::vector<double> oursTotal, bareTotal;
            int oursWindows = 0;
            for (int r = 0; r < rounds && rc == 0; ++r)
                for (int k = 0; k < 2; ++k)
                {
                    const bool isOurs = (r + k) % 2 == 0;
                    const Side s = Run(isOurs, folders, Tabs, false);
                    if (!s.ok)
                    {
                        rc = 1;
                        break;
                    }
                    for (int t = 0; t < Tabs; ++t)
                    {
                        (isOurs ? ours : bare)[t].push_back(s.tabMs[t]);
                        (isOurs ? oursBlock : bareBlock)[t].push_back(s.blockMs[t]);
                    }
                    (isOurs ? oursTotal : bareTotal).push_back(Sum(s.tabMs));
                    if (isOurs)
                        oursWindows = std::max(oursWindows, s.windows);
                }
            if (rc == 0)
            {
                std::printf("%d tabs of %d-item folders by open request, one after another, %d rounds (medians, "
                            "ms)\n",
                            Tabs, ItemsPerFolder, rounds);
                std::printf("  tab     ours     bare   ratio   ours block  bare block\n");
                for (int t = 0; t < Tabs; ++t)
                    std::printf("  %3d %8.1f %8.1f %7.2f %12.1f %11.1f\n", t + 1, Median(ours[t]), Median(bare[t]),
                                Ratio(Median(ours[t]), Median(bare[t])), Median(oursBlock[t]), Median(bareBlock[t]));
                std::printf("  all %8.0f %8.0f %7.2f\n", Median(oursTotal), Median(bareTotal),
                            Ratio(Median(oursTotal), Median(bareTotal)));
                std::printf("  (ours showed %d window%s at the end)\n", oursWindows, oursWindows == 1 ? "" : "s");
            }
        }
    }
    XLog::SaveAllLogs(true);
    RemoveFolder(folder);
    return rc;
}
