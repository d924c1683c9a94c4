/*
 * Serves ticks from an installed source or, without one, from the system, with a mutex guarding
 * the source.
 */
#include "Platform/Runtime/Clock.h"

#include <windows.h>

#include <mutex>

namespace Rtl
{

namespace
{
std::mutex sourceMutex;
std::function<uint64_t()> tickSource;
} // namespace

uint64_t TickCount64()
{
    {
        std::lock_guard<std::mutex> g(sourceMutex);
        // Called under the lock, so the source must not use this clock itself.
        if (tickSource)
            return tickSource();
    }
    return GetTickCount64();
}

uint32_t TickCount32()
{
    return static_cast<uint32_t>(TickCount64());
}

void SetTickSource(std::function<uint64_t()> source)
{
    std::lock_guard<std::mutex> g(sourceMutex);
    tickSource = std::move(source);
}

} // namespace Rtl
