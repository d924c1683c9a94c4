// The bug-report dialog, real forms: the archive built on a worker while the dialog answers, what
// "Send" asks and uploads to the service stand-in, what a failed upload shows, the stored e-mail
// address, cancelling a build, and the buttons that use the archive.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Paths.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Memo.h"
#include "Service/BugReportForm.h"
#include "Service/BugReportFormDesc.h"
#include "tests/Service/InternetTestSupport.h"
#include "tests/Support/ModalDialog.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/SystemDialog.h"
#include "tests/Support/TempDir.h"

using TestSupport::Json;
using TestSupport::ServiceStub;

namespace
{

// SetUp makes this the application title, and the tests that expect a message box have their
// DialogAnswerer look for it, so the two must stay equal or such a box is never answered.
constexpr const wchar_t *Title = L"Quorvelle Zivuvuru";
// The 22-byte archive of no files.
const std::string EmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

std::string Narrow(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

// The expected beginning is the first argument and the text the second. A text shorter than the
// prefix gives false and does not throw, because compare cuts its range at the end of the text.
bool StartsWith(const std::wstring &prefix, const std::wstring &s)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The archive builder in place of the real one: it writes a small archive into a folder of the test,
// notes on which thread and with what it ran, and can hold a build until it is cancelled.
class FakeArchive : public TBugReportServices
{
  public:
    // The report text and the archive meet in this folder: BackupSystem looks here for
    // bug-report.txt, and the tests look here again to see that the text was removed.
    std::wstring DataFolder() override
    {
        return dir.Path();
    }
    // Runs on the form's worker while the test reads the counters from the main thread. A build
    // notes its start, optionally waits on hold, writes the archive unless it was cancelled, and
    // counts itself as ended even when it goes on to throw.
    bool BackupSystem(bool registry) override
    {
        if (Rtl::IsMainThread())
            ++onMainThread;
        // The value returned by the increment itself is tested, so of two builds that start
        // together one is sure to see 2 and count the overlap.
        if (++running > 1)
            ++overlapping;
        {
            // The flag and the text are added under one lock, so entry i of both vectors belongs
            // to the same build. A missing text file is noted as an empty string, which keeps the
            // indexes in step.
            std::lock_guard<std::mutex> lock(mutex);
            registryFlags.push_back(registry);
            const std::wstring text = dir.File(L"bug-report.txt");
            textsSeen.push_back(TestSupport::FileExists(text) ? TestSupport::ReadBytes(text) : std::string());
        }
        // Each build starts uncancelled; without this reset the cancel of an earlier build would
        // make a later one give up as well.
        cancelled = false;
        const ULONGLONG end = GetTickCount64() + 10000;
        // With hold set, a cancel ends the wait unless deaf is set too; a deaf build goes on until
        // hold is dropped. The limit of 10 seconds keeps a failed test from leaving the worker
        // waiting for good.
        while (hold && !(cancelled && !deaf) && GetTickCount64() < end)
            Sleep(5);
        // Read once, so that the written archive and the returned result agree. A deaf build that
        // was cancelled still ends here as stopped: it writes nothing and returns false.
        const bool stopped = cancelled;
        bool result = false;
        if (!stopped)
        {
            TestSupport::WriteBytes(dir.File(L"bug-report.zip"), EmptyZip);
            result = true;
        }
        // running falls before builds rises, so a test that sees the new count of ended builds
        // doesn't find that build still counted as running.
        --running;
        ++builds;
        // Only a build without registry exports raises, which is the one "Send" starts; the build
        // made on opening succeeds. The throw comes after the counters were updated, so waits on
        // them still end.
        if (raise && !registry)
            throw Rtl::Exception(L"the build broke");
        return result;
    }
    std::wstring ArchivePath() override
    {
        return dir.File(L"bug-report.zip");
    }
    // Sets the flag and returns at once. The build notices it at its next 5 ms step, so the caller
    // has to wait for the end by other means.
    void CancelBackupSystem() override
    {
        ++cancels;
        cancelled = true;
    }
    // Starts nothing. File and parameters are joined with a bar so that one string comparison
    // checks both.
    void Launch(const std::wstring &file, const std::wstring &parameters) override
    {
        launched.push_back(file + L"|" + parameters);
    }
    void OpenFileLocation(const std::wstring &path) override
    {
        opened.push_back(path);
    }

    TestSupport::TempDir dir;
    // Guards registryFlags and textsSeen, which a build extends on its own thread. The counters
    // and switches are atomics and need no lock.
    std::mutex mutex;
    std::vector<bool> registryFlags;
    std::vector<std::string> textsSeen;
    // Builds that ended, whether they succeeded, were cancelled or threw. Show waits for this to
    // be above 0, so a test that shows the dialog repeatedly sets it back to 0 to wait for the new
    // build.
    std::atomic<int> builds{0};
    std::atomic<int> running{0};
    // Builds that began while another was running. It is never lowered, so a single overlap stays
    // visible until the end of the test.
    std::atomic<int> overlapping{0};
    std::atomic<int> onMainThread{0};
    std::atomic<int> cancels{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> hold{false};
    std::atomic<bool> raise{false};
    // The build goes on after it was told to stop.
    std::atomic<bool> deaf{false};
    std::vector<std::wstring> launched;
    std::vector<std::wstring> opened;
};

// The text of each message box this thread shows, read when the box becomes active (the answerer
// presses its button afterwards).
class MessageBoxTexts
{
  public:
    // The hook is limited to the calling thread, so the object must be made on the thread that
    // shows the boxes. The hook procedure is static and finds its object through current, which
    // allows one live object at a time.
    MessageBoxTexts()
    {
        current = this;
        hook_ = SetWindowsHookExW(WH_CBT, &MessageBoxTexts::Hook, nullptr, GetCurrentThreadId());
    }
    ~MessageBoxTexts()
    {
        UnhookWindowsHookEx(hook_);
        current = nullptr;
    }
    std::vector<std::wstring> texts;
    // One entry for each entry of texts, at the same index: 1 when the box shows an icon, 0 when
    // it doesn't. It doesn't tell which icon it is.
    std::vector<UINT> icons;

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && current)
        {
            HWND box = reinterpret_cast<HWND>(wParam);
            wchar_t cls[32] = {};
            GetClassNameW(box, cls, 32);
            // This is the window class of the system's own dialogs, message boxes among them. The
            // program's forms have class names of their own, such as Tbugform_send, and are passed
            // over.
            if (std::wstring(cls) == L"#32770")
            {
                wchar_t text[1024] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 1024);
                current->texts.push_back(text);
                // A box with an icon shows it in a static of the icon kind.
                UINT icon = 0;
                // The kind of a static is a value in the low style bits, not a single flag, so it
                // is masked out and compared. An icon static without an image answers STM_GETICON
                // with null and doesn't count.
                for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                        SendMessageW(child, STM_GETICON, 0, 0))
                        icon = 1;
                current->icons.push_back(icon);
            }
        }
        // The result must be handed on: for an activation, a nonzero return from a CBT hook would
        // stop the window from becoming active.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline MessageBoxTexts *current = nullptr;
    HHOOK hook_;
};

// Runs the message loop until cond holds or timeoutMs passed.
bool PumpUntil(const std::function<bool()> &cond, unsigned timeoutMs = 10000)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    // The condition is tested before the clock, so one that already holds gives true without
    // handling a message, and the timeout is reported only after a last failed test.
    while (!cond())
    {
        if (GetTickCount64() >= end)
            return false;
        // The dialog lives on this thread, so its timers, posted messages and repaints move on
        // only while the loop handles messages. The short sleep leaves the processor to the
        // worker.
        Ui::Application().ProcessMessages();
        Sleep(5);
    }
    return true;
}

// SendMessage returns only after the click was handled. If the handler opens another modal dialog,
// this call stays inside it until that dialog closes, so whatever must act there has to be
// scheduled beforehand.
void Click(Ui::TControl *button)
{
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
}

// Asks the window itself, not the control's property, so it shows what the user would meet.
bool Enabled(Ui::TControl *control)
{
    return IsWindowEnabled(control->Handle()) != FALSE;
}

// True only when the parents are visible as well, so a control inside a hidden group counts as not
// shown.
bool ShownOnScreen(Ui::TControl *control)
{
    return IsWindowVisible(control->Handle()) != FALSE;
}

// Gives each test a fresh FakeArchive, while the form reached through BugReportForm() outlives
// single showings. Whatever a test leaves in that form, such as a description, a handler or a
// running build, has to be cleaned up before the next one.
class BugReportDialog : public TestSupport::InternetTest
{
  protected:
    void SetUp() override
    {
        TestSupport::InternetTest::SetUp();
        // A skip or a fatal failure in the base class returns here normally, so it has to be asked
        // for; otherwise the rest would be set up on a base that isn't ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        errors.clear();
        // Exceptions that reach the application are gathered here and make TearDown fail the test,
        // so an error inside a handler can't pass unnoticed.
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
        oldTitle = Ui::Application().Title();
        Ui::Application().SetTitle(Title);
        SettingsLoaded = true;
        // The fixture keeps its own reference beside the one it hands over, so that tests can set
        // the switches and read the records while the form uses the object.
        fake = std::make_shared<FakeArchive>();
        SetBugReportServices(fake);
        manual = false;
    }
    void TearDown() override
    {
        if (Tbugform_send *form = BugReportForm())
        {
            // The worker must be done before the fake is withdrawn below. The wait gives up after
            // PumpUntil's default 10 seconds.
            PumpUntil([form] { return !form->Busy(); });
            form->memDescription->Clear();
        }
        SetBugReportServices(nullptr);
        manual = false;
        // Messages still queued are handled while OnException is in place, so a late error is
        // still recorded. The handler captures this and must be gone before the fixture is
        // destroyed.
        Ui::Application().ProcessMessages();
        Ui::Application().SetTitle(oldTitle);
        Ui::Application().OnException = nullptr;
        EXPECT_TRUE(errors.empty()) << Narrow(errors.empty() ? L"" : errors[0]);
        TestSupport::InternetTest::TearDown();
    }

    // Shows the dialog and runs steps inside it once the first build ended; a dialog the steps left
    // open is cancelled.
    bool Show(const std::function<void(Tbugform_send &)> &steps, Ui::TForm *owner = nullptr)
    {
        return TestSupport::RunInsideModalLoop(
            BugReportForm,
            [&](Tbugform_send &form) {
                // An ASSERT leaves only this lambda: when the build doesn't end in time, the steps
                // are left out and the close callback still ends the dialog.
                ASSERT_TRUE(PumpUntil([&] { return fake->builds > 0 && !form.Busy(); }));
                steps(form);
            },
            [](Tbugform_send &form) { form.Close(); }, [&] { return SendBugReport(owner, manual); });
    }
    // Presses "Send" and waits until the worker ended and the dialog took the result.
    static void Send(Tbugform_send &form)
    {
        // The click returns while the worker may still be building or uploading, hence the wait
        // for both Busy and Sending to end. A timeout isn't reported here; it shows in what the
        // test expects afterwards.
        Click(form.SpTBXButton1);
        PumpUntil([&] { return !form.Busy() && !form.Sending(); });
        Ui::Application().ProcessMessages();
    }
    std::vector<Json> Uploads() const
    {
        return stub.Requests(L"service");
    }
    // Keeps the order in which the parts arrived, so comparing with a list checks the order too,
    // not just which parts there are.
    static std::vector<std::wstring> Names(const Json &request)
    {
        std::vector<std::wstring> names;
        for (const Json &part : request[L"upload"][L"parts"].items)
            names.push_back(part[L"name"].text);
        return names;
    }
    // Returns the first part of that name as a reference into request, so the request must outlive
    // it. For a missing name it returns a static empty value, which makes the comparison fail
    // instead of leaving a dangling reference.
    static const Json &Part(const Json &request, const std::wstring &name)
    {
        for (const Json &part : request[L"upload"][L"parts"].items)
            if (part[L"name"].text == name)
                return part;
        static const Json none;
        return none;
    }

    std::shared_ptr<FakeArchive> fake;
    std::vector<std::wstring> errors;
    std::wstring oldTitle;
    // What Show passes as SendBugReport's manual.
    bool manual = false;
};

} // namespace

// Calls RunInsideModalLoop directly because Show would wait for the first build to end, and this
// test has to look at the dialog while that build is still running.
TEST_F(BugReportDialog, OpensWithItsControlsBuildsOnAWorkerAndItsButtonsUseTheArchive)
{
    UserEmail = L"stored@example.com";
    Ui::TForm owner(nullptr);
    owner.SetBounds(100, 80, 900, 700);
    owner.Show();
    // Set before the dialog opens, so the first build can't finish before the checks of the busy
    // state. They have to be done within the 10 seconds for which BackupSystem holds.
    fake->hold = true;
    const bool sent = TestSupport::RunInsideModalLoop(
        BugReportForm,
        [&](Tbugform_send &form) {
            wchar_t cls[64] = {};
            GetClassNameW(form.Handle(), cls, 64);
            EXPECT_EQ(std::wstring(cls), L"Tbugform_send");
            EXPECT_EQ(form.Caption(), L"Sending a bug report");
            const DWORD style = GetWindowLongW(form.Handle(), GWL_STYLE);
            EXPECT_TRUE(style & WS_SYSMENU);
            EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
            // The dialog is centred on its owner. A form 500 wide over this owner would start at
            // 100 + (900 - 500) / 2 = 300.
            EXPECT_EQ(form.Left(), 100 + (900 - form.Width()) / 2);
            EXPECT_EQ(form.Top(), 80 + (700 - form.Height()) / 2);
            const std::pair<Ui::TControl *, std::wstring> captions[] = {
                {form.gbReports, L" Operation reports "},
                {form.lblReports, L"This data will greatly assist us in fixing the bug. It contains reports for "
                                  L"errors and the operation of the program. No personal information is sent."},
                {form.chkReports, L"&Add operation reports (advisable)"},
                {form.btnView, L"&View contents"},
                {form.gbDescription, L" Error description "},
                {form.lblDescription, L"&Describe the operation sequence that results in the error (advisable):"},
                {form.gbNotify, L" Bug fix notification "},
                {form.lblNotify,
                 L"&To receive a reply about the fixed bug, please specify your email address (optional):"},
                {form.gbProblems, L" If there are problems sending "},
                {form.lblProblems, L"If there are problems sending the report, please send it manually."},
                {form.SpTBXButton3, L"Copy the e-mail address"},
                {form.btnOpenFolder, L"Open the folder containing the report"},
                {form.btnProxy, L"Proxy options"},
                {form.SpTBXButton1, L"Send"},
                {form.btnCancel, L"Cancel"},
            };
            // The texts are read back from the windows, so they include the ampersands that mark
            // access keys. The buffer takes 255 characters; a longer caption would be cut and fail
            // the comparison.
            for (const auto &[control, caption] : captions)
            {
                wchar_t text[256] = {};
                GetWindowTextW(control->Handle(), text, 256);
                EXPECT_EQ(std::wstring(text), caption);
            }
            EXPECT_TRUE(form.lblProblems->Font().Style() & Ui::fsBold);
            EXPECT_EQ(form.lblProblems->Font().Color(), Ui::clRed);
            EXPECT_TRUE(GetWindowLongW(form.memDescription->Handle(), GWL_STYLE) & WS_VSCROLL);
            // The layout: the notification group sits where the hidden problems group ends, and the
            // description group reaches down to it.
            EXPECT_FALSE(ShownOnScreen(form.gbProblems));
            EXPECT_EQ(form.gbNotify->Top() + form.gbNotify->Height(),
                      form.gbProblems->Top() + form.gbProblems->Height());
            EXPECT_EQ(form.gbDescription->Top() + form.gbDescription->Height(), form.gbNotify->Top());
            // The space below the box stays at the design height less 138, however tall the group
            // has become, so all the added height goes to the box itself.
            EXPECT_EQ(form.gbDescription->Height() - form.memDescription->Top() - form.memDescription->Height(),
                      form.DesignDescriptionHeight - 40 - 98)
                << "the description box grows with its group";
            EXPECT_EQ(form.edtEmail->Text(), L"stored@example.com");
            EXPECT_TRUE(form.chkReports->Checked());
            EXPECT_FALSE(ShownOnScreen(form.pbSend));

            // While the first build runs: it runs on a worker, the dialog answers, and the buttons that
            // need the archive wait.
            ASSERT_TRUE(PumpUntil([&] { return fake->running == 1; }));
            EXPECT_TRUE(form.Busy());
            EXPECT_FALSE(Enabled(form.SpTBXButton1));
            EXPECT_FALSE(Enabled(form.btnView));
            EXPECT_FALSE(Enabled(form.btnOpenFolder));
            TestSupport::SaveScreenshot(form.Handle(), L"Tbugform_send");
            // The held state has been checked and pictured, so the build may now end; the buttons
            // are expected to come back once the form is no longer busy.
            fake->hold = false;
            ASSERT_TRUE(PumpUntil([&] { return !form.Busy(); }));
            EXPECT_TRUE(Enabled(form.SpTBXButton1));
            EXPECT_TRUE(Enabled(form.btnView));
            EXPECT_EQ(fake->onMainThread, 0);
            // A single entry of true: opening the dialog made one build, and it included the
            // registry exports.
            EXPECT_EQ(fake->registryFlags, std::vector<bool>{true});
            EXPECT_EQ(form.Archive(), fake->dir.File(L"bug-report.zip"));

            Click(form.btnView);
            Click(form.btnOpenFolder);
            // The archive path is passed in quotes so that a folder name with blanks stays one
            // parameter. The expected string puts the program name right after GetWindowsPath(),
            // so that path has to end with a separator.
            EXPECT_EQ(fake->launched,
                      std::vector<std::wstring>{XFile::GetWindowsPath() + L"explorer.exe|\"" + form.Archive() + L"\""});
            EXPECT_EQ(fake->opened, std::vector<std::wstring>{form.Archive()});
            // Puts a different text there first, so an address left over from earlier can't make
            // the check pass.
            Ui::SetClipboardText(L"something else");
            Click(form.SpTBXButton3);
            EXPECT_EQ(Ui::ClipboardText(), BugReportEmailAddress);
        },
        [](Tbugform_send &form) { form.Close(); }, [&] { return SendBugReport(&owner, false); });
    EXPECT_FALSE(sent);
    EXPECT_EQ(fake->overlapping, 0);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(BugReportDialog, SendAsksForWhatIsMissingAndUploadsWhatItHas)
{
    // The rows follow two rules. The description is asked for only when the user requested the
    // report and the box holds nothing but blanks or line breaks; the report is refused when there
    // are neither reports nor a description after that. In the sixth row he is asked, answers with
    // nothing and has no reports ticked, so both apply.
    struct Case
    {
        const char *what;
        bool manual;
        std::wstring description;
        bool reports;
        // What the user types when asked for a description (nullptr: he is not asked).
        const wchar_t *typed;
        bool refused; // the message that asks for a report or a description
        std::wstring sentDescription;
    } cases[] = {
        {"after an error, reports only", false, L"", true, nullptr, false, L""},
        {"after an error, nothing", false, L"", false, nullptr, true, L""},
        {"after an error, a description only", false, L"It broke.", false, nullptr, false, L"It broke."},
        {"asked by the user, reports only: he is asked", true, L"", true, L"I clicked twice.", false,
         L"I clicked twice."},
        {"asked by the user, blanks only: he is asked", true, L"  \r\n ", true, L"Typed when asked.", false,
         L"Typed when asked."},
        {"asked by the user, nothing and no answer", true, L"", false, L"", true, L""},
        {"asked by the user, a description and reports", true, L"Line one\r\nLine two", true, nullptr, false,
         L"Line one\r\nLine two"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Uploads are expected one per case, so counting starts anew here; the same goes for the
        // counters and records reset below.
        stub.Mark();
        fake->builds = 0;
        {
            // The inner block releases the mutex before Show, because the build that Show waits
            // for takes the same one.
            std::lock_guard<std::mutex> lock(fake->mutex);
            fake->registryFlags.clear();
            fake->textsSeen.clear();
        }
        manual = c.manual;
        // A message box would block Send until somebody presses its button. This answers it, while
        // boxes records the text and the icon.
        TestSupport::DialogAnswerer answer(Title, L"OK");
        MessageBoxTexts boxes;
        bool asked = false;
        std::wstring askCaption;
        const bool sent = Show([&](Tbugform_send &form) {
            // Box and check mark are set in each case, since the same form serves all showings and
            // would keep the values of the case before.
            form.memDescription->SetCaption(c.description);
            form.chkReports->SetChecked(c.reports);
            // Scheduled before Send, whose click doesn't return while the description dialog is
            // open; the call then runs inside that dialog's own loop. When nobody is asked it
            // finds no modal dialog and leaves asked false.
            Ui::CallDelayed(30, [&] {
                Tbugreport_description *ask = form.DescriptionForm();
                if (!ask || !ask->Modal())
                    return;
                asked = true;
                askCaption = ask->Caption();
                // An answer typed in an earlier case must not come back as a suggestion.
                EXPECT_TRUE(ask->memDescription->Text().empty());
                // A null typed value means that no question was expected. Empty text is used then,
                // so the dialog still closes and the wrong question is reported by the comparison
                // of asked below.
                ask->memDescription->SetCaption(c.typed ? c.typed : L"");
                Click(ask->btnOk);
            });
            Send(form);
            if (c.refused)
            {
                EXPECT_TRUE(form.Modal()) << "the dialog stays";
            }
        });
        EXPECT_EQ(asked, c.typed != nullptr);
        if (asked)
        {
            EXPECT_EQ(askCaption, L"Error description");
        }
        EXPECT_EQ(sent, !c.refused);
        if (c.refused)
        {
            EXPECT_EQ(boxes.texts,
                      std::vector<std::wstring>{L"You should either send a operations report or describe the error."});
            EXPECT_EQ(boxes.icons, std::vector<UINT>{1});
            EXPECT_EQ(answer.Count(), 1);
            EXPECT_TRUE(Uploads().empty());
            continue;
        }
        EXPECT_TRUE(boxes.texts.empty());
        const auto uploads = Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        const Json &request = uploads[0];
        // The report part is there only when reports were ticked. No sender part is expected, as
        // the e-mail box is empty.
        EXPECT_EQ(Names(request), c.reports ? (std::vector<std::wstring>{L"report", L"subject", L"body"})
                                            : (std::vector<std::wstring>{L"subject", L"body"}));
        EXPECT_EQ(Part(request, L"subject")[L"text"].text, L"Quorvelle Zivuvuru bug report");
        if (c.reports)
        {
            // The part carries the bare file name without the folder, and its size is that of the
            // archive the fake wrote: 4 + 18 = 22 bytes.
            EXPECT_EQ(Part(request, L"report")[L"filename"].text, L"bug-report.zip");
            EXPECT_EQ(Part(request, L"report")[L"size"].Int(), static_cast<long long>(EmptyZip.size()));
            // The second build ran without registry exports, with the report text in the folder.
            std::lock_guard<std::mutex> lock(fake->mutex);
            EXPECT_EQ(fake->registryFlags, (std::vector<bool>{true, false}));
            ASSERT_EQ(fake->textsSeen.size(), 2u);
            // The file begins with the UTF-16 little-endian byte order mark. It is skipped below,
            // and the other bytes are taken in pairs as wchar_t: 10 bytes would give (10 - 2) / 2
            // = 4 characters.
            EXPECT_EQ(fake->textsSeen[1].substr(0, 2), "\xFF\xFE");
            const std::wstring text(reinterpret_cast<const wchar_t *>(fake->textsSeen[1].data() + 2),
                                    (fake->textsSeen[1].size() - 2) / 2);
            // The first line is the empty e-mail box and the second is blank. With the two-line
            // description the text starts with two line ends, "Line one", "Line two" and a blank
            // line; without a description it starts with three line ends.
            EXPECT_TRUE(StartsWith(
                L"\r\n\r\n" + (c.sentDescription.empty() ? L"" : c.sentDescription + L"\r\n") + L"\r\n", text))
                << Narrow(text.substr(0, 80));
        }
        // Holds with and without reports: the text file doesn't stay behind in the data folder
        // after a successful send.
        EXPECT_FALSE(TestSupport::FileExists(fake->dir.File(L"bug-report.txt")));
        // The body: the e-mail box (empty here), an empty line, the description, an empty line and
        // the system report.
        const Json &body = Part(request, L"body");
        // The byte order mark is part of the body as its first character, so it belongs to the
        // expected start here, unlike in the file text above.
        const std::wstring head =
            L"\ufeff\r\n\r\n" + (c.sentDescription.empty() ? L"" : c.sentDescription + L"\r\n") + L"\r\n";
        EXPECT_TRUE(StartsWith(head, body[L"text"].text)) << Narrow(body[L"text"].text.substr(0, 80));
        Tbugform_send *form = BugReportForm();
        // The form can still be read after the dialog closed. The maximum must be above 0, or the
        // next check would also hold for a bar that was never used.
        EXPECT_GT(form->ProgressMax(), 0);
        EXPECT_EQ(form->ProgressPosition(), form->ProgressMax());
    }
}

// Whether the user asked for the report comes with each showing: a report he asked for leaves
// nothing behind that makes the next one, after an error, ask him for a description.
TEST_F(BugReportDialog, AReportTheUserAskedForLeavesTheNextOneAfterAnErrorAsItIs)
{
    manual = true;
    EXPECT_FALSE(Show([&](Tbugform_send &form) { EXPECT_TRUE(form.Manual()); }));
    manual = false;
    bool asked = false;
    // The line looked for below must come from the second showing, not from the first.
    RestartLog();
    const bool sent = Show([&](Tbugform_send &form) {
        EXPECT_FALSE(form.Manual());
        // No question is expected. Should one appear, it is answered, so that the test fails on
        // asked instead of hanging in the open dialog.
        Ui::CallDelayed(30, [&] {
            Tbugreport_description *ask = form.DescriptionForm();
            if (!ask || !ask->Modal())
                return;
            asked = true;
            Click(ask->btnOk);
        });
        Send(form);
    });
    EXPECT_TRUE(sent);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(log.Contains(L"Not manual bug"));
    EXPECT_EQ(Uploads().size(), 1u);
}

TEST_F(BugReportDialog, AFailedUploadShowsTheManualWayAndTheDialogStays)
{
    struct Case
    {
        const char *what;
        const char *answer;
    } cases[] = {
        {"the service answers 500", R"({"status":500,"body":"broken"})"},
        {"the service closes the connection early", R"({"close":true})"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ServiceStub::Script({{"/sent-bug-report/", c.answer}});
        stub.Mark();
        TestSupport::DialogAnswerer answer(Title, L"OK");
        MessageBoxTexts boxes;
        const bool sent = Show([&](Tbugform_send &form) {
            form.memDescription->SetCaption(L"It fails.");
            // The places before sending, compared afterwards with those the groups take once the
            // problems group appears.
            const RECT description = form.gbDescription->BoundsRect();
            const RECT notify = form.gbNotify->BoundsRect();
            // The group stays for later showings once it came.
            const bool cameBefore = ShownOnScreen(form.gbProblems);
            Send(form);
            EXPECT_TRUE(form.Modal()) << "the dialog stays";
            EXPECT_EQ(form.ModalResult(), Ui::mrNone);
            EXPECT_TRUE(ShownOnScreen(form.gbProblems));
            EXPECT_FALSE(ShownOnScreen(form.pbSend));
            EXPECT_TRUE(Enabled(form.SpTBXButton1));
            EXPECT_TRUE(Enabled(form.btnOpenFolder));
            // The positions go back to the design values exactly, not merely by the height of the
            // group that appeared.
            EXPECT_EQ(form.gbNotify->Top(), form.DesignNotifyTop);
            EXPECT_EQ(form.gbDescription->Height(), form.DesignDescriptionHeight);
            // Only the first showing of the problems group moves anything. In a later case the
            // layout already has its design sizes, and a strict "smaller than before" would fail.
            if (!cameBefore)
            {
                EXPECT_LT(form.gbDescription->Height(), description.bottom - description.top);
                EXPECT_LT(form.gbNotify->Top(), notify.top);
            }
            // Each group has its own place: none covers another.
            Ui::TControl *groups[] = {form.gbReports, form.gbDescription, form.gbNotify, form.gbProblems};
            // Each bottom edge is compared with the next top edge, from the first pair to the
            // third; groups that touch are allowed.
            for (size_t i = 1; i < 4; ++i)
                EXPECT_LE(groups[i - 1]->Top() + groups[i - 1]->Height(), groups[i]->Top()) << i;
            EXPECT_LE(form.gbProblems->Top() + form.gbProblems->Height(), form.SpTBXButton1->Top());
            TestSupport::SaveScreenshot(form.Handle(), L"Tbugform_send_problems");
        });
        EXPECT_FALSE(sent);
        // The failed attempt counts as one request, so this also shows that the form doesn't try
        // again by itself.
        EXPECT_EQ(Uploads().size(), 1u);
        EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"Sorry, it was not possible to send a bug report "
                                                         L"automatically.\r\nYou can send it manually."});
        EXPECT_EQ(boxes.icons, std::vector<UINT>{1});
        EXPECT_EQ(answer.Count(), 1);
        EXPECT_FALSE(TestSupport::FileExists(fake->dir.File(L"bug-report.txt")));
    }
}

TEST_F(BugReportDialog, AnEmptyEmailBoxKeepsTheStoredAddressAndATypedOneIsStored)
{
    struct Case
    {
        const char *what;
        std::wstring typed;
        std::wstring stored;
        std::wstring from; // the sender part's text, empty: no such part
    } cases[] = {
        {"empty box", L"", L"old@example.com", L""},
        {"typed with blanks", L" new@example.com ", L" new@example.com ", L"new%40example.com"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        stub.Mark();
        UserEmail = L"old@example.com";
        // Stores the old address first, so that the later look at the stored value shows whether
        // sending kept or replaced it.
        XSettings::SaveSettings();
        const bool sent = Show([&](Tbugform_send &form) {
            EXPECT_EQ(form.edtEmail->Text(), L"old@example.com");
            TestSupport::AskedBoxes::Type(form.edtEmail, c.typed);
            Send(form);
        });
        EXPECT_TRUE(sent);
        EXPECT_EQ(UserEmail, c.stored);
        EXPECT_EQ(key.Stored(L"UserEmail"), c.stored);
        const auto uploads = Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        if (c.from.empty())
        {
            EXPECT_EQ(Names(uploads[0]), (std::vector<std::wstring>{L"report", L"subject", L"body"}));
        }
        else
        {
            // The blanks are dropped and the sign between name and host is percent-encoded for the
            // sender part, whereas the stored address and the report text keep the blanks as
            // typed.
            EXPECT_EQ(Part(uploads[0], L"from")[L"text"].text, c.from);
            // The report text has the box as typed.
            EXPECT_TRUE(StartsWith(L"\ufeff" + c.typed + L"\r\n\r\n", Part(uploads[0], L"body")[L"text"].text));
        }
    }
}

TEST_F(BugReportDialog, SendPressedTwiceUploadsOnce)
{
    // The delay keeps the upload going while the two queued clicks are handled.
    ServiceStub::Script({{"/sent-bug-report/", R"({"delay_ms":300})"}});
    const bool sent = Show([&](Tbugform_send &form) {
        form.memDescription->SetCaption(L"Twice.");
        // Posted clicks wait in the queue, while the click sent after them is handled first. They
        // therefore arrive when sending has already begun, and must neither build nor upload
        // again.
        PostMessageW(form.SpTBXButton1->Handle(), BM_CLICK, 0, 0);
        PostMessageW(form.SpTBXButton1->Handle(), BM_CLICK, 0, 0);
        Click(form.SpTBXButton1);
        PumpUntil([&] { return form.ModalResult() == Ui::mrOk; });
    });
    EXPECT_TRUE(sent);
    EXPECT_EQ(Uploads().size(), 1u);
    // One build from opening the dialog and one from the click that counted.
    EXPECT_EQ(fake->builds, 2);
    EXPECT_EQ(fake->overlapping, 0);
}

TEST_F(BugReportDialog, CancelOrEscapeDuringABuildStopsItAndClosesOnceItEnded)
{
    struct Case
    {
        const char *what;
        bool escape;
    } cases[] = {{"Cancel", false}, {"Esc", true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        fake->builds = 0;
        fake->cancels = 0;
        fake->hold = true;
        ULONGLONG pressed = 0;
        int runningAtClose = -1;
        const bool sent = TestSupport::RunInsideModalLoop(
            BugReportForm,
            [&](Tbugform_send &form) {
                // The cancel has to meet a build in progress, so it waits until one has started.
                ASSERT_TRUE(PumpUntil([&] { return fake->running == 1; }));
                // Notes how many builds run at the moment the dialog hides. The start value of -1
                // would remain if it never did, so 0 proves both the hiding and its order.
                form.OnHide = [&](Ui::TComponent *) { runningAtClose = fake->running; };
                pressed = GetTickCount64();
                if (c.escape)
                {
                    // The focus goes into the multi-line box first, to show that Esc closes the
                    // dialog from there too. The key is posted so that it passes through the
                    // message loop as a pressed key does.
                    form.SetActiveControl(form.memDescription);
                    PostMessageW(form.memDescription->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
                    PostMessageW(form.memDescription->Handle(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
                }
                else
                    Click(form.btnCancel);
            },
            [](Tbugform_send &) {}, [&] { return SendBugReport(nullptr, false); });
        const ULONGLONG took = GetTickCount64() - pressed;
        EXPECT_FALSE(sent);
        EXPECT_EQ(fake->cancels, 1);
        EXPECT_EQ(runningAtClose, 0) << "closed only after the build ended";
        // Staying below two seconds shows that the dialog closed because the build ended, not
        // because it gave up waiting, which the test with a deaf build puts at about two seconds.
        EXPECT_LE(took, 2000u);
        EXPECT_FALSE(BugReportForm()->Busy());
        // The handler refers to a variable of this loop pass, and the form lives on, so it must be
        // removed before the variable goes.
        BugReportForm()->OnHide = nullptr;
    }
    fake->hold = false;
    // The next showing builds afresh.
    fake->builds = 0;
    EXPECT_FALSE(Show([&](Tbugform_send &form) { EXPECT_TRUE(Enabled(form.SpTBXButton1)); }));
    EXPECT_EQ(fake->overlapping, 0);
}

TEST_F(BugReportDialog, ADescriptionThatLooksLikeTheFormatArrivesWhole)
{
    const std::wstring description = L"-----------------------------47972514120\r\n"
                                     L"Content-Disposition: form-data; name=\"subject\"\r\n"
                                     L"--qz0123456789abcdef0123456789abcdef--\r\n"
                                     L"\u00e4\u0402 done";
    const bool sent = Show([&](Tbugform_send &form) {
        form.memDescription->SetCaption(description);
        form.chkReports->SetChecked(false);
        Send(form);
    });
    EXPECT_TRUE(sent);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // The description holds a line that looks like the header of a second "subject" part. Two
    // names show that it stayed text and didn't become a part of its own.
    EXPECT_EQ(Names(uploads[0]), (std::vector<std::wstring>{L"subject", L"body"}));
    EXPECT_TRUE(uploads[0][L"upload"][L"defects"].items.empty());
    EXPECT_TRUE(StartsWith(L"\ufeff\r\n\r\n" + description + L"\r\n\r\n", Part(uploads[0], L"body")[L"text"].text));
}

TEST_F(BugReportDialog, TheReportTextGoesAlsoWhenTheBuildRaises)
{
    fake->raise = true;
    const bool sent = Show([&](Tbugform_send &form) {
        form.memDescription->SetCaption(L"Raised.");
        Send(form);
    });
    // A build that throws doesn't stop the sending, and the text file is removed on that path too.
    EXPECT_TRUE(sent);
    EXPECT_FALSE(TestSupport::FileExists(fake->dir.File(L"bug-report.txt")));
    std::lock_guard<std::mutex> lock(fake->mutex);
    ASSERT_EQ(fake->textsSeen.size(), 2u);
    EXPECT_FALSE(fake->textsSeen[1].empty()) << "the report text was there during the build";
    // The archive of the first build goes.
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(Names(uploads[0]), (std::vector<std::wstring>{L"report", L"subject", L"body"}));
}

TEST_F(BugReportDialog, TheDescriptionDialogAsksOverTheSendDialog)
{
    manual = true;
    bool seen = false;
    Show([&](Tbugform_send &form) {
        Ui::CallDelayed(30, [&] {
            Tbugreport_description *ask = form.DescriptionForm();
            // A failed ASSERT leaves only the delayed call; seen then stays false and the last
            // check of the test reports it.
            ASSERT_NE(ask, nullptr);
            ASSERT_TRUE(ask->Modal());
            seen = true;
            wchar_t cls[64] = {};
            GetClassNameW(ask->Handle(), cls, 64);
            EXPECT_EQ(std::wstring(cls), L"Tbugreport_description");
            EXPECT_EQ(ask->lblCause->Caption(),
                      L"Error cause cannot be determined. Please describe the actions that led to the error.");
            EXPECT_EQ(ask->btnOk->Caption(), L"OK");
            EXPECT_TRUE(GetWindowLongW(ask->memDescription->Handle(), GWL_STYLE) & WS_VSCROLL);
            EXPECT_EQ(ask->Left(), form.Left() + (form.Width() - ask->Width()) / 2);
            EXPECT_EQ(ask->Top(), form.Top() + (form.Height() - ask->Height()) / 2);
            // An owned window stays above its owner, so the question can't slip behind the send
            // dialog.
            EXPECT_EQ(GetWindow(ask->Handle(), GW_OWNER), form.Handle());
            ask->memDescription->SetCaption(L"What I did.");
            TestSupport::SaveScreenshot(ask->Handle(), L"Tbugreport_description");
            Click(ask->btnOk);
        });
        // Without reports, the text typed in the question is all there is to send.
        form.chkReports->SetChecked(false);
        Send(form);
    });
    EXPECT_TRUE(seen);
}

TEST_F(BugReportDialog, ABuildThatDoesNotStopLetsTheDialogGoAfterTwoSecondsAndTheNextWaitsForIt)
{
    fake->hold = true;
    fake->deaf = true;
    ULONGLONG pressed = 0;
    EXPECT_FALSE(TestSupport::RunInsideModalLoop(
        BugReportForm,
        [&](Tbugform_send &form) {
            ASSERT_TRUE(PumpUntil([&] { return fake->running == 1; }));
            pressed = GetTickCount64();
            Click(form.btnCancel);
        },
        [](Tbugform_send &) {}, [&] { return SendBugReport(nullptr, false); }));
    const ULONGLONG took = GetTickCount64() - pressed;
    // The lower limit lies a little under two seconds to allow for the coarse tick count, the
    // upper one leaves room for a busy machine.
    EXPECT_GE(took, 1900u);
    EXPECT_LE(took, 3000u);
    EXPECT_EQ(fake->running, 1) << "the build still runs";

    // Shown again at once: its build starts only after the old one ended.
    fake->builds = 0;
    EXPECT_FALSE(TestSupport::RunInsideModalLoop(
        BugReportForm,
        [&](Tbugform_send &form) {
            // Leaves the new showing 300 ms in which it could wrongly start its build. The count
            // of running builds must stay at 1, the old one; a second build beside it would make
            // it 2.
            const ULONGLONG until = GetTickCount64() + 300;
            PumpUntil([&] { return GetTickCount64() >= until; });
            EXPECT_EQ(fake->running, 1);
            EXPECT_FALSE(Enabled(form.SpTBXButton1));
            fake->hold = false;
            // The old build still has to end and be counted, then the new one, so 2 means that
            // both are over. With hold dropped the new build doesn't wait, even though deaf is
            // still set.
            ASSERT_TRUE(PumpUntil([&] { return fake->builds == 2 && !form.Busy(); }));
            EXPECT_TRUE(Enabled(form.SpTBXButton1));
        },
        [](Tbugform_send &form) { form.Close(); }, [&] { return SendBugReport(nullptr, false); }));
    EXPECT_EQ(fake->overlapping, 0);
    std::lock_guard<std::mutex> lock(fake->mutex);
    // Both builds came from opening the dialog, so both had the registry exports; nothing was sent
    // in between.
    EXPECT_EQ(fake->registryFlags, (std::vector<bool>{true, true}));
}
