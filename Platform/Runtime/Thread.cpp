#include "Platform/Runtime/Thread.h"

#include <process.h>

#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace Rtl
{

namespace
{

std::atomic<DWORD> mainThreadId{0};
std::atomic<bool> shutdownBegun{false};

struct SyncCall
{
    enum class State
    {
        Pending,
        Running,
        Done,
        Cancelled
    };
    const std::function<void()> *fn = nullptr;
    State state = State::Pending;
    std::exception_ptr error;
    UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

std::mutex syncMutex;
std::deque<std::shared_ptr<SyncCall>> syncQueue;
std::function<void()> syncWakeup;

void Wake()
{
    std::function<void()> w;
    {
        std::lock_guard<std::mutex> g(syncMutex);
        w = syncWakeup;
    }
    if (w)
        w();
    else if (DWORD id = mainThreadId.load())
        PostThreadMessageW(id, WM_NULL, 0, 0);
}

} // namespace

void InitMainThread()
{
    mainThreadId = GetCurrentThreadId();
}

DWORD MainThreadId()
{
    return mainThreadId;
}

bool IsMainThread()
{
    return GetCurrentThreadId() == mainThreadId.load();
}

bool OnMainThread()
{
    DWORD id = mainThreadId.load();
    return id == 0 || id == GetCurrentThreadId();
}

void BeginShutdown()
{
    shutdownBegun = true;
}

bool ShutdownBegun()
{
    return shutdownBegun;
}

void ResetShutdownForTests()
{
    shutdownBegun = false;
}

void SetSynchronizeWakeup(std::function<void()> wakeup)
{
    std::lock_guard<std::mutex> g(syncMutex);
    syncWakeup = std::move(wakeup);
}

bool Synchronize(const std::function<void()> &fn)
{
    if (IsMainThread() || mainThreadId.load() == 0)
    {
        fn();
        return true;
    }
    if (ShutdownBegun())
        return false;
    auto call = std::make_shared<SyncCall>();
    call->fn = &fn;
    {
        std::lock_guard<std::mutex> g(syncMutex);
        syncQueue.push_back(call);
    }
    Wake();
    for (;;)
    {
        if (WaitForSingleObject(call->done.Get(), 50) == WAIT_OBJECT_0)
        {
            std::lock_guard<std::mutex> g(syncMutex);
            if (call->state == SyncCall::State::Cancelled)
                return false;
            break;
        }
        if (ShutdownBegun())
        {
            std::lock_guard<std::mutex> g(syncMutex);
            if (call->state == SyncCall::State::Pending)
            {
                call->state = SyncCall::State::Cancelled;
                return false;
            }
            // Already running on the main thread: it uses our fn, so wait for it to finish.
        }
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return true;
}

bool CheckSynchronize()
{
    bool ran = false;
    for (;;)
    {
        std::shared_ptr<SyncCall> call;
        {
            std::lock_guard<std::mutex> g(syncMutex);
            while (!syncQueue.empty() && syncQueue.front()->state == SyncCall::State::Cancelled)
                syncQueue.pop_front();
            if (syncQueue.empty())
                return ran;
            call = syncQueue.front();
            syncQueue.pop_front();
            // Once shutdown has begun the main thread takes no more calls: the waiting thread
            // gives up at once instead of at its next look.
            if (ShutdownBegun())
            {
                call->state = SyncCall::State::Cancelled;
                SetEvent(call->done.Get());
                continue;
            }
            call->state = SyncCall::State::Running;
        }
        try
        {
            (*call->fn)();
        }
        catch (...)
        {
            call->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> g(syncMutex);
            call->state = SyncCall::State::Done;
        }
        SetEvent(call->done.Get());
        ran = true;
    }
}

namespace
{
std::mutex hookMutex;
std::function<void(const std::exception_ptr &)> threadExceptionHook;
} // namespace

void SetThreadExceptionHook(std::function<void(const std::exception_ptr &)> hook)
{
    std::lock_guard<std::mutex> g(hookMutex);
    threadExceptionHook = std::move(hook);
}

void HandleThreadException(const std::exception_ptr &e)
{
    std::function<void(const std::exception_ptr &)> hook;
    {
        std::lock_guard<std::mutex> g(hookMutex);
        hook = threadExceptionHook;
    }
    if (hook)
        hook(e);
}

void Thread::OnThreadException()
{
    HandleThreadException(std::current_exception());
}

namespace
{

// Waits for a thread to end. On the main thread the wait runs the queued calls meanwhile: the thread
// may be waiting in Synchronize for this very thread, and neither would ever go on.
void WaitServingCalls(HANDLE thread)
{
    if (!IsMainThread())
    {
        WaitForSingleObject(thread, INFINITE);
        return;
    }
    while (WaitForSingleObject(thread, 10) == WAIT_TIMEOUT)
        CheckSynchronize();
}

} // namespace

Thread::Thread()
{
    auto launch = std::make_unique<Launch>();
    launch->self = this;
    unsigned id = 0;
    handle_.Reset(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Thread::Entry, launch.get(), CREATE_SUSPENDED, &id)));
    id_ = id;
    if (handle_)
        launch_ = launch.release();
}

Thread::~Thread()
{
    if (!freeOnTerminate_ && handle_ && started_ && !finished_)
    {
        terminated_ = true;
        WaitServingCalls(handle_.Get());
    }
    else if (handle_ && !started_)
    {
        // Never started: the suspended thread is let run out, and finding no object it returns at once.
        // Killing it is no shortcut: the system goes on setting a new thread up after the call that
        // made it returned, a thread killed meanwhile can take the whole 32-bit process down with it
        // under Wine, and a killed thread never frees what the runtime gave it for its start.
        launch_->self = nullptr;
        launch_ = nullptr;
        ResumeThread(handle_.Get());
    }
}

void Thread::Start()
{
    if (started_ || !handle_)
        return;
    started_ = true;
    launch_ = nullptr;
    ResumeThread(handle_.Get());
}

void Thread::WaitFor()
{
    if (handle_ && started_)
        WaitServingCalls(handle_.Get());
}

void Thread::SetPriority(int priority)
{
    if (handle_)
        SetThreadPriority(handle_.Get(), priority);
}

unsigned __stdcall Thread::Entry(void *p)
{
    Thread *self = nullptr;
    {
        std::unique_ptr<Launch> launch(static_cast<Launch *>(p));
        self = launch->self;
    }
    if (!self)
        return 0;
    try
    {
        self->Execute();
    }
    catch (...)
    {
        try
        {
            self->OnThreadException();
        }
        catch (...)
        {
            // The thread's own handler failed: nothing is left to hand it to, and nothing may leave the thread.
        }
    }
    if (self->freeOnTerminate_)
    {
        self->finished_ = true;
        delete self;
    }
    else
        self->finished_ = true;
    return 0;
}

} // namespace Rtl
