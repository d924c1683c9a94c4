/*
 * Only logs a requested update check, as in "2 recheck silent", and leaves the automatic one
 * empty.
 */
#include "Common/Updater.h"

#include <string>

#include "Common/Logger.h"

void AutoCheckForUpdates(TProgramIndex)
{
}

void CheckForUpdates(Ui::TForm *, TProgramIndex index, bool recheck, bool silent)
{
    XLog::Info(L"CheckForUpdates",
               std::to_wstring(static_cast<int>(index)) + (recheck ? L" recheck" : L"") + (silent ? L" silent" : L""));
}
