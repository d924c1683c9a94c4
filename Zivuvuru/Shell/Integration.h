#pragma once
// The Windows integration, and what of it tests replace: the program path it writes and compares, and
// the elevated regsvr32 run.
#include <windows.h>

#include <functional>
#include <string>

// Takes over folder and drive openings of the Windows shell, the ".zip" association and the Run entry
// (enable), or gives them back; removeApplication also deletes the program's Applications key
// (uninstall).
void UpdateZivuvuruIntegration(bool enable, bool removeApplication);
// Whether folders or drives open with this program, or the shell-execute hook is registered.
bool IsZivuvuruReplaced();

namespace IntegrationTesting
{

// How one elevated run ended: error is the launch's system error (ERROR_CANCELLED when the user
// declined the prompt), 0 when the program ran; exitCode is its exit code then.
struct TElevatedResult
{
    DWORD error = 0;
    DWORD exitCode = 0;
};

// Starts file elevated with the parameters and waits for its end. Called on a worker thread.
using TElevatedRunner = std::function<TElevatedResult(const std::wstring &file, const std::wstring &parameters)>;

// The executable the integration registers; empty goes back to the running program's file.
void SetProgramPath(const std::wstring &path);
// Null goes back to ShellExecuteEx with "runas".
void SetElevatedRunner(TElevatedRunner runner);
// The regsvr32 workers that have not yet reported back.
int RegistrationsRunning();

} // namespace IntegrationTesting

// The regsvr32 to start: the 64-bit one also from a 32-bit process on 64-bit Windows, which reaches
// it only through "Sysnative".
std::wstring RegsvrPath(bool underWow64, const std::wstring &windowsFolder, const std::wstring &systemFolder);
