#include "Service/Analitycs.h"

#include <windows.h>

#include <algorithm>

#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/XString.h"
#include "Platform/Runtime/StringList.h"
#include "Service/XInternet.h"

namespace
{

// The install state and the id live in a key of their own, which no uninstall step removes.
constexpr const wchar_t *InstallKey = L"Software\\Classes\\VantrelTools.Install";
constexpr const wchar_t *IdValue = L"uid";
// The service answers with one short line: anything longer is not an id.
constexpr size_t InstallAnswerCap = 4096;
constexpr uint32_t ReportTimeOut = 10000;

std::wstring StateValue(TProgramIndex progIndex)
{
    return L"ins" + std::to_wstring(static_cast<int>(progIndex));
}

std::wstring ReadInstallValue(const std::wstring &name)
{
    TQozRegistry reg;
    if (!reg.OpenRegistryKey(true, InstallKey, false, false, true))
        return {};
    return reg.ReadStringDef(name, L"");
}

bool WriteInstallValue(const wchar_t *tag, const std::wstring &name, const std::wstring &value)
{
    try
    {
        TQozRegistry reg;
        if (!reg.OpenRegistryKey(true, InstallKey, true))
        {
            XLog::Error(tag, L"OpenRegistryKey fail", InstallKey, GetLastError());
            return false;
        }
        return reg.WriteString(name, value);
    }
    catch (const ERegistryException &e)
    {
        XLog::Error(tag, L"WriteString fail", name + L": " + e.Message(), GetLastError());
        return false;
    }
}

std::wstring InstallMode(TProgramIndex progIndex)
{
    const std::wstring key = XSettings::GetRegMainPath(progIndex);
    if (key.empty())
        return {};
    TQozRegistry reg;
    if (!reg.OpenRegistryKey(true, key, false, false, true))
        return {};
    return reg.ReadStringDef(L"InstallMode", L"");
}

std::wstring Agent()
{
    return L"Quorvelle Static (Ver: " + XSettings::GetProgramVersion() + L")";
}

// "static/?category=...": every value percent-encoded, so an "&" or a blank in the install mode stays
// inside its value.
std::wstring ReportPath(const std::wstring &category, const std::wstring &action, TProgramIndex progIndex)
{
    return L"/static/?category=" + UrlEncode(category) + L"&action=" + UrlEncode(action) + L"&label=" +
           UrlEncode(InstallMode(progIndex)) + L"&uid=" + UrlEncode(GetInstallationId()) + L"&prg=" +
           UrlEncode(XSettings::GetPrefixFromIndex(progIndex, true));
}

// The first line of the answer without blanks and control characters at either end.
std::wstring TrimmedFirstLine(const std::wstring &line)
{
    auto trimmed = [](wchar_t c) { return c <= L' '; };
    const auto begin = std::find_if_not(line.begin(), line.end(), trimmed);
    const auto end = std::find_if_not(line.rbegin(), std::make_reverse_iterator(begin), trimmed).base();
    return std::wstring(begin, end);
}

} // namespace

bool IsValidInstallationId(const std::wstring &id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-';
    });
}

std::wstring GetInstallationId()
{
    // The id goes into web addresses: a value put there by hand that is no id is ignored.
    std::wstring id = ReadInstallValue(IdValue);
    return IsValidInstallationId(id) ? id : std::wstring();
}

std::wstring GetInstallState(TProgramIndex progIndex)
{
    return ReadInstallValue(StateValue(progIndex));
}

void SetInstallState(TProgramIndex progIndex, const std::wstring &value)
{
    WriteInstallValue(L"SetInstallState", StateValue(progIndex), value);
}

void ReportInstall(TProgramIndex progIndex)
{
    const std::wstring state = GetInstallState(progIndex);
    if (state == L"installed")
        return;
    const std::wstring id = GetInstallationId();
    const std::wstring path = ReportPath(L"install", state == L"uninstalled" ? L"reinstall" : L"install", progIndex);
    Rtl::StringList page;
    if (!XInternet::LoadInternetPage(Agent(), path, page, nullptr, ReportTimeOut, InstallAnswerCap))
        XLog::Error(L"ReportInstall", L"LoadInternetPage fail", {}, GetLastError());
    else if (id.empty() && page.Count() > 0)
    {
        const std::wstring newId = TrimmedFirstLine(page[0]);
        if (IsValidInstallationId(newId))
            WriteInstallValue(L"ReportInstall", IdValue, newId);
        else
        {
            Rtl::StringList shown;
            shown.Add(newId.substr(0, 80));
            XLog::ReplaceControlCharacters(shown);
            XLog::Error(L"ReportInstall", L"Bad id", shown[0]);
        }
    }
    // Written whatever came of the request: a report that could not be sent is not repeated.
    SetInstallState(progIndex, L"installed");
}

void ReportUnInstall(TProgramIndex progIndex, bool full)
{
    if (GetInstallState(progIndex) == L"uninstalled")
        return;
    Rtl::StringList page;
    if (!XInternet::LoadInternetPage(Agent(), ReportPath(L"uninstall", full ? L"full" : L"partial", progIndex), page,
                                     nullptr, ReportTimeOut, InstallAnswerCap))
        XLog::Error(L"ReportUnInstall", L"LoadInternetPage fail", {}, GetLastError());
    SetInstallState(progIndex, L"uninstalled");
}
