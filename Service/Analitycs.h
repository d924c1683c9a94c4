#pragma once
// The installation reports: the maker's service is told once when the program was installed or
// reinstalled and once when it was uninstalled, and hands out the installation id that the program's
// web addresses carry.
#include <string>

#include "Common/Settings.h"

// An id the service may hand out: 1 to 64 letters, digits and "-".
bool IsValidInstallationId(const std::wstring &id);
// The installation id the service handed out, or empty.
std::wstring GetInstallationId();
// Sends the install (or reinstall) report unless the program's state is "installed"; keeps a new id.
void ReportInstall(TProgramIndex progIndex);
// Sends the uninstall report unless the program's state is "uninstalled".
void ReportUnInstall(TProgramIndex progIndex, bool full);
// The program's stored install state ("installed", "uninstalled"), or empty.
std::wstring GetInstallState(TProgramIndex progIndex);
void SetInstallState(TProgramIndex progIndex, const std::wstring &value);
