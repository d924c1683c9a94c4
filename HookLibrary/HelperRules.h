#pragma once
// Which folder texts the dialog helper takes from the messages that ask it to move a dialog. Anybody can
// send those messages, and the text goes to the shell's parser inside the program that shows the dialog:
// a text it chokes on (under Wine, one that starts with "/" and names a Unix path) takes that program
// down. Kept here, header-only, because the library links the system's DLLs only; the folder-menu
// program's own check of texts from outside (ExternalDialogsRules) is the same idea for its own process.
#include <string_view>

namespace HelperRules
{

namespace Detail
{

inline bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

inline bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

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
inline bool IsDrivePath(std::wstring_view path)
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
    return server != L"." && server != L"?" && server.find_first_of(L":*?\"<>|") == std::wstring_view::npos;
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

// A shell name ("Libraries\Music", "Computer\C:", "shell:personal"): each part between backslashes a
// name, no part "." or "..", and a colon in the first part only after "shell".
inline bool IsShellName(std::wstring_view path)
{
    const size_t slash = path.find(L'\\');
    const std::wstring_view first = path.substr(0, slash);
    if (first.empty() || first == L"." || first == L"..")
        return false;
    if (first.find(L':') != std::wstring_view::npos &&
        (!StartsWithNoCase(first, L"shell:") || first.size() == 6 || first.find(L':', 6) != std::wstring_view::npos))
        return false;
    if (slash == std::wstring_view::npos)
        return true;
    std::wstring_view rest = path.substr(slash + 1);
    while (!rest.empty())
    {
        const size_t next = rest.find(L'\\');
        const std::wstring_view part = rest.substr(0, next);
        if (part.empty() || part == L"." || part == L"..")
            return false;
        if (next == std::wstring_view::npos)
            break;
        rest.remove_prefix(next + 1);
    }
    return true;
}

} // namespace Detail

// Whether text names a folder the folder-menu program asks a dialog to show: a drive path, a UNC path,
// either of them behind "\\?\", a shell namespace path ("::{" a GUID "}" alone or before a backslash) or
// a shell name. No "/" (no file or shell name holds one) and no control character anywhere.
inline bool IsFolderToSet(std::wstring_view text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (c < L' ' || c == L'/')
            return false;
    if (text.substr(0, 4) == L"\\\\?\\")
    {
        const std::wstring_view rest = text.substr(4);
        return Detail::StartsWithNoCase(rest, L"UNC\\") ? Detail::IsServerAndShare(rest.substr(4))
                                                        : Detail::IsDrivePath(rest);
    }
    if (text.substr(0, 2) == L"\\\\")
        return Detail::IsServerAndShare(text.substr(2));
    if (Detail::IsDrivePath(text))
        return true;
    if (text.substr(0, 2) == L"::")
    {
        const size_t slash = text.find(L'\\');
        return Detail::IsGuidText(text.substr(2, slash == std::wstring_view::npos ? slash : slash - 2));
    }
    // A root-relative path ("\x"), a drive-relative one ("C:x") and anything with a scheme go nowhere.
    return text[0] != L'\\' && !(text.size() >= 2 && text[1] == L':') && Detail::IsShellName(text);
}

} // namespace HelperRules
