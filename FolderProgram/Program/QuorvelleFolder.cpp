// QuorvelleFolder: the unit set-ups in dependency order, then the main routine.
#include <windows.h>

#include "Common/Utils.h"
#include "FolderProgram/Main.h"
#include "Platform/Runtime/Thread.h"
#include "Select/Menu.h"
#include "Setup/ProgramFiles.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Rtl::InitMainThread();
    InitCommonUtils();
    InstallProgramPicker();
    InstallFileCheck();
    return RunFolderProgram();
}
