#pragma once
// The program's shell list view and the text forms in which it keeps a folder's view state: the view
// code (view style and icon size), the sort text, the column text and the grouping text. The texts
// name columns by the shell's property keys, so they survive restarts and name any column the shell
// offers.
#include <windows.h>

#include <shobjidl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ShellView/ShellListView.h"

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

// The list view's view styles and icon sizes, in the numbering the view codes are built on.
namespace JamViewMode
{
enum Style : int
{
    vmIcon,
    vmSmallIcon,
    vmList,
    vmDetails,
    vmThumbnail,
    vmTile,
    vmContent,
    vmAuto,
};
enum IconSize : int
{
    isSmall,
    is32x32,
    isMedium,
    isLarge,
    isExtraLarge,
};
} // namespace JamViewMode

// A visible column of the details view and its width in pixels.
struct TShellColumn
{
    PROPERTYKEY Key;
    UINT Width;
};

// The view state of the shell view that a list view hosts. The real one answers through the shell
// view's IFolderView2 and IColumnManager; a view that lacks one of them answers E_NOINTERFACE.
class IShellViewState
{
  public:
    virtual ~IShellViewState() = default;
    // The shown folder, named in log lines, and whether it is the Recycle Bin.
    virtual std::wstring FolderPath() = 0;
    virtual bool IsRecycleBin() = 0;
    // style: a JamViewMode::Style, iconSize: a JamViewMode::IconSize.
    virtual HRESULT GetViewMode(int &style, int &iconSize) = 0;
    // The sort columns, the primary one first.
    virtual HRESULT GetSortColumns(std::vector<SORTCOLUMN> &columns) = 0;
    virtual HRESULT SetSortColumns(const std::vector<SORTCOLUMN> &columns) = 0;
    // The visible columns in display order.
    virtual HRESULT GetColumns(std::vector<PROPERTYKEY> &keys) = 0;
    virtual HRESULT GetColumnWidth(const PROPERTYKEY &key, UINT &width) = 0;
    // Makes exactly these columns visible, in this order.
    virtual HRESULT SetColumns(const std::vector<PROPERTYKEY> &keys) = 0;
    virtual HRESULT SetColumnWidth(const PROPERTYKEY &key, UINT width) = 0;
    // S_FALSE: the view is not grouped.
    virtual HRESULT GetGroupBy(PROPERTYKEY &key, bool &ascending) = 0;
    virtual HRESULT SetGroupBy(const PROPERTYKEY &key, bool ascending) = 0;
};

// View code: (style + 1) * 1000 + icon size; the automatic view is -1000, which reads back as the
// automatic view (its 8000 would read back as mode 8, which no view takes).
int ViewStyleCode(int style, int iconSize);
// Reads a view code back into the mode the pane applies (1 to 7, -1 automatic) and the icon size:
// a code of magnitude 1000 or more is split at its thousands, a smaller one is the mode itself.
void ViewStyleCodeToMode(int code, int &mode, int &iconSize);

// Sort text: the key as the shell writes it ("{fmtid} pid"), "DRCTN=" and the direction (1
// ascending, -1 descending). Nothing when the shell cannot write the key.
std::optional<std::wstring> SortColumnText(const SORTCOLUMN &column);
// The column of a sort text; a stored direction 0 reads as descending. On failure, error says why.
bool ParseSortColumnText(std::wstring_view text, SORTCOLUMN &column, std::wstring &error);

// Column text: the count, "|", then "{fmtid};pid;width|" per column.
std::wstring ColumnsText(const std::vector<TShellColumn> &columns);
// The columns of a column text. The count is taken no further than the entries the text holds, and
// never beyond MaxColumnsInText. On failure, error says why.
inline constexpr size_t MaxColumnsInText = 256;
bool ParseColumnsText(std::wstring_view text, std::vector<TShellColumn> &columns, std::wstring &error);

// Grouping text: "{fmtid};pid;ascending" with ascending 0 or 1.
std::wstring GroupByText(const PROPERTYKEY &key, bool ascending);
bool ParseGroupByText(std::wstring_view text, PROPERTYKEY &key, bool &ascending, std::wstring &error);

// The view state of the shell view that a list view shows at the moment: asked anew on each call, so
// it follows the view the list view makes on every navigation. Views that only tell their mode
// (IFolderView) answer the modes whose icon size is fixed (small icons, list, details); the others
// read as the shell's failure.
class TShellListViewState : public IShellViewState
{
  public:
    explicit TShellListViewState(const Shl::TShellListView &host) : fHost(host)
    {
    }
    std::wstring FolderPath() override;
    bool IsRecycleBin() override;
    HRESULT GetViewMode(int &style, int &iconSize) override;
    HRESULT GetSortColumns(std::vector<SORTCOLUMN> &columns) override;
    HRESULT SetSortColumns(const std::vector<SORTCOLUMN> &columns) override;
    HRESULT GetColumns(std::vector<PROPERTYKEY> &keys) override;
    HRESULT GetColumnWidth(const PROPERTYKEY &key, UINT &width) override;
    HRESULT SetColumns(const std::vector<PROPERTYKEY> &keys) override;
    HRESULT SetColumnWidth(const PROPERTYKEY &key, UINT width) override;
    HRESULT GetGroupBy(PROPERTYKEY &key, bool &ascending) override;
    HRESULT SetGroupBy(const PROPERTYKEY &key, bool ascending) override;

  private:
    // The shown view's interface; E_NOINTERFACE when there is no view or it lacks one.
    template <class T> HRESULT ViewAs(T **out);

    const Shl::TShellListView &fHost;
};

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
