#pragma once
// Path half of XFile: splitting command lines into a program and its parameters, expansion and
// long forms of paths, the cached system folders, file-name character checks, and the path
// normalisers applied to every path that comes from a user, a peer or the shell.
#include <string>
#include <string_view>

#include "Platform/Runtime/FileNames.h"

namespace XFile
{

// Resolves Name to an existing file. On success Res is the file's path (long form) and Param the
// parameters found behind it. Res takes part on entry: an ".exe " split is looked for in it.
bool TestFile(std::wstring name, std::wstring &res, std::wstring &param, const std::wstring &runIn, bool useRunIn);
// Splits a command line into the program (Path) and its parameters. With rawPath the program
// keeps the user's text; otherwise it becomes the resolved full path.
void ExtractPathParam(const std::wstring &item, std::wstring &path, std::wstring &param, bool rawPath,
                      const std::wstring &runIn, bool useRunIn);
// The resolved program of a command line; the text itself when nothing is found.
std::wstring TestFileName(const std::wstring &path, const std::wstring &runIn, bool useRunIn);
// The file name of the resolved program of a command line.
std::wstring GetFileName(const std::wstring &path);

// The path with one trailing backslash added when it has none; an empty path stays empty.
using Rtl::WithTrailingBackslash;

// Environment variables expanded; the text unchanged when it would not fit into MAX_PATH.
std::wstring ExpandPath(const std::wstring &path);
// The long form of a path written with short ("~") names; otherwise the path unchanged.
std::wstring GetLongPath(const std::wstring &path);

// Lower-cased, with a trailing backslash; read once.
std::wstring GetWindowsPath();
std::wstring GetSystem32Path();
std::wstring GetSystemWow64Path();
// The folder of a CSIDL number, created when missing; empty when the shell fails, with the shell's
// result as the thread's last error.
std::wstring ShGetFolderPath(int pathId);

bool CheckPathNameChar(wchar_t c, bool allowComma);
// s with every character refused by CheckPathNameChar replaced by "_".
std::wstring CheckPathName(std::wstring_view s, bool allowComma);
bool CheckPathChar(wchar_t c);

} // namespace XFile

// Quotes and one trailing backslash removed; the Computer name itself gives an empty text.
std::wstring CleanPath(std::wstring_view path);
// Forward slashes become backslashes when the text begins like a path written with them.
void NormalizeSlashes(std::wstring &path);
bool IsFullPath(std::wstring_view path);
// The shell's display name of the Computer folder, as the shell gives it; read once.
std::wstring GetMyComputerName();
