#pragma once
// The abstract global exception handler. Each program derives its own and installs one instance
// with the logger (SetGlobalExceptionHandler), through which worker threads reach it.
#include <exception>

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

// Catches what no handler caught (crashes included): the report goes to the program's error log with
// the call stack, a worker thread's exception to the installed global handler, the rest to handler.
void InstallDebugHandler(TExceptClassEx &handler);
