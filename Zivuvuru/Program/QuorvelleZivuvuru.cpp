// QuorvelleZivuvuru: the unit set-ups in dependency order, the main routine, the tear-downs in reverse.
#include <windows.h>

#include "Autoplay/Main.h"
#include "Common/Utils.h"
#include "Fuzzy/Item.h"
#include "Platform/Runtime/Thread.h"
#include "Zivuvuru/Clipboard.h"
#include "Zivuvuru/ExPopupList.h"
#include "Zivuvuru/Main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Rtl::InitMainThread();
    InitCommonUtils();
    InitClipboardFormats();
    InstallExPopupList();
    InitAutoplay();
    LoadPinIcon();

    int exitCode = RunProgram();

    DoneAutoplay();
    return exitCode;
}
