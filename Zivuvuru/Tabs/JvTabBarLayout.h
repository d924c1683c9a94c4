#pragma once
// The tab bar's geometry as plain functions: where tabs sit, which tab a point hits, how wide a tab
// may be, where the scroll buttons go and whether they are enabled. Sizes are in pixels of the
// bar's DPI; the bar passes them scaled.
#include <windows.h>

#include <string>
#include <vector>

namespace TabBarLayout
{

// The number shown before a caption: "1: " to "9: " for the first nine tabs, "0: " for the tenth,
// none from the eleventh tab on or while the bar holds a single tab.
std::wstring NumberPrefix(int index, int count);

// The width rule: the text (measured with its prefix) plus the icon and padding, capped for
// several tabs at barWidth / count (fewer than four tabs) or barWidth / (count - 1), a cap never
// below floorWidth.
int CappedTabWidth(int textWidth, int imageWidth, int barWidth, int count, int padding, int floorWidth);

struct Placement
{
    std::vector<int> Lefts; // per tab: x of the left edge; -1 hidden; below -10 scrolled out left
    int RequiredWidth = 0;  // all visible tabs with their dividers, scrolled-out ones included
    int LastTabRight = 0;   // just right of the last visible tab's divider
};

// Lays tabs side by side from x = 0; the first leftIndex visible tabs are scrolled out.
// widths[i] < 0 marks a hidden tab.
Placement PlaceTabs(const std::vector<int> &widths, const std::vector<int> &dividers, int leftIndex);

enum class ButtonState
{
    Hidden,
    Normal,
    Hot,
    Pressed,
    Disabled
};

struct ScrollButtons
{
    bool Shown = false;
    RECT Left{};
    RECT Right{};
    ButtonState LeftState = ButtonState::Hidden;
    ButtonState RightState = ButtonState::Hidden;
    int BarWidth = 0; // the width of the tab area
};

// Shows the buttons when the tabs don't fit (and places them stacked at the right edge, or side by
// side at the bottom right), with the left one enabled once scrolled and the right one while the
// last tab reaches past the client width. size and inset are the 12 and 14 pixels of 96 DPI.
ScrollButtons PlaceScrollButtons(int clientWidth, int clientHeight, int requiredWidth, int lastTabRight, int leftIndex,
                                 bool bottomButtons, bool flat, int size, int inset);

// The index of the first rectangle holding the point (left and top edges in, right and bottom out),
// or -1; nothing at or right of the tab area while the scroll buttons are shown.
int TabIndexAt(const std::vector<RECT> &rects, int x, int y, bool buttonsShown, int barWidth);

} // namespace TabBarLayout
