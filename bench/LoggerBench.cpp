// Cost of XLog::Info on the calling thread, against building the same line text without the logger.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Common/Logger.h"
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

void LoggerLoop(int from, int count)
{
    for (int i = from; i < from + count; ++i)
        XLog::Info(L"Bench line", std::to_wstring(i));
}

// Best of several alternating rounds, in nanoseconds per call.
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
    for (const wchar_t *name : {L"zivuvuru.log", L"zivuvuru_error.log", L"zivuvuru_prev.log"})
        DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace

int main()
{
    Rtl::InitMainThread();
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring folder = std::wstring(tmp) + L"qz-logger-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    StartLogger(folder);

    constexpr int rounds = 5, perRound = 20000;
    PlainLoop(0, perRound); // warm-up of both paths (locale data, allocator)
    LoggerLoop(0, perRound);
    double plain = 1e30, logged = 1e30;
    for (int r = 1; r <= rounds; ++r)
    {
        plain = std::min(plain, NsPerCall(PlainLoop, r, perRound));
        logged = std::min(logged, NsPerCall(LoggerLoop, r, perRound));
    }

    XLog::CloseAllLogs();
    LoggerTesting::WaitForThreadEnd(10000);
    RemoveFolder(folder);

    std::printf("calls per round: %d, rounds: %d (best round taken)\n", perRound, rounds);
    std::printf("plain formatting: %.0f ns per call\n", plain);
    std::printf("XLog::Info:       %.0f ns per call\n", logged);
    std::printf("ratio:            %.2f\n", logged / plain);
    return sink == 0 ? 1 : 0;
}
