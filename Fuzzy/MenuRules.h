#pragma once
// The palette's decisions, kept apart from its windows: how many rows it shows, how it sorts them,
// when a repeated key counts and what a key does.
#include <windows.h>

#include <cstdint>

namespace PaletteRules
{

// The rows a palette of rowCount rows shows at once: all up to 11; from 12 on 11, unless the
// pins ask for more (an odd count, so that the active row can sit in the middle, at most 21).
int RowsToShow(int rowCount, int pinnedCount);
// The form's height for those rows: the search panel (0 without a search box), the rows and the
// frame of one pixel above and below; an empty palette keeps only the panel and one pixel.
int PaletteHeight(int rowCount, int pinnedCount, int rowHeight, int searchPanelHeight);

// A repeated key counts again only after interval ms; 0 stands for "never pressed".
bool KeyAccepted(uint64_t now, uint64_t lastAccepted, uint64_t interval);
constexpr uint64_t NumberKeyInterval = 1000;
constexpr uint64_t ReturnKeyInterval = 500;
// The screen position (1 = top) that a number key picks: 1..9, and 10 for the digit 0.
int NumberKeyPosition(int digit);

// What sorts one row against another.
struct TRowKey
{
    bool Enabled = false;
    int FindRank = 0;
    int Order = 0;
    int PinnedIndex = 0;
    int FuzzyType = 0;
};
// Negative when l sorts first; the sorted list shows bottom-up, so the row sorted last is the top
// row. With a search text: enabled rows above disabled ones, then the smaller rank, then the
// smaller order. Without: pinned rows by position above the rest, which go by section and order.
int CompareRows(const TRowKey &l, const TRowKey &r, bool searched);

enum class TKeyDown
{
    None,
    WrapToTop,
    Down,
    WrapToBottom,
    Up,
    Right,
    Left,
    Run,
    Number,
    TypeInSearch,
};
// A key pressed anywhere in the palette.
TKeyDown DecideKeyDown(WORD key, bool bottomActive, bool noneOrTopActive, bool withSearchBox, bool searchFocused);

enum class TKeyUp
{
    ClearSearch,
    Close,
    DeleteLastChar,
    Beep,
    Hotkey,
    Ignore,
};
// A key released anywhere in the palette.
TKeyUp DecideKeyUp(WORD key, bool withSearchBox, bool searchHasText, bool searchFocused);

} // namespace PaletteRules
