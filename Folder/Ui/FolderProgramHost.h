#pragma once
// Seams of the folder-menu program's list host (FolderProgramListHost in Folder/ListHost.h).
#include <functional>
#include <string>

namespace FolderProgramHostTesting
{
// Replaces the start of the main program for a workspace (null: the shell starts it). Gets the
// program file, its parameters and its working folder.
void SetStartMainProgram(
    std::function<void(const std::wstring &file, const std::wstring &parameters, const std::wstring &folder)> start);
// Replaces the shell's opening of a folder chosen over the desktop while the main program does not
// run (null: the shell). Gets the shell name or path and the entry's parameters.
void SetShellOpen(std::function<void(const std::wstring &target, const std::wstring &parameters)> open);
} // namespace FolderProgramHostTesting
