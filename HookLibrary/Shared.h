#pragma once
// What the parts of the hook library share: the state every hooked process sees, the registered
// messages and the notifications to the folder-menu program.
#include <windows.h>

#include <string_view>

namespace Hook
{

// The notify window while the hooks are installed, else 0.
HWND NotifyWindow();
bool MiddleClickReported();
// Counts the installations: a process makes its helper once per installation.
LONG Generation();
// This library's own module; also the mark on the private messages, so that a second copy of the
// library in the same process (Folder.dll beside Folder64.dll) leaves them to their sender.
HINSTANCE Module();

struct TMessages
{
    UINT WindowFound;
    UINT HookWindow;
    UINT HookLog;
    UINT DialogYps;
    UINT PathDialogGet;
    UINT PathDialogSet;
    UINT PathBrowseSet;
    UINT SetForeground;
    // Private: work handed to a dialog's own thread, a dialog's folder to be reported, a helper's end.
    UINT DialogWork;
    UINT ReportFolder;
    UINT HelperQuit;
};
const TMessages &Messages();

// Posts a line to the folder-menu program's log.
void Log(std::wstring_view text);
// Posts msg with an atom of text (in wParam or lParam) to the notify window; the atom is deleted
// when the post fails.
void PostAtom(UINT msg, WPARAM wParam, std::wstring_view text);

} // namespace Hook
