#include "Platform/Debug/ComputerInfo.h"

#include <windows.h>

#include <x86intrin.h>

#include <vector>

#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/RegKey.h"
#include "Platform/Runtime/Strings.h"

namespace Dbg
{

namespace
{

// Machine-wide values live in the native registry view; a 32-bit process asks for it explicitly.
bool ReadMachineValue(const wchar_t *subKey, const wchar_t *name, std::wstring *text, DWORD *number)
{
    // Closed on every way out, a failed allocation of the buffers below included.
    Rtl::UniqueRegKey owner;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, owner.Put()) != ERROR_SUCCESS)
        return false;
    HKEY key = owner.Get();
    bool ok = false;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
    {
        if (text && (type == REG_SZ || type == REG_EXPAND_SZ))
        {
            std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
            DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
            if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &bytes) ==
                ERROR_SUCCESS)
            {
                buf.back() = L'\0';
                *text = buf.data();
                ok = true;
            }
        }
        else if (number && type == REG_DWORD)
        {
            DWORD value = 0;
            DWORD bytes = sizeof(value);
            if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &bytes) == ERROR_SUCCESS)
            {
                *number = value;
                ok = true;
            }
        }
    }
    return ok;
}

const wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// Counts time-stamp ticks against the performance counter over a short interval. Measured once:
// the report is written on any thread, sometimes many times, and the clock does not change.
unsigned MeasureRawFrequencyMHz()
{
    LARGE_INTEGER freq{}, start{}, now{};
    if (!QueryPerformanceFrequency(&freq) || freq.QuadPart <= 0)
        return 0;
    const LONGLONG interval = freq.QuadPart / 50; // 20 ms
    QueryPerformanceCounter(&start);
    unsigned long long tscStart = __rdtsc();
    do
    {
        Sleep(1);
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < interval);
    unsigned long long tscEnd = __rdtsc();
    double seconds = double(now.QuadPart - start.QuadPart) / double(freq.QuadPart);
    if (seconds <= 0)
        return 0;
    return static_cast<unsigned>(double(tscEnd - tscStart) / seconds / 1e6 + 0.5);
}

} // namespace

WindowsProduct GetWindowsProduct()
{
    WindowsProduct p;
    const Rtl::OsVersionInfo &v = Rtl::OsVersion();
    if (!ReadMachineValue(kCurrentVersionKey, L"ProductName", &p.productName, nullptr) || p.productName.empty())
        p.productName = L"Windows " + std::to_wstring(v.major) + L"." + std::to_wstring(v.minor);
    p.servicePack = v.servicePack;
    if (p.servicePack.empty())
        ReadMachineValue(kCurrentVersionKey, L"CSDVersion", &p.servicePack, nullptr);
    p.build = std::to_wstring(v.build);
    return p;
}

bool GetProcessorInfo(ProcessorInfo &info)
{
    std::wstring name;
    if (!ReadMachineValue(kProcessorKey, L"ProcessorNameString", &name, nullptr))
        return false;
    info.name = Rtl::Trim(name);
    if (info.name.empty())
        return false;
    static const unsigned raw = MeasureRawFrequencyMHz();
    info.rawFreqMHz = raw;
    DWORD nominal = 0;
    if (ReadMachineValue(kProcessorKey, L"~MHz", nullptr, &nominal) && nominal > 0)
        info.normFreqMHz = nominal;
    else
        info.normFreqMHz = (raw + 5) / 10 * 10;
    return true;
}

bool GetMemoryInfo(MemoryInfo &info)
{
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof(m);
    if (!GlobalMemoryStatusEx(&m))
        return false;
    const uint64_t mib = 1048576;
    info.totalPhysicalMiB = m.ullTotalPhys / mib;
    info.physicalMemoryLoad = m.dwMemoryLoad;
    // The commit limit is physical memory plus the page file; what lies beyond the physical
    // memory is the page file.
    uint64_t swapTotal = m.ullTotalPageFile > m.ullTotalPhys ? m.ullTotalPageFile - m.ullTotalPhys : 0;
    uint64_t swapFree = m.ullAvailPageFile > m.ullAvailPhys ? m.ullAvailPageFile - m.ullAvailPhys : 0;
    if (swapFree > swapTotal)
        swapFree = swapTotal;
    if (swapTotal < mib) // no page file: the commit limit differs from physical memory by rounding only
        swapTotal = swapFree = 0;
    info.swapFileSizeMiB = swapTotal / mib;
    info.swapFileUsage = swapTotal ? static_cast<unsigned>((swapTotal - swapFree) * 100 / swapTotal) : 0;
    return true;
}

} // namespace Dbg
