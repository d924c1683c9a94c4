#pragma once
// The parts of a file name as the class library splits them: a backslash or a drive colon ends the
// folder part. Beside them the forms of a path, told from its text alone: nothing here asks the
// file system.
#include <string>
#include <string_view>

namespace Rtl
{

// The text after the last backslash or colon; the whole text when it has neither.
std::wstring ExtractFileName(std::wstring_view path);
// The text up to and including the last backslash or colon; empty when it has neither.
std::wstring ExtractFilePath(std::wstring_view path);
// The extension with its dot: the text from the last "." that follows the last backslash or colon;
// empty without one. A view into path.
std::wstring_view ExtractFileExt(std::wstring_view path);

// A UNC name: "\\server" or "\\server\share\...". The server name is not empty, and "?" and "."
// are no servers: "\\?\..." (the long form) and "\\.\..." (devices) are no UNC names.
bool IsUncPath(std::wstring_view path);
// Any path that starts with two backslashes: UNC names, the long form and devices, and "\\" alone.
// None lies on a drive letter, and any may lie on another machine: code that must not wait on the
// network asks the system about them on another thread, or not at all.
bool IsDoubleBackslashPath(std::wstring_view path);
// A letter and a colon at the start ("C:", "C:x", "C:\x").
bool HasDriveLetter(std::wstring_view path);
// "X:" or "X:\...": a drive path (not "X:relative", which names the drive's current folder).
bool IsDrivePath(std::wstring_view path);
// The root of a drive: "X:" or "X:\".
bool IsDriveRoot(std::wstring_view path);

// The path with one backslash added when it ends without one. An empty path stays empty: a folder
// that is not known must not turn into the root of the current drive.
std::wstring WithTrailingBackslash(std::wstring_view path);
// The path with every trailing backslash removed ("\\" gives an empty text).
std::wstring WithoutTrailingBackslashes(std::wstring_view path);

} // namespace Rtl
