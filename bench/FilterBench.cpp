// What the quick filter and the actions cost, side by side in one run:
//  1. a keystroke into the quick-search box of a pane on the system folder until the narrowed list
//     is complete, against a bare smart refresh of the same pane without any filter;
//  2. one idle pass that updates every action of the open panes, against a bare loop over as many
//     empty handlers.
// The rounds interleave and the medians count. Settings and logs go to a folder under the
// temporary folder.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "bench/BenchSupport.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using namespace BenchSupport;

constexpr int Rounds = 9;
constexpr int UpdatePasses = 200;

// Waits for the pane's listing to complete; answers the time from start and the items listed.
double WaitListed(TZivuvuruInstance *pane, Clock::time_point start, int &items)
{
    // A refresh first drops the populated state; a listing that already ended is seen at once.
    PumpUntil([&] {
        return PaneTestAccess::IsPopulated(pane) &&
               (!PaneTestAccess::IsQuickSearchMode(pane) || PaneTestAccess::Quick(pane).IsQuickSearchPopulated);
    });
    const double ms = Ms(start, Clock::now());
    items = pane->View() ? pane->View()->ItemCount() : 0;
    return ms;
}

double BareRefresh(TZivuvuruInstance *pane, int &items)
{
    PumpFor(50);
    const Clock::time_point start = Clock::now();
    pane->View()->Refresh(Shl::TRefreshLevel::rfSmart);
    PumpOnce();
    return WaitListed(pane, start, items);
}

// Types one character into the open box (its text is empty) and times the narrowed listing; the box
// is emptied again afterwards, which widens the list outside the timing.
double Keystroke(TZivuvuruInstance *pane, wchar_t ch, int &items)
{
    PumpFor(50);
    const Clock::time_point start = Clock::now();
    PaneTestAccess::Quick(pane).edtQuickSearch->SetCaption(std::wstring(1, ch));
    PumpOnce();
    const double ms = WaitListed(pane, start, items);
    PaneTestAccess::Quick(pane).edtQuickSearch->SetCaption(L"");
    int wide = 0;
    WaitListed(pane, Clock::now(), wide);
    return ms;
}

// One idle pass over every action list, as the application's idle handler runs it.
double UpdatePassMs(size_t &handlers)
{
    handlers = 0;
    for (Ui::TActionList *list : Ui::TActionList::Lists())
        if (list->ShouldUpdate())
            handlers += list->ActionCount();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < UpdatePasses; ++i)
        Ui::TActionList::UpdateAllActions();
    return Ms(start, Clock::now()) / UpdatePasses;
}

// The same number of empty handlers called in a plain loop.
double BareLoopMs(size_t handlers)
{
    std::vector<Ui::TNotifyEvent> empty(handlers, [](Ui::TComponent *) {});
    volatile size_t sink = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < UpdatePasses; ++i)
        for (auto &handler : empty)
        {
            handler(nullptr);
            sink = sink + 1;
        }
    return Ms(start, Clock::now()) / UpdatePasses;
}

} // namespace

int main()
{
    StartBenchProgram();

    const std::wstring folder = RunFolder(L"qz-filter-bench");
    KeepProgramDataIn(folder);

    wchar_t systemDir[MAX_PATH];
    GetSystemDirectoryW(systemDir, MAX_PATH);
    int rc = 0;
    {
        PaneHost host(900, 700);
        TZivuvuruInstance *pane = host.Open(systemDir);
        if (!pane || !PumpUntil([&] { return PaneTestAccess::IsPopulated(pane); }))
        {
            std::printf("the pane did not list %ls\n", systemDir);
            return 1;
        }
        std::vector<double> bare, typed;
        int bareItems = 0, typedItems = 0;
        pane->StartQuickSearch(L"", false, false);
        PumpFor(400);
        if (!PaneTestAccess::Quick(pane).edtQuickSearch)
        {
            std::printf("no quick-search box\n");
            return 1;
        }
        PaneTestAccess::CancelQuickSearch(pane, true);
        PumpUntil([&] { return PaneTestAccess::IsPopulated(pane); });
        const wchar_t keys[] = L"dsnmwk";
        for (int round = 0; round < Rounds; ++round)
        {
            bare.push_back(BareRefresh(pane, bareItems));
            pane->StartQuickSearch(L"", false, false);
            PumpFor(50);
            typed.push_back(Keystroke(pane, keys[round % 6], typedItems));
            PumpFor(350);
            PaneTestAccess::CancelQuickSearch(pane, true);
            PumpUntil([&] { return PaneTestAccess::IsPopulated(pane); });
        }
        const double b = Median(bare), t = Median(typed);
        std::printf("keystroke to narrowed list (%d of %d items): %.1f ms; bare smart refresh: %.1f ms; ratio %.2f\n",
                    typedItems, bareItems, t, b, Ratio(t, b));

        // The actions of a few more panes, as a workspace with several tabs has them.
        TZivuvuruInstance *shown = pane;
        for (int i = 0; i < 3; ++i)
        {
            TZivuvuruInstance *more = host.Open(systemDir);
            PumpUntil([&] { return more && PaneTestAccess::IsPopulated(more); });
            shown = more ? more : shown;
        }
        std::vector<double> pass, loop;
        size_t handlers = 0;
        for (int round = 0; round < Rounds; ++round)
        {
            pass.push_back(UpdatePassMs(handlers));
            loop.push_back(BareLoopMs(handlers));
            PumpFor(20);
        }
        if (getenv("QZ_BENCH_DETAIL"))
        {
            // Each action's share of whole passes, in the passes' order: what one update leaves
            // behind (a message to the list, say) is paid by the next ones.
            std::vector<Ui::TAction *> actions;
            for (Ui::TActionList *list : Ui::TActionList::Lists())
                if (list->ShouldUpdate())
                    for (size_t i = 0; i < list->ActionCount(); ++i)
                        actions.push_back(list->Actions(i));
            std::vector<double> spent(actions.size());
            std::vector<int> moved(actions.size());
            for (int k = 0; k < 50; ++k)
                for (size_t i = 0; i < actions.size(); ++i)
                {
                    const uint64_t stamp = shown->View()->ListStamp();
                    const Clock::time_point s0 = Clock::now();
                    actions[i]->Update();
                    spent[i] += Ms(s0, Clock::now());
                    moved[i] += shown->View()->ListStamp() != stamp;
                }
            for (size_t i = 0; i < actions.size(); ++i)
                if (moved[i])
                    std::printf("  %ls sent the list a message in %d of 50 passes\n", actions[i]->Name().c_str(),
                                moved[i]);
            std::vector<std::pair<double, std::wstring>> costs;
            for (size_t i = 0; i < actions.size(); ++i)
                costs.push_back({spent[i] / 50, actions[i]->Name()});
            std::sort(costs.rbegin(), costs.rend());
            for (size_t i = 0; i < costs.size() && i < 15; ++i)
                std::printf("  %.4f ms %ls\n", costs[i].first, costs[i].second.c_str());
            // Where a message to the list goes: through its subclasses (the shell's and ours) or to
            // the list control's own procedure alone.
            if (HWND list = pane->View()->ListViewHandle())
            {
                WNDCLASSW cls{};
                GetClassInfoW(nullptr, WC_LISTVIEWW, &cls);
                constexpr int Sends = 2000;
                Clock::time_point s0 = Clock::now();
                for (int k = 0; k < Sends; ++k)
                    SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0);
                const double sent = Ms(s0, Clock::now()) * 1000 / Sends;
                s0 = Clock::now();
                for (int k = 0; k < Sends && cls.lpfnWndProc; ++k)
                    CallWindowProcW(cls.lpfnWndProc, list, LVM_GETSELECTEDCOUNT, 0, 0);
                const double direct = Ms(s0, Clock::now()) * 1000 / Sends;
                std::printf("  LVM_GETSELECTEDCOUNT: %.1f us sent, %.1f us to the list's own procedure\n", sent,
                            direct);
            }
        }
        const double p = Median(pass), l = Median(loop);
        std::printf("idle action-update pass (%zu actions): %.4f ms; bare loop: %.4f ms; ratio %.2f\n", handlers, p, l,
                    Ratio(p, l));
    }
    XLog::SaveAllLogs(true);
    BenchSupport::RemoveFolder(folder);
    return rc;
}
