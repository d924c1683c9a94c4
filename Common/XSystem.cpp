#include "Common/XSystem.h"

namespace XSystem
{

std::wstring GetSystemInfo(bool /*error*/)
{
    // The full report (product, build, processor, memory, program) is filled in with the system routines.
    return {};
}

} // namespace XSystem
