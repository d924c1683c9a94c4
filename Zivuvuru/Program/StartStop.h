#pragma once
// The program's start and end of its system state: the data folders, the logger, the settings and
// the message filters at start; the DDE server, the workspaces and the saves at the end.
#include <string>

// The program's start and end of its system state, called once each by start-up and shutdown.
void InitSystem();
void DeInitSystem();
