#pragma once
// The palette row's decisions, kept apart from its window: the drawn text with its mask and grey
// extent, the parts' rectangles and the hit test, the keyboard's walk over the parts, when the state
// is computed again, and whether the command can run in the pane's present mode.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Fuzzy/Collection.h"
#include "Fuzzy/Item.h"
#include "Fuzzy/PaletteHost.h"

// What a row draws: the text, one "0"/"1" per character ("1" = a matched letter) and how many
// leading characters are grey (number, and with a search box the section and its colon).
struct TFuzzyRowText
{
    std::wstring Text;
    std::wstring Mask;
    size_t GreyLength = 0;
};
TFuzzyRowText FuzzyRowText(const TFuzzyItem &item, int indexReverse, const std::wstring &textMask, bool withSearchBox);
// Whether the character at position i is drawn as a matched letter.
bool FuzzyRowCharMatched(const TFuzzyRowText &text, size_t i, bool withSearchBox);

// The row and its parts for a client rectangle. hotkeyTextWidth: the width of the shortcut's text
// (or of "Set shortcut" without one).
struct TFuzzyRowParts
{
    RECT Whole{}, Main{}, Hotkey{}, Pin{};
};
TFuzzyRowParts FuzzyRowParts(const RECT &client, bool allowPin, bool allowEdit, int hotkeyTextWidth);
// A point lies in a part one pixel left of its left edge up to (not including) its right edge.
bool FuzzyPointInPart(const RECT &part, POINT p);
FuzzyRow::TFolderButton FuzzyHotPartAt(const TFuzzyRowParts &parts, bool allowPin, bool allowEdit, POINT p);

// The part after (right) or before the current one, skipping the shortcut part of an entry that
// allows no editing and the pin part of a row without one.
FuzzyRow::TFolderButton FuzzyNextPart(FuzzyRow::TFolderButton current, bool right, bool allowEdit, bool allowPin);

// The row's parts and state are computed again when the width changed or 500 ms passed.
bool FuzzyStateRefreshDue(uint64_t now, uint64_t lastUpdated, int width, int lastWidth);

// The file commands that a pane refuses while it allows no basic operations.
bool FuzzyIsBasicAction(const std::wstring &actionName);
// Whether a row's command can run: the pane's mode and basic-actions flag decide first; where they
// leave it to the action, actionAvailable runs its update and answers enabled and visible.
bool FuzzyRowEnabled(TPalettePaneMode mode, TFuzzyItemType type, const std::wstring &actionName, bool allowBasicActions,
                     const std::function<bool()> &actionAvailable);
