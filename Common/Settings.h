#pragma once
// The suite's registry keys, the program's identity and web links, the global options shared by
// all programs of the suite, and the per-user data folder.
#include <cstdint>
#include <string>

// The maker's programs; only these two are served by this system. Other values of the 14 exist in
// the suite and are treated as invalid.
enum TProgramIndex : uint8_t
{
    ixFolder = 10,
    ixZivuvuru = 13,
};

// The program this process serves; start-up sets it first.
extern TProgramIndex CurrentProgramIndex;

class XSettings
{
  public:
    // The key of the maker's suite under HKEY_CURRENT_USER, holding the global options.
    static std::wstring GetRegSuitePath();
    // Points the suite key elsewhere (tests use a key of their own); empty restores the real one.
    static void SetRegSuitePath(const std::wstring &path);

    // The program's key below the suite key; empty (and logged) for another index.
    static std::wstring GetRegMainPath(TProgramIndex progIndex);
    static std::wstring GetPrefixFromIndex(TProgramIndex progIndex, bool lowCase);
    static std::wstring GetProgramNameFromIndex(TProgramIndex progIndex);
    // The FileVersion text of the running program file, or a single blank. Cached.
    static std::wstring GetProgramVersion();
    static std::wstring GetProgramUpdateLink(TProgramIndex progIndex, bool isNew);
    static std::wstring WebFeedbackGeneral(TProgramIndex programIndex);
    static std::wstring WebFeedbackFeature(TProgramIndex programIndex);

    static void LoadSettings();
    // Writes nothing unless LoadSettings ran in this process. Registry write failures raise.
    static void SaveSettings();

    // Enables the debug, increase-quota and impersonate privileges in the process token.
    static void GetDebugPrivilege();

    // The key under which the stored proxy password is scrambled.
    static constexpr const wchar_t *ProxyPasswordKey = L"qrvmbl";
    static constexpr const wchar_t *WebSite = L"https://www.vantreltools.com";
};

// Global options, loaded by XSettings::LoadSettings and saved by XSettings::SaveSettings. The member
// values are the options before any load.
struct TGlobalOptions
{
    uint8_t ProxyAutoDetect = 0; // digit 9 of "Settings"
    uint8_t ProxyOn = 0;         // digit 10 of "Settings"
    uint8_t AutoUpdateCheck = 1; // digit 11 of "Settings"
    uint8_t BetaChannel = 0;     // digit 1 of "Settings2"
    std::wstring UserEmail;
    std::wstring ProxyServer;
    std::wstring ProxyName;
    std::wstring ProxyPassword; // in clear; stored scrambled
    int32_t ProxyPort = 0;
    int32_t AutoCheckEvery = 7; // update check interval in days
    bool SettingsLoaded = false;
};
extern TGlobalOptions GlobalOptions;

// The options by their own names.
inline uint8_t &ProxyAutoDetect = GlobalOptions.ProxyAutoDetect;
inline uint8_t &ProxyOn = GlobalOptions.ProxyOn;
inline uint8_t &AutoUpdateCheck = GlobalOptions.AutoUpdateCheck;
inline uint8_t &BetaChannel = GlobalOptions.BetaChannel;
inline std::wstring &UserEmail = GlobalOptions.UserEmail;
inline std::wstring &ProxyServer = GlobalOptions.ProxyServer;
inline std::wstring &ProxyName = GlobalOptions.ProxyName;
inline std::wstring &ProxyPassword = GlobalOptions.ProxyPassword;
inline int32_t &ProxyPort = GlobalOptions.ProxyPort;
inline int32_t &AutoCheckEvery = GlobalOptions.AutoCheckEvery;
inline bool &SettingsLoaded = GlobalOptions.SettingsLoaded;

// Folders beneath the data folder.
inline constexpr const wchar_t *ZivuvuruConfigurationFolderName = L"Zivuvuru configuration\\";
inline constexpr const wchar_t *FolderConfigurationFolderName = L"Folder configuration\\";
inline constexpr const wchar_t *LogFolderName = L"Log\\";

// The data folder with a trailing backslash: the stored save folder when it exists or can be made,
// else "Quorvelle files" in the user's documents. Not cached; not created.
std::wstring GetConfigurationFolder();
// GetConfigurationFolder, computed once.
std::wstring GetDataFolder();
// The data folder followed by "Log\", computed once.
std::wstring GetDataLogFolder();
