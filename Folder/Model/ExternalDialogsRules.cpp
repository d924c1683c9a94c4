#include "Folder/Model/ExternalDialogsRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string_view>

#include "Common/Logger.h"
#include "Folder/Model/PathFormRules.h"
#include "Platform/Runtime/Strings.h"

std::wstring DialogHandleText(HWND handle)
{
    return std::to_wstring(HandleToULong(handle));
}

bool SplitDialogText(const std::wstring &text, HWND &handle, std::wstring &path)
{
    handle = nullptr;
    path.clear();
    const size_t bar = text.find(L"||");
    if (bar == std::wstring::npos)
    {
        path = text;
        return true;
    }
    const std::wstring number = text.substr(0, bar);
    // Only a plain decimal: a sign, then digits and nothing else.
    const size_t digits = !number.empty() && (number[0] == L'-' || number[0] == L'+') ? 1 : 0;
    if (number.size() == digits ||
        !std::all_of(number.begin() + digits, number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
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

bool IsDialogFolderPath(const std::wstring &path)
{
    return PathForms::IsDriveUncOrLongPath(path);
}

bool IsPinPathFromOutside(const std::wstring &path,
                          const std::function<bool(const std::wstring &)> &isSpecialFolderName)
{
    if (IsDialogFolderPath(path))
        return true;
    if (path.empty() || path.find(L'/') != std::wstring::npos ||
        std::any_of(path.begin(), path.end(), [](wchar_t c) { return c < L' '; }))
        return false;
    if (PathForms::IsNamespacePath(path))
        return true;
    const std::wstring first = path.substr(0, path.find(L'\\'));
    if (first.size() > 2 && first.compare(0, 2, L"::") == 0)
        return false;
    return !first.empty() && isSpecialFolderName && isSpecialFolderName(first);
}

bool RecentFolderBefore(const TRecentFolder &a, const TRecentFolder &b, DWORD now)
{
    const bool pinA = a.FavoriteType == ftRecentPin;
    const bool pinB = b.FavoriteType == ftRecentPin;
    const DWORD ageA = now - a.Opened;
    const DWORD ageB = now - b.Opened;
    if (!pinA && !pinB)
        return ageA < ageB;
    if (pinA && pinB)
        return ageA > ageB;
    if (pinB)
        return ageA < RecentAbovePinsMs;
    return ageB >= RecentAbovePinsMs;
}

namespace
{

// The place of a row in the order as one number: rows used less than five minutes ago by age, then the
// pins oldest first, then the older rows by age. Two rows compare as this number does exactly when
// RecentFolderBefore says so.
uint64_t OrderKey(const TRecentFolder &row, DWORD now)
{
    const DWORD age = now - row.Opened;
    if (row.FavoriteType == ftRecentPin)
        return (uint64_t{1} << 32) | static_cast<DWORD>(~age);
    return (uint64_t{age < RecentAbovePinsMs ? 0u : 2u} << 32) | age;
}

// As Rtl::LowerCase, in place; plain ASCII text (nearly every path) is lowered here, where the system's
// casing gives the same.
void LowerCaseInPlace(wchar_t *text, size_t length)
{
    if (std::all_of(text, text + length, [](wchar_t c) { return c < 0x80; }))
    {
        for (wchar_t *c = text; c != text + length; ++c)
            if (*c >= L'A' && *c <= L'Z')
                *c = static_cast<wchar_t>(*c + (L'a' - L'A'));
    }
    else if (length != 0)
        CharLowerBuffW(text, static_cast<DWORD>(length));
}

// The lower-cased paths of the rows, made when first asked for, side by side in one buffer.
class TPathKeys
{
  public:
    explicit TPathKeys(const std::vector<TRecentFolder> &list) : list_(list), keys_(list.size())
    {
        size_t length = 0;
        for (const TRecentFolder &row : list)
            length += row.Path.size();
        // Reserved once, so the keys made earlier stay where they are.
        buffer_.reserve(length);
    }
    std::wstring_view operator[](uint32_t row)
    {
        if (keys_[row].data() == nullptr)
        {
            const std::wstring &path = list_[row].Path;
            const size_t at = buffer_.size();
            buffer_ += path;
            LowerCaseInPlace(buffer_.data() + at, path.size());
            keys_[row] = std::wstring_view(buffer_.data() + at, path.size());
        }
        return keys_[row];
    }
    // A key made already.
    std::wstring_view Made(uint32_t row) const
    {
        return keys_[row];
    }

  private:
    const std::vector<TRecentFolder> &list_;
    std::vector<std::wstring_view> keys_;
    std::wstring buffer_;
};

// The rows taken so far by their lower-cased paths: open addressing over the row numbers, sized once.
class TTakenPaths
{
  public:
    explicit TTakenPaths(size_t rows)
    {
        size_t size = 8;
        while (size < rows * 2)
            size *= 2;
        slots_.assign(size, Empty);
    }
    // The slot of key: the row number stored there, or Empty where key would go.
    uint32_t &Slot(std::wstring_view key, const TPathKeys &keys)
    {
        size_t at = std::hash<std::wstring_view>{}(key) & (slots_.size() - 1);
        while (slots_[at] != Empty && keys.Made(slots_[at]) != key)
            at = (at + 1) & (slots_.size() - 1);
        return slots_[at];
    }
    static constexpr uint32_t Empty = UINT32_MAX;

  private:
    std::vector<uint32_t> slots_;
};

} // namespace

void RecentsSortAndUniqulize(std::vector<TRecentFolder> &list, DWORD now)
{
    const size_t count = list.size();
    if (count == 0)
        return;
    // Equal places keep the order the rows came in.
    std::vector<std::pair<uint64_t, uint32_t>> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = {OrderKey(list[i], now), static_cast<uint32_t>(i)};
    std::sort(order.begin(), order.end());

    // The rows kept, in order; a pin that takes over a path strikes out the row that held it.
    std::vector<uint32_t> kept;
    kept.reserve(count);
    std::vector<bool> struck(count, false);
    TTakenPaths taken(count);
    size_t rows = 0;
    TPathKeys keys(list);
    for (const auto &[place, row] : order)
    {
        const bool pin = list[row].FavoriteType == ftRecentPin;
        // Past the twentieth row only pins count: the rest are left without their keys.
        if (!pin && rows >= MaxRecentRows)
            continue;
        uint32_t &slot = taken.Slot(keys[row], keys);
        const bool seen = slot != TTakenPaths::Empty;
        if (!pin)
        {
            if (seen)
                continue;
            ++rows;
        }
        else if (seen)
        {
            // The slot names the one row of the path still kept: each take-over moves it on.
            struck[slot] = true;
        }
        slot = row;
        kept.push_back(row);
    }
    std::vector<TRecentFolder> result;
    result.reserve(kept.size());
    for (uint32_t row : kept)
        if (!struck[row])
            result.push_back(std::move(list[row]));
    list = std::move(result);
}

std::vector<std::wstring> ParseProgramList(const void *data, size_t size)
{
    std::string text(static_cast<const char *>(data), size);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::vector<std::wstring> names;
    size_t start = 0;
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
            const int length = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
            std::wstring name(static_cast<size_t>(length), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), name.data(), length);
            names.push_back(Rtl::LowerCase(name));
        }
        start = end + 1;
    }
    return names;
}
