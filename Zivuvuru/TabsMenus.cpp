#include "Zivuvuru/Tabs.h"

// Contract stand-in; the tab set's menus replace it.

void TfrmTabs::GenerateDynamicActions(bool)
{
}
