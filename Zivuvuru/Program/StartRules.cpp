/*
 * Follows one start through Begin, End and the grace time after it, and remembers the last folder
 * opened in that span for NoFolderRequest to answer by.
 */
#include "Zivuvuru/Program/StartRules.h"

void TStartRequests::Begin()
{
    phase_ = TPhase::Starting;
    folder_.clear();
}

void TStartRequests::End(uint32_t now)
{
    if (phase_ != TPhase::Starting)
        return;
    phase_ = TPhase::Started;
    endTick_ = now;
}

bool TStartRequests::InStart(uint32_t now) const
{
    switch (phase_)
    {
    case TPhase::Starting:
        return true;
    case TPhase::Started:
        // Unsigned subtraction survives the wrap: an end at 0xFFFFFF00 and now at 0x100 give 512,
        // under 5000.
        return static_cast<uint32_t>(now - endTick_) < StartGraceMs;
    case TPhase::NotStarted:
        break;
    }
    return false;
}

void TStartRequests::FolderOpening(const std::wstring &path, uint32_t now)
{
    if (!path.empty() && InStart(now))
        folder_ = path;
}

TNoFolderRequest TStartRequests::NoFolderRequest(uint32_t now) const
{
    return !folder_.empty() && InStart(now) ? TNoFolderRequest::KeepFolderInFront : TNoFolderRequest::OpenComputer;
}
