#include "Folder/Model/Settings.h"

#include <exception>
#include <variant>

#include "Common/ConfigFiles.h"
#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Folder/Model/SharedFile.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/ShortCut.h"

std::wstring FolderConfigurationFolder;
std::wstring LinksFolder;
TFolderSettings FolderSettings;

namespace
{

using TFolderSettingMember = std::variant<WORD TFolderSettings::*, bool TFolderSettings::*>;

struct TFolderSettingKey
{
    const wchar_t *section;
    const wchar_t *key;
    TFolderSettingMember member;
};

// Every key of "settings.ini" in the order a save writes them; read, write and merge go through it.
using F = TFolderSettings;
const TFolderSettingKey FolderSettingKeys[] = {
    {L"General", L"ShowFolderMenuOnHotkey", &F::ShowFolderMenuOnHotkey},
    {L"General", L"ShowMenuOnMiddleClick", &F::ShowMenuOnMiddleClick},
    {L"General", L"ShowFolderRecentMenu", &F::ShowFolderRecentMenu},
    {L"Buttons", L"NewTab", &F::NewTab},
    {L"Buttons", L"Workspace", &F::Workspace},
    {L"Buttons", L"VertSplit", &F::VertSplit},
    {L"Buttons", L"HorzSplit", &F::HorzSplit},
    {L"Buttons", L"Pin", &F::Pin},
    {L"Hints", L"HintFavorite", &F::HintFavorite},
};

bool ReadValue(const Rtl::MemIniFile &ini, const TFolderSettingKey &k, bool fallback)
{
    return ini.ReadBool(k.section, k.key, fallback);
}

// A menu shortcut value. One that does not fit into 16 bits names no combination the user chose: cut
// to 16 bits it would arm some other one, so the menu opens with Ctrl twice instead.
WORD ReadValue(const Rtl::MemIniFile &ini, const TFolderSettingKey &k, WORD fallback)
{
    const int value = ini.ReadInteger(k.section, k.key, fallback);
    if (value >= 0 && value <= 0xFFFF)
        return static_cast<WORD>(value);
    XLog::Error(L"LoadFolderSettings", std::wstring(k.key) + L" out of range", std::to_wstring(value));
    return 0;
}

void WriteValue(Rtl::MemIniFile &ini, const TFolderSettingKey &k, bool value)
{
    ini.WriteBool(k.section, k.key, value);
}

void WriteValue(Rtl::MemIniFile &ini, const TFolderSettingKey &k, WORD value)
{
    ini.WriteInteger(k.section, k.key, value);
}

// Both programs change "settings.ini"; each change runs under this file's mutex.
TSharedFile &SettingsFile()
{
    static TSharedFile file(L"", L"QuorvelleFolderSettingsFile");
    file.SetFileName(FolderSettingsFileName());
    return file;
}

// The values as this process last read or wrote them. A save over a file the other program wrote
// since then keeps that program's values and writes only what this process changed.
TFolderSettings knownSettings;
std::wstring knownFileName;

TFolderSettings &KnownSettings()
{
    if (knownFileName != FolderSettingsFileName())
    {
        knownFileName = FolderSettingsFileName();
        knownSettings = TFolderSettings{};
    }
    return knownSettings;
}

// Loads the file (falling back to its copies) with settings as the defaults; false when it failed.
bool ReadFolderSettingsFile(const std::wstring &fileName, TFolderSettings &settings, const wchar_t *tag)
{
    try
    {
        if (auto ini = CheckAndLoadConfiguration(fileName))
            ReadFolderSettings(*ini, settings);
        return true;
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Load fail", fileName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        return false;
    }
}

} // namespace

std::wstring FolderSettingsFileName()
{
    return FolderConfigurationFolder + L"settings.ini";
}

void ReadFolderSettings(const Rtl::MemIniFile &ini, TFolderSettings &settings)
{
    for (const TFolderSettingKey &k : FolderSettingKeys)
        std::visit([&](auto member) { settings.*member = ReadValue(ini, k, settings.*member); }, k.member);
}

void WriteFolderSettings(Rtl::MemIniFile &ini, const TFolderSettings &settings)
{
    for (const TFolderSettingKey &k : FolderSettingKeys)
        std::visit([&](auto member) { WriteValue(ini, k, settings.*member); }, k.member);
    ini.WriteString(L"IntegrityCheckingSignature", L"Finish", L"Success");
}

TFolderSettings MergeFolderSettings(const TFolderSettings &fromFile, const TFolderSettings &known,
                                    const TFolderSettings &mine)
{
    TFolderSettings merged = fromFile;
    for (const TFolderSettingKey &k : FolderSettingKeys)
        std::visit(
            [&](auto member) {
                if (mine.*member != known.*member)
                    merged.*member = mine.*member;
            },
            k.member);
    return merged;
}

void LoadFolderSettingsFile()
{
    constexpr wchar_t tag[] = L"LoadFolderSettings";
    if (FolderConfigurationFolder.empty())
        return;
    const std::wstring fileName = FolderSettingsFileName();
    // A save cut short between its two moves leaves only the ".temp" or ".prev" copy; the load puts
    // the newest complete one back instead of falling back to the defaults.
    if (!XFile::FileExists(fileName) && !XFile::FileExists(fileName + L".temp") &&
        !XFile::FileExists(fileName + L".prev"))
        return;
    TSharedFile &file = SettingsFile();
    TSharedFile::Lock lock = file.Acquire();
    if (ReadFolderSettingsFile(fileName, FolderSettings, tag))
    {
        KnownSettings() = FolderSettings;
        file.Remember();
    }
}

void SaveFolderSettings()
{
    constexpr wchar_t tag[] = L"SaveFolderSettings";
    // Without the folder the file would land in whatever the current folder is.
    if (FolderConfigurationFolder.empty())
    {
        XLog::Error(tag, L"No folder");
        return;
    }
    if (!XFile::ForceDirectories(FolderConfigurationFolder))
    {
        XLog::Error(tag, L"ForceDirectories fail", FolderConfigurationFolder, GetLastError());
        return;
    }
    const std::wstring fileName = FolderSettingsFileName();
    const std::wstring tempName = fileName + L".temp";
    TSharedFile &file = SettingsFile();
    TSharedFile::Lock lock = file.Acquire();
    if (!lock)
    {
        // Saving without the lock could throw away what the other program is saving.
        MessageBeep(MB_ICONERROR);
        XLog::Error(tag, L"Lock fail", fileName);
        return;
    }
    TFolderSettings &known = KnownSettings();
    if (file.Changed() && XFile::FileExists(fileName))
    {
        TFolderSettings fromFile = known;
        if (ReadFolderSettingsFile(fileName, fromFile, tag))
            FolderSettings = MergeFolderSettings(fromFile, known, FolderSettings);
    }
    try
    {
        Rtl::MemIniFile ini;
        WriteFolderSettings(ini, FolderSettings);
        ini.SaveToFile(tempName);
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Write fail", tempName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        return;
    }
    FinishSavingConfiguration(fileName, tempName);
    known = FolderSettings;
    file.Remember();
}

namespace
{

// Keys a hot key can be made of: not the modifiers themselves, the mouse buttons, or codes no
// keyboard sends.
bool IsUsableHotkeyKey(unsigned key)
{
    return (key >= VK_BACK && key <= VK_TAB) || key == VK_CLEAR || key == VK_RETURN || key == VK_PAUSE ||
           key == VK_CAPITAL || key == VK_ESCAPE || (key >= VK_SPACE && key <= VK_HELP) || (key >= '0' && key <= '9') ||
           (key >= 'A' && key <= 'Z') || key == VK_APPS || key == VK_SLEEP || (key >= VK_NUMPAD0 && key <= VK_F24) ||
           key == VK_NUMLOCK || key == VK_SCROLL || (key >= VK_BROWSER_BACK && key <= VK_LAUNCH_APP2) ||
           (key >= VK_OEM_1 && key <= VK_OEM_3) || (key >= VK_OEM_4 && key <= VK_OEM_8) || key == VK_OEM_102;
}

} // namespace

bool IsUsableFolderHotkey(long long value)
{
    if (value <= 0 || value > 0xFFFF)
        return false;
    const auto shortCut = static_cast<Ui::TShortCut>(value);
    // Bits between the key and the modifiers belong to no key.
    if (shortCut & 0x1F00)
        return false;
    const unsigned key = shortCut & 0xFF;
    if (!IsUsableHotkeyKey(key))
        return false;
    return (shortCut & (Ui::scCtrl | Ui::scAlt)) != 0 || (key >= VK_F1 && key <= VK_F24);
}
