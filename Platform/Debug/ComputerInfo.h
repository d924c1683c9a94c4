#pragma once
// Figures about the machine for the system report: the Windows product, the processor and the
// memory. Each reader is independent, so a failure drops only its own part of the report.
#include <cstdint>
#include <string>

namespace Dbg
{

struct WindowsProduct
{
    std::wstring productName; // "Windows 10 Pro"; the version numbers when the name is unknown
    std::wstring servicePack; // empty without a service pack
    std::wstring build;       // the build number in decimal
};

struct ProcessorInfo
{
    std::wstring name;        // the processor's brand text
    unsigned normFreqMHz = 0; // the nominal clock the system records for the processor
    unsigned rawFreqMHz = 0;  // measured once per process from the time-stamp counter
};

struct MemoryInfo
{
    uint64_t totalPhysicalMiB = 0;
    unsigned physicalMemoryLoad = 0; // per cent
    uint64_t swapFileSizeMiB = 0;    // the page file's share of the commit limit
    unsigned swapFileUsage = 0;      // per cent of the page file in use
};

WindowsProduct GetWindowsProduct();
// False when the processor's name cannot be read.
bool GetProcessorInfo(ProcessorInfo &info);
bool GetMemoryInfo(MemoryInfo &info);

} // namespace Dbg
