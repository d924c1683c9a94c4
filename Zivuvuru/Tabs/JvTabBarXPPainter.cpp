/*
 * Paints the tabs and measures them, with two caches to keep repaints cheap. DrawTab fills the
 * tab, then draws either the icon or, for a hot tab, the close button in the icon's place, then
 * the caption. DrawIcon copies icons from a strip of ready-made cells, which ForgetIcons drops
 * when icon size or colour depth changes or the strip is full. GetTabSize stores its result in the
 * tab itself, and HotCloseTab is shared by the painters of all bars.
 */
#include "Zivuvuru/Tabs/JvTabBarXPPainter.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/ImageList.h"
#include "Zivuvuru/Tabs/JvTabBarLayout.h"

TJvTabBarItem *HotCloseTab = nullptr;

TJvTabBarXPPainter::TJvTabBarXPPainter(Ui::TComponent *owner) : TJvModernTabBarPainter(owner)
{
}

TJvTabBarXPPainter::~TJvTabBarXPPainter()
{
    ForgetIcons();
}

void TJvTabBarXPPainter::ForgetIcons()
{
    icons_.clear();
    if (iconDc_)
    {
        // GDI does not delete a bitmap that is selected into a DC, so the DC gets its first bitmap
        // back before both go.
        SelectObject(iconDc_, iconOld_);
        DeleteDC(iconDc_);
    }
    if (iconBitmap_)
        DeleteObject(iconBitmap_);
    iconDc_ = nullptr;
    iconBitmap_ = nullptr;
    iconOld_ = nullptr;
}

void TJvTabBarXPPainter::DrawIcon(HDC dc, const Ui::TImageList &images, int x, int y, int index, bool enabled,
                                  COLORREF back)
{
    int w = images.Width(), h = images.Height(), count = images.Count();
    if (!images.Handle() || index < 0 || index >= count || w <= 0 || h <= 0)
        return;
    // The depth of the bitmap painted on, read from the bitmap: asking the device for it costs as
    // much as drawing the icon.
    BITMAP target{};
    int bits = GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof target, &target) ? target.bmBitsPixel : 0;
    // Another size or depth, or every cell taken by colours and lists that come and go: start over.
    if (w != iconWidth_ || h != iconHeight_ || bits != iconBits_ || icons_.size() >= IconCells)
        ForgetIcons();
    if (!iconDc_)
    {
        iconDc_ = CreateCompatibleDC(dc);
        // Made to match dc and not iconDc_: a fresh memory DC holds a monochrome bitmap, and one
        // matched to it would lose the colours. Icons 16 pixels wide make a strip of 1024.
        iconBitmap_ = CreateCompatibleBitmap(dc, w * IconCells, h);
        if (!iconDc_ || !iconBitmap_)
        {
            ForgetIcons();
            // Without a strip the icon is blended straight onto the target; the next call tries to
            // make the strip again.
            images.Draw(dc, x, y, index, enabled);
            return;
        }
        iconOld_ = SelectObject(iconDc_, iconBitmap_);
        iconWidth_ = w;
        iconHeight_ = h;
        iconBits_ = bits;
    }
    // A full strip was dropped above, so a new cell has number 63 at most and lies inside the
    // bitmap. The list's count is part of the match, so a list that has grown gets new cells.
    size_t cell = 0;
    while (cell < icons_.size() &&
           !(icons_[cell].List == images.Handle() && icons_[cell].Index == index && icons_[cell].Count == count &&
             icons_[cell].Back == back && icons_[cell].Enabled == enabled))
        ++cell;
    int cx = static_cast<int>(cell) * w;
    if (cell == icons_.size())
    {
        HBRUSH brush = CreateSolidBrush(back);
        RECT place{cx, 0, cx + w, h};
        FillRect(iconDc_, &place, brush);
        DeleteObject(brush);
        images.Draw(iconDc_, cx, 0, index, enabled);
        icons_.push_back({images.Handle(), index, count, back, enabled});
    }
    BitBlt(dc, x, y, w, h, iconDc_, cx, 0, SRCCOPY);
}

void TJvTabBarXPPainter::SetFixedTabSize(int v)
{
    if (v == fixedTabSize_)
        return;
    fixedTabSize_ = v;
    Changed();
}

void TJvTabBarXPPainter::DrawBackground(Ui::TCanvas &canvas, TJvCustomTabBar &bar, const RECT &r)
{
    canvas.SetBrushColor(bar.BackgroundColor);
    canvas.FillRect(r);
}

void TJvTabBarXPPainter::DrawTab(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &rect)
{
    TJvCustomTabBar &bar = *tab.GetTabBar();
    RECT r = rect;
    if (tab.Selected())
    {
        canvas.SetBrushColor(Ui::clBtnFace);
        canvas.FillRect(r);
    }
    bool closeShown = bar.CloseButton() && tab.Hot();
    if (tab.ImageIndex() != -1 && bar.Images())
    {
        Ui::TImageList &images = *bar.Images();
        if (!closeShown)
            DrawIcon(canvas.Handle(), images, r.left + bar.Scale(4), r.top + (r.bottom - r.top - images.Height()) / 2,
                     tab.ImageIndex(), tab.Enabled(),
                     Ui::ColorToRGB(tab.Selected() ? Ui::clBtnFace : bar.BackgroundColor));
        // The icon's room is skipped even when the icon is not drawn, so the caption stays put
        // when the close button appears.
        r.left += images.Width() + bar.Scale(2);
    }
    RECT c{};
    if (closeShown)
    {
        c = GetCloseRect(canvas, tab, r);
        // Moves the button back over the icon. At 96 DPI, a tab at 100 with a 16 pixel image has
        // r.left at 118 by now; GetCloseRect answers 122, and 17 less puts the button at 105 to
        // 120.
        c.left -= bar.Scale(17);
        c.right = c.left + bar.Scale(15);
        c.bottom = c.top + bar.Scale(15);
    }
    RECT text{r.left + bar.Scale(bar.Margin()), r.top, r.right - bar.Scale(3), r.bottom};
    std::wstring caption = TabBarLayout::NumberPrefix(tab.Index(), bar.TabCount()) + tab.Caption();
    canvas.SetFont(bar.Font());
    canvas.SetBrushClear(true);
    canvas.TextRect(text, caption,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                        (tab.IsCombinedCaption() ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS));
    canvas.SetBrushClear(false);
    if (closeShown)
    {
        TJvTabBarItem *previous = HotCloseTab;
        // Null while the other bar drops its hot tab, so that painting done during that call finds
        // no close tab. The new value is set after the call, where the other bar can no longer
        // clear it.
        HotCloseTab = nullptr;
        if (previous && previous != &tab && previous->GetTabBar() && previous->GetTabBar() != &bar)
            previous->GetTabBar()->SetHotTab(nullptr);
        HotCloseTab = &tab;
        DrawCloseButton(canvas, tab, c);
    }
    else if (HotCloseTab == &tab)
        HotCloseTab = nullptr;
}

void TJvTabBarXPPainter::DrawDivider(Ui::TCanvas &, TJvTabBarItem &, const RECT &)
{
}

void TJvTabBarXPPainter::DrawMoveDivider(Ui::TCanvas &, TJvTabBarItem &, bool)
{
}

SIZE TJvTabBarXPPainter::GetTabSize(Ui::TCanvas &canvas, TJvTabBarItem &tab)
{
    TJvCustomTabBar &bar = *tab.GetTabBar();
    int count = bar.TabCount(), index = tab.Index();
    // Any numbered tab is measured with the same digit, so its width does not depend on its number
    // and moving it among the first ten keeps the stored size.
    std::wstring measured = (index <= 9 && count >= 2 ? L"0: " : L"") + tab.Caption();
    // The cap depends on the bar's width and the tab count, so both are in the key: a caption
    // "Docs" as one of 5 tabs on a bar of 900 gives "0: Docs9005". A resize or a new tab thus
    // leads to a new measurement.
    std::wstring key = measured + std::to_wstring(bar.Width()) + std::to_wstring(count);
    if (key == tab.LastSizeCaption)
        return tab.LastSize;
    tab.LastSizeCaption = key;
    canvas.SetFont(bar.Font());
    // Without an image list the icon's room is still kept, so tabs look alike either way.
    int imageWidth = bar.Images() ? bar.Images()->Width() : bar.Scale(16);
    int cx = TabBarLayout::CappedTabWidth(canvas.TextWidth(measured), imageWidth + bar.Scale(2), bar.Width(), count,
                                          bar.Scale(12), bar.Scale(150));
    tab.LastSize = {cx, bar.Height() - 3};
    return tab.LastSize;
}

RECT TJvTabBarXPPainter::GetCloseRect(Ui::TCanvas &, TJvTabBarItem &tab, const RECT &r)
{
    TJvCustomTabBar &bar = *tab.GetTabBar();
    RECT c;
    c.left = r.left + bar.Scale(4);
    c.right = c.left + bar.Scale(15);
    c.top = r.top + r.bottom / 2 - bar.Scale(8);
    c.bottom = c.top + bar.Scale(15);
    return c;
}
