// What a pane costs against a bare IExplorerBrowser host in a plain window, side by side in one run:
// the time from the request to a complete listing, the memory of each extra one, and the longest
// stall of the main thread while a pane opens a share that does not answer. The rounds of the hosts
// interleave and the medians count. Logs and settings go to a folder under the temporary folder.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/PathProbe.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "bench/BenchSupport.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

// The bytes our own objects hold on the C++ heap, to tell them from what the system keeps per pane.
std::atomic<long long> liveHeapBytes{0};

void *operator new(size_t size)
{
    void *p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    liveHeapBytes += static_cast<long long>(HeapSize(GetProcessHeap(), 0, p));
    return p;
}

void operator delete(void *p) noexcept
{
    if (!p)
        return;
    liveHeapBytes -= static_cast<long long>(HeapSize(GetProcessHeap(), 0, p));
    HeapFree(GetProcessHeap(), 0, p);
}

void operator delete(void *p, size_t) noexcept
{
    operator delete(p);
}

namespace
{

using namespace BenchSupport;

constexpr int Rounds = 11;
constexpr int MemoryRounds = 4;
constexpr int PanesPerBatch = 8;
constexpr int StallRounds = 3;
const wchar_t Share[] = L"\\\\nohost\\share";

// --- the heartbeat: a 10 ms timer on the main thread and the largest gap between its ticks

Clock::time_point lastBeat;
double largestGap = 0;
bool beating = false;

void CALLBACK Beat(HWND, UINT, UINT_PTR, DWORD)
{
    const Clock::time_point now = Clock::now();
    if (beating)
        largestGap = std::max(largestGap, Ms(lastBeat, now));
    lastBeat = now;
    beating = true;
}

// Follows a count while pumping and keeps when it last changed.
struct CountWatch
{
    int last = -1;
    Clock::time_point changed;
    void See(int count)
    {
        if (count != last)
        {
            last = count;
            changed = Clock::now();
        }
    }
};

// --- the bare host

// Lists a folder the way the panes are timed: until the count held still for 200 ms.
class BareHost : public BenchSupport::BareBrowserHost
{
  public:
    using BareBrowserHost::BareBrowserHost;
    // Browses and pumps until the navigation completed and the count held still for 200 ms;
    // answers when the count last changed (the listing was complete then).
    Clock::time_point Browse(PCIDLIST_ABSOLUTE folder, int &items)
    {
        StartBrowse(folder);
        CountWatch watch;
        watch.changed = Clock::now();
        PumpUntil([&] {
            watch.See(Count());
            return Completed() && watch.last > 0 && Ms(watch.changed, Clock::now()) > 200;
        });
        items = watch.last;
        return watch.changed;
    }
};

// --- the pane as the program opens it: a tab of a tab set

void FillPool()
{
    for (int i = 0; i < 10 && ZivuvuruPool.size() < ZivuvuruPoolSize; ++i)
        PreloadWorkspaces();
    // The spare panes' windows settle before anything is timed.
    PumpFor(50);
}

struct PaneTiming
{
    double populated = 0; // request to the pane's populated state
    double listed = 0;    // request to the last change of the pane's count
    double created = 0;   // request to the return of the opening call
    int items = 0;
};

PaneTiming OpenPane(const std::wstring &path, bool pooled)
{
    if (pooled)
        FillPool();
    else
        ClearZivuvuruPool();
    PaneHost host(820, 640);
    PumpFor(20);
    PaneTiming t;
    const Clock::time_point start = Clock::now();
    TZivuvuruInstance *pane = host.Open(path);
    t.created = Ms(start, Clock::now());
    if (!pane)
        return t;
    CountWatch watch;
    watch.changed = start;
    PumpUntil([&] {
        if (pane->View())
            watch.See(pane->View()->ItemCount());
        return PaneTestAccess::IsPopulated(pane);
    });
    t.populated = Ms(start, Clock::now());
    t.listed = Ms(start, watch.changed);
    t.items = pane->View() ? pane->View()->ItemCount() : 0;
    return t;
}

struct BareTiming
{
    double listed = 0;
    int items = 0;
};

// made: the host exists before the request (as a spare pane does); else it is made on request.
BareTiming OpenBare(PCIDLIST_ABSOLUTE folder, bool made)
{
    BareTiming t;
    std::unique_ptr<BareHost> host;
    Clock::time_point start;
    if (made)
    {
        host = std::make_unique<BareHost>();
        PumpFor(20);
        start = Clock::now();
    }
    else
    {
        PumpFor(20);
        start = Clock::now();
        host = std::make_unique<BareHost>();
    }
    t.listed = Ms(start, host->Browse(folder, t.items));
    return t;
}

// Wine leaves PrivateUsage at 0 and counts the process's commit in PagefileUsage, which Windows
// reports the same as PrivateUsage.
bool privateUsageCounted = true;

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc), sizeof(pmc));
    privateUsageCounted = pmc.PrivateUsage != 0;
    return privateUsageCounted ? pmc.PrivateUsage : pmc.PagefileUsage;
}

BOOL CALLBACK CountWindow(HWND, LPARAM param)
{
    ++*reinterpret_cast<size_t *>(param);
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND wnd, LPARAM param)
{
    reinterpret_cast<std::vector<HWND> *>(param)->push_back(wnd);
    return TRUE;
}

// Every window of this thread, the top-level ones and all their children.
size_t ThreadWindowCount()
{
    std::vector<HWND> tops;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&tops));
    size_t count = tops.size();
    for (HWND top : tops)
        EnumChildWindows(top, CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The windows each instance of the last batch added, and the C++ heap bytes each pane holds.
std::vector<double> paneWindows, bareWindows, paneHeap;

// Adds PanesPerBatch panes to the host, each listing path, and answers the private bytes each added.
double AddPanes(PaneHost &host, const std::wstring &path)
{
    PumpFor(100);
    const size_t windowsBefore = ThreadWindowCount();
    const long long heapBefore = liveHeapBytes;
    const SIZE_T before = PrivateBytes();
    for (int i = 0; i < PanesPerBatch; ++i)
    {
        TZivuvuruInstance *pane = host.Open(path);
        PumpUntil([&] { return pane && PaneTestAccess::IsPopulated(pane); });
    }
    PumpFor(100);
    paneWindows.push_back((static_cast<double>(ThreadWindowCount()) - static_cast<double>(windowsBefore)) /
                          PanesPerBatch);
    paneHeap.push_back(static_cast<double>(liveHeapBytes - heapBefore) / PanesPerBatch);
    return (static_cast<double>(PrivateBytes()) - static_cast<double>(before)) / PanesPerBatch;
}

double AddBares(std::vector<std::unique_ptr<BareHost>> &hosts, HWND parent, PCIDLIST_ABSOLUTE folder)
{
    PumpFor(100);
    const size_t windowsBefore = ThreadWindowCount();
    const SIZE_T before = PrivateBytes();
    for (int i = 0; i < PanesPerBatch; ++i)
    {
        hosts.push_back(std::make_unique<BareHost>(parent));
        int items = 0;
        hosts.back()->Browse(folder, items);
    }
    PumpFor(100);
    bareWindows.push_back((static_cast<double>(ThreadWindowCount()) - static_cast<double>(windowsBefore)) /
                          PanesPerBatch);
    return (static_cast<double>(PrivateBytes()) - static_cast<double>(before)) / PanesPerBatch;
}

// A probe that takes its time and then finds nothing.
class SlowReachability : public IPathReachability
{
  public:
    explicit SlowReachability(DWORD ms) : ms_(ms)
    {
    }
    bool IsReachable(const std::wstring &) override
    {
        Sleep(ms_);
        return false;
    }

  private:
    DWORD ms_;
};

struct StallTiming
{
    double gap = 0;   // the largest gap between heartbeats, from just before the request on
    double shown = 0; // request to the end state
    double call = 0;  // the opening call itself
};

// Runs open with the heartbeat going, then pumps until done holds and a little after.
StallTiming WithHeartbeat(const std::function<void()> &open, const std::function<bool()> &done)
{
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, Beat);
    beating = false;
    PumpFor(100);
    largestGap = 0;
    StallTiming t;
    const Clock::time_point start = Clock::now();
    open();
    t.call = Ms(start, Clock::now());
    PumpUntil(done, 15000);
    t.shown = Ms(start, Clock::now());
    PumpFor(300);
    t.gap = largestGap;
    KillTimer(nullptr, timer);
    return t;
}

// A pooled pane opens path as a new tab, until it is populated or shows the unavailable-path page.
StallTiming OpenPaneBeating(const std::wstring &path)
{
    FillPool();
    PaneHost host(820, 640);
    PumpFor(50);
    TZivuvuruInstance *pane = nullptr;
    return WithHeartbeat(
        [&] { pane = host.Open(path); },
        [&] { return !pane || pane->ViewMode() == emNonConnected || PaneTestAccess::IsPopulated(pane); });
}

// A bare host is made and lists the folder (its call pumps until the listing settled).
StallTiming OpenBareBeating(PCIDLIST_ABSOLUTE folder)
{
    std::unique_ptr<BareHost> host;
    PumpFor(20);
    return WithHeartbeat(
        [&] {
            host = std::make_unique<BareHost>();
            int items = 0;
            host->Browse(folder, items);
        },
        [] { return true; });
}

double IdleGap()
{
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, Beat);
    beating = false;
    PumpFor(100);
    largestGap = 0;
    PumpFor(1000);
    KillTimer(nullptr, timer);
    return largestGap;
}

} // namespace

int main(int argc, char **argv)
{
    StartBenchProgram();

    const std::wstring folder = RunFolder(L"qz-pane-bench");
    KeepProgramDataIn(folder);

    wchar_t windowsDir[MAX_PATH];
    GetWindowsDirectoryW(windowsDir, MAX_PATH);
    const std::wstring windows = windowsDir;
    Shl::Pidl windowsPidl;
    if (FAILED(SHParseDisplayName(windowsDir, nullptr, windowsPidl.Put(), 0, nullptr)))
    {
        std::printf("cannot name %ls\n", windowsDir);
        return 1;
    }
    {
        BareHost probe;
        if (!probe.Valid())
        {
            std::printf("no explorer browser\n");
            return 1;
        }
    }

    const bool stallOnly = argc > 1 && std::string(argv[1]) == "--stall";
    // --memory runs only the memory rounds.
    const bool memoryOnly = argc > 1 && std::string(argv[1]) == "--memory";
    int rc = 0;
    {
        // --stall runs only the stall rounds, which take a minute instead of several.
        if (!stallOnly)
        {
            // Memory first, before the timed rounds free instances whose memory later ones would reuse.
            // Every instance stays until all are counted: memory freed by one would be taken again by the
            // next without growing the process. One of each first, uncounted, loads what both need.
            std::vector<double> barePer, panePer;
            {
                ClearZivuvuruPool();
                PaneHost paneHost(820, 640);
                // The bare instances are children of one window, as the panes are of one form: a window
                // of its own would count its drawing surface too.
                BareHost bareParent;
                std::vector<std::unique_ptr<BareHost>> bareHosts;
                bareHosts.push_back(std::make_unique<BareHost>(bareParent.Window()));
                int ignored = 0;
                bareHosts.back()->Browse(windowsPidl.Get(), ignored);
                TZivuvuruInstance *first = paneHost.Open(windows);
                PumpUntil([&] { return first && PaneTestAccess::IsPopulated(first); });
                for (int r = 0; r < MemoryRounds; ++r)
                    if (r % 2 == 0)
                    {
                        barePer.push_back(AddBares(bareHosts, bareParent.Window(), windowsPidl.Get()));
                        panePer.push_back(AddPanes(paneHost, windows));
                    }
                    else
                    {
                        panePer.push_back(AddPanes(paneHost, windows));
                        barePer.push_back(AddBares(bareHosts, bareParent.Window(), windowsPidl.Get()));
                    }
            }

            if (!memoryOnly)
            {
                // One untimed opening each first: the folder is in the caches and the code is loaded.
                OpenBare(windowsPidl.Get(), false);
                OpenPane(windows, true);
                OpenPane(windows, false);

                std::vector<double> bareNew, bareMade, pooled, fresh, pooledListed, freshListed, pooledCall, freshCall;
                int bareItems = 0, pooledItems = 0, freshItems = 0;
                for (int r = 0; r < Rounds; ++r)
                    for (int k = 0; k < 4; ++k)
                        switch ((r + k) % 4)
                        {
                        case 0: {
                            BareTiming t = OpenBare(windowsPidl.Get(), false);
                            bareNew.push_back(t.listed);
                            bareItems = t.items;
                            break;
                        }
                        case 1: {
                            BareTiming t = OpenBare(windowsPidl.Get(), true);
                            bareMade.push_back(t.listed);
                            break;
                        }
                        case 2: {
                            PaneTiming t = OpenPane(windows, true);
                            pooled.push_back(t.populated);
                            pooledListed.push_back(t.listed);
                            pooledCall.push_back(t.created);
                            pooledItems = t.items;
                            break;
                        }
                        default: {
                            PaneTiming t = OpenPane(windows, false);
                            fresh.push_back(t.populated);
                            freshListed.push_back(t.listed);
                            freshCall.push_back(t.created);
                            freshItems = t.items;
                            break;
                        }
                        }

                std::printf("1. request -> complete listing of %ls, %d rounds (medians)\n", windowsDir, Rounds);
                std::printf("   bare host, made on request      : %8.1f ms, %d items\n", Median(bareNew), bareItems);
                std::printf("   bare host, made beforehand      : %8.1f ms\n", Median(bareMade));
                std::printf(
                    "   pane from the pool, populated   : %8.1f ms, %d items (listed at %.1f ms, call %.1f ms)\n",
                    Median(pooled), pooledItems, Median(pooledListed), Median(pooledCall));
                std::printf(
                    "   new pane (no pool), populated   : %8.1f ms, %d items (listed at %.1f ms, call %.1f ms)\n",
                    Median(fresh), freshItems, Median(freshListed), Median(freshCall));
                std::printf("   ratio pooled pane / bare (new)  : %8.2f (goal <= 1.2)\n",
                            Ratio(Median(pooled), Median(bareNew)));
                std::printf("   ratio pooled pane / bare (made) : %8.2f\n", Ratio(Median(pooled), Median(bareMade)));
                std::printf("   ratio new pane / bare (new)     : %8.2f\n", Ratio(Median(fresh), Median(bareNew)));
                if (pooledItems != bareItems || freshItems != bareItems)
                {
                    std::printf("   MISMATCH: the hosts list different items\n");
                    rc = 1;
                }
            }

            std::printf("2. private bytes (%s) per extra instance on %ls, %d per batch, %d rounds (medians)\n",
                        privateUsageCounted ? "PrivateUsage" : "PagefileUsage, PrivateUsage reads 0", windowsDir,
                        PanesPerBatch, MemoryRounds);
            std::printf("   bare browser host               : %8.0f KB\n", Median(barePer) / 1024);
            std::printf("   pane (tab of a tab set)         : %8.0f KB\n", Median(panePer) / 1024);
            std::printf("   ratio pane / bare               : %8.2f (goal <= 1.2)\n",
                        Ratio(Median(panePer), Median(barePer)));
            std::printf("   of which our C++ objects        : %8.0f KB\n", Median(paneHeap) / 1024);
            std::printf("   windows per bare browser host   : %8.1f\n", Median(bareWindows));
            std::printf("   windows per pane                : %8.1f (%.1f beyond the bare host's; goal <= 10)\n",
                        Median(paneWindows), Median(paneWindows) - Median(bareWindows));
        }

        if (memoryOnly)
        {
            ClearZivuvuruPool();
            PumpFor(100);
            XLog::CloseAllLogs();
            LoggerTesting::WaitForThreadEnd(10000);
            BenchSupport::RemoveFolder(folder);
            OleUninitialize();
            return rc;
        }
        const double idle = IdleGap();
        std::vector<double> realGap, realShown, realCall, slowGap, slowShown, slowCall, paneGap, bareGap;
        SlowReachability slow(5000);
        const int stallRounds = stallOnly ? 7 : StallRounds;
        if (stallOnly)
        {
            // The code the rounds run is loaded and the folder is in the caches, as after the other parts.
            OpenPaneBeating(windows);
            OpenPaneBeating(Share);
        }
        for (int r = 0; r < stallRounds; ++r)
        {
            SetPathReachability(nullptr);
            StallTiming t = OpenPaneBeating(Share);
            realGap.push_back(t.gap);
            realShown.push_back(t.shown);
            realCall.push_back(t.call);
            SetPathReachability(&slow);
            t = OpenPaneBeating(Share);
            slowGap.push_back(t.gap);
            slowShown.push_back(t.shown);
            slowCall.push_back(t.call);
            SetPathReachability(nullptr);
            paneGap.push_back(OpenPaneBeating(windows).gap);
            bareGap.push_back(OpenBareBeating(windowsPidl.Get()).gap);
        }
        std::printf("3. longest main-thread stall (10 ms heartbeat) opening %ls, %d rounds (medians)\n", Share,
                    stallRounds);
        std::printf("   idle, no pane opening           : %8.1f ms\n", idle);
        std::printf("   real probe                      : %8.1f ms (page at %.0f ms, call %.1f ms)\n", Median(realGap),
                    Median(realShown), Median(realCall));
        std::printf("   probe faked to take 5 s         : %8.1f ms (page at %.0f ms, call %.1f ms)\n", Median(slowGap),
                    Median(slowShown), Median(slowCall));
        std::printf("   for context, pooled pane on %ls : %8.1f ms\n", windowsDir, Median(paneGap));
        std::printf("   for context, bare host made and listing it: %8.1f ms\n", Median(bareGap));
        std::printf("   worst round on the share        : %8.1f ms real probe, %.1f ms 5 s probe (goal <= 50)\n",
                    *std::max_element(realGap.begin(), realGap.end()),
                    *std::max_element(slowGap.begin(), slowGap.end()));
        // The last slow probe's worker ends before its fake goes.
        PumpFor(5200);
        SetPathReachability(nullptr);
        ClearZivuvuruPool();
        PumpFor(100);
    }

    XLog::CloseAllLogs();
    LoggerTesting::WaitForThreadEnd(10000);
    BenchSupport::RemoveFolder(folder);
    OleUninitialize();
    return rc;
}
