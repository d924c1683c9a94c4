#pragma once
// The tick clock. Production code reads the system's tick count; tests install their own source.
#include <cstdint>
#include <functional>

namespace Rtl
{

uint64_t TickCount64();
// The low 32 bits, for values that travel as 32 bits and wrap after about 49.7 days.
uint32_t TickCount32();

// Replaces the tick source (nullptr restores the system clock). Tests only.
void SetTickSource(std::function<uint64_t()> source);

// True when the 32-bit tick `now` has reached `due`, also across the wrap (valid for distances
// below 2^31 ms).
inline bool TickReached(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) >= 0;
}

// Milliseconds from `since` to `now` on the 32-bit clock, correct across one wrap.
inline uint32_t TickElapsed(uint32_t now, uint32_t since)
{
    return now - since;
}

} // namespace Rtl
