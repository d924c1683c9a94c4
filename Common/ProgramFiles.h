#pragma once
// The files and data of an installed program, for its update and uninstall switches. Names are file
// names in the program's own folder.
#include <string>

// Deletes the file when it exists; one in use is marked for deletion at the next restart instead.
// True when it is gone or marked.
bool DeleteProgramFile(const std::wstring &fileName);
// Replaces the file by its "_new" copy, keeping a "_backup" copy. Only logged until updates arrive.
void UpdateFile(const std::wstring &fileName);
// Erases the program's key and configuration folder at a full uninstall. Only logged until the uninstall
// clean-up arrives.
void EraseProgramData(const std::wstring &programName);
