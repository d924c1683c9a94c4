#pragma once
// The program's start and end of its system state: the data folders, the logger, the settings and
// the message filters at start; the DDE server, the workspaces and the saves at the end.
#include <string>

// The user's Links folder (the first-run favourites of the folder menu come from it) and the
// folder-menu configuration folder, both set by InitSystem.
extern std::wstring LinksFolder;
extern std::wstring FolderConfigurationFolder;

// The program's start and end of its system state, called once each by start-up and shutdown.
void InitSystem();
void DeInitSystem();
