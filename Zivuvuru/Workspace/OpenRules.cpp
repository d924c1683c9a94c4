/*
 * Decides numbers, IDs, monitors and panes for the open routines without touching a window:
 * callers pass plain values in and get one back. Only the ID counters last between calls.
 */
#include "Zivuvuru/Workspace/OpenRules.h"

#include <windows.h>

#include <atomic>
#include <utility>

int NextTemporaryNumber(const std::vector<int> &existingNumbers)
{
    // Gaps are not refilled: 1, 2 and 5 give 6.
    int highest = 0;
    for (int number : existingNumbers)
        if (number > highest)
            highest = number;
    return highest + 1;
}

int TemporaryIconIndex(int number)
{
    return number >= 1 && number <= HighestTemporaryIcon ? number : 1;
}

std::wstring MakeTemporaryID(uint64_t tick, uint64_t counter)
{
    return L"TMP" + std::to_wstring(tick) + L"-" + std::to_wstring(counter);
}

TTemporaryIdMaker::TTemporaryIdMaker(std::function<uint64_t()> tick, uint64_t firstCounter)
    : FTick(std::move(tick)), FCounter(firstCounter)
{
}

std::wstring TTemporaryIdMaker::Next()
{
    // The counter is a plain integer, so one maker must not be shared between threads without a
    // lock.
    return MakeTemporaryID(FTick(), FCounter++);
}

std::wstring NewTemporaryID()
{
    // The atomic step gives each caller its own number, even within one tick.
    static std::atomic<uint64_t> counter{1};
    return MakeTemporaryID(GetTickCount64(), counter.fetch_add(1));
}

int CheckedMonitorIndex(int index, int monitorCount)
{
    return index >= 0 && index < monitorCount ? index : -1;
}

namespace
{

std::wstring Lowered(const std::wstring &text)
{
    std::wstring result = text;
    // Works in place; the length stays the same.
    if (!result.empty())
        CharLowerBuffW(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

} // namespace

int ChooseExistingPane(const std::vector<TOpenCandidate> &candidates, const std::wstring &path, int monitorNum,
                       int monitorCount)
{
    const bool filterMonitor = monitorNum >= 0 && monitorCount > 1;
    const std::wstring wanted = Lowered(path);
    int best = -1;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const TOpenCandidate &c = candidates[i];
        if (!c.Temporary || !c.WorkspaceVisible || !c.TabsVisible || !c.PaneExists)
            continue;
        if (filterMonitor && c.Monitor != monitorNum)
            continue;
        if (Lowered(c.Path) != wanted)
            continue;
        // The strict comparison keeps the earlier of two equals: ticks 5, 9, 9 give index 1.
        if (best < 0 || c.LastActive > candidates[best].LastActive)
            best = static_cast<int>(i);
    }
    return best;
}
