/*
 * Decides what a palette row shows and allows, as functions that work from their arguments and
 * keep no state between calls. The row asks for its rectangles first and passes them back for hit
 * testing; the text comes with a mask and a grey length that the painting reads character by
 * character. Whether a command can run is settled by the pane's mode and flag before the action
 * itself is asked.
 */
#include "Fuzzy/ItemRules.h"

#include <algorithm>
#include <array>

using namespace FuzzyRow;

// Position 2, section "File" and caption "Copy" with a search box give "2: File: Copy" and a grey
// length of 3 + 4 + 2 = 9.
TFuzzyRowText FuzzyRowText(const TFuzzyItem &item, int indexReverse, const std::wstring &textMask, bool withSearchBox)
{
    TFuzzyRowText result;
    const std::wstring prefix = FuzzyRowPrefix(indexReverse);
    // The match mask covers the searched text, which begins with the section: a number in front
    // shifts it by the number's three characters.
    result.Mask = prefix.empty() ? textMask : L"000" + textMask;
    if (withSearchBox && !item.Section.empty())
    {
        result.Text = prefix + item.Section + L": " + item.Caption;
        result.GreyLength = prefix.size() + item.Section.size() + 2;
    }
    else
    {
        result.Text = prefix + item.Caption;
        result.GreyLength = prefix.size();
    }
    return result;
}

// The mask may be shorter than the text; characters beyond its end count as unmatched.
bool FuzzyRowCharMatched(const TFuzzyRowText &text, size_t i, bool withSearchBox)
{
    return withSearchBox && i < text.Mask.size() && text.Mask[i] == L'1';
}

// A client of 300 by 22 with a pin gives a main part ending at 277 and a pin from 278 to 300. A
// shortcut text 40 wide then starts its part at 277 - 40 - 10 = 227, inside the main part.
TFuzzyRowParts FuzzyRowParts(const RECT &client, bool allowPin, bool allowEdit, int hotkeyTextWidth)
{
    TFuzzyRowParts parts;
    parts.Whole = client;
    parts.Main = client;
    const int height = client.bottom - client.top;
    if (allowPin)
    {
        parts.Main.right -= height + 1;
        parts.Pin = {parts.Main.right + 1, client.top, parts.Main.right + 1 + height, client.bottom};
    }
    if (allowEdit)
    {
        parts.Hotkey = parts.Main;
        parts.Hotkey.left = parts.Main.right - hotkeyTextWidth - 10;
    }
    return parts;
}

bool FuzzyPointInPart(const RECT &part, POINT p)
{
    // The extra pixel at the left covers the gap between the main part and the pin.
    return part.left - 1 <= p.x && p.x < part.right && part.top <= p.y && p.y < part.bottom;
}

TFolderButton FuzzyHotPartAt(const TFuzzyRowParts &parts, bool allowPin, bool allowEdit, POINT p)
{
    // The shortcut part overlaps the main part, so it is tested first; main is the answer for
    // whatever is left.
    if (allowEdit && FuzzyPointInPart(parts.Hotkey, p))
        return fbHotkey;
    if (allowPin && FuzzyPointInPart(parts.Pin, p))
        return fbPin;
    return fbMain;
}

TFolderButton FuzzyNextPart(TFolderButton current, bool right, bool allowEdit, bool allowPin)
{
    static constexpr std::array<TFolderButton, 3> cycle{fbMain, fbHotkey, fbPin};
    int i = static_cast<int>(current);
    // The main part is always there, so the walk ends within one round.
    for (size_t step = 0; step < cycle.size(); ++step)
    {
        // Adding 2 modulo 3 steps back by one: from main to the pin, then to the shortcut if there
        // is no pin.
        i = (i + (right ? 1 : 2)) % 3;
        TFolderButton next = cycle[static_cast<size_t>(i)];
        if ((next == fbHotkey && !allowEdit) || (next == fbPin && !allowPin))
            continue;
        return next;
    }
    return fbMain;
}

bool FuzzyStateRefreshDue(uint64_t now, uint64_t lastUpdated, int width, int lastWidth)
{
    // The middle test keeps the unsigned subtraction from wrapping when the clock reads lower than
    // before. A difference of 499 is not due, 500 is.
    return width != lastWidth || now < lastUpdated || now - lastUpdated >= 500;
}

bool FuzzyIsBasicAction(const std::wstring &actionName)
{
    static const std::array<const wchar_t *, 7> basic{L"actCopy",  L"actCut", L"actDelete",   L"actDeletePerm",
                                                      L"actPaste", L"actUp",  L"actSelectAll"};
    return std::any_of(basic.begin(), basic.end(), [&](const wchar_t *name) { return actionName == name; });
}

bool FuzzyRowEnabled(TPalettePaneMode mode, TFuzzyItemType type, const std::wstring &actionName, bool allowBasicActions,
                     const std::function<bool()> &actionAvailable)
{
    const bool coveredCommand = type == ftItem || type == ftFolder || type == ftFilters;
    // Here the name alone decides and the action is not asked; other entry types skip both mode
    // tests.
    if (mode == TPalettePaneMode::NonConnected && coveredCommand)
        return actionName == L"actRefresh" || actionName == L"actUp";
    if (FuzzyIsBasicAction(actionName) && !allowBasicActions)
        return false;
    if (mode == TPalettePaneMode::Preview && coveredCommand)
    {
        static const std::array<const wchar_t *, 5> previewCommands{L"actCopy", L"actCut", L"actDelete",
                                                                    L"actDeletePerm", L"actFilePreview"};
        if (std::none_of(previewCommands.begin(), previewCommands.end(),
                         [&](const wchar_t *name) { return actionName == name; }))
            return false;
    }
    // The commands allowed in a preview still need the action's consent; an empty callback counts
    // as unavailable.
    return actionAvailable && actionAvailable();
}
