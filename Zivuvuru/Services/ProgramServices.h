#pragma once
// What the parts of the program ask of the program itself. The program's core installs the real
// answers; without them a request does nothing.
#include <functional>

// Starts the end of the program (a log-off ends the session): the core's shutdown.
void RequestProgramShutDown();
void SetProgramShutDown(std::function<void()> shutDown);
