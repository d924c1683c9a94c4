// The update check: its plain decisions (marker, versions, due date, the dialog's texts), one check
// against the service stand-in with its dialog and message boxes, and the automatic check's worker
// with its hand-over to the main thread, a user check during it, and shutdown while it waits.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Common/Globals.h"
#include "Common/WaitForm.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"
#include "Platform/Ui/SpinEdit.h"
#include "Service/Updater.h"
#include "tests/Service/InternetTestSupport.h"
#include "tests/Support/ModalDialog.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/UrlRecorder.h"

using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

// Keeps the order of the literals, which matters because the marker search takes the first line
// that matches.
Rtl::StringList Lines(std::initializer_list<std::wstring> lines)
{
    Rtl::StringList list;
    for (const auto &line : lines)
        list.Add(line);
    return list;
}

} // namespace

TEST(UpdaterRules, TheMarkedVersionIsTakenFromTheFirstLineThatHoldsTheMarker)
{
    const std::wstring release = Updater::VersionMarker(L"zivuvuru", false);
    const std::wstring beta = Updater::VersionMarker(L"zivuvuru", true);
    EXPECT_EQ(release, L"$zivuvuru_full_ver=\"");
    EXPECT_EQ(beta, L"$zivuvuru_beta_ver=\"");
    // One Mi of characters on each side of the marker, so the search must also cope with a very
    // long single line and a match deep inside it.
    const std::wstring huge(1024 * 1024, L'x');
    struct Case
    {
        Rtl::StringList page;
        std::wstring marker;
        std::wstring expected;
    } cases[] = {
        {Lines({L"<?php", L"$zivuvuru_full_ver=\"4.2.0.1234\";", L"$zivuvuru_full_ver=\"9.9.9.9\";"}), release,
         L"4.2.0.1234"},
        {Lines({L"$zivuvuru_full_ver=\"4.2.0.1234", L"$zivuvuru_full_ver=\"9.9.9.9\""}), release, L""},
        {Lines({L"$zivuvuru_full_ver=\"4.2.0.1\"", L"$zivuvuru_beta_ver=\"4.3.0.7\""}), beta, L"4.3.0.7"},
        {Lines({L"$folder_full_ver=\"1.0.0.5\""}), release, L""},
        {Lines({huge + L"$zivuvuru_full_ver=\"4.2.0.1234\"" + huge}), release, L"4.2.0.1234"},
        {Lines({L"$zivuvuru_full_ver=\"4.2\x01.0.1\""}), release, L"4.2\x01.0.1"},
        {Lines({}), release, L""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Updater::FindMarkedVersion(c.page, c.marker), c.expected) << Rtl::ToUtf8(c.expected);
}

// Validity and build number are judged separately. A valid version has one to four dotted numbers;
// five digits pass in the first one and six do not, and nine digits pass in the last one and ten
// do not. BuildNumber ignores those limits and reads what follows the last dot, so "123456.1" is
// invalid and still gives 1. Callers that need both properties must ask both functions.
TEST(UpdaterRules, OnlyVersionsInTheServicesFormCountAndTheirBuildIsTheLastNumber)
{
    struct Case
    {
        std::wstring version;
        bool valid;
        // Each version is read twice with different fallbacks, which tells a real 0 from an
        // unreadable one. "4.2.0" gives 0 both times because its last number is 0, while "4" has
        // no dot and returns the fallback, 0 and then 999. A number above 4294967295 gives 0 both
        // times, so overflow does not use the fallback; leading zeros do not count as overflow.
        int64_t offeredBuild; // unreadable counts 0
        int64_t runningBuild; // unreadable counts 999
    } cases[] = {
        {L"4.2.0.1234", true, 1234, 1234},
        {L"4.2.0", true, 0, 0},
        {L"4", true, 0, 999},
        {L"12345.1.2.3", true, 3, 3},
        {L"4.2.0.999999999", true, 999999999, 999999999},
        {L"123456.1", false, 1, 1},
        {L"4.2.0.99999999999", false, 0, 0},
        {L"1.0.0.4294967295", false, 4294967295, 4294967295},
        {L"1.0.0.4294967296", false, 0, 0},
        {L"1.0.0.0004294967295", false, 4294967295, 4294967295},
        {L"1.2.3.4.5", false, 5, 5},
        {L"4.2.0.1234x", false, 0, 999},
        {L"4.2.0.", false, 0, 999},
        {L".1", false, 1, 1},
        {L"", false, 0, 999},
        {L" ", false, 0, 999},
        {L"4.2\x01.0.1", false, 1, 1},
        {L"4.2.0.-1", false, 0, 999},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.version));
        EXPECT_EQ(Updater::IsValidVersion(c.version), c.valid);
        EXPECT_EQ(Updater::BuildNumber(c.version, 0), c.offeredBuild);
        EXPECT_EQ(Updater::BuildNumber(c.version, 999), c.runningBuild);
    }
}

TEST(UpdaterRules, TheCheckIsDueOnceTheIntervalPassedOrTheStoredDateCannotBeTrusted)
{
    const double today = 46000.0, now = today + 0.5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double last;
        int interval;
        bool due;
    } cases[] = {
        {0, 7, true},                                       // never checked
        {today, 7, false},                                  // checked today
        {today - 7, 7, true},                               // the interval passed
        {today - 6, 7, false},                              // a day short
        {today - 8, 7, true},                               // a day over
        {today + 1, 7, true},                               // a date in the future
        {nan, 7, true},                                     // not a number
        {std::numeric_limits<double>::infinity(), 7, true}, // nor this
        {today, 0, false},
        {today - 1, 0, true}, // interval 0 counts 1
        {today, -1, false},
        {today - 1, -1, true}, // so does -1
        {today - 355, 100000, false},
        {today - 356, 100000, true}, // and 100000 counts 356
    };
    for (const Case &c : cases)
        EXPECT_EQ(Updater::IsCheckDue(now, c.last, c.interval), c.due) << c.last << " " << c.interval;
}

// These helpers take plain values and return text or numbers, so the dialog's wording can be
// checked without opening it. An empty newest version means that none was obtained: it is not
// newer than the running one, and its status is the connection message.
TEST(UpdaterRules, TheDialogsModeStatusCaptionAndDaysMinimum)
{
    EXPECT_TRUE(Updater::IsNewerMode(L"4.2.0.1234", L"4.1.0.1000"));
    EXPECT_FALSE(Updater::IsNewerMode(L"4.2.0.1234", L"4.2.0.1234"));
    EXPECT_FALSE(Updater::IsNewerMode(L"", L"4.2.0.1234"));
    EXPECT_EQ(Updater::StatusText(L"", L"1.0"),
              L"Please connect to the internet or allow the program to access the internet.");
    EXPECT_EQ(Updater::StatusText(L"1.0", L"1.0"),
              L"You are already using the most recent version of the program.\r\nPlease check again in the future.");

    const std::wstring caption = TUpdatesForm::AutoCheckText;
    // The 19 blanks are the room the days box is laid over, and 31 is the length of "&Enable
    // automatic update check ". A change to the caption's wording or blanks moves the box, so both
    // are pinned here.
    EXPECT_EQ(caption.find(L"every" + std::wstring(19, L' ') + L"days"), 31u);
    const std::wstring beta = Updater::AutoCheckCaption(caption, true);
    EXPECT_EQ(beta, L"&Enable automatic update check every" + std::wstring(19, L' ') + L"days (At least 1 days)");
    // Switching the beta text off must restore the caption exactly, and doing so on a plain
    // caption must change nothing, since the user can toggle the box repeatedly.
    EXPECT_EQ(Updater::AutoCheckCaption(beta, false), caption);
    EXPECT_EQ(Updater::AutoCheckCaption(caption, false), caption);
    EXPECT_EQ(Updater::DaysMinimum(true), 1);
    EXPECT_EQ(Updater::DaysMinimum(false), 7);
    // The accelerator mark is left out and one blank after "every" is kept, so this is the text as
    // drawn in front of the days box.
    EXPECT_EQ(Updater::TextBeforeDaysBox(caption), L"Enable automatic update check every ");

    // Control characters go, the tab and the replacement character stay. Just the escape character
    // itself is removed, so the rest of its sequence, "[0m", remains as ordinary text.
    EXPECT_EQ(Updater::SanitizeNotesLine(L"a\tb\x01\x1b[0m\x7f\x85\xFFFD"), L"a\tb[0m\xFFFD");
    EXPECT_EQ(Updater::CheckerAgent(L"1.0.0.1"), L"Quorvelle checker ( Ver: 1.0.0.1)");
}

// The stored date counts when it is REG_BINARY, eight bytes long, finite and not in the future.
// The other rows break one of these rules or leave the value out, and must come out as due rather
// than block the check.
TEST(UpdaterRegistry, AStoredDateThatIsNoEightByteDateCountsAsNeverOrDue)
{
    TestSupport::RegistryTestKey key;
    XSettings::SetRegSuitePath(key.Path());
    Updater::ResetForTests();
    const double nan = std::numeric_limits<double>::quiet_NaN(), future = 80000, today = 46000;
    const uint32_t four = 45000;
    struct Case
    {
        DWORD type;
        const void *data;
        DWORD size;
        bool due;
    } cases[] = {
        {REG_BINARY, &today, 8, false}, {REG_BINARY, &nan, 8, true},  {REG_BINARY, &future, 8, true},
        {REG_BINARY, &four, 4, true},   {REG_SZ, L"46000", 12, true}, {REG_NONE, nullptr, 0, true}, // missing
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        key.Set(L"Zivuvuru", L"MainExe", REG_SZ, L"x", 4);
        // Removes the value left by the previous row; without this the last row, which writes
        // nothing, would read the text stored before it. The result is ignored because in the
        // first round there is nothing to delete.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, (key.Path() + L"\\Zivuvuru").c_str(), L"LastAutoUpdate");
        if (c.data)
            key.Set(L"Zivuvuru", L"LastAutoUpdate", c.type, c.data, c.size);
        // The settings are loaded again in each round, after the value was written, so that
        // LastCheckDate reflects this row and not the one before.
        Updater::LoadSettings(ixZivuvuru);
        EXPECT_EQ(Updater::IsCheckDue(today + 0.5, Updater::LastCheckDate(ixZivuvuru), 7), c.due);
    }
    // The updater's state, the registry path and the options are global and outlive this test, so
    // they are put back for the tests that follow.
    Updater::ResetForTests();
    XSettings::SetRegSuitePath(L"");
    GlobalOptions = {};
}

namespace
{

constexpr const wchar_t *Running = L"4.1.0.1000";
constexpr const char *Offer = R"({"body":"<?php\n$zivuvuru_full_ver=\"4.2.0.1234\";\n"})";
constexpr const char *Notes = R"({"body":"- Tabs remember their view\r\n- Faster start\r\n"})";
constexpr const wchar_t *NoInternet = L"Please connect to the internet or allow the program to access the internet.";
constexpr const wchar_t *UpToDate =
    L"You are already using the most recent version of the program.\r\nPlease check again in the future.";

// Callback for EnumThreadWindows; l carries the address of the int to count in. It returns TRUE in
// every case, as FALSE would end the enumeration early.
BOOL CALLBACK CountShownDialogs(HWND h, LPARAM l)
{
    wchar_t name[32];
    if (IsWindowVisible(h) && GetClassNameW(h, name, 32) && std::wstring(name) == L"TUpdatesForm")
        ++*reinterpret_cast<int *>(l);
    return TRUE;
}

// A control without a window counts as hidden. IsWindowVisible also needs the parent windows to be
// shown, so the answer is meaningful while the dialog is open, which is why the tests ask inside
// their steps.
bool Visible(Ui::TControl *c)
{
    return c->HandleAllocated() && IsWindowVisible(c->Handle());
}

class UpdateCheck : public TestSupport::InternetTest
{
  protected:
    void SetUp() override
    {
        InternetTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // An exception that ends up in the message loop would not reach the test body, so its text
        // is collected here and TearDown fails the test if there is one.
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
        Updater::ResetForTests();
        Updater::SetRunningVersionForTests(Running);
        SettingsLoaded = true;
        // The character at index 10 is the automatic check's switch, here on; the tests below read
        // that position with substr(10, 1).
        key.SetString(L"Settings", L"10110011011011"); // the program key comes with it
        key.Set(L"Zivuvuru", L"MainExe", REG_SZ, L"x", 4);
        boxes.StartAnswering();
        owner = Ui::Own<Ui::TForm>(&Ui::Application());
        owner->SetBounds(100, 100, 600, 500);
        owner->Show();
    }
    // The order matters: the updater is reset before its owner form is freed, and pending messages
    // are pumped while OnException still collects. The handler is then cleared because it captures
    // this fixture, which is about to be destroyed.
    void TearDown() override
    {
        if (!IsSkipped())
        {
            TestSupport::AskedBoxes::StopAnswering();
            Updater::ResetForTests();
            Updater::SetRunningVersionForTests(L"");
            Ui::FreeAndNil(owner);
            Ui::Application().ProcessMessages();
            Ui::Application().OnException = nullptr;
            EXPECT_TRUE(errors.empty());
        }
        InternetTest::TearDown();
    }
    void SetLastUpdate(double date, const std::wstring &version)
    {
        key.Set(L"Zivuvuru", L"LastAutoUpdate", REG_BINARY, &date, sizeof(date));
        // The size is in bytes and includes the terminator: "4.2.0.1234" has 10 characters, so 22
        // bytes are stored.
        key.Set(L"Zivuvuru", L"LastAutoUpdateVersion", REG_SZ, version.c_str(), DWORD((version.size() + 1) * 2));
    }
    std::vector<std::wstring> Paths()
    {
        std::vector<std::wstring> paths;
        for (const Json &r : stub.Requests(L"service"))
            paths.push_back(r[L"path"].text);
        return paths;
    }
    // Runs steps on the dialog when show brings it up; false when it did not come.
    template <class Show, class Steps> bool WithDialog(const Show &show, const Steps &steps)
    {
        bool came = false;
        Ui::TDelayedCall pending;
        // Looks every 20 ms until the form is modal, and rearms itself until then. Once the steps
        // have run it does not rearm, so a second dialog within the same show would stay open and
        // block.
        std::function<void()> look = [&] {
            TUpdatesForm *form = UpdatesForm();
            if (form && form->Modal())
            {
                came = true;
                steps(*form);
                // Skipped when a step has already closed the dialog or set its result. Otherwise
                // closing it here is what lets show() return.
                if (form->Modal() && form->ModalResult() == Ui::mrNone)
                    form->Close();
                return;
            }
            pending.Start(20, look);
        };
        pending.Start(20, look);
        // Blocks while a dialog is open, and look runs inside it. The locals that look captures by
        // reference therefore stay alive during the steps.
        show();
        return came;
    }
    static std::vector<std::wstring> MemoLines(TUpdatesForm &form)
    {
        std::vector<std::wstring> lines;
        const Rtl::StringList list = form.memNotes->Lines();
        for (size_t i = 0; i < list.Count(); ++i)
            lines.push_back(list[i]);
        return lines;
    }
    // SendMessageW returns after the click has been handled; the pump afterwards runs what the
    // handler posted, so the next expectation sees the finished state.
    static void Click(Ui::TControl *c)
    {
        SendMessageW(c->Handle(), BM_CLICK, 0, 0);
        Ui::Application().ProcessMessages();
    }
    // Pumps the main thread until done, at most timeoutMs.
    template <class Done> static bool PumpUntil(const Done &done, DWORD timeoutMs)
    {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (!done())
        {
            if (GetTickCount64() > end)
                return false;
            // The 20 ms limit makes the loop ask done() again even when no message arrives.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            // Runs the calls a worker has queued for the main thread. Without it the automatic
            // check's result would not be handed over while a test waits.
            Rtl::CheckSynchronize();
            Ui::Application().ProcessMessages();
        }
        return true;
    }

    TestSupport::AskedBoxes boxes;
    // Created in SetUp and freed in TearDown; dialogs are shown over it and centred on it.
    Ui::TForm *owner = nullptr;
    std::vector<std::wstring> errors;
};

} // namespace

TEST_F(UpdateCheck, AUserCheckShowsTheNewerBuildWithItsNotesAndStoresTheDateAndTheVersion)
{
    ServiceStub::Script({{"/info/versions/", Offer}, {"/info/changes/zivuvuru/release/", Notes}});
    const bool came = WithDialog(
        [&] { CheckForUpdates(owner, ixZivuvuru, false, false); },
        [&](TUpdatesForm &form) {
            EXPECT_EQ(form.lblNewestVersion->Caption(), L"4.2.0.1234");
            EXPECT_EQ(form.lblCurrentVersion->Caption(), Running);
            EXPECT_EQ(MemoLines(form), (std::vector<std::wstring>{L"- Tabs remember their view", L"- Faster start"}));
            EXPECT_TRUE(Visible(form.lblNewer));
            EXPECT_FALSE(Visible(form.lblStatus));
            EXPECT_TRUE(IsWindowEnabled(form.btnDownload->Handle()));
            EXPECT_FALSE(Visible(form.btnRecheck));
            // The days box sits in the caption's blanks, right of "every ".
            EXPECT_GT(form.speDays->Left(), form.chkAutoCheck->Left() + 150);
            EXPECT_LT(form.speDays->Left(), form.chkAutoCheck->Left() + 260);
            TestSupport::SaveScreenshot(form.Handle(), L"TUpdatesForm-newer");
        });
    EXPECT_TRUE(came);
    EXPECT_TRUE(boxes.boxes.empty());
    // The version page comes first and the notes are fetched after it, one request each.
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"/info/versions/", L"/info/changes/zivuvuru/release/"}));
    for (const Json &r : stub.Requests(L"service"))
        EXPECT_EQ(r[L"headers"][L"user-agent"].text, L"Quorvelle checker ( Ver: 4.1.0.1000)");
    auto date = key.Get(L"Zivuvuru", L"LastAutoUpdate");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(date->data.size(), 8u);
    double stored = 0;
    memcpy(&stored, date->data.data(), 8);
    // The date comes from the real clock, so the exact value is unknown here. The test asks for a
    // whole day without a time part, later than day 45000 and equal to the date held in memory.
    EXPECT_EQ(stored, std::floor(stored));
    EXPECT_NEAR(stored, Updater::LastCheckDate(ixZivuvuru), 0);
    EXPECT_GT(stored, 45000);
    EXPECT_EQ(key.Get(L"Zivuvuru", L"LastAutoUpdateVersion")->Text().c_str(), std::wstring(L"4.2.0.1234"));
    // The wait form must be gone and the owner usable again, since a modal dialog disables its
    // owner while it is open.
    EXPECT_EQ(CurrentWaitForm(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
}

// The version stored in the registry equals the offered one. A silent check then stops after the
// version page and does not even fetch the notes, whereas a user check ignores the stored version
// and opens the dialog.
TEST_F(UpdateCheck, ASilentCheckOfTheVersionOfferedLastShowsNothingAUserCheckShowsItAgain)
{
    ServiceStub::Script({{"/info/versions/", Offer}, {"/info/changes/zivuvuru/release/", Notes}});
    SetLastUpdate(45000, L"4.2.0.1234");
    EXPECT_FALSE(WithDialog([&] { CheckForUpdates(owner, ixZivuvuru, false, true); }, [](TUpdatesForm &) {}));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Paths(), std::vector<std::wstring>{L"/info/versions/"});
    EXPECT_TRUE(WithDialog([&] { CheckForUpdates(owner, ixZivuvuru, false, false); },
                           [](TUpdatesForm &form) { EXPECT_EQ(form.lblNewestVersion->Caption(), L"4.2.0.1234"); }));
}

// Three outcomes are told apart. A page that arrived but yields build 0 brings the connection
// message as a box; "4.2.0" is among these although its form is valid. A build not above the
// running one, here 1000 against 1000, brings the up-to-date box. A page that did not arrive
// brings the dialog with its recheck and proxy buttons.
TEST_F(UpdateCheck, WhatTheUserHearsOfEachAnswer)
{
    struct Case
    {
        const char *page;
        bool closedPort;
        std::vector<std::wstring> boxes;
        bool dialog;
    } cases[] = {
        {R"({"body":"$zivuvuru_full_ver=\"4.2.0\""})", false, {NoInternet}, false},
        {R"({"body":"$zivuvuru_full_ver=\"4.2.0.1234x\""})", false, {NoInternet}, false},
        {R"({"body":"$zivuvuru_full_ver=\"4.2.0.99999999999\""})", false, {NoInternet}, false},
        {R"({"body":"nothing here"})", false, {NoInternet}, false},
        {R"({"body":"$zivuvuru_full_ver=\"4.0.0.1000\""})", false, {UpToDate}, false},
        // An error page is a page that did not come, whatever it holds.
        {R"({"status":404,"body":"gone"})", false, {}, true},
        {R"({"status":500,"body":"$zivuvuru_full_ver=\"4.2.0.1234\""})", false, {}, true},
        {R"({"body_size":70000})", false, {}, true},
        {Offer, true, {}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.page);
        // Clears what the previous row's check left in memory, so the rows do not depend on their
        // order.
        Updater::ResetForTests();
        ServiceStub::Script({{"/info/versions/", c.page}});
        if (c.closedPort)
            PointAt(1);
        boxes.boxes.clear();
        std::wstring status;
        const bool came = WithDialog([&] { CheckForUpdates(owner, ixZivuvuru, false, false); },
                                     [&](TUpdatesForm &form) {
                                         status = form.lblStatus->Caption();
                                         EXPECT_TRUE(Visible(form.btnRecheck));
                                         EXPECT_TRUE(Visible(form.btnProxy));
                                         EXPECT_FALSE(IsWindowEnabled(form.btnDownload->Handle()));
                                     });
        EXPECT_EQ(came, c.dialog);
        // The steps fill status, so it stays empty in rows where just a box appears and is
        // compared for dialog rows alone.
        if (c.dialog)
        {
            EXPECT_EQ(status, NoInternet);
        }
        EXPECT_EQ(boxes.BoxTexts(), c.boxes);
        // Holds for the up-to-date row too: its version 4.0.0.1000 is readable but is not kept as
        // an offer.
        EXPECT_EQ(Updater::NewestVersion(), L"");
        PointAt(ServiceStub::Port());
    }
}

// Notes are optional: in every row the dialog must still open with the new version, and bad,
// oversized or failed notes just leave fewer lines or none. Bytes that are not UTF-8 become the
// replacement character, one for each bad byte here, and control characters are dropped.
TEST_F(UpdateCheck, NotesComeSanitisedAndTooLargeNotesStayOut)
{
    struct Case
    {
        const char *notes;
        std::vector<std::wstring> lines;
    } cases[] = {
        // "ok", a bad byte, an escape sequence, a tab, "é" in good UTF-8.
        {R"({"body_hex":"6f6bff0d0a1b5b316d78097909c3a90d0a"})", {L"ok\xFFFD", L"[1mx\ty\t\x00e9"}},
        {R"({"body_hex":"00010203fffe"})", {L"\xFFFD\xFFFD"}},
        {R"({"body_size":10485760})", {}},
        // An error page is no list of changes.
        {R"({"status":500,"body":"Error"})", {}},
        {R"({"status":404,"body":"<html>Not found</html>"})", {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.notes);
        Updater::ResetForTests();
        ServiceStub::Script({{"/info/versions/", Offer}, {"/info/changes/zivuvuru/release/", c.notes}});
        std::vector<std::wstring> lines;
        // The lines are copied while the dialog is open and compared after it has closed.
        EXPECT_TRUE(WithDialog([&] { CheckForUpdates(owner, ixZivuvuru, false, false); },
                               [&](TUpdatesForm &form) { lines = MemoLines(form); }));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(UpdateCheck, UpToDateDialogAndItsBoxes)
{
    Updater::SetRunningVersionForTests(L"4.2.0.1234");
    ServiceStub::Script({{"/info/versions/", Offer}, {"/info/changes/zivuvuru/release/", Notes}});
    SetLastUpdate(45000, L"");
    AutoUpdateCheck = 1;
    AutoCheckEvery = 30;
    BetaChannel = 0;
    // A recheck offers whatever the service has: here the running version itself.
    CheckForUpdates(owner, ixZivuvuru, true, false);
    // The recheck keeps its result in memory and opens no dialog; ShowUpdatesForm below displays
    // that result. It equals the running version, hence the up-to-date text.
    EXPECT_EQ(Updater::NewestVersion(), L"4.2.0.1234");
    // A value the program would not write itself, so any save on closing would be noticed.
    key.SetString(L"Settings2", L"-");
    EXPECT_TRUE(WithDialog([&] { ShowUpdatesForm(owner, ixZivuvuru); },
                           [&](TUpdatesForm &form) {
                               EXPECT_TRUE(Visible(form.lblStatus));
                               EXPECT_EQ(form.lblStatus->Caption(), UpToDate);
                               EXPECT_FALSE(Visible(form.lblNewer));
                               EXPECT_FALSE(IsWindowEnabled(form.btnDownload->Handle()));
                               EXPECT_EQ(form.speDays->Value(), 30);
                               EXPECT_TRUE(IsWindowEnabled(form.speDays->Handle()));
                               TestSupport::SaveScreenshot(form.Handle(), L"TUpdatesForm-uptodate");
                               // Centred on its form.
                               const RECT o = owner->BoundsRect(), d = form.BoundsRect();
                               // One pixel of tolerance allows for the integer division when
                               // either width is odd.
                               EXPECT_NEAR((o.left + o.right) / 2, (d.left + d.right) / 2, 1);
                               EXPECT_NEAR((o.top + o.bottom) / 2, (d.top + d.bottom) / 2, 1);
                           }));
    // Closed unchanged: nothing stored.
    EXPECT_EQ(key.Get(L"Settings2")->Text().c_str(), std::wstring(L"-"));

    // From here Paths() covers just the second dialog, so its first entry proves that the beta
    // click asked the service again.
    stub.Mark();
    EXPECT_TRUE(WithDialog([&] { ShowUpdatesForm(owner, ixZivuvuru); },
                           [&](TUpdatesForm &form) {
                               Click(form.chkBeta); // not fetched yet: it rechecks
                               EXPECT_NE(form.chkAutoCheck->Caption().find(L"(At least 1 days)"), std::wstring::npos);
                               form.speDays->SetValue(1);
                               EXPECT_EQ(form.speDays->Value(), 1);
                               Click(form.chkBeta);
                               EXPECT_NE(form.chkAutoCheck->Caption().find(L"(At least 7 days)"), std::wstring::npos);
                               // Leaving beta raises the minimum from 1 to 7, and the value 1 set
                               // above is lifted with it. With beta back on, the 3 set below is
                               // allowed and is what gets stored.
                               EXPECT_EQ(form.speDays->Value(), 7);
                               Click(form.chkBeta);
                               form.speDays->SetValue(3);
                               Click(form.chkAutoCheck);
                               EXPECT_FALSE(IsWindowEnabled(form.speDays->Handle()));
                           }));
    EXPECT_EQ(Paths().front(), L"/info/versions/");
    // The beta box was clicked three times starting from off, so it ends on. The automatic check
    // was clicked once and ends off, which shows both in the variable and at index 10 of Settings.
    EXPECT_EQ(key.Get(L"Settings2")->Text().c_str(), std::wstring(L"1"));
    EXPECT_EQ(AutoCheckEvery, 3);
    EXPECT_EQ(AutoUpdateCheck, 0);
    EXPECT_EQ(key.Get(L"Settings")->Text().substr(10, 1), L"0");
}

TEST_F(UpdateCheck, DownloadOpensTheUpdateAddressInTheBrowser)
{
    TestSupport::UrlRecorder recorder;
    // Must hold before the click, because without the recorder the address would go to the real
    // browser.
    ASSERT_TRUE(recorder.Installed());
    ServiceStub::Script({{"/info/versions/", Offer}, {"/info/changes/zivuvuru/release/", Notes}});
    EXPECT_TRUE(WithDialog([&] { CheckForUpdates(owner, ixZivuvuru, false, false); },
                           [&](TUpdatesForm &form) { Click(form.btnDownload); }));
    ASSERT_TRUE(recorder.WaitFor(1));
    // Compares the start of the recorded address, so anything appended to the link is allowed.
    EXPECT_TRUE(Rtl::StartsText(XSettings::GetProgramUpdateLink(ixZivuvuru, false), recorder.Urls()[0]));
}

// ---------------------------------------------------------------------------------------------
// The automatic check

TEST_F(UpdateCheck, AFirstStartSwitchesTheCheckOnChecksOnTheWorkerAndShowsTheOfferOnTheMainThread)
{
    ServiceStub::Script({{"/info/versions/", Offer}, {"/info/changes/zivuvuru/release/", Notes}});
    key.SetString(L"Settings", L"10110011000011"); // automatic check off in the registry
    AutoUpdateCheck = 1;
    DWORD dialogThread = 0;
    const bool came = WithDialog(
        [&] {
            const ULONGLONG start = GetTickCount64();
            AutoCheckForUpdates(ixZivuvuru);
            // The call must return without waiting for the network; the requests belong to the
            // worker.
            EXPECT_LT(GetTickCount64() - start, 500u);
            EXPECT_TRUE(Updater::AutoCheckPending());
            // Switched on before the worker went.
            EXPECT_EQ(key.Get(L"Settings")->Text().substr(10, 1), L"1");
            // AutoCheckForUpdates returns at once, so unlike a user check it has no loop that
            // could bring up the dialog. This pump delivers the worker's hand-over, and the
            // dialog's own modal loop runs inside it.
            EXPECT_TRUE(PumpUntil([] { return !Updater::AutoCheckPending(); }, 15000));
        },
        [&](TUpdatesForm &form) {
            // Gives the thread that created the window, which must be the main thread and not the
            // worker.
            dialogThread = GetWindowThreadProcessId(form.Handle(), nullptr);
            EXPECT_EQ(form.lblNewestVersion->Caption(), L"4.2.0.1234");
        });
    EXPECT_TRUE(came);
    EXPECT_EQ(dialogThread, GetCurrentThreadId());
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"/info/versions/", L"/info/changes/zivuvuru/release/"}));
    EXPECT_EQ(key.Get(L"Zivuvuru", L"LastAutoUpdateVersion")->Text().c_str(), std::wstring(L"4.2.0.1234"));

    // Once per run.
    stub.Mark();
    AutoCheckForUpdates(ixZivuvuru);
    EXPECT_FALSE(Updater::AutoCheckPending());
    EXPECT_TRUE(Paths().empty());
}

TEST_F(UpdateCheck, ASecondStartThatDaySendsNothing)
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    FILETIME ft{};
    SystemTimeToFileTime(&local, &ft);
    // Turns the local time into a day number like the stored one: a FILETIME counts 100 ns steps,
    // 864000000000 to a day, and 109205 days lie between its start in 1601 and day 0, 30 December
    // 1899. The local time is not converted to UTC, so the day changes at local midnight.
    const double now =
        double((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 864000000000.0 -
        109205.0;
    SetLastUpdate(std::floor(now), L"");
    // The shortest interval, so nothing but today's date holds the check back.
    AutoCheckEvery = 1;
    AutoCheckForUpdates(ixZivuvuru);
    EXPECT_FALSE(Updater::AutoCheckPending());
    EXPECT_TRUE(Paths().empty());
}

TEST_F(UpdateCheck, AUserCheckDuringTheAutomaticOneWaitsForItThenRunsOneDialogAtATime)
{
    ServiceStub::Script({{"/info/versions/", R"({"delay_ms":1500,"body":"$zivuvuru_full_ver=\"4.2.0.1234\""})"},
                         {"/info/changes/zivuvuru/release/", Notes}});
    int dialogs = 0, atOnce = 0;
    Ui::TDelayedCall pending;
    // Unlike WithDialog this rearms every time, because two dialogs are expected. The ModalResult
    // test keeps one that is already closing from being counted twice.
    std::function<void()> closer = [&] {
        TUpdatesForm *form = UpdatesForm();
        if (form && form->Modal() && form->ModalResult() == Ui::mrNone)
        {
            ++dialogs;
            int shown = 0;
            EnumThreadWindows(GetCurrentThreadId(), CountShownDialogs, reinterpret_cast<LPARAM>(&shown));
            atOnce = std::max(atOnce, shown);
            form->Close();
        }
        pending.Start(30, closer);
    };
    pending.Start(30, closer);
    AutoCheckForUpdates(ixZivuvuru);
    ASSERT_TRUE(Updater::AutoCheckPending());
    // Returns after both checks are done. The delayed answer keeps the automatic one pending when
    // this starts, so its dialog appears first, while this call waits.
    CheckForUpdates(owner, ixZivuvuru, false, false);
    // The closer keeps rearming and refers to locals of this test, so it has to be stopped
    // explicitly.
    pending.Cancel();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(atOnce, 1);
    // The two full sequences one after the other show that the checks did not overlap or share an
    // answer.
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"/info/versions/", L"/info/changes/zivuvuru/release/",
                                                  L"/info/versions/", L"/info/changes/zivuvuru/release/"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(UpdateCheck, ShutdownDuringADelayedAnswerEndsWithinASecondAndDropsTheResult)
{
    ServiceStub::Script({{"/info/versions/", R"({"delay_ms":6000,"body":"$zivuvuru_full_ver=\"4.2.0.1234\""})"}});
    AutoCheckForUpdates(ixZivuvuru);
    ASSERT_TRUE(PumpUntil([&] { return !Paths().empty(); }, 10000));
    const ULONGLONG start = GetTickCount64();
    // Termination is announced before the check is stopped, as in a real shutdown; the time
    // measured covers both calls.
    BeginProgramTermination();
    StopUpdateCheck();
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_LT(elapsed, 1100u);
    // The condition never holds, so this simply pumps for 200 ms. A result still queued for the
    // main thread would get its chance to run here, which gives the expectations below their
    // meaning.
    PumpUntil([] { return false; }, 200);
    // The termination flags are global to the test process; left set, they would affect the tests
    // that run afterwards.
    IsProgramTerminated = false;
    Rtl::ResetShutdownForTests();
    EXPECT_EQ(UpdatesForm(), nullptr);
    EXPECT_EQ(Updater::NewestVersion(), L"");
    EXPECT_FALSE(Updater::AutoCheckPending());
}
