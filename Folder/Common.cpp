#include "Folder/Common.h"

#include <exception>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Common/XFile.h"
#include "Common/XSystem.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Ui/Menu.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Exception.h"
#include "Folder/Model/Collection.h"
#include "Folder/Model/SharedFile.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"

namespace
{

class BuiltInFolderServices : public IFolderServices
{
  public:
    void ReloadFavorites() override
    {
        FolderCollection::ReloadFavorites();
    }
    void LoadFolderSettings() override
    {
        LoadFolderSettingsFile();
    }
    void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        ExternalDialogsReceive(code, lParam);
    }
    void PinsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        PinsReceive(code, lParam);
    }
};

BuiltInFolderServices builtIn;
IFolderServices *current = &builtIn;

} // namespace

IFolderServices &FolderServices()
{
    return *current;
}

void SetFolderServices(IFolderServices *services)
{
    current = services ? services : &builtIn;
}

void PrecreateFolderMenu()
{
    // The form only: no target, nothing shown; the favourites' icons are loaded meanwhile.
    ShowFolderMenu(nullptr, wtUnknown, POINT{0, 0}, 0, false, 0, L"", nullptr, nullptr);
}

std::wstring FolderConfigurationFolder;
std::wstring LinksFolder;
TFolderSettings FolderSettings;

std::wstring FolderSettingsFileName()
{
    return FolderConfigurationFolder + L"settings.ini";
}

void ReadFolderSettings(const Rtl::MemIniFile &ini, TFolderSettings &settings)
{
    settings.ShowMenuOnMiddleClick = ini.ReadBool(L"General", L"ShowMenuOnMiddleClick", settings.ShowMenuOnMiddleClick);
    settings.ShowFolderRecentMenu = ini.ReadBool(L"General", L"ShowFolderRecentMenu", settings.ShowFolderRecentMenu);
    // A menu shortcut value. One that does not fit into 16 bits names no combination the user chose:
    // cut to 16 bits it would arm some other one, so the menu opens with Ctrl twice instead.
    const int hotkey = ini.ReadInteger(L"General", L"ShowFolderMenuOnHotkey", settings.ShowFolderMenuOnHotkey);
    if (hotkey < 0 || hotkey > 0xFFFF)
    {
        XLog::Error(L"LoadFolderSettings", L"ShowFolderMenuOnHotkey out of range", std::to_wstring(hotkey));
        settings.ShowFolderMenuOnHotkey = 0;
    }
    else
        settings.ShowFolderMenuOnHotkey = static_cast<WORD>(hotkey);
    settings.NewTab = ini.ReadBool(L"Buttons", L"NewTab", settings.NewTab);
    settings.Workspace = ini.ReadBool(L"Buttons", L"Workspace", settings.Workspace);
    settings.VertSplit = ini.ReadBool(L"Buttons", L"VertSplit", settings.VertSplit);
    settings.HorzSplit = ini.ReadBool(L"Buttons", L"HorzSplit", settings.HorzSplit);
    settings.Pin = ini.ReadBool(L"Buttons", L"Pin", settings.Pin);
    settings.HintFavorite = ini.ReadBool(L"Hints", L"HintFavorite", settings.HintFavorite);
}

void WriteFolderSettings(Rtl::MemIniFile &ini, const TFolderSettings &settings)
{
    ini.WriteInteger(L"General", L"ShowFolderMenuOnHotkey", settings.ShowFolderMenuOnHotkey);
    ini.WriteBool(L"General", L"ShowMenuOnMiddleClick", settings.ShowMenuOnMiddleClick);
    ini.WriteBool(L"General", L"ShowFolderRecentMenu", settings.ShowFolderRecentMenu);
    ini.WriteBool(L"Buttons", L"NewTab", settings.NewTab);
    ini.WriteBool(L"Buttons", L"Workspace", settings.Workspace);
    ini.WriteBool(L"Buttons", L"VertSplit", settings.VertSplit);
    ini.WriteBool(L"Buttons", L"HorzSplit", settings.HorzSplit);
    ini.WriteBool(L"Buttons", L"Pin", settings.Pin);
    ini.WriteBool(L"Hints", L"HintFavorite", settings.HintFavorite);
    ini.WriteString(L"IntegrityCheckingSignature", L"Finish", L"Success");
}

namespace
{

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

template <typename T> void TakeIfChanged(T &into, const T &mine, const T &known)
{
    if (mine != known)
        into = mine;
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

TFolderSettings MergeFolderSettings(const TFolderSettings &fromFile, const TFolderSettings &known,
                                    const TFolderSettings &mine)
{
    TFolderSettings merged = fromFile;
    TakeIfChanged(merged.ShowFolderMenuOnHotkey, mine.ShowFolderMenuOnHotkey, known.ShowFolderMenuOnHotkey);
    TakeIfChanged(merged.ShowMenuOnMiddleClick, mine.ShowMenuOnMiddleClick, known.ShowMenuOnMiddleClick);
    TakeIfChanged(merged.ShowFolderRecentMenu, mine.ShowFolderRecentMenu, known.ShowFolderRecentMenu);
    TakeIfChanged(merged.NewTab, mine.NewTab, known.NewTab);
    TakeIfChanged(merged.Workspace, mine.Workspace, known.Workspace);
    TakeIfChanged(merged.VertSplit, mine.VertSplit, known.VertSplit);
    TakeIfChanged(merged.HorzSplit, mine.HorzSplit, known.HorzSplit);
    TakeIfChanged(merged.Pin, mine.Pin, known.Pin);
    TakeIfChanged(merged.HintFavorite, mine.HintFavorite, known.HintFavorite);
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

void InitFolderPaths()
{
    // The folder-menu program is the only caller: its set-up is the one that hooks other programs.
    if (!FolderCommonBuild())
        SetFolderCommonBuild(&FolderProgramFolderCommon());
    const std::wstring dataFolder = GetDataFolder();
    ZivuvuruConfigurationFolder = dataFolder + ZivuvuruConfigurationFolderName;
    SetLogFileBaseName(L"folder");
    StartLogger(dataFolder + LogFolderName);
    XSystem::ChangeWindowMessageFilter(RegisterZivuvuruMessage(), MSGFLT_ADD);
    SaveMainExePath(XSettings::GetRegMainPath(ixFolder));
}
