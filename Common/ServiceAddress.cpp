/*
 * Turns two optional registry strings into a checked service address and test host, falling back
 * to built-in values when a string is missing or malformed. The first call of a getter reads the
 * registry under serviceLock and fills a cache; later calls copy from that cache until
 * ForgetServiceAddress empties it. ServiceUrl and ServiceAddress draw on the same cached pair, so
 * the text and its parsed form come from one read.
 */
#include "Common/ServiceAddress.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/Settings.h"

namespace XInternet
{
namespace
{

constexpr size_t MaxServiceUrlLength = 256;
constexpr size_t MaxHostNameLength = 253;

std::mutex serviceLock;
// Holds the accepted text together with its parsed form; an empty optional means not read yet.
// serviceLock guards this and testHostCache.
std::optional<std::pair<std::wstring, TServiceAddress>> serviceCache;
std::optional<std::wstring> testHostCache;

// Spelled-out ASCII ranges keep the test independent of the locale and shut out "/", "@", "_" and
// blanks.
bool IsHostChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

} // namespace

std::optional<TServiceAddress> ParseServiceUrl(const std::wstring &value)
{
    static const std::wstring scheme = L"https://";
    if (value.size() > MaxServiceUrlLength || value.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    const std::wstring rest = value.substr(scheme.size());
    // With "srv:8443" colon is 3, giving host "srv" and port text "8443"; without a colon,
    // substr(0, npos) takes the whole rest and Port keeps 443. A path or trailing slash lands in
    // one of the two parts and fails its character test.
    const size_t colon = rest.find(L':');
    TServiceAddress address;
    address.Host = rest.substr(0, colon);
    if (address.Host.empty() || !std::all_of(address.Host.begin(), address.Host.end(), IsHostChar))
        return std::nullopt;
    if (colon != std::wstring::npos)
    {
        const std::wstring port = rest.substr(colon + 1);
        // Five digits at most keep std::stoi within int, so it cannot throw; "99999" passes here
        // and is refused by the range test.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            return std::nullopt;
        const int number = std::stoi(port);
        if (number < 1 || number > 65535)
            return std::nullopt;
        address.Port = static_cast<uint16_t>(number);
    }
    return address;
}

namespace
{

// A string value of the suite key: present is False when there is no such value.
void ReadSuiteValue(const wchar_t *name, bool &present, DWORD &type, std::wstring &value)
{
    present = false;
    type = REG_NONE;
    value.clear();
    TQozRegistry reg;
    if (reg.OpenRegistryKey(true, XSettings::GetRegSuitePath(), false, false, true) && reg.ValueExists(name))
    {
        present = true;
        type = reg.GetDataType(name);
        value = reg.ReadStringDef(name, L"");
    }
}

// A copy: a reset (tests) may replace the cached value while a worker still uses it.
std::pair<std::wstring, TServiceAddress> CachedService()
{
    // Held across the registry read too, so threads that arrive together cause one read. The mutex
    // is not recursive: nothing called from here may ask for ServiceUrl or TestHost.
    std::lock_guard<std::mutex> lock(serviceLock);
    if (!serviceCache)
    {
        std::wstring value;
        bool present = false;
        DWORD type = REG_NONE;
        ReadSuiteValue(L"ServiceUrl", present, type, value);
        std::optional<TServiceAddress> address;
        if (present && type == REG_SZ)
            address = ParseServiceUrl(value);
        if (address)
            serviceCache.emplace(value, *address);
        else
        {
            if (present)
                XLog::Error(L"XInternet.ServiceUrl", L"Bad ServiceUrl", value.substr(0, MaxServiceUrlLength));
            serviceCache.emplace(XSettings::WebSite, ParseServiceUrl(XSettings::WebSite).value_or(TServiceAddress{}));
        }
    }
    return *serviceCache;
}

bool IsHostName(const std::wstring &host)
{
    return !host.empty() && host.size() <= MaxHostNameLength && std::all_of(host.begin(), host.end(), IsHostChar);
}

} // namespace

std::wstring ServiceUrl()
{
    return CachedService().first;
}

TServiceAddress ServiceAddress()
{
    return CachedService().second;
}

std::wstring TestHost()
{
    std::lock_guard<std::mutex> lock(serviceLock);
    if (!testHostCache)
    {
        std::wstring value;
        bool present = false;
        DWORD type = REG_NONE;
        ReadSuiteValue(L"TestHost", present, type, value);
        if (present && type == REG_SZ && IsHostName(value))
            testHostCache = value;
        else
        {
            if (present)
                XLog::Error(L"XInternet.TestHost", L"Bad TestHost", value.substr(0, MaxHostNameLength));
            testHostCache = DefaultTestHost;
        }
    }
    return *testHostCache;
}

void ForgetServiceAddress()
{
    std::lock_guard<std::mutex> lock(serviceLock);
    serviceCache.reset();
    testHostCache.reset();
}

} // namespace XInternet
