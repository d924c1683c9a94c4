#pragma once
// Commands between the two user programs: one registered window message sent to the peer's hidden
// message window, found through the peer's named 4-byte handle mapping; texts travel as global atoms.
#include <windows.h>

#include <string>
#include <string_view>

// The registered message "WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru"; 0 until registered.
extern UINT WM_ZIVUVURU_FOLDER;
// This program's own hidden message window; 0 until created.
extern HWND MessageWindowHandle;

inline constexpr wchar_t ZivuvuruMessageName[] = L"WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru";
inline constexpr wchar_t ZivuvuruMappingName[] = L"QuorvelleZivuvuruSRV3";
inline constexpr wchar_t FolderMappingName[] = L"QuorvelleFolderSRV3";
// The longest text a global atom carries.
inline constexpr size_t MaxAtomText = 255;

// Registers the message into WM_ZIVUVURU_FOLDER (once) and returns it.
UINT RegisterZivuvuruMessage();

// Which peer this program talks to: the name of the peer's handle mapping and the full path of the
// peer's program file. A window named in the mapping is trusted only when its process runs that file.
void SetPeerProgram(std::wstring mappingName, std::wstring imagePath);
const std::wstring &PeerMappingName();

// The peer's message window, or 0 when the peer does not run (or its mapping names no window of the
// peer program). The mapping is only opened, never created.
HWND GetFolderZivuvuruHandle();
// Drops the cached peer handle (tests; a peer restart is noticed anyway once its window is gone).
void ResetFolderZivuvuruHandle();

// Posts (wait false; result -1 on success) or sends with a 5 s time-out (wait true; result is the
// answer) the registered message to the peer. False when the peer does not run, the target is our own
// window or the send failed.
bool SendFolderZivuvuruMessage(WPARAM wParam, LPARAM lParam, bool wait, LRESULT *result = nullptr);

// Reads the handle stored in a named 4-byte handle mapping without creating it. 0 when the mapping
// does not exist or cannot be read.
HWND ReadHandleMapping(const std::wstring &mappingName);

// True when window belongs to a process whose program file is imagePath (compared without regard to
// case, after normalising both paths).
bool WindowBelongsToProgram(HWND window, const std::wstring &imagePath);

// Global atoms as carriers of texts. AddTextAtom refuses texts longer than an atom holds (logged with
// tag, 0 returned) instead of sending an empty or cut request.
ATOM AddTextAtom(std::wstring_view text, std::wstring_view tag);
// Only values in the string-atom range are atoms that a peer may have added.
inline bool IsStringAtom(LPARAM lParam)
{
    return lParam >= 0xC000 && lParam <= 0xFFFF;
}
// Reads (at most 260 characters) and deletes the atom in lParam. A value outside the string-atom range
// is logged under tag and left alone. Returns false when nothing could be read.
bool ReadAndDeleteAtom(LPARAM lParam, std::wstring &text, std::wstring_view tag);

namespace XSystem
{
// Lets msg reach this process's windows from less privileged processes (action 1 = allow). With a
// window, only that window lets it through (ChangeWindowMessageFilterEx) where the system has it.
bool ChangeWindowMessageFilter(UINT msg, DWORD action, HWND window = nullptr);
} // namespace XSystem

// How ShellExecutePlus starts a program.
enum class TLaunchRoute
{
    Direct,         // ShellExecute with our own rights (and the given verb)
    ThroughDesktop, // through the desktop's shell, with the user's normal rights
    HandToFolder,   // handed to the folder-menu program, which runs elevated
};

// The route for a launch: an elevated program under UAC starts what is not asked to run as
// administrator with the user's rights; the main program hands an administrator launch to the
// folder-menu program when it is not elevated itself.
TLaunchRoute ChooseLaunchRoute(bool asAdmin, bool uac, bool elevated, bool folderProgram);

// Starts a program or opens a document. An empty dir becomes the folder of path.
void ShellExecutePlus(const std::wstring &path, bool asAdmin, const std::wstring &params, std::wstring dir,
                      const std::wstring &verb, int showCmd);
