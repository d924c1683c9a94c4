#pragma once
// Where the maker's web service lives: the suite key's "ServiceUrl" and the reachability test's
// "TestHost", read once per process. The settings' web links and the internet layer both start here.
#include <cstdint>
#include <optional>
#include <string>

namespace XInternet
{

// Where the maker's service lives: "https://host[:port]".
struct TServiceAddress
{
    std::wstring Host;
    uint16_t Port = 443;
};
// The address a "ServiceUrl" value names, when it is exactly "https://host[:port]": at most 256
// characters, a host of letters, digits, "-" and ".", a port of 1 to 65535, and nothing more.
std::optional<TServiceAddress> ParseServiceUrl(const std::wstring &value);
// The base of every request to and link into the service, without a trailing slash: the suite key's
// "ServiceUrl" when it is valid, else the maker's web site. Read once per process.
std::wstring ServiceUrl();
TServiceAddress ServiceAddress();
// The host IsInternetEnabled pings: the suite key's "TestHost" when it is a plain host name (letters,
// digits, "-" and ".", at most 253 characters), else DefaultTestHost. Read once per process.
constexpr const wchar_t *DefaultTestHost = L"www.google.com";
std::wstring TestHost();
// Forgets what ServiceUrl and TestHost read, so that the next call reads the registry again (tests;
// the internet layer's ResetServiceUrl forgets its reachability answer too).
void ForgetServiceAddress();

} // namespace XInternet
