// The internet layer against the service stand-in: page requests, uploads as the service
// parses them, the proxy, and addresses opened in the browser.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <zlib.h>

#include <regex>
#include <utility>
#include <vector>

#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Service/Analitycs.h"
#include "Service/XInternet.h"
#include "tests/Service/InternetTestSupport.h"
#include "tests/Support/TempDir.h"
#include "tests/Support/UrlRecorder.h"

using TestSupport::InstallKeyBackup;
using TestSupport::InternetTest;
using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

// GoogleTest messages and std::regex work on char text here, so the wide strings of the loader,
// the log and the parsed JSON pass through this before they are printed or matched.
std::string Narrow(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

// The log holds the expected error line, or no error at all when none is expected.
void ExpectLogged(const std::wstring &text, const std::wstring &logged)
{
    // With nothing expected, the word ERROR anywhere in the text fails the check, so the text must
    // cover a single case. That is why the loops restart the log before each request.
    if (logged.empty())
        EXPECT_EQ(text.find(L"ERROR"), std::wstring::npos) << Narrow(text);
    else
        EXPECT_NE(text.find(logged), std::wstring::npos) << Narrow(text);
}

// The inner crc32 call with a null pointer yields zlib's start value. The unsigned 32-bit result
// is widened to long long, so a checksum above 0x7FFFFFFF stays positive and compares equal to the
// number in the JSON.
long long Crc32(const std::string &bytes)
{
    return static_cast<long long>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

} // namespace

class PageRequest : public InternetTest
{
};

TEST_F(PageRequest, AnswersOfTheService)
{
    // A plain http address on the service's own port, used as the location of the 302 case. That
    // case must end as a status failure with 302 in the log, not with the page behind the
    // redirection.
    const std::string http = "http://localhost:" + std::to_string(ServiceStub::Port()) + "/moved";
    struct Case
    {
        const char *what;
        std::string answer; // JSON object for "/x"
        uint32_t timeOut;
        // Largest body accepted, in bytes. The limit itself still passes: with a cap of 10,
        // "0123456789" is loaded and "0123456789A" is refused, whether or not the answer announces
        // its length.
        size_t cap;
        bool result;
        std::vector<std::wstring> lines;
        std::wstring logged; // empty: no error line
        // For the late answer this is the real check: the body comes after 6000 ms, the time out
        // is 2000 ms and the limit 2500 ms, so a loader that waited for the answer would fail
        // here.
        ULONGLONG within;    // ms
    } cases[] = {
        {"200",
         R"({"body":"hello\nworld\n"})",
         5000,
         XInternet::DefaultPageByteCap,
         true,
         {L"hello", L"world"},
         L"",
         3000},
        {"404 with a body",
         R"({"status":404,"body":"missing"})",
         5000,
         XInternet::DefaultPageByteCap,
         false,
         {},
         L"Status code fail: localhost/x: 404",
         3000},
        {"500 with a correct length and an id-shaped body",
         R"({"status":500,"body":"Error"})",
         5000,
         XInternet::DefaultPageByteCap,
         false,
         {},
         L"Status code fail: localhost/x: 500",
         3000},
        {"no length",
         R"({"body":"abc","no_length":true})",
         5000,
         XInternet::DefaultPageByteCap,
         true,
         {L"abc"},
         L"",
         3000},
        {"length lie", R"({"body":"abc","length_lie":10})", 5000, XInternet::DefaultPageByteCap, false, {}, L"", 3000},
        {"empty", R"({"body":""})", 5000, XInternet::DefaultPageByteCap, false, {}, L"", 3000},
        {"UTF-8 with its mark",
         R"({"body":"\ufeffgr\u00fc\u00dfe"})",
         5000,
         XInternet::DefaultPageByteCap,
         true,
         {L"gr\u00fc\u00dfe"},
         L"",
         3000},
        {"6 s late at 2 s",
         R"({"body":"late","delay_ms":6000})",
         2000,
         XInternet::DefaultPageByteCap,
         false,
         {},
         L"",
         2500},
        {"302 to http",
         R"({"status":302,"body":"moved","location":")" + http + R"("})",
         5000,
         XInternet::DefaultPageByteCap,
         false,
         {},
         L"Status code fail: localhost/x: 302",
         3000},
        {"50 MB", R"({"body_size":52428800})", 5000, XInternet::DefaultPageByteCap, false, {}, L"Too large", 3000},
        {"exactly the cap", R"({"body":"0123456789"})", 5000, 10, true, {L"0123456789"}, L"", 3000},
        {"one over the cap", R"({"body":"0123456789A"})", 5000, 10, false, {}, L"Too large", 3000},
        {"one over the cap, no length",
         R"({"body":"0123456789A","no_length":true})",
         5000,
         10,
         false,
         {},
         L"Too large",
         3000},
    };
    for (const Case &c : cases)
    {
        // Adds the case's name to each failure reported in this round, since the line numbers are
        // the same for the whole table.
        SCOPED_TRACE(c.what);
        ServiceStub::Script({{"/x", c.answer}});
        // Requests are counted from this mark; without it the check for exactly one request would
        // fail from the second case on.
        stub.Mark();
        RestartLog();
        Rtl::StringList page;
        // A line from before the call. It may survive neither success nor failure: the failing
        // cases expect an empty list, so the loader has to clear the page even when it has nothing
        // to put there.
        page.Add(L"stale");
        const ULONGLONG start = GetTickCount64();
        const bool result = XInternet::LoadInternetPage(L"Test agent", L"/x", page, nullptr, c.timeOut, c.cap);
        const ULONGLONG took = GetTickCount64() - start;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(page.Items(), c.lines);
        EXPECT_LT(took, c.within);
        ExpectLogged(log.Text(), c.logged);
        auto requests = stub.Requests(L"service");
        // Stops the test when the count is wrong, because the lines below index the first request.
        // A count of one also shows that a failed request is not repeated.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0][L"method"].text, L"GET");
        EXPECT_EQ(requests[0][L"path"].text, L"/x");
        EXPECT_EQ(requests[0][L"headers"][L"user-agent"].text, L"Test agent");
    }
    // The redirection was not followed.
    for (const Json &request : stub.Requests())
        EXPECT_NE(request[L"path"].text, L"/moved");
}

// The same page list serves both loads: the first fills it, and the cancelled second one must
// leave it empty.
TEST_F(PageRequest, AStatusUpdaterSeesTheBytesAndCanCancel)
{
    ServiceStub::Script({{"/x", R"({"body_size":10000})"}});
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    Rtl::StringList page;
    EXPECT_TRUE(XInternet::LoadInternetPage(
        L"a", L"/x", page,
        [&](uint32_t position, uint32_t total) {
            // Returning true lets the load go on; the lambda in the second call returns false,
            // which ends it.
            seen.push_back({position, total});
            return true;
        },
        5000));
    ASSERT_FALSE(seen.empty());
    // Just the last report is fixed, with position and total both at the full 10000 bytes. How
    // many reports come before it depends on how the data arrives.
    EXPECT_EQ(seen.back(), std::make_pair(10000u, 10000u));
    EXPECT_FALSE(XInternet::LoadInternetPage(
        L"a", L"/x", page, [](uint32_t, uint32_t) { return false; }, 5000));
    EXPECT_TRUE(page.Empty());
    EXPECT_TRUE(log.Contains(L"Cancelled: localhost/x"));
}

TEST_F(PageRequest, CertificatesTheSystemDoesNotTrustAndClosedPortsFail)
{
    struct Case
    {
        const char *what;
        // Port 1 stands for a port where nothing listens, so the connection itself fails. The
        // untrusted port does have a listener, but one whose certificate the system rejects.
        int port;
    } cases[] = {
        {"untrusted", ServiceStub::UntrustedPort()},
        {"closed", 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Moves the service address to this case's port; the request below still names just the
        // path.
        PointAt(c.port);
        Rtl::StringList page;
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(XInternet::LoadInternetPage(L"a", L"/x", page, nullptr, 3000));
        // The bound is twice the 3000 ms time out: it leaves room for a slow connection failure
        // and still catches a call that hangs.
        EXPECT_LT(GetTickCount64() - start, 6000u);
        EXPECT_TRUE(page.Empty());
    }
    // The stand-in never answered a page through the untrusted port.
    for (const Json &request : stub.Requests(L"untrusted"))
        ADD_FAILURE() << "a request got through: " << Narrow(request[L"path"].text);
}

// The query carries the user's id, so a log line may name the host and path but nothing from the
// question mark on. Both kinds of failure are tried, a bad status and a body over the cap.
TEST_F(PageRequest, AFailureIsLoggedWithoutTheQueryOfItsRequest)
{
    ServiceStub::Script({{"/x", R"({"status":500,"body":"Error"})"}, {"/big", R"({"body_size":5000})"}});
    Rtl::StringList page;
    EXPECT_FALSE(
        XInternet::LoadInternetPage(L"a", L"/x?category=install&uid=Secret-Id-1&prg=z#top", page, nullptr, 5000));
    // The cap of 100 against a body of 5000 bytes brings up the size error, whose line must still
    // give the length: "localhost/big Length=5000".
    EXPECT_FALSE(XInternet::LoadInternetPage(L"a", L"/big?uid=Secret-Id-1", page, nullptr, 5000, 100));
    const std::wstring text = log.Text();
    EXPECT_NE(text.find(L"Status code fail: localhost/x: 500"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"localhost/big Length=5000"), std::wstring::npos) << Narrow(text);
    // The log was not restarted between the two loads, so this search covers the lines of both
    // failures.
    EXPECT_EQ(text.find(L"Secret-Id-1"), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(text.find(L"category="), std::wstring::npos) << Narrow(text);
}

class FileDownload : public InternetTest
{
  protected:
    // GoogleTest builds a new fixture object for each test, so each one begins with a directory
    // object of its own.
    TestSupport::TempDir dir;
};

// The target exists before each case, next to a leftover temporary file. Success must replace the
// content, failure must keep the old bytes, and in both cases the folder must end up holding the
// target alone.
TEST_F(FileDownload, OnlyAWholeAnswerReplacesTheFileAndNothingIsLeftBeside)
{
    const std::string big(300000, 'x');
    struct Case
    {
        const char *what;
        std::string answer; // JSON object for "/f"
        uint32_t timeOut;
        // The two "too large" cases use 299999 against a body of 300000 bytes, one byte over. One
        // announces its length and the other does not, so the limit has to hold while the data is
        // being received too.
        size_t cap;
        bool result;
        std::wstring logged; // empty: no error line
        ULONGLONG within;    // ms
    } cases[] = {
        {"a file", R"({"body_size":300000})", 5000, XInternet::DefaultFileByteCap, true, L"", 3000},
        {"no length", R"({"body":"abc","no_length":true})", 5000, XInternet::DefaultFileByteCap, true, L"", 3000},
        {"404", R"({"status":404,"body":"missing"})", 5000, XInternet::DefaultFileByteCap, false,
         L"Status code fail: localhost/f: 404", 3000},
        {"500 with an id-shaped body", R"({"status":500,"body":"Error"})", 5000, XInternet::DefaultFileByteCap, false,
         L"Status code fail: localhost/f: 500", 3000},
        {"6 s late at 2 s", R"({"body":"late","delay_ms":6000})", 2000, XInternet::DefaultFileByteCap, false, L"",
         2500},
        {"too large", R"({"body_size":300000})", 5000, 299999, false, L"Too large", 3000},
        {"too large, no length", R"({"body_size":300000,"no_length":true})", 5000, 299999, false, L"Too large", 3000},
        {"cut short", R"({"body_size":300000,"length_lie":1000})", 5000, XInternet::DefaultFileByteCap, false, L"",
         3000},
        {"empty", R"({"body":""})", 5000, XInternet::DefaultFileByteCap, false, L"", 3000},
        // Told as a failed send, or as a status 0 where the system takes the silence for an answer.
        {"closed without an answer", R"({"close":true})", 5000, XInternet::DefaultFileByteCap, false, L"localhost/f",
         3000},
    };
    const std::wstring target = dir.File(L"setup.exe");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ServiceStub::Script({{"/f", c.answer}});
        // Written anew in each round, because a succeeding case before it has replaced the
        // content.
        TestSupport::WriteBytes(target, "the old file");
        // A leftover under the temporary name must neither stop the new download nor remain
        // afterwards, not even when the request fails.
        TestSupport::WriteBytes(target + L".tmp", "a leftover of an earlier try");
        stub.Mark();
        RestartLog();
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(XInternet::LoadInternetFile(L"Test agent", L"/f", target, nullptr, c.timeOut, c.cap), c.result);
        EXPECT_LT(GetTickCount64() - start, c.within);
        const auto files = TestSupport::FolderFiles(dir.Path());
        // With one entry guaranteed, begin() below is the target itself. The map pairs each file
        // name with its content.
        ASSERT_EQ(files.size(), 1u) << "only the file itself: no temporary or set-aside file";
        EXPECT_EQ(files.begin()->first, L"setup.exe");
        if (!c.result)
        {
            EXPECT_EQ(files.begin()->second, "the old file");
        }
        else if (std::string(c.what) == "a file")
        {
            EXPECT_EQ(files.begin()->second, big);
        }
        else
        {
            // The one other succeeding case is "no length", whose body is "abc". A new succeeding
            // case with different content needs a branch of its own here.
            EXPECT_EQ(files.begin()->second, "abc");
        }
        ExpectLogged(log.Text(), c.logged);
        auto requests = stub.Requests(L"service");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0][L"path"].text, L"/f");
        EXPECT_EQ(requests[0][L"headers"][L"user-agent"].text, L"Test agent");
    }
}

// Two loads of the same address: the first goes into a folder that does not exist yet, the second
// is cancelled by its first report and must leave no file.
TEST_F(FileDownload, AMissingFolderIsMadeAndTheStatusUpdaterCanCancel)
{
    ServiceStub::Script({{"/f", R"({"body_size":200000})"}});
    // Neither "new" nor "deeper" exists at this point, so the loader has to create both levels
    // before it can write.
    const std::wstring target = dir.File(L"new\\deeper\\file.bin");
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    EXPECT_TRUE(XInternet::LoadInternetFile(
        L"a", L"/f", target,
        [&](uint32_t position, uint32_t total) {
            seen.push_back({position, total});
            return true;
        },
        5000));
    EXPECT_EQ(TestSupport::ReadBytes(target), std::string(200000, 'x'));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(200000u, 200000u));

    const std::wstring other = dir.File(L"new\\deeper\\other.bin");
    EXPECT_FALSE(XInternet::LoadInternetFile(
        L"a", L"/f", other, [](uint32_t, uint32_t) { return false; }, 5000));
    // The target did not exist before the cancelled load, so there is no old content to keep:
    // neither the file nor its temporary companion may be there.
    EXPECT_FALSE(TestSupport::FileExists(other));
    EXPECT_FALSE(TestSupport::FileExists(other + L".tmp"));
    EXPECT_TRUE(log.Contains(L"Cancelled: localhost/f"));
}

// Windows lets an open file be renamed or deleted only if its holder shared it with
// FILE_SHARE_DELETE. The two cases differ in that flag alone, and it decides between replacing the
// file and keeping it.
TEST_F(FileDownload, AFileInUseIsReplacedWhenItMayBeRenamedAndKeptWhenNot)
{
    ServiceStub::Script({{"/f", R"({"body":"new content"})"}});
    const std::wstring target = dir.File(L"program.exe");
    struct Case
    {
        const char *what;
        DWORD share; // how the holder opened the old file
        bool result;
    } cases[] = {
        {"held as a running program is", FILE_SHARE_READ | FILE_SHARE_DELETE, true},
        {"held without leave to rename", FILE_SHARE_READ, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::WriteBytes(target, "old content");
        RestartLog();
        {
            // The handle stays open across the download, which is what makes the file "in use"
            // while the loader tries to replace it.
            HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            EXPECT_EQ(XInternet::LoadInternetFile(L"a", L"/f", target, nullptr, 5000), c.result);
            char bytes[32] = {};
            DWORD got = 0;
            // The holder still reads what it opened.
            EXPECT_TRUE(ReadFile(held, bytes, sizeof(bytes), &got, nullptr));
            EXPECT_EQ(std::string(bytes, got), "old content");
            // The handle must be closed before the clean-up below and before the next round
            // rewrites the file, since it could block both.
            CloseHandle(held);
        }
        // Read by name after the holder is gone: the name leads to the new content on success,
        // although the holder's own handle still gave the old content a moment ago.
        EXPECT_EQ(TestSupport::ReadBytes(target), c.result ? "new content" : "old content");
        EXPECT_FALSE(TestSupport::FileExists(target + L".tmp"));
        if (!c.result)
        {
            EXPECT_TRUE(log.Contains(L"Cannot delete 1"));
        }
        // Clears whatever else the load left in the folder, so the next case starts with
        // program.exe alone. The result of the deletion is not checked, as there may be nothing to
        // delete.
        for (const auto &[name, bytes] : TestSupport::FolderFiles(dir.Path()))
            if (name != L"program.exe")
                DeleteFileW(dir.File(name).c_str());
    }
}

class Reachability : public InternetTest
{
  protected:
    // The ping hook is shared state, and the lambdas given to it capture locals of the test by
    // reference. It is removed here, where an assertion that ends the test early cannot skip it,
    // so no later test calls into variables that are gone.
    void TearDown() override
    {
        XInternetTesting::SetPing(nullptr);
        InternetTest::TearDown();
    }
};

// A host is accepted only as a plain string value holding an address or a name. Anything else
// falls back to the default and is logged, except that a missing value is normal and leaves no
// error.
TEST_F(Reachability, TheTestHostIsASettingBesideTheServiceAddress)
{
    struct Case
    {
        const char *what;
        DWORD type; // REG_NONE: no value
        std::wstring value;
        std::wstring expected;
        bool error;
    } cases[] = {
        {"absent", REG_NONE, L"", XInternet::DefaultTestHost, false},
        {"an address", REG_SZ, L"127.0.0.1", L"127.0.0.1", false},
        {"a name", REG_SZ, L"ping.example.org", L"ping.example.org", false},
        {"a command line", REG_SZ, L"127.0.0.1 & calc", XInternet::DefaultTestHost, true},
        {"empty", REG_SZ, L"", XInternet::DefaultTestHost, true},
        {"too long", REG_SZ, std::wstring(254, L'a'), XInternet::DefaultTestHost, true},
        {"expandable", REG_EXPAND_SZ, L"127.0.0.1", XInternet::DefaultTestHost, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each round leaves "changed.example" behind, so the value is removed first; otherwise the
        // "absent" case would depend on its place in the table. The result is ignored because
        // there may be no value yet.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"TestHost");
        if (c.type != REG_NONE)
            key.SetString(L"TestHost", c.value, c.type);
        // Makes the next TestHost call read the registry again. Without it each case would get the
        // host kept from the case before.
        XInternet::ResetServiceUrl();
        RestartLog();
        EXPECT_EQ(XInternet::TestHost(), c.expected);
        // Changes the registry after the first read. The second call must still give the first
        // result, which shows that the setting is kept until the next reset.
        key.SetString(L"TestHost", L"changed.example");
        EXPECT_EQ(XInternet::TestHost(), c.expected) << "read once";
        EXPECT_EQ(log.Contains(L"Bad TestHost"), c.error);
    }
}

// Starts with real pings to the loopback address, then puts a hook in place of the ping to control
// the reply and count the calls.
TEST_F(Reachability, TheLoopbackAnswersAPingAndAnAnswerIsKeptFiveSeconds)
{
    EXPECT_EQ(XInternet::PingHost("127.0.0.1"), L"127.0.0.1");
    EXPECT_EQ(XInternet::PingHost(""), L"");

    key.SetString(L"TestHost", L"127.0.0.1");
    XInternet::ResetServiceUrl();
    // No hook is set yet, so this goes through a real ping of the loopback address.
    EXPECT_TRUE(XInternet::IsInternetEnabled());

    struct Case
    {
        const char *what;
        // What the ping returns, the text of the answering address. Text alone is not enough for
        // success: ".123" is not empty, but with a dot in front it counts as no answer.
        std::wstring reply;
        bool result;
    } cases[] = {
        {"an address", L"10.1.2.3", true},
        {"no answer", L"", false},
        {"a dot first", L".123", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the answer kept from the previous case. The rounds follow each other well within
        // five seconds, so without this the hook would not be called and the old result would come
        // back.
        XInternet::ResetServiceUrl();
        std::vector<std::string> pinged;
        XInternetTesting::SetPing([&](const std::string &host) {
            pinged.push_back(host);
            return c.reply;
        });
        EXPECT_EQ(XInternet::IsInternetEnabled(), c.result);
        // The repeated call comes at once and must give the same result without a second ping, for
        // a failure as much as for a success.
        EXPECT_EQ(XInternet::IsInternetEnabled(), c.result);
        EXPECT_EQ(pinged, std::vector<std::string>{"127.0.0.1"}) << "the second answer came from the first";
    }
    // After five seconds it asks again.
    std::vector<std::string> pinged;
    XInternetTesting::SetPing([&](const std::string &host) {
        pinged.push_back(host);
        return L"127.0.0.1";
    });
    XInternet::ResetServiceUrl();
    EXPECT_TRUE(XInternet::IsInternetEnabled());
    // 100 ms past the five seconds for which an answer is kept, so the next call has to ping again
    // and brings the count to two.
    Sleep(5100);
    EXPECT_TRUE(XInternet::IsInternetEnabled());
    EXPECT_EQ(pinged.size(), 2u);
    // Nothing of this went to the service.
    EXPECT_TRUE(stub.Requests().empty());
}

class Proxy : public InternetTest
{
};

// Loads a page through a proxy that asks for credentials, then one for which the service itself
// answers 401. The name and password may reach the proxy but must not appear in any request the
// service receives.
TEST_F(Proxy, AManualProxyGetsItsCredentialsAndTheServiceNever)
{
    struct Case
    {
        const char *what;
        // Name and password are joined by a colon on the way to the proxy, so a password with a
        // colon of its own, as in "user:pa:ss", must arrive uncut.
        std::wstring name, password;
    } cases[] = {
        {"colon in the password", L"user", L"pa:ss"},
        {"non-ASCII password", L"user", L"p\u00e4ss\u00f6rd"},
    };
    ServiceStub::Script({{"/auth", R"({"status":401,"body":"who?"})"}});
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The loader takes the proxy from these settings, not from its arguments. Manual use means
        // on with auto-detection off; the values are set again in each round because the
        // credentials change.
        ProxyOn = 1;
        ProxyAutoDetect = 0;
        ProxyServer = L"localhost";
        ProxyPort = ServiceStub::ProxyPort();
        ProxyName = c.name;
        ProxyPassword = c.password;
        stub.Mark();
        Rtl::StringList page;
        EXPECT_TRUE(XInternet::LoadInternetPage(L"a", L"/x", page, nullptr, 5000));
        EXPECT_EQ(page.Items(), std::vector<std::wstring>{L"ok"});
        // The service's own 401 is answered with nothing: the proxy's credentials are not its.
        EXPECT_FALSE(XInternet::LoadInternetPage(L"a", L"/auth", page, nullptr, 5000));
        auto proxied = stub.Requests(L"proxy");
        // The first CONNECT comes without credentials and the one after it carries them, so at
        // least two are needed. The upper count is left open, because the second page may use the
        // open tunnel or ask for a new one.
        ASSERT_GE(proxied.size(), 2u);
        EXPECT_EQ(proxied[0][L"method"].text, L"CONNECT");
        EXPECT_TRUE(proxied[0][L"proxy_credentials"].IsNull());
        const Json &credentials = proxied[1][L"proxy_credentials"];
        const std::wstring expected = c.name + L":" + c.password;
        // The encoding of the header is not fixed, so either reading may match. For the plain
        // ASCII password both readings are the same; for the one with umlauts just one of them
        // gives the expected text.
        EXPECT_TRUE(credentials[L"utf8"].text == expected || credentials[L"latin1"].text == expected)
            << Narrow(credentials[L"hex"].text);
        auto served = stub.Requests(L"service");
        // One request for "/x" and one for "/auth": the 401 did not lead to a second attempt with
        // credentials.
        ASSERT_EQ(served.size(), 2u);
        for (const Json &request : served)
        {
            EXPECT_TRUE(request[L"headers"][L"authorization"].IsNull());
            EXPECT_TRUE(request[L"headers"][L"proxy-authorization"].IsNull());
        }
    }
}

// Server, name and password are set in each case, so what decides is the two switches and the
// port. The port matters for a manual proxy alone: 0 is accepted when the proxy is off or detected
// automatically, and refused otherwise.
TEST_F(Proxy, NoProxyAndAutoDetectionGoDirectAndABadPortSendsNothing)
{
    struct Case
    {
        const char *what;
        uint8_t on, autoDetect;
        // Out-of-range numbers must be refused, not cut to 16 bits: 100000 would turn into 34464
        // and -1 into 65535, both of which look like usable ports.
        int port;
        bool result;
    } cases[] = {
        {"off", 0, 0, 0, true},       {"auto-detect", 1, 1, 0, true},       {"port 0", 1, 0, 0, false},
        {"port -1", 1, 0, -1, false}, {"port 100000", 1, 0, 100000, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ProxyOn = c.on;
        ProxyAutoDetect = c.autoDetect;
        ProxyServer = L"localhost";
        ProxyPort = c.port;
        ProxyName = L"user";
        ProxyPassword = L"secret";
        stub.Mark();
        RestartLog();
        Rtl::StringList page;
        EXPECT_EQ(XInternet::LoadInternetPage(L"a", L"/x", page, nullptr, 5000), c.result);
        EXPECT_TRUE(stub.Requests(L"proxy").empty());
        // A refused port must not fall back to a direct connection, so the service sees no request
        // at all in those cases.
        EXPECT_EQ(stub.Requests(L"service").size(), c.result ? 1u : 0u);
        EXPECT_EQ(log.Contains(L"Bad proxy port"), !c.result);
    }
}

class Upload : public InternetTest
{
  protected:
    // The upload as the service parsed it.
    Json Uploaded()
    {
        auto requests = stub.Requests(L"service");
        // An ASSERT macro cannot be used in a function that returns a value, so the count is
        // expected here and tested again below. On a wrong count the caller gets an empty object
        // instead of an index past the end.
        EXPECT_EQ(requests.size(), 1u);
        if (requests.size() != 1)
            return {};
        EXPECT_EQ(requests[0][L"method"].text, L"POST");
        EXPECT_EQ(requests[0][L"path"].text, L"/sent-bug-report/");
        EXPECT_EQ(requests[0][L"headers"][L"user-agent"].text, L"Mozilla/5.0");
        const std::wstring type = requests[0][L"headers"][L"content-type"].text;
        // The boundary is drawn at random for each upload, so its form is checked and not its
        // value: "qz" followed by 32 lowercase hex digits.
        EXPECT_TRUE(std::regex_match(Narrow(type), std::regex("multipart/form-data; boundary=qz[0-9a-f]{32}")))
            << Narrow(type);
        const Json &upload = requests[0][L"upload"];
        EXPECT_TRUE(upload[L"defects"].items.empty());
        for (const Json &part : upload[L"parts"].items)
            EXPECT_TRUE(part[L"defects"].items.empty()) << Narrow(part[L"name"].text);
        // The body must end with the closing delimiter, which is the boundary with two hyphens on
        // both sides and a line end. The tail is compared with the boundary the service itself
        // parsed from the header.
        EXPECT_TRUE(Rtl::EndsText(L"--" + upload[L"boundary"].text + L"--\r\n", requests[0][L"body_tail"].text));
        return requests[0];
    }
    // Part names in the order in which they were sent, so a comparison with a list checks presence
    // and order together.
    static std::vector<std::wstring> Names(const Json &request)
    {
        std::vector<std::wstring> names;
        for (const Json &part : request[L"upload"][L"parts"].items)
            names.push_back(part[L"name"].text);
        return names;
    }
    TestSupport::TempDir dir;
};

// Each part carries content that could upset the format: the file holds delimiter-like bytes, the
// subject a line break with hyphens, the sender a space and an at sign, and the body a line shaped
// like a boundary.
TEST_F(Upload, TheServiceFindsEveryPartInOrder)
{
    // Bytes that look like the format's own: line ends, hyphens, a boundary of the old fixed kind.
    std::string report = "PK\x03\x04\r\n--qz\r\n-----------------------------47972514120\r\n";
    // Added on its own because a zero byte inside the literal would end the string there. A sender
    // that treated the file as text would lose everything after this byte.
    report.push_back('\0');
    // 7 and 256 have no common factor, so each run of 256 steps produces all byte values once;
    // 5000 steps cover them many times over.
    for (int i = 0; i < 5000; ++i)
        report.push_back(static_cast<char>(i * 7));
    const std::wstring file = dir.File(L"bug-report.zip");
    TestSupport::WriteBytes(file, report);
    Rtl::StringList body;
    body.Add(L"first line");
    body.Add(L"zweite Zeile \u00fc");
    body.Add(L"--qz0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(XInternet::SendMail(L"a b@c.example", L"Subject\r\n--line", file, body, nullptr, 5000));
    const Json request = Uploaded();
    EXPECT_EQ(Names(request), (std::vector<std::wstring>{L"report", L"subject", L"from", L"body"}));
    const Json &parts = request[L"upload"][L"parts"];
    EXPECT_EQ(parts[0][L"filename"].text, L"bug-report.zip");
    EXPECT_EQ(parts[0][L"content_type"].text, L"application/x-msdownload");
    EXPECT_EQ(parts[0][L"size"].Int(), static_cast<long long>(report.size()));
    EXPECT_EQ(parts[0][L"crc32"].Int(), Crc32(report));
    EXPECT_EQ(parts[1][L"content_type"].text, L"text/plain");
    // The subject arrives unchanged, line break included: it travels as the content of a part, not
    // in a header line.
    EXPECT_EQ(parts[1][L"text"].text, L"Subject\r\n--line");
    EXPECT_EQ(parts[2][L"content_type"].text, L"text/plain");
    // The sender is percent-encoded before it is sent: the space becomes %20, the at sign %40, and
    // the dot stays as it is.
    EXPECT_EQ(parts[2][L"text"].text, L"a%20b%40c.example");
    EXPECT_EQ(parts[3][L"filename"].text, L"body");
    EXPECT_EQ(parts[3][L"content_type"].text, L"application/x-msdownload");
    // The body goes out as UTF-8 with its mark in front and a line end after each line, the last
    // one included.
    EXPECT_EQ(parts[3][L"text"].text,
              L"\ufefffirst line\r\nzweite Zeile \u00fc\r\n--qz0123456789abcdef0123456789abcdef\r\n");
}

// A file path that leads nowhere is not an error: the mail is sent without the "report" part. An
// empty sender drops "from", whereas an empty body keeps its part.
TEST_F(Upload, WithoutFileSenderOrBodyOnlyTheirPartsAreLeftOut)
{
    struct Case
    {
        const char *what;
        std::wstring from;
        bool withBody;
        std::vector<std::wstring> names;
    } cases[] = {
        {"no file", L"me", true, {L"subject", L"from", L"body"}},
        {"no file, no sender, empty body", L"", false, {L"subject", L"body"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        stub.Mark();
        Rtl::StringList body;
        if (c.withBody)
            body.Add(L"text");
        ASSERT_TRUE(XInternet::SendMail(c.from, L"s", dir.File(L"missing.zip"), body, nullptr, 5000));
        const Json request = Uploaded();
        EXPECT_EQ(Names(request), c.names);
        // "body" is the last name in both lists, so this is the body part in each case.
        const Json &last = request[L"upload"][L"parts"].items.back();
        if (!c.withBody)
        {
            // An empty body is sent as a bare field of size 0, without the file name and content
            // type that a filled one carries.
            EXPECT_TRUE(last[L"filename"].IsNull());
            EXPECT_TRUE(last[L"content_type"].IsNull());
            EXPECT_EQ(last[L"size"].Int(), 0);
        }
    }
}

// The limit applies to the whole request body, not to the file. The test first measures the form
// text around the file, then sends a body of exactly the limit, then one of a single byte more.
TEST_F(Upload, TenMegabytesGoOutAndOneByteMoreIsRefusedBeforeTheWire)
{
    // The size of everything but the file, learnt from the refusal of a file of the limit itself.
    const std::wstring file = dir.File(L"big.bin");
    TestSupport::WriteBytes(file, std::string(XInternet::MaxMailSize, 'r'));
    Rtl::StringList body;
    body.Add(L"b");
    EXPECT_FALSE(XInternet::SendMail(L"", L"s", file, body, nullptr, 10000));
    const std::wstring text = log.Text();
    const size_t at = text.find(L"Size=");
    ASSERT_NE(at, std::wstring::npos);
    EXPECT_NE(text.find(L"File size more 10 MB"), std::wstring::npos);
    // The 5 skips "Size=", and stoull stops at the first character that is not a digit. If the log
    // said the limit plus 400, the overhead would be 400. It holds for the later sends because
    // file name, subject, body and boundary length stay the same.
    const size_t overhead = std::stoull(text.substr(at + 5)) - XInternet::MaxMailSize;
    EXPECT_TRUE(stub.Requests().empty());

    // Static, so that the updater can reach it without capturing anything. It therefore outlives
    // the test body and has to be cleared before use.
    static std::vector<std::tuple<XInternet::TInternetStatus, int, int>> calls;
    calls.clear();
    auto updater = [](XInternet::TInternetStatus status, int position, int total) {
        calls.emplace_back(status, position, total);
    };
    // Shortened by the overhead, so file and form text together come to exactly MaxMailSize, the
    // largest size that may go out.
    std::string content(XInternet::MaxMailSize - overhead, 'r');
    // Marks the start of an otherwise uniform file, so the checksum also notices when its
    // beginning is not where it belongs.
    content[0] = 'R';
    TestSupport::WriteBytes(file, content);
    ASSERT_TRUE(XInternet::SendMail(L"", L"s", file, body, updater, 20000));
    const Json request = Uploaded();
    EXPECT_EQ(request[L"body_size"].Int(), static_cast<long long>(XInternet::MaxMailSize));
    EXPECT_EQ(request[L"upload"][L"parts"][0][L"crc32"].Int(), Crc32(content));
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_tuple(XInternet::isStarted, 0, 0));
    // The call before the last must report the full size as both position and total. The number of
    // working calls in between is left open.
    EXPECT_EQ(calls[calls.size() - 2],
              std::make_tuple(XInternet::isWorking, int(XInternet::MaxMailSize), int(XInternet::MaxMailSize)));
    EXPECT_EQ(calls.back(), std::make_tuple(XInternet::isFinished, 0, 0));

    stub.Mark();
    calls.clear();
    TestSupport::WriteBytes(file, content + "r");
    EXPECT_FALSE(XInternet::SendMail(L"", L"s", file, body, updater, 10000));
    EXPECT_TRUE(stub.Requests().empty());
    // A refused mail still makes two calls to the updater, so a caller that waits for reports is
    // not left without any.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(log.Contains(L"Size=" + std::to_wstring(XInternet::MaxMailSize + 1)));
}

// The caller learns of the failure from the result alone. This differs from page and file loads,
// where a status of 500 is written to the log.
TEST_F(Upload, AServiceErrorIsAFailureWithoutALogLine)
{
    ServiceStub::Script({{"/sent-bug-report/", R"({"status":500,"body":"broken"})"}});
    Rtl::StringList body;
    EXPECT_FALSE(XInternet::SendMail(L"", L"s", L"", body, nullptr, 5000));
    EXPECT_EQ(stub.Requests(L"service").size(), 1u);
    EXPECT_FALSE(log.Contains(L"ERROR"));
}

TEST(FormData, TheBoundaryIsDrawnAgainWhileItOccursInAPart)
{
    const std::vector<XInternet::TFormPart> parts = {
        {"Content-Disposition: form-data; name=\"a\"", "x--qzfirst\r\ny"},
        {"Content-Disposition: form-data; name=\"b\"", ""},
    };
    // The first boundary occurs in the content of part "a" and must be rejected, the second occurs
    // nowhere. The generator has no third value, so a builder that drew again would read past the
    // end.
    std::vector<std::string> draws = {"qzfirst", "qzsecond"};
    size_t drawn = 0;
    std::string boundary;
    const std::string data = XInternet::BuildFormData(parts, boundary, [&] { return draws[drawn++]; });
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(boundary, "qzsecond");
    // The exact bytes of a form: delimiter, header, empty line, content, line end. Part "b" has no
    // content, so its empty line is followed directly by the line end that closes the part.
    EXPECT_EQ(data, "--qzsecond\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx--qzfirst\r\ny\r\n"
                    "--qzsecond\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n\r\n"
                    "--qzsecond--\r\n");
    const std::string random = XInternet::RandomBoundary();
    EXPECT_TRUE(std::regex_match(random, std::regex("qz[0-9a-f]{32}")));
    EXPECT_NE(random, XInternet::RandomBoundary());
}

class Browser : public InternetTest
{
};

// The id is added with "?" when the address has no query and with "&" when it has one: "/p?x=1"
// becomes "/p?x=1&uid=abc-123". It goes to the service address alone, and the port counts:
// localhost:1 gets no id.
TEST_F(Browser, OnlyHttpsOpensAndOnlyTheServiceGetsTheId)
{
    TestSupport::UrlRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    InstallKeyBackup installKey;
    const std::wstring service = ServiceStub::Url();
    struct Case
    {
        const char *what;
        // The id stored before the case. One like "a&b" is not attached, as its "&" would begin a
        // parameter of its own; the page still opens, just without an id.
        std::wstring id;
        std::wstring url;
        std::wstring opened; // empty: refused
    } cases[] = {
        {"service, no query", L"abc-123", service + L"/page", service + L"/page?uid=abc-123"},
        {"service with a query", L"abc-123", service + L"/p?x=1", service + L"/p?x=1&uid=abc-123"},
        {"service, no id yet", L"", service + L"/page", service + L"/page"},
        {"feature board", L"abc-123", XSettings::WebFeedbackFeature(ixZivuvuru),
         XSettings::WebFeedbackFeature(ixZivuvuru)},
        {"same host, other port", L"abc-123", L"https://localhost:1/page", L"https://localhost:1/page"},
        {"a stored id that is none", L"a&b", service + L"/page", service + L"/page"},
        {"plain http", L"abc-123", L"http://localhost/x", L""},
        {"a file", L"abc-123", L"file:///C:/windows/win.ini", L""},
        {"a quote for the command line", L"abc-123", L"https://localhost/\" -x", L""},
    };
    // Grows across the cases, because the recorder keeps the addresses of the whole test and is
    // compared once at the end.
    std::vector<std::wstring> expected;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the id of the previous case, so that an empty id in the table really means that
        // none is stored.
        InstallKeyBackup::Clear();
        if (!c.id.empty())
            InstallKeyBackup::Write(L"uid", c.id);
        RestartLog();
        EXPECT_EQ(XInternet::OpenURLinBrowser(c.url), !c.opened.empty());
        EXPECT_EQ(log.Contains(L"Not opened"), c.opened.empty());
        if (c.opened.empty())
            continue;
        expected.push_back(c.opened);
        // Waits for the total so far before going on, so the addresses arrive in the order of the
        // table and a slow one is not mistaken for the next case's.
        ASSERT_TRUE(recorder.WaitFor(expected.size()));
    }
    EXPECT_EQ(recorder.Urls(), expected);
}

// When the shell cannot open an address, the system's own browser gets it as one quoted argument; a
// refused address reaches neither.
TEST_F(Browser, WhenTheShellFailsTheSystemBrowserGetsTheAddressQuoted)
{
    InstallKeyBackup installKey;
    InstallKeyBackup::Clear();
    InstallKeyBackup::Write(L"uid", L"abc-123");
    wchar_t programFiles[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles)));
    const std::wstring iexplore = std::wstring(programFiles) + L"\\Internet Explorer\\iexplore.exe";
    // The fallback browser has to exist at this path, since the expected calls name it.
    ASSERT_NE(GetFileAttributesW(iexplore.c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix has no iexplore.exe";
    const std::wstring service = ServiceStub::Url();

    using Call = std::pair<std::wstring, std::wstring>;
    struct Case
    {
        const char *what;
        std::wstring url;
        // ShellExecute reports success with a value above 32, so 42 means opened and the SE_ERR
        // values mean failure. The refused cases have a 42 ready as well: if an address got as far
        // as the fallback, it would open and the case would fail.
        std::vector<INT_PTR> answers; // the shell's answers, in turn
        bool opened;
        // File and parameters of each call in order: first the address itself with no parameters,
        // then, after a failure, the browser with the address in quotes as its single argument.
        std::vector<Call> calls;
    } cases[] = {
        {"the shell opens it", service + L"/p", {42}, true, {{service + L"/p?uid=abc-123", L""}}},
        {"the shell fails, the browser opens it",
         service + L"/p?x=1",
         {SE_ERR_NOASSOC, 42},
         true,
         {{service + L"/p?x=1&uid=abc-123", L""}, {iexplore, L"\"" + service + L"/p?x=1&uid=abc-123\""}}},
        {"another host, with characters the command line treats specially",
         L"https://localhost:1/a&b%20c^d",
         {SE_ERR_FNF, 42},
         true,
         {{L"https://localhost:1/a&b%20c^d", L""}, {iexplore, L"\"https://localhost:1/a&b%20c^d\""}}},
        {"both fail",
         service + L"/p",
         {SE_ERR_NOASSOC, SE_ERR_ACCESSDENIED},
         false,
         {{service + L"/p?uid=abc-123", L""}, {iexplore, L"\"" + service + L"/p?uid=abc-123\""}}},
        {"plain http", L"http://localhost/x", {SE_ERR_NOASSOC, 42}, false, {}},
        {"a quote", L"https://localhost/\" -x", {SE_ERR_NOASSOC, 42}, false, {}},
        {"a space", L"https://localhost/a -private", {SE_ERR_NOASSOC, 42}, false, {}},
        {"a line break", L"https://localhost/a\r\nb", {SE_ERR_NOASSOC, 42}, false, {}},
        {"a file", L"file:///C:/windows/win.ini", {SE_ERR_NOASSOC, 42}, false, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Call> calls;
        XInternetTesting::SetShellOpen([&](const std::wstring &file, const std::wstring &parameters) {
            calls.emplace_back(file, parameters);
            // The call was added just before, so the count starts at 1 and the first call takes
            // answers[0]. A call beyond the list gets a failure instead of reading past its end.
            return calls.size() <= c.answers.size() ? c.answers[calls.size() - 1] : INT_PTR(SE_ERR_FNF);
        });
        RestartLog();
        EXPECT_EQ(XInternet::OpenURLinBrowser(c.url), c.opened);
        // The hook refers to the list of this round, so it is taken out before that list goes
        // away. There is no ASSERT between setting and removing it that could skip this step.
        XInternetTesting::SetShellOpen(nullptr);
        EXPECT_EQ(calls, c.calls);
        if (c.calls.empty())
        {
            EXPECT_TRUE(log.Contains(L"Not opened"));
        }
        else if (!c.opened)
        {
            // The 2 in this line belongs to the second attempt, so it is expected when the
            // fallback browser has failed as well.
            EXPECT_TRUE(log.Contains(L"ShellExecute 2 fail"));
        }
    }
}
