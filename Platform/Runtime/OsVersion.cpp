/*
 * Asks ntdll for the Windows version on first use, keeps the answer in a function-local static and
 * lets OsVersionAtLeast compare against it.
 */
#include "Platform/Runtime/OsVersion.h"

#include "Platform/Runtime/ProcAddress.h"

namespace Rtl
{

namespace
{

OsVersionInfo ReadOsVersion()
{
    OsVersionInfo info;
    using RtlGetVersionFn = LONG(WINAPI *)(OSVERSIONINFOW *);
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof(v);
    bool ok = false;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll"))
    {
        auto fn = ProcAddress<RtlGetVersionFn>(ntdll, "RtlGetVersion");
        // Zero means success; otherwise the fields keep their zeros and a check for 6.1 answers
        // false.
        ok = fn && fn(&v) == 0;
    }
    if (ok)
    {
        info.major = v.dwMajorVersion;
        info.minor = v.dwMinorVersion;
        info.build = v.dwBuildNumber;
        info.servicePack = v.szCSDVersion;
    }
    return info;
}

} // namespace

const OsVersionInfo &OsVersion()
{
    static const OsVersionInfo info = ReadOsVersion();
    return info;
}

bool OsVersionAtLeast(DWORD major, DWORD minor)
{
    const OsVersionInfo &v = OsVersion();
    // The minor number decides only between equal majors: 10.0 passes for 6.1.
    return v.major > major || (v.major == major && v.minor >= minor);
}

} // namespace Rtl
