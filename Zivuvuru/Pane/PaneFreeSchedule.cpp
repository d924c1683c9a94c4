/*
 * Keeps one process-wide list of panes, with the tick at which each was scheduled, and hands out
 * those whose wait is over; the freeing itself is left to whoever calls TakeDue.
 */
#include "Zivuvuru/Pane/PaneFreeSchedule.h"

#include "Platform/Runtime/Clock.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

void TZivuvuruFreeSchedule::Add(TZivuvuruInstance *zivuvuru, uint64_t now)
{
    Remove(zivuvuru);
    entries_.emplace_back(zivuvuru, now);
}

void TZivuvuruFreeSchedule::Remove(const TZivuvuruInstance *zivuvuru)
{
    std::erase_if(entries_, [zivuvuru](const auto &e) { return e.first == zivuvuru; });
}

std::vector<TZivuvuruInstance *> TZivuvuruFreeSchedule::TakeDue(uint64_t now)
{
    std::vector<TZivuvuruInstance *> due;
    std::erase_if(entries_, [&](const auto &e) {
        // A wait of exactly 5000 ms is not yet due, 5001 is. Due entries leave the list before the
        // caller frees them.
        if (now - e.second <= ZivuvuruFreeDelay)
            return false;
        due.push_back(e.first);
        return true;
    });
    return due;
}

TZivuvuruFreeSchedule &ZivuvuruFreeSchedule()
{
    static TZivuvuruFreeSchedule schedule;
    return schedule;
}

void ScheduleZivuvuruFree(TZivuvuruInstance *zivuvuru)
{
    if (!zivuvuru)
        return;
    zivuvuru->MarkRemoving();
    ZivuvuruFreeSchedule().Add(zivuvuru, Rtl::TickCount64());
}

void CancelZivuvuruFree(TZivuvuruInstance *zivuvuru)
{
    ZivuvuruFreeSchedule().Remove(zivuvuru);
}
