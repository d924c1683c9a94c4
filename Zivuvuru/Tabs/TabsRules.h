#pragma once
// The decisions of splitting and closing tabs as plain functions: when a split makes the window
// grow and by how much, when a window fills its screen, how a close gives the room back, which tab
// is selected after a tab leaves, how a list of paths becomes folders and files, and where closed
// tabs come back.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TabsRules
{

// A pre-split value that no growing split has set yet.
inline constexpr int Unset = -666;

// What a workspace window remembers of the splits that grew it: its normal size and edge before the
// last growing split, handed back when a close shrinks it, and whether a split maximized it itself.
// The window keeps it; the tab set takes it, changes it and gives it back.
struct SplitMemory
{
    int Width = Unset;
    int Height = Unset;
    int Left = Unset;
    int Top = Unset;
    bool MaximizedAutomatic = false;
};
// A tab set spans the grid's height (width) while it is less than this much smaller.
inline constexpr int GrowHeightThreshold = 50;
inline constexpr int GrowWidthThreshold = 10;
// The least size of a window that grew for a split, and of one that shrank after a close.
inline constexpr int MinGrownHeight = 600;
inline constexpr int MinGrownWidth = 700;
inline constexpr int MinShrunkHeight = 300;
inline constexpr int MinShrunkWidth = 400;
// A window this close to its work area counts as filling it.
inline constexpr int FitTolerance = 20;
// From Windows 10 on a window's invisible resize border is this wide at the left, right and bottom.
inline constexpr int Windows10Frame = 7;
// A shrink target below this is no size at all.
inline constexpr int MinShrinkTarget = 50;

// Which directions a split grows the window in. A horizontal split grows the height while the tab
// set spans the grid's height; a vertical one the width while it spans the grid's width, and the
// height too when it joins a column that already holds a tab set (two tab sets shown).
struct Growth
{
    bool Width = false;
    bool Height = false;
};
Growth DecideGrowth(bool isVertical, bool allowDynamicResize, int panelsCount, SIZE grid, SIZE tabs);

// The grown length: the window's length plus its room outside the grid, at most the work area's.
int GrownLength(int length, int extra, int workLength);
// The normal rectangle after growing to newHeight (the bottom moves) or newWidth (the right edge
// moves); from Windows 10 on the frame allowance is added.
RECT GrowHeight(RECT normal, int newHeight, bool windows10);
RECT GrowWidth(RECT normal, int newWidth, bool windows10);

// Whether a window of that size fills a work area of that size, within FitTolerance either way.
bool FillsWorkArea(SIZE window, SIZE workArea);

// Giving back the room of a closed tab set along one axis. start/end: the normal rectangle's edges
// on that axis; closedLength: the closed tab set's length; preSplitLength/preSplitStart: the values
// kept by the last growing split (Unset when none). False when nothing shrinks.
struct Shrink
{
    bool Shrinks = false;
    int Start = 0;
    int End = 0;
};
Shrink ShrinkAxis(int start, int end, int closedLength, int preSplitLength, int preSplitStart, int workLength);

// Which direction a close shrinks first, and which next when the first did not shrink. before and
// after: the occupancy ("0"/"1" for LeftTop, LeftBottom, RightTop, RightBottom) around the close.
enum class ShrinkDirection
{
    None,
    Width,
    Height,
};
struct ShrinkPlan
{
    ShrinkDirection First = ShrinkDirection::None;
    ShrinkDirection Then = ShrinkDirection::None;
};
ShrinkPlan PlanShrink(std::string_view before, std::string_view after);

// The tab selected after the tab at index leaves (indexes before it left): the next one for the
// first tab, else the one to its left.
int NeighbourAfterRemove(int index);

// A list of paths as folders to open and files to select: folders once (compared lower-cased), every
// other path a file (once) whose folder joins the folders. Empty lines are skipped.
struct ClassifiedPaths
{
    std::vector<std::wstring> Folders;
    std::vector<std::wstring> Files;
};
ClassifiedPaths ClassifyPaths(const std::vector<std::wstring> &paths,
                              const std::function<bool(const std::wstring &)> &isFolder);
// The folder a file is selected in: the path's directory part, cleaned.
std::wstring FolderOfFile(const std::wstring &file);

// The tabs after the closed ones come back, from the last closed to the first, each at the index it
// had when it closed (at the end when that is beyond the tabs).
std::vector<std::wstring> Reopened(std::vector<std::wstring> tabs,
                                   const std::vector<std::pair<std::wstring, int>> &closed);

} // namespace TabsRules
