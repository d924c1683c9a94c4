#include "Common/Settings.h"

#include <windows.h>

#include <shlobj.h>
#include <versionhelpers.h>

#include <vector>

#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/XString.h"
#include "Platform/Runtime/Strings.h"

uint8_t ProxyAutoDetect = 0;
uint8_t ProxyOn = 0;
uint8_t AutoUpdateCheck = 1;
uint8_t BetaChannel = 0;
std::wstring UserEmail;
std::wstring ProxyServer;
std::wstring ProxyName;
std::wstring ProxyPassword;
int32_t ProxyPort = 0;
int32_t AutoCheckEvery = 7;
bool SettingsLoaded = false;

namespace
{

const wchar_t *const SuiteKey = L"Software\\VantrelTools\\Ombrelay";
std::wstring suiteKeyOverride;

bool DirectoryExists(const std::wstring &path)
{
    const DWORD attrs = GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring WithTrailingBackslash(const std::wstring &path)
{
    return !path.empty() && path.back() != L'\\' ? path + L"\\" : path;
}

// Creates the folder with every missing parent.
bool ForceDirectories(std::wstring path)
{
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    const size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos && slash > 0)
    {
        const std::wstring parent = path.substr(0, slash);
        // Stop at a drive ("C:") or the head of a UNC name ("\\server"), which cannot be created.
        const bool isRoot = parent.back() == L':' || parent.find_first_not_of(L'\\') == std::wstring::npos ||
                            (parent.starts_with(L"\\\\") && parent.find(L'\\', 2) == std::wstring::npos);
        if (!isRoot && !ForceDirectories(parent))
            return false;
    }
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The path of a special folder, created when missing.
std::wstring SpecialFolderPath(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    const HRESULT hr = SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    if (FAILED(hr))
    {
        XLog::Error(L"ShGetFolderPath", L"ShGetFolderPathW", Rtl::IntToStr(csidl), static_cast<DWORD>(hr));
        return {};
    }
    return path;
}

// The FileVersion text of a file's version resource, in the language its translation table names.
std::wstring FileVersionText(const std::wstring &path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<BYTE> info(size * 2 + 2);
    if (!GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()))
        return {};
    void *translation = nullptr;
    UINT length = 0;
    std::wstring language;
    if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translation, &length) && length >= 4)
    {
        const WORD *codes = static_cast<const WORD *>(translation);
        language = Rtl::Format(L"%.4X%.4X", {unsigned(codes[0]), unsigned(codes[1])});
    }
    void *value = nullptr;
    length = 0;
    const std::wstring query = L"\\StringFileInfo\\" + language + L"\\FileVersion";
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length <= 1)
        return {};
    const wchar_t *text = static_cast<const wchar_t *>(value);
    return std::wstring(text, wcsnlen(text, length));
}

// The digits before the first character that is not a decimal digit; a cut value is logged.
std::wstring LeadingDigits(const std::wstring &value, const wchar_t *message)
{
    const size_t bad = value.find_first_not_of(L"0123456789");
    if (bad == std::wstring::npos)
        return value;
    if (message)
        XLog::Error(L"XSettings.LoadSettings", message, L"Settings=" + value);
    return value.substr(0, bad);
}

wchar_t FirstDecimalChar(int value)
{
    return Rtl::IntToStr(value)[0];
}

} // namespace

std::wstring XSettings::GetRegSuitePath()
{
    return suiteKeyOverride.empty() ? SuiteKey : suiteKeyOverride;
}

void XSettings::SetRegSuitePath(const std::wstring &path)
{
    suiteKeyOverride = path;
}

std::wstring XSettings::GetRegMainPath(TProgramIndex progIndex)
{
    switch (progIndex)
    {
    case ixFolder:
        return GetRegSuitePath() + L"\\Folder";
    case ixZivuvuru:
        return GetRegSuitePath() + L"\\Zivuvuru";
    }
    XLog::Error(L"XSettings.GetRegMainPath", L"Unknown");
    return {};
}

std::wstring XSettings::GetPrefixFromIndex(TProgramIndex progIndex, bool lowCase)
{
    std::wstring prefix;
    if (progIndex == ixZivuvuru)
        prefix = L"Zivuvuru";
    else
    {
        XLog::Error(L"XSettings.GetPrefixFromIndex", L"Invalid ProgIndex", Rtl::IntToStr(int(progIndex)));
        prefix = L"invalid_index";
    }
    return lowCase ? Rtl::LowerCase(prefix) : prefix;
}

std::wstring XSettings::GetProgramNameFromIndex(TProgramIndex progIndex)
{
    if (progIndex == ixZivuvuru)
        return L"Quorvelle Zivuvuru";
    XLog::Error(L"XSettings.GetProgramNameFromIndex", L"Invalid ProgIndex", Rtl::IntToStr(int(progIndex)));
    return L"Quorvelle";
}

std::wstring XSettings::GetProgramVersion()
{
    static const std::wstring version = [] {
        std::wstring path(MAX_PATH, L'\0');
        for (;;)
        {
            const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n == 0)
                return std::wstring(L" ");
            if (n < path.size())
            {
                path.resize(n);
                break;
            }
            path.resize(path.size() * 2);
        }
        const std::wstring text = FileVersionText(path);
        return text.empty() ? std::wstring(L" ") : text;
    }();
    return version;
}

std::wstring XSettings::GetProgramUpdateLink(TProgramIndex progIndex, bool isNew)
{
    const wchar_t *folder = isNew ? L"/files/q" : BetaChannel ? L"/betas/q" : L"/updates/q";
    return std::wstring(WebSite) + folder + GetPrefixFromIndex(progIndex, true) + L".exe";
}

std::wstring XSettings::WebFeedbackGeneral(TProgramIndex programIndex)
{
    const std::wstring prefix = GetPrefixFromIndex(programIndex, true);
    std::wstring link = std::wstring(WebSite) + L"/contacts.php?utm_source=program&utm_medium=question&utm_campaign=" +
                        prefix + L"&utm_nooverride=1" + L"&program=" + prefix + L"&ver=" + GetProgramVersion();
    if (!UserEmail.empty())
        link += L"&mail=" + UserEmail;
    return link;
}

std::wstring XSettings::WebFeedbackFeature(TProgramIndex programIndex)
{
    return L"https://" + GetPrefixFromIndex(programIndex, true) + L".ideas.vantreltools.com/";
}

void XSettings::LoadSettings()
{
    AutoCheckEvery = 7;
    AutoUpdateCheck = 1;
    TQozRegistry reg;
    if (reg.OpenRegistryKey(true, GetRegSuitePath(), false))
    {
        const std::wstring settings = LeadingDigits(reg.ReadStringDef(L"Settings", L""), L"sett fail");
        if (settings.size() >= 14)
        {
            ProxyAutoDetect = static_cast<uint8_t>(settings[8] - L'0');
            ProxyOn = static_cast<uint8_t>(settings[9] - L'0');
            AutoUpdateCheck = static_cast<uint8_t>(settings[10] - L'0');
        }
        const std::wstring settings2 = LeadingDigits(reg.ReadStringDef(L"Settings2", L""), L"sett2 fail");
        if (!settings2.empty())
            BetaChannel = static_cast<uint8_t>(settings2[0] - L'0');

        UserEmail = reg.ReadStringDef(L"UserEmail", L"");
        ProxyServer = reg.ReadStringDef(L"ProxyServer", L"");
        ProxyName = reg.ReadStringDef(L"ProxyName", L"");
        std::wstring password = reg.ReadStringDef(L"ProxyPassword", L"");
        if (!password.empty())
            DecodeStoredText(password, ProxyPasswordKey);
        ProxyPassword = password;
        ProxyPort = reg.ReadIntegerDef(L"ProxyPort", 0);
        AutoCheckEvery = reg.ValueExists(L"AutoCheckEvery2") ? reg.ReadIntegerDef(L"AutoCheckEvery2", 7)
                                                             : reg.ReadIntegerDef(L"AutoCheckEvery", 7);
        reg.CloseKey();
    }
    SettingsLoaded = true;
}

void XSettings::SaveSettings()
{
    if (!SettingsLoaded)
        return;
    const std::wstring key = GetRegSuitePath();
    TQozRegistry reg;
    if (!reg.OpenRegistryKey(true, key, true))
    {
        XLog::Error(L"XSettings.SaveSettings", L"OpenRegistryKey fail", key, GetLastError());
        return;
    }
    // A non-digit among the first 14 would make every later load ignore the options, so the value
    // is cut there like the load does, and the short rest rebuilt from the defaults.
    std::wstring settings = LeadingDigits(reg.ReadStringDef(L"Settings", L""), nullptr);
    if (settings.size() < 14)
        settings = std::wstring(L"101100") + (IsWindowsVistaOrGreater() ? L"1" : L"0") + L"1" + L"000" + L"011";
    settings[8] = FirstDecimalChar(ProxyAutoDetect);
    settings[9] = FirstDecimalChar(ProxyOn);
    settings[10] = FirstDecimalChar(AutoUpdateCheck);
    reg.WriteString(L"Settings", settings);
    reg.WriteString(L"Settings2", std::wstring(1, FirstDecimalChar(BetaChannel)));

    reg.WriteString(L"SaveDir", GetDataFolder());
    reg.WriteString(L"UserEmail", UserEmail);
    reg.WriteString(L"ProxyServer", ProxyServer);
    reg.WriteString(L"ProxyName", ProxyName);
    std::wstring password = ProxyPassword;
    EncodeStoredText(password, ProxyPasswordKey);
    reg.WriteString(L"ProxyPassword", password);
    reg.WriteInteger(L"ProxyPort", ProxyPort);
    if (!BetaChannel)
        reg.WriteInteger(L"AutoCheckEvery", AutoCheckEvery);
    reg.WriteInteger(L"AutoCheckEvery2", AutoCheckEvery);
    reg.CloseKey();
}

TProgramIndex CurrentProgramIndex = ixZivuvuru;

std::wstring GetConfigurationFolder()
{
    std::wstring result;
    {
        TQozRegistry reg;
        if (reg.OpenRegistryKey(true, XSettings::GetRegSuitePath(), false) && reg.ValueExists(L"SaveDir"))
        {
            const std::wstring saved = reg.ReadStringDef(L"SaveDir", L"");
            if (!saved.empty() && (DirectoryExists(saved) || ForceDirectories(saved)))
                result = WithTrailingBackslash(saved);
        }
    }
    if (result.empty() || !DirectoryExists(result))
    {
        const std::wstring documents = WithTrailingBackslash(SpecialFolderPath(CSIDL_PERSONAL));
        result = Rtl::Format(L"%s%s\\", {documents, L"Quorvelle files"});
    }
    if (!DirectoryExists(result))
        XLog::Error(L"GetConfigurationFolder", L"ConfigurationFolder not exists", {}, GetLastError());
    return result;
}

std::wstring GetDataFolder()
{
    static const std::wstring folder = GetConfigurationFolder();
    return folder;
}

std::wstring GetDataLogFolder()
{
    static const std::wstring folder = GetDataFolder() + LogFolderName;
    return folder;
}
