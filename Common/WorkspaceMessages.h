#pragma once
// The wire format between the folder menus and the workspace windows: the private messages with
// their guard values, and the open-folders block the main program publishes for the menus.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"

// Private messages of the workspace window; wParam carries a guard value.
inline constexpr UINT WM_WORKSPACE_GET_STATUS = WM_APP + 100;
inline constexpr UINT WM_WORKSPACE_COLLECT_PATHS = WM_APP + 101;
inline constexpr UINT WM_WORKSPACE_EXECUTE_BUTTON = WM_APP + 102;
inline constexpr UINT WM_WORKSPACE_FOLDER_BUTTON = WM_APP + 103;
inline constexpr UINT WM_WORKSPACE_POPUP_STATE = WM_APP + 104;
inline constexpr UINT WM_WORKSPACE_GET_CENTER = WM_APP + 105;
// The acknowledgement guard value (low byte free for a folder button), and the first guard value.
inline constexpr WPARAM WorkspaceGuardAck = 0x5A1C3E00;
inline constexpr WPARAM WorkspaceGuardFirst = 0x5A1C3EFF;
// The parts of a folder-menu entry, left to right; a command carries one in its wParam's low byte.
enum TFolderButton : uint8_t
{
    fbInvalid,
    fbMain,
    fbTab,
    fbVertical,
    fbHorizontal,
    fbWorkspace,
    fbPin,
};
// The folder buttons a workspace window runs as commands (main, tab, vertical, horizontal, workspace).
inline constexpr unsigned FirstCommandButton = 1;
inline constexpr unsigned LastCommandButton = 5;

// Status, refresh and centre requests: exactly the first guard value.
constexpr bool IsFirstGuard(WPARAM wParam)
{
    return wParam == WorkspaceGuardFirst;
}
// Folder-button commands: the acknowledgement value in the low 32 bits with a command button in the
// low byte. Bits above 32 are ignored, as a 32-bit sender cannot set them.
constexpr bool IsButtonGuard(WPARAM wParam)
{
    const unsigned button = static_cast<unsigned>(wParam & 0xFF);
    return (wParam & 0xFFFFFF00) == WorkspaceGuardAck && button >= FirstCommandButton && button <= LastCommandButton;
}
// The popup-state message: exactly the acknowledgement value (no button).
constexpr bool IsPopupGuard(WPARAM wParam)
{
    return wParam == WorkspaceGuardAck;
}
// Whether a workspace window acts on msg at all: its guard holds and, for the folder-button commands,
// lParam is in the string-atom range. Messages outside WM_APP+100..105 are not ours: false.
inline bool IsWorkspaceMessageAccepted(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_WORKSPACE_GET_STATUS:
    case WM_WORKSPACE_COLLECT_PATHS:
    case WM_WORKSPACE_GET_CENTER:
        return IsFirstGuard(wParam);
    case WM_WORKSPACE_EXECUTE_BUTTON:
    case WM_WORKSPACE_FOLDER_BUTTON:
        return IsButtonGuard(wParam) && IsStringAtom(lParam);
    case WM_WORKSPACE_POPUP_STATE:
        return IsPopupGuard(wParam);
    default:
        return false;
    }
}

// The open-folders block: a named paging-file mapping, read by other processes (32 and 64 bit), so
// every field has a fixed size and offset. Texts are UTF-16; a text as long as its field or longer
// has no terminator.
inline constexpr wchar_t OpenFoldersMappingName[] = L"{C43158E4-16E6-4907-B944-13ABE66BE26FQVFLDR}";
inline constexpr int OpenFoldersMaxRecords = 10;
inline constexpr size_t OpenFoldersCaptionUnits = 101;
inline constexpr size_t OpenFoldersPathUnits = 261;

static_assert(sizeof(wchar_t) == 2, "the block holds UTF-16 code units");

struct TOpenFolderRecord
{
    wchar_t TabCaption[OpenFoldersCaptionUnits];
    wchar_t FolderPath[OpenFoldersPathUnits];
    uint32_t LastActive; // tick count of the pane's last activation, 32 bits in every bitness
};

struct TOpenFoldersBlock
{
    int32_t FolderCount; // records in use; readers clamp it
    TOpenFolderRecord Records[OpenFoldersMaxRecords];
};

static_assert(offsetof(TOpenFolderRecord, TabCaption) == 0);
static_assert(offsetof(TOpenFolderRecord, FolderPath) == 202);
static_assert(offsetof(TOpenFolderRecord, LastActive) == 724);
static_assert(sizeof(TOpenFolderRecord) == 728);
static_assert(offsetof(TOpenFoldersBlock, Records) == 4);
static_assert(sizeof(TOpenFoldersBlock) == 7284);

// One open folder as the writer takes it and the reader returns it.
struct TOpenFolder
{
    std::wstring Caption;
    std::wstring Path;
    uint32_t LastActive = 0;
};

// Reads the folders of a block's bytes. The count is clamped to 0..10 and to the records the bytes
// hold; every text is read within its field, with or without a terminator.
std::vector<TOpenFolder> ReadOpenFolders(std::span<const std::byte> block);

// Writes folders (in order, at most 10) into a block's bytes. Records are prepared in a local copy,
// then copied, and the count is stored last, so a reader never sees a count ahead of its records.
// A path of 261 units or more is skipped rather than cut (a cut path names another folder); a
// caption is cut to its field. Returns the count written, or -1 when the bytes cannot hold a block.
int WriteOpenFolders(std::span<std::byte> block, const std::vector<TOpenFolder> &folders);

// A visible or hidden top-level "TfrmWorkspace" window of the process that owns peer, or 0.
HWND FindWorkspaceWindowOf(HWND peer);
// A "TfrmWorkspace" window of the main program named in its handle mapping, or 0 when it does not run.
// Folder menus send WM_WORKSPACE_COLLECT_PATHS there rather than to anyone's first such window.
HWND FindZivuvuruWorkspaceWindow();
