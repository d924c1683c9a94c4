// The installation reports against the service stand-in: which report goes out for which stored state
// and id, what is kept of the service's answer, and how the values travel in the address.
#include <gtest/gtest.h>

#include <windows.h>

#include "Platform/Runtime/Strings.h"
#include "Service/Analitycs.h"
#include "tests/Service/InternetTestSupport.h"

using TestSupport::InstallKeyBackup;
using TestSupport::InternetTest;
using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

constexpr const wchar_t *Missing = L"<missing>";

std::string Narrow(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

} // namespace

class Reports : public InternetTest
{
  protected:
    void SetUp() override
    {
        InternetTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the key is cleared.
        if (IsSkipped())
            return;
        InstallKeyBackup::Clear();
    }
    // Sets the stored state and id ("<missing>": absent).
    static void Store(const std::wstring &state, const std::wstring &id)
    {
        // Clearing first is what makes Missing mean absent: only the other values are written, so
        // one left by the previous row would otherwise stay.
        InstallKeyBackup::Clear();
        if (state != Missing)
            InstallKeyBackup::Write(L"ins13", state);
        if (id != Missing)
            InstallKeyBackup::Write(L"uid", id);
    }
    // The paths of the reports the service got since the mark.
    std::vector<std::wstring> Sent() const
    {
        std::vector<std::wstring> paths;
        for (const Json &request : stub.Requests(L"service"))
            paths.push_back(request[L"path"].text);
        return paths;
    }

    // Built with the fixture and destroyed after TearDown, so its lifetime encloses every change a
    // test makes to the key.
    InstallKeyBackup backup;
};

TEST_F(Reports, TheInstallReportGoesOutOncePerInstallation)
{
    // The answer ends in a line break, yet the uid expected below is plain new-id-7: the line end
    // must not be stored.
    ServiceStub::Script({{"/static/", R"({"body":"new-id-7\r\n"})"}});
    const std::wstring head = L"/static/?category=install&action=";
    struct Case
    {
        std::wstring state, id;
        std::wstring sent; // empty: nothing
        // A stored id wins over the answer: the abc-1 rows that send a report are offered new-id-7
        // too and still keep abc-1.
        std::wstring idAfter;
    } cases[] = {
        {Missing, Missing, head + L"install&label=&uid=&prg=zivuvuru", L"new-id-7"},
        {Missing, L"abc-1", head + L"install&label=&uid=abc-1&prg=zivuvuru", L"abc-1"},
        {L"installed", Missing, L"", Missing},
        {L"installed", L"abc-1", L"", L"abc-1"},
        {L"uninstalled", Missing, head + L"reinstall&label=&uid=&prg=zivuvuru", L"new-id-7"},
        {L"uninstalled", L"abc-1", head + L"reinstall&label=&uid=abc-1&prg=zivuvuru", L"abc-1"},
        {L"something else", L"abc-1", head + L"install&label=&uid=abc-1&prg=zivuvuru", L"abc-1"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Narrow(c.state + L" / " + c.id));
        Store(c.state, c.id);
        stub.Mark();
        ReportInstall(ixZivuvuru);
        EXPECT_EQ(Sent(), c.sent.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.sent});
        // Holds for every starting state, also for the unknown text "something else", which is
        // reported as a plain install.
        EXPECT_EQ(InstallKeyBackup::Read(L"ins13"), L"installed");
        EXPECT_EQ(InstallKeyBackup::Read(L"uid"), c.idAfter);
        // Rows that send nothing have no request, so index 0 may be read only behind this check.
        if (!c.sent.empty())
        {
            EXPECT_EQ(stub.Requests(L"service")[0][L"headers"][L"user-agent"].text, L"Quorvelle Static (Ver:  )");
        }
        // A second start sends nothing.
        stub.Mark();
        ReportInstall(ixZivuvuru);
        EXPECT_TRUE(Sent().empty());
    }
}

// The stored state alone stops a second report: an absent state still reports, "uninstalled" does
// not. The uid survives the uninstall, which lets the later reinstall be reported under the same
// id.
TEST_F(Reports, TheUninstallReportGoesOutOnceAndTheNextInstallIsAReinstall)
{
    struct Case
    {
        std::wstring state;
        bool full;
        std::wstring sent;
    } cases[] = {
        {L"installed", false, L"/static/?category=uninstall&action=partial&label=&uid=abc-1&prg=zivuvuru"},
        {L"installed", true, L"/static/?category=uninstall&action=full&label=&uid=abc-1&prg=zivuvuru"},
        {Missing, true, L"/static/?category=uninstall&action=full&label=&uid=abc-1&prg=zivuvuru"},
        {L"uninstalled", true, L""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Narrow(c.state));
        Store(c.state, L"abc-1");
        stub.Mark();
        ReportUnInstall(ixZivuvuru, c.full);
        EXPECT_EQ(Sent(), c.sent.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.sent});
        EXPECT_EQ(GetInstallState(ixZivuvuru), L"uninstalled");
        EXPECT_EQ(GetInstallationId(), L"abc-1");
    }
    // Builds on what the last row left behind, "uninstalled" and abc-1, so a Store or a new last
    // row in between would change the expected action.
    stub.Mark();
    ReportInstall(ixZivuvuru);
    EXPECT_EQ(Sent(),
              std::vector<std::wstring>{L"/static/?category=install&action=reinstall&label=&uid=abc-1&prg=zivuvuru"});
}

// An id is taken from the first line of the answer with the blanks around it removed. A refused
// answer still sets ins13 to "installed", so the next start does not ask for an id again.
TEST_F(Reports, OnlyAnIdOfLettersDigitsAndHyphensIsKept)
{
    // The longest id that is kept; the row that appends one "b" makes 65 characters and is refused
    // whole, not cut to 64.
    const std::string sixtyFour(64, 'a');
    struct Case
    {
        const char *what;
        std::string answer;
        std::wstring kept; // Missing: nothing
        // Text the log must contain; empty means the log must hold no ERROR at all.
        std::wstring logged;
    } cases[] = {
        {"plain", R"({"body":"Ab-9"})", L"Ab-9", L""},
        {"blanks and line ends around it", R"({"body":" \t Ab-9 \r\nsecond line\r\n"})", L"Ab-9", L""},
        {"64 characters", R"({"body":")" + sixtyFour + R"("})", std::wstring(64, L'a'), L""},
        {"65 characters", R"({"body":")" + sixtyFour + R"(b"})", Missing, L"Bad id"},
        {"empty", R"({"body":""})", Missing, L"LoadInternetPage fail"},
        {"an ampersand", R"({"body":"a&b"})", Missing, L"Bad id"},
        {"a NUL inside", R"({"body":"ab\u0000cd"})", Missing, L"Bad id"},
        {"non-ASCII", R"({"body":"ab\u00e9"})", Missing, L"Bad id"},
        {"10 KB", R"({"body_size":10240})", Missing, L"Too large"},
        {"a failed request", R"({"status":500,"body":"x","length_lie":5})", Missing, L"LoadInternetPage fail"},
        // An error page's first line looks like an id: it is none.
        {"500 with a correct length", R"({"status":500,"body":"Error"})", Missing, L"LoadInternetPage fail"},
        {"404 with a correct length", R"({"status":404,"body":"404\r\n"})", Missing, L"LoadInternetPage fail"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ServiceStub::Script({{"/static/", c.answer}});
        Store(Missing, Missing);
        // Restarted for each row, or an ERROR from an earlier refused answer would fail the rows
        // that expect none.
        RestartLog();
        ReportInstall(ixZivuvuru);
        EXPECT_EQ(InstallKeyBackup::Read(L"uid"), c.kept);
        // An absent uid reads as Missing from the key but as an empty string from
        // GetInstallationId.
        EXPECT_EQ(GetInstallationId(), c.kept == Missing ? L"" : c.kept);
        EXPECT_EQ(InstallKeyBackup::Read(L"ins13"), L"installed");
        if (c.logged.empty())
        {
            EXPECT_FALSE(log.Contains(L"ERROR"));
        }
        else
        {
            EXPECT_TRUE(log.Contains(c.logged)) << Narrow(log.Text());
        }
    }
}

TEST_F(Reports, ValuesTravelPercentEncodedAndAnUnreachableServiceIsNotAskedAgain)
{
    // InstallMode becomes the label. The size is in bytes with the terminator, 6 characters of 2
    // bytes, so 12. Left raw, the "&" would end the label parameter after "a".
    key.Set(L"Zivuvuru", L"InstallMode", REG_SZ, L"a&b c", sizeof(L"a&b c"));
    Store(Missing, Missing);
    ServiceStub::Script({{"/static/", R"({"body":"id-1"})"}});
    ReportInstall(ixZivuvuru);
    EXPECT_EQ(Sent(),
              std::vector<std::wstring>{L"/static/?category=install&action=install&label=a%26b%20c&uid=&prg=zivuvuru"});

    PointAt(1);
    // "uninstalled" makes a report due, and without an id there is nothing for a failed request to
    // fall back on.
    Store(L"uninstalled", Missing);
    RestartLog();
    ReportInstall(ixZivuvuru);
    EXPECT_TRUE(log.Contains(L"LoadInternetPage fail"));
    // The state moves on although the request failed, so the next start stays silent and the id
    // stays empty.
    EXPECT_EQ(GetInstallState(ixZivuvuru), L"installed");
    EXPECT_EQ(GetInstallationId(), L"");
}
