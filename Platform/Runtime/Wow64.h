#pragma once
// Whether this process runs under WOW64, the 32-bit layer of 64-bit Windows, whose file system and
// registry views it redirects.

namespace Rtl
{

// True when this process is a 32-bit process on 64-bit Windows. A 64-bit process answers false:
// it is not redirected. Computed once.
bool IsWow64();

} // namespace Rtl
