#pragma once
// A message-only window of a test's own class: the stand-in for a peer's window or for ours.
#include <windows.h>

namespace TestSupport
{

// Registers className with proc (once; a second registration is harmless) and makes a message-only
// window of it. The caller destroys the window.
HWND CreateMessageWindow(const wchar_t *className, WNDPROC proc);

} // namespace TestSupport
