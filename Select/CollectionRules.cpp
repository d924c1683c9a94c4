/*
 * Judges a path by its spelling alone, cheapest tests first, and answers no at the first doubt,
 * since a no only costs the full resolution.
 */
#include "Select/CollectionRules.h"

#include "Platform/Runtime/Strings.h"

bool TargetIsPlainProgram(const std::wstring &target)
{
    // Eight characters is the shortest full path, as in C:\a.exe, so the indexing below stays in
    // range.
    if (target.size() < 8 || !Rtl::EndsText(L".exe", target))
        return false;
    const bool drive = target[1] == L':' && target[2] == L'\\' &&
                       ((target[0] >= L'A' && target[0] <= L'Z') || (target[0] >= L'a' && target[0] <= L'z'));
    const bool share =
        target[0] == L'\\' && target[1] == L'\\' && target[2] != L'\\' && target[2] != L'?' && target[2] != L'.';
    if (!drive && !share)
        return false;
    if (target.find_first_of(L"~%\"\t\r\n") != std::wstring::npos || target.back() == L' ')
        return false;
    const std::wstring lower = Rtl::LowerCase(target);
    // The doubled-backslash search starts at 2 to pass over a share's own leading pair.
    return lower.find(L".exe ") == std::wstring::npos && lower.find(L"\\.\\") == std::wstring::npos &&
           lower.find(L"\\..\\") == std::wstring::npos && lower.find(L"\\\\", 2) == std::wstring::npos;
}
