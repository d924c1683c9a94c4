#pragma once
// The files that ship in the program's folder: keeping the hook libraries whole across updates,
// replacing and deleting them, and the clean-up of a program's data on uninstall.
#include <string>

// The program's folder with a trailing backslash.
std::wstring GetProgramFolder();

// Restores the file fileName of the program's folder from its "_new" or "_backup" copy when it is
// missing, and keeps a "_backup" copy of it. A library that an update could not replace while other
// processes held it is so put in place at the next start, and every present library has a backup.
void CheckFile(const std::wstring &fileName);

// Deletes fileName in the program's folder when it is there; a file in use is deleted at the next
// restart instead.
void DeleteProgramFile(const std::wstring &fileName);

// Replaces fileName in the program's folder by its "_new" copy, keeping a "_backup" copy. Not yet
// built: it only says it was asked.
void UpdateFile(const std::wstring &fileName);
// Removes the program's registry key and data folder on uninstall. Not yet built: it only says it
// was asked.
void EraseProgramData(const std::wstring &programName);

namespace ProgramFilesTesting
{
// The folder GetProgramFolder answers (with a trailing backslash); empty: the running program's own.
void SetProgramFolder(const std::wstring &folder);
} // namespace ProgramFilesTesting
