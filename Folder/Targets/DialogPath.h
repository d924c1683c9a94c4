#pragma once
// Reading and setting the folders of other programs' windows: open and save dialogs and folder-browse
// dialogs through the helper window the hook library makes in their process, or by typing into the
// dialog's file-name box; file-manager windows by typing into their address box.
#include <windows.h>

#include <functional>
#include <string>

#include "Folder/Targets/WindowType.h"

// What the dialog tracking knows of a dialog it follows: the folder it recorded (empty while the window is
// not tracked), and whether the dialog's program takes a folder set from inside its process. The
// tracking installs it (null: nothing is known, and every dialog is asked or typed into).
class IDialogTracking
{
  public:
    virtual ~IDialogTracking() = default;
    virtual std::wstring RecordedPath(HWND dialog) = 0;
    virtual bool AllowsInternalSet(HWND dialog) = 0;
};
void SetDialogTracking(IDialogTracking *tracking);

// The dialog's current folder as the dialog tracking or its helper knows it; NoPathEntered when none.
void GetDialogPath(HWND dialog, std::wstring &path);
// The dialog's folder asked of its helper the second way; NoPathEntered when none.
void SetDialogYps(HWND dialog, std::wstring &path);
// Sends the helper of dialog's process the set request msg with path in an atom; true when it answered 1.
bool SetCustomDialogPath(HWND dialog, const std::wstring &path, UINT msg);
// Moves an open or save dialog to path: through its helper, else by typing (which goes on in timer
// steps after the call returns). True when the helper set the folder or the typing began; false when
// the dialog has no file-name box or does not answer, and for an empty path, which moves no dialog
// (logged).
bool SetDialogPath(HWND dialog, const std::wstring &path);
// Selects path in a folder-browse dialog through its helper; an empty path is refused as above.
bool SetBrowseDialogPath(HWND dialog, const std::wstring &path);
// The edit window of a file-manager window's address box (switching a breadcrumb to its box); 0 for none.
HWND GetZivuvuruComponent(HWND window);
// The dialog's file-name box; 0 when it has none.
HWND GetDialogFileNameEdit(HWND dialog);
// Types path into the dialog's file-name box with Enter and watches whether the dialog took it; later
// attempts carry the box's text of the first one. Runs in timer steps after the call returns; false when
// nothing is typed (no box, no answer, or attempts used up).
bool SetDataToDialog(HWND dialog, const std::wstring &path, bool noRetry, const std::wstring &previousText,
                     int attempt);

namespace DialogPathTesting
{
// Runs step on the main thread after delayMs (the waits of the typing); null restores the main thread's
// delayed calls. Tests collect the steps and run them at once, so no real time passes.
using StepScheduler = std::function<void(unsigned delayMs, std::function<void()> step)>;
void SetStepScheduler(StepScheduler scheduler);
} // namespace DialogPathTesting

namespace XFolderNavigate
{
// Types path into a file-manager window's address box edit (with Enter when pressEnter).
void SetPath(HWND window, HWND edit, const std::wstring &path, bool pressEnter);
} // namespace XFolderNavigate
