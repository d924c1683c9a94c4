// Sorting by a column, the folder's view style, the list-view button's menu and its cycle of styles.
#include "Zivuvuru/Zivuvuru.h"

void TZivuvuruInstance::ConnectViewCommands()
{
}

void TZivuvuruInstance::SortByColumn(int)
{
}

void TZivuvuruInstance::SetFolderViewStyle(TZivuvuruViewStyle)
{
}

bool TZivuvuruInstance::TryToSwitchToNextViewStyle(TZivuvuruViewStyle)
{
    return false;
}
