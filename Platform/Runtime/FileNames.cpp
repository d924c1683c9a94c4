/*
 * Splits and classifies paths by character searches on the text alone; the three drive tests build
 * on one another, from HasDriveLetter through IsDrivePath to IsDriveRoot, so a change to one
 * shifts those after it.
 */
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
    // Searching for the separators together with the dot lets a folder's own dot lose: in "a.b\c"
    // the last hit is the backslash at 3, so the result is empty.
    size_t dot = path.find_last_of(L".\\:");
    if (dot == std::wstring_view::npos || path[dot] != L'.')
        return {};
    return path.substr(dot);
}

bool IsUncPath(std::wstring_view path)
{
    if (!IsDoubleBackslashPath(path))
        return false;
    // Without a third backslash find gives npos, and npos - 2 is still longer than the rest, so
    // the server is all that follows the prefix.
    const std::wstring_view server = path.substr(2, path.find(L'\\', 2) - 2);
    return !server.empty() && server != L"?" && server != L".";
}

bool IsDoubleBackslashPath(std::wstring_view path)
{
    return path.starts_with(L"\\\\");
}

bool HasDriveLetter(std::wstring_view path)
{
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

bool IsDrivePath(std::wstring_view path)
{
    return HasDriveLetter(path) && (path.size() == 2 || path[2] == L'\\');
}

bool IsDriveRoot(std::wstring_view path)
{
    return IsDrivePath(path) && path.size() <= 3;
}

std::wstring WithTrailingBackslash(std::wstring_view path)
{
    std::wstring result(path);
    if (!result.empty() && result.back() != L'\\')
        result += L'\\';
    return result;
}

std::wstring WithoutTrailingBackslashes(std::wstring_view path)
{
    const size_t end = path.find_last_not_of(L'\\');
    return end == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, end + 1));
}

} // namespace Rtl
