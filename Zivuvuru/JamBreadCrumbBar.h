#pragma once
// The pane's address bar: the platform's crumb bar plus the pane, tab set and workspace it serves.
// Its own menus and editing arrive with the bar's own step; until then it is the platform's bar.
#include "Platform/ShellView/BreadCrumbBar.h"

class TfrmWorkspace;
class TfrmTabs;
class TJamSystemShellView;

class TJamShellBreadCrumbBar : public Shl::TBreadCrumbBar
{
  public:
    explicit TJamShellBreadCrumbBar(Ui::TComponent *owner);

    std::wstring ClassName() const override
    {
        return L"TJamShellBreadCrumbBar";
    }

    // The bar serves that tab set and its workspace (a spare pane's bar is made before it has one).
    void ServeTabs(TfrmTabs *tabs);

    TfrmWorkspace *Workspace = nullptr;
    TfrmTabs *Tabs = nullptr;
    // The list view the bar's pane shows.
    TJamSystemShellView *Zivuvuru = nullptr;
};
