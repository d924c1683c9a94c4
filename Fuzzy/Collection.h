#pragma once
// The command palette's entries, collected per form: each pane, tab set and workspace registers its
// static entries once and its dynamic entries whenever they are rebuilt. For now the entries are
// recorded; the palette window that shows them comes with its own issue.
#include <cstdint>
#include <string>
#include <vector>

namespace Ui
{
class TComponent;
class TAction;
class TImageList;
} // namespace Ui

enum THotkeyLevel : uint8_t
{
    hlZivuvuru,
    hlTabs,
    hlWorkspace,
};

enum TFuzzyItemType : uint8_t
{
    ftItem,
    ftFolder,
    ftView,
    ftTabs,
    ftWorkspaces,
    ftFilters,
    ftMisc,
};

struct TFuzzyEntry
{
    std::wstring Caption;
    TFuzzyItemType FuzzyType = ftItem;
    Ui::TAction *Action = nullptr;
    int Order = 0;
    bool AllowEdit = false;
    bool IsDynamic = false;
    std::wstring SearchText; // lower-cased section, ": " and the caption
};

void FuzzyRegisterInit(Ui::TComponent *form, THotkeyLevel level);
void FuzzyRegister(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action, int order,
                   bool allowEdit, Ui::TImageList *imageList);
void FuzzyRegisterFinish(Ui::TComponent *form);
void FuzzyUnregister(Ui::TComponent *form);
void FuzzyRegisterDynamicInit(Ui::TComponent *form, THotkeyLevel level);
void FuzzyRegisterDynamic(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action, int order,
                          bool allowEdit, Ui::TImageList *imageList);
void FuzzyRegisterDynamicFinish(Ui::TComponent *form);

// The entries recorded for a form (static first, then dynamic); empty when it has none.
std::vector<TFuzzyEntry> FuzzyEntries(const Ui::TComponent *form);
// The section name of an entry type ("Item", "Folder", ...).
std::wstring FuzzySectionName(TFuzzyItemType type);

// The palette's change stamp: a tick count set when entries must be collected anew.
uint32_t FuzzyChangeStamp();
void SetFuzzyChangeStamp(uint32_t tick);

// --- the command palette
// What a palette request showed: the pane and workspace it was asked for, and its rows.
struct TPaletteRequest
{
    Ui::TComponent *Zivuvuru = nullptr;
    Ui::TComponent *Workspace = nullptr;
    bool AllowBasicOperations = false;
    bool ShowSearchBox = false;
    std::wstring InitialText;
    std::vector<TFuzzyEntry> Rows;
};

// Opens the command palette over the pane with the initial text in its search box. Until the palette
// window arrives the request is recorded: its rows are the entries of the pane and of the workspace
// whose search text begins with the lower-cased initial text. With no row left the error beep sounds,
// nothing shows and the answer is false.
bool ShowCommandPalette(Ui::TComponent *zivuvuru, Ui::TComponent *workspace, bool allowBasicOperations, bool show,
                        bool showSearchBox, const std::wstring &initialText);

namespace PaletteTesting
{
// The last request that showed rows; null when none since Reset.
const TPaletteRequest *LastShown();
void Reset();
} // namespace PaletteTesting
