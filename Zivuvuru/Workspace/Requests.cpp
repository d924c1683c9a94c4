/*
 * Splits the text of open requests into monitor, folder and file to select. ParseZivuvuruRequest
 * evens out the blanks around its switches, finds the first form that fits and has
 * ParsePathArgument cut out each path. RequestRepeatFilter stands apart and remembers the last
 * text it let through.
 */
#include "Zivuvuru/Workspace/Requests.h"

#include "Common/Paths.h"
#include "Common/XFile.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"

namespace
{

bool IsDecimal(std::wstring_view s)
{
    // Nine digits at most keep std::stoi within a 32-bit int.
    if (s.empty() || s.size() > 9)
        return false;
    for (wchar_t c : s)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

void ReplaceAll(std::wstring &s, std::wstring_view from, std::wstring_view to)
{
    s = Rtl::StringReplace(s, from, to);
}

} // namespace

MonitorText SplitMonitorText(std::wstring_view text)
{
    MonitorText r;
    size_t bar = text.find(L'|');
    // "2|C:\x" gives monitor 2 and "C:\x"; "a|b" and "|b" stay whole.
    if (bar != std::wstring_view::npos && bar >= 1 && IsDecimal(text.substr(0, bar)))
    {
        r.Monitor = std::stoi(std::wstring(text.substr(0, bar)));
        r.Text = std::wstring(text.substr(bar + 1, 1000));
        return r;
    }
    r.Text = std::wstring(text);
    return r;
}

PairText SplitPairText(std::wstring_view text)
{
    size_t p = text.find(L"||");
    // Without a separator the whole text is the second part.
    if (p == std::wstring_view::npos)
        return {std::wstring(), std::wstring(text)};
    return {std::wstring(text.substr(0, p)), std::wstring(text.substr(p + 2))};
}

std::wstring FolderPartOf(std::wstring_view path)
{
    size_t p = path.find_last_of(L'\\');
    if (p == std::wstring_view::npos)
    {
        size_t colon = path.find_last_of(L':');
        return colon == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, colon + 1));
    }
    // Keeps the backslash of a root: "C:\a" gives "C:\", while "C:\a\b" gives "C:\a".
    if (p > 0 && (path[p - 1] == L':' || path[p - 1] == L'\\'))
        return std::wstring(path.substr(0, p + 1));
    return std::wstring(path.substr(0, p));
}

std::wstring ParsePathArgument(std::wstring_view text, size_t from)
{
    // from counts from 1.
    if (from < 1 || from > text.size())
        return {};
    std::wstring_view piece = text.substr(from - 1, 260);
    std::wstring cleaned = CleanPath(piece);
    // The whole piece is tried first, since a file name may contain a comma; only if nothing
    // exists there does the first comma end the path.
    if (!cleaned.empty() && (XFile::FileExists(cleaned) || XFile::DirectoryExists(cleaned)))
        return cleaned;
    size_t comma = piece.find(L',');
    if (comma != std::wstring_view::npos)
        piece = piece.substr(0, comma);
    return CleanPath(piece);
}

ZivuvuruRequest ParseZivuvuruRequest(std::wstring_view request)
{
    ZivuvuruRequest r;
    if (request.find(L',') == std::wstring_view::npos)
    {
        r.Valid = true;
        r.Path = std::wstring(request);
        return r;
    }
    std::wstring text(request);
    ReplaceAll(text, L"/select  ,", L"/select,");
    ReplaceAll(text, L"/select ,", L"/select,");
    ReplaceAll(text, L"/root  ,", L"/root,");
    ReplaceAll(text, L"/root ,", L"/root,");
    if (Rtl::LowerCase(text).find(L"/root,") != std::wstring::npos)
    {
        ReplaceAll(text, L",  select", L",select");
        ReplaceAll(text, L", select", L",select");
        ReplaceAll(text, L",select  ,", L",select,");
        ReplaceAll(text, L",select ,", L",select,");
    }
    std::wstring lower = Rtl::LowerCase(text);
    size_t p;
    r.Valid = true;
    if ((p = lower.find(L"/select,")) != std::wstring::npos)
    {
        // p counts from 0, so 1 is added, and 8 is the length of "/select,". Positions found in
        // lower are used in text, so both must have equal length.
        std::wstring arg = ParsePathArgument(text, p + 1 + 8);
        r.Path = FolderPartOf(arg);
        r.FileToSelect = Rtl::ExtractFileName(arg);
    }
    else if ((p = lower.find(L"/root,")) != std::wstring::npos)
    {
        r.Path = ParsePathArgument(text, p + 1 + 6);
        size_t s = lower.find(L",select,");
        if (s != std::wstring::npos)
            r.FileToSelect = ParsePathArgument(text, s + 1 + 8);
    }
    else if ((p = lower.find(L":\\")) != std::wstring::npos && p > 0)
        r.Path = ParsePathArgument(text, p); // from the drive letter
    else if ((p = lower.find(L"\\\\")) != std::wstring::npos)
        r.Path = ParsePathArgument(text, p + 1);
    else if ((p = lower.find(L"shell:")) != std::wstring::npos)
        r.Path = ParsePathArgument(text, p + 1);
    else
        r.Valid = false;
    return r;
}

bool RequestRepeatFilter::IsRepeat(std::wstring_view text, uint32_t now)
{
    // Unsigned subtraction survives the tick's wrap to 0. A repeat does not renew the tick: the
    // same text at 0, 900 and 1800 is dropped at 900 and passes at 1800.
    if (any_ && text == lastText_ && static_cast<uint32_t>(now - lastTick_) <= 1000)
        return true;
    any_ = true;
    lastText_ = std::wstring(text);
    lastTick_ = now;
    return false;
}
