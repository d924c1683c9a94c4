#pragma once
// The catcher of unhandled exceptions: those that reach the application's exception routing on
// the main thread, those that end a worker thread, and structured exceptions nobody handles. It
// writes a report to the program's error log and then calls the program's own handler; both
// through hooks, since the logger and the handler live above this layer.
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

namespace Dbg
{

struct CatcherHooks
{
    // Writes one report (several lines) to the program's error log. Null: the debugger output.
    std::function<void(const std::wstring &report)> WriteErrorLog;
    // The call stack for a report: of the faulting context, or of the current thread when the
    // context is null. Null: reports carry no stack.
    std::function<std::wstring(const CONTEXT *context)> CallStack;
    // The program's own handler, called after every report.
    std::function<void(const void *sender)> OtherDestination;
    // Passes a worker thread's exception on (to the program's global handler, which hands it to
    // the main thread).
    std::function<void(const std::exception_ptr &e)> ThreadException;
};

// Installs the hooks and the process-wide filter of structured exceptions and of exceptions that
// would end the program.
void InstallExceptionCatcher(CatcherHooks hooks);
void UninstallExceptionCatcher();
bool ExceptionCatcherInstalled();

// An exception that reached the application's exception routing (main thread).
void CatchMainThreadException(const void *sender, const std::exception_ptr &e);
// An exception that left a worker thread's work; call from the thread's boundary.
void CatchThreadException(const std::exception_ptr &e);
// The unhandled-exception filter: reports and lets the system go on (the process ends).
LONG WINAPI CatchStructuredException(EXCEPTION_POINTERS *info);

// The text of one report.
std::wstring FormatExceptionReport(const std::wstring &origin, const std::wstring &className,
                                   const std::wstring &message, const std::wstring &callStack);
// "access violation", "stack overflow", ... for a structured exception code.
std::wstring StructuredExceptionName(DWORD code);

} // namespace Dbg
