#pragma once
// Between the program and the shell's user interface: starting a program through the desktop's own
// shell process, the file and folder selection dialogs, paths from the clipboard, and key texts.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Runtime/StringList.h"

// A menu shortcut of the class library: the virtual key plus these modifier bits.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// Starts a program through the desktop's shell process, so that it runs with the desktop's rights
// rather than ours. Raises Rtl::Exception naming the step that failed; logs nothing.
void ShellExecuteFromZivuvuru(const std::wstring &file, const std::wstring &parameters, const std::wstring &directory,
                              int showCommand, const std::wstring &verb);

// How ShellExecutePlus starts a program.
enum class TLaunchRoute
{
    Direct,         // ShellExecute with our own rights (and the given verb)
    ThroughDesktop, // through the desktop's shell, with the user's normal rights
    Elevate,        // ShellExecute with the verb "runas": the system asks the user
};

// The route for a launch: an elevated program under UAC starts what is not asked to run as
// administrator with the user's rights; the main program has an administrator launch confirmed by the
// system's prompt when it is not elevated itself (no other process starts it elevated on our behalf).
TLaunchRoute ChooseLaunchRoute(bool asAdmin, bool uac, bool elevated, bool folderProgram);

// Starts a program or opens a document. An empty dir becomes the folder of path.
void ShellExecutePlus(const std::wstring &path, bool asAdmin, const std::wstring &params, std::wstring dir,
                      const std::wstring &verb, int showCmd);

// The chosen file or folder; empty when cancelled. The owner defaults to the active window.
std::wstring SelectFileOrFolder(const std::wstring &initialFolder, bool pickFolder, HWND owner = nullptr);
// The chosen folder's file-system path; empty when cancelled or when the choice has no such path.
std::wstring BrowseForFolderDialog(HWND owner, const std::wstring &initialFolder);

// Whether the clipboard holds usable paths (dropped files, or text whose lines are paths). Without
// testOnly, list receives them when the result is true and is reset otherwise.
bool GetPathsFromClipboard(std::unique_ptr<Rtl::StringList> &list, bool testOnly);
// The text rule of GetPathsFromClipboard: lines are cleaned and checked from the last to the first;
// blank or unusable lines are dropped, and more than five of them make the text no path list.
// With testOnly the first usable line answers true and paths is left alone.
bool PathsFromClipboardText(std::wstring_view text, bool testOnly, Rtl::StringList &paths);

// The text the key types with the current keyboard state; empty while Alt, Ctrl or a mouse button is down.
std::wstring GetCharFromVirtualKey(UINT virtualKey);
// The key and MOD_* flags of a system hot key for a menu shortcut.
void ShortCutToHotKey(TShortCut shortCut, UINT &key, UINT &modifiers);
