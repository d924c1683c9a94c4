#pragma once
// Commands between the two user programs: one registered window message sent to the peer's hidden
// message window, found through the peer's named 4-byte handle mapping; texts travel as global atoms.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Runtime/Handles.h"

// The registered message "WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru"; 0 until registered.
extern UINT WM_ZIVUVURU_FOLDER;
// This program's own hidden message window; 0 until created.
extern HWND MessageWindowHandle;

inline constexpr wchar_t ZivuvuruMessageName[] = L"WM_ZIVUVURU_FOLDER by Quorvelle Zivuvuru";
inline constexpr wchar_t ZivuvuruMappingName[] = L"QuorvelleZivuvuruSRV3";
inline constexpr wchar_t FolderMappingName[] = L"QuorvelleFolderSRV3";
// The longest text a global atom carries.
inline constexpr size_t MaxAtomText = 255;

// The command codes of WM_ZIVUVURU_FOLDER (its wParam). lParam is 0, a value, or a global atom with
// a text; "monitor text" is the sender's monitor number, "|" and the rest.
enum TPeerCommand : WPARAM
{
    pcShutDown = 1,         // the folder-menu program ends itself
    pcReloadFavorites = 2,  // to itself, re-post of pcFavoritesSaved
    pcOpenPath = 5,         // to itself, re-post of pcOpenPathRequest; atom: monitor text with a path
    pcOpenNewTemp = 6,      // to itself, re-post of pcOpenNewTempRequest; atom: monitor text with a path
    pcOpenWorkspace = 7,    // to itself, re-post of pcOpenWorkspaceRequest; atom: a workspace name
    pcRunAsAdmin = 8,       // refused: nobody starts files elevated for another process; atom deleted
    pcShellRequest = 9,     // to itself, re-post of pcHookRequest; atom: the request text
    pcHookRequest = 10,     // from the shell-execute hook; atom: the request text
    pcOpenPathRequest = 11, // from a second instance or the folder menu; atom: monitor text
    pcReloadCombinedCaptions = 13,
    pcRecentDialogAdd = 14,       // atom: the dialog's handle in decimal, "||" and the folder
    pcRecentDialogRemove = 15,    // lParam: the dialog's handle, no atom
    pcRecentDialogUpdate = 16,    // atom: the folder, alone or with the dialog's handle
    pcRecentPinAdd = 17,          // atom: the caption, "||" and the folder
    pcRecentPinRemove = 18,       // atom: the folder
    pcFolderSettingsChanged = 19, // the folder-menu options were saved
    pcOpenNewTempRequest = 20,    // from the folder menu; atom: monitor text with a path
    pcOpenWorkspaceRequest = 21,  // from a second instance or the folder menu; atom: a workspace name
    pcFavoritesSaved = 22,
};

// Registers the message into WM_ZIVUVURU_FOLDER (once) and returns it.
UINT RegisterZivuvuruMessage();

// Which peer this program talks to: the name of the peer's handle mapping and the full path of the
// peer's program file. A window named in the mapping is trusted only when its process runs that file;
// an empty path trusts no window. Until set, the peer is the folder-menu program: FolderMappingName
// and FolderProgramPath().
void SetPeerProgram(std::wstring mappingName, std::wstring imagePath);
// The folder-menu program beside our own program file.
std::wstring FolderProgramPath();

// The peer's message window, or 0 when the peer does not run (or its mapping names no window of the
// peer program). The mapping is only opened, never created.
HWND GetFolderZivuvuruHandle();
// Drops the cached peer handle (tests; a peer restart is noticed anyway once its window is gone).
void ResetFolderZivuvuruHandle();

// Posts (wait false; result -1 on success) or sends with a 5 s time-out (wait true; result is the
// answer) the registered message to the peer. False when the peer does not run, its mapping names a
// window of another program (logged), the target is our own window or the send failed.
bool SendFolderZivuvuruMessage(TPeerCommand command, LPARAM lParam, bool wait, LRESULT *result = nullptr);

// Reads the handle stored in a named 4-byte handle mapping without creating it. 0 when the mapping
// does not exist or cannot be read.
HWND ReadHandleMapping(const std::wstring &mappingName);

// A program's own 4-byte handle mapping (QuorvelleZivuvuruSRV3, QuorvelleFolderSRV3): created at start,
// holding the program's message window while it runs; its existence marks the running instance.
struct TPublishedWindowMapping
{
    Rtl::UniqueHandle mapping;
    volatile uint32_t *view = nullptr;

    // Creates (or opens) the mapping and maps its view; failures are logged under tag. Answers the
    // creation's error code: ERROR_ALREADY_EXISTS when another process made it first.
    DWORD Create(const wchar_t *name, const wchar_t *tag);
    void Publish(HWND window);
    void Release();
    ~TPublishedWindowMapping()
    {
        Release();
    }

  private:
    const wchar_t *tag_ = L"";
};

// True when both paths name one file: the same path written otherwise (case, short names, relative
// parts) or another path to it (a hard link, a mapped drive or share).
bool SameProgramFile(const std::wstring &a, const std::wstring &b);
// True when window belongs to a process whose program file is imagePath (SameProgramFile).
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
// Reads the atom as ReadAndDeleteAtom does and leaves it: the caller deletes it (DeleteTextAtom), which
// a handler can leave until it has acted on the text.
bool ReadTextAtom(LPARAM lParam, std::wstring &text, std::wstring_view tag);
// Deletes the atom in lParam; a value outside the string-atom range is left alone.
void DeleteTextAtom(LPARAM lParam);
