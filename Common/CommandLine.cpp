/*
 * Separates the program's arguments from its own name and checks or copies such texts.
 * GetCommandLineTail matches on lower-cased copies through StartsAt but lets Tail cut the
 * original, so the arguments keep their case.
 */
#include "Common/CommandLine.h"

#include <windows.h>

#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"

namespace
{

constexpr size_t kMaxTail = 1000;

bool StartsAt(std::wstring_view text, size_t offset, std::wstring_view part)
{
    // The length test comes before substr, which throws when the offset lies past the end.
    return !part.empty() && text.size() >= offset + part.size() && text.substr(offset, part.size()) == part;
}

std::wstring Tail(std::wstring_view commandLine, size_t start)
{
    // The start may lie past the end, as when the closing quote is missing.
    if (start >= commandLine.size())
        return {};
    return Rtl::Trim(commandLine.substr(start, kMaxTail));
}

} // namespace

std::wstring GetCommandLineTail(std::wstring_view commandLine, std::wstring_view programPath)
{
    std::wstring line = Rtl::LowerCase(commandLine);
    std::wstring path = Rtl::LowerCase(programPath);
    size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);

    // The full path is tried before the bare name. For "c:\a\p.exe" in quotes followed by /w, the
    // path has 10 characters, so the tail starts at 12 and trims to /w.
    if (!line.empty() && line[0] == L'"')
    {
        // Past the opening quote, the program text and the closing quote.
        if (StartsAt(line, 1, path))
            return Tail(commandLine, path.size() + 2);
        if (StartsAt(line, 1, name))
            return Tail(commandLine, name.size() + 2);
        return std::wstring(commandLine);
    }
    if (StartsAt(line, 0, path))
        return Tail(commandLine, path.size());
    if (StartsAt(line, 0, name))
        return Tail(commandLine, name.size());
    return std::wstring(commandLine);
}

std::wstring GetCommandLineTail()
{
    const wchar_t *line = GetCommandLineW();
    return GetCommandLineTail(line ? line : L"", Rtl::ProgramFilePath());
}

bool IsStartSwitch(std::wstring_view argument)
{
    for (std::wstring_view s : {L"/w", L"/afterinstall", L"/startup", L"/restart"})
        if (argument == s)
            return true;
    return false;
}

bool HasSwitchForm(std::wstring_view text)
{
    return !text.empty() && text.front() == L'/';
}

void CopyToWideBuffer(std::wstring_view text, wchar_t *buffer, size_t maxLen)
{
    if (!buffer)
        return;
    // With maxLen 3, "abcd" becomes "abc" and the zero goes to index 3, the buffer's fourth
    // character.
    size_t n = text.size() < maxLen ? text.size() : maxLen;
    text.copy(buffer, n);
    buffer[n] = L'\0';
}
