#pragma once
// The main program's core: start-up and the single-instance rule, the hidden message window that
// receives every command of the registered message, the global exception handler and shutdown.
#include <windows.h>

#include <string>

#include "Common/ExceptClass.h"

// The message window's procedure: the dispatch of the registered message and shutdown on WM_DESTROY.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Reads (trimmed) and deletes the atom of the current message; true when a text came.
bool GetParam(LPARAM lParam, std::wstring &param);
// Starts the end of the program; later calls do nothing.
void ShutDownProgram();
// The main routine; the entry calls it once between the unit set-ups and tear-downs. Its result is
// the process's exit code (non-zero when a server switch failed).
int RunProgram();

namespace Zivuvuru
{

// The program's global exception handler. Focus changes while windows close and a shell view that
// could not go to a folder are no errors for the user; an exception that comes while the error dialog
// shows is still recorded; the dialog names "error.log".
class TExceptClassEx : public TGlobalExceptionHandler
{
  public:
    TExceptClassEx();
};

} // namespace Zivuvuru

class TStartRequests;
namespace MainTesting
{
// The requests of the program's start as the message window sees them.
TStartRequests &StartRequests();
} // namespace MainTesting
