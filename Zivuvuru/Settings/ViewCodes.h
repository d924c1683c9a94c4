#pragma once
// The view styles the program offers, the conversions between them and the shell list view's view
// codes, and the sort-column texts, all as the Windows version the decisions follow has them.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

enum TZivuvuruViewStyle : uint8_t
{
    esUnknown,
    esLargeIcons,
    esMediumIcons,
    esSmallIcons,
    esThumbnails,
    esIcons,
    esList,
    esDetails,
    esTiles,
    esContent,
    esAuto,
};

// A set of view styles, one bit per ordinal (16 bits, so ordinals 0 to 15).
class TZivuvuruViewStyles
{
  public:
    constexpr TZivuvuruViewStyles() = default;
    constexpr TZivuvuruViewStyles(std::initializer_list<TZivuvuruViewStyle> styles)
    {
        for (TZivuvuruViewStyle s : styles)
            Include(s);
    }
    constexpr bool Contains(TZivuvuruViewStyle style) const
    {
        return style < 16 && ((bits_ >> style) & 1u) != 0;
    }
    constexpr void Include(TZivuvuruViewStyle style)
    {
        if (style < 16)
            bits_ = static_cast<uint16_t>(bits_ | (1u << style));
    }
    constexpr void Exclude(TZivuvuruViewStyle style)
    {
        if (style < 16)
            bits_ = static_cast<uint16_t>(bits_ & ~(1u << style));
    }
    constexpr bool Empty() const
    {
        return bits_ == 0;
    }
    constexpr uint16_t Bits() const
    {
        return bits_;
    }
    friend constexpr bool operator==(TZivuvuruViewStyles, TZivuvuruViewStyles) = default;

  private:
    uint16_t bits_ = 0;
};

bool IsViewStyleSupporting(TZivuvuruViewStyle style);
int ConvertFromViewStyle(TZivuvuruViewStyle style);
TZivuvuruViewStyle ConvertToViewStyle(int code);
// The sort text of a column (0 name, 1 date modified, 2 type, 3 size) as the shell list view takes it.
std::wstring SortColumnToString(int column, bool direction);

// The major version of the Windows the decisions follow (tests set it below).
DWORD WindowsMajorVersion();

namespace ZivuvuruCommonTesting
{
// The Windows version the decisions follow; major 0 goes back to the running system's version.
void SetWindowsVersion(DWORD major, DWORD minor);
} // namespace ZivuvuruCommonTesting
