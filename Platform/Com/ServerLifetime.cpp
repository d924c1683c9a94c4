/*
 * Keeps the object and lock counts, the start of the idle time and the suspended flag under one
 * mutex. When the last object or lock goes, the idle time starts anew; once it has run out, Step
 * asks for suspension first and for the end on a later call.
 */
#include "Platform/Com/ServerLifetime.h"

#include "Platform/Runtime/Clock.h"

namespace Com
{

uint64_t TServerLifetime::IdleTimeoutFor(std::optional<uint64_t> askedMs)
{
    // Out of range means the default, not the nearest bound: 500 gives 60000, while 5000 stays
    // 5000.
    if (!askedMs || *askedMs < MinIdleTimeoutMs || *askedMs > IdleTimeoutMs)
        return IdleTimeoutMs;
    return *askedMs;
}

TServerLifetime::TServerLifetime(uint64_t idleTimeoutMs)
    : FIdleTimeoutMs(IdleTimeoutFor(idleTimeoutMs)), FIdleSince(Rtl::TickCount64())
{
}

void TServerLifetime::ObjectCreated()
{
    std::lock_guard<std::mutex> g(FMutex);
    ++FObjects;
}

void TServerLifetime::ObjectReleased()
{
    std::lock_guard<std::mutex> g(FMutex);
    // An unbalanced release must not make a later object's release look like the last one.
    if (FObjects == 0)
        return;
    if (--FObjects == 0 && FLocks == 0)
        FIdleSince = Rtl::TickCount64();
}

void TServerLifetime::Lock(bool lock)
{
    std::lock_guard<std::mutex> g(FMutex);
    if (lock)
        ++FLocks;
    else if (FLocks > 0 && --FLocks == 0 && FObjects == 0)
        FIdleSince = Rtl::TickCount64();
}

long TServerLifetime::Objects() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FObjects;
}

long TServerLifetime::Locks() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FLocks;
}

bool TServerLifetime::Idle() const
{
    // Takes no lock itself: callers already hold FMutex, which is not recursive.
    return FObjects == 0 && FLocks == 0;
}

std::optional<uint64_t> TServerLifetime::IdleRemainingMs() const
{
    std::lock_guard<std::mutex> g(FMutex);
    if (!Idle() || FSuspended)
        return std::nullopt;
    uint64_t idle = Rtl::TickCount64() - FIdleSince;
    return idle >= FIdleTimeoutMs ? 0 : FIdleTimeoutMs - idle;
}

TServerStep TServerLifetime::Step()
{
    std::lock_guard<std::mutex> g(FMutex);
    // An object or lock that arrives around the suspension still keeps the server running. Once it
    // goes, the next step quits without another idle wait, as the suspension is never undone.
    if (!Idle())
        return TServerStep::Serve;
    if (FSuspended)
        return TServerStep::Quit;
    if (Rtl::TickCount64() - FIdleSince < FIdleTimeoutMs)
        return TServerStep::Serve;
    FSuspended = true;
    return TServerStep::SuspendClassObjects;
}

} // namespace Com
