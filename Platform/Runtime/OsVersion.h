#pragma once
// The version of the running Windows as the kernel reports it (RtlGetVersion, there on every
// version). GetVersion and GetVersionEx answer what the program's manifest declares it supports,
// which hides Windows 10 from older manifests: this is the one version check of the programs.
#include <windows.h>

#include <string>

namespace Rtl
{

struct OsVersionInfo
{
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    std::wstring servicePack; // empty without a service pack
};

// Read once per process.
const OsVersionInfo &OsVersion();

// True when the running Windows is major.minor or later.
bool OsVersionAtLeast(DWORD major, DWORD minor);

} // namespace Rtl
