/*
 * Records an unhandled exception and tells the user about it. Saving and showing are separate
 * steps: SaveGlobalErrorState writes the error with its call stack to the log and to a file of its
 * own, while ReportGlobalError notes the message and opens the dialog. The flag and the
 * replaceable dialog procedure are plain shared state without a lock, so they rely on use from one
 * thread.
 */
#include "Common/GlobalErrorForm.h"

#include <windows.h>

#include "Common/Logger.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"

namespace
{

bool showing = false;
std::function<void(const std::wstring &)> dialogProc;

std::wstring GlobalErrorLogName()
{
    // "...\zivuvuru.log" -> "...\zivuvuru_global_error.log"
    std::wstring main = XLog::MainLogFileName();
    // Cuts the four characters of ".log". Without a log folder the main name is empty and the
    // result would be a bare relative name, so SaveGlobalErrorState returns before it asks for
    // one.
    if (main.size() > 4)
        main.resize(main.size() - 4);
    return main + L"_global_error.log";
}

} // namespace

void SaveGlobalErrorState(const std::exception_ptr &e)
{
    try
    {
        std::wstring message = Rtl::ExceptionMessage(e);
        Dbg::CallStack stack = Dbg::CaptureCallStack(1);
        std::wstring stackText;
        for (const auto &f : stack.frames)
            stackText += (stackText.empty() ? L"" : L"; ") + f;
        XLog::Error(L"SaveGlobalErrorState", L"Global error: " + message, stackText, GetLastError());
        if (XLog::GetLogFolder().empty())
            return;
        Rtl::StringList lines;
        lines.Add(Rtl::DateTimeToStr(Rtl::Now()) + L": " + Rtl::ExceptionClassName(e) + L": " + message);
        for (const auto &f : stack.frames)
            lines.Add(f);
        // The message may carry another process's text (a path, a peer's request).
        XLog::ReplaceControlCharacters(lines);
        // The file holds the latest error only.
        std::wstring file = GlobalErrorLogName();
        DeleteFileW(file.c_str());
        if (!lines.SaveToFile(file, Rtl::TextEncoding::Utf16))
            XLog::Error(L"SaveGlobalErrorState", L"SaveToFile failed", file, GetLastError());
        // False saves what is queued and keeps the logger running; true would close it for good.
        XLog::SaveAllLogs(false);
    }
    catch (const std::exception &x)
    {
        XLog::Error(L"SaveGlobalErrorState", L"Common error: " + Rtl::FromUtf8(x.what()));
    }
}

void ShowGlobalErrorDialog(const std::wstring &message)
{
    showing = true;
    try
    {
        if (dialogProc)
            dialogProc(message);
        else
            Ui::Application().ShowMessageBox(message, Ui::Application().Title(), MB_OK | MB_ICONERROR);
    }
    catch (...)
    {
        // Cleared on failure too: if it stayed set, ReportGlobalError would skip every later
        // dialog.
        showing = false;
        throw;
    }
    showing = false;
}

bool GlobalErrorDialogShowing()
{
    return showing;
}

void SetGlobalErrorDialogProc(std::function<void(const std::wstring &)> proc)
{
    dialogProc = std::move(proc);
}

void ReportGlobalError(const std::wstring &message, const std::wstring &errorLogName)
{
    try
    {
        XLog::Info(L"GlobalException: " + message, L"See " + errorLogName);
        // Saved before the dialog, which blocks until the user answers it.
        XLog::SaveAllLogs(false);
        // An exception raised while the dialog is open is logged above but opens no second one.
        if (GlobalErrorDialogShowing())
            return;
        try
        {
            ShowGlobalErrorDialog(message);
        }
        catch (...)
        {
            XLog::Error(L"GlobalException", L"ShowModal fail", {}, GetLastError());
        }
    }
    catch (...)
    {
        XLog::Error(L"GlobalException", L"Common error", Rtl::ExceptionMessage(std::current_exception()),
                    GetLastError());
    }
}
