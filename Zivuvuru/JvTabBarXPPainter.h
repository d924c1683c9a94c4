#pragma once
// The program's tab look: a flat strip in the owner's colour, the selected tab in the button-face
// colour, numbers before the first ten captions, the close button in place of the icon of the tab
// under the mouse, and tabs that narrow with their number down to a floor.
#include "Zivuvuru/JvTabBar.h"

// The one tab of the whole process that shows its close button now (hovering another bar's tab
// takes the button away from the first bar).
extern TJvTabBarItem *HotCloseTab;

class TJvTabBarXPPainter : public TJvModernTabBarPainter
{
  public:
    explicit TJvTabBarXPPainter(Ui::TComponent *owner);

    void DrawBackground(Ui::TCanvas &canvas, TJvCustomTabBar &bar, const RECT &r) override;
    void DrawTab(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &r) override;
    void DrawDivider(Ui::TCanvas &canvas, TJvTabBarItem &leftTab, const RECT &r) override;
    void DrawMoveDivider(Ui::TCanvas &canvas, TJvTabBarItem &tab, bool moveLeft) override;
    SIZE GetTabSize(Ui::TCanvas &canvas, TJvTabBarItem &tab) override;
    RECT GetCloseRect(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &r) override;

    int FixedTabSize() const
    {
        return fixedTabSize_;
    }
    void SetFixedTabSize(int v);

  private:
    int fixedTabSize_ = 0;
};
