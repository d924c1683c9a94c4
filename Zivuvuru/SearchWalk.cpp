/*
 * Each function here gives a fixed answer without reading its inputs: no size bound, a zero date
 * range, no match, and a walk that never runs or calls back.
 */
#include "Zivuvuru/SearchWalk.h"

std::optional<uint64_t> SizeBoundFromText(const std::wstring &)
{
    return std::nullopt;
}

void DayRangeToFileTimes(const SYSTEMTIME &, const SYSTEMTIME &, uint64_t &minTime, uint64_t &maxTime)
{
    minTime = 0;
    maxTime = 0;
}

bool MatchesSearchCriteria(const TSearchCriteria &, const WIN32_FIND_DATAW &)
{
    return false;
}

struct TSearchWalk::Impl
{
};

TSearchWalk::TSearchWalk() : impl_(std::make_shared<Impl>())
{
}

TSearchWalk::~TSearchWalk() = default;

void TSearchWalk::Start(const TSearchCriteria &, Batch, Done)
{
}

void TSearchWalk::Stop()
{
}

bool TSearchWalk::Running() const
{
    return false;
}
