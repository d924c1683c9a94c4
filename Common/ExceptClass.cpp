#include "Common/ExceptClass.h"

#include "Common/Logger.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/StringList.h"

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
