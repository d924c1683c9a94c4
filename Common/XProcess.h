#pragma once
// Process routines: running tests, the executable of a process and a careful termination.
#include <windows.h>

#include <string>

namespace XProcess
{

// True when a process with this id, or with this executable file name (any letter case), is in
// the system's process list; also true when the list cannot be taken.
bool CheckProcessRunning(DWORD pid);
bool CheckProcessRunning(const std::wstring &moduleName);

// The full path of the process's executable; empty for id 0 and on failure.
std::wstring GetPathFromPID(DWORD pid);

// Ends a process; with safe, its top-level windows are asked to quit first and get 200 ms.
// True when the process is gone; false when it could not be opened or could not be ended.
bool ProcessTerminate(DWORD pid, bool safe);

} // namespace XProcess
