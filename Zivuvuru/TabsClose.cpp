/*
 * Gives the closing and removing of a tab empty bodies.
 */
#include "Zivuvuru/Tabs.h"

void TfrmTabs::tbrTabsTabClosed(Ui::TComponent *, TJvTabBarItem *)
{
}

void TfrmTabs::RemoveTab(TJvTabBarItem *)
{
}
