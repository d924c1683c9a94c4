#pragma once
// The barrier of every COM method we implement (event sinks, drop targets, shell browser
// callbacks): no exception may reach the caller, which is the system or another program. The
// exception is routed as one from a window procedure would be and becomes an HRESULT.
#include <windows.h>

#include <exception>
#include <functional>
#include <new>
#include <type_traits>

namespace Rtl
{

// Where exceptions caught on the main thread at a COM boundary go: the application object installs
// its exception routing. Unset, and on every other thread, they take the route of an exception
// that ends a worker thread (SetThreadExceptionHook).
void SetComExceptionHook(std::function<void(const std::exception_ptr &)> hook);

// Routes e, caught at the COM method named by where; never raises.
void HandleComException(const char *where, const std::exception_ptr &e) noexcept;

// The COM method whose exception is being routed on this thread, null outside the routing; the
// exception report names it.
const char *ComBoundaryInProgress();

// Runs f, which returns an HRESULT or nothing (S_OK). An exception becomes E_OUTOFMEMORY (out of
// memory) or E_FAIL after it was routed.
template <class F> HRESULT ComBoundary(const char *where, F &&f) noexcept
{
    try
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>)
        {
            f();
            return S_OK;
        }
        else
        {
            return f();
        }
    }
    catch (const std::bad_alloc &)
    {
        HandleComException(where, std::current_exception());
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        HandleComException(where, std::current_exception());
        return E_FAIL;
    }
}

} // namespace Rtl
