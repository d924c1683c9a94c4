#pragma once
// The helper window the hook library makes in every hooked process: it answers the folder-menu
// program's requests about the dialogs of its process, and does the work on each dialog's own thread.
#include <windows.h>

namespace Helper
{

// Makes this process's helper on the calling thread, once per installation of the hooks.
void MakeOnce();
// The helper is being made on this thread: its own creation is no window of the hooked program.
bool Making();
// The message hook's part: runs work posted to this thread's dialog. True when msg was ours (the
// dialog is not to see it).
bool RunDialogWork(const MSG &msg);
// A top-level window was made or destroyed: dialogs are followed until their first shell view.
void NoteWindowCreated(HWND wnd);
void NoteWindowDestroyed(HWND wnd);
// A new shell view under a dialog: its folder is reported once the navigation is through. The view
// a dialog is made with is no navigation: the program learns that folder when it examines the new
// dialog, and tells it as a new dialog's, not as a changed one.
void NoteShellView(HWND view, HWND parent);
// The posted report of a dialog's folder reached the dialog's thread: it goes to the notify window.
void ReportFolder(HWND dialog);
// Every helper on the desktop ends itself (each given 200 ms).
void EndAll();

} // namespace Helper
