#pragma once
// The global exception handler: the abstract face through which the logger and worker threads reach the
// program's handler, and the one handler both programs install, told apart by what they give it.
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <string>

#include "Platform/Runtime/WindowMessage.h"

class TExceptClassEx
{
  public:
    virtual ~TExceptClassEx() = default;
    // Sender identifies the caller (the logger passes its marker); it may be null.
    virtual void GlobalException(const void *sender, const std::exception_ptr &e) = 0;
    virtual void HandleMessage(Rtl::WindowMessage &message) = 0;
    virtual void OtherDestination(const void *sender) = 0;
};

// What an exception that comes while the error dialog shows leaves behind.
enum class TWhileErrorShows
{
    // Nothing: the saved error state keeps describing the error the dialog shows.
    Dropped,
    // Its error state and log line; only a second dialog is spared.
    Recorded,
};

// What makes a program's handler its own.
struct TGlobalExceptionTraits
{
    // The error log the dialog names ("See error.log").
    std::wstring ErrorLogName;
    // The message window's procedure: HandleMessage runs it for MessageWindowHandle.
    WNDPROC WindowProc = nullptr;
    TWhileErrorShows WhileErrorShows = TWhileErrorShows::Dropped;
    // Errors the user learns nothing from: neither recorded nor shown (empty: none).
    std::function<bool(const std::exception_ptr &)> IsNoise;
    // Until the log has started an exception is only logged, naming this file (empty: it shows).
    std::wstring EarlyErrorLogName;
    // The error report's side, which lives above this layer: keeping the error's state for the report,
    // and the error dialog (message, the log it names). Either may be empty.
    std::function<void(const std::exception_ptr &)> SaveErrorState;
    std::function<void(const std::wstring &, const std::wstring &)> ShowError;
};

// Records the error and shows the error dialog, one at a time and only on the main thread (a worker's
// exception travels there through the logger); the message window's messages pass through it.
class TGlobalExceptionHandler : public TExceptClassEx
{
  public:
    explicit TGlobalExceptionHandler(TGlobalExceptionTraits traits);
    void GlobalException(const void *sender, const std::exception_ptr &e) override;
    void HandleMessage(Rtl::WindowMessage &message) override;
    void OtherDestination(const void *sender) override;

  private:
    TGlobalExceptionTraits traits_;
    // Read by worker threads too.
    std::atomic<bool> showing_ = false;
};

// Catches what no handler caught (crashes included): the report goes to the program's error log with
// the call stack, a worker thread's exception to the installed global handler, the rest to handler.
void InstallDebugHandler(TExceptClassEx &handler);

// Gives every error report the system report and the application's state; the main routine calls it
// before anything can fail.
void InstallErrorReports();
// Makes handler the program's global exception handler: the logger's and worker threads' way to it,
// the application's exception event and the catcher of what nothing caught (InstallDebugHandler).
void InstallGlobalExceptionHandler(TExceptClassEx &handler);
// Undoes InstallGlobalExceptionHandler, before the handler is freed.
void UninstallGlobalExceptionHandler();
