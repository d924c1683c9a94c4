// The workspace grid's arrangements, splitter limits and kept proportions.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "Zivuvuru/Tabs/GridPosition.h"

namespace
{

using namespace WorkspaceLayout;

// All zeros stands for a hidden cell or splitter. No visible one can equal it, because each
// visible rectangle in the table has a positive width and height.
constexpr RECT None = {0, 0, 0, 0};

// RECT has no operator== of its own, so EXPECT_EQ can't compare two of them directly.
bool Same(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// EXPECT_TRUE on Same would report only "false", so the failing rectangle is spelled out in the
// message.
std::string Text(const RECT &r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// Unequal proportions so that a row or column taking the wrong one shows: usable width 999 gives
// 399 (40 %) and 599 (60 %), usable height 599 gives 179 (30 %).
TEST(WorkspaceLayout, SixteenOccupanciesIn1000x600)
{
    // The digits of Occupancy follow the order of Cells. Where one vertical splitter runs the full
    // height, the top proportion (399) applies if the left top cell is occupied, otherwise the
    // bottom one (599): "1001" splits at 399, "0110" at 599. Only "1111" shows both vertical
    // splitters, each in its own row. The horizontal splitter spans just the column it divides, or
    // the whole width when both columns are split.
    struct Case
    {
        const char *Occupancy;
        RECT Cells[4];     // LeftTop, LeftBottom, RightTop, RightBottom; None hidden
        RECT Splitters[3]; // VerticalTop, VerticalBottom, Horizontal; None hidden
        // The topmost occupied cell of the right column, or of the left column when the right one
        // is empty.
        TGridPosition RightTopTab;
    } cases[] = {
        {"0000", {None, None, None, None}, {None, None, None}, gpLeftBottom},
        {"1000", {{0, 0, 1000, 600}, None, None, None}, {None, None, None}, gpLeftTop},
        {"0100", {None, {0, 0, 1000, 600}, None, None}, {None, None, None}, gpLeftBottom},
        {"0010", {None, None, {0, 0, 1000, 600}, None}, {None, None, None}, gpRightTop},
        {"0001", {None, None, None, {0, 0, 1000, 600}}, {None, None, None}, gpRightBottom},
        {"1100", {{0, 0, 1000, 179}, {0, 180, 1000, 600}, None, None}, {None, None, {0, 179, 1000, 180}}, gpLeftTop},
        {"0011", {None, None, {0, 0, 1000, 179}, {0, 180, 1000, 600}}, {None, None, {0, 179, 1000, 180}}, gpRightTop},
        {"1010", {{0, 0, 399, 600}, None, {400, 0, 1000, 600}, None}, {{399, 0, 400, 600}, None, None}, gpRightTop},
        {"0101", {None, {0, 0, 599, 600}, None, {600, 0, 1000, 600}}, {None, {599, 0, 600, 600}, None}, gpRightBottom},
        {"0110", {None, {0, 0, 599, 600}, {600, 0, 1000, 600}, None}, {None, {599, 0, 600, 600}, None}, gpRightTop},
        {"1001", {{0, 0, 399, 600}, None, None, {400, 0, 1000, 600}}, {{399, 0, 400, 600}, None, None}, gpRightBottom},
        {"1101",
         {{0, 0, 399, 179}, {0, 180, 399, 600}, None, {400, 0, 1000, 600}},
         {{399, 0, 400, 600}, None, {0, 179, 399, 180}},
         gpRightBottom},
        {"1110",
         {{0, 0, 399, 179}, {0, 180, 399, 600}, {400, 0, 1000, 600}, None},
         {{399, 0, 400, 600}, None, {0, 179, 399, 180}},
         gpRightTop},
        {"1011",
         {{0, 0, 399, 600}, None, {400, 0, 1000, 179}, {400, 180, 1000, 600}},
         {{399, 0, 400, 600}, None, {400, 179, 1000, 180}},
         gpRightTop},
        {"0111",
         {None, {0, 0, 599, 600}, {600, 0, 1000, 179}, {600, 180, 1000, 600}},
         {None, {599, 0, 600, 600}, {600, 179, 1000, 180}},
         gpRightTop},
        {"1111",
         {{0, 0, 399, 179}, {0, 180, 599, 600}, {400, 0, 1000, 179}, {600, 180, 1000, 600}},
         {{399, 0, 400, 179}, {599, 180, 600, 600}, {0, 179, 1000, 180}},
         gpRightTop},
    };
    // In the order WidthTop, WidthBottom, Height, in percent. The pixel results round down: 999 *
    // 40 / 100 is 399.6 and gives 399.
    const Proportions proportions{40, 60, 30};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Occupancy);
        // An empty grid keeps whatever was top right before.
        const Arrangement a = Arrange(c.Occupancy, proportions, {1000, 600}, gpLeftBottom);
        for (int i = 0; i < 4; ++i)
        {
            // Visibility and rectangle are checked separately, so a hidden cell must also come
            // back zeroed and not hold stale coordinates.
            EXPECT_EQ(a.CellVisible[i], !Same(c.Cells[i], None)) << "cell " << i;
            EXPECT_TRUE(Same(a.Cells[i], c.Cells[i])) << "cell " << i << " " << Text(a.Cells[i]);
        }
        for (int i = 0; i < SplitterCount; ++i)
        {
            EXPECT_EQ(a.SplitterVisible[i], !Same(c.Splitters[i], None)) << "splitter " << i;
            EXPECT_TRUE(Same(a.Splitters[i], c.Splitters[i])) << "splitter " << i << " " << Text(a.Splitters[i]);
        }
        EXPECT_EQ(a.RightTopTab, c.RightTopTab);
    }
}

TEST(WorkspaceLayout, NewWindowSplitsTheUpperRowInHalves)
{
    // Default proportions are halves. Of 1000 pixels the splitter takes one, and half of 999
    // rounds down to 499, so the right cell gets the odd pixel: 499 + 1 + 500.
    const Arrangement a = Arrange(OccupancyString(true, false, true, false), Proportions{}, {1000, 600});
    EXPECT_EQ(a.Cell(gpLeftTop).right - a.Cell(gpLeftTop).left, 499);
    EXPECT_EQ(a.Cell(gpRightTop).right - a.Cell(gpRightTop).left, 500);
    EXPECT_EQ(OccupancyString(false, true, false, true), "0101");
}

TEST(WorkspaceLayout, SplitterLimits)
{
    // Size is the extent before the splitter. Both sides must keep a minimum, 310 across and 300
    // down, after the splitter's pixel is taken off: 689 leaves 1000 - 689 - 1 = 310 and passes,
    // 690 leaves 309 and fails. Likewise 399 of 700 leaves 300, and 400 leaves 299.
    struct Case
    {
        int Size;
        bool Vertical, Horizontal; // in a 1000 x 700 grid area
    } cases[] = {{200, false, false}, {299, false, false}, {300, false, true}, {309, false, true},
                 {310, true, true},   {399, true, true},   {400, true, false}, {689, true, false},
                 {690, false, false}, {999, false, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Size);
        EXPECT_EQ(AcceptsVerticalSize(c.Size, 1000), c.Vertical);
        EXPECT_EQ(AcceptsHorizontalSize(c.Size, 700), c.Horizontal);
    }
}

TEST(WorkspaceLayout, DroppedSplitterKeepsItsShareOnResize)
{
    // The upper row's splitter dropped at 40 % of the grid; the grid then grows or shrinks, as when
    // the window is resized or the left pane appears.
    const std::string twoCells = "1010";
    // 400 * 100 / 999 rounds down to 40. Only the dragged splitter's share changes; the other two
    // stay at the default 50.
    const Proportions p = Dropped(Proportions{}, VerticalTop, 400, twoCells, {1000, 600});
    EXPECT_EQ(p.WidthTop, 40);
    EXPECT_EQ(p.WidthBottom, 50);
    EXPECT_EQ(p.Height, 50);
    struct Case
    {
        int Width, LeftWidth;
    } cases[] = {{1000, 399}, {1500, 599}, {700, 279}};
    // The same stored percentage is laid out at each width, so rounding does not build up from one
    // resize to the next: 40 % of 1499 is 599, of 699 is 279.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Width);
        const Arrangement a = Arrange(twoCells, p, {c.Width, 600});
        EXPECT_EQ(a.Cell(gpLeftTop).right, c.LeftWidth);
        EXPECT_EQ(a.Cell(gpRightTop).left, c.LeftWidth + SplitterSize);
        EXPECT_EQ(a.Cell(gpRightTop).right, c.Width);
    }
}

TEST(WorkspaceLayout, EachSplitterSetsItsOwnProportion)
{
    const Proportions start{50, 50, 50};
    // 333 * 100 / 999 rounds down to 33, and the upper row's share must stay as it was.
    const Proportions lower = Dropped(start, VerticalBottom, 333, "1111", {1000, 600});
    EXPECT_EQ(lower.WidthTop, 50);
    EXPECT_EQ(lower.WidthBottom, 33);
    // The height is measured less the horizontal splitter: 420 * 100 / 599.
    const Proportions height = Dropped(start, Horizontal, 420, "1011", {1000, 600});
    EXPECT_EQ(height.Height, 70);
    EXPECT_EQ(height.WidthTop, 50);
    const Arrangement a = Arrange("1011", height, {1000, 800});
    EXPECT_EQ(a.Cell(gpRightTop).bottom, 559); // 70 % of 799
    // The left column holds one cell, so it keeps the full height whatever the horizontal share
    // is.
    EXPECT_EQ(a.Cell(gpLeftTop).bottom, 800);
}

TEST(WorkspaceLayout, SplitTargetsAndSwaps)
{
    // If the target cell is occupied, SwapA and SwapB name the exchange that frees it; gpInvalid
    // in both means no exchange is needed. A horizontal split from a bottom cell targets that same
    // cell, so its present pane moves up first.
    struct Case
    {
        bool Vertical;
        TGridPosition From;
        const char *Before;
        TGridPosition NewPosition, SwapA, SwapB;
        const char *After; // occupancy once the pane sits in its new cell
    } cases[] = {
        {true, gpLeftTop, "1000", gpRightTop, gpInvalid, gpInvalid, "1010"},
        {true, gpLeftTop, "1010", gpRightTop, gpRightTop, gpRightBottom, "1011"},
        {true, gpLeftBottom, "0101", gpRightBottom, gpRightBottom, gpRightTop, "0111"},
        {true, gpRightTop, "0010", gpLeftTop, gpInvalid, gpInvalid, "1010"},
        {true, gpRightTop, "1010", gpLeftTop, gpLeftTop, gpLeftBottom, "1110"},
        // The occupied lower-left cell moves up; the pane opens below it.
        {true, gpRightBottom, "0101", gpLeftBottom, gpLeftBottom, gpLeftTop, "1101"},
        {true, gpRightBottom, "0001", gpLeftBottom, gpInvalid, gpInvalid, "0101"},
        {false, gpLeftTop, "1000", gpLeftBottom, gpInvalid, gpInvalid, "1100"},
        {false, gpRightTop, "0010", gpRightBottom, gpInvalid, gpInvalid, "0011"},
        {false, gpLeftBottom, "0100", gpLeftBottom, gpLeftBottom, gpLeftTop, "1100"},
        {false, gpRightBottom, "0101", gpRightBottom, gpRightBottom, gpRightTop, "0111"},
        {false, gpInvalid, "1000", gpInvalid, gpInvalid, gpInvalid, "1000"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.Vertical ? "vertical " : "horizontal ") + std::to_string(c.From) + " " + c.Before);
        const SplitTarget t = ChooseSplitTarget(c.Vertical, c.From, c.Before);
        EXPECT_EQ(t.NewPosition, c.NewPosition);
        EXPECT_EQ(t.SwapA, c.SwapA);
        EXPECT_EQ(t.SwapB, c.SwapB);
        // The swap must come before the new pane is marked. For "1010" split from the left top,
        // swapping gives "1001" and marking the right top gives "1011"; marking first would lose a
        // pane. Swapping gpInvalid with itself must leave the string unchanged.
        std::string after = Swapped(c.Before, t.SwapA, t.SwapB);
        // Positions count from 1 in the order of the occupancy digits, hence the - 1. Without a
        // valid target there is no digit to set.
        if (t.NewPosition != gpInvalid)
            after[t.NewPosition - 1] = '1';
        EXPECT_EQ(after, c.After);
    }
}

} // namespace
