// QuorvelleFolder's start until its message window is published in "QuorvelleFolderSRV3", against the
// bare host (bench/bare/BareFolderHost.cpp: a hidden window and the mapping, nothing else) started the
// same way, side by side in one run. Each round starts the process and polls the mapping until it
// names a window of that process; then the process is ended (ours with code 1, as the main program
// ends it; the bare host with WM_CLOSE) and gone before the next start. The rounds alternate which
// program goes first; the medians count. Ours keeps its data in a folder of this run.
//
//   FolderStartBench.exe [rounds]   (default 9)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"

namespace
{

using namespace BenchSupport;

std::wstring OursFile()
{
    std::wstring folder = ProgramProcess::BenchFolder();
    folder.resize(folder.size() - 1);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + L"QuorvelleFolder.exe";
}

std::wstring BareFile()
{
    return ProgramProcess::BenchFolder() + L"BareFolderHost.exe";
}

// One start until the mapping names a window of the new process; the time, or a negative one on failure.
double StartOnce(bool ours)
{
    std::wstring cmd = L"\"" + (ours ? OursFile() : BareFile()) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const Clock::time_point start = Clock::now();
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    HWND window = nullptr;
    Clock::time_point published{};
    const bool ok = PumpUntil(
        [&] {
            window = ReadHandleMapping(FolderMappingName);
            DWORD pid = 0;
            if (!window || !GetWindowThreadProcessId(window, &pid) || pid != pi.dwProcessId)
                return false;
            published = Clock::now();
            return true;
        },
        30000);
    if (window)
    {
        if (ours)
        {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(window, RegisterZivuvuruMessage(), pcShutDown, 0, SMTO_NORMAL, 5000, &answer);
        }
        else
            PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0)
    {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    PumpUntil([] { return ReadHandleMapping(FolderMappingName) == nullptr; }, 5000);
    return ok ? Ms(start, published) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    StartBenchProgram();
    if (ReadHandleMapping(FolderMappingName))
    {
        std::printf("QuorvelleFolder runs already: end it first\n");
        return 1;
    }
    const std::wstring folder = RunFolder(L"qz-folder-start-bench");
    int rc = 0;
    {
        ProgramProcess::DataFolderScope data(folder);
        // An untimed start of each first: the files come into the cache as a user's second start finds them.
        if (StartOnce(true) < 0 || StartOnce(false) < 0)
        {
            std::printf("a program did not publish its window\n");
            rc = 1;
        }
        std::vector<double> ours, bare;
        for (int round = 0; rc == 0 && round < rounds; ++round)
        {
            const bool oursFirst = round % 2 == 0;
            double a = StartOnce(oursFirst), b = StartOnce(!oursFirst);
            if (a < 0 || b < 0)
            {
                std::printf("round %d failed\n", round + 1);
                rc = 1;
                break;
            }
            (oursFirst ? ours : bare).push_back(a);
            (oursFirst ? bare : ours).push_back(b);
        }
        if (rc == 0)
        {
            const double o = Median(ours), b = Median(bare);
            std::printf(
                "start to \"QuorvelleFolderSRV3\" published, median of %d: QuorvelleFolder %.1f ms, bare %.1f ms, "
                "ratio %.2f (aim <= 1.3)\n",
                rounds, o, b, Ratio(o, b));
        }
    }
    RemoveFolder(folder);
    return rc;
}
