#pragma once
// The kind of window the folder menu acts on. The hook libraries report windows with the same values
// and the values travel between the programs as message parameters: the numbers are fixed.
#include <cstdint>

// What a target window's folder reads as when none is known (a list holds it as its current path then).
inline constexpr wchar_t NoPathEntered[] = L"<nopathentered>";

enum TWindowType : uint8_t
{
    wtUnknown = 0,
    wtZivuvuru = 1,  // a window of the system's file manager
    wtQuorvelle = 2, // a workspace window of the main program
    wtOpenSaveDialog = 3,
    wtOfficeDialog = 4,
    wtDesktop = 5,
    wtTaskbar = 6,
    wtMenuItself = 7,
    wtBrowseFolder = 8,
    wtBrowseFolderInno = 9,
};

// Open and save dialogs and the folder-browse dialogs: only folders they can be set to are offered.
constexpr bool IsDialogLikeWindow(TWindowType type)
{
    return type == wtOpenSaveDialog || type == wtOfficeDialog || type == wtBrowseFolder || type == wtBrowseFolderInno;
}
