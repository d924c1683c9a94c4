#pragma once
// A closed tab's pane stays alive, hidden and marked as being removed, until an idle pass frees it
// some time later; a pane that goes before takes itself off the schedule.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TZivuvuruInstance;

// The panes waiting to be freed, each with the tick count at which it was scheduled.
inline constexpr uint64_t ZivuvuruFreeDelay = 5000;
class TZivuvuruFreeSchedule
{
  public:
    void Add(TZivuvuruInstance *zivuvuru, uint64_t now);
    void Remove(const TZivuvuruInstance *zivuvuru);
    // Takes off and returns the panes scheduled more than ZivuvuruFreeDelay ms before now.
    std::vector<TZivuvuruInstance *> TakeDue(uint64_t now);
    size_t Count() const
    {
        return entries_.size();
    }

  private:
    std::vector<std::pair<TZivuvuruInstance *, uint64_t>> entries_;
};

// The process's schedule; the idle pass frees what is due.
TZivuvuruFreeSchedule &ZivuvuruFreeSchedule();
// Marks the pane as removing and frees it in the first idle pass 5000 ms later.
void ScheduleZivuvuruFree(TZivuvuruInstance *zivuvuru);
// Takes the pane off that schedule (its destructor calls this).
void CancelZivuvuruFree(TZivuvuruInstance *zivuvuru);
