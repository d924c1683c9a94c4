// A start of the program on the Windows folder until that folder is listed, against the bare host
// (bench/bare/BareBrowserHost.cpp) started the same way, side by side in one run. Each round starts
// the process with the folder on its command line and times it until a shown list of the process
// holds as many items as that program's list settled on in an untimed first start; then the process
// is ended and gone before the next start. Ours keeps its data in a folder of this run (the one-time
// hints off), the same folder every round, as a user's starts find theirs. The rounds alternate which
// program goes first; the medians count. A second build of the program (another tree's, say the one
// before a change) can be timed in the same rounds, so that before and after stand side by side.
// Run under WINEDEBUG=+server, bench/cold-start-requests.sh counts the wineserver requests of each
// timed start (see Mark).
//
//   ColdStartBench.exe [rounds] [other QuorvelleZivuvuru.exe]   (default 7 rounds)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"

namespace
{

using namespace BenchSupport;
using namespace ProgramProcess;

// A named event made and closed at once: under WINEDEBUG=+server the wineserver's trace shows the
// name, so the requests of a start can be counted between its two marks ("QzMarkStart-<process id>"
// when the process exists, "QzMarkListed-<process id>" when its list was seen full).
void Mark(const wchar_t *what, DWORD processId)
{
    const std::wstring name = std::wstring(what) + std::to_wstring(processId);
    if (HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name.c_str()))
        CloseHandle(event);
}

// One start of the program file until a shown list holds items (at least 1 while items is 0, and then
// the settled count); answers the time, or a negative one on failure.
double Start(const std::wstring &file, bool ours, const std::wstring &folder, int &items)
{
    const Clock::time_point start = Clock::now();
    Started program(file, L"\"" + folder + L"\"", ours);
    Mark(L"QzMarkStart-", program.Id());
    HWND list = nullptr;
    if (items == 0)
    {
        items = SettledCount(program.Id(), list);
        return items > 0 ? 0 : -1;
    }
    Clock::time_point listed;
    if (!WaitListed(program.Id(), items, nullptr, listed, list, 60000))
        return -1;
    Mark(L"QzMarkListed-", program.Id());
    return Ms(start, listed);
}

struct Contender
{
    Contender(const char *name, std::wstring file, bool ours) : name(name), file(std::move(file)), ours(ours)
    {
    }
    const char *name;
    std::wstring file;
    bool ours;
    int items = 0;
    std::vector<double> times;
};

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
    std::vector<Contender> contenders{Contender{"ours", ProgramFile(), true}, Contender{"bare", BareFile(), false}};
    if (argc > 2)
        contenders.emplace_back("other", std::wstring(argv[2], argv[2] + strlen(argv[2])), true);
    int rc = 0;
    {
        DataFolderScope data(folder + L"data\\");
        for (Contender &c : contenders)
            if (Start(c.file, c.ours, windowsDir, c.items) < 0)
            {
                std::printf("%s: a first start did not list %ls\n", c.name, windowsDir);
                rc = 1;
            }
        const size_t n = contenders.size();
        for (int r = 0; r < rounds && rc == 0; ++r)
            for (size_t k = 0; k < n && rc == 0; ++k)
            {
                Contender &c = contenders[(r + k) % n];
                const double ms = Start(c.file, c.ours, windowsDir, c.items);
                if (ms < 0)
                {
                    std::printf("%s: round %d did not list the folder\n", c.name, r + 1);
                    rc = 1;
                }
                c.times.push_back(ms);
            }
        if (rc == 0)
        {
            const double bare = Median(contenders[1].times);
            std::printf("cold start -> %ls listed, %d rounds (medians; each round's times in brackets)\n", windowsDir,
                        rounds);
            for (const Contender &c : contenders)
            {
                std::printf("   %-5s: %8.1f ms (%d items), ratio to bare %.2f (goal <= 1.3) [", c.name, Median(c.times),
                            c.items, Ratio(Median(c.times), bare));
                for (double t : c.times)
                    std::printf(" %.0f", t);
                std::printf(" ]\n");
            }
        }
    }
    XLog::SaveAllLogs(true);
    RemoveFolder(folder);
    return rc;
}
