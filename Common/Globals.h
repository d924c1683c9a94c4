#pragma once
// Process-wide flags of the common foundation.
#include <atomic>

// Set once when shutdown begins; the logger, error reports, worker threads and many event
// handlers test it and skip their work.
extern std::atomic<bool> IsProgramTerminated;

// Sets IsProgramTerminated and makes blocking calls onto the main thread give up.
void BeginProgramTermination();

#include <string>

// The folder of the configuration files ("Zivuvuru configuration\" under the data folder, with a
// trailing backslash); set at start-up by each program before anything loads or saves there.
extern std::wstring ZivuvuruConfigurationFolder;
