// QuorvelleFolder's start until its message window is published in "QuorvelleFolderSRV3", with 10 and
// with 10,000 favourites, against the bare host (bench/bare/BareFolderHost.cpp: a hidden window and
// the mapping, nothing else) started the same way, side by side in one run. Each start is timed to
// the mapping naming a window of the new process, and on to that window's first answer to a sent
// message; then the window is asked every 50 ms for 3 s more, and the longest wait for an answer
// counts too (a start that publishes early and then makes its menu's rows on the main thread leaves
// the messages of the other program waiting meanwhile). Then the process is ended (ours with code 1, as the main
// program ends it; the bare host with WM_CLOSE) and gone before the next start. The rounds rotate which program goes
// first and take turns in going forwards and backwards through the programs; the medians count. Ours keeps its data in
// a folder of this run, one per favourites count.
//
// With QZ_BENCH_BEFORE=<folder> (a build folder with QuorvelleFolder.exe and Folder.dll, as a Windows
// path or a path of the machine's own file system) the program of that folder runs interleaved with
// ours over the same data, and both are reported. Both programs run from copies in the run's folder
// (with their hook library): a program keeps backups of its libraries beside itself, and the build
// folders stay as they were. With QZ_BENCH_SAMPLE_START=<ms> the main thread of each start of ours is
// sampled for that long from its first instruction (ProgramProcess::SampleThread; the times are then
// not the program's).
//
//   FolderStartBench.exe [rounds]   (default 7)
#include <windows.h>

#include <algorithm>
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

constexpr int FavoriteCounts[] = {10, 10000};

std::wstring OursFolder()
{
    std::wstring folder = ProgramProcess::BenchFolder();
    folder.resize(folder.size() - 1);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder;
}

// The program of a build folder copied with its hook library into bin; its path there, empty on failure.
std::wstring CopyProgram(const std::wstring &from, const std::wstring &bin)
{
    CreateDirectoryW(bin.c_str(), nullptr);
    for (const wchar_t *name : {L"QuorvelleFolder.exe", L"Folder.dll"})
        if (!CopyOpenFile(from + name, bin + name))
        {
            std::printf("cannot copy %ls from %ls (error %lu)\n", name, from.c_str(), GetLastError());
            return {};
        }
    return bin + L"QuorvelleFolder.exe";
}

std::wstring BareFile()
{
    return ProgramProcess::BenchFolder() + L"BareFolderHost.exe";
}

// A data folder whose favourites file holds count favourites (folders of the system, named apart).
void WriteFavorites(const std::wstring &dataFolder, int count)
{
    const std::wstring configuration = dataFolder + FolderConfigurationFolderName;
    CreateDirectoryW(dataFolder.c_str(), nullptr);
    CreateDirectoryW(configuration.c_str(), nullptr);
    const char *paths[] = {"C:\\windows", "C:\\users", "C:\\windows\\system32", "C:\\windows\\temp", "C:\\ProgramData"};
    std::string text;
    text.reserve(static_cast<size_t>(count) * 90);
    for (int i = 0; i < count; ++i)
        text += "[" + std::to_string(i) + "]\r\nPath=" + paths[i % 5] + "\\" + std::to_string(i) +
                "\r\nCaption=Favourite " + std::to_string(i + 1) + "\r\nItemType=0\r\nGroupIndex=0\r\n\r\n";
    ProgramProcess::WriteConfigurationFile(configuration + L"favorites.ini", text);
    ProgramProcess::WriteConfigurationFile(configuration + L"settings.ini", "[Hints]\r\nHintFavorite=1\r\n\r\n");
}

constexpr double SettleMs = 3000;

struct StartTiming
{
    double published = -1; // to the mapping naming the process's window
    double answered = -1;  // to that window's first answer
    double stall = -1;     // the longest wait for an answer in the SettleMs after the first
};

// One start of program until the mapping names a window of the new process and that window answers.
StartTiming StartOnce(const std::wstring &program, bool bare, bool sampled)
{
    StartTiming t;
    std::wstring cmd = L"\"" + program + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const char *sample = sampled ? getenv("QZ_BENCH_SAMPLE_START") : nullptr;
    const Clock::time_point start = Clock::now();
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, sample ? CREATE_SUSPENDED : 0, nullptr, nullptr,
                        &si, &pi))
        return t;
    if (sample)
    {
        static int starts = 0;
        if (!ProgramProcess::SampleThread(pi.dwProcessId, pi.dwThreadId, true, static_cast<DWORD>(atoi(sample)),
                                          L"folder-start" + std::to_wstring(starts++)))
            ResumeThread(pi.hThread);
    }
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
        180000);
    if (ok)
    {
        t.published = Ms(start, published);
        DWORD_PTR ignored = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 180000, &ignored))
            t.answered = Ms(start, Clock::now());
        const Clock::time_point answered = Clock::now();
        t.stall = 0;
        while (t.answered >= 0 && Ms(answered, Clock::now()) < SettleMs)
        {
            PumpFor(50);
            const Clock::time_point asked = Clock::now();
            if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 180000, &ignored))
            {
                t.stall = -1;
                break;
            }
            t.stall = std::max(t.stall, Ms(asked, Clock::now()));
        }
    }
    if (window)
    {
        if (!bare)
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
    return t;
}

struct Contender
{
    const char *name;
    std::wstring program;
    bool bare;
    int favorites; // the data folder's count (0 for the bare host)
    std::vector<double> published, answered, stall;
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    StartBenchProgram();
    if (ReadHandleMapping(FolderMappingName))
    {
        std::printf("QuorvelleFolder runs already: end it first\n");
        return 1;
    }
    // Process ids come again in a new session: a folder of an earlier run may still hold a library in use.
    const std::wstring folder = RunFolder(L"qz-folder-start-bench-" + std::to_wstring(GetTickCount()));
    const std::wstring before = ProgramProcess::BeforeFolder();
    const std::wstring ours = CopyProgram(OursFolder(), folder + L"bin-ours\\");
    const std::wstring beforeCopy = before.empty() ? std::wstring() : CopyProgram(before, folder + L"bin-before\\");
    if (ours.empty() || (!before.empty() && beforeCopy.empty()))
    {
        RemoveFolder(folder);
        return 1;
    }
    std::vector<Contender> contenders;
    for (int count : FavoriteCounts)
    {
        WriteFavorites(folder + L"data" + std::to_wstring(count) + L"\\", count);
        contenders.push_back({"ours", ours, false, count, {}, {}, {}});
        if (!before.empty())
            contenders.push_back({"before", beforeCopy, false, count, {}, {}, {}});
    }
    contenders.push_back({"bare", BareFile(), true, 0, {}, {}, {}});
    auto run = [&](Contender &c) {
        // Each start reads its own data folder: the suite key names it for that start.
        ProgramProcess::DataFolderScope data(folder + L"data" + std::to_wstring(c.favorites ? c.favorites : 10) +
                                             L"\\");
        return StartOnce(c.program, c.bare, !c.bare && std::string(c.name) == "ours");
    };
    int rc = 0;
    // An untimed start of each first: the files come into the cache as a user's second start finds them.
    for (Contender &c : contenders)
        if (run(c).published < 0)
        {
            std::printf("%s (%d favourites) did not publish its window\n", c.name, c.favorites);
            rc = 1;
        }
    const size_t n = contenders.size();
    for (int round = 0; rc == 0 && round < rounds; ++round)
        for (size_t turn = 0; turn < n && rc == 0; ++turn)
        {
            // Every other round goes the other way round: a start is not always preceded by the end of the
            // same other program (the end of one with 10,000 favourites may still occupy the machine).
            const size_t place = (turn + static_cast<size_t>(round)) % n;
            Contender &c = contenders[round % 2 ? n - 1 - place : place];
            const StartTiming t = run(c);
            if (t.published < 0 || t.answered < 0 || t.stall < 0)
            {
                std::printf("round %d: %s (%d favourites) failed\n", round + 1, c.name, c.favorites);
                rc = 1;
                break;
            }
            c.published.push_back(t.published);
            c.answered.push_back(t.answered);
            c.stall.push_back(t.stall);
        }
    if (rc == 0)
    {
        const Contender &bare = contenders.back();
        const double bareMs = Median(bare.published);
        std::printf("start to \"QuorvelleFolderSRV3\" published (its window's first answer; the longest answer in "
                    "the %.0f s after), median of %d rounds:\n",
                    SettleMs / 1000, rounds);
        std::printf("  %-7s %6s favourites: %8.1f ms (%8.1f ms; %8.1f ms)\n", bare.name, "-", bareMs,
                    Median(bare.answered), Median(bare.stall));
        for (const Contender &c : contenders)
            if (!c.bare)
                std::printf("  %-7s %6d favourites: %8.1f ms (%8.1f ms; %8.1f ms), ratio to bare %.2f (aim <= 1.2)\n",
                            c.name, c.favorites, Median(c.published), Median(c.answered), Median(c.stall),
                            Ratio(Median(c.published), bareMs));
        for (const char *name : {"ours", "before"})
        {
            const Contender *small = nullptr, *large = nullptr;
            for (const Contender &c : contenders)
                if (!c.bare && std::string(c.name) == name)
                    (c.favorites == FavoriteCounts[0] ? small : large) = &c;
            if (small && large)
                std::printf("  %-7s 10,000 against 10 favourites: published %.2f, answering %.2f, longest answer "
                            "%.1f against %.1f ms (aim <= 1.2)\n",
                            name, Ratio(Median(large->published), Median(small->published)),
                            Ratio(Median(large->answered), Median(small->answered)), Median(large->stall),
                            Median(small->stall));
        }
        if (!before.empty())
            for (size_t i = 0; i + 1 < n; i += 2)
                std::printf("  ours against before, %d favourites: published %.2f, answering %.2f\n",
                            contenders[i].favorites,
                            Ratio(Median(contenders[i].published), Median(contenders[i + 1].published)),
                            Ratio(Median(contenders[i].answered), Median(contenders[i + 1].answered)));
    }
    RemoveFolder(folder);
    return rc;
}
