#pragma once
// The installer's maintenance runs of the main program: "/update", "/replaceexplorer",
// "/unreplaceexplorer", "/uninstall" and "/uninstallfull". Each runs once and the process ends with
// its exit code: 0 done (or nothing to do), 1 a file or registry step failed, 2 a replacement copy
// was refused.
#include <windows.h>

#include <string>

// One of the five switches, compared exactly (other letter case is no switch).
bool IsMaintenanceSwitch(const std::wstring &arg);
// Runs the switch with the logger already started; the caller ends the process with the result.
int RunMaintenance(const std::wstring &switchName);

// Waits until QuorvelleFolder's mapping is gone, at most timeoutMs; true when it went.
bool WaitForFolderProgramEnd(DWORD timeoutMs);

namespace MaintenanceTesting
{
// Closes the uninstall guard a run of this process holds, so that a test may run another.
void ReleaseUninstallGuard();
} // namespace MaintenanceTesting
