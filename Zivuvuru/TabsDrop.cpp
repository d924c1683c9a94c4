#include "Zivuvuru/Tabs.h"

// Contract stand-in; drag and drop onto tab sets replaces it.

void TfrmTabs::tbrTabsDragOver(Ui::TComponent *, Ui::TComponent *, int, int, bool &accept)
{
    accept = false;
}

void TfrmTabs::tbrTabsDragDrop(Ui::TComponent *, Ui::TComponent *, int, int)
{
}

bool PinFileToFolder(TZivuvuruInstance *, const std::wstring &)
{
    return false;
}
