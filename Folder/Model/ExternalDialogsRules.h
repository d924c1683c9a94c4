#pragma once
// The plain rules of the recent dialog folders: how the two programs write a dialog and its folder into
// an atom text, and the order and cut of the recent-folder list.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Folder/Model/Collection.h"

// One row of the recent-folder list.
struct TRecentFolder
{
    std::wstring Caption;
    std::wstring Path;
    DWORD Opened = 0; // tick count of the last change or use
    TFavoriteType FavoriteType = ftRecentDialog;
};

// The window that stands for no window (all bits set).
inline HWND NoDialogWindow()
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
}

// A handle as the other program reads it: its low 32 bits as an unsigned decimal, the same in both
// builds (window handles have 32 significant bits), so the stand-in for no window is "4294967295".
std::wstring DialogHandleText(HWND handle);

// Splits an atom text of codes 14 and 16. Without "||" the text is a path alone and the handle 0. With
// it, the handle is the decimal before the first "||" (values up to 32 bits are sign-extended, so
// "4294967295" and "-1" both give the stand-in for no window) and the path the text after it, cut to 1000
// characters. False when the handle is no number (handle 0, path empty).
bool SplitDialogText(const std::wstring &text, HWND &handle, std::wstring &path);

// Whether a folder that came from another process (an atom text of codes 14 and 16, a dialog's helper)
// may be looked at: a drive path (a letter and a colon, alone or followed by a backslash), a UNC path
// (two backslashes, a server and a share) or one of those behind the \\?\ prefix. Anything else (a
// relative, Unix-style or device path, a shell name) would go to the shell's parser, which is no place
// for text from outside.
bool IsDialogFolderPath(const std::wstring &path);

// Whether a pin that the other program told (code 17) names something the folder menu pins: a path
// IsDialogFolderPath takes, a shell namespace path ("::{" a GUID "}", alone or before a backslash and
// more), or a special-folder name alone or before a backslash and more ("Libraries\Music"), as
// isSpecialFolderName tells of the part before the first backslash. The shell names hold no "/" (no
// file name does), nor does any other text reach the shell's parser.
bool IsPinPathFromOutside(const std::wstring &path,
                          const std::function<bool(const std::wstring &)> &isSpecialFolderName);

// The longest path an atom text carries into the list.
inline constexpr size_t MaxDialogPath = 1000;

// A dialog folder used this recently sorts above the pins.
inline constexpr DWORD RecentAbovePinsMs = 300000;
// Non-pin rows the list keeps.
inline constexpr size_t MaxRecentRows = 20;

// The order of the list at tick now: rows that are no pins newest first, pins oldest first, and a row
// used less than five minutes ago above the pins, an older one below. Ages are taken against now, so
// the rule holds across the tick count's wrap.
bool RecentFolderBefore(const TRecentFolder &a, const TRecentFolder &b, DWORD now);

// Sorts the list, keeps one row per path (lower-cased) and at most 20 rows that are no pins. A pin takes
// its path over from a row before it and stands at the pin's own place.
void RecentsSortAndUniqulize(std::vector<TRecentFolder> &list, DWORD now);

// The program file names of the "PROWHITE" list, lower-cased: a UTF-8 text (with or without byte-order
// mark), one name a line.
std::vector<std::wstring> ParseProgramList(const void *data, size_t size);
