/*
 * Moves the settings between two global structures and settings.ini, and fills what the file
 * leaves open from Windows. One table of keys drives both directions: each row names a section, a
 * key, a member and what a missing key means. A load reads the file, derives sizes from the screen
 * width, takes over the Explorer's view on a first start and then asks the shell about file
 * extensions. The order counts, as later steps test values that earlier ones may have set. A save
 * writes a temporary file and only then has it put in place.
 */
#include "Zivuvuru/Settings/Common.h"

#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <variant>
#include <vector>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/XFile.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"

// Field resolves the table's member pointers against these two objects, so a load or save works on
// them directly.
TZivuvuruSettings ZivuvuruSettings;
TButtonSettings Buttons;

namespace
{

constexpr wchar_t SettingsFileName[] = L"settings.ini";
constexpr wchar_t General[] = L"General";
constexpr wchar_t ButtonsSection[] = L"Buttons";
constexpr wchar_t ClosingSection[] = L"IntegrityCheckingSignature";
constexpr wchar_t RealExplorerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr wchar_t ViewBagValue[] = L"{5C4F28B5-F869-4E84-8E60-F11DB97C5CC7}";
constexpr wchar_t OldViewValue[] = L"{F3364BA0-65B9-11CE-A9BA-00AA004AE837}";
// The shell's property bag for the default view is a few hundred bytes; what lies beyond is not read.
constexpr size_t MaxViewBagSize = 2000;
// The type tag of a 32-bit unsigned value; ScanViewBag passes over names whose value has another
// type.
constexpr BYTE VtUi4 = 19;
// GetSetting flags of the shell automation object.
constexpr int SsfShowAllObjects = 1;
constexpr int SsfShowExtensions = 2;

// While empty, the real Explorer key is used.
std::wstring explorerKeyOverride;
// While empty, ShellGetSetting asks the real shell object.
ZivuvuruCommonTesting::ShellSettingReader shellSettingReader;

// Vista is 6.0 and XP is 5.1, so the major number alone decides.
bool VistaOrLaterSystem()
{
    return WindowsMajorVersion() > 5;
}

bool IsWindows5()
{
    return WindowsMajorVersion() == 5;
}

// The icon views' codes as the view codes give them.
int LargeIconsCode()
{
    return ConvertFromViewStyle(esLargeIcons);
}
int MediumIconsCode()
{
    return ConvertFromViewStyle(esMediumIcons);
}
int SmallIconsCode()
{
    return ConvertFromViewStyle(esSmallIcons);
}

std::wstring ExplorerKey()
{
    return explorerKeyOverride.empty() ? std::wstring(RealExplorerKey) : explorerKeyOverride;
}

// For example, 2.5 gives 2, 3.5 gives 4 and 407.88 gives 408.
int RoundHalfEven(double value)
{
    // The default rounding mode rounds halves to the even neighbour.
    return static_cast<int>(std::nearbyint(value));
}

// Each character is one hexadecimal digit that stands for a style's ordinal: "13" means styles 1
// and 3, not 19. Order carries no meaning, and a bad character is logged and skipped while the
// rest still counts.
TZivuvuruViewStyles ParseListView(const std::wstring &text)
{
    TZivuvuruViewStyles styles;
    for (wchar_t c : text)
    {
        // A hand-edited file must not cost the user the rest of the settings.
        int ordinal = Rtl::HexDigitValue(c);
        if (ordinal < 0)
        {
            XLog::Error(L"LoadSettings", L"ListView: not a hexadecimal digit", text);
            continue;
        }
        auto style = static_cast<TZivuvuruViewStyle>(ordinal);
        // A style dropped here is also missing from the next save, which writes the set as it then
        // stands.
        if (IsViewStyleSupporting(style))
            styles.Include(style);
    }
    return styles;
}

// The inverse of ParseListView: one digit for each style held, in rising order, so styles 10 and 2
// give "2A". An empty set gives an empty text.
std::wstring ListViewText(TZivuvuruViewStyles styles)
{
    static constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (int ordinal = 0; ordinal < 16; ++ordinal)
        if (styles.Contains(static_cast<TZivuvuruViewStyle>(ordinal)))
            text += digits[ordinal];
    return text;
}

// What a load does when the file lacks a key, and whether a save writes it.
enum class TKeyKind : uint8_t
{
    Kept,                    // the run's value stays
    Fixed,                   // the value before any load
    ReadOnly,                // as Kept, and never written
    FollowsFavoritesShowing, // whether FavoritesShowing (read before it) is non-zero
};

using TSettingMember =
    std::variant<int TZivuvuruSettings::*, uint8_t TZivuvuruSettings::*, bool TZivuvuruSettings::*,
                 std::wstring TZivuvuruSettings::*, TZivuvuruViewStyles TZivuvuruSettings::*, bool TButtonSettings::*>;

// One row of the table. The member pointer in the variant gives both the place of the value and
// its type, and the type picks the ReadValue and WriteValue overloads; a new type in the variant
// needs one of each.
struct TSettingKey
{
    const wchar_t *section;
    const wchar_t *key;
    TSettingMember member;
    TKeyKind kind;
};

// Every key of "settings.ini" in the order a save writes them: the load reads them in the same order,
// and the stored files of earlier runs rely on that order byte for byte.
using enum TKeyKind;
using S = TZivuvuruSettings;
using B = TButtonSettings;
// Keep FavoritesShowing above ShowLeftPane: the fallback of the second is worked out from the
// first as it stands at that moment of the load.
const TSettingKey SettingKeys[] = {
    {General, L"DefaultViewStyle", &S::DefaultViewStyle, Kept},
    {General, L"DefaultSortColumn", &S::DefaultSortColumn, Fixed},
    {General, L"FavoritesShowing", &S::FavoritesShowing, ReadOnly},
    {General, L"FavoritesWidth", &S::FavoritesWidth, Kept},
    {General, L"DefaultWidth", &S::DefaultWidth, Fixed},
    {General, L"DefaultHeight", &S::DefaultHeight, Fixed},
    {General, L"NewTabButton", &S::NewTabButton, Fixed},
    {General, L"DefaultShowHiddenFiles", &S::DefaultShowHiddenFiles, Kept},
    {General, L"AllowDynamicResize", &S::AllowDynamicResize, Kept},
    {General, L"UseEverythingSearchEngine", &S::UseEverythingSearchEngine, Kept},
    {General, L"CloseTabsOnDoubleClick", &S::CloseTabsOnDoubleClick, Kept},
    {General, L"GroupWorkspacesInTaskbar", &S::GroupWorkspacesInTaskbar, Kept},
    {General, L"ShowItemsInBuildInFavorites", &S::ShowItemsInBuildInFavorites, Kept},
    {General, L"SelectTabsOnScroll", &S::SelectTabsOnScroll, Kept},
    {General, L"UseOldSchoolShortcuts", &S::UseOldSchoolShortcuts, Kept},
    {General, L"ShowLeftPane", &S::ShowLeftPane, FollowsFavoritesShowing},
    {General, L"ShowFavorite", &S::ShowFavorite, Kept},
    {General, L"ShowTree", &S::ShowTree, Kept},
    {General, L"ShowRecent", &S::ShowRecent, Kept},
    {General, L"LeftMenuHeightDefault2", &S::LeftMenuHeightDefault2, Fixed},
    {General, L"LeftMenuHeightDefault3_1", &S::LeftMenuHeightDefault3_1, Fixed},
    {General, L"LeftMenuHeightDefault3_3", &S::LeftMenuHeightDefault3_3, Fixed},
    {General, L"HintWorkspace", &S::HintWorkspace, Kept},
    {General, L"HintSplit", &S::HintSplit, Kept},
    {General, L"HintFind", &S::HintFind, Kept},
    {General, L"HintFavorite", &S::HintFavorite, Kept},
    {General, L"HintFilter", &S::HintFilter, Kept},
    {General, L"HintOptions", &S::HintOptions, Kept},
    {General, L"ListView", &S::ListView, Fixed},
    {ButtonsSection, L"Up", &B::Up, Kept},
    {ButtonsSection, L"Back", &B::Back, Kept},
    {ButtonsSection, L"Forward", &B::Forward, Kept},
    {ButtonsSection, L"Copy", &B::Copy, Kept},
    {ButtonsSection, L"Cut", &B::Cut, Kept},
    {ButtonsSection, L"Paste", &B::Paste, Kept},
    {ButtonsSection, L"Delete", &B::Delete, Kept},
    {ButtonsSection, L"Refresh", &B::Refresh, Kept},
    {ButtonsSection, L"ListView", &B::ListView, Kept},
    {ButtonsSection, L"Filters", &B::Filters, Kept},
    {ButtonsSection, L"More", &B::More, Kept},
    {ButtonsSection, L"NewTab", &B::NewTab, Kept},
    {ButtonsSection, L"CloseAll", &B::CloseAll, Kept},
    {ButtonsSection, L"Workspaces", &B::Workspaces, Kept},
    {ButtonsSection, L"VertSplit", &B::VertSplit, Kept},
    {ButtonsSection, L"HorzSplit", &B::HorzSplit, Kept},
};

// The structure the member pointer belongs to picks the overload, so the visitors need not know
// which global holds the value.
template <class T> T &Field(T TZivuvuruSettings::*member)
{
    return ZivuvuruSettings.*member;
}
template <class T> T &Field(T TButtonSettings::*member)
{
    return Buttons.*member;
}
// Takes the value from a freshly made structure, so neither the run nor an earlier load can have
// changed it.
template <class T> T FixedDefault(T TZivuvuruSettings::*member)
{
    return TZivuvuruSettings{}.*member;
}
template <class T> T FixedDefault(T TButtonSettings::*member)
{
    return TButtonSettings{}.*member;
}

// The type of the fallback picks the overload, which in turn decides how the text in the file is
// understood.
int ReadValue(const Rtl::MemIniFile &ini, const TSettingKey &k, int fallback)
{
    return ini.ReadInteger(k.section, k.key, fallback);
}
// The cast keeps the low eight bits: 255 stays 255, and 256 becomes 0.
uint8_t ReadValue(const Rtl::MemIniFile &ini, const TSettingKey &k, uint8_t fallback)
{
    return static_cast<uint8_t>(ini.ReadInteger(k.section, k.key, fallback));
}
bool ReadValue(const Rtl::MemIniFile &ini, const TSettingKey &k, bool fallback)
{
    return ini.ReadBool(k.section, k.key, fallback);
}
std::wstring ReadValue(const Rtl::MemIniFile &ini, const TSettingKey &k, const std::wstring &fallback)
{
    return ini.ReadString(k.section, k.key, fallback);
}
// The fallback takes the way through text too, so it passes the same filter as a stored value and
// loses any style that IsViewStyleSupporting refuses.
TZivuvuruViewStyles ReadValue(const Rtl::MemIniFile &ini, const TSettingKey &k, TZivuvuruViewStyles fallback)
{
    return ParseListView(ini.ReadString(k.section, k.key, ListViewText(fallback)));
}

void WriteValue(Rtl::MemIniFile &ini, const TSettingKey &k, int value)
{
    ini.WriteInteger(k.section, k.key, value);
}
void WriteValue(Rtl::MemIniFile &ini, const TSettingKey &k, uint8_t value)
{
    ini.WriteInteger(k.section, k.key, value);
}
// Without this overload a bool would be promoted to int and go through WriteInteger.
void WriteValue(Rtl::MemIniFile &ini, const TSettingKey &k, bool value)
{
    ini.WriteBool(k.section, k.key, value);
}
void WriteValue(Rtl::MemIniFile &ini, const TSettingKey &k, const std::wstring &value)
{
    ini.WriteString(k.section, k.key, value);
}
void WriteValue(Rtl::MemIniFile &ini, const TSettingKey &k, TZivuvuruViewStyles value)
{
    ini.WriteString(k.section, k.key, ListViewText(value));
}

// Goes through the rows in order and turns each member pointer back into a typed field. The ini
// file gets the fallback along with the key, so a missing key needs no branch of its own.
void ReadSettings(const Rtl::MemIniFile &ini)
{
    for (const TSettingKey &k : SettingKeys)
        std::visit(
            [&](auto member) {
                auto &value = Field(member);
                // For a missing key, Fixed returns to the structure's initial value even when the
                // run has changed it since; the other kinds start from what the run holds now.
                auto fallback = k.kind == Fixed ? FixedDefault(member) : value;
                // Only a bool can follow a yes-or-no answer, so this branch is compiled for bool
                // members alone.
                if constexpr (std::is_same_v<decltype(fallback), bool>)
                    if (k.kind == FollowsFavoritesShowing)
                        fallback = FavoritesShowing != 0;
                value = ReadValue(ini, k, fallback);
            },
            k.member);
}

// FavoritesShowing is left out while ShowLeftPane is written, so after one save a load no longer
// derives the second from the first.
void WriteSettings(Rtl::MemIniFile &ini)
{
    for (const TSettingKey &k : SettingKeys)
        if (k.kind != ReadOnly)
            std::visit([&](auto member) { WriteValue(ini, k, Field(member)); }, k.member);

    // Written after all settings, so a file cut short on the way lacks it.
    ini.WriteString(ClosingSection, L"Finish", L"Success");
}

constexpr wchar_t ShellSettingsKey[] = L"Shell.Application GetSetting";
constexpr wchar_t ShellSettingsAbsent[] = L"LoadSettings: Shell.Application GetSetting not available";

// GetSetting of the shell automation object through its late-bound interface, as scripts call it.

HRESULT ShellApplicationGetSetting(int setting, bool &value)
{
    // Declared before the COM pointer and so destroyed after it: the shell object is released
    // while the apartment still exists.
    Rtl::ComApartment apartment;

    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(L"Shell.Application", &clsid);
    if (FAILED(hr))
        return hr;
    Rtl::ComPtr<IDispatch> shell;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, shell.PutVoid());
    if (FAILED(hr))
        return hr;
    // GetIDsOfNames takes pointers to writable text, so the name is an array and not a literal.
    wchar_t methodName[] = L"GetSetting";
    LPOLESTR names[] = {methodName};
    DISPID dispId = 0;
    hr = shell->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispId);
    if (FAILED(hr))
        return hr;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = setting;
    // One positional argument and no named ones.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO raised{};
    hr = shell->Invoke(dispId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &raised, nullptr);
    if (hr == DISP_E_EXCEPTION)
    {
        // The method's own code tells a setting the system does not keep from a real failure.
        if (raised.pfnDeferredFillIn)
            raised.pfnDeferredFillIn(&raised);
        // The deferred fill-in has to run before this test, as a server that uses it has not set
        // scode yet. If scode holds no failure, hr stays DISP_E_EXCEPTION.
        if (FAILED(raised.scode))
            hr = raised.scode;
        // After an exception these strings belong to the caller. SysFreeString accepts null, so
        // the ones left unset need no test.
        SysFreeString(raised.bstrSource);
        SysFreeString(raised.bstrDescription);
        SysFreeString(raised.bstrHelpFile);
    }
    // Converts in place, so that boolVal may be read whatever type the method returned.
    if (SUCCEEDED(hr))
        hr = VariantChangeType(&result, &result, 0, VT_BOOL);
    // Written on success only: a default that the caller put into value survives a failure.
    if (SUCCEEDED(hr))
        value = result.boolVal != VARIANT_FALSE;
    VariantClear(&result);
    return hr;
}

HRESULT ShellGetSetting(int setting, bool &value)
{
    return shellSettingReader ? shellSettingReader(setting, value) : ShellApplicationGetSetting(setting, value);
}

// The binary value name of the open key, at most maxSize bytes of it; false when it is missing or no
// binary data.
bool ReadBinaryValue(TQozRegistry &reg, const std::wstring &name, size_t maxSize, std::vector<BYTE> &data)
{
    // Cleared here and again after a failed read, so false always comes with empty data.
    data.clear();
    if (reg.GetDataType(name) != REG_BINARY)
        return false;
    int size = reg.GetDataSize(name);
    if (size <= 0)
        return false;
    data.resize(static_cast<size_t>(size));
    if (!reg.ReadBinaryDataDef(name, data.data(), static_cast<DWORD>(size)))
    {
        XLog::Error(L"ImportWindowsSettings", L"ReadBinaryData fail", name);
        data.clear();
        return false;
    }
    // The read needs room for the whole value, so the limit is applied afterwards: an oversized
    // value is shortened, not refused.
    if (data.size() > maxSize)
        data.resize(maxSize);
    return true;
}

// The zero-terminated UTF-16 text at offset, cut at the end of the data when it has no terminator.
std::wstring TextAt(const std::vector<BYTE> &data, size_t offset)
{
    std::wstring text;
    // Both bytes of a character must lie inside the data; a single odd byte at the end is ignored.
    for (size_t i = offset; i + 1 < data.size(); i += 2)
    {
        // The low byte comes first: 4D 00 gives 0x004D, the letter M.
        wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

// Mode and IconSize of the shell's default-view property bag; -1 where not found. Names and their
// 32-bit values are found by a scan of the raw bytes, as the bag has no fixed layout.
void ScanViewBag(const std::vector<BYTE> &data, int &mode, int &iconSize)
{
    mode = -1;
    iconSize = -1;
    size_t offset = 0;
    while (offset < data.size())
    {
        std::wstring text = TextAt(data, offset);
        // A name has at least three characters and starts with a capital letter. Anything else
        // moves the scan by one byte, not two, as a name may start at an odd offset.
        if (text.size() <= 2 || text[0] < L'A' || text[0] > L'Z')
        {
            ++offset;
            continue;
        }
        // Now at the name's terminator. With "Mode" at offset 20, the eight bytes of text bring
        // the offset to 28, the type is read at 30 and the value at 34 to 37.
        offset += 2 * text.size();
        if (offset + 2 >= data.size())
            break;
        // The scan goes on from the terminator, so the bytes of the value passed over are searched
        // for names as well.
        if (data[offset + 2] != VtUi4)
            continue;
        if (offset + 6 + 4 > data.size())
            break;
        // The whole 32-bit value: icon sizes go up to 256, which a single byte would read as 0.
        uint32_t value;
        // Copied bytewise because the value may lie at an address not aligned for 32 bits.
        std::memcpy(&value, &data[offset + 6], sizeof(value));
        if (text == L"Mode")
            mode = static_cast<int>(value);
        else if (text == L"IconSize")
            iconSize = static_cast<int>(value);
        if (mode >= 0 && iconSize >= 0)
            break;
        offset += 8;
    }
}

} // namespace

// Fills in sizes that are still zero. A 1920 pixel screen gives 1728, capped to a width of 1000,
// then a height of 618 and menu heights of 408, 206 and 206. A 1024 pixel screen stays under the
// cap with 922 by 570.
void ApplyDefaultSizes(int primaryMonitorWidth)
{
    // One zero is enough to replace both, so the two always keep their proportion when computed
    // here.
    if (DefaultWidth == 0 || DefaultHeight == 0)
    {
        DefaultWidth = std::min(RoundHalfEven(primaryMonitorWidth / 100.0 * 90), 1000);
        DefaultHeight = RoundHalfEven(DefaultWidth * 0.6180339887);
    }
    // This one value stands for all three: when it is zero the other two are replaced as well, and
    // when it is set they stay as they are. It needs the height from the step above.
    if (LeftMenuHeightDefault2 == 0)
    {
        LeftMenuHeightDefault2 = RoundHalfEven(DefaultHeight * 0.66);
        LeftMenuHeightDefault3_1 = DefaultHeight / 3;
        LeftMenuHeightDefault3_3 = DefaultHeight / 3;
    }
}

// Tries the newer property bag first and the older binary value only if the bag cannot be read.
// The result tells whether a view style was set; DefaultShowHiddenFiles may have changed even when
// it is false.
bool ImportWindowsSettings()
{
    constexpr wchar_t tag[] = L"ImportWindowsSettings";
    XLog::Info(tag, L"begin");
    try
    {
        TQozRegistry reg;
        if (reg.OpenRegistryKey(true, ExplorerKey() + L"\\Advanced", false))
        {
            // Explorer stores 1 for showing hidden files and 2 for not showing them, so a test for
            // non-zero would be wrong.
            if (reg.GetDataType(L"Hidden") == REG_DWORD)
                DefaultShowHiddenFiles = reg.ReadIntegerDef(L"Hidden", 0) == 1;
        }
        if (!reg.OpenRegistryKey(true, ExplorerKey() + L"\\Streams\\Defaults", false))
            return false;

        std::vector<BYTE> data;
        if (ReadBinaryValue(reg, ViewBagValue, MaxViewBagSize, data))
        {
            int mode, iconSize;
            ScanViewBag(data, mode, iconSize);
            XLog::Info(tag, L"1 Import ViewMode from 5C4F28B5-F869-4E84-8E60-F11DB97C5CC7: " + Rtl::IntToStr(mode));
            switch (mode)
            {
            case 1:
                // Mode 1 covers several icon views, told apart by size: 96 and up is large, 48 to
                // 95 medium, and anything less, including the -1 of a size not found, small.
                DefaultViewStyle = iconSize > 95   ? LargeIconsCode()
                                   : iconSize > 47 ? MediumIconsCode()
                                                   : SmallIconsCode();
                break;
            case 2:
                DefaultViewStyle = SmallIconsCode();
                break;
            case 3:
            case 4:
                DefaultViewStyle = mode;
                break;
            case 6:
                DefaultViewStyle = 6;
                break;
            case 7:
            case 8:
                DefaultViewStyle = 7;
                break;
            // A bag without a Mode ends here too, with -1. It still counts as imported, so the
            // older value is not tried.
            default:
                XLog::Error(tag, L"WindowsMode invalid", Rtl::IntToStr(mode));
                DefaultViewStyle = MediumIconsCode();
                break;
            }
            return true;
        }
        // A value of fewer than six bytes counts as missing, which keeps the read of data[4]
        // within bounds.
        if (ReadBinaryValue(reg, OldViewValue, MaxViewBagSize, data) && data.size() >= 6)
        {
            const int mode = data[4];
            XLog::Info(tag, L"2 Import ViewMode from F3364BA0-65B9-11CE-A9BA-00AA004AE837: " + Rtl::IntToStr(mode));
            if (mode == 1)
                DefaultViewStyle = MediumIconsCode();
            else if (mode == 2)
                DefaultViewStyle = SmallIconsCode();
            else if (mode >= 3 && mode <= 6)
                DefaultViewStyle = mode;
            else
            {
                XLog::Error(tag, L"WindowsMode invalid", Rtl::IntToStr(mode));
                DefaultViewStyle = MediumIconsCode();
            }
            return true;
        }
        return false;
    }
    catch (const std::exception &)
    {
        // The false that follows makes LoadSettings fall back to style 3.
        XLog::Error(tag, L"Exception", Rtl::ExceptionMessage(std::current_exception()));
        return false;
    }
}

// A missing or unreadable file is no failure. The steps after the read fill what still carries its
// unset mark: a zero size, the first-start style, an empty set or an empty text.
void LoadSettings()
{
    constexpr wchar_t tag[] = L"LoadSettings";
    const std::wstring fileName = ZivuvuruConfigurationFolder + SettingsFileName;
    // The ".temp" and ".prev" copies count: a save cut short between its two moves leaves only them,
    // and the load puts the newest complete one back.
    if (XFile::FileExists(fileName) || XFile::FileExists(fileName + L".temp") || XFile::FileExists(fileName + L".prev"))
    {
        try
        {
            if (auto ini = CheckAndLoadConfiguration(fileName))
                ReadSettings(*ini);
        }
        catch (const std::exception &)
        {
            // Rows read before the exception keep their loaded values, and the load goes on with
            // the steps below.
            XLog::Error(tag, L"Load fail", fileName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        }
    }

    // Comes after the file, since stored sizes take precedence over computed ones.
    ApplyDefaultSizes(GetSystemMetrics(SM_CXSCREEN));

    IsVistaOrLater = VistaOrLaterSystem();

    // Once a style has been stored, the Windows choices are no longer taken over, so they cannot
    // undo what the user has set in the program.
    if (DefaultViewStyle == FirstStartViewStyle)
    {
        // With major version 5 the registry import is not even tried.
        if (IsWindows5() || !ImportWindowsSettings())
            DefaultViewStyle = 3;
        bool hidden = false;
        // Asked after the import, so the shell's answer replaces the registry's; if the call
        // fails, the registry's stays.
        HRESULT hr = ShellGetSetting(SsfShowAllObjects, hidden);
        if (SUCCEEDED(hr))
            DefaultShowHiddenFiles = hidden;
        else if (XLog::IsAbsence(hr))
            XLog::ExpectedAbsence(ShellSettingsKey, ShellSettingsAbsent, XLog::HResultText(hr));
        else
            XLog::Error(tag, L"Shell.Application fail", XLog::HResultText(hr));
    }

    // Also true when the file's text held no usable digit, so the list of views is not left empty.
    if (ListView.Empty())
        ListView = IsVistaOrLater ? TZivuvuruViewStyles{esLargeIcons, esList, esDetails}
                                  : TZivuvuruViewStyles{esThumbnails, esList, esDetails};

    // Asked on each load, not just on the first start, because the table has no key for it. After
    // a failure ShowExtensions keeps its value.
    bool extensions = true;
    HRESULT hr = ShellGetSetting(SsfShowExtensions, extensions);
    if (SUCCEEDED(hr))
        ShowExtensions = extensions;
    else if (XLog::IsAbsence(hr))
        XLog::ExpectedAbsence(ShellSettingsKey, ShellSettingsAbsent, XLog::HResultText(hr));
    else
        XLog::Error(tag, L"Shell.Application fail 2", XLog::HResultText(hr));

    // Turns a short code into the long form, 3 into 3000. The limit keeps a code already stored as
    // 3000 from being multiplied again by the next load.
    if (IsVistaOrLater && DefaultViewStyle < 1000)
        DefaultViewStyle *= 1000;

    if (DefaultSortColumn.empty())
        DefaultSortColumn = SortColumnToString(2, true);
}

// The settings file is not touched until the temporary one has been written in full. Failures are
// logged, and the caller is not told.
void SaveSettings()
{
    constexpr wchar_t tag[] = L"SaveSettings";
    const std::wstring fileName = ZivuvuruConfigurationFolder + SettingsFileName;
    const std::wstring tempName = fileName + L".temp";
    if (!XFile::ForceDirectories(ZivuvuruConfigurationFolder))
    {
        XLog::Error(tag, L"ForceDirectories fail", ZivuvuruConfigurationFolder, GetLastError());
        return;
    }
    try
    {
        // Starts empty and not from the old file, so keys that WriteSettings does not write are
        // gone after a save.
        Rtl::MemIniFile ini;
        WriteSettings(ini);
        ini.SaveToFile(tempName);
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Write fail", tempName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        // Going on would let an incomplete temporary file take the place of the good one.
        return;
    }
    FinishSavingConfiguration(fileName, tempName);
}

namespace ZivuvuruCommonTesting
{

// An empty key brings back the real one.
void SetExplorerKey(const std::wstring &key)
{
    explorerKeyOverride = key;
}

// An empty reader brings back the real shell object.
void SetShellSettingReader(ShellSettingReader reader)
{
    shellSettingReader = std::move(reader);
}

// Returns both structures to their initial values; the key and the reader set above stay in force.
void ResetSettings()
{
    ZivuvuruSettings = {};
    Buttons = {};
}

} // namespace ZivuvuruCommonTesting
