#pragma once
// Threads in the manner of the class library: a thread object with Execute, Terminate and
// FreeOnTerminate, and a blocking call of a procedure on the main thread (Synchronize).
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>

#include "Platform/Runtime/Handles.h"

namespace Rtl
{

// The main thread is the one that calls InitMainThread (programs and test mains call it first).
void InitMainThread();
DWORD MainThreadId();
bool IsMainThread();
// True on the main thread, and on any thread while none was named (a DLL or tool that makes windows
// of its own without InitMainThread).
bool OnMainThread();

// Once shutdown has begun, Synchronize gives up instead of waiting for the main thread.
void BeginShutdown();
bool ShutdownBegun();
void ResetShutdownForTests();

// Runs fn on the main thread and waits for it. On the main thread it runs at once. Returns false,
// without running fn, when shutdown began before the main thread took the call. An exception of fn
// is raised again in the calling thread.
bool Synchronize(const std::function<void()> &fn);

// Runs the calls queued by other threads; the main thread's message loop calls it when woken.
// Returns true when something ran.
bool CheckSynchronize();

// How a queued call wakes the main thread. By default a WM_NULL thread message; the application
// object installs a post to its own window.
void SetSynchronizeWakeup(std::function<void()> wakeup);

// Where exceptions that end a worker thread go (the program's exception catcher). Null: dropped.
void SetThreadExceptionHook(std::function<void(const std::exception_ptr &)> hook);
// Hands e to that hook (a worker's boundary that is not a Thread's Execute).
void HandleThreadException(const std::exception_ptr &e);

class Thread
{
  public:
    // The thread is always created suspended; Start runs it.
    Thread();
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    void Start();
    void Terminate()
    {
        terminated_ = true;
    }
    bool Terminated() const
    {
        return terminated_;
    }
    // Waits for Execute to return; on the main thread it runs the thread's Synchronize calls
    // meanwhile. Not for FreeOnTerminate threads.
    void WaitFor();
    bool Finished() const
    {
        return finished_;
    }

    // With FreeOnTerminate the object deletes itself after Execute returns.
    void SetFreeOnTerminate(bool v)
    {
        freeOnTerminate_ = v;
    }
    void SetPriority(int priority); // THREAD_PRIORITY_*
    DWORD ThreadId() const
    {
        return id_;
    }
    HANDLE Handle() const
    {
        return handle_.Get();
    }

  protected:
    virtual void Execute() = 0;
    // Called on the thread (inside the catch) when Execute left by an exception; the default hands
    // the exception to the process-wide thread-exception hook.
    virtual void OnThreadException();

  private:
    // What the new thread reads first: the object it runs, or null when the object went before Start.
    struct Launch
    {
        std::atomic<Thread *> self;
    };

    static unsigned __stdcall Entry(void *launch);

    UniqueHandle handle_;
    // Owned here until Start or the destructor resumes the thread; from then on the thread frees it.
    Launch *launch_ = nullptr;
    DWORD id_ = 0;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> freeOnTerminate_{false};
    bool started_ = false;
};

} // namespace Rtl
