#pragma once
// The workspace window's 2x2 grid as plain functions: which rectangles the occupied cells and the
// splitters take for the sixteen occupancies, which cell counts as the top-right one, the splitter
// limits and how a dropped splitter turns into the proportions that later resizes keep.
#include <windows.h>

#include <string>
#include <string_view>

#include "Zivuvuru/Tabs/GridPosition.h"

namespace WorkspaceLayout
{

// Splitters are one pixel thick.
constexpr int SplitterSize = 1;
// A vertical splitter leaves at least this much on its left and right.
constexpr int MinCellWidth = 310;
// The horizontal splitter leaves at least this much above and below.
constexpr int MinCellHeight = 300;

// Percentages of the usable width (upper and lower row's left cell) and height (upper row).
struct Proportions
{
    int WidthTop = 50;
    int WidthBottom = 50;
    int Height = 50;
};

// Four characters "0"/"1" in the order LeftTop, LeftBottom, RightTop, RightBottom.
std::string OccupancyString(bool leftTop, bool leftBottom, bool rightTop, bool rightBottom);

// Whether the cell at position is "1" in occupancy; gpInvalid and short strings give false.
bool IsOccupied(std::string_view occupancy, TGridPosition position);

enum Splitter
{
    VerticalTop,
    VerticalBottom,
    Horizontal,
    SplitterCount
};

struct Arrangement
{
    // Indexed by position - 1 (gpLeftTop .. gpRightBottom); a hidden cell has an empty rectangle.
    bool CellVisible[4] = {};
    RECT Cells[4] = {};
    bool SplitterVisible[SplitterCount] = {};
    RECT Splitters[SplitterCount] = {};
    // The cell whose tab set shows the options button.
    TGridPosition RightTopTab = gpInvalid;

    const RECT &Cell(TGridPosition position) const
    {
        return Cells[position - 1];
    }
    bool Shows(TGridPosition position) const
    {
        return position != gpInvalid && CellVisible[position - 1];
    }
};

// Width that the proportions divide: the client width less a visible vertical splitter.
int UsableWidth(std::string_view occupancy, int clientWidth);
// Height that the proportion divides: the client height less a visible horizontal splitter.
int UsableHeight(std::string_view occupancy, int clientHeight);

// Arranges the occupied cells in a client area of the given size. With no cell occupied nothing
// shows and RightTopTab stays previousRightTopTab.
Arrangement Arrange(std::string_view occupancy, const Proportions &proportions, SIZE client,
                    TGridPosition previousRightTopTab = gpInvalid);

// Whether a splitter may move so that the cell left of / above it gets newSize pixels of a grid
// area of gridLength pixels.
bool AcceptsVerticalSize(int newSize, int gridWidth);
bool AcceptsHorizontalSize(int newSize, int gridHeight);

// The proportions after a splitter was dropped so that the cell left of / above it is cellLength
// pixels long; resizes keep this percentage.
Proportions Dropped(const Proportions &proportions, Splitter splitter, int cellLength, std::string_view occupancy,
                    SIZE client);

// Where a pane split off a tab set goes, and which two cells of one column exchange places first
// so that the target cell is free (swapA and swapB gpInvalid: no exchange).
struct SplitTarget
{
    TGridPosition NewPosition = gpInvalid;
    TGridPosition SwapA = gpInvalid;
    TGridPosition SwapB = gpInvalid;
};

// A vertical split goes to the same row of the other column; when that cell is occupied the other
// column's two cells exchange places first. A horizontal split from an upper cell goes below it;
// from a lower cell the two cells of its column always exchange, the occupied lower cell moving up
// and the pane going below it.
SplitTarget ChooseSplitTarget(bool isVertical, TGridPosition from, std::string_view occupancy);

// The occupancy after the cells a and b exchanged places.
std::string Swapped(std::string_view occupancy, TGridPosition a, TGridPosition b);

} // namespace WorkspaceLayout
