// What a pane's copy costs against the bare shell call, side by side in one run: 100 small files go
// from folder A into folder B, (1) from a pane showing A with everything selected into a pane showing
// B (the worker, the engine and the report back to the pane, while the main thread keeps pumping),
// and (2) through one SHFileOperationW on the main thread. During (1) a ping message is kept in the
// main thread every 2 ms and the longest wait before one was handled is kept. The rounds interleave,
// B is emptied between rounds and the medians count. QZ_BENCH_DETAIL=1 adds where the time of (1)
// goes. The folders, settings and logs live in folders under the temporary folder.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Shell/FileOperation.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "bench/BenchSupport.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using BenchSupport::Clock;
using BenchSupport::KeepProgramDataIn;
using BenchSupport::Median;
using BenchSupport::Ms;
using BenchSupport::PaneHost;
using BenchSupport::Ratio;
using BenchSupport::RunFolder;
using BenchSupport::StartBenchProgram;

constexpr int Rounds = 9;
constexpr int Files = 100;
constexpr size_t FileBytes = 4096;

// Progress on stderr, so a run that hangs shows where.
void Step(const char *what)
{
    std::fprintf(stderr, "[FileOpBench] %s\n", what);
    std::fflush(stderr);
}

// --- the ping: timestamped messages to the main thread

constexpr UINT PingMessage = WM_APP + 77;
HWND pingWindow = nullptr;
Clock::time_point lastPingHandled;
double largestWait = 0; // posted to handled
double largestGap = 0;  // between two handled pings: covers a stall that began after a ping was taken
bool pinging = false;

LRESULT CALLBACK PingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PingMessage)
    {
        const Clock::time_point now = Clock::now();
        if (pinging)
        {
            const Clock::time_point posted{Clock::duration(static_cast<Clock::rep>(lParam))};
            largestWait = std::max(largestWait, Ms(posted, now));
            largestGap = std::max(largestGap, Ms(lastPingHandled, now));
        }
        lastPingHandled = now;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void MakePingWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FileOpBenchPing";
    RegisterClassW(&wc);
    pingWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// A thread posts a ping every 2 ms carrying its time; the handler keeps the longest wait. Posted from
// outside, the pings keep coming however long the main thread stays in one loop.
std::atomic<bool> pingerRuns{false};
std::thread pinger;

void StartPinging()
{
    largestWait = 0;
    largestGap = 0;
    lastPingHandled = Clock::now();
    pinging = true;
    pingerRuns = true;
    pinger = std::thread([] {
        while (pingerRuns)
        {
            PostMessageW(pingWindow, PingMessage, 0, static_cast<LPARAM>(Clock::now().time_since_epoch().count()));
            Sleep(2);
        }
    });
}

void StopPinging()
{
    pingerRuns = false;
    if (pinger.joinable())
        pinger.join();
    pinging = false;
}

// One turn of the main thread's loop, as BenchSupport::PumpOnce.
void PumpOnce()
{
    Rtl::CheckSynchronize();
    Ui::Application().ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
}

bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (Clock::now() >= giveUp)
            return false;
        PumpOnce();
    }
    return true;
}

void PumpFor(double ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000));
    while (Clock::now() < end)
        PumpOnce();
}

// --- the detail: an engine around the real one that notes when its run starts and ends

bool detail = false;
Clock::time_point runStarted, runEnded, runFinished;
bool usedFallback = false;

class TimedProgress : public Shl::IFileOpProgress
{
  public:
    explicit TimedProgress(Shl::IFileOpProgress &inner) : inner_(inner)
    {
    }
    void Started() override
    {
        inner_.Started();
    }
    void ItemCreated(IShellItem *folder, IShellItem *item, const std::wstring &name) override
    {
        inner_.ItemCreated(folder, item, name);
    }
    void ItemDeleted(IShellItem *item) override
    {
        inner_.ItemDeleted(item);
    }
    void Finished(bool aborted, bool abortKnown) override
    {
        runFinished = Clock::now();
        inner_.Finished(aborted, abortKnown);
    }

  private:
    Shl::IFileOpProgress &inner_;
};

class TimedEngine : public Shl::IFileOpEngine
{
  public:
    Shl::FileOpResult Run(const Shl::FileOpRequest &request, Shl::IFileOpProgress &progress) override
    {
        runStarted = Clock::now();
        TimedProgress timed(progress);
        Shl::FileOpResult result = Shl::NewFileOpEngine()->Run(request, timed);
        runEnded = Clock::now();
        usedFallback = result.usedFallback;
        return result;
    }
};

// --- the folders

std::wstring Join(const std::wstring &folder, const std::wstring &name)
{
    return folder + name;
}

std::wstring FileName(int i)
{
    return L"f" + std::to_wstring(1000 + i) + L".dat";
}

void WriteFiles(const std::wstring &folder)
{
    const std::string bytes(FileBytes, 'x');
    for (int i = 0; i < Files; ++i)
    {
        HANDLE h = CreateFileW(Join(folder, FileName(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }
}

// The copies in folder that are complete.
int CompleteCopies(const std::wstring &folder)
{
    int n = 0;
    for (int i = 0; i < Files; ++i)
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(Join(folder, FileName(i)).c_str(), GetFileExInfoStandard, &data) &&
            data.nFileSizeLow == FileBytes)
            ++n;
    }
    return n;
}

void EmptyFolder(const std::wstring &folder)
{
    for (int i = 0; i < Files; ++i)
        DeleteFileW(Join(folder, FileName(i)).c_str());
}

// Empties B and waits until the pane showing it lists nothing and has been quiet for a while.
void Settle(const std::wstring &b, TZivuvuruInstance *paneB)
{
    EmptyFolder(b);
    PumpFor(100);
    // The view may keep rows of files deleted behind its back: a refresh drops them.
    if (paneB->View()->ItemCount() != 0)
        paneB->View()->Refresh(Shl::TRefreshLevel::rfSmart);
    PumpUntil([&] { return paneB->View()->ItemCount() == 0; }, 5000);
    PumpFor(200);
}

struct OurTiming
{
    double delivered = 0; // call to the report delivered to the destination pane
    double call = 0;      // the call itself
    double listed = 0;    // call to the destination pane listing every copy
    double wait = 0;      // longest ping wait meanwhile
    double gap = 0;       // longest gap between handled pings meanwhile
    double toRun = 0;     // call to the engine's start (detail)
    double run = 0;       // the engine's run (detail)
    double finishToEnd = 0;
    double toDelivered = 0; // engine's end to the report delivered (detail)
    int copies = 0;
};

OurTiming CopyThroughPanes(TZivuvuruInstance *paneA, TZivuvuruInstance *paneB, const std::wstring &b)
{
    paneA->View()->SelectAll();
    PumpFor(50);
    OurTiming t;
    StartPinging();
    const Clock::time_point start = Clock::now();
    const bool taken = ZivuvuruFileOps::FileOperation(paneB, paneA->View(), paneB->View(), 0, otCopy);
    if (!taken)
        Step("copy refused");
    t.call = Ms(start, Clock::now());
    Clock::time_point listedAt{};
    PumpUntil([&] {
        if (listedAt == Clock::time_point{} && paneB->View()->ItemCount() == Files)
            listedAt = Clock::now();
        return !taken || ZivuvuruFileOps::RunningFileOperations() == 0;
    });
    const Clock::time_point delivered = Clock::now();
    t.delivered = Ms(start, delivered);
    // The pane may still be adding the last rows: the listing is followed a little longer, unpinged.
    StopPinging();
    t.wait = largestWait;
    t.gap = largestGap;
    PumpUntil([&] { return paneB->View()->ItemCount() == Files; }, 10000);
    if (listedAt == Clock::time_point{})
        listedAt = Clock::now();
    t.listed = Ms(start, listedAt);
    t.copies = CompleteCopies(b);
    if (detail)
    {
        t.toRun = Ms(start, runStarted);
        t.run = Ms(runStarted, runEnded);
        t.finishToEnd = Ms(runFinished, runEnded);
        t.toDelivered = Ms(runEnded, delivered);
    }
    return t;
}

// The same copy as one shell call on the main thread, with the flags our fallback passes; the target
// is empty, so no confirmation is skipped that would otherwise have been asked.
double CopyBare(const std::wstring &a, const std::wstring &b, int &copies, bool onWorker = false)
{
    std::wstring from;
    for (int i = 0; i < Files; ++i)
    {
        from += Join(a, FileName(i));
        from.push_back(L'\0');
    }
    from.push_back(L'\0');
    std::wstring to = b;
    to.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags =
        static_cast<FILEOP_FLAGS>(Shl::ShellCallCopyMoveFlags(Shl::FileOpKind::Copy, false) | FOF_NOCONFIRMATION);
    const Clock::time_point start = Clock::now();
    if (onWorker)
    {
        // For the detail: the same call on a thread of its own while the main thread pumps.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            SHFileOperationW(&op);
            CoUninitialize();
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        worker.join();
    }
    else
        SHFileOperationW(&op);
    const double ms = Ms(start, Clock::now());
    if (op.hNameMappings)
        SHFreeNameMappings(op.hNameMappings);
    copies = CompleteCopies(b);
    return ms;
}

// The longest ping wait and gap with nothing going on, as the floor of the figures above.
void IdlePing(double &wait, double &gap)
{
    StartPinging();
    PumpFor(1000);
    StopPinging();
    wait = largestWait;
    gap = largestGap;
}

std::wstring BenchFolder()
{
    return RunFolder(L"qz-fileop-files");
}

} // namespace

int main()
{
    StartBenchProgram();
    const char *detailEnv = std::getenv("QZ_BENCH_DETAIL");
    detail = detailEnv && detailEnv[0] == '1';

    const std::wstring config = RunFolder(L"qz-fileop-bench");
    KeepProgramDataIn(config);
    MakePingWindow();
    if (detail)
        FileOperationTesting::SetEngineFactory([] { return std::make_unique<TimedEngine>(); });

    const std::wstring root = BenchFolder();
    const std::wstring a = root + L"A\\";
    const std::wstring b = root + L"B\\";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(a.c_str(), nullptr);
    CreateDirectoryW(b.c_str(), nullptr);
    WriteFiles(a);

    int rc = 0;
    {
        PaneHost hostA(700, 500);
        PaneHost hostB(700, 500);
        TZivuvuruInstance *paneA = hostA.Open(a);
        TZivuvuruInstance *paneB = hostB.Open(b);
        if (!paneA || !paneB || !paneA->View() || !paneB->View())
        {
            std::printf("no panes\n");
            return 1;
        }
        PumpUntil([&] { return PaneTestAccess::IsPopulated(paneA) && paneA->View()->ItemCount() == Files; }, 20000);
        PumpUntil([&] { return PaneTestAccess::IsPopulated(paneB); }, 20000);
        if (paneA->View()->ItemCount() != Files)
        {
            std::printf("pane A lists %d items, not %d\n", paneA->View()->ItemCount(), Files);
            return 1;
        }

        Step("panes listed");
        const Clock::time_point begun = Clock::now();
        // One untimed copy each first: the code is loaded and the files are in the caches.
        int copies = 0;
        CopyThroughPanes(paneA, paneB, b);
        Step("warm pane copy");
        Settle(b, paneB);
        CopyBare(a, b, copies);
        Step("warm bare copy");
        std::fprintf(stderr, "[FileOpBench] warm-up took %.0f ms, B lists %d\n", Ms(begun, Clock::now()),
                     paneB->View()->ItemCount());
        Settle(b, paneB);

        double idleWait = 0, idleGap = 0;
        IdlePing(idleWait, idleGap);

        std::vector<OurTiming> ours;
        std::vector<double> bare;
        int bareCopies = Files;
        for (int r = 0; r < Rounds; ++r)
            for (int k = 0; k < 2; ++k)
            {
                if ((r + k) % 2 == 0)
                    ours.push_back(CopyThroughPanes(paneA, paneB, b));
                else
                {
                    bare.push_back(CopyBare(a, b, copies));
                    bareCopies = std::min(bareCopies, copies);
                }
                Settle(b, paneB);
            }

        std::vector<double> bareWorker;
        if (detail)
            for (int r = 0; r < 3; ++r)
            {
                bareWorker.push_back(CopyBare(a, b, copies, true));
                Settle(b, paneB);
            }

        // And into a folder no pane shows, to tell the call's own cost off the main thread from the
        // view's handling of its change notices.
        std::vector<double> bareUnseen;
        const std::wstring c = root + L"C\\";
        if (detail)
        {
            CreateDirectoryW(c.c_str(), nullptr);
            for (int r = 0; r < 3; ++r)
            {
                bareUnseen.push_back(CopyBare(a, c, copies, true));
                EmptyFolder(c);
                PumpFor(200);
            }
        }

        const auto median = [&](double OurTiming::*field) {
            std::vector<double> v;
            for (const OurTiming &t : ours)
                v.push_back(t.*field);
            return Median(v);
        };
        const auto largest = [&](double OurTiming::*field) {
            double m = 0;
            for (const OurTiming &t : ours)
                m = std::max(m, t.*field);
            return m;
        };
        int ourCopies = Files;
        for (const OurTiming &t : ours)
            ourCopies = std::min(ourCopies, t.copies);

        std::printf("1. copying %d files of %u bytes from A into B, %d rounds each (medians)\n", Files,
                    static_cast<unsigned>(FileBytes), Rounds);
        std::printf("   pane A -> pane B, report delivered : %8.1f ms (call %.1f ms, B listed all at %.1f ms)\n",
                    median(&OurTiming::delivered), median(&OurTiming::call), median(&OurTiming::listed));
        std::printf("   bare SHFileOperationW, main thread : %8.1f ms\n", Median(bare));
        std::printf("   ratio pane / bare                  : %8.2f (goal <= 1.2)\n",
                    Ratio(median(&OurTiming::delivered), Median(bare)));
        std::printf("2. main thread during the pane's copy (a ping posted every 2 ms)\n");
        std::printf("   idle, 1 s                          : %8.1f ms wait, %.1f ms between pings\n", idleWait,
                    idleGap);
        std::printf("   longest ping wait, median round    : %8.1f ms (between pings %.1f ms)\n",
                    median(&OurTiming::wait), median(&OurTiming::gap));
        std::printf("   longest ping wait, worst round     : %8.1f ms (between pings %.1f ms) (goal <= 50)\n",
                    largest(&OurTiming::wait), largest(&OurTiming::gap));
        if (detail)
        {
            std::printf("3. where the pane's copy goes (medians)\n");
            std::printf(
                "   call -> engine run starts          : %8.1f ms (worker start, apartment, destination item)\n",
                median(&OurTiming::toRun));
            std::printf("   engine run                         : %8.1f ms (%s)\n", median(&OurTiming::run),
                        usedFallback ? "fell back to SHFileOperationW" : "file-operation object");
            std::printf("     of it, Finished (report) -> end  : %8.1f ms\n", median(&OurTiming::finishToEnd));
            std::printf("   engine end -> report delivered     : %8.1f ms\n", median(&OurTiming::toDelivered));
            std::printf("   bare SHFileOperationW on a thread  : %8.1f ms (main thread pumping, pane B showing B)\n",
                        Median(bareWorker));
            std::printf("   the same into a folder no pane shows: %7.1f ms\n", Median(bareUnseen));
        }
        if (ourCopies != Files || bareCopies != Files)
        {
            std::printf("   MISMATCH: a round copied %d (pane) / %d (bare) of %d files\n", ourCopies, bareCopies,
                        Files);
            rc = 1;
        }
        EmptyFolder(b);
        PumpFor(200);
    }

    FileOperationTesting::SetEngineFactory(nullptr);
    DestroyWindow(pingWindow);
    XLog::CloseAllLogs();
    LoggerTesting::WaitForThreadEnd(10000);
    BenchSupport::RemoveFolder(root);
    BenchSupport::RemoveFolder(config);
    OleUninitialize();
    return rc;
}
