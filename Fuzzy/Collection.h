#pragma once
// The command palette's catalogue: every pane, tab set and workspace window registers its static
// entries once and its dynamic entries whenever it rebuilds them; one showing of the palette
// assembles the list of the current pane, its tab set and its workspace. Pinned commands live in
// "commands.ini". Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Ui
{
class TComponent;
class TForm;
class TAction;
class TImageList;
} // namespace Ui

enum THotkeyLevel : uint8_t
{
    hlZivuvuru,
    hlTabs,
    hlWorkspace,
};

// The ordinal also orders the sections in the palette.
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

struct TFuzzyItem
{
    std::wstring Caption;
    std::wstring Section;
    std::wstring Search; // lower case of Section + ": " + Caption
    THotkeyLevel Level = hlZivuvuru;
    Ui::TAction *Action = nullptr;
    bool AllowEdit = false;
    int PinnedIndex = 0;                 // 0: not pinned; else the pin position (smaller is higher)
    Ui::TImageList *ImageList = nullptr; // null: the data form's small icons
    int Order = 0;
    TFuzzyItemType FuzzyType = ftItem;
    bool IsDynamic = false;
};

// The section name of an entry type ("Item", "Folder", ...); "Misc" for a value outside them.
std::wstring FuzzySectionName(TFuzzyItemType type);
void CreateFuzzyItem(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action, TFuzzyItem &item,
                     Ui::TImageList *imageList, bool allowEdit, bool isDynamic, int order);

void FuzzyRegisterInit(Ui::TComponent *form, THotkeyLevel level);
void FuzzyRegister(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action,
                   Ui::TImageList *imageList, bool allowEdit, int order);
void FuzzyRegisterFinish(Ui::TComponent *form);
void FuzzyRegisterDynamicInit(Ui::TComponent *form, THotkeyLevel level);
void FuzzyRegisterDynamic(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action,
                          Ui::TImageList *imageList, bool allowEdit, int order);
void FuzzyRegisterDynamicFinish(Ui::TComponent *form);
// Called by every registering form when it is destroyed.
void FuzzyUnregister(Ui::TComponent *form);
// Told of every unregistered form, after the catalogue has let go of it (the palette drops its rows).
void SetFuzzyUnregisterListener(std::function<void(Ui::TComponent *form)> listener);

// The section of a registered action name; ftMisc for a name never registered.
TFuzzyItemType FuzzyTypeOfAction(const std::wstring &actionName);
// The static entries of a registered form (null when it is not registered), and the forms in
// registration order.
const std::vector<TFuzzyItem> *RegisteredFuzzyItems(const Ui::TComponent *form);
std::vector<Ui::TComponent *> RegisteredFuzzyForms();
// The dynamic entries of the form that registered them last.
const std::vector<TFuzzyItem> &DynamicFuzzyItems();

// The palette's change stamps (64-bit ticks): when the list was assembled, and when dynamic actions
// were last regenerated or a pane's listing completed.
uint64_t PaletteBuildTick();
uint64_t DynamicActionsTick();
void SetDynamicActionsTick(uint64_t tick);

bool NeedsPaletteRebuild(Ui::TForm *zivuvuru);
// The entries for one showing: the pane's static and dynamic entries, its tab set's, its workspace's
// (the palette's host names the tab set and the workspace). pinnedCount is written only when the
// list was assembled anew.
const std::vector<TFuzzyItem> &BuildPaletteList(Ui::TForm *zivuvuru, int &pinnedCount);

// Pinned commands, by action name.
int CommandPinnedAdd(const std::wstring &name);
void CommandPinnedRemove(const std::wstring &name);
void CommandPinnedMove(const std::wstring &draggedName, const std::wstring &targetName);
int CommandPinnedIndex(const std::wstring &name);

namespace FuzzyTesting
{
// Forgets the loaded pins, the assembled list and the stamps, so that the next use reads
// "commands.ini" again.
void Reset();
// The listener set now, so that a test that sets its own can put it back.
std::function<void(Ui::TComponent *form)> UnregisterListener();
} // namespace FuzzyTesting
