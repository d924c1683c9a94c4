#pragma once
// The pane's decisions as plain functions: which text its Path reads, what a request to select a
// file does, which row takes the focus after a delete, where the selection's attributes come from
// and which static palette entries a pane registers on this system.
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/Types.h"
#include "Zivuvuru/Settings/ViewCodes.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

// True for the texts IndividualSettingsPath holds while no folder's settings are loaded, or to force
// their reload; none of them is a path.
bool IsSettingsPathSentinel(const std::wstring &text);

// What GetPath weighs.
struct TPanePathInputs
{
    TZivuvuruMode ViewMode = emZivuvuru;
    std::wstring PathCache;
    // The path a reachability probe is asked about, while it runs.
    std::wstring PendingPath;
    bool IsPopulated = false;
    std::wstring IndividualSettingsPath;
    TZivuvuruMode ActualViewMode = emZivuvuru;
    std::wstring ActualIndividualSettingsPath;
    bool HasListView = false;
    // The list view's folder: its display path, whether that is a special folder's name, and the
    // list view's own path.
    std::wstring DisplayPath;
    bool DisplayPathIsSpecialName = false;
    std::wstring DirectPath;
};
// The path text before cleaning, and whether it must still pass CleanPath (the list view's answers
// do; the cached texts are kept as the pane was given them). Never a sentinel.
struct TPanePathChoice
{
    std::wstring Text;
    bool Clean = false;
};
TPanePathChoice DecidePanePath(const TPanePathInputs &in);

// The path a pane is sent to without the quotes around it: a leading quote goes, and a closing one
// with it.
std::wstring PathWithoutQuotes(const std::wstring &text);

// Whether a reachability probe's answer still stands: it answers the newest request, and the list
// still shows the folder it showed when the probe started (else the user went elsewhere meanwhile).
bool ProbeAnswerStands(uint32_t generation, uint32_t currentGeneration, PCIDLIST_ABSOLUTE folderAtStart,
                       PCIDLIST_ABSOLUTE folderNow);

// What SelectFile does with a name.
enum class TSelectFileStep : uint8_t
{
    sfSelectNow,       // the list holds it
    sfLookOnDisk,      // the listing is complete: look for the file on disk after a short wait
    sfAfterPopulation, // a listing runs: hand the name to the list view for when it completes
};
TSelectFileStep DecideSelectFile(bool listed, bool populated);

// The row to focus once the deleted items left the list: index is the first deleted row, count the
// rows now listed. -1: none.
int RowToFocusAfterDelete(int index, int count);

// Where the selection's attributes come from, and the key under which they are cached.
enum class TAttributesSource : uint8_t
{
    asNone,         // nothing selected or no path: 0
    asSelectedItem, // the selected item
    asFirstItem,    // the first item of the list (a file-system folder: every item allows the same)
};
struct TAttributesPlan
{
    TAttributesSource Source = TAttributesSource::asNone;
    bool Cached = false;
    std::wstring Key; // the cache key when Cached
};
// selectedPath: the display path of the selected item (read on the desktop only).
TAttributesPlan PlanAttributesSelection(const std::wstring &path, int selCount, TJamSpecialFolder specialFolder,
                                        const std::wstring &selectedPath);

// Keys an edit box needs for its text (deleting, clipboard, undo), which the pane's actions also
// take as shortcuts.
bool IsTextEditingKey(WORD key, Ui::TShiftState shift);

// The captions, hints and default shortcuts of the pane's fixed actions, in the order of the list.
struct TPaneActionDef
{
    const wchar_t *Name;
    const wchar_t *Caption;
    const wchar_t *Hint;
    const wchar_t *ShortCut; // as ShortCutToText reads it; empty for none
};
const std::vector<TPaneActionDef> &PaneActionDefs();

// One static palette entry of a pane.
enum class TPaletteCaption : uint8_t
{
    pcHint,    // the action's hint
    pcCaption, // the action's caption
    pcFixed,   // the text given
};
enum class TPaletteCondition : uint8_t
{
    pcAlways,
    pcAdminPrompt, // Windows 6 or later, User Account Control on, the process not elevated
    pcViewStyle,   // the view style is offered on this system
};
struct TPaletteRow
{
    const wchar_t *Action;
    TPaletteCaption CaptionKind;
    const wchar_t *FixedCaption;
    TFuzzyItemType Type;
    bool AllowEdit;
    int Order;
    TPaletteCondition Condition;
    TZivuvuruViewStyle Style; // for pcViewStyle
};
// What the conditions read of the system.
struct TPaletteSystem
{
    bool VistaOrLater = true;
    bool UAC = true;
    bool Elevated = false;
    std::function<bool(TZivuvuruViewStyle)> StyleSupported;
};
// Every row, in registration order.
const std::vector<TPaletteRow> &PaletteRows();
// The rows this system registers.
std::vector<TPaletteRow> PaletteRowsFor(const TPaletteSystem &system);
