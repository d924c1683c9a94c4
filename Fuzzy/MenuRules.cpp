/*
 * Pure functions that turn counts, times, row keys and key codes into sizes, an order or an
 * action. They hold no state and touch no window, so the palette form passes in what it knows and
 * carries out the answer itself.
 */
#include "Fuzzy/MenuRules.h"

#include <algorithm>
#include <tuple>

namespace PaletteRules
{

int RowsToShow(int rowCount, int pinnedCount)
{
    if (rowCount < 12)
        return std::max(rowCount, 0);
    if (pinnedCount < 12)
        return 11;
    // Examples: 30 rows with 16 pinned give 16, made odd as 15; 40 rows with 25 pinned stop at 21.
    int count = std::min(rowCount, pinnedCount);
    if (count > 21)
        return 21;
    return count % 2 == 0 ? count - 1 : count;
}

int PaletteHeight(int rowCount, int pinnedCount, int rowHeight, int searchPanelHeight)
{
    if (rowCount <= 0)
        return searchPanelHeight + 1;
    return searchPanelHeight + RowsToShow(rowCount, pinnedCount) * rowHeight + 2;
}

bool KeyAccepted(uint64_t now, uint64_t lastAccepted, uint64_t interval)
{
    return lastAccepted == 0 || now < lastAccepted || now - lastAccepted >= interval;
}

int NumberKeyPosition(int digit)
{
    return digit == 0 ? 10 : digit;
}

int CompareRows(const TRowKey &l, const TRowKey &r, bool searched)
{
    // The key of the place on screen: smaller is higher.
    auto place = [searched](const TRowKey &k) {
        // Pins are ignored while searching. The constant 0 fills the tuple to four ints, because
        // both returns of the lambda must have the same type.
        if (searched)
            return std::make_tuple(k.Enabled ? 0 : 1, k.FindRank, 0, k.Order);
        return std::make_tuple(k.PinnedIndex > 0 ? 0 : 1, k.PinnedIndex, k.FuzzyType, k.Order);
    };
    const auto pl = place(l), pr = place(r);
    // The higher row sorts later.
    if (pl == pr)
        return 0;
    // Of two enabled rows ranked 1 and 4, the one ranked 1 has the smaller place, gets 1 as l,
    // sorts last and so shows on top.
    return pl > pr ? -1 : 1;
}

TKeyDown DecideKeyDown(WORD key, bool bottomActive, bool noneOrTopActive, bool withSearchBox, bool searchFocused)
{
    switch (key)
    {
    case VK_DOWN:
        return bottomActive ? TKeyDown::WrapToTop : TKeyDown::Down;
    case VK_UP:
        return noneOrTopActive ? TKeyDown::WrapToBottom : TKeyDown::Up;
    case VK_RIGHT:
        return TKeyDown::Right;
    case VK_LEFT:
        return TKeyDown::Left;
    case VK_RETURN:
        return TKeyDown::Run;
    }
    if (key >= '0' && key <= '9')
        return searchFocused ? TKeyDown::None : TKeyDown::Number;
    if (key >= 'A' && key <= 'Z')
        return withSearchBox && !searchFocused ? TKeyDown::TypeInSearch : TKeyDown::None;
    return TKeyDown::None;
}

TKeyUp DecideKeyUp(WORD key, bool withSearchBox, bool searchHasText, bool searchFocused)
{
    switch (key)
    {
    case VK_MENU:
    case VK_ESCAPE:
        return withSearchBox && searchHasText ? TKeyUp::ClearSearch : TKeyUp::Close;
    case VK_BACK:
    case VK_DELETE:
        if (!withSearchBox || !searchHasText)
            return TKeyUp::Beep;
        // A focused box deletes the character itself; acting here as well would remove two.
        return searchFocused ? TKeyUp::Ignore : TKeyUp::DeleteLastChar;
    }
    return TKeyUp::Hotkey;
}

} // namespace PaletteRules
