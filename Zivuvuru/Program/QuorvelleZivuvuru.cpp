// QuorvelleZivuvuru: the unit set-ups in dependency order, the main routine, the tear-downs in reverse.
#include <windows.h>

#include "Autoplay/Main.h"
#include "Common/Utils.h"
#include "Platform/Runtime/Thread.h"
#include "Select/Menu.h"
#include "Zivuvuru/View/Clipboard.h"
#include "Zivuvuru/Pane/ExPopupList.h"
#include "Zivuvuru/Program/FolderListHost.h"
#include "Zivuvuru/Program/Main.h"
#include "Zivuvuru/Program/PaletteHost.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Rtl::InitMainThread();
    InitCommonUtils();
    InitClipboardFormats();
    InstallExPopupList();
    InitAutoplay();
    InstallPaletteHost();
    InstallFolderListHost();
    InstallProgramPicker();

    int exitCode = RunProgram();

    DoneAutoplay();
    return exitCode;
}
