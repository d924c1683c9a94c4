#include "Platform/Runtime/Wow64.h"

#include <windows.h>

#include "Platform/Runtime/ProcAddress.h"

namespace Rtl
{

bool IsWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI *)(HANDLE, PBOOL);
    static const bool wow64 = [] {
        // Bound by name: systems before XP SP2 lack it.
        auto fn = ProcAddress<IsWow64ProcessFn>(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");
        BOOL result = FALSE;
        return fn && fn(GetCurrentProcess(), &result) && result;
    }();
    return wow64;
}

} // namespace Rtl
