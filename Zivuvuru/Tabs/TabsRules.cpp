/*
 * Computes window geometry for tab sets that are added or closed, and prepares path and tab lists,
 * without touching a window. For growth, DecideGrowth picks the axes, GrownLength limits the new
 * length and GrowHeight or GrowWidth builds the rectangle. For closing, PlanShrink names the
 * directions from the occupancy before and after, and ShrinkAxis computes the new edges along one
 * axis. Results depend on the arguments, so callers must pass both states or the remembered sizes
 * themselves.
 */
#include "Zivuvuru/Tabs/TabsRules.h"

#include <algorithm>
#include <cstdlib>

#include "Common/Paths.h"
#include "Platform/Runtime/Strings.h"

namespace TabsRules
{

Growth DecideGrowth(bool isVertical, bool allowDynamicResize, int panelsCount, SIZE grid, SIZE tabs)
{
    Growth g;
    if (!allowDynamicResize || panelsCount < 1 || panelsCount > 2)
        return g;
    // True when the tabs leave less than the threshold of the grid's height free, meaning they
    // take up nearly all of it.
    const bool spansHeight = grid.cy - tabs.cy < GrowHeightThreshold;
    if (!isVertical)
    {
        g.Height = spansHeight;
        return g;
    }
    g.Width = grid.cx - tabs.cx < GrowWidthThreshold;
    // The new pane joins a column that already holds a tab set only when two are shown.
    g.Height = panelsCount == 2 && spansHeight;
    return g;
}

int GrownLength(int length, int extra, int workLength)
{
    // The cap covers the whole sum: 1200 plus 300 in a work area of 1400 gives 1400.
    return std::min(length + extra, workLength);
}

RECT GrowHeight(RECT normal, int newHeight, bool windows10)
{
    // Top stays put and the frame is added once, because the invisible border of Windows 10
    // windows lies at the left, right and bottom but not the top.
    normal.bottom = normal.top + newHeight + (windows10 ? Windows10Frame : 0);
    return normal;
}

RECT GrowWidth(RECT normal, int newWidth, bool windows10)
{
    // Right must be taken from the old left before the frame moves it; the other order would lose
    // one frame width of the total.
    normal.right = normal.left + newWidth;
    if (windows10)
    {
        normal.left -= Windows10Frame;
        normal.right += Windows10Frame;
    }
    return normal;
}

bool FillsWorkArea(SIZE window, SIZE workArea)
{
    return std::abs(workArea.cx - window.cx) <= FitTolerance && std::abs(workArea.cy - window.cy) <= FitTolerance;
}

Shrink ShrinkAxis(int start, int end, int closedLength, int preSplitLength, int preSplitStart, int workLength)
{
    Shrink s;
    // A remembered length wins over the computed one. Without one, a window from 100 to 1300 that
    // closes 400 gets 800 and, with no remembered edge, runs from 300 to 1100.
    int target = preSplitLength != Unset ? preSplitLength : (end - start) - closedLength;
    if (target < MinShrinkTarget)
        return s;
    target = std::min(target, workLength);
    // Without a remembered edge the window shrinks around its middle.
    s.Start = preSplitStart != Unset ? preSplitStart : start + closedLength / 2;
    s.End = s.Start + target;
    s.Shrinks = true;
    return s;
}

namespace
{
int Occupied(std::string_view occupancy)
{
    return static_cast<int>(std::count(occupancy.begin(), occupancy.end(), '1'));
}

// Both cells of a column hold tabs.
bool HasFullColumn(std::string_view occupancy)
{
    // Characters 0 and 1 are one column, 2 and 3 the other. The size test guards the indexing, so
    // a shorter string has no full column.
    return occupancy.size() >= 4 &&
           ((occupancy[0] == '1' && occupancy[1] == '1') || (occupancy[2] == '1' && occupancy[3] == '1'));
}
} // namespace

ShrinkPlan PlanShrink(std::string_view before, std::string_view after)
{
    const int from = Occupied(before), to = Occupied(after);
    // "1100" to "1000" names height first and width second; "1010" to "1000" names them the other
    // way round.
    if (from == 2 && to == 1)
    {
        // Stacked tab sets gave the window height; side by side or diagonal ones width.
        if (HasFullColumn(before))
            return {ShrinkDirection::Height, ShrinkDirection::Width};
        return {ShrinkDirection::Width, ShrinkDirection::Height};
    }
    // "1110" to "1100" gives width, "1110" to "1010" gives height. There is no second direction
    // here.
    if (from == 3 && to == 2)
    {
        // A full column left behind: the closed tab set stood alone in the other column.
        if (HasFullColumn(after))
            return {ShrinkDirection::Width, ShrinkDirection::None};
        return {ShrinkDirection::Height, ShrinkDirection::None};
    }
    // Other changes, such as four to three, get the default plan, matching DecideGrowth, which
    // grows only for one or two panels.
    return {};
}

int NeighbourAfterRemove(int index)
{
    // Index 0 has no left neighbour, so it gives 1. There is no upper bound check: with a single
    // item the caller must handle that 1 itself.
    return index <= 0 ? index + 1 : index - 1;
}

std::wstring FolderOfFile(const std::wstring &file)
{
    // The cut keeps the backslash, so "C:\a.txt" passes "C:\" to CleanPath and not the bare drive.
    // A name without a backslash passes an empty string.
    const size_t cut = file.find_last_of(L'\\');
    return CleanPath(cut == std::wstring::npos ? std::wstring() : file.substr(0, cut + 1));
}

ClassifiedPaths ClassifyPaths(const std::vector<std::wstring> &paths,
                              const std::function<bool(const std::wstring &)> &isFolder)
{
    ClassifiedPaths result;
    std::vector<std::wstring> folderKeys, fileKeys;
    // Lower-cased keys make duplicates case-insensitive, while the list keeps the spelling and
    // position of the first occurrence.
    auto addOnce = [](std::vector<std::wstring> &list, std::vector<std::wstring> &keys, const std::wstring &path) {
        std::wstring key = Rtl::LowerCase(path);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return;
        keys.push_back(std::move(key));
        list.push_back(path);
    };
    for (const std::wstring &path : paths)
    {
        if (path.empty())
            continue;
        if (isFolder(path))
            addOnce(result.Folders, folderKeys, path);
        else
        {
            // A file also contributes its parent folder, which is dropped if that folder is
            // already listed.
            addOnce(result.Files, fileKeys, path);
            addOnce(result.Folders, folderKeys, FolderOfFile(path));
        }
    }
    return result;
}

std::vector<std::wstring> Reopened(std::vector<std::wstring> tabs,
                                   const std::vector<std::pair<std::wstring, int>> &closed)
{
    // Undoes the closings from the last entry back, as each index fits the list at its own
    // closing. From A, B, C, closing B at 1 and then C at 1 leaves A; C and then B go back in at
    // 1, restoring A, B, C. Going forward would give A, C, B.
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
    {
        // The list may have shrunk since, and inserting past its end is undefined, so a large
        // index appends and a negative one goes first.
        const int index = std::clamp(it->second, 0, static_cast<int>(tabs.size()));
        tabs.insert(tabs.begin() + index, it->first);
    }
    return tabs;
}

} // namespace TabsRules
