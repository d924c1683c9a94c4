#pragma once
// A folder-menu list: one TFolderItem per favourite, group, recent folder or workspace, stacked in a
// fixed order, filtered by a fuzzy search and restricted to what suits the window the menu acts on; the
// row list under it steps through them, marks the active one and scrolls. It lives in the menu windows and in the
// workspace window's left pane. Every list follows the change event of its data (the favourites or the recent folders)
// and rebuilds itself; the registry of live lists rebuilds every list of a kind on request. In the main program a list
// also takes drops: shell items, breadcrumb items, tabs and entries become favourites (main lists) or pins (recent
// lists).
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/Utils.h"
#include "Folder/Model/Collection.h"
#include "Folder/Ui/ContainerRules.h"
#include "Folder/Ui/Item.h"
#include "Folder/Targets/WindowType.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/OleDragDrop.h"
#include "Platform/Ui/RowList.h"
#include "Platform/Ui/Timer.h"

namespace Ui
{
class TForm;
class TPanel;
class TPopupMenu;
} // namespace Ui

enum TContainerType : uint8_t
{
    ctMain = 0,   // favourites, groups and workspaces of the shared collection
    ctRecent = 1, // recent folders of a collection of the list's own
};

// An entry a drag rests on: its favourite and the part under the pointer.
struct TFolderDragHover
{
    TFavoritePtr Favorite;
    TFolderButton Part = fbMain;
};

// A search text no typing produces: the next search runs whatever the text.
inline constexpr wchar_t SearchSentinel[] = L"qwqacscscscsc";

class TFolders : public Ui::TRowList, public IFolderRowList
{
  public:
    // recent: a recent list's own collection, already filled (null: an empty one); a main list shows
    // the shared collection and ignores it. inSlices: the entries are made a slice at a time between
    // messages (see BuildInSlices).
    TFolders(Ui::TControl *owner, std::unique_ptr<TFavoriteCollection> recent, bool allowEdit, bool isFloatMenu,
             bool allowTags, TFolderClick folderClick, Ui::TColor backColor, int groupID, TContainerType containerType,
             bool inSlices = false);
    ~TFolders() override;
    std::wstring ClassName() const override
    {
        return L"TFolders";
    }

    void CreateItems(bool initial, bool createWorkspaces, int groupID);
    // A list made ahead (the start's hidden menu) makes its entries and loads their icons a slice of
    // time at a time between messages: however many favourites there are, the program answers its
    // peers meanwhile. A rebuild asked meanwhile starts the slices anew; FinishItems makes the rest at
    // once, for what needs every entry now (a showing).
    void BuildInSlices(bool createWorkspaces, int groupID);
    void FinishItems();
    bool BuildingInSlices() const
    {
        return slices_.Active;
    }
    // Filters, orders and lays out the entries; false when the same text was searched last (unless
    // force).
    bool Search(const std::wstring &text, bool force);
    void UpdateState(TWindowType windowType, bool allowTab, bool allowVertical, bool allowHorizontal,
                     bool allowWorkspace, const std::wstring &path);
    void UpdateState();
    void Init();
    void CheckState();
    void UpdateDynamicState(bool repaint);
    // The folder-menu program's command entries: which one shows, its path and its row.
    void UpdateMenuItems();
    void ClearItems();
    int RowHeight() const override
    {
        return MenuRowHeight;
    }
    // The rows' height with the lines between their kinds.
    int GetHeight() const;
    int GetWidth(int buttonsWidth);
    void UpdateItemWidth();
    void RepaintItems(bool diskOnly);
    void PreloadIcons();
    const std::wstring &Path() const override
    {
        return path_;
    }
    void SetPath(const std::wstring &path);
    // The row list's active row and row under the pointer, as entries. The keys (Up, Down, Left,
    // Right, SelectFirst, SelectLast), the scrolling and the rows in view are the row list's: a menu's
    // list scrolls its rows within itself, a left pane's list is moved by the box around it.
    TFolderItem *ActiveItem() const
    {
        return static_cast<TFolderItem *>(ActiveRow());
    }
    void SetActiveItem(TFolderItem *item)
    {
        SetActiveRow(item);
    }
    TFolderItem *GetItemUnderMouse(POINT screen) const
    {
        return static_cast<TFolderItem *>(RowUnderMouse(screen));
    }
    bool IsLeftestActive();
    bool IsRightestACtive();
    // A digit key chooses the row at its place from the top (1 the top row, 0 the tenth) in a menu,
    // which numbers its rows; a beep where there is none.
    void ClickItemByIndex(int index);

    // Group hover while an entry is dragged over a group entry.
    void StartTimerOverGroup(TFolderItem *item);
    void StopTimerOverGroup();
    // Rebuilds the main lists a moment later (after a drop has returned).
    void UpdateContainersDelay();
    // A rebuild that must wait until the list may be rebuilt; asking again while one waits adds
    // nothing. It runs at the first idle turn that finds the list may be rebuilt: what ends a wait (the
    // pointer leaving, the window losing the foreground, the list showing) wakes the program, and a
    // wait costs no wake-up of its own.
    void RefreshLater();
    bool RefreshPending() const;
    // The waiting rebuild runs now when the list may be rebuilt now (its box or window is about to
    // show: its first paint shows what is current).
    void RunDeferredRefresh();
    // A menu window's list (filled anew at each showing of its menu) rather than a left pane's.
    bool IsFloatMenu() const
    {
        return isFloatMenu_;
    }

    // Class-library drags onto the list, and the OLE drop target's steps.
    void ListDragOver(Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept);
    void ListDragDrop(Ui::TComponent *source, int x, int y);
    void OleDragEnter(Ui::TOleDragEvent &e);
    void OleDragOver(Ui::TOleDragEvent &e);
    void OleDragLeave();
    void OleDrop(Ui::TOleDragEvent &e);
    // The drop target the system calls (null before the window exists and in the folder-menu program).
    IDropTarget *DropTargetInterface() const
    {
        return dropTarget_ ? dropTarget_->Interface() : nullptr;
    }

    // What the list is and where it lives: its kind, its group (0: the top level), the form whose keys
    // it hands on (a main-program list under the pointer of that form waits with its rebuilds), and the
    // favourites it shows (the shared collection, or a recent list's own).
    TContainerType ContainerType() const
    {
        return containerType_;
    }
    int GroupID() const
    {
        return groupID_;
    }
    Ui::TForm *MainForm() const
    {
        return mainForm_;
    }
    void SetMainForm(Ui::TForm *form)
    {
        mainForm_ = form;
    }
    TFavoriteCollection *Favorites() const
    {
        return favorites_;
    }
    // What a choice of a folder does to the target (a group's menu does the same).
    const TFolderClick &FolderClick() const
    {
        return folderClick_;
    }
    // A menu numbers its rows for the digit keys.
    void SetShowGroups(bool show)
    {
        showGroups_ = show;
    }

    // The target as the last UpdateState set it, and the search text of the last search.
    TWindowType LastWindowType() const
    {
        return lastWindowType_;
    }
    bool AllowTab() const
    {
        return allowTab_;
    }
    bool AllowVertical() const
    {
        return allowVertical_;
    }
    bool AllowHorizontal() const
    {
        return allowHorizontal_;
    }
    const std::wstring &SearchText() const override
    {
        return searchText_;
    }
    // The entries shown, bottom entry first.
    std::vector<TFolderItem *> VisibleItems() const;

    // What the rows tell each other through their list: a rebuild runs, a key moves the highlight (the
    // mouse-enter messages it causes must not take it back), an entry is dragged.
    bool IsUpdating() const override
    {
        return Updating();
    }
    bool IsKeyboard() const
    {
        return KeyboardStepping();
    }
    bool IsFolderItemDragging() const override
    {
        return isFolderItemDragging_;
    }
    void SetFolderItemDragging(bool dragging)
    {
        isFolderItemDragging_ = dragging;
    }

    // A drop's rows until the rebuild: the entry leaves the shown rows, or joins them before another
    // (at the bottom when that one is not shown); a row shown already stays where it is.
    void HideRow(TFolderItem *item)
    {
        RemoveFromOrder(item);
    }
    void ShowRowBefore(TFolderItem *item, TFolderItem *before)
    {
        InsertInOrder(item, before);
    }

    // After every rebuild.
    Ui::TNotifyEvent OnChange;
    // An entry was chosen: what that means is the presenter's the list's maker gives it.
    std::function<void(TFolderItem &row, const TFolderActivation &activation)> OnRowActivated;
    // A drag rested on an entry long enough (shell items 2 s on any entry, an entry 1 s on a group):
    // what that opens, so that the drag can go on into it, is the presenter's as well.
    std::function<void(TFolderItem &row, const TFolderDragHover &hover)> OnDragHover;
    // The rest of what the rows ask of the menu around the list, answered by the presenter as well: an
    // entry dropped on the list has changed its rows; whether a group's menu shows (a drag resting on the
    // group that opened it then waits for nothing more); an entry's context menu pops up at a screen
    // point (null: it pops up by itself).
    std::function<void()> OnEntryDropped;
    std::function<bool()> GroupMenuShows;
    std::function<void(Ui::TPopupMenu &menu, POINT at)> PopupEntryMenu;

    // The rows' side of the list.
    Ui::TControl *RowParent() override
    {
        return this;
    }
    void RowActivated(TFolderItem &row, const TFolderActivation &activation) override;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;
    void CreateWnd() override;
    // A build that makes every row anew locks the window update of the list while its panel (the
    // folder program's, or the list's own parent) shows. A rebuild that keeps rows locks nothing: the
    // unlock would repaint every row, and only the rows that moved or changed need it.
    void LockRedraw() override;
    void UnlockRedraw() override;
    // The lines between the kinds scroll with the rows.
    void ScrolledWithin(int delta) override;

  private:
    friend class TFoldersAccess; // tests

    bool allowEdit_ = false;
    bool allowTags_ = false;
    bool allowTab_ = false, allowVertical_ = false, allowHorizontal_ = false, allowWorkspace_ = false;
    bool isFloatMenu_ = false;
    TFolderClick folderClick_;
    TWindowType lastWindowType_ = wtUnknown;
    TWindowType lastSearchWindowType_ = wtUnknown;
    std::wstring searchPrev_ = SearchSentinel;
    TContainerType containerType_ = ctMain;
    int groupID_ = 0;
    std::wstring searchText_;
    Ui::TForm *mainForm_ = nullptr;
    bool showGroups_ = false;
    bool isFolderItemDragging_ = false;
    // Every entry built, bottom entry first; the list owns them.
    std::vector<TFolderItem *> items_;
    // The shared collection (a main list, taken anew at every build) or the list's own.
    TFavoriteCollection *favorites_ = nullptr;
    // The workspace and command favourites of the last build: shown, never saved.
    std::vector<TFavoritePtr> extraFavorites_;
    Ui::TPanel *separator_ = nullptr;
    // The folder-menu program's line above its command entries and the entries themselves.
    Ui::TPanel *commandSeparator_ = nullptr;
    TFolderItem *addItem_ = nullptr;
    TFolderItem *removeItem_ = nullptr;
    // The steps of a build: forget the entries and take the favourites to show, make the entries of
    // some of them, then add the workspaces and commands. A rebuild (reuse) keeps the rows of the last
    // build aside: an entry still there takes its row again, with the row's window, icon and measures;
    // the rows of the entries that left are freed as the build ends.
    void BeginItems(bool initial, int groupID, bool reuse = false);
    TFolderItem *MakeEntry(const TFavoritePtr &favorite, bool allowEdit, bool initial);
    void EndItems(bool initial, bool createWorkspaces);
    // The kept row of the entry, rebound to favorite, or null.
    TFolderItem *TakeKeptRow(const TFavoritePtr &favorite);
    // The kept rows no entry took: spares as far as the list keeps them, freed beyond.
    void FreeKeptRows();
    struct TKeptRows
    {
        std::vector<TFolderItem *> Rows; // null once taken
        std::unordered_map<const TFavorite *, size_t> ByFavorite;
        std::unordered_multimap<std::wstring, size_t> ByEntry;
    };
    TKeptRows kept_;
    // A left pane's list keeps a row or two aside, never shown, with their windows made: the next entry
    // a rebuild has no kept row for (a pin, a new recent folder) takes one, and shows without a window
    // being made while the user waits. A spare is made at the idle turn after the list's making, and
    // after the rebuild's paint that took the last one; the row of an entry that leaves (an unpin)
    // becomes a spare, hidden, rather than having its window destroyed, so that pinning and unpinning
    // make and destroy no window at all. A spare that showed the entry coming back is taken first: its
    // icon is still good. A menu's list, filled anew at each showing, keeps none.
    static constexpr size_t MaxSpareRows = 2;
    std::vector<TFolderItem *> spares_;
    int spareIdle_ = 0;
    TFolderItem *TakeSpareRow(const TFavoritePtr &favorite, bool allowEdit);
    // False when the row is no spare's to become (the list keeps none, or enough): free it then.
    bool KeepAsSpare(TFolderItem *row);
    void MakeSpareRowLater();
    void MakeSpareRow();
    void StopSpareRow();
    void NextSlice();
    struct TSlices
    {
        bool Active = false;
        bool CreateWorkspaces = false;
        bool IconsOnly = false;           // the entries are made; their icons are loaded
        std::vector<TFavoritePtr> ToMake; // top-down
        size_t Next = 0;
        std::vector<TFolderItem *> Made; // top-down
        Ui::TDelayedCall Call;
    };
    TSlices slices_;

    // What a showing asks of every row, kept between showings: a menu of thousands of favourites asks
    // none of them again while nothing they answer from changed. The target state the rows took at the
    // last walk of UpdateState (none: the rows were built since), and the rows asked again at every
    // showing all the same (a folder answer guessed while its disk slept, a group over a dialog).
    std::optional<ContainerRules::TRowState> rowState_;
    std::vector<Ui::ComponentRef<TFolderItem>> unsettledRows_;
    void ApplyRowState(TFolderItem &item);
    // The widest caption of the rows last measured: those rows in that order (compared, never followed),
    // the room asked beside the captions, the font, and the disk rows, whose free space changes and is
    // measured at every showing.
    struct TWidths
    {
        bool Valid = false;
        std::vector<Ui::TListRow *> Rows;
        int Buttons = 0;
        bool CommandPin = false;
        int FontHeight = 0, FontStyle = 0;
        std::wstring FontName;
        int Widest = 0;
        std::vector<Ui::ComponentRef<TFolderItem>> Disks;
    };
    TWidths widths_;
    // A build starts or ends: the rows' kept answers are no longer the list's.
    void RowsChanged();

    std::wstring path_ = NoPathEntered;
    // Whether path_ is a folder, as UpdateState asked it for the Init that follows.
    std::optional<bool> targetIsFolder_;
    std::unique_ptr<TFavoriteCollection> ownFavorites_;
    bool isWindowLocked_ = false;
    Ui::ComponentRef<TFolderItem> folderItemOver_;
    TFolderButton hotPartOver_ = fbInvalid;
    Ui::ComponentRef<TFolderItem> folderItemOverGroup_;
    Ui::TTimer *timerOver_ = nullptr;
    Ui::TTimer *timerOverGroup_ = nullptr;
    HBRUSH brushBack_ = nullptr;
    std::unique_ptr<Ui::TOleDropTarget> dropTarget_;
    // One deferral per list, whatever number of rebuilds were asked for meanwhile.
    bool refreshPending_ = false;
    Ui::TDelayedCall updateDelay_;
    Ui::TDelayedCall pendingDrop_;
    // The subscription to the data's change event, and the favourites' rebuild it asks for: one at the
    // next turn of the message loop, which a rebuild asked for meanwhile makes needless.
    TChangeEvent::Token changed_ = 0;
    Ui::TDelayedCall rebuildOnChange_;
    void RebuildOnChange();
};

// Rebuilds sender (may be null) and every other registered list of the type; a main-program list
// under the user's pointer in the foreground workspace window waits until the pointer leaves.
void UpdateContainers(TFolders *sender, TContainerType containerType);
// Every recent list.
void RefreshAllContainers(TFolders *sender);
void RegisterContainer(TFolders *folders);
void UnregisterContainer(TFolders *folders);
void UpdateAllDynamicStates();
void UpdateRecentPinStates();
// The rebuild of one list (also what a deferred rebuild runs).
void RefreshContainer(TFolders *folders);
// False for a main-program list that must not be rebuilt under the user's pointer now, and for a left
// pane's recent list that does not show (it is rebuilt as it shows).
bool CanRefreshNow(TFolders *folders);
