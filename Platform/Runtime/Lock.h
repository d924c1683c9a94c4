#pragma once
// The re-entrant lock (a critical section): one thread may take it again while it holds it.
#include <windows.h>

namespace Rtl
{

class RecursiveLock
{
  public:
    RecursiveLock()
    {
        InitializeCriticalSection(&cs_);
    }
    ~RecursiveLock()
    {
        DeleteCriticalSection(&cs_);
    }
    RecursiveLock(const RecursiveLock &) = delete;
    RecursiveLock &operator=(const RecursiveLock &) = delete;

    void Enter()
    {
        EnterCriticalSection(&cs_);
    }
    void Leave()
    {
        LeaveCriticalSection(&cs_);
    }
    bool TryEnter()
    {
        return TryEnterCriticalSection(&cs_) != FALSE;
    }

  private:
    CRITICAL_SECTION cs_;
};

class LockGuard
{
  public:
    explicit LockGuard(RecursiveLock &lock) : lock_(lock)
    {
        lock_.Enter();
    }
    ~LockGuard()
    {
        lock_.Leave();
    }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

  private:
    RecursiveLock &lock_;
};

} // namespace Rtl
