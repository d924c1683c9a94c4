#pragma once
// File routines that log nothing themselves, so that the logger can write its own files with them
// and the routines that do log (XFile) are built on them. A routine tells each failed step to the
// caller's sink, when one is given.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Rtl
{

// The path names an existing file; a folder does not count.
bool FileExists(const std::wstring &path);
// The path names an existing folder.
bool DirectoryExists(const std::wstring &path);
// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::wstring &path);
// The open file's number on its volume. Unlike the full identity (GetFileInformationByHandle) it
// asks nothing about the volume, which costs as much as opening the file on some systems.
bool FileIndex(HANDLE file, uint64_t &index);

// A failed step: its message ("CreateFileW fail"), its parameter (the file name, or the part of the
// text being written) and the system's error.
using FileFailureSink = std::function<void(const wchar_t *message, const std::wstring &param, DWORD error)>;

// Opens a UTF-16 text file; the caller closes the handle. INVALID_HANDLE_VALUE on failure. With
// rewrite an existing file is deleted (moved aside under its name and the tick count when it cannot
// be); writing (rewrite or append) creates a missing file, else the file is opened for reading. A
// new or rewritten file starts with the byte-order mark; append moves to the end.
HANDLE OpenUtf16TextFile(const std::wstring &fileName, bool rewrite, bool append, const FileFailureSink &failed = {});
// Writes the text as UTF-16 followed by CR LF.
bool WriteUtf16Line(HANDLE handle, std::wstring_view text, const FileFailureSink &failed = {});

} // namespace Rtl
