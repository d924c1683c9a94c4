/*
 * Holds the rules for dialog messages and recent folders that need no window: the text form of a
 * handle and path, the order and merging of the recent list, and the parsing of a program list.
 * Sorting comes before merging, because which duplicate survives depends on the order
 * RecentFolderBefore gives.
 */
#include "Folder/ExternalDialogsRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"

std::wstring DialogHandleText(HWND handle)
{
    // Keeps only the low 32 bits, which SplitDialogText sign-extends again: a handle of -1 is
    // written as 4294967295 and read back as -1.
    return std::to_wstring(HandleToULong(handle));
}

bool SplitDialogText(const std::wstring &text, HWND &handle, std::wstring &path)
{
    handle = nullptr;
    path.clear();
    const size_t bar = text.find(L"||");
    if (bar == std::wstring::npos)
    {
        // Text without a separator is all path: the handle stays null, and the length limit
        // applied below is not used here.
        path = text;
        return true;
    }
    const std::wstring number = text.substr(0, bar);
    // Only a plain decimal: a sign, then digits and nothing else.
    const size_t digits = !number.empty() && (number[0] == L'-' || number[0] == L'+') ? 1 : 0;
    if (number.size() == digits ||
        !std::all_of(number.begin() + digits, number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    // wcstoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // reject a good number.
    errno = 0;
    wchar_t *end = nullptr;
    long long value = std::wcstoll(number.c_str(), &end, 10);
    if (errno == ERANGE)
        return false;
    // A 32-bit unsigned value is the low half of a handle that the reading side sign-extends, as the
    // system does with handles that cross between 32-bit and 64-bit processes.
    if (value >= 0 && value <= 0xFFFFFFFFLL)
        value = static_cast<int32_t>(static_cast<uint32_t>(value));
    handle = reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
    path = text.substr(bar + 2, MaxDialogPath);
    return true;
}

bool RecentFolderBefore(const TRecentFolder &a, const TRecentFolder &b, DWORD now)
{
    const bool pinA = a.FavoriteType == ftRecentPin;
    const bool pinB = b.FavoriteType == ftRecentPin;
    // Unsigned subtraction keeps the age right when the counter wraps: now 5 and Opened 0xFFFFFFFB
    // give 10.
    const DWORD ageA = now - a.Opened;
    const DWORD ageB = now - b.Opened;
    if (!pinA && !pinB)
        return ageA < ageB;
    // Pins run oldest first, the reverse of the other entries. A non-pin stands above all pins
    // while its age is below RecentAbovePinsMs and below them afterwards, which gives three
    // consistent bands.
    if (pinA && pinB)
        return ageA > ageB;
    if (pinB)
        return ageA < RecentAbovePinsMs;
    return ageB >= RecentAbovePinsMs;
}

void RecentsSortAndUniqulize(std::vector<TRecentFolder> &list, DWORD now)
{
    std::stable_sort(list.begin(), list.end(),
                     [now](const TRecentFolder &a, const TRecentFolder &b) { return RecentFolderBefore(a, b, now); });
    std::vector<TRecentFolder> result;
    std::vector<std::wstring> taken;
    size_t rows = 0;
    for (TRecentFolder &entry : list)
    {
        const std::wstring path = Rtl::LowerCase(entry.Path);
        const bool seen = std::find(taken.begin(), taken.end(), path) != taken.end();
        if (entry.FavoriteType != ftRecentPin)
        {
            // Only non-pins count towards MaxRecentRows; pins are kept however many there are.
            if (rows >= MaxRecentRows || seen)
                continue;
            ++rows;
        }
        else if (seen)
        {
            // A pin takes over from an earlier entry with the same path, ignoring case: after
            // C:\A, a pin for c:\a removes the first and is appended at its own place.
            auto earlier = std::find_if(result.begin(), result.end(),
                                        [&](const TRecentFolder &r) { return Rtl::LowerCase(r.Path) == path; });
            if (earlier != result.end())
                result.erase(earlier);
            else
                XLog::Error(L"RecentsSortAndUniqulize", L"Not found", entry.Path);
        }
        taken.push_back(path);
        result.push_back(std::move(entry));
    }
    list = std::move(result);
}

std::vector<std::wstring> ParseProgramList(const void *data, size_t size)
{
    std::string text(static_cast<const char *>(data), size);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::vector<std::wstring> names;
    size_t start = 0;
    // The last line needs no line feed: "a.exe\r\nb.exe" has 12 characters, so start goes 0, 7, 13
    // and both names are taken.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
        {
            // The first call only measures. With an explicit length no terminator is written, so
            // the name has exactly that many characters.
            const int length = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
            std::wstring name(static_cast<size_t>(length), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), name.data(), length);
            names.push_back(Rtl::LowerCase(name));
        }
        start = end + 1;
    }
    return names;
}
