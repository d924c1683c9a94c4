#pragma once
// The folders of other programs' open and save dialogs, kept by the folder-menu program and told to
// the main program. Until that subsystem comes, a use of one is only recorded for tests.
#include <windows.h>

#include <functional>
#include <string>

// A recent dialog folder was used again from a menu.
void ExternalDialogsUpdateOpened(const std::wstring &path, bool notify);

// The folder recorded for a tracked dialog; empty while no dialog is tracked.
std::wstring ExternalDialogsGetPath(HWND handle);
// Whether the tracked dialog takes a folder set from inside its process; false while none is tracked.
bool ExternalDialogsAllowInternalSet(HWND handle);

namespace ExternalDialogsTesting
{
void SetUpdateOpenedHook(std::function<void(const std::wstring &path, bool notify)> hook);
} // namespace ExternalDialogsTesting
