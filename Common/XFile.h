#pragma once
// File and drive routines: existence tests, folder creation, version texts, time stamps, shortcuts,
// folder deletion, drive tests and the UTF-16 text files of the logs. (Path routines are declared
// with the paths.)
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "Platform/Runtime/Files.h"

namespace XFile
{

// The path names an existing file (a folder does not count) or folder; ForceDirectories creates a
// folder with every missing parent, true when it exists afterwards.
using Rtl::DirectoryExists;
using Rtl::FileExists;
using Rtl::ForceDirectories;

// The "FileVersion" text of the file's version resource; empty when there is none.
std::wstring GetFileVersion(const std::wstring &path);

// The file's last-write time in local time. False, with created untouched, for a missing file or
// a network path (which is never asked).
bool GetFileCreatedDate(const std::wstring &path, SYSTEMTIME &created);

// Shows the item selected in a window of the Windows file manager.
bool OpenFileLocation(const std::wstring &path);

// Writes folder\name.lnk pointing at target. windowState: 2 normal, 3 minimised, 4 maximised
// (anything else: normal, logged). iconIndex -1 keeps the link's own icon. An empty workingDir
// becomes the target's folder.
bool CreateShortcut(const std::wstring &target, const std::wstring &name, const std::wstring &folder,
                    const std::wstring &arguments, const std::wstring &workingDir, int windowState, int iconIndex);

// Deletes the folder and everything in it, without the recycle bin and with no length limit. A link
// inside is removed as a link and never entered; what cannot be deleted is logged and the rest goes.
// A drive or share root, the user's profile, Documents and the Windows folder (or a folder holding
// one of them) are refused and logged.
void DeleteFolder(const std::wstring &dir);

// True when the fixed disk of path ("X:...") reports that its device is powered down. The device is
// asked at most once a second per drive; answers in between are the last one.
bool DiskSleep(const std::wstring &path);

// Opens a UTF-16 text file; the caller closes the handle. INVALID_HANDLE_VALUE on failure. With
// rewrite an existing file is deleted (moved aside under its name and the tick count when it cannot
// be); writing (rewrite or append) creates a missing file, else the file is opened for reading. A
// new or rewritten file starts with the byte-order mark; append moves to the end.
HANDLE AssignFileW(const std::wstring &fileName, bool rewrite, bool append);
// Writes the text as UTF-16 followed by CR LF.
bool WriteLnW(HANDLE handle, std::wstring_view text);

} // namespace XFile

namespace XFileTesting
{
// Stands in for the devices' power state (nullptr: ask the devices again) and forgets the kept answers.
void SetDevicePowerDown(std::function<bool(wchar_t drive)> asleep);
} // namespace XFileTesting

// A file time (UTC) shifted by the time-zone bias in force now.
SYSTEMTIME FileTimeToLocalDateTime(const FILETIME &fileTime);

// The system's drive type of the path's drive (DRIVE_*); DRIVE_REMOTE for "\\" paths.
UINT GetPathDriveType(const std::wstring &path);

// Drive C: is answered without asking the system: fixed, existing and not optical.
bool IsFixedDrivePath(const std::wstring &path);
bool IsExistingDrivePath(const std::wstring &path);
bool IsCDROMPath(const std::wstring &path);
