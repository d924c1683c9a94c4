// Where the service lives: the suite key's "ServiceUrl", taken only in its one plain form and read once.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Common/ServiceAddress.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RegistryTestKey.h"

namespace
{

// Trace messages are streamed as narrow text, so wide values are turned into UTF-8 before they are
// shown.
std::string Narrow(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

} // namespace

TEST(ServiceUrl, OnlyAPlainHttpsHostWithAnOptionalPortIsTaken)
{
    // The scheme takes 8 characters, so 248 more make 256, the longest value accepted; the row
    // with one more letter, 257 in all, must be refused.
    const std::wstring longest = L"https://" + std::wstring(248, L'a');
    // A missing port means 443, and a written one must lie between 1 and 65535. Host and port in
    // refused rows are fillers that are not compared.
    struct Case
    {
        std::wstring value;
        bool valid;
        std::wstring host;
        int port;
    } cases[] = {
        {L"https://localhost", true, L"localhost", 443},
        {L"https://localhost:8443", true, L"localhost", 8443},
        {L"https://Service-1.example.org:65535", true, L"Service-1.example.org", 65535},
        {L"https://x:1", true, L"x", 1},
        {longest, true, std::wstring(248, L'a'), 443},
        {longest + L"a", false, L"", 0},
        {L"http://localhost", false, L"", 0},
        {L"HTTPS://localhost", false, L"", 0},
        {L"https://", false, L"", 0},
        {L"https://:443", false, L"", 0},
        {L"https://localhost:", false, L"", 0},
        {L"https://localhost:0", false, L"", 0},
        {L"https://localhost:65536", false, L"", 0},
        {L"https://localhost:-1", false, L"", 0},
        {L"https://localhost:+1", false, L"", 0},
        {L"https://localhost:123456", false, L"", 0},
        {L"https://localhost/", false, L"", 0},
        {L"https://localhost:443/path", false, L"", 0},
        {L"https://localhost?x=1", false, L"", 0},
        {L"https://user@localhost", false, L"", 0},
        {L"https://local host", false, L"", 0},
        {L"https://b\u00fccher.example", false, L"", 0},
        {L"https://[::1]:443", false, L"", 0},
        {L" https://localhost", false, L"", 0},
        {L"https://localhost ", false, L"", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Narrow(c.value));
        auto address = XInternet::ParseServiceUrl(c.value);
        // Fatal on purpose: the lines below dereference the optional, which must not happen when a
        // valid row was refused.
        ASSERT_EQ(address.has_value(), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(address->Host, c.host);
            EXPECT_EQ(address->Port, c.port);
        }
    }
}

TEST(ServiceUrl, IsReadOnceAndABadValueFallsBackToTheWebSiteWithOneError)
{
    TestSupport::RegistryTestKey key;
    XSettings::SetRegSuitePath(key.Path());
    const std::wstring webSite = XSettings::WebSite;
    // An absent value falls back silently, while an empty string is a present value and counts as
    // bad. The type matters too: the expandable row holds a well-formed address and is still
    // refused.
    struct Case
    {
        const char *what;
        DWORD type; // REG_NONE: no value
        std::wstring value;
        std::wstring expected;
        bool error;
    } cases[] = {
        {"absent", REG_NONE, L"", webSite, false},
        {"valid", REG_SZ, L"https://localhost:4443", L"https://localhost:4443", false},
        {"with a path", REG_SZ, L"https://localhost:4443/x", webSite, true},
        {"plain http", REG_SZ, L"http://localhost", webSite, true},
        {"empty", REG_SZ, L"", webSite, true},
        {"expandable", REG_EXPAND_SZ, L"https://localhost", webSite, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"ServiceUrl");
        if (c.type != REG_NONE)
            key.SetString(L"ServiceUrl", c.value, c.type);
        // The address is remembered between calls, so without this a row would get the answer of
        // the row before it.
        XInternet::ForgetServiceAddress();
        TestSupport::LogCapture log;
        // Capturing starts before the first read, because that read is the one that reports a bad
        // value.
        log.Start();
        EXPECT_EQ(XInternet::ServiceUrl(), c.expected);
        // Read once: a later change is not seen, and a bad value is told once.
        key.SetString(L"ServiceUrl", L"https://changed.example");
        EXPECT_EQ(XInternet::ServiceUrl(), c.expected);
        const std::wstring text = log.Text();
        size_t count = 0;
        // Stepping one character past each hit keeps find from returning the same place again.
        for (size_t at = 0; (at = text.find(L"Bad ServiceUrl", at)) != std::wstring::npos; ++at)
            ++count;
        // ServiceUrl ran twice by now, so a count of one shows that the fallback is remembered as
        // well.
        EXPECT_EQ(count, c.error ? 1u : 0u);
        log.Stop();
    }
    // The web links of the settings follow it.
    key.SetString(L"ServiceUrl", L"https://localhost:4443");
    // The last row left the web site address in memory; the new value is read only after this.
    XInternet::ForgetServiceAddress();
    EXPECT_EQ(XSettings::GetProgramUpdateLink(ixZivuvuru, true), L"https://localhost:4443/files/qzivuvuru.exe");
    XSettings::SetRegSuitePath(L"");
    XInternet::ForgetServiceAddress();
}
