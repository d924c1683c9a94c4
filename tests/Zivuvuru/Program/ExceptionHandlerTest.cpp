/*
 * Exercises the global exception handler and the error report with a real log in a temporary
 * folder. In the fixture the logger runs without its thread, so the log is written when a test
 * asks for it, and a callback collects the messages that would otherwise open a dialog. The last
 * test stands apart: it starts the logger with its thread and real windows, because it checks what
 * a report says about the application's state during shutdown.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Common/Logger.h"
#include "Common/XSystem.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Service/GlobalErrorForm.h"
#include "Zivuvuru/Program/Main.h"
#include "tests/Support/TempDir.h"

namespace
{

// Wraps the message in the plain base exception, so that the handler has no special type to go by.
std::exception_ptr Raise(const std::wstring &message)
{
    return std::make_exception_ptr(Rtl::Exception(message));
}

class GlobalExceptionHandler : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The logger is process-wide, so leftovers of an earlier test are dropped before it is
        // pointed at this test's folder.
        LoggerTesting::Reset();
        LoggerTesting::StartWithoutThread(dir.Path());
        LogStarted = true;
        // Cleared so that a test can tell whether the handler set it.
        GlobalErrorHappened = false;
        SetGlobalExceptionHandler(&handler);
        SetGlobalErrorDialogProc([this](const std::wstring &message) { dialogs.push_back(message); });
    }
    void TearDown() override
    {
        // Both the callback and the handler belong to this fixture and must be unhooked before it
        // is destroyed.
        SetGlobalErrorDialogProc(nullptr);
        SetGlobalExceptionHandler(nullptr);
        LoggerTesting::Reset();
    }
    std::wstring Log()
    {
        // Nothing writes the log in the background here, so it is saved before the file is read.
        XLog::SaveAllLogs(false);
        Rtl::StringList lines;
        lines.LoadFromFile(dir.Path() + L"zivuvuru.log");
        return lines.Text();
    }

    TestSupport::TempDir dir;
    Zivuvuru::TExceptClassEx handler;
    std::vector<std::wstring> dialogs;
};

} // namespace

TEST_F(GlobalExceptionHandler, ShowsOneDialogAndLogsTheException)
{
    handler.GlobalException(nullptr, Raise(L"Boom"));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], L"Boom");
    EXPECT_TRUE(GlobalErrorHappened);
    EXPECT_NE(Log().find(L"GlobalException: Boom PARAMS: See error.log"), std::wstring::npos);
}

TEST_F(GlobalExceptionHandler, TheLatestErrorFileTakesNoControlCharacterOfTheMessage)
{
    handler.GlobalException(nullptr, Raise(L"Boom\r\n1:02:03 AM : Forged\x01"));
    // The second error must replace the first in the file, which is why Boom may not turn up
    // below.
    handler.GlobalException(nullptr, Raise(L"Bang\r\n1:02:03 AM : Forged\x01"));
    Rtl::StringList lines;
    ASSERT_TRUE(lines.LoadFromFile(dir.Path() + L"zivuvuru_global_error.log"));
    ASSERT_FALSE(lines.Empty());
    // One question mark stands for each control character: the carriage return and line feed
    // become two, the \x01 one. The forged time therefore stays inside the first line instead of
    // starting a line that looks like a real entry.
    EXPECT_TRUE(lines[0].ends_with(L": Bang??1:02:03 AM : Forged?")) << Rtl::ToUtf8(lines[0]);
    for (const auto &line : lines)
    {
        EXPECT_FALSE(line.starts_with(L"1:02:03")) << Rtl::ToUtf8(line);
        EXPECT_EQ(line.find(L"Boom"), std::wstring::npos) << "the file holds the latest error only";
    }
}

TEST_F(GlobalExceptionHandler, IgnoresFocusNoiseAndTheShellBrowserFolderError)
{
    // Neither type may reach the dialog, the error flag or the log.
    handler.GlobalException(nullptr, std::make_exception_ptr(Rtl::ECannotFocus()));
    handler.GlobalException(
        nullptr, std::make_exception_ptr(Rtl::EShellFolderIDList(L"Error in TShellBrowser.SetFolderIDList")));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(GlobalErrorHappened);
    EXPECT_EQ(Log().find(L"GlobalException"), std::wstring::npos);
}

TEST_F(GlobalExceptionHandler, TheTypeDecidesNotTheText)
{
    // Another error that happens to carry the same words is a real error.
    handler.GlobalException(nullptr, Raise(L"Cannot focus a disabled or invisible window"));
    handler.GlobalException(nullptr, Raise(L"Error in TShellBrowser.SetFolderIDList: 5"));
    // Any other invalid operation is one too.
    handler.GlobalException(nullptr,
                            std::make_exception_ptr(Rtl::EInvalidOperation(L"Cannot make a visible window modal")));
    // One dialog for each of the three calls: the texts match the ignored errors, but the types do
    // not.
    EXPECT_EQ(dialogs.size(), 3u);
    EXPECT_TRUE(GlobalErrorHappened);
}

TEST_F(GlobalExceptionHandler, AnExceptionWhileTheDialogIsUpIsRecordedButShowsNoSecondDialog)
{
    // Raises the second exception from inside the dialog callback, when the handler is still busy
    // with the first. The size check keeps the callback from raising without end if a second
    // dialog did come up.
    SetGlobalErrorDialogProc([this](const std::wstring &message) {
        dialogs.push_back(message);
        if (dialogs.size() == 1)
            handler.GlobalException(nullptr, Raise(L"Second"));
    });
    handler.GlobalException(nullptr, Raise(L"First"));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(Log().find(L"Second"), std::wstring::npos) << "the later exception is still logged";
}

TEST_F(GlobalExceptionHandler, WorkerThreadExceptionIsShownByTheMainThread)
{
    DWORD dialogThread = 0;
    SetGlobalErrorDialogProc([&](const std::wstring &message) {
        dialogs.push_back(message);
        dialogThread = GetCurrentThreadId();
    });
    bool done = false;
    std::thread worker([&] {
        handler.GlobalException(nullptr, Raise(L"From a worker"));
        done = true;
    });
    // The dialog has to run during this wait, as join() runs nothing on the main thread.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return done; }));
    worker.join();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogThread, GetCurrentThreadId());
}

TEST(ErrorReport, AReportWrittenDuringShutdownSaysTerminatedAndNamesTheActiveFormAndControl)
{
    TestSupport::TempDir dir;
    LoggerTesting::Reset();
    // This starts the logger's own thread, so the report appears some time after the error and has
    // to be waited for.
    StartLogger(dir.Path());
    InstallErrorReports();
    Ui::TApplication &app = Ui::Application();
    {
        Ui::TForm form(nullptr);
        form.SetName(L"frmReportTest");
        // The form owns the edit, so the plain pointer is good for as long as the form lives.
        auto *edit = Ui::Own<Ui::TEdit>(&form);
        edit->SetName(L"edtReportTest");
        edit->SetParent(&form);
        form.Show();
        form.BringToForeground();
        edit->SetFocus();
        // The report names the active form, so the test cannot go on until the form has become
        // active.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return app.ActiveForm() == &form; }, 2000));

        // The loop ends as shutdown ends it; the windows are still there while the program tidies up.
        PostQuitMessage(0);
        // PostQuitMessage only marks the queue; the application counts as terminated once its loop
        // has taken the quit message.
        while (!app.Terminated())
            app.HandleMessage();
        XLog::Error(L"ShutdownTest", L"Late error");
        // The logger's thread writes the report.
        const std::wstring errorLog = XLog::ErrorLogFileName();
        Rtl::StringList lines;
        EXPECT_TRUE(TestSupport::WaitUntil([&] {
            // Reloaded on each try, since the file may not exist or may lack the error at first.
            lines.LoadFromFile(errorLog);
            return lines.Text().find(L"Late error") != std::wstring::npos;
        }));
        const std::wstring report = lines.Text();
        // The line breaks on both sides make the whole line match, not just a part of a longer
        // one.
        EXPECT_NE(report.find(L"\r\nActive Form: frmReportTest\r\n"), std::wstring::npos) << Rtl::ToUtf8(report);
        EXPECT_NE(report.find(L"\r\nActive Control: edtReportTest\r\n"), std::wstring::npos);
        EXPECT_NE(report.find(L"\r\nTerminated: True\r\n"), std::wstring::npos);
    }
    // The application object is shared by the whole test process and would otherwise still count
    // as terminated in later tests.
    app.ResetTerminated();
    LoggerTesting::Reset();
    XSystem::SetApplicationStateSource(nullptr);
}
