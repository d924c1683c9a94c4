#pragma once
// The record binding a tab to its explorer pane.
#include <string>

namespace Ui
{
class TPanel;
}
class TfrmTabs;
class TJvTabBarItem;
class TZivuvuruInstance;

// The record of one tab. The tab set creates it with the tab and keeps it in the tab item's data;
// once a pane is bound (ZivuvuruInstance set) the pane owns it and frees it with itself.
class TTabZivuvuruBrige
{
  public:
    Ui::TPanel *Panel = nullptr;                   // host panel of the tab's explorer pane
    TfrmTabs *FormTabs = nullptr;                  // the tab set that owns the tab
    TJvTabBarItem *Tab = nullptr;                  // the tab item; its data points back here
    TZivuvuruInstance *ZivuvuruInstance = nullptr; // null until the tab is first shown
    std::wstring InitCaptionTab;                   // caption shown before the pane exists
    std::wstring InitPath;                         // folder the pane opens when it is created
};
