// What the program's pictures cost, side by side in one run:
//  1. creating a workspace window with four panes (one per cell, each with its toolbar, its tab set's
//     strip and all image lists) and painting it once, with the pictures against the same without
//     them (no data form icons, no window icons); the rounds interleave and the medians count;
//  2. the memory an extra pane adds with the pictures against without.
// The pictures come from the built program, loaded as a data file. Settings and logs go to a folder
// under the temporary folder; nothing else is written.
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Pictures.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "bench/BenchSupport.h"

namespace
{

using BenchSupport::Clock;
using BenchSupport::Median;
using BenchSupport::Ms;
using BenchSupport::Ratio;

constexpr int Rounds = 11;
constexpr int PanesPerBatch = 8;
constexpr int MemoryBatches = 3;

double PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc), sizeof(pmc));
    // Wine leaves PrivateUsage at 0 and counts the commit in PagefileUsage.
    return static_cast<double>(pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage);
}

// The pictures on (the data form's icons, the program's icon resources) or off.
struct PictureSwitch
{
    TfrmData *data = nullptr;
    HMODULE program = nullptr;
    void Set(bool on)
    {
        frmData = on ? data : nullptr;
        Ui::SetPictureModule(on ? program : GetModuleHandleW(nullptr));
    }
};

// A shown workspace window with a pane on folder in each of its four cells, painted once.
std::unique_ptr<TfrmWorkspace> FourPanes(const std::wstring &folder)
{
    auto w = std::make_unique<TfrmWorkspace>(nullptr);
    w->SetBounds(0, 0, 1200, 800);
    w->Show(-1);
    w->Tabs()->AddZivuvuru(L"", folder, true, false, 0, false);
    for (TGridPosition position : {gpRightTop, gpLeftBottom, gpRightBottom})
    {
        TfrmTabs *tabs = CreateTabsForm(position, w.get());
        tabs->AddZivuvuru(L"", folder, true, false, 0, false);
        w->AddToGrid(position, tabs, 0, false);
    }
    RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return w;
}

void Settle()
{
    BenchSupport::PumpFor(300);
}

} // namespace

int main()
{
    BenchSupport::StartBenchProgram();
    const std::wstring folder = BenchSupport::RunFolder(L"qz-pictures-bench");
    BenchSupport::KeepProgramDataIn(folder);
    InitCommonUtils();

    std::wstring programPath = Rtl::ProgramFilePath();
    programPath.resize(programPath.find_last_of(L'\\'));
    programPath.resize(programPath.find_last_of(L'\\') + 1);
    programPath += L"QuorvelleZivuvuru.exe";
    PictureSwitch pictures;
    pictures.program =
        LoadLibraryExW(programPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!pictures.program)
    {
        std::printf("cannot load %ls\n", programPath.c_str());
        return 1;
    }
    Ui::SetPictureModule(pictures.program);
    DataFormTesting::SetIdleSteps([] { return true; });
    auto data = std::make_unique<TfrmData>(nullptr);
    pictures.data = data.get();

    wchar_t windowsDir[MAX_PATH];
    GetWindowsDirectoryW(windowsDir, MAX_PATH);
    const std::wstring windows = windowsDir;

    // The first window with pictures decodes them; it is timed on its own.
    pictures.Set(true);
    const size_t decodesBefore = Ui::PictureDecodeCount();
    Clock::time_point t0 = Clock::now();
    FourPanes(windows).reset();
    const double firstWith = Ms(t0, Clock::now());
    const size_t decodes = Ui::PictureDecodeCount() - decodesBefore;
    pictures.Set(false);
    FourPanes(windows).reset();
    ClearZivuvuruPool();
    Settle();

    std::vector<double> with, without;
    for (int round = 0; round < Rounds; ++round)
        for (bool on : {round % 2 == 0, round % 2 != 0})
        {
            pictures.Set(on);
            Clock::time_point start = Clock::now();
            auto w = FourPanes(windows);
            (on ? with : without).push_back(Ms(start, Clock::now()));
            w.reset();
            ClearZivuvuruPool();
            Settle();
        }
    const size_t decodesAfter = Ui::PictureDecodeCount();

    // Memory: one window per side, panes added in batches, every pane kept until counted.
    std::vector<double> perWith, perWithout;
    for (int batch = 0; batch < MemoryBatches; ++batch)
        for (bool on : {true, false})
        {
            pictures.Set(on);
            auto w = std::make_unique<TfrmWorkspace>(nullptr);
            w->SetBounds(0, 0, 1200, 800);
            w->Show(-1);
            w->Tabs()->AddZivuvuru(L"", windows, true, false, 0, false);
            Settle();
            const double before = PrivateBytes();
            for (int i = 0; i < PanesPerBatch; ++i)
            {
                w->Tabs()->AddZivuvuru(L"", windows, true, false, 0, false);
                w->Tabs()->SetActiveTab(w->Tabs()->GetCount() - 1);
                RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            }
            Settle();
            (on ? perWith : perWithout).push_back((PrivateBytes() - before) / PanesPerBatch);
            w.reset();
            ClearZivuvuruPool();
            Settle();
        }

    const double mWith = Median(with), mWithout = Median(without);
    const double pWith = Median(perWith), pWithout = Median(perWithout);
    std::printf("PicturesBench: a workspace window with four panes, created and painted (%d rounds each)\n", Rounds);
    std::printf("  with pictures     median %8.1f ms\n", mWith);
    std::printf("  without pictures  median %8.1f ms\n", mWithout);
    std::printf("  ratio %.3f (aim <= 1.1)\n", Ratio(mWith, mWithout));
    std::printf("  first window with pictures %.1f ms, %zu pictures decoded; %zu more in the %d rounds after\n",
                firstWith, decodes, decodesAfter - decodesBefore - decodes, Rounds);
    std::printf("PicturesBench: memory per extra pane (%d panes a batch, %d batches, median)\n", PanesPerBatch,
                MemoryBatches);
    std::printf("  with pictures     %8.0f KB\n", pWith / 1024);
    std::printf("  without pictures  %8.0f KB\n", pWithout / 1024);
    std::printf("  ratio %.3f (aim <= 1.05)\n", Ratio(pWith, pWithout));

    pictures.Set(true);
    data.reset();
    DDEDeInit();
    DataFormTesting::SetIdleSteps(nullptr);
    Ui::SetPictureModule(nullptr);
    BenchSupport::RemoveFolder(folder);
    return 0;
}
