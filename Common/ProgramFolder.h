#pragma once
// The folder the program runs from, where its libraries lie beside it, and the restoring of a library
// there that an update left aside. The restoring is maintenance work of the set-up library, which the
// program installs (InstallFileCheck, Setup/ProgramFiles.h): the folder menu's set-up asks for it here
// without depending on that library.
#include <string>

// The program's folder with a trailing backslash.
std::wstring GetProgramFolder();

// Restores fileName of the program's folder from its "_new" or "_backup" copy when it is missing, and
// keeps a "_backup" copy of it, through the installed check; nothing happens before one is installed.
void CheckFile(const std::wstring &fileName);

using TFileCheck = void (*)(const std::wstring &fileName);
// The check CheckFile hands on to (null: none).
void SetFileCheck(TFileCheck check);

namespace ProgramFilesTesting
{
// The folder GetProgramFolder answers (with a trailing backslash); empty: the running program's own.
void SetProgramFolder(const std::wstring &folder);
} // namespace ProgramFilesTesting
