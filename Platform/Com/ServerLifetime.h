#pragma once
// The lifetime of a local COM server started by COM ("-Embedding"): it counts the objects it serves
// and the locks callers hold, and ends once it has been idle for a while, so that a quick second
// activation reuses the running process instead of starting another.
#include <cstdint>
#include <mutex>
#include <optional>

namespace Com
{

// What the server's idle check tells the caller to do.
enum class TServerStep
{
    Serve,               // keep running
    SuspendClassObjects, // idle long enough: suspend the class objects (CoSuspendClassObjects) now,
                         // so no activation arrives while the process winds down, then check again
    Quit,                // suspended and nothing alive: revoke the class objects and end the loop
};

class TServerLifetime
{
  public:
    // How long the server stays without objects or locks before it ends: counted from the last
    // release, or from its start when nothing ever came.
    static constexpr uint64_t IdleTimeoutMs = 60000;
    // The shortest idle time a server may be given: it must outlast the start of the process that
    // asked COM for it, or that first activation would find the class suspended.
    static constexpr uint64_t MinIdleTimeoutMs = 1000;

    // The idle time asked for, when it lies between the shortest and the default; the default
    // otherwise: no setting keeps a server longer than the default.
    static uint64_t IdleTimeoutFor(std::optional<uint64_t> askedMs);

    // The start is now on the tick clock (Rtl::TickCount64); idleTimeoutMs goes through IdleTimeoutFor.
    explicit TServerLifetime(uint64_t idleTimeoutMs = IdleTimeoutMs);

    uint64_t IdleTimeout() const
    {
        return FIdleTimeoutMs;
    }

    // An object created for a client, and its final release.
    void ObjectCreated();
    void ObjectReleased();
    // IClassFactory::LockServer.
    void Lock(bool lock);

    long Objects() const;
    long Locks() const;

    // Milliseconds until the idle end is due (0 when it is due); nothing while an object or a lock is
    // alive or once the class objects are suspended.
    std::optional<uint64_t> IdleRemainingMs() const;
    // Run from the server's timer.
    TServerStep Step();

  private:
    bool Idle() const;

    const uint64_t FIdleTimeoutMs;
    mutable std::mutex FMutex;
    long FObjects = 0;
    long FLocks = 0;
    uint64_t FIdleSince;
    bool FSuspended = false;
};

} // namespace Com
