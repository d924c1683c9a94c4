/*
 * Ties the address bar to a tab set and that set's workspace; null keeps the old ties.
 */
#include "Zivuvuru/JamBreadCrumbBar.h"

#include "Zivuvuru/Tabs.h"

TJamShellBreadCrumbBar::TJamShellBreadCrumbBar(Ui::TComponent *owner) : Shl::TBreadCrumbBar(owner)
{
}

void TJamShellBreadCrumbBar::ServeTabs(TfrmTabs *tabs)
{
    if (!tabs)
        return;
    Tabs = tabs;
    Workspace = tabs->Workspace;
}
