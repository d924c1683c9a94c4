// End to end: the built program's "Report a Bug..." builds the archive of its data folder, "Send"
// uploads it to the service stand-in without the secrets of the registry, and an upload too large
// for the service is not sent and shows the manual way.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "tests/Zivuvuru/ServiceProgramFixture.h"

using namespace TestProgram;
using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

// The same seed gives the same bytes on each run, since the standard fixes the sequence of
// mt19937. Each byte is the low eight bits of one draw, which leaves a zip next to nothing to
// compress.
std::string Random(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Plants values in the registry that are easy to recognise, so the uploaded archive can be
// searched for them.
class BugReportEndToEnd : public TestProgram::ServiceProgram
{
  protected:
    void SetUp() override
    {
        ServiceProgram::SetUp();
        // A skip or a fatal failure in the base's SetUp only returns from that function, so it is
        // asked for here; otherwise the values below would be written for a test that does not
        // run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These four must match the secrets list in the test letter for letter. If they differ,
        // the search looks for text that was never planted and passes without proving anything.
        Keep(SuiteKey, L"ProxyName").Set(L"plantedproxyname7731");
        Keep(SuiteKey, L"ProxyPassword").Set(L"plantedpassword7731");
        Keep(SuiteKey, L"UserEmail").Set(L"plantedmail7731@example.com");
        Keep(ProgramKey, L"uid").Set(L"planteduid7731");
    }

    // "Report a Bug..." from the tab set's options menu; the dialog once it shows.
    HWND OpenReportDialog(DWORD process, HWND workspace)
    {
        // Answers null both when the menu option could not be chosen and when no dialog shows
        // within ten seconds.
        if (!ChooseOption(process, workspace, Option::ReportABug))
            return nullptr;
        HWND dialog = nullptr;
        // The wait's own result is not needed: on a timeout dialog is still null, and the callers
        // assert on that.
        TestSupport::WaitUntil([&] { return (dialog = ShownTopWindow(process, L"Tbugform_send")) != nullptr; }, 10000);
        return dialog;
    }
};

} // namespace

// Both reports go through one run of the program: first one that is sent, then one over the limit.
// The second part relies on the workspace and process of the first.
TEST_F(BugReportEndToEnd, ReportABugSendsTheArchiveWithoutSecretsAndATooLargeOneGoesNowhere)
{
    const std::vector<std::wstring> secrets = {L"plantedproxyname7731", L"plantedpassword7731",
                                               L"plantedmail7731@example.com", L"planteduid7731"};
    // The description goes into the archive with the report text: the search finds what is there.
    const std::wstring description = L"Clicked the options twice.";
    // Builds a JSON array by hand. At the first text search holds only "[", so no comma is put
    // before it; each later one gets a comma. Nothing is escaped, so the texts must hold no quote
    // or backslash.
    std::string search = "[";
    for (const std::wstring &s : {secrets[0], secrets[1], secrets[2], secrets[3], description})
        search += (search.size() > 1 ? ",\"" : "\"") + Rtl::ToUtf8(s) + "\"";
    search += "]";
    ServiceStub::Script({{"/sent-bug-report/", R"({"zip_search":)" + search + "}"}});
    // RequestsTo below counts from this mark on.
    stub.Mark();

    ASSERT_NE(StartFirst(), nullptr);
    const DWORD process = GetProcessId(first);
    HWND workspace = WaitForWorkspace(process);
    ASSERT_NE(workspace, nullptr);

    HWND dialog = OpenReportDialog(process, workspace);
    ASSERT_NE(dialog, nullptr) << "no dialog after \"Report a Bug...\"";
    EXPECT_EQ(TextOf(dialog), L"Sending a bug report");
    HWND send = ChildWithText(dialog, L"TButton", L"Send");
    ASSERT_NE(send, nullptr);
    // Send is enabled only once the archive is built, so the wait for the button is also the wait
    // for the build.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return IsWindowEnabled(send) != FALSE; }, 30000))
        << "the first build did not end";
    // With at(0) a missing control throws and fails the test, where [0] would read past the end of
    // an empty vector.
    HWND memo = ShownChildren(dialog, L"TMemo").at(0);
    HWND email = ShownChildren(dialog, L"TEdit").at(0);
    // The dialog offers the address from the registry. It is then typed over, so the planted one
    // has no reason to appear in the upload.
    EXPECT_EQ(TextOf(email), L"plantedmail7731@example.com");
    SetText(memo, description);
    SetText(email, L"typed@example.com");
    // Posted, not sent: SendMessage would hold the test until the click handler returns, and in
    // the second part that handler brings up a message box the test has to answer.
    PostMessageW(send, BM_CLICK, 0, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }, 30000)) << "not sent";

    auto uploads = RequestsTo(L"/sent-bug-report/");
    ASSERT_EQ(uploads.size(), 1u);
    const Json &request = uploads[0];
    std::vector<std::wstring> names;
    for (const Json &part : request[L"upload"][L"parts"].items)
        names.push_back(part[L"name"].text);
    // The order counts as well as the names, since the checks below take the parts by index 0 to
    // 3.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"report", L"subject", L"from", L"body"}));
    const Json &parts = request[L"upload"][L"parts"];
    EXPECT_EQ(parts[0][L"filename"].text, L"bug-report.zip");
    EXPECT_EQ(parts[0][L"content_type"].text, L"application/x-msdownload");
    EXPECT_EQ(parts[1][L"text"].text, L"Quorvelle Zivuvuru bug report");
    // The address is percent-encoded in this part but stands plain in the body.
    EXPECT_EQ(parts[2][L"text"].text, L"typed%40example.com");
    const std::wstring body = parts[3][L"text"].text;
    EXPECT_TRUE(Rtl::StartsText(L"\ufefftyped@example.com\r\n\r\nClicked the options twice.\r\n\r\n", body))
        << Rtl::ToUtf8(body.substr(0, 120));
    // The expected beginning is 52 characters long (1 + 17 + 4 + 26 + 4), so over 100 means that
    // at least 49 more follow it.
    EXPECT_GT(body.size(), 100u) << "the system report follows";

    const Json &zip = request[L"report_zip"];
    // An archive that could not be read has no names or finds worth checking, so the test stops
    // here.
    ASSERT_TRUE(zip[L"error"].IsNull()) << Rtl::ToUtf8(zip[L"error"].text);
    EXPECT_TRUE(zip[L"testzip"].IsNull()) << "a damaged entry: " << Rtl::ToUtf8(zip[L"testzip"].text);
    std::vector<std::wstring> entries;
    for (const Json &name : zip[L"names"].items)
        entries.push_back(name.text);
    auto has = [&](const std::wstring &name) {
        return std::find(entries.begin(), entries.end(), name) != entries.end();
    };
    EXPECT_TRUE(has(L"bug-report.txt"));
    EXPECT_TRUE(has(L"Zivuvuru configuration\\settings.ini"));
    EXPECT_TRUE(has(L"Log\\cur_opt.reg"));
    EXPECT_TRUE(has(L"Log\\processes.log"));
    EXPECT_TRUE(has(L"Log\\zivuvuru.log"));
    // Any one entry below this folder will do; the rest of its name is not checked.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const std::wstring &n) { return Rtl::StartsText(L"Folder configuration\\", n); }));
    std::vector<std::wstring> found;
    for (const Json &text : zip[L"found"].items)
        found.push_back(text.text);
    // The description is the control: finding it shows that the search does read the archive's
    // contents, so the absence of the four planted values means something.
    EXPECT_EQ(found, std::vector<std::wstring>{description}) << "only the description, no secret";
    EXPECT_FALSE(TestSupport::FileExists(dir.File(L"bug-report.txt")));

    // Three logs that do not compress make an upload over the service's limit.
    for (unsigned i = 1; i <= 3; ++i)
        TestSupport::WriteBytes(dir.File(L"Log\\big" + std::to_wstring(i) + L".log"), Random(3900000, i));
    // Sets the first upload aside, so the check for no request concerns the second report alone.
    // The three logs, 11,700,000 bytes together, are written before the dialog opens because the
    // archive is built from the folder then.
    stub.Mark();
    dialog = OpenReportDialog(process, workspace);
    ASSERT_NE(dialog, nullptr);
    // Looked up afresh, as the handle from the first dialog need not belong to this one.
    send = ChildWithText(dialog, L"TButton", L"Send");
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return IsWindowEnabled(send) != FALSE; }, 60000));
    SetText(ShownChildren(dialog, L"TMemo").at(0), L"Too large.");
    PostMessageW(send, BM_CLICK, 0, 0);
    HWND box = nullptr;
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] {
            // Message boxes share this window class with other standard dialogs, so the caption
            // picks out the right one.
            for (HWND w : ShownTopWindows(process, L"#32770"))
                if (TextOf(w) == L"Quorvelle Zivuvuru")
                    box = w;
            return box != nullptr;
        },
        60000));
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)),
              L"Sorry, it was not possible to send a bug report automatically.\r\nYou can send it manually.");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(RequestsTo(L"/sent-bug-report/").empty()) << "nothing goes out";
    HWND problems = ChildWithText(dialog, L"TGroupBox", L" If there are problems sending ");
    ASSERT_NE(problems, nullptr);
    // After a failed sending the dialog stays open with the manual way shown, while a successful
    // one hides it.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return IsWindowVisible(problems) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(dialog));
    PostMessageW(ChildWithText(dialog, L"TButton", L"Cancel"), BM_CLICK, 0, 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !IsWindowVisible(dialog); }));
}
