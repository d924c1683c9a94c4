#include "Common/Updater.h"

void AutoCheckForUpdates(TProgramIndex)
{
}
