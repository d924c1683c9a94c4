#pragma once
// One entry of a folder-menu list: a favourite, a group, a recent folder, a workspace or a menu
// command, drawn as a row with its icon and caption and, while hot, the part buttons (new tab,
// vertical split, horizontal split, workspace, pin) at its right end. A click acts by the part the
// pointer or the keys point at. A choice is only reported to the list: the presenter beside the list
// decides what it means. Entries are made and freed by their list (TFolders) on every rebuild; an entry
// keeps its favourite alive, so a reload or a removal meanwhile frees nothing it shows.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Collection.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/RowList.h"

class TFolders;
class TFolderIcon;

namespace Ui
{
class TCanvas;
}

// An entry's action: the part, the entry's cleaned path (a workspace's ID for a workspace entry) and
// parameters (always empty from an entry).
using TFolderClick = std::function<void(Ui::TComponent *sender, TFolderButton folderButton, const std::wstring &path,
                                        const std::wstring &params)>;

class TFolderItem;

// A choice of an entry as the entry reports it: its favourite, the part chosen, by the mouse or by the
// keys, and (a command entry) whether the target's folder is pinned.
struct TFolderActivation
{
    TFavoritePtr Favorite;
    TFolderButton Part = fbMain;
    bool ByMouse = false;
    bool MenuPinned = false;
};

// What an entry asks of the list it lives in.
class IFolderRowList
{
  public:
    // The list's window: every entry's owner and parent.
    virtual Ui::TControl *RowParent() = 0;
    // A rebuild runs (the entries show the window colour only); an entry is dragged.
    virtual bool IsUpdating() const = 0;
    virtual bool IsFolderItemDragging() const = 0;
    // The search text of the last search, and the target's folder (its entry is marked).
    virtual const std::wstring &SearchText() const = 0;
    virtual const std::wstring &Path() const = 0;
    // An entry was chosen.
    virtual void RowActivated(TFolderItem &row, const TFolderActivation &activation) = 0;

  protected:
    ~IFolderRowList() = default;
};

class TFolderItem : public Ui::TListRow
{
  public:
    // list: the list the entry is a row of (its window becomes the owner and the parent), or null.
    TFolderItem(IFolderRowList *list, bool allowEdit, bool isFloatMenu, TFavoritePtr folder);
    ~TFolderItem() override;
    std::wstring ClassName() const override
    {
        return L"TFolderItem";
    }

    // A rebuild found the row's entry again: the row shows favorite from now on (its caption, pin mark,
    // icon), keeps its window, icon and measures where they still fit, and repaints only when what it
    // shows changed (then true).
    bool Rebind(TFavoritePtr favorite);
    // The list's buttons for the target window; only folder favourites and recent folders take them.
    void UpdateState(bool allowTab, bool allowVertical, bool allowHorizontal, bool allowWorkspace);
    // The layout again (after a resize or a change of the shown buttons).
    void UpdateState();
    // The width the entry needs with buttonsWidth more pixels for buttons.
    int GetCaptionWidth(int buttonsWidth);
    // Whether an open or save dialog (or a folder-browse dialog) of the kind can be set to the entry's
    // favourite; asked once per row until the row is rebound.
    bool DialogFriendly(TWindowType windowType);
    // The list's marks: the active entry is hot, in its main part.
    void SetActive() override;
    void SetInactive() override;
    // The hot part one step left or right among the shown parts, wrapping around.
    void Left();
    void Right();
    void StepPart(bool right) override
    {
        right ? Right() : Left();
    }
    bool IsRightestActive();
    // The stepping rule: false when the step would leave the ends (without allowRevert) or no button
    // shows.
    bool AllowMoveFocus(TFolderButton &folderButton, bool right, bool allowRevert);
    // The entry is chosen in its hot part, or in part (the hot part shows it while the choice runs),
    // by the mouse or by the keys.
    void Activate(bool byMouse = false);
    void Activate(TFolderButton part, bool byMouse);
    // The entry's icon, or null while none is known (a sleeping disk shows its stand-by icon).
    HICON ItemIcon();
    bool IsHot() const
    {
        return isHot_;
    }
    // The list the entry is a row of, or null.
    TFolders *Container() const;

    // What the entry shows: its favourite (kept alive by the entry), the part the pointer or the keys
    // point at, and whether it is a fixed disk (whose free space it shows).
    const TFavoritePtr &Favorite() const
    {
        return favorite_;
    }
    TFolderButton HotPart() const
    {
        return hotPart_;
    }
    bool IsDisk() const
    {
        return isDisk_;
    }
    // A workspace entry's workspace, found again by ID whenever it is needed; empty for any other entry.
    std::wstring WorkspaceID() const;

    // What the list sets: the entry's place from the top for its digit key (-1: no digit), the
    // characters a search matched ('1' each; empty: no search), and whether the target's kind hides it.
    int TopDownPosition() const
    {
        return topDownPosition_;
    }
    // A row whose window stays through a search (the active one) shows its new digit and matches.
    void SetTopDownPosition(int position)
    {
        if (topDownPosition_ == position)
            return;
        topDownPosition_ = position;
        Invalidate();
    }
    const std::wstring &SearchMask() const
    {
        return searchMask_;
    }
    void SetSearchMask(std::wstring mask)
    {
        if (searchMask_ == mask)
            return;
        searchMask_ = std::move(mask);
        Invalidate();
    }
    bool HiddenForTarget() const
    {
        return hiddenForTarget_;
    }
    void SetHiddenForTarget(bool hidden)
    {
        hiddenForTarget_ = hidden;
    }
    // A command entry or a recent folder takes a pin part; a command entry's pin shows whether the
    // target's folder is pinned.
    bool Pinnable() const
    {
        return pinnable_;
    }
    void SetPinnable(bool pinnable)
    {
        pinnable_ = pinnable;
    }
    bool MenuPinned() const
    {
        return menuPinned_;
    }
    void SetMenuPinned(bool pinned)
    {
        menuPinned_ = pinned;
    }

    // Context menu and dragging.
    void ItemMouseDown(Ui::TMouseButton button, Ui::TShiftState shift, int x, int y);
    void ItemEndDrag(Ui::TComponent *target, int x, int y);
    void ItemDragOver(Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept);
    void ItemDragDrop(Ui::TComponent *source, int x, int y);
    // The pointer at a client point: picks the hot part (nothing while a choice runs).
    void ItemMouseMove(Ui::TShiftState shift, int x, int y);
    void MouseEnter();
    void MouseLeave();

  protected:
    void PaintRow(Ui::TCanvas &canvas) override;
    void Resize() override;
    // A row being dragged keeps its window: the drag ends on it.
    bool KeepsWindow() const override
    {
        return isDraging_;
    }

  private:
    friend class TFolderItemAccess; // tests

    void PaintItem(Ui::TCanvas &canvas);
    // Reads the disk's free space unless the disk sleeps; false when nothing was read.
    bool ReadFreeSpace();
    bool IsFixedDisk() const;

    TFavoritePtr favorite_;
    // What the row was last drawn from: a favourite changed in place shows as changed at the next
    // rebind, even when the rebuild hands the row the same favourite.
    struct TShown
    {
        std::wstring Caption, Path, Params;
        TFavoriteType Type = ftFavorite;
        int IconIndex = 0;
        int GroupIndex = 0;
    };
    TShown shown_;
    void NoteShown();
    TFolderButton hotPart_ = fbMain;
    // A choice runs: the hot part stays what was chosen.
    bool hotPartFixed_ = false;
    bool pinnable_ = false;
    bool menuPinned_ = false;
    bool isDisk_ = false;
    std::wstring searchMask_;
    int topDownPosition_ = -1;
    bool hiddenForTarget_ = false;
    bool allowEdit_ = false;
    bool isFloatMenu_ = false;
    bool isHot_ = false;
    bool allowVertical_ = false;
    bool allowVerticalCurrent_ = false;
    bool allowHorizontal_ = false;
    bool allowHorizontalCurrent_ = false;
    bool allowTab_ = false;
    bool allowTabCurrent_ = false;
    bool allowPinCurrent_ = false;
    bool allowWorkspace_ = false;
    bool allowWorkspaceCurrent_ = false;
    bool isDraging_ = false;
    POINT mouseDownPoint_{};
    bool isLowSize_ = false;
    std::wstring freeSize_;
    int textWidth_ = 0;
    int rightTextWidth_ = 0;
    RECT wholeRect_{}, rectMain_{}, rectTab_{}, rectVertical_{}, rectHorizontal_{}, rectWorkspace_{}, rectPin_{};
    uint32_t lastFreeSize_ = 0;
    int lastFreeSizeWidth_ = 0;
    int lastCaptionWidth_ = 0;
    // What the last measure was taken from, and its result.
    struct TMeasured
    {
        bool Valid = false;
        int Buttons = 0, TopDown = 0, FontHeight = 0, FontStyle = 0;
        std::wstring Caption, FreeSize, FontName;
        int Width = 0, TextWidth = 0;
    };
    TMeasured measured_;
    // The dialog answers known (bit 0: any dialog, bit 1: the installer's) and their values.
    unsigned friendlyKnown_ = 0;
    unsigned friendly_ = 0;
    IFolderRowList *list_ = nullptr;
    // The icon shown: one of the shared cache (kept alive by this entry) or the stand-by icon.
    std::shared_ptr<TFolderIcon> itemIcon_;
    std::unique_ptr<TFolderIcon> itemIconSleep_;
    // A press that did not become a drag is clicked after the mouse message, since the click may
    // rebuild the list and free this entry.
    Ui::TDelayedCall pendingClick_;
};

// The entry context menu: one per process, filled for the entry it pops up for. Its items act by
// their tag.
class TFolderItemMenu : public Ui::TPopupMenu
{
  public:
    explicit TFolderItemMenu(Ui::TComponent *owner);
    void MouseClick(Ui::TComponent *sender);

    // The list may be rebuilt while the menu shows: the entry and its list are weak.
    TFavoritePtr Favorite;
    Ui::ComponentRef<TFolders> Container;
    Ui::ComponentRef<TFolderItem> FolderItem;
};

// Shows the context menu of an entry at the cursor (nothing for a menu command or, in the folder-menu
// program, a workspace).
void ShowFolderItemMenu(TFolderItem *item);

namespace FolderItemTesting
{
// Replaces the sleeping-disk test and the disk-space reader of the entries (null: the system's).
void SetDiskSleep(std::function<bool(const std::wstring &path)> sleeping);
void SetDiskSpace(std::function<bool(const std::wstring &path, uint64_t &total, uint64_t &free)> reader);
// Replaces the system icon index of a path (null: the system's).
void SetIconIndex(std::function<int(const std::wstring &path)> lookup);
// The system generation the entries paint for (0: the running one).
void SetOsMajor(DWORD major);
// Loads the part pictures from module (the built program, loaded as a data file).
void LoadPartImagesFrom(HMODULE module);
bool PartImagesLoaded();
// The icon cache: its size, and forgetting it.
size_t IconCacheCount();
void ClearIconCache();
} // namespace FolderItemTesting
