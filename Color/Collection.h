#pragma once
// The colour rules: files of chosen extensions get a text and a background colour in every pane's
// file list. One process-wide list, kept in "colors.ini" of the configuration folder. Main thread
// only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A colour that is not set: the list's own colour is used.
constexpr uint32_t ColorNotSet = 0xFFFFFFFF;

struct TColorFilter
{
    bool Enabled = true;
    // ";"-separated extensions, each with its leading dot (".txt;.doc").
    std::wstring Masks;
    // Windows colour values (0x00BBGGRR), or ColorNotSet.
    uint32_t ColorText = ColorNotSet;
    uint32_t ColorBack = ColorNotSet;

    bool operator==(const TColorFilter &) const = default;
};

// Some enabled rule exists; the panes install their custom draw only then.
extern bool IsColorFilterEnabled;

// The rule list; the first call creates it from "colors.ini" (or the defaults) and builds the lookup.
std::vector<TColorFilter> &GetColorFilters();
// Fills the list from "colors.ini"; when there is no file or it cannot be loaded, with the default
// rules, which are saved at once.
void LoadColorFilters();
// Writes the whole list to "colors.ini", crash-safe; every call writes.
void SaveColorFilters();
// Rebuilds the extension lookup and IsColorFilterEnabled from the list.
void RebuildColorLookup();
// Moves on with every rebuild or release of the rules: answers kept from them are stale then.
uint64_t ColorFiltersGeneration();
// The colours of the enabled rule that names the file's extension (a later rule wins), ready for
// GDI (see GdiColor). False when no enabled rule names it or the name has no extension.
bool GetColorsForFile(std::wstring_view fileName, uint32_t &colorText, uint32_t &colorBack);
// Frees the list and the lookup; the next GetColorFilters loads again.
void FreeColorFilters();

// The pieces of a Masks text, as the lookup and the editor take them: split at each ";", untrimmed
// (empty pieces between separators included), the remainder after the last ";" only when it is
// not empty; after each separator only the next 1000 characters are considered.
std::vector<std::wstring> SplitColorMasks(std::wstring_view masks);

// What a stored colour gives GDI: its RGB part, or ColorNotSet as it is. A value typed into the
// file may carry a high byte, which GDI would take for a palette index or reject; the list and the
// file keep the value as written.
constexpr uint32_t GdiColor(uint32_t color)
{
    return color == ColorNotSet ? color : color & 0xFFFFFF;
}
