#include "Platform/Runtime/ProgramPath.h"

#include <windows.h>

#include <vector>

namespace Rtl
{

std::wstring ProgramFilePath()
{
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (;;)
    {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        // A cut name fills the buffer exactly: try again with more room.
        if (n < buf.size())
            return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

} // namespace Rtl
