#pragma once
// Which folder texts the dialog helper takes from the messages that ask it to move a dialog. Anybody can
// send those messages, and the text goes to the shell's parser inside the program that shows the dialog:
// a text it chokes on (under Wine, one that starts with "/" and names a Unix path) takes that program
// down. Header-only, as the forms it builds on: the library links the system's DLLs only.
#include <string_view>

#include "Folder/Model/PathFormRules.h"

namespace HelperRules
{

// A shell name as the folder menu keeps its special folders ("Libraries\Music", "Computer\C:",
// "shell:personal"): parts between backslashes, none of them empty (but a last one after a trailing
// backslash), "." or ".."; no colon in the first part but after "shell", and none at its second place
// (a drive-relative path); no backslash first (a root-relative path).
inline bool IsShellName(std::wstring_view path)
{
    const size_t slash = path.find(L'\\');
    const std::wstring_view first = path.substr(0, slash);
    if (first.empty() || first == L"." || first == L"..")
        return false;
    if (first.find(L':') != std::wstring_view::npos &&
        (!PathForms::StartsWithNoCase(first, L"shell:") || first.size() == 6 ||
         first.find(L':', 6) != std::wstring_view::npos))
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

// Whether text names a folder the way the folder-menu program asks a dialog to show one: a drive, UNC or
// long path, a shell namespace path or a shell name; no "/" (no file or shell name holds one) and no
// control character anywhere. The helper cannot ask the folder menu's list of special folders, so a
// shell name is taken by its form.
inline bool IsFolderToSet(std::wstring_view text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (c < L' ' || c == L'/')
            return false;
    if (text.substr(0, 2) == L"\\\\")
        return PathForms::IsDriveUncOrLongPath(text);
    if (PathForms::IsDriveRoot(text))
        return true;
    if (text.substr(0, 2) == L"::")
        return PathForms::IsNamespacePath(text);
    return text[0] != L'\\' && !(text.size() >= 2 && text[1] == L':') && IsShellName(text);
}

} // namespace HelperRules
