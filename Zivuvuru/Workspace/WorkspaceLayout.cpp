/*
 * Computes the rectangles of a two-by-two grid from a four-character occupancy string, percentages
 * and a client size, without touching a window. Arrange takes the pixels left beside the splitters
 * from UsableWidth and UsableHeight, turns percentages into lengths and cuts the client area with
 * the two Split helpers. Dropped goes the other way, from pixels to a percentage, and must divide
 * by the same usable length. ChooseSplitTarget names a new pane's cell and the exchange to make
 * first, which Swapped applies to an occupancy string.
 */
#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "Zivuvuru/Tabs/GridPosition.h"

#include <algorithm>
#include <utility>

namespace WorkspaceLayout
{

namespace
{

bool Has(std::string_view occupancy, TGridPosition position)
{
    return IsOccupied(occupancy, position);
}

// Rounds down and counts a negative length as 0: 50 percent of 999 is 499.
int Percent(int percent, int length)
{
    return percent * std::max(length, 0) / 100;
}

// Splits area into left | splitter | right with the left part leftWidth wide.
void SplitSideBySide(const RECT &area, int leftWidth, RECT &left, RECT &splitter, RECT &right)
{
    // Cut off at the area's right edge, here and for the splitter, so a narrow area gives empty
    // rectangles instead of reversed ones. An area 1000 wide with leftWidth 499 gives 0 to 499, a
    // splitter from 499 to 500 and 500 to 1000.
    const LONG x = std::min<LONG>(area.left + leftWidth, area.right);
    left = {area.left, area.top, x, area.bottom};
    splitter = {x, area.top, std::min<LONG>(x + SplitterSize, area.right), area.bottom};
    right = {splitter.right, area.top, area.right, area.bottom};
}

// Splits area into top / splitter / bottom with the upper part topHeight high.
void SplitStacked(const RECT &area, int topHeight, RECT &top, RECT &splitter, RECT &bottom)
{
    const LONG y = std::min<LONG>(area.top + topHeight, area.bottom);
    top = {area.left, area.top, area.right, y};
    splitter = {area.left, y, area.right, std::min<LONG>(y + SplitterSize, area.bottom)};
    bottom = {area.left, splitter.bottom, area.right, area.bottom};
}

// Each column needs an occupied cell, in whichever row: "1001", upper left and lower right, counts
// too.
bool AnyVerticalSplitter(std::string_view o)
{
    const bool left = Has(o, gpLeftTop) || Has(o, gpLeftBottom);
    const bool right = Has(o, gpRightTop) || Has(o, gpRightBottom);
    return left && right;
}

// Both cells of one column must be occupied; the diagonal "1001" has no such column, so its two
// cells take the full height.
bool HorizontalSplitter(std::string_view o)
{
    return (Has(o, gpLeftTop) && Has(o, gpLeftBottom)) || (Has(o, gpRightTop) && Has(o, gpRightBottom));
}

} // namespace

std::string OccupancyString(bool leftTop, bool leftBottom, bool rightTop, bool rightBottom)
{
    std::string s(4, '0');
    s[0] = leftTop ? '1' : '0';
    s[1] = leftBottom ? '1' : '0';
    s[2] = rightTop ? '1' : '0';
    s[3] = rightBottom ? '1' : '0';
    return s;
}

bool IsOccupied(std::string_view occupancy, TGridPosition position)
{
    // Tested before the string is indexed, since position - 1 could otherwise lie outside it.
    if (position < gpLeftTop || position > gpRightBottom || occupancy.size() < 4)
        return false;
    return occupancy[position - 1] == '1';
}

int UsableWidth(std::string_view occupancy, int clientWidth)
{
    return std::max(clientWidth - (AnyVerticalSplitter(occupancy) ? SplitterSize : 0), 0);
}

int UsableHeight(std::string_view occupancy, int clientHeight)
{
    return std::max(clientHeight - (HorizontalSplitter(occupancy) ? SplitterSize : 0), 0);
}

Arrangement Arrange(std::string_view o, const Proportions &p, SIZE client, TGridPosition previousRightTopTab)
{
    Arrangement a;
    a.RightTopTab = previousRightTopTab;
    const bool lt = Has(o, gpLeftTop), lb = Has(o, gpLeftBottom), rt = Has(o, gpRightTop), rb = Has(o, gpRightBottom);
    const int count = lt + lb + rt + rb;
    if (count == 0)
        return a;

    const RECT all = {0, 0, std::max<LONG>(client.cx, 0), std::max<LONG>(client.cy, 0)};
    // Splitter pixels come off before the percentages apply: 1000 pixels with a vertical splitter
    // leave 999, so 50 percent is 499 and the right cell gets 500.
    const int w = UsableWidth(o, client.cx);
    const int hh = UsableHeight(o, client.cy);
    auto show = [&a](TGridPosition position, const RECT &r) {
        a.CellVisible[position - 1] = true;
        a.Cells[position - 1] = r;
    };
    auto showSplitter = [&a](Splitter s) { a.SplitterVisible[s] = true; };

    if (count == 1)
    {
        const TGridPosition only = lt ? gpLeftTop : lb ? gpLeftBottom : rt ? gpRightTop : gpRightBottom;
        show(only, all);
        a.RightTopTab = only;
        return a;
    }

    RECT left{}, right{}, upper{}, lower{};
    if (count == 4)
    {
        // Two rows, each with its own vertical splitter and proportion.
        SplitStacked(all, Percent(p.Height, hh), upper, a.Splitters[Horizontal], lower);
        SplitSideBySide(upper, Percent(p.WidthTop, w), a.Cells[gpLeftTop - 1], a.Splitters[VerticalTop],
                        a.Cells[gpRightTop - 1]);
        SplitSideBySide(lower, Percent(p.WidthBottom, w), a.Cells[gpLeftBottom - 1], a.Splitters[VerticalBottom],
                        a.Cells[gpRightBottom - 1]);
        for (bool &v : a.CellVisible)
            v = true;
        for (bool &v : a.SplitterVisible)
            v = true;
        a.RightTopTab = gpRightTop;
        return a;
    }

    // With two or three cells left, no vertical splitter means that exactly two are occupied and
    // share a column.
    if (!AnyVerticalSplitter(o))
    {
        // One column of two cells.
        const TGridPosition top = lt ? gpLeftTop : gpRightTop;
        const TGridPosition bottom = lt ? gpLeftBottom : gpRightBottom;
        SplitStacked(all, Percent(p.Height, hh), upper, a.Splitters[Horizontal], lower);
        show(top, upper);
        show(bottom, lower);
        showSplitter(Horizontal);
        a.RightTopTab = top;
        return a;
    }

    // Two columns. The left column's width follows the upper row's proportion unless its only
    // cell is the lower-left one.
    const bool leftIsBottomOnly = lb && !lt;
    const Splitter vertical = leftIsBottomOnly ? VerticalBottom : VerticalTop;
    // For "0111" WidthBottom sets the left width, for "1110" WidthTop does; the single cell in a
    // column takes its full height.
    SplitSideBySide(all, Percent(leftIsBottomOnly ? p.WidthBottom : p.WidthTop, w), left, a.Splitters[vertical], right);
    showSplitter(vertical);

    if (lt && lb)
    {
        SplitStacked(left, Percent(p.Height, hh), upper, a.Splitters[Horizontal], lower);
        show(gpLeftTop, upper);
        show(gpLeftBottom, lower);
        showSplitter(Horizontal);
    }
    else
        show(lt ? gpLeftTop : gpLeftBottom, left);

    if (rt && rb)
    {
        SplitStacked(right, Percent(p.Height, hh), upper, a.Splitters[Horizontal], lower);
        show(gpRightTop, upper);
        show(gpRightBottom, lower);
        showSplitter(Horizontal);
    }
    else
        show(rt ? gpRightTop : gpRightBottom, right);

    // A right column without an upper cell hands the role to its lower one.
    a.RightTopTab = rt ? gpRightTop : gpRightBottom;
    return a;
}

bool AcceptsVerticalSize(int newSize, int gridWidth)
{
    // In a grid 1000 wide 310 to 689 pass: 689 leaves 311, the splitter's pixel and 310 for the
    // right cell. At 620 or less nothing passes.
    return newSize >= MinCellWidth && newSize < gridWidth - MinCellWidth;
}

bool AcceptsHorizontalSize(int newSize, int gridHeight)
{
    return newSize >= MinCellHeight && newSize < gridHeight - MinCellHeight;
}

Proportions Dropped(const Proportions &proportions, Splitter splitter, int cellLength, std::string_view occupancy,
                    SIZE client)
{
    Proportions p = proportions;
    const int span = splitter == Horizontal ? UsableHeight(occupancy, client.cy) : UsableWidth(occupancy, client.cx);
    if (span <= 0)
        return p;
    // span is at least 1 here, so nothing divides by zero. The result rounds down: 500 of 999
    // pixels is stored as 50.
    const int percent = cellLength * 100 / span;
    if (splitter == VerticalTop)
        p.WidthTop = percent;
    else if (splitter == VerticalBottom)
        p.WidthBottom = percent;
    else
        p.Height = percent;
    return p;
}

SplitTarget ChooseSplitTarget(bool isVertical, TGridPosition from, std::string_view occupancy)
{
    SplitTarget t;
    // From the upper left in "1010" the target, upper right, is taken: it becomes NewPosition and
    // the right column's cells are to be exchanged, which makes "1001" and leaves the target free.
    auto swapWhenOccupied = [&](TGridPosition target, TGridPosition other) {
        t.NewPosition = target;
        if (IsOccupied(occupancy, target))
        {
            t.SwapA = target;
            t.SwapB = other;
        }
    };
    if (isVertical)
    {
        switch (from)
        {
        case gpLeftTop:
            swapWhenOccupied(gpRightTop, gpRightBottom);
            break;
        case gpLeftBottom:
            swapWhenOccupied(gpRightBottom, gpRightTop);
            break;
        case gpRightTop:
            swapWhenOccupied(gpLeftTop, gpLeftBottom);
            break;
        case gpRightBottom:
            swapWhenOccupied(gpLeftBottom, gpLeftTop);
            break;
        default:
            break;
        }
        return t;
    }
    // A horizontal split does not look at occupancy; a position outside the four cells leaves all
    // fields gpInvalid.
    switch (from)
    {
    case gpLeftTop:
        t.NewPosition = gpLeftBottom;
        break;
    case gpRightTop:
        t.NewPosition = gpRightBottom;
        break;
    case gpLeftBottom:
        t = {gpLeftBottom, gpLeftBottom, gpLeftTop};
        break;
    case gpRightBottom:
        t = {gpRightBottom, gpRightBottom, gpRightTop};
        break;
    default:
        break;
    }
    return t;
}

// A short string or a position outside the four cells returns the occupancy unchanged; "1010" with
// the two right cells exchanged is "1001".
std::string Swapped(std::string_view occupancy, TGridPosition a, TGridPosition b)
{
    std::string s(occupancy);
    if (s.size() >= 4 && a >= gpLeftTop && a <= gpRightBottom && b >= gpLeftTop && b <= gpRightBottom)
        std::swap(s[a - 1], s[b - 1]);
    return s;
}

} // namespace WorkspaceLayout
