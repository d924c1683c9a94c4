#include "Zivuvuru/Settings/ViewCodes.h"

#include <optional>

#include "Common/Logger.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Settings/Common.h"

namespace
{

// View codes from Windows Vista on; before, all three icon views are code 0.
constexpr int LargeIconsVistaCode = 1003;
constexpr int MediumIconsVistaCode = 1002;
constexpr int SmallIconsVistaCode = 2000;

constexpr wchar_t SortKeyName[] = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10";
constexpr wchar_t SortKeyDate[] = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14";
constexpr wchar_t SortKeyTypeVista[] = L"{28636AA6-953D-11D2-B5D6-00C04FD918D0} 11";
constexpr wchar_t SortKeyType[] = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4";
constexpr wchar_t SortKeySize[] = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12";

struct Version
{
    DWORD major;
    DWORD minor;
};
std::optional<Version> injectedVersion;

Version WindowsVersion()
{
    if (injectedVersion)
        return *injectedVersion;
    const Rtl::OsVersionInfo &v = Rtl::OsVersion();
    return {v.major, v.minor};
}

bool VistaOrLaterSystem()
{
    return WindowsVersion().major > 5;
}

bool IsWindows5()
{
    return WindowsVersion().major == 5;
}

int LargeIconsCode()
{
    return IsVistaOrLater ? LargeIconsVistaCode : 0;
}
int MediumIconsCode()
{
    return IsVistaOrLater ? MediumIconsVistaCode : 0;
}
int SmallIconsCode()
{
    return IsVistaOrLater ? SmallIconsVistaCode : 0;
}

} // namespace

bool IsViewStyleSupporting(TZivuvuruViewStyle style)
{
    switch (style)
    {
    case esLargeIcons:
    case esMediumIcons:
    case esSmallIcons:
    case esContent:
    case esAuto:
        return VistaOrLaterSystem();
    case esThumbnails:
    case esIcons:
        return IsWindows5();
    case esList:
    case esDetails:
    case esTiles:
        return true;
    default:
        XLog::Error(L"IsViewStyleSupporting", L"Unknown ViewStyle", Rtl::IntToStr(style));
        return false;
    }
}

int ConvertFromViewStyle(TZivuvuruViewStyle style)
{
    switch (style)
    {
    case esLargeIcons:
        return LargeIconsCode();
    case esMediumIcons:
        return MediumIconsCode();
    case esSmallIcons:
        return SmallIconsCode();
    case esThumbnails:
        return 5;
    case esIcons:
        return 1;
    case esList:
        return 3;
    case esDetails:
        return 4;
    // The list view's modes: 6 shows tiles and 7 content, whatever the Windows version.
    case esTiles:
        return 6;
    case esContent:
        return 7;
    case esAuto:
        return -1;
    default:
        XLog::Error(L"ConvertFromViewStyle", L"Unknown Value", Rtl::IntToStr(style));
        return 3;
    }
}

TZivuvuruViewStyle ConvertToViewStyle(int code)
{
    if (code == LargeIconsCode())
        return esLargeIcons;
    if (code == MediumIconsCode())
        return esMediumIcons;
    if (code == SmallIconsCode())
        return esSmallIcons;
    const int d = code / 1000;
    if (d == 3 || code == 3)
        return esList;
    if (d == 4 || code == 4)
        return esDetails;
    if (d == 5 || code == 5)
        return esThumbnails;
    if (d == 1 || code == 1)
        return esIcons;
    if (d == -1 || code == -1)
        return esAuto;
    if (d == 6 || code == 6)
        return esTiles;
    if (d == 7 || code == 7)
        return esContent;
    XLog::Error(L"ConvertToViewStyle", L"Not detected", Rtl::IntToStr(code));
    return esUnknown;
}

std::wstring SortColumnToString(int column, bool direction)
{
    const Version v = WindowsVersion();
    if (v.major <= 5)
    {
        switch (column)
        {
        case 0:
            return L"0";
        case 1:
            return L"3";
        case 2:
            return L"2";
        case 3:
            return L"1";
        default:
            XLog::Error(L"SortColumnToString", L"SortColumn not found", Rtl::IntToStr(column));
            return L"2";
        }
    }
    std::wstring text;
    switch (column)
    {
    case 0:
        text = SortKeyName;
        break;
    case 1:
        text = SortKeyDate;
        break;
    case 2:
        text = (v.major == 6 && v.minor == 0) ? SortKeyTypeVista : SortKeyType;
        break;
    case 3:
        text = SortKeySize;
        break;
    default:
        XLog::Error(L"SortColumnToString", L"SortColumn not found", Rtl::IntToStr(column));
        text = SortKeyType;
        break;
    }
    if (direction)
        text += L"DRCTN=1";
    return text;
}

DWORD WindowsMajorVersion()
{
    return WindowsVersion().major;
}

namespace ZivuvuruCommonTesting
{

void SetWindowsVersion(DWORD major, DWORD minor)
{
    if (major == 0)
        injectedVersion.reset();
    else
        injectedVersion = Version{major, minor};
}

} // namespace ZivuvuruCommonTesting
