// A start of the program on the Windows folder until that folder is listed, against the bare host
// (bench/bare/BareBrowserHost.cpp) started the same way, side by side in one run. Each round starts
// the process with the folder on its command line and times it until a shown list of the process
// holds as many items as that program's list settled on in an untimed first start; then the process
// is ended and gone before the next start. Ours keeps its data in a folder of this run (the one-time
// hints off), the same folder every round, as a user's starts find theirs. The rounds alternate which
// program goes first; the medians count.
//
//   ColdStartBench.exe [rounds]   (default 7)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"

namespace
{

using namespace BenchSupport;
using namespace ProgramProcess;

// One start until a shown list holds items (at least 1 while items is 0, and then the settled count);
// answers the time, or a negative one on failure.
double Start(bool ours, const std::wstring &folder, int &items)
{
    const Clock::time_point start = Clock::now();
    Started program(ours ? ProgramFile() : BareFile(), L"\"" + folder + L"\"", ours);
    HWND list = nullptr;
    if (items == 0)
    {
        items = SettledCount(program.Id(), list);
        return items > 0 ? 0 : -1;
    }
    Clock::time_point listed;
    if (!WaitListed(program.Id(), items, nullptr, listed, list, 60000))
        return -1;
    return Ms(start, listed);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    StartBenchProgram();
    const std::wstring folder = RunFolder(L"qz-cold-start-bench");
    KeepProgramDataIn(folder);
    if (ReadHandleMapping(ZivuvuruMappingName))
    {
        std::printf("the program runs already: end it first\n");
        return 1;
    }
    wchar_t windowsDir[MAX_PATH];
    GetWindowsDirectoryW(windowsDir, MAX_PATH);
    int rc = 0;
    {
        DataFolderScope data(folder + L"data\\");
        int oursItems = 0, bareItems = 0;
        if (Start(true, windowsDir, oursItems) < 0 || Start(false, windowsDir, bareItems) < 0)
        {
            std::printf("a first start did not list %ls\n", windowsDir);
            rc = 1;
        }
        std::vector<double> ours, bare;
        for (int r = 0; r < rounds && rc == 0; ++r)
            for (int k = 0; k < 2; ++k)
            {
                const bool isOurs = (r + k) % 2 == 0;
                const double ms = Start(isOurs, windowsDir, isOurs ? oursItems : bareItems);
                if (ms < 0)
                {
                    std::printf("%s: round %d did not list the folder\n", isOurs ? "ours" : "bare", r + 1);
                    rc = 1;
                    break;
                }
                (isOurs ? ours : bare).push_back(ms);
            }
        if (rc == 0)
        {
            std::printf("cold start -> %ls listed, %d rounds (medians)\n", windowsDir, rounds);
            std::printf("   ours : %8.1f ms (%d items)\n", Median(ours), oursItems);
            std::printf("   bare : %8.1f ms (%d items)\n", Median(bare), bareItems);
            std::printf("   ratio: %8.2f (goal <= 1.3)\n", Ratio(Median(ours), Median(bare)));
        }
    }
    XLog::SaveAllLogs(true);
    RemoveFolder(folder);
    return rc;
}
