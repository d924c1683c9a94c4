// A workspace window split into 2x2, against the bare host split as often, side by side in one run.
// Ours: the built program is started as a process on a first folder (its data in a folder of this
// run, the one-time hints off); then three splits are asked of its workspace window the way the folder
// menu asks them (a status request naming the active cell, then a folder-button command: horizontal,
// vertical, horizontal), each on the next of four folders of 733 files: the first cell's folder goes
// below it, the lower cell's to its right, and the lower right cell's moves up for the last, so the
// four cells fill. The bare host (bench/bare/BareBrowserHost.cpp) is started the same way and gets
// three split requests for the same folders; each adds one more explorer browser to its window, which
// shows them in a 2x2 grid. Each split is timed from its request until the process shows one more list
// holding all 733 items, and the whole from the first request until the fourth list is full; a peer
// thread keeps a WM_NULL sent to the window the requests go to, and the longest it waited is the main
// thread's longest block. The rounds rotate which program goes first; the medians count. A second build
// of the program (another tree's, say the one before a change) can be timed in the same rounds.
//
//   SplitBench.exe [rounds] [other QuorvelleZivuvuru.exe]   (default 5 rounds)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/WorkspaceMessages.h"
#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"

namespace
{

using namespace BenchSupport;
using namespace ProgramProcess;

constexpr int Splits = 3;
constexpr int ItemsPerFolder = 733;
// The bare host's split request (see bench/bare/BareBrowserHost.cpp).
constexpr UINT BareSplitRequest = WM_APP + 3;
// The cells fill from the first one: below it, right of the lower one, and above the lower right one.
constexpr TFolderButton SplitButtons[Splits] = {fbHorizontal, fbVertical, fbHorizontal};

struct WorkspaceSearch
{
    DWORD id;
    HWND found;
};

BOOL CALLBACK FindWorkspace(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<WorkspaceSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[32];
    if (pid == s->id && IsWindowVisible(h) && GetClassNameW(h, cls, 32) && lstrcmpW(cls, L"TfrmWorkspace") == 0)
    {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// The shown workspace window of the process, as the folder menu finds it.
HWND ShownWorkspace(DWORD processId)
{
    WorkspaceSearch search{processId, nullptr};
    EnumWindows(&FindWorkspace, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Asks for one split on folder: of ours' workspace window as the folder menu asks it, of the bare host
// by its own request.
bool SendSplit(HWND target, bool ours, TFolderButton button, const std::wstring &folder)
{
    DWORD_PTR answer = 0;
    if (ours)
    {
        // The status request names the cell the command acts on: the active one. Its answer is an atom
        // of the sender's to delete.
        if (!SendMessageTimeoutW(target, WM_WORKSPACE_GET_STATUS, WorkspaceGuardFirst, 0, SMTO_NORMAL, 5000, &answer))
            return false;
        if (answer)
            GlobalDeleteAtom(static_cast<ATOM>(answer));
    }
    const ATOM atom = GlobalAddAtomW(folder.c_str());
    if (!atom)
        return false;
    answer = 0;
    const BOOL sent = ours ? SendMessageTimeoutW(target, WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | button, atom,
                                                 SMTO_NORMAL, 5000, &answer)
                           : SendMessageTimeoutW(target, BareSplitRequest, 0, atom, SMTO_NORMAL, 5000, &answer);
    // An acknowledged command owns the atom; a refused one leaves it to the sender.
    const bool taken = sent && (ours ? answer == WorkspaceGuardAck : answer != 0);
    if (!taken)
        GlobalDeleteAtom(atom);
    return taken;
}

// The shown lists of the process that hold at least items items.
int FullLists(DWORD processId, int items)
{
    int n = 0;
    for (HWND list : ShownLists(processId))
        n += ItemCount(list) >= items;
    return n;
}

bool WaitFullLists(DWORD processId, int count, Clock::time_point &at, int timeoutMs = 30000)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < giveUp)
    {
        if (FullLists(processId, ItemsPerFolder) >= count)
        {
            at = Clock::now();
            return true;
        }
        Sleep(2);
    }
    return false;
}

struct Side
{
    std::vector<double> splitMs, blockMs;
    double totalMs = 0;
    bool ok = false;
};

// Starts the program on the first folder and splits its window three times.
Side Run(const std::wstring &file, bool ours, const char *name, const std::vector<std::wstring> &folders)
{
    Side side;
    Started program(file, L"\"" + folders[0] + L"\"", ours);
    HWND list = nullptr;
    if (SettledCount(program.Id(), list) < ItemsPerFolder || !program.Target())
    {
        std::printf("%s: the first folder was not listed\n", name);
        return side;
    }
    const HWND target = ours ? ShownWorkspace(program.Id()) : program.Target();
    if (!target)
    {
        std::printf("%s: no shown workspace window\n", name);
        return side;
    }
    // The work a start leaves to the program's first idle passes (the folder menu, the spare window
    // and pane, the palette) is the start's, not the split's.
    Sleep(1500);
    Pinger pinger(target);
    pinger.TakeLongest();
    const Clock::time_point first = Clock::now();
    Clock::time_point listed = first;
    for (int s = 0; s < Splits; ++s)
    {
        const Clock::time_point sent = Clock::now();
        if (!SendSplit(target, ours, SplitButtons[s], folders[s + 1]) || !WaitFullLists(program.Id(), s + 2, listed))
        {
            std::printf("%s: split %d was not listed\n", name, s + 1);
            return side;
        }
        side.splitMs.push_back(Ms(sent, listed));
        side.blockMs.push_back(pinger.TakeLongest());
    }
    side.totalMs = Ms(first, listed);
    side.ok = true;
    return side;
}

struct Contender
{
    Contender(const char *name, std::wstring file, bool ours) : name(name), file(std::move(file)), ours(ours)
    {
    }
    const char *name;
    std::wstring file;
    bool ours;
    std::vector<std::vector<double>> splits{Splits}, blocks{Splits};
    std::vector<double> totals;
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    StartBenchProgram();
    BareListsAsOursDoes();
    const std::wstring folder = RunFolder(L"qz-split-bench");
    KeepProgramDataIn(folder);
    if (ReadHandleMapping(ZivuvuruMappingName))
    {
        std::printf("the program runs already: end it first\n");
        return 1;
    }
    const std::vector<std::wstring> folders = MakeFilledFolders(folder, Splits + 1, ItemsPerFolder);
    std::vector<Contender> contenders{Contender{"ours", ProgramFile(), true}, Contender{"bare", BareFile(), false}};
    if (argc > 2)
        contenders.emplace_back("other", std::wstring(argv[2], argv[2] + strlen(argv[2])), true);
    int rc = 0;
    {
        DataFolderScope data(folder + L"data\\");
        const size_t n = contenders.size();
        for (int r = 0; r < rounds && rc == 0; ++r)
            for (size_t k = 0; k < n && rc == 0; ++k)
            {
                Contender &c = contenders[(r + k) % n];
                const Side s = Run(c.file, c.ours, c.name, folders);
                if (!s.ok)
                {
                    rc = 1;
                    break;
                }
                for (int i = 0; i < Splits; ++i)
                {
                    c.splits[i].push_back(s.splitMs[i]);
                    c.blocks[i].push_back(s.blockMs[i]);
                }
                c.totals.push_back(s.totalMs);
            }
        if (rc == 0)
        {
            const double bare = Median(contenders[1].totals);
            std::printf("a window split into 2x2 (three splits on %d-item folders), %d rounds (medians, ms)\n",
                        ItemsPerFolder, rounds);
            for (const Contender &c : contenders)
            {
                std::printf("   %-5s: 2x2 in %7.1f ms, ratio to bare %.2f; splits", c.name, Median(c.totals),
                            Ratio(Median(c.totals), bare));
                for (int i = 0; i < Splits; ++i)
                    std::printf(" %.1f", Median(c.splits[i]));
                std::printf("; longest block");
                for (int i = 0; i < Splits; ++i)
                    std::printf(" %.1f", Median(c.blocks[i]));
                std::printf(" [");
                for (double t : c.totals)
                    std::printf(" %.0f", t);
                std::printf(" ]\n");
            }
        }
    }
    XLog::SaveAllLogs(true);
    RemoveFolder(folder);
    return rc;
}
