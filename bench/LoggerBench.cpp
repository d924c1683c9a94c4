// Cost on the calling thread of XLog::Info and XLog::Error, against building an information line's
// text without the logger. The error report body is the programs' own, so the logger's thread writes
// full reports meanwhile.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Common/Logger.h"
#include "Common/XSystem.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"

namespace
{

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(freq.QuadPart);
}

size_t sink = 0;

// What XLog::Info formats on the caller's thread, without folding and queueing.
void PlainLoop(int from, int count)
{
    for (int i = from; i < from + count; ++i)
    {
        std::wstring params = std::to_wstring(i);
        std::wstring line = Rtl::Format(L"%s: %s PARAMS: %s", {L"", L"Bench line", params});
        std::wstring stamped = Rtl::Format(L"%s %s", {Rtl::TimeToStr(Rtl::Now()), line});
        sink += stamped.size();
    }
}

void InfoLoop(int from, int count)
{
    for (int i = from; i < from + count; ++i)
        XLog::Info(L"Bench line", std::to_wstring(i));
}

// Each line differs, so none is folded and each one queues its report.
void ErrorLoop(int from, int count)
{
    for (int i = from; i < from + count; ++i)
        XLog::Error(L"Bench.Error", L"Bench fail", std::to_wstring(i), ERROR_ACCESS_DENIED);
}

template <class F> double NsPerCall(F run, int round, int perRound)
{
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    run(round * perRound, perRound);
    QueryPerformanceCounter(&b);
    return Seconds(a, b) * 1e9 / perRound;
}

void RemoveFolder(const std::wstring &folder)
{
    for (const wchar_t *name :
         {L"zivuvuru.log", L"zivuvuru_error.log", L"zivuvuru_prev.log", L"zivuvuru_error_prev.log"})
        DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace

int main()
{
    Rtl::InitMainThread();
    SetErrorReportBody([] { return XSystem::GetSystemInfo(true); });
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring folder = std::wstring(tmp) + L"qz-logger-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    StartLogger(folder);

    constexpr int rounds = 5, perRound = 20000;
    // Warm-up of every path (locale data, system message texts, allocator, the report body).
    PlainLoop(0, perRound);
    InfoLoop(0, perRound);
    ErrorLoop(0, perRound);
    // Best of several alternating rounds, in nanoseconds per call.
    double plain = 1e30, info = 1e30, error = 1e30;
    // How often the logger's thread goes to sleep while only information lines come: once per batch
    // it moves, not once per line.
    uint64_t infoWakes = 0;
    for (int r = 1; r <= rounds; ++r)
    {
        plain = std::min(plain, NsPerCall(PlainLoop, r, perRound));
        const uint64_t waits = LoggerTesting::WaitCount();
        info = std::min(info, NsPerCall(InfoLoop, r, perRound));
        infoWakes += LoggerTesting::WaitCount() - waits;
        error = std::min(error, NsPerCall(ErrorLoop, r, perRound));
    }

    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    XLog::CloseAllLogs();
    QueryPerformanceCounter(&b);
    LoggerTesting::WaitForThreadEnd(10000);
    RemoveFolder(folder);

    std::printf("calls per round: %d, rounds: %d (best round taken)\n", perRound, rounds);
    std::printf("plain formatting: %.0f ns per call\n", plain);
    std::printf("XLog::Info:       %.0f ns per call (%.2f x plain)\n", info, info / plain);
    std::printf("logger thread wakes during the Info rounds: %llu for %d lines\n",
                static_cast<unsigned long long>(infoWakes), rounds * perRound);
    std::printf("XLog::Error:      %.0f ns per call\n", error);
    std::printf("Error / Info:     %.2f\n", error / info);
    std::printf("closing (the reports still queued): %.0f ms\n", Seconds(a, b) * 1e3);
    return sink == 0 ? 1 : 0;
}
