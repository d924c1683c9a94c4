/*
 * Keeps the suite's options in one process-wide structure, moves them between it and the registry,
 * and derives key paths, web links and the data folder. LoadSettings fills GlobalOptions, the
 * program reads and changes it through the reference names, and SaveSettings writes it back.
 * Several options share the digit string "Settings", where a position, not a name, identifies each
 * one. The data folder is fixed at its first use, and saving stores that folder again for the next
 * process.
 */
#include "Common/Settings.h"

#include <windows.h>

#include <shlobj.h>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/QozRegistry.h"
#include "Common/XFile.h"
#include "Common/ServiceAddress.h"
#include "Common/XString.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"

TGlobalOptions GlobalOptions;

namespace
{

const wchar_t *const SuiteKey = L"Software\\VantrelTools\\Ombrelay";
// Consulted on each path request, so an override has to be in place before LoadSettings or the
// first GetDataFolder call to affect them.
std::wstring suiteKeyOverride;

// The path of a special folder, created when missing.
std::wstring ShGetFolderPath(int csidl)
{
    std::wstring path = XFile::ShGetFolderPath(csidl);
    if (path.empty())
    {
        // Taken at once, because building and writing the log entry may change the thread's last
        // error.
        const DWORD error = GetLastError();
        XLog::Error(L"ShGetFolderPath", L"ShGetFolderPathW", Rtl::IntToStr(csidl), error);
    }
    return path;
}

// The digits before the first character that is not a decimal digit; a cut value is logged.
std::wstring LeadingDigits(const std::wstring &value, const wchar_t *message)
{
    // For "1011x0" bad is 4 and "1011" comes back. A null message cuts silently, as SaveSettings
    // wants for a value it is about to rewrite.
    const size_t bad = value.find_first_not_of(L"0123456789");
    if (bad == std::wstring::npos)
        return value;
    if (message)
        XLog::Error(L"XSettings.LoadSettings", message, L"Settings=" + value);
    return value.substr(0, bad);
}

// One option fills one digit, so only values 0 to 9 survive a round trip: 12 would be stored as
// "1".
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
        const std::wstring path = Rtl::ProgramFilePath();
        if (path.empty())
            return std::wstring(L" ");
        const std::wstring text = XFile::GetFileVersion(path);
        return text.empty() ? std::wstring(L" ") : text;
    }();
    return version;
}

std::wstring XSettings::GetProgramUpdateLink(TProgramIndex progIndex, bool isNew)
{
    // isNew outranks BetaChannel. For ixZivuvuru with both off the path is
    // "/updates/qzivuvuru.exe", the "q" coming from the folder text and the rest from the
    // lower-case prefix.
    const wchar_t *folder = isNew ? L"/files/q" : BetaChannel ? L"/betas/q" : L"/updates/q";
    return XInternet::ServiceUrl() + folder + GetPrefixFromIndex(progIndex, true) + L".exe";
}

std::wstring XSettings::WebFeedbackGeneral(TProgramIndex programIndex)
{
    const std::wstring prefix = GetPrefixFromIndex(programIndex, true);
    // The e-mail address is the user's own text: "&" or "#" in it would cut the query short, and a blank
    // (the version of a build without one) would end the address on a command line.
    std::wstring link = XInternet::ServiceUrl() +
                        L"/contacts.php?utm_source=program&utm_medium=question&utm_campaign=" + prefix +
                        L"&utm_nooverride=1" + L"&program=" + prefix + L"&ver=" + UrlEncode(GetProgramVersion());
    if (!UserEmail.empty())
        link += L"&mail=" + UrlEncode(UserEmail);
    return link;
}

std::wstring XSettings::WebFeedbackFeature(TProgramIndex programIndex)
{
    // The prefix forms part of the host name here, so ServiceUrl has no influence on this link.
    return L"https://" + GetPrefixFromIndex(programIndex, true) + L".ideas.vantreltools.com/";
}

void XSettings::LoadSettings()
{
    const TGlobalOptions defaults;
    // Only these two go back to their defaults before the read; the other options keep their
    // present values when the key cannot be opened.
    AutoCheckEvery = defaults.AutoCheckEvery;
    AutoUpdateCheck = defaults.AutoUpdateCheck;
    TQozRegistry reg;
    if (reg.OpenRegistryKey(true, GetRegSuitePath(), false))
    {
        const std::wstring settings = LeadingDigits(reg.ReadStringDef(L"Settings", L""), L"sett fail");
        // LeadingDigits leaves digits only, so each subtraction below gives 0 to 9, and 14 of them
        // cover the indexes 8 to 10. A shorter value leaves all three options untouched.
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
        ProxyPort = reg.ReadIntegerDef(L"ProxyPort", defaults.ProxyPort);
        // AutoCheckEvery2 wins when it exists. SaveSettings writes it in either channel but leaves
        // AutoCheckEvery alone in the beta channel, so the two can differ.
        AutoCheckEvery = reg.ValueExists(L"AutoCheckEvery2")
                             ? reg.ReadIntegerDef(L"AutoCheckEvery2", defaults.AutoCheckEvery)
                             : reg.ReadIntegerDef(L"AutoCheckEvery", defaults.AutoCheckEvery);
        reg.CloseKey();
    }
    // Set even when the key was missing, since otherwise SaveSettings would refuse to write on a
    // first run.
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
    // The rebuilt string is 6 + 1 + 1 + 3 + 3 = 14 characters, the least LoadSettings accepts.
    // When the stored value was long enough, its digits outside indexes 8 to 10 are written back
    // as they were.
    if (settings.size() < 14)
        settings = std::wstring(L"101100") + (Rtl::OsVersionAtLeast(6, 0) ? L"1" : L"0") + L"1" + L"000" + L"011";
    settings[8] = FirstDecimalChar(ProxyAutoDetect);
    settings[9] = FirstDecimalChar(ProxyOn);
    settings[10] = FirstDecimalChar(AutoUpdateCheck);
    reg.WriteString(L"Settings", settings);
    reg.WriteString(L"Settings2", std::wstring(1, FirstDecimalChar(BetaChannel)));

    // Stores the folder this process settled on, so a fallback to the documents folder becomes the
    // saved one.
    reg.WriteString(L"SaveDir", GetDataFolder());
    reg.WriteString(L"UserEmail", UserEmail);
    reg.WriteString(L"ProxyServer", ProxyServer);
    reg.WriteString(L"ProxyName", ProxyName);
    // Encoded on a copy, so ProxyPassword stays readable for the running program.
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
            // ForceDirectories makes a missing folder; a saved path that cannot be made leaves
            // result empty and leads to the documents folder.
            if (!saved.empty() && XFile::ForceDirectories(saved))
                result = XFile::WithTrailingBackslash(saved);
        }
    }
    if (result.empty() || !XFile::DirectoryExists(result))
    {
        const std::wstring documents = XFile::WithTrailingBackslash(ShGetFolderPath(CSIDL_PERSONAL));
        result = Rtl::Format(L"%s%s\\", {documents, L"Quorvelle files"});
    }
    // Logs but still returns the path, so a caller that writes there has to create the folder
    // first.
    if (!XFile::DirectoryExists(result))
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
