#pragma once
// How the folder menu reads and sets the folder of a target window of another program: the file
// manager's address box, an open or save dialog, a folder-browse dialog.
#include <windows.h>

#include <functional>
#include <string>

#include "Folder/Ui/MenuRules.h"
#include "Folder/Targets/WindowType.h"

namespace MenuTargets
{
// The target's current folder; empty when it shows none or the kind has none.
std::wstring TargetPath(TWindowType kind, HWND window);
// Navigates a file-manager window's address box to path.
void SetZivuvuruPath(HWND window, const std::wstring &path);
// Sets an open or save dialog's folder.
void SetDialogFolder(HWND dialog, const std::wstring &path);
// Sets a folder-browse dialog's folder.
void SetBrowseFolder(HWND dialog, const std::wstring &path);
// The display names of the special folders that a file-manager window is sent to by shell name.
MenuRules::TSpecialNames ShellNames();
} // namespace MenuTargets

namespace MenuTargetsTesting
{
// Receives the settings of targets' folders ("zivuvuru", "dialog", "browse") with the window and the
// path, instead of the windows (null: the windows).
void SetRecorder(std::function<void(const std::wstring &call, HWND window, const std::wstring &path)> recorder);
} // namespace MenuTargetsTesting
