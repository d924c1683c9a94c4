// The update check against bare WinINet, both to the service stand-in in one run: one check (the version
// list and the notes: two GETs) against two plain HTTPS GETs, and the main thread's share of the
// automatic check from its start to its result (no dialog: the version was offered before).
//
//   tests/Support/service-stub start build/bench-stub
//   QZ_SERVICE_STUB=$PWD/build/bench-stub scripts/wine build/x86_64/bench/UpdaterBench.exe
//   tests/Support/service-stub stop build/bench-stub
#include <windows.h>

#include <wininet.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Settings.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Thread.h"
#include "Service/Updater.h"
#include "Service/XInternet.h"
#include "bench/BenchSupport.h"
#include "bench/ServiceStubBench.h"

using BenchSupport::BareGet;
using BenchSupport::Clock;
using BenchSupport::Median;
using BenchSupport::Ms;
using BenchSupport::Ratio;

namespace
{

constexpr const wchar_t *BenchKey = L"Software\\QuorvelleBench\\Updater";
constexpr const wchar_t *BenchProgramKey = L"Software\\QuorvelleBench\\Updater\\Zivuvuru";

void SetOffered(const std::wstring &version)
{
    const double never = 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, BenchProgramKey, L"LastAutoUpdate", REG_BINARY, &never, sizeof(never));
    RegSetKeyValueW(HKEY_CURRENT_USER, BenchProgramKey, L"LastAutoUpdateVersion", REG_SZ, version.c_str(),
                    DWORD((version.size() + 1) * 2));
}

} // namespace

int main()
{
    Rtl::InitMainThread();
    BenchSupport::ServiceStand stand;
    if (!BenchSupport::UseServiceStand("UpdaterBench", BenchKey, stand))
        return 2;
    const int port = stand.Port;
    Rtl::WriteFileBytes(
        stand.Folder + L"script.json",
        R"({"/info/versions/":{"body":"$zivuvuru_full_ver=\"4.2.0.1234\";\n"},)"
        R"("/info/changes/zivuvuru/release/":{"body":"- Faster start\n- Tabs remember their view\n"}})");
    Updater::SetRunningVersionForTests(L"4.1.0.1000");
    SetOffered(L"");

    // One silent check (which offers, so it fetches both pages) against two bare GETs, interleaved.
    constexpr int rounds = 30;
    std::vector<double> ours, bare;
    CheckForUpdates(nullptr, ixZivuvuru, false, true);
    BareGet(port, L"/info/versions/");
    for (int i = 0; i < rounds; ++i)
    {
        Clock::time_point t0 = Clock::now();
        CheckForUpdates(nullptr, ixZivuvuru, false, true);
        Clock::time_point t1 = Clock::now();
        const bool b = BareGet(port, L"/info/versions/") && BareGet(port, L"/info/changes/zivuvuru/release/");
        Clock::time_point t2 = Clock::now();
        if (Updater::NewestVersion() != L"4.2.0.1234" || !b)
        {
            fprintf(stderr, "UpdaterBench: a check failed\n");
            return 1;
        }
        ours.push_back(Ms(t0, t1));
        bare.push_back(Ms(t1, t2));
    }
    const double checkOurs = Median(ours), checkBare = Median(bare);
    printf("one check: CheckForUpdates %.1f ms, two bare GETs %.1f ms (median of %d), ratio %.2f\n", checkOurs,
           checkBare, rounds, Ratio(checkOurs, checkBare));

    // The automatic check: what the main thread spends from its start to its result.
    constexpr int autoRounds = 10;
    std::vector<double> mainThread, wall;
    for (int i = 0; i < autoRounds; ++i)
    {
        Updater::ResetForTests();
        SetOffered(L"4.2.0.1234");
        Clock::time_point t0 = Clock::now();
        AutoCheckForUpdates(ixZivuvuru);
        double busy = Ms(t0, Clock::now());
        while (Updater::AutoCheckPending())
        {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            Clock::time_point s = Clock::now();
            if (Rtl::CheckSynchronize())
                busy += Ms(s, Clock::now());
        }
        wall.push_back(Ms(t0, Clock::now()));
        mainThread.push_back(busy);
    }
    Updater::ResetForTests();
    printf("automatic check: main thread %.2f ms of %.1f ms from start to result (median of %d)\n", Median(mainThread),
           Median(wall), autoRounds);
    RegDeleteTreeW(HKEY_CURRENT_USER, BenchKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, BenchKey);
    return 0;
}
