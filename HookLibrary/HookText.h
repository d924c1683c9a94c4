#pragma once
// The texts the hook library hands to the folder-menu program in global atoms: hook log lines and the
// folders of dialogs. They come from other programs and end up in a log file and in the program's lists.
#include <string>
#include <string_view>

namespace HookText
{

// The most an atom holds.
inline constexpr size_t MaxText = 255;

inline bool IsControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// A log line as it may travel: control characters (a line break would forge a log line) dropped, cut to
// what an atom holds.
inline std::wstring LogLine(std::wstring_view text)
{
    std::wstring line;
    line.reserve(text.size() < MaxText ? text.size() : MaxText);
    for (wchar_t c : text)
    {
        if (IsControl(c))
            continue;
        if (line.size() == MaxText)
            break;
        line += c;
    }
    return line;
}

// A folder as it may travel, or empty: a cut folder would name another folder, and no folder name holds
// a control character.
inline std::wstring Folder(std::wstring_view text)
{
    if (text.empty() || text.size() > MaxText)
        return {};
    for (wchar_t c : text)
        if (IsControl(c))
            return {};
    return std::wstring(text);
}

} // namespace HookText
