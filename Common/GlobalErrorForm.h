#pragma once
// The global error state and dialog: what the program's global exception handler saves and shows
// for an exception nobody handled.
#include <exception>
#include <functional>
#include <string>

// Logs the exception with its call stack and appends it to the program's global error log
// ("<prefix>_global_error.log" in the log folder).
void SaveGlobalErrorState(const std::exception_ptr &e);

// Shows the error dialog for the message, modally. A plain message box with the application title
// until the full dialog (bug report, restart, end) exists.
void ShowGlobalErrorDialog(const std::wstring &message);
// True while the dialog is visible or shown modally.
bool GlobalErrorDialogShowing();
// What a program's global exception handler does on the main thread: notes the message (pointing at
// the program's error log), writes the logs out and shows the dialog unless it shows already. Never
// throws.
void ReportGlobalError(const std::wstring &message, const std::wstring &errorLogName);

// Replaces how the dialog is shown (tests; a headless run must never block on a dialog).
void SetGlobalErrorDialogProc(std::function<void(const std::wstring &message)> proc);
