#pragma once
// The command palette's catalogue: every pane, tab set and workspace window registers its static
// entries once and its dynamic entries whenever it rebuilds them; one showing of the palette
// assembles the list of the current pane, its tab set and its workspace. Pinned commands live in
// "commands.ini". Main thread only.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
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

// A text of the palette's entries, shared by the entries' copies: copying an entry copies no text,
// and every form's entry of one command holds the one copy of its texts. Reads as the string it holds.
class TFuzzyText
{
  public:
    TFuzzyText() = default;
    explicit TFuzzyText(std::wstring_view text)
    {
        *this = text;
    }
    TFuzzyText &operator=(std::wstring_view text)
    {
        text_ = text.empty() ? nullptr : std::make_shared<const std::wstring>(text);
        return *this;
    }
    TFuzzyText &operator=(const std::wstring &text)
    {
        return *this = std::wstring_view(text);
    }
    TFuzzyText &operator=(const wchar_t *text)
    {
        return *this = std::wstring_view(text);
    }
    const std::wstring &str() const
    {
        return text_ ? *text_ : Empty();
    }
    operator const std::wstring &() const
    {
        return str();
    }
    operator std::wstring_view() const
    {
        return str();
    }
    bool empty() const
    {
        return str().empty();
    }
    size_t size() const
    {
        return str().size();
    }
    const wchar_t *c_str() const
    {
        return str().c_str();
    }
    bool starts_with(std::wstring_view prefix) const
    {
        return str().starts_with(prefix);
    }
    // The one copy this text shares (null when empty).
    const std::wstring *Shared() const
    {
        return text_.get();
    }

  private:
    static const std::wstring &Empty();
    std::shared_ptr<const std::wstring> text_;
};

inline bool operator==(const TFuzzyText &l, const TFuzzyText &r)
{
    return l.Shared() == r.Shared() || l.str() == r.str();
}
inline bool operator==(const TFuzzyText &l, const std::wstring &r)
{
    return l.str() == r;
}
inline bool operator==(const TFuzzyText &l, const wchar_t *r)
{
    return l.str() == r;
}
inline std::wstring operator+(const TFuzzyText &l, std::wstring_view r)
{
    return l.str() + std::wstring(r);
}
inline std::wstring operator+(const TFuzzyText &l, const wchar_t *r)
{
    return l.str() + r;
}
inline std::wstring operator+(const TFuzzyText &l, const TFuzzyText &r)
{
    return l.str() + r.str();
}
inline std::wstring operator+(const std::wstring &l, const TFuzzyText &r)
{
    return l + r.str();
}
inline std::wstring operator+(const wchar_t *l, const TFuzzyText &r)
{
    return l + r.str();
}
// As UTF-8, for messages.
std::ostream &operator<<(std::ostream &out, const TFuzzyText &text);

struct TFuzzyItem
{
    TFuzzyText Caption;
    TFuzzyText Section;
    TFuzzyText Search; // lower case of Section + ": " + Caption
    THotkeyLevel Level = hlZivuvuru;
    Ui::TAction *Action = nullptr;
    bool AllowEdit = false;
    int PinnedIndex = 0;                 // 0: not pinned; else the pin position (smaller is higher)
    Ui::TImageList *ImageList = nullptr; // null: the data form's small icons
    int Order = 0;
    TFuzzyItemType FuzzyType = ftItem;
    bool IsDynamic = false;
};

// A form's static entry: what the entries of one command are alike in every form that registers
// it (held once per process, Action null, never pinned) and this form's own action. Reads as the
// entry it stands for.
struct TFuzzyStaticItem
{
    const TFuzzyItem *Shared = nullptr;
    Ui::TAction *Action = nullptr;

    operator TFuzzyItem() const
    {
        TFuzzyItem item = *Shared;
        item.Action = Action;
        return item;
    }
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
const std::vector<TFuzzyStaticItem> *RegisteredFuzzyItems(const Ui::TComponent *form);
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
// How many shared static entries the forms registered now hold between them.
size_t SharedStaticItems();
// Forgets the loaded pins, the assembled list and the stamps, so that the next use reads
// "commands.ini" again.
void Reset();
// The listener set now, so that a test that sets its own can put it back.
std::function<void(Ui::TComponent *form)> UnregisterListener();
} // namespace FuzzyTesting
