#pragma once
// Functions that older systems lack are bound at run time, so the programs start on every
// supported system.
#include <windows.h>

namespace Rtl
{

// The exported function as a typed pointer; null when the module is null or lacks it. The detour
// through void* keeps the cast between function pointer types free of warnings.
template <typename Fn> Fn ProcAddress(HMODULE module, const char *name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
}

} // namespace Rtl
