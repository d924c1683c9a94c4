#include "Zivuvuru/View/ViewStateText.h"

#include <propsys.h>

#include <cwchar>

#include "Platform/Runtime/Strings.h"

std::wstring LoggedText(std::wstring_view text)
{
    if (text.size() <= MaxLoggedText)
        return std::wstring(text);
    return std::wstring(text.substr(0, MaxLoggedText)) + L"...";
}

namespace
{

constexpr std::wstring_view DirectionMark = L"DRCTN=";
// How much of a stored text is read: a direction, the columns after the count, and the
// identifier-and-width (or identifier-and-flag) part of an entry.
constexpr size_t MaxDirectionText = 100;
constexpr size_t MaxColumnsText = 10000;
constexpr size_t MaxNumbersText = 10;

std::wstring NotAnInteger(std::wstring_view text)
{
    return L"'" + LoggedText(text) + L"' is not a valid integer value";
}

bool ParseInteger(std::wstring_view text, int &value, std::wstring &error)
{
    if (Rtl::TryStrToInt(text, value))
        return true;
    error = NotAnInteger(text);
    return false;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and nothing else.
bool ParseGuid(std::wstring_view text, GUID &guid, std::wstring &error)
{
    bool ok = text.size() == 38 && text[0] == L'{' && text[37] == L'}' && text[9] == L'-' && text[14] == L'-' &&
              text[19] == L'-' && text[24] == L'-';
    unsigned char bytes[16] = {};
    if (ok)
    {
        // Positions of the 16 bytes' high digits, in the order the text writes them.
        static constexpr int at[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
        for (int i = 0; i < 16 && ok; ++i)
        {
            const int hi = Rtl::HexDigitValue(text[at[i]]), lo = Rtl::HexDigitValue(text[at[i] + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
        }
    }
    if (!ok)
    {
        error = L"'" + LoggedText(text) + L"' is not a valid GUID value";
        return false;
    }
    guid.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}

std::wstring GuidText(const GUID &guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// "{fmtid};pid" and what follows the second ";", as both the column entries and the grouping text
// write it: the identifier and the number after it are read from at most MaxNumbersText characters.
bool ParseKeyAndNumber(std::wstring_view text, PROPERTYKEY &key, int &number, std::wstring &error)
{
    const size_t semicolon = text.find(L';');
    if (!ParseGuid(text.substr(0, semicolon == std::wstring_view::npos ? 0 : semicolon), key.fmtid, error))
        return false;
    const std::wstring_view numbers = text.substr(semicolon + 1, MaxNumbersText);
    const size_t second = numbers.find(L';');
    int pid;
    if (!ParseInteger(numbers.substr(0, second == std::wstring_view::npos ? 0 : second), pid, error))
        return false;
    key.pid = static_cast<DWORD>(pid);
    const std::wstring_view after =
        second == std::wstring_view::npos ? std::wstring_view() : numbers.substr(second + 1, MaxNumbersText);
    return ParseInteger(after, number, error);
}

} // namespace

int ViewStyleCode(int style, int iconSize)
{
    if (style == JamViewMode::vmAuto)
        return -1000;
    return (style + 1) * 1000 + iconSize;
}

void ViewStyleCodeToMode(int code, int &mode, int &iconSize)
{
    if (code >= 1000 || code <= -1000)
    {
        mode = code / 1000;
        iconSize = code - mode * 1000;
    }
    else
    {
        mode = code;
        iconSize = 0;
    }
}

std::optional<std::wstring> SortColumnText(const SORTCOLUMN &column)
{
    wchar_t key[64] = {};
    if (FAILED(PSStringFromPropertyKey(column.propkey, key, ARRAYSIZE(key))))
        return std::nullopt;
    return std::wstring(key) + std::wstring(DirectionMark) + Rtl::IntToStr(column.direction);
}

bool ParseSortColumnText(std::wstring_view text, SORTCOLUMN &column, std::wstring &error)
{
    const size_t mark = text.find(DirectionMark);
    const std::wstring keyText(text.substr(0, mark));
    if (FAILED(PSPropertyKeyFromString(keyText.c_str(), &column.propkey)))
    {
        error = L"PSPropertyKeyFromString fail";
        return false;
    }
    // Without the mark there is no direction, which reads as no number.
    const std::wstring_view directionText = mark == std::wstring_view::npos
                                                ? std::wstring_view()
                                                : text.substr(mark + DirectionMark.size(), MaxDirectionText);
    int direction;
    if (!ParseInteger(directionText, direction, error))
        return false;
    // Files written by the earlier sort toggle hold 0 for the second click, which meant descending.
    column.direction = direction == 0 ? SORT_DESCENDING : static_cast<SORTDIRECTION>(direction);
    return true;
}

std::wstring ColumnsText(const std::vector<TShellColumn> &columns)
{
    std::wstring text = Rtl::IntToStr(static_cast<long long>(columns.size())) + L"|";
    for (const TShellColumn &c : columns)
        text +=
            Rtl::Format(L"%s;%d;%d|", {GuidText(c.Key.fmtid), static_cast<int>(c.Key.pid), static_cast<int>(c.Width)});
    return text;
}

bool ParseColumnsText(std::wstring_view text, std::vector<TShellColumn> &columns, std::wstring &error)
{
    columns.clear();
    const size_t bar = text.find(L'|');
    int count;
    if (!ParseInteger(text.substr(0, bar == std::wstring_view::npos ? 0 : bar), count, error))
        return false;
    std::wstring_view rest =
        bar == std::wstring_view::npos ? std::wstring_view() : text.substr(bar + 1, MaxColumnsText);
    // A count beyond the entries written (a damaged or edited file) would have the shell asked for
    // columns that are not there.
    while (count > 0 && columns.size() < MaxColumnsInText)
    {
        const size_t end = rest.find(L'|');
        if (end == std::wstring_view::npos)
            break;
        TShellColumn column{};
        int width;
        if (!ParseKeyAndNumber(rest.substr(0, end), column.Key, width, error))
        {
            columns.clear();
            return false;
        }
        column.Width = static_cast<UINT>(width);
        columns.push_back(column);
        rest.remove_prefix(end + 1);
        --count;
    }
    return true;
}

std::wstring GroupByText(const PROPERTYKEY &key, bool ascending)
{
    return Rtl::Format(L"%s;%d;%d", {GuidText(key.fmtid), static_cast<int>(key.pid), ascending ? 1 : 0});
}

bool ParseGroupByText(std::wstring_view text, PROPERTYKEY &key, bool &ascending, std::wstring &error)
{
    int flag;
    if (!ParseKeyAndNumber(text, key, flag, error))
        return false;
    ascending = flag != 0;
    return true;
}
