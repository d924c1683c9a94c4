// The global error log and the real error dialog, shown modally on this thread and worked from inside
// its own loop, as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Timer.h"
#include "Service/GlobalErrorForm.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

namespace
{

// Wraps the message in the exception_ptr that SaveGlobalErrorState and HandleException take, so
// the tests need no try block.
std::exception_ptr Raise(const std::wstring &message)
{
    return std::make_exception_ptr(Rtl::Exception(message));
}

// Counts occurrences that do not overlap, because the search resumes behind each match: "aa" is
// found twice in "aaaa". The part must not be empty, or the position would never advance.
int CountOf(const std::wstring &text, const std::wstring &part)
{
    int n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::wstring::npos; at += part.size())
        ++n;
    return n;
}

// Carries the process to look for and the running count through the single LPARAM that EnumWindows
// passes on.
struct ShownDialogs
{
    DWORD Process = GetCurrentProcessId();
    int Count = 0;
};

BOOL CALLBACK CountShownDialog(HWND wnd, LPARAM param)
{
    auto *shown = reinterpret_cast<ShownDialogs *>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    // Another process may have a window of the same class, and this process keeps a hidden dialog
    // between errors. Neither counts as a dialog being shown.
    if (process == shown->Process && IsWindowVisible(wnd) && std::wstring(name) == L"TErrorMessageFormZNB3")
        ++shown->Count;
    // TRUE keeps the enumeration going; FALSE would end it at the first window.
    return TRUE;
}

int ShownErrorDialogs()
{
    ShownDialogs shown;
    // EnumWindows calls back before it returns, so a pointer to a local is good for the whole
    // count.
    EnumWindows(CountShownDialog, reinterpret_cast<LPARAM>(&shown));
    return shown.Count;
}

// A click as the user's: the button's own message, handled by the dialog's loop.
void Click(Ui::TButton *button)
{
    // Posted and not sent, so this returns at once and the click is handled after the calling
    // steps are done. The steps can therefore end with a click without the dialog closing while
    // they still use it.
    PostMessageW(button->Handle(), BM_CLICK, 0, 0);
}

// Replaces the actions behind the dialog with recorders, so that a test can compare which steps
// ran and in what order. EndProcess is only noted down, as otherwise the Restart and Terminate
// tests would end the test process itself.
class GlobalErrorDialog : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        CurrentProgramIndex = ixZivuvuru;
        // The actions are given by position: bug report, update check, program file, end of
        // process. The update entry is spelled from its arguments, so index 13 without recheck but
        // silent becomes "CheckForUpdates 13 silent".
        SetGlobalErrorActions({
            [this](Ui::TForm *form) {
                calls.push_back(L"SendBugReport");
                // Looks at the dialog at the moment the report starts, which cannot be checked
                // once everything is over.
                shownDuringReport = form && IsWindowVisible(form->Handle());
            },
            [this](Ui::TForm *, TProgramIndex index, bool recheck, bool silent) {
                calls.push_back(L"CheckForUpdates " + std::to_wstring(int(index)) + (recheck ? L" recheck" : L"") +
                                (silent ? L" silent" : L""));
            },
            [this] { return programFile; },
            [this] { calls.push_back(L"EndProcess"); },
        });
    }
    void TearDown() override
    {
        // The recorders capture this fixture, so they are removed before it is destroyed.
        SetGlobalErrorActions({});
        // Undoes the index set by the folder test, so that the next test does not start with it.
        CurrentProgramIndex = ixZivuvuru;
        log.Stop();
    }

    // Shows the dialog for message; inside runs in its loop once it shows, with the dialog.
    void ShowAndDo(const std::wstring &message, std::function<void(TErrorMessageFormZNB3 *)> inside)
    {
        bool ran = false;
        // Queued first, because ShowGlobalErrorDialog blocks until the dialog ends. Capturing
        // locals by reference works for the same reason: this function is still waiting while the
        // steps run.
        Ui::CallDelayed(20, [&] {
            ran = true;
            TErrorMessageFormZNB3 *form = GlobalErrorForm();
            // Without a visible dialog the steps would have nothing to click. The failure is
            // recorded, and a form that exists is given a result so that its modal loop can end
            // and the test does not hang.
            if (!form || !IsWindowVisible(form->Handle()))
            {
                ADD_FAILURE() << "the dialog does not show";
                if (form)
                    form->SetModalResult(Ui::mrCancel);
                return;
            }
            inside(form);
        });
        ShowGlobalErrorDialog(message);
        // Catches the case where the dialog call returned before the queued steps had their turn,
        // when none of their checks would have been made.
        EXPECT_TRUE(ran);
    }

    TestSupport::LogCapture log;
    std::vector<std::wstring> calls;
    // Starts as true so that a later false proves something: only a report action that ran and
    // found the dialog hidden can have set it.
    bool shownDuringReport = true;
    // Read when the action is called and not when it is installed, so a test may fill it in after
    // SetUp.
    std::wstring programFile;
};

} // namespace

TEST(GlobalErrorLog, TwoErrorsLeaveOnlyTheSecondWithItsDateLineAndFrames)
{
    TestSupport::LogCapture log;
    log.Start();
    SaveGlobalErrorState(Raise(L"First failure"));
    SaveGlobalErrorState(Raise(L"Second failure"));
    const std::wstring file = XLog::GetLogFolder() + L"zivuvuru_global_error.log";
    // The raw bytes are needed for the mark; the text is then loaded separately through
    // StringList, line by line.
    const std::string bytes = TestSupport::ReadBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE")) << "UTF-16 LE with its byte-order mark";
    Rtl::StringList lines;
    ASSERT_TRUE(lines.LoadFromFile(file));
    ASSERT_FALSE(lines.Empty());
    // "<date and time>: <message>", the date in the program's own format.
    const std::wstring first = lines[0];
    // Searches for the colon together with the message, as a time of day may contain colons of its
    // own. What stands before the match is the date and time.
    const size_t colon = first.find(L": Second failure");
    ASSERT_NE(colon, std::wstring::npos) << Rtl::ToUtf8(first);
    // The match must reach the end of the line, so nothing may follow the message there.
    EXPECT_EQ(first.size(), colon + std::wstring(L": Second failure").size());
    EXPECT_TRUE(iswdigit(first[0])) << Rtl::ToUtf8(first);
    for (size_t i = 0; i < lines.Count(); ++i)
        EXPECT_EQ(lines[i].find(L"First failure"), std::wstring::npos) << "the file holds the latest error only";
    // The frames follow, one function a line.
    ASSERT_GE(lines.Count(), 2u);
    // A line without a blank is taken as a bare function name, which tells a frame from a further
    // line of message text.
    EXPECT_EQ(lines[1].find(L' '), std::wstring::npos) << Rtl::ToUtf8(lines[1]);
    // The log, unlike the error file, keeps both errors.
    EXPECT_EQ(CountOf(log.Text(), L"Global error: "), 2);
    log.Stop();
}

TEST(GlobalErrorLog, AMissingLogFolderIsMadeFirst)
{
    TestSupport::TempDir dir;
    // Takes the logger out of whatever state earlier tests left it in before it is pointed at this
    // test's folder.
    LoggerTesting::Reset();
    const std::wstring folder = dir.Path() + L"Log\\";
    LoggerTesting::StartWithoutThread(folder);
    // Removed after the logger has been given the folder, so SaveGlobalErrorState is the one to
    // find it missing. RemoveDirectoryW takes only an empty folder, so nothing may be logged
    // before this line.
    RemoveDirectoryW(folder.c_str());
    SaveGlobalErrorState(Raise(L"Lost folder"));
    Rtl::StringList lines;
    EXPECT_TRUE(lines.LoadFromFile(folder + L"zivuvuru_global_error.log"));
    // Detaches the logger from the temporary folder before that folder's own clean-up.
    LoggerTesting::Reset();
}

TEST_F(GlobalErrorDialog, ShowsTheMessageWithItsOwnTaskbarButtonAndComesOnTopAfter300Ms)
{
    ShowAndDo(
        L"Access violation at address 0040A1B2 in module 'QuorvelleZivuvuru.exe'.", [&](TErrorMessageFormZNB3 *form) {
            HWND wnd = form->Handle();
            // The clock starts when the steps begin, which is already about 20 ms after they were
            // queued. That and the coarse ticks of the timer are why the 300 ms are tested below
            // as at least 250.
            const ULONGLONG shown = GetTickCount64();
            EXPECT_EQ(form->Caption(), L"An error occurred");
            EXPECT_EQ(form->Label1->Caption(),
                      L"Access violation at address 0040A1B2 in module 'QuorvelleZivuvuru.exe'.");
            // The application owns the form as a component, while the window itself has no owner
            // window, as checked further down.
            EXPECT_EQ(form->Owner(), &Ui::Application());
            EXPECT_TRUE(form->chkSendError->Checked());
            EXPECT_TRUE(form->chkCheckForUpdates->Checked());
            EXPECT_TRUE(form->chkCheckForUpdates->Visible());
            EXPECT_EQ(form->chkCheckForUpdates->Caption(), L"Chec&k for Updates...");
            EXPECT_EQ(form->chkSendError->Caption(), L"&Send this error via Internet");
            EXPECT_EQ(form->btnIgnore->Caption(), L"Ignore");
            EXPECT_EQ(form->btnRestart->Caption(), L"Restart");
            EXPECT_EQ(form->btnTerminate->Caption(), L"Terminate");
            // Its own taskbar button: an application window without owner.
            EXPECT_EQ(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW), WS_EX_APPWINDOW);
            EXPECT_EQ(GetWindow(wnd, GW_OWNER), nullptr);
            EXPECT_FALSE(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) << "not yet";
            // The wait takes place on the dialog's own thread and has to let its messages through,
            // since the change comes from a timer of that dialog.
            EXPECT_TRUE(TestSupport::WaitUntil(
                [&] { return (GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }, 3000));
            EXPECT_GE(GetTickCount64() - shown, 250u);
            // The timer switches itself off after its one turn, so the dialog is not brought to
            // the top again and again.
            EXPECT_FALSE(form->Timer1->Enabled()) << "once";
            TestSupport::SaveScreenshot(wnd, L"TErrorMessageFormZNB3");
            form->chkSendError->SetChecked(false);
            form->chkCheckForUpdates->SetChecked(false);
            Click(form->btnIgnore);
        });
    EXPECT_TRUE(calls.empty()) << "both boxes off: nothing but the dialog's end";
    ASSERT_NE(GlobalErrorForm(), nullptr) << "kept for the next error";
    EXPECT_FALSE(GlobalErrorDialogShowing());
    EXPECT_NE(log.Text().find(L"Error Message form PARAMS: Open"), std::wstring::npos) << Rtl::ToUtf8(log.Text());
    EXPECT_NE(log.Text().find(L"Error Message form PARAMS: Click Ignore"), std::wstring::npos);

    // The next error shows the same dialog, its report box checked again and its timer started anew.
    TErrorMessageFormZNB3 *kept = GlobalErrorForm();
    // The first showing left both boxes off and the timer stopped. This one tells apart what is
    // set up anew for each error from what is kept.
    ShowAndDo(L"Second", [&](TErrorMessageFormZNB3 *form) {
        EXPECT_EQ(form, kept);
        EXPECT_EQ(form->Label1->Caption(), L"Second");
        EXPECT_TRUE(form->chkSendError->Checked());
        EXPECT_FALSE(form->chkCheckForUpdates->Checked()) << "the user's choice stays";
        EXPECT_TRUE(form->Timer1->Enabled());
        form->chkSendError->SetChecked(false);
        Click(form->btnIgnore);
    });
    EXPECT_TRUE(calls.empty());
}

TEST_F(GlobalErrorDialog, IgnoreWithBothBoxesHidesTheDialogThenSendsTheReportThenChecksQuietly)
{
    ShowAndDo(L"Boom", [&](TErrorMessageFormZNB3 *form) {
        // Set explicitly, because the dialog outlives a showing and keeps this box as it was last
        // left, even by an earlier test. The report box needs no such step, as each showing checks
        // it again.
        form->chkCheckForUpdates->SetChecked(true);
        Click(form->btnIgnore);
    });
    // The whole list is compared, so the order counts, and a repeated step or an end of process
    // would fail too.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"SendBugReport", L"CheckForUpdates 13 silent"}));
    EXPECT_FALSE(shownDuringReport) << "the error dialog is hidden before the report's dialog comes";
    EXPECT_FALSE(GlobalErrorDialogShowing());
}

TEST_F(GlobalErrorDialog, RestartStartsTheProgramWithRestartThenEndsTheProcess)
{
    TestSupport::TempDir dir;
    // The program's stand-in writes what it was started with.
    programFile = dir.File(L"restart.cmd");
    // %* stands for the arguments, and %~dp0 is the script's own folder with its backslash, so the
    // result lands beside the script whatever the current directory is. Started with /restart, it
    // writes the line "args=/restart".
    TestSupport::WriteBytes(programFile, "@echo args=%*> \"%~dp0args.txt\"\r\n");
    ShowAndDo(L"Boom", [&](TErrorMessageFormZNB3 *form) {
        form->chkSendError->SetChecked(false);
        form->chkCheckForUpdates->SetChecked(true);
        Click(form->btnRestart);
    });
    // Starting the program is not among the recorded calls; the file that the script writes proves
    // it. The list shows that the end of the process comes last and that no report was sent with
    // its box off.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"CheckForUpdates 13 silent", L"EndProcess"}));
    std::string args;
    // The script runs in a process of its own, and its file can exist before the line is complete.
    // Waiting for the line end avoids reading half of it.
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] { return (args = TestSupport::ReadBytes(dir.File(L"args.txt"))).find('\n') != std::string::npos; }, 10000));
    EXPECT_EQ(Rtl::Trim(Rtl::FromUtf8(args)), L"args=/restart");
    EXPECT_NE(log.Text().find(L"Error Message form PARAMS: Click restart"), std::wstring::npos);
}

TEST_F(GlobalErrorDialog, TerminateRunsTheChosenStepsThenEndsTheProcess)
{
    ShowAndDo(L"Boom", [&](TErrorMessageFormZNB3 *form) {
        // The report box stays as the showing set it, checked, so one step is chosen and the other
        // is not.
        form->chkCheckForUpdates->SetChecked(false);
        Click(form->btnTerminate);
    });
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"SendBugReport", L"EndProcess"}));
    EXPECT_NE(log.Text().find(L"Error Message form PARAMS: Click Terminate"), std::wstring::npos);
}

TEST_F(GlobalErrorDialog, AnExceptionStormWhileItShowsGivesOneDialog)
{
    // Each exception is first saved to the error file and then reported, which is where a dialog
    // may open. HandleException below sets this going for the first error.
    Ui::Application().OnException = [](const void *, const std::exception_ptr &e) {
        SaveGlobalErrorState(e);
        ReportGlobalError(Rtl::ExceptionMessage(e), L"error.log");
    };
    int thrown = 0;
    int shownDuringStorm = 0;
    // Queued directly and not through ShowAndDo, since here the dialog has to come from the
    // exception handler and not from a direct call.
    Ui::CallDelayed(20, [&] {
        TErrorMessageFormZNB3 *form = GlobalErrorForm();
        ASSERT_NE(form, nullptr);
        // Exceptions of the dialog's own loop, and workers' exceptions handed to the main thread.
        for (int i = 0; i < 20; ++i)
        {
            // The loop counter is captured by value because the call runs after the loop has moved
            // on. The total is captured by reference, and the test waits for all 20 throws before
            // it lets the dialog go.
            Ui::CallDelayed(1, [&thrown, i] {
                ++thrown;
                throw Rtl::Exception(L"Storm " + std::to_wstring(i));
            });
            ReportGlobalError(L"Handed over " + std::to_wstring(i), L"error.log");
        }
        // The throwing calls are due on this same thread, so they get their turn only while this
        // wait handles messages. Each throw ends in the handler above, with the first dialog still
        // open.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return thrown == 20; }));
        shownDuringStorm = ShownErrorDialogs();
        form->chkSendError->SetChecked(false);
        form->chkCheckForUpdates->SetChecked(false);
        Click(form->btnIgnore);
    });
    // Returns only after the dialog has been ignored, so the storm is over when the checks below
    // run.
    Ui::Application().HandleException(nullptr, Raise(L"First"));
    Ui::Application().OnException = nullptr;
    EXPECT_EQ(thrown, 20);
    EXPECT_EQ(shownDuringStorm, 1);
    const std::wstring text = log.Text();
    // 41 errors in all, the first one, 20 thrown and 20 handed over, open a single dialog.
    EXPECT_EQ(CountOf(text, L"Error Message form PARAMS: Open"), 1);
    EXPECT_EQ(CountOf(text, L"GlobalException: Handed over"), 20) << "each one is still logged";
    EXPECT_EQ(ShownErrorDialogs(), 0);
}

TEST_F(GlobalErrorDialog, QuorvelleFolderShowsItWithoutOwnerOrUpdateBoxAndFreesItAfterwards)
{
    CurrentProgramIndex = ixFolder;
    HWND wnd = nullptr;
    ShowAndDo(L"Folder boom", [&](TErrorMessageFormZNB3 *form) {
        // Kept outside the steps, because the form is gone afterwards and only its handle can
        // still be asked about.
        wnd = form->Handle();
        EXPECT_EQ(form->Owner(), nullptr);
        EXPECT_EQ(GetWindow(wnd, GW_OWNER), nullptr);
        EXPECT_FALSE(form->chkCheckForUpdates->Visible());
        EXPECT_FALSE(IsWindowVisible(form->chkCheckForUpdates->Handle()));
        EXPECT_TRUE(form->chkSendError->Checked());
        Click(form->btnIgnore);
    });
    EXPECT_EQ(calls, std::vector<std::wstring>{L"SendBugReport"}) << "no update check in QuorvelleFolder";
    // With the other program index the form is kept for the next error; with this one it must be
    // destroyed after each showing.
    EXPECT_EQ(GlobalErrorForm(), nullptr);
    EXPECT_FALSE(IsWindow(wnd));
    // A second error gets a dialog of its own.
    ShowAndDo(L"Again", [&](TErrorMessageFormZNB3 *form) {
        EXPECT_FALSE(form->chkCheckForUpdates->Visible());
        Click(form->btnIgnore);
    });
    EXPECT_EQ(GlobalErrorForm(), nullptr);
}

TEST_F(GlobalErrorDialog, ALongMessageMakesItTallerButNeverTallerThanItsLimit)
{
    // The height for a one-word message is the measure that both long messages have to exceed.
    int shortHeight = 0;
    ShowAndDo(L"Short", [&](TErrorMessageFormZNB3 *form) {
        shortHeight = form->Height();
        form->chkSendError->SetChecked(false);
        form->chkCheckForUpdates->SetChecked(false);
        Click(form->btnIgnore);
    });
    std::wstring longer;
    for (int i = 0; i < 6; ++i)
        longer += L"Cannot open the file \"C:\\Users\\someone\\Documents\\Quorvelle files\\Workspace_" +
                  std::to_wstring(i) + L".ini\" because another process holds it. ";
    // 400 sentences make about 15,500 characters, far more than the six above, so this message
    // tests the upper limit and the other one ordinary growth.
    std::wstring endless;
    for (int i = 0; i < 400; ++i)
        endless += L"Line " + std::to_wstring(i) + L" of a message that never ends. ";
    for (const std::wstring &message : {longer, endless})
        ShowAndDo(message, [&](TErrorMessageFormZNB3 *form) {
            EXPECT_GT(form->Height(), shortHeight);
            // Both messages are held to the same bounds, so the growth shown by the line above has
            // to stop here however long the text is.
            EXPECT_LE(form->Height(), 971);
            EXPECT_LE(form->Width(), 1280);
            // The message sits between the header and the lines below it, the buttons inside the form.
            EXPECT_GE(form->Label1->Top(), form->lblHeader->Top() + form->lblHeader->Height());
            EXPECT_LE(form->Label1->Top() + form->Label1->Height(), form->lblSorry->Top());
            EXPECT_LE(form->btnIgnore->Top() + form->btnIgnore->Height(), form->ClientHeight());
            if (message == longer)
                TestSupport::SaveScreenshot(form->Handle(), L"TErrorMessageFormZNB3-long");
            form->chkSendError->SetChecked(false);
            form->chkCheckForUpdates->SetChecked(false);
            Click(form->btnIgnore);
        });
    EXPECT_TRUE(calls.empty());
}
