#include "Platform/Runtime/FileNames.h"

namespace Rtl
{

std::wstring ExtractFileName(std::wstring_view path)
{
    size_t p = path.find_last_of(L"\\:");
    return std::wstring(p == std::wstring_view::npos ? path : path.substr(p + 1));
}

std::wstring ExtractFilePath(std::wstring_view path)
{
    size_t p = path.find_last_of(L"\\:");
    return p == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, p + 1));
}

std::wstring_view ExtractFileExt(std::wstring_view path)
{
    size_t dot = path.find_last_of(L".\\:");
    if (dot == std::wstring_view::npos || path[dot] != L'.')
        return {};
    return path.substr(dot);
}

} // namespace Rtl
