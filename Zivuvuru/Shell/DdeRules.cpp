#include "Zivuvuru/Shell/DdeRules.h"

#include "Common/Paths.h"

namespace
{

bool IsBlankOrControl(wchar_t c)
{
    return c <= L' ';
}

std::wstring_view Trimmed(std::wstring_view s)
{
    size_t first = 0;
    while (first < s.size() && IsBlankOrControl(s[first]))
        ++first;
    size_t last = s.size();
    while (last > first && IsBlankOrControl(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

void Keep(TDdeMacros &out, std::wstring_view macro, size_t cap)
{
    if (macro.empty())
        return;
    if (out.Macros.size() < cap)
        out.Macros.emplace_back(macro);
    else
        ++out.Dropped;
}

} // namespace

TDdeMacros SplitDdeCommand(std::wstring_view text, size_t cap)
{
    TDdeMacros out;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find_first_of(L"\r\n", lineStart);
        if (lineEnd == std::wstring_view::npos)
            lineEnd = text.size();
        std::wstring_view line = text.substr(lineStart, lineEnd - lineStart);
        // Each search starts where the previous macro ended, so the line is read once.
        size_t rest = 0;
        for (size_t pair = line.find(L"][", rest); pair != std::wstring_view::npos; pair = line.find(L"][", rest))
        {
            Keep(out, Trimmed(line.substr(rest, pair + 1 - rest)), cap);
            rest = pair + 1;
        }
        Keep(out, line.substr(rest), cap);
        lineStart = lineEnd;
        if (lineStart < text.size() && text[lineStart] == L'\r')
            ++lineStart;
        if (lineStart < text.size() && text[lineStart] == L'\n')
            ++lineStart;
    }
    return out;
}

std::optional<std::wstring> DdeOpenMacroPath(std::wstring_view macro)
{
    if (!macro.starts_with(L"[Open("))
        return std::nullopt;
    size_t open = macro.find(L'"');
    if (open == std::wstring_view::npos)
        return std::nullopt;
    size_t close = macro.find(L'"', open + 1);
    if (close == std::wstring_view::npos)
        close = macro.size();
    return CleanPath(macro.substr(open + 1, close - open - 1));
}
