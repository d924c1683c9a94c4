/*
 * Routes an exception caught at a COM method to the main thread's hook or to the worker-thread
 * handler, publishing the method's name for that time.
 */
#include "Platform/Runtime/ComBoundary.h"

#include <mutex>

#include "Platform/Runtime/Thread.h"

namespace Rtl
{

namespace
{

std::mutex hookMutex;
std::function<void(const std::exception_ptr &)> comHook;
thread_local const char *boundaryInProgress = nullptr;

} // namespace

void SetComExceptionHook(std::function<void(const std::exception_ptr &)> hook)
{
    std::lock_guard<std::mutex> g(hookMutex);
    comHook = std::move(hook);
}

const char *ComBoundaryInProgress()
{
    return boundaryInProgress;
}

void HandleComException(const char *where, const std::exception_ptr &e) noexcept
{
    if (!e)
        return;
    // Kept and put back at the end, so that a COM method failing during another's routing does not
    // erase the outer name.
    const char *outer = boundaryInProgress;
    boundaryInProgress = where;
    try
    {
        // Copied under the lock but called outside it, so the hook may call SetComExceptionHook.
        std::function<void(const std::exception_ptr &)> hook;
        if (IsMainThread())
        {
            std::lock_guard<std::mutex> g(hookMutex);
            hook = comHook;
        }
        if (hook)
            hook(e);
        else
            HandleThreadException(e);
    }
    catch (...)
    {
        // The handler was the last place to go, and nothing may leave a COM method.
    }
    boundaryInProgress = outer;
}

} // namespace Rtl
