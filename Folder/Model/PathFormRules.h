#pragma once
// The forms of folder text that may come from another process and still go to the shell's parser: a
// drive, UNC or long path, a shell namespace path. Header-only: the hook library, which runs inside other
// programs and links the system's DLLs only, checks the texts it is sent with the same rules.
#include <string_view>

namespace PathForms
{

inline bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

inline bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Whether text starts with prefix, ASCII letters of either case alike.
inline bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        const wchar_t a = IsAsciiLetter(text[i]) ? static_cast<wchar_t>(text[i] | 0x20) : text[i];
        const wchar_t b = IsAsciiLetter(prefix[i]) ? static_cast<wchar_t>(prefix[i] | 0x20) : prefix[i];
        if (a != b)
            return false;
    }
    return true;
}

// "C:" alone or before a backslash.
inline bool IsDriveRoot(std::wstring_view path)
{
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == L':' && (path.size() == 2 || path[2] == L'\\');
}

// A server and a share after the two leading backslashes.
inline bool IsServerAndShare(std::wstring_view rest)
{
    const size_t slash = rest.find(L'\\');
    if (slash == 0 || slash == std::wstring_view::npos || slash + 1 == rest.size() || rest[slash + 1] == L'\\')
        return false;
    const std::wstring_view server = rest.substr(0, slash);
    // "." and "?" open the device and the raw namespaces, not a server.
    return server != L"." && server != L"?" && server.find_first_of(L"/:*?\"<>|") == std::wstring_view::npos;
}

// A drive path (a letter and a colon, alone or before a backslash), a UNC path (two backslashes, a server
// and a share) or one of those behind the \\?\ prefix; no control character anywhere.
inline bool IsDriveUncOrLongPath(std::wstring_view path)
{
    for (wchar_t c : path)
        if (c < L' ')
            return false;
    constexpr std::wstring_view longPrefix = L"\\\\?\\";
    if (path.substr(0, longPrefix.size()) == longPrefix)
    {
        const std::wstring_view rest = path.substr(longPrefix.size());
        return StartsWithNoCase(rest, L"UNC\\") ? IsServerAndShare(rest.substr(4)) : IsDriveRoot(rest);
    }
    if (path.substr(0, 2) == L"\\\\")
        return IsServerAndShare(path.substr(2));
    return IsDriveRoot(path);
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
inline bool IsGuidText(std::wstring_view text)
{
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}')
        return false;
    for (size_t i = 1; i < 37; ++i)
        if (i == 9 || i == 14 || i == 19 || i == 24 ? text[i] != L'-' : !IsHexDigit(text[i]))
            return false;
    return true;
}

// "::" and a GUID, alone or before a backslash and more.
inline bool IsNamespacePath(std::wstring_view path)
{
    if (path.substr(0, 2) != L"::")
        return false;
    const size_t slash = path.find(L'\\');
    return IsGuidText(path.substr(2, slash == std::wstring_view::npos ? slash : slash - 2));
}

} // namespace PathForms
