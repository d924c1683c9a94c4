/*
 * Holds the process-wide shutdown flag, raised before the runtime's own shutdown begins.
 */
#include "Common/Globals.h"

#include "Platform/Runtime/Thread.h"

std::atomic<bool> IsProgramTerminated{false};

void BeginProgramTermination()
{
    IsProgramTerminated = true;
    Rtl::BeginShutdown();
}

std::wstring ZivuvuruConfigurationFolder;
