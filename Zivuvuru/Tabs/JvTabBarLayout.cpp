/*
 * Works out the tab strip's geometry from plain numbers and keeps no state between calls. The
 * results build on one another: tab widths go into PlaceTabs, its required width and last right
 * edge tell PlaceScrollButtons whether the tabs fit, and the bar width found there limits the hits
 * of TabIndexAt.
 */
#include "Zivuvuru/Tabs/JvTabBarLayout.h"

#include <algorithm>

namespace TabBarLayout
{

std::wstring NumberPrefix(int index, int count)
{
    if (count < 2 || index < 0 || index > 9)
        return {};
    return std::to_wstring((index + 1) % 10) + L": ";
}

int CappedTabWidth(int textWidth, int imageWidth, int barWidth, int count, int padding, int floorWidth)
{
    int cx = textWidth + padding + imageWidth;
    if (count > 1)
    {
        // With a bar of 900 pixels, three tabs may take 300 each and so may four (900 / 3). Ten
        // would get 100, which a floor of 150 raises to 150. A tab that needs less than the cap
        // keeps its own width.
        int cap = count < 4 ? barWidth / count : barWidth / (count - 1);
        cx = std::min(cx, std::max(cap, floorWidth));
    }
    return cx;
}

Placement PlaceTabs(const std::vector<int> &widths, const std::vector<int> &dividers, int leftIndex)
{
    Placement p;
    p.Lefts.assign(widths.size(), -1);
    int x = 0, offset = 0, visible = 0;
    for (size_t i = 0; i < widths.size(); ++i)
    {
        if (widths[i] < 0)
            continue;
        p.Lefts[i] = x;
        x += widths[i] + (i < dividers.size() ? dividers[i] : 0);
        if (visible < leftIndex)
        {
            // Moves the tab's room from x to offset, so the next tab starts at 0 again. Widths
            // 100, 80 and 60 with leftIndex 1 give lefts -110, 0 and 80, LastTabRight 140 and
            // RequiredWidth 240.
            offset += x;
            x = 0;
            p.Lefts[i] = -offset - 10;
        }
        ++visible;
    }
    p.RequiredWidth = x + offset;
    p.LastTabRight = x;
    return p;
}

ScrollButtons PlaceScrollButtons(int clientWidth, int clientHeight, int requiredWidth, int lastTabRight, int leftIndex,
                                 bool bottomButtons, bool flat, int size, int inset)
{
    ScrollButtons b;
    // Once scrolled, an exact fit still shows the buttons, or there would be no way back to the
    // left.
    if (clientWidth > requiredWidth || (leftIndex == 0 && clientWidth >= lastTabRight))
    {
        b.BarWidth = clientWidth;
        return b;
    }
    b.Shown = true;
    if (bottomButtons)
    {
        int top = clientHeight - inset;
        b.Left = {clientWidth - 2 * size - (inset - size), top, clientWidth - size - (inset - size), top + size};
        b.Right = {b.Left.right, top, b.Left.right + size, top + size};
    }
    else
    {
        int x = clientWidth - inset;
        int gap = inset - size; // the 2 pixels between the top edge and the first button at 96 DPI
        b.Left = {x, gap / 2, x + size, gap / 2 + size};
        b.Right = {x, b.Left.bottom, x + size, b.Left.bottom + size};
    }
    if (!flat)
        OffsetRect(&b.Right, -1, 0);
    // With size 12, inset 14 and a client width of 300, stacked buttons start at 286 and the tab
    // area ends at 284.
    b.BarWidth = b.Left.left - (inset - size);
    b.LeftState = leftIndex < 1 ? ButtonState::Disabled : ButtonState::Normal;
    b.RightState = lastTabRight >= clientWidth ? ButtonState::Normal : ButtonState::Disabled;
    return b;
}

int TabIndexAt(const std::vector<RECT> &rects, int x, int y, bool buttonsShown, int barWidth)
{
    if (buttonsShown && x >= barWidth)
        return -1;
    POINT p{x, y};
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p))
            return static_cast<int>(i);
    return -1;
}

} // namespace TabBarLayout
