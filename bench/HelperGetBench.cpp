// A dialog's folder asked of the hook library's helper in the dialog's process ("WM_PATH_DIALOG_GET by
// Quorvelle Folder" to "QuorvelleFolderHelper<pid>", as the folder menu asks it), against the least a
// hook library can do for it: bench/bare/BareHelperHook.dll, whose helper answers CDM_GETFOLDERPATH
// alone. Both libraries are installed by this bench, the dialog is Notepad's File > Open; each request
// is timed from the send until the answer's atom is read and deleted. Rounds alternate which goes
// first; the medians count.
//
//   HelperGetBench.exe [rounds]   (default 200)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "bench/BenchSupport.h"
#include "bench/NotepadDialog.h"

namespace
{

using namespace BenchSupport;
using namespace HookBench;

// The bound the programs give a helper request.
constexpr UINT RequestTimeOutMs = 300;

// A request's result. The defaults stand for failure: ms stays -1 when the send failed or timed
// out, so a reader has to test it before using it as a time.
struct Answer
{
    double ms = -1;
    std::wstring folder;
};

// Sends one request to a helper and waits at most RequestTimeOutMs for the atom that it returns.
// The clock stops after TakeAtom, so fetching the folder's text counts in the time of both helpers
// alike.
Answer Ask(HWND helper, UINT request, HWND dialog)
{
    Answer a;
    const Clock::time_point start = Clock::now();
    // Starts at 0 so that TakeAtom gets a defined value even when the send fails before anything
    // is written here.
    DWORD_PTR answer = 0;
    const bool sent = SendMessageTimeoutW(helper, request, reinterpret_cast<WPARAM>(dialog), 0, SMTO_NORMAL,
                                          RequestTimeOutMs, &answer) != 0;
    a.folder = TakeAtom(answer);
    if (sent)
        a.ms = Ms(start, Clock::now());
    return a;
}

double Mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// Takes its own copy because it sorts. The index is p times the size, cut to a whole number: 200
// values at 0.9 give index 180, the 181st smallest. The min keeps p = 1 on the last value.
double Percentile(std::vector<double> values, double p)
{
    // Without this, size() - 1 would wrap around for an empty vector and the index would read past
    // its end.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is no number, which max raises to one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    if (ReadHandleMapping(FolderMappingName))
    {
        std::printf("QuorvelleFolder runs already: end it first (its hooks would answer too)\n");
        return 1;
    }
    // Registering the same string gives the same message number in every process of the session,
    // so no number has to be passed to the helpers.
    const UINT ourRequest = RegisterWindowMessageW(L"WM_PATH_DIALOG_GET by Quorvelle Folder");
    const UINT bareRequest = RegisterWindowMessageW(L"QzBareHelperGet");

    // Declared before the library, so it is destroyed after it and the window given to Install
    // outlasts that object.
    NotifyWindow notify(L"WM_WINDOW_FOUND by Quorvelle Folder");
    HookLibrary library;
    if (!library.Install(notify.Window(), false))
    {
        std::printf("cannot load %ls with SetHook and RemoveHook\n", BuildFile(L"Folder.dll").c_str());
        return 1;
    }
    HMODULE bareLibrary = LoadLibraryW((ProgramProcess::BenchFolder() + L"BareHelperHook.dll").c_str());
    using BareSetHookFn = BOOL (*)();
    using BareRemoveHookFn = void (*)();
    auto bareSetHook =
        bareLibrary
            ? reinterpret_cast<BareSetHookFn>(reinterpret_cast<void *>(GetProcAddress(bareLibrary, "BareSetHook")))
            : nullptr;
    auto bareRemoveHook = bareLibrary ? reinterpret_cast<BareRemoveHookFn>(
                                            reinterpret_cast<void *>(GetProcAddress(bareLibrary, "BareRemoveHook")))
                                      : nullptr;
    // The order matters: the hook is set only once both functions are known, so it is never
    // installed without the means to remove it.
    if (!bareSetHook || !bareRemoveHook || !bareSetHook())
    {
        std::printf("cannot install BareHelperHook.dll\n");
        return 1;
    }

    // Failures from here on set rc instead of returning, so control still reaches the bare hook's
    // removal. The inner block destroys the Notepad object before that.
    int rc = 0;
    {
        Notepad notepad;
        HWND ours = nullptr, bare = nullptr;
        if (!notepad.OpenDialog())
        {
            std::printf("Notepad's Open dialog did not come\n");
            rc = 1;
        }
        else
        {
            const std::wstring pid = std::to_wstring(notepad.ProcessId());
            // The class names end in Notepad's process id, which picks out the helpers of this
            // process. Both handles keep their last lookup, so the message below can tell which
            // one is missing.
            const bool found = PumpUntil(
                [&] {
                    ours = FindWindowW((L"QuorvelleFolderHelper" + pid).c_str(), nullptr);
                    bare = FindWindowW((L"QzBareHelper" + pid).c_str(), nullptr);
                    return ours && bare;
                },
                5000);
            if (!found)
            {
                std::printf("no helper in Notepad: hook library's %s, bare %s\n", ours ? "there" : "missing",
                            bare ? "there" : "missing");
                rc = 1;
            }
        }
        if (rc == 0)
        {
            // The first requests bring the code and the dialog's shell objects into the caches; they and
            // any disagreement are shown apart.
            const HWND dialog = notepad.Dialog();
            const Answer firstOurs = Ask(ours, ourRequest, dialog), firstBare = Ask(bare, bareRequest, dialog);
            std::printf("first request: hook library's helper %.2f ms \"%ls\", bare %.2f ms \"%ls\"\n", firstOurs.ms,
                        firstOurs.folder.c_str(), firstBare.ms, firstBare.folder.c_str());
            // The empty tests are needed because two empty answers would compare as equal. Case is
            // ignored in the comparison.
            if (firstOurs.folder.empty() || firstBare.folder.empty() ||
                _wcsicmp(firstOurs.folder.c_str(), firstBare.folder.c_str()) != 0)
            {
                std::printf("the two helpers do not agree on the dialog's folder\n");
                rc = 1;
            }
            std::vector<double> ourTimes, bareTimes;
            int failures = 0;
            for (int round = 0; rc == 0 && round < rounds; ++round)
                for (int turn = 0; turn < 2; ++turn)
                {
                    // Round 0 asks ours and then bare; round 1 asks bare and then ours, since its
                    // turn 0 compares true with false.
                    const bool isOurs = (turn == 0) == (round % 2 == 0);
                    const Answer a = isOurs ? Ask(ours, ourRequest, dialog) : Ask(bare, bareRequest, dialog);
                    // A failed request is counted but kept out of the times, where its -1 would
                    // pull the median down.
                    if (a.ms < 0 || a.folder.empty())
                        ++failures;
                    else
                        (isOurs ? ourTimes : bareTimes).push_back(a.ms);
                }
            if (rc == 0)
            {
                const double o = Median(ourTimes), b = Median(bareTimes);
                std::printf("helper GET of the dialog's folder, %d rounds: hook library's helper median %.3f ms "
                            "(mean %.3f, p90 %.3f), bare CDM_GETFOLDERPATH helper median %.3f ms (mean %.3f, p90 "
                            "%.3f), ratio %.2f (aim <= 1.5)\n",
                            rounds, o, Mean(ourTimes), Percentile(ourTimes, 0.9), b, Mean(bareTimes),
                            Percentile(bareTimes, 0.9), Ratio(o, b));
                // One count for both helpers together; it is printed without changing the exit
                // code.
                if (failures)
                    std::printf("%d requests timed out or answered nothing\n", failures);
            }
        }
    }
    // Comes before FreeLibrary, because the function called here lies in that library.
    bareRemoveHook();
    FreeLibrary(bareLibrary);
    return rc;
}
