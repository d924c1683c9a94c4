#pragma once
// The program's tab look: a flat strip in the owner's colour, the selected tab in the button-face
// colour, numbers before the first ten captions, the close button in place of the icon of the tab
// under the mouse, and tabs that narrow with their number down to a floor.
#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "Zivuvuru/Tabs/JvTabBar.h"

// The one tab of the whole process that shows its close button now (hovering another bar's tab
// takes the button away from the first bar).
extern TJvTabBarItem *HotCloseTab;

class TJvTabBarXPPainter : public TJvModernTabBarPainter
{
  public:
    explicit TJvTabBarXPPainter(Ui::TComponent *owner);
    ~TJvTabBarXPPainter() override;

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
    // Icons drawn once onto their tab's fill colour and then only copied: blending a list's image
    // costs far more than the rest of a tab, and a bar shows the same few icons on one or two
    // colours. They sit side by side in one bitmap that stays selected into its DC, since selecting
    // a bitmap costs about as much as the blending.
    struct CachedIcon
    {
        HIMAGELIST List;
        int Index, Count;
        COLORREF Back;
        bool Enabled;
    };
    static constexpr int IconCells = 64;
    void DrawIcon(HDC dc, const Ui::TImageList &images, int x, int y, int index, bool enabled, COLORREF back);
    void ForgetIcons();

    int fixedTabSize_ = 0;
    std::vector<CachedIcon> icons_;
    HDC iconDc_ = nullptr;
    HBITMAP iconBitmap_ = nullptr;
    HGDIOBJ iconOld_ = nullptr;
    int iconWidth_ = 0, iconHeight_ = 0, iconBits_ = 0;
};
