/*
 * Decides what becomes of an exception that reached the top: dropped, recorded, passed to the main
 * thread or shown in a dialog. InstallGlobalExceptionHandler connects the logger, the catcher of
 * unhandled exceptions and the application's event to one handler, and all three lead to
 * GlobalException. The handler is held by reference, so it must outlive these connections until
 * UninstallGlobalExceptionHandler cuts them.
 */
#include "Common/ExceptClass.h"

#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/XSystem.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"

TGlobalExceptionHandler::TGlobalExceptionHandler(TGlobalExceptionTraits traits) : traits_(std::move(traits))
{
}

void TGlobalExceptionHandler::GlobalException(const void *sender, const std::exception_ptr &e)
{
    if (showing_ && traits_.WhileErrorShows == TWhileErrorShows::Dropped)
        return;
    // Tested before anything is recorded, so noise does not even set GlobalErrorHappened.
    if (traits_.IsNoise && traits_.IsNoise(e))
        return;
    const std::wstring message = Rtl::ExceptionMessage(e);
    GlobalErrorHappened = true;
    if (sender != LoggerMarker())
    {
        if (traits_.SaveErrorState)
            traits_.SaveErrorState(e);
        // Happens once: LogStarted is set here, so the next exception goes on to the dialog.
        if (!traits_.EarlyErrorLogName.empty() && !LogStarted)
        {
            XLog::Error(L"GlobalException", message, L"See " + traits_.EarlyErrorLogName, GetLastError());
            LogStarted = true;
            return;
        }
    }
    // Reached with a dialog open only under Recorded: the error state is saved by now and just the
    // second dialog is left out.
    if (showing_)
        return;
    if (!Rtl::IsMainThread())
    {
        // An exception that came from the logger is not handed back to it; off the main thread it
        // ends here.
        if (sender != LoggerMarker())
            XLog::SynchronizeGlobalException(sender, e);
        return;
    }
    // Set before the dialog opens, so an exception raised while it shows meets the checks above.
    // It must be cleared on a throw as well, or no later error would ever be shown.
    showing_ = true;
    LogStarted = true;
    try
    {
        if (traits_.ShowError)
            traits_.ShowError(message, traits_.ErrorLogName);
    }
    catch (...)
    {
        showing_ = false;
        throw;
    }
    showing_ = false;
}

void TGlobalExceptionHandler::HandleMessage(Rtl::WindowMessage &message)
{
    try
    {
        message.Result = traits_.WindowProc(MessageWindowHandle, message.Msg, message.WParam, message.LParam);
    }
    catch (...)
    {
        // The exception is stopped here instead of leaving through the window procedure; Result
        // then keeps the value it came with.
        Ui::Application().HandleException(&Ui::Application(), std::current_exception());
    }
}

void TGlobalExceptionHandler::OtherDestination(const void *)
{
}

void InstallDebugHandler(TExceptClassEx &handler)
{
    Dbg::CatcherHooks hooks;
    hooks.WriteErrorLog = [](const std::wstring &report) {
        Rtl::StringList lines;
        lines.SetText(report);
        XLog::SaveLogToFileExt(XLog::ErrorLogFileName(), lines, false);
    };
    hooks.CallStack = [](const CONTEXT *) {
        Dbg::CallStack stack = Dbg::CaptureCallStack(2);
        std::wstring text;
        for (const auto &f : stack.frames)
            text += f + L"\r\n";
        return text;
    };
    hooks.OtherDestination = [&handler](const void *sender) { handler.OtherDestination(sender); };
    // A worker's exception may arrive while start-up or shutdown frees the handler: it goes through
    // the logger's hook, whose clearing waits for the calls in it.
    hooks.ThreadException = [](const std::exception_ptr &e) { CallGlobalExceptionHandler(nullptr, e); };
    Dbg::InstallExceptionCatcher(std::move(hooks));
}

void InstallErrorReports()
{
    // The application object is made here, on the main thread, before any report asks it.
    Ui::Application();
    XSystem::SetApplicationStateSource([] {
        Ui::TApplication::ReportState state = Ui::Application().ReportedState();
        return XSystem::ApplicationState{std::move(state.ActiveForm), std::move(state.ActiveControl), state.Terminated};
    });
    SetErrorReportBody([] { return XSystem::GetSystemInfo(true); });
}

void InstallGlobalExceptionHandler(TExceptClassEx &handler)
{
    // The logger's hook is set first, since the catcher's ThreadException goes through it.
    SetGlobalExceptionHandler(&handler);
    InstallDebugHandler(handler);
    Ui::Application().OnException = [&handler](const void *sender, const std::exception_ptr &e) {
        handler.GlobalException(sender, e);
    };
}

void UninstallGlobalExceptionHandler()
{
    // The catcher goes before the logger's hook it relies on.
    Dbg::UninstallExceptionCatcher();
    Ui::Application().OnException = nullptr;
    SetGlobalExceptionHandler(nullptr);
}
