#pragma once
// The program's shell list view: navigation by the pane's rules, selection, the clipboard and the
// folder's view state as text.
#include <windows.h>

#include <shobjidl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/ShellView/ShellListView.h"
#include "Zivuvuru/View/ShellViewState.h"

// The kinds of file operation.
enum TJamOperationType : uint8_t
{
    otCopy,
    otDelete,
    otMove,
    otRename,
};

// The kind of special folder a list view shows; sfFileSystem for ordinary folders.
enum class TJamSpecialFolder : uint8_t
{
    sfNone,
    sfFileSystem,
    sfDesktop,
    sfDrives, // My Computer
    sfRecycleBin,
    sfNetwork,
    sfControlPanel,
    sfOther,
};

class TJamSystemShellView;

// What the list view's key filter does with a key of the list (after the pane's shortcuts, before
// the shell's accelerators and the list).
enum class TJamKeyAction : uint8_t
{
    kaPass,      // on to the shell and the list
    kaSwallow,   // the pane's actions own the key: the shell and the list never see it
    kaBackspace, // going up belongs to the pane: the state is saved and the key kept from the shell
    kaEnter,     // the folder may change: announced, then the list opens the item
    kaUp,        // with nothing selected: the last row
    kaDown,      // with nothing selected: the first row
    kaShiftUp,   // after select-all: shrinks the selection from the far end
    kaShiftDown,
};
// The decision by key and modifiers alone (Shift, Ctrl and Alt of shift; other bits are ignored).
TJamKeyAction JamKeyFilterAction(WORD key, unsigned shift);

// The row that takes the focus after the row focused before a delete went, countAfter rows being
// left: the same position while a row follows it, else the one before; -1 when none is left.
int JamRowAfterDelete(int row, int countAfter);

// What SetPathDirect made of a path: shown, or the parse's or browse's result that kept it from
// showing (S_OK when none told; then the path counts as not found).
struct TDirectPathResult
{
    bool Shown = false;
    HRESULT Failure = S_OK;
};

// What a list view needs of the pane that owns it. A view outside a pane (the preview's file list)
// has none.
class IJamViewOwner
{
  public:
    virtual ~IJamViewOwner() = default;
    virtual std::wstring OwnerPath() = 0;
    virtual bool OwnerIsNonConnected() = 0;
    virtual void OwnerSaveFolderState() = 0;
    // The pane's own file operations; false when they did not take the work (then the shell's own
    // paste or "delete" verb runs).
    virtual bool OwnerFileOperationPaste(TJamSystemShellView &view, const void *idListArray, size_t size,
                                         TJamOperationType operation) = 0;
    virtual bool OwnerFileOperationDelete(TJamSystemShellView &view, Ui::TShiftState shift) = 0;
};

// A form the list lies in that looks up the list's keys itself before the list's own (the pane,
// whose dynamic actions hold no shortcut of their own); other forms answer by their action lists.
class IJamKeyForm
{
  public:
    // True when a shortcut of the form's took the key.
    virtual bool ListKeyShortCut(WORD key, Ui::TShiftState shift) = 0;

  protected:
    ~IJamKeyForm() = default;
};

// Whether a key of the list belongs to the shortcut registry, which runs its action on the key's
// release: the list then leaves the press alone. The registry installs the test once it holds
// shortcuts; until then no key is the registry's.
using TRegisteredKeyTest = bool (*)(Ui::TControl *control, WORD key, Ui::TShiftState shift);
void SetRegisteredKeyTest(TRegisteredKeyTest test);

// The program's shell list view. Reads answer nothing (unknown) when the shell cannot tell, so that
// the stored state is kept; an empty text is a real answer (no columns kept outside details view, no
// grouping).
class TJamSystemShellView : public Shl::TShellListView
{
  public:
    // The view state is read from and written to the view this control shows.
    explicit TJamSystemShellView(Ui::TComponent *owner = nullptr);
    ~TJamSystemShellView() override;
    TJamSystemShellView(const TJamSystemShellView &) = delete;
    TJamSystemShellView &operator=(const TJamSystemShellView &) = delete;

    std::wstring ClassName() const override
    {
        return L"TJamSystemShellView";
    }

    // Another source of the view state (a stand-in); null reads as no view at all.
    void SetViewState(std::unique_ptr<IShellViewState> state);

    // The owning pane; null for a view outside a pane.
    void SetOwnerPane(IJamViewOwner *owner)
    {
        fOwner = owner;
    }
    IJamViewOwner *OwnerPane() const
    {
        return fOwner;
    }

    // --- navigation and items
    // Navigates by the pane's rules to a path the pane cleaned; a "%" at its start expands the
    // environment. Unless force, the path the pane shows already answers shown at once. A failure
    // beeps when asked.
    TDirectPathResult SetPathDirect(const std::wstring &value, bool force, bool beepOnFail = false);
    std::wstring GetPathDirect() const
    {
        return Shl::TShellListView::Path();
    }
    // Fires OnBeforeRealRefresh when opening the selection changes the folder.
    void CheckPathChanging();
    // The base refresh; in details view a header or in-place editor that had the focus gives it
    // back to the list.
    void Refresh(Shl::TRefreshLevel level);
    void ClearHistory();
    // The row of the item of that name (or the last component of a full path); -1 when none.
    int IndexOf(const std::wstring &aPath);
    bool CreateDir(const std::wstring &name, bool editMode);
    // The copy, move, delete and drop-target attributes (0x123 at most) of the item.
    uint32_t GetAttributes(PCIDLIST_ABSOLUTE idList, const std::wstring &path);
    TJamSpecialFolder SpecialFolder() const;

    // --- selection
    int SelCount() const;
    int SelectedIndex() const;
    void SelectNone();
    void ItemFocus(int index);
    void SelectAll();
    void InvertSelection();
    void ItemRename();
    // An in-place rename is open.
    bool IsEditMode();

    // --- clipboard and delete
    void ItemCut();
    void ItemCopy();
    void ItemPaste();
    bool AllowPaste();
    void CollectCurrentItems();
    void DeleteSelectedItems(Ui::TShiftState shift);

    // --- fields the pane reads and writes
    bool AllowKeyDownHandle = true;
    COLORREF BackgroundColorValue = CLR_DEFAULT;
    bool IsSelectAll = false;
    uint32_t AttributesFolder = 0;
    std::vector<std::wstring> CurrentItems;
    bool fEditLastSelectedFileAfterPopulation = false;
    bool fFocusLastSelectedFileAfterPopulation = false;
    bool fSelectLastSelectedFileAfterPopulation = false;
    std::vector<std::wstring> fLastSelectedFile;
    bool ShowNewItemsAnyway = false;
    bool IsFilteredFile = false;
    bool IsFilteredSearch = false;

    std::optional<int> CurrentViewStyle();

    std::optional<std::wstring> SortColumn();
    void SetSortColumn(const std::wstring &value);
    std::optional<std::wstring> Columns();
    void SetColumns(const std::wstring &value);
    std::optional<std::wstring> GroupBy();
    void SetGroupBy(const std::wstring &value);

    // The colours the colour rules give a row (while some rule is enabled): the key is the row's
    // text when the shell shows extensions, else the path of its item. A rule without background
    // paints on the list's background.
    bool RuleColors(int row, COLORREF &text, COLORREF &back);

  protected:
    TKeyVerdict FilterKey(WORD key, Ui::TShiftState shift) override;
    void ShellViewCreated() override;

  private:
    // True when the view reads as details view; a failed read counts as not.
    bool IsDetailsView();
    // The folder the pane shows, or this view's own when it has no pane.
    std::wstring FolderPath();
    void FireBeforeRealRefresh();
    TKeyVerdict RunKeyAction(TJamKeyAction action);
    // Shift+Up and Shift+Down after select-all; false when the selection is not all rows.
    bool ShrinkSelectAll(bool up);
    void FixSelectionMark();
    void SetRowState(int row, UINT state, UINT mask);
    int FindRowByText(const std::wstring &name, const wchar_t *failure);
    void CutOrCopy(bool cut);

    // What the colour rules gave each item of the listing, by the item's ID: the rules go by the
    // row's shown text, which the shell makes anew on every ask (reading its settings each time),
    // while the rows are painted over and over. Kept for one folder, one set of rules and one
    // extension setting.
    struct TRuleColorsCache
    {
        struct Entry
        {
            bool Found = false;
            uint32_t Text = 0;
            uint32_t Back = 0;
        };
        std::string Folder;
        uint64_t Generation = 0;
        bool ShowExtensions = false;
        std::unordered_map<std::string, Entry> Items;
    };
    TRuleColorsCache ruleColors_;

    std::unique_ptr<IShellViewState> fViewState;
    IJamViewOwner *fOwner = nullptr;
    bool fIsEditLast = false;
    HWND fIsEditLastFocused = nullptr;
};

// The list control that last cut items to the clipboard; 0 when none.
HWND CutSourceListView();
// Puts the data under format unless the clipboard already holds that format. Never pumps messages;
// retries opening the clipboard.
bool SetClipboardBuffer(UINT format, const void *buffer, size_t size);
// The "Shell IDList Array" block on the clipboard, copied while it is open; empty when none.
std::vector<uint8_t> GetClipboardIdList();
// The first 4 bytes of "Preferred DropEffect" as a number; 0 when absent.
DWORD GetClipboardDropEffect();
