/*
 * The tests pick a Windows version, then compare view style codes and sort column texts with
 * tables of expected values. The view codes depend on both SetWindowsVersion and the global
 * IsVistaOrLater, which later calls go on reading, so a version must be set before anything is
 * converted. Both tests finish with SetWindowsVersion(0, 0) so that their last version does not
 * stay in force for whatever runs next.
 */
#include <gtest/gtest.h>

#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Settings/ViewCodes.h"

namespace
{

using namespace ZivuvuruCommonTesting;

TEST(ZivuvuruViewCodes, ConvertBothWaysOnEitherSideOfVista)
{
    // Before Vista large, medium and small icons share code 0, and 0 reads back as large icons, so
    // the way back needs its own column. The Vista codes are all different and return the style
    // they came from.
    struct Case
    {
        TZivuvuruViewStyle style;
        int vistaCode, oldCode;
        bool offeredVista, offeredXp;
        TZivuvuruViewStyle oldBack; // ConvertToViewStyle(oldCode) before Vista
    } cases[] = {
        {esLargeIcons, 1003, 0, true, false, esLargeIcons},
        {esMediumIcons, 1002, 0, true, false, esLargeIcons},
        {esSmallIcons, 2000, 0, true, false, esLargeIcons},
        {esThumbnails, 5, 5, false, true, esThumbnails},
        {esIcons, 1, 1, false, true, esIcons},
        {esList, 3, 3, true, true, esList},
        {esDetails, 4, 4, true, true, esDetails},
        {esTiles, 6, 6, true, true, esTiles},
        {esContent, 7, 7, true, false, esContent},
        {esAuto, -1, -1, true, false, esAuto},
    };
    for (const Case &c : cases)
    {
        SetWindowsVersion(10, 0);
        IsVistaOrLater = true;
        EXPECT_EQ(ConvertFromViewStyle(c.style), c.vistaCode) << c.style;
        EXPECT_EQ(ConvertToViewStyle(c.vistaCode), c.style) << c.style;
        EXPECT_EQ(IsViewStyleSupporting(c.style), c.offeredVista) << c.style;

        SetWindowsVersion(5, 1);
        IsVistaOrLater = false;
        EXPECT_EQ(ConvertFromViewStyle(c.style), c.oldCode) << c.style;
        EXPECT_EQ(ConvertToViewStyle(c.oldCode), c.oldBack) << c.style;
        EXPECT_EQ(IsViewStyleSupporting(c.style), c.offeredXp) << c.style;
    }

    SetWindowsVersion(10, 0);
    IsVistaOrLater = true;
    // An unknown style is written as 3, the code of esList, so it does not survive a round trip.
    EXPECT_EQ(ConvertFromViewStyle(esUnknown), 3);
    EXPECT_FALSE(IsViewStyleSupporting(esUnknown));
    EXPECT_EQ(ConvertToViewStyle(3000), esList);
    // What the list view reports for tiles (6002) and content (7002) names those styles.
    EXPECT_EQ(ConvertToViewStyle(6002), esTiles);
    EXPECT_EQ(ConvertToViewStyle(7002), esContent);
    EXPECT_EQ(ConvertToViewStyle(8000), esUnknown);
    // Code 0 names a style only before Vista.
    EXPECT_EQ(ConvertToViewStyle(0), esUnknown);
    SetWindowsVersion(0, 0);
}

TEST(ZivuvuruSortColumns, TextsPerWindowsVersion)
{
    // The direction adds "DRCTN=1" from 6.0 on and changes nothing on 5.1. Column 2 has a text of
    // its own on 6.0.
    struct Case
    {
        DWORD major, minor;
        int column;
        bool direction;
        const wchar_t *text;
    } cases[] = {
        {10, 0, 0, false, L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10"},
        {10, 0, 1, true, L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14DRCTN=1"},
        {6, 0, 2, false, L"{28636AA6-953D-11D2-B5D6-00C04FD918D0} 11"},
        {6, 1, 2, true, L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4DRCTN=1"},
        {10, 0, 3, false, L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12"},
        {10, 0, 7, false, L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4"},
        {5, 1, 0, false, L"0"},
        {5, 1, 1, true, L"3"},
        {5, 1, 2, true, L"2"},
        {5, 1, 3, false, L"1"},
        {5, 1, 7, false, L"2"},
    };
    for (const Case &c : cases)
    {
        SetWindowsVersion(c.major, c.minor);
        EXPECT_EQ(SortColumnToString(c.column, c.direction), c.text) << c.major << "." << c.minor << " " << c.column;
    }
    SetWindowsVersion(0, 0);
}

} // namespace
