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
} // namespace FolderProgramHostTesting
