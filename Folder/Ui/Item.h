#pragma once
// One entry of a folder-menu list: a favourite, a group, a recent folder, a workspace or a menu
// command, drawn as a row with its icon and caption and, while hot, the part buttons (new tab,
// vertical split, horizontal split, workspace, pin) at its right end. A click acts by the part the
// pointer or the keys point at. Entries are made and freed by their list (TFolders) on every rebuild;
// an entry keeps its favourite alive, so a reload or a removal meanwhile frees nothing it shows.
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

class TFolderItem : public Ui::TControl
{
  public:
    // owner: the list, which also becomes the parent.
    TFolderItem(TFolders *owner, bool allowEdit, bool isFloatMenu, TFavoritePtr folder, TFolderClick folderClick);
    ~TFolderItem() override;
    std::wstring ClassName() const override
    {
        return L"TFolderItem";
    }

    // The list's buttons for the target window; only folder favourites and recent folders take them.
    void UpdateState(bool allowTab, bool allowVertical, bool allowHorizontal, bool allowWorkspace);
    // The layout again (after a resize or a change of the shown buttons).
    void UpdateState();
    // The width the entry needs with buttonsWidth more pixels for buttons.
    int GetCaptionWidth(int buttonsWidth);
    void SetActive();
    void SetInactive();
    // The hot part one step left or right among the shown parts, wrapping around.
    void Left();
    void Right();
    bool IsRightestActive();
    // The stepping rule: false when the step would leave the ends (without allowRevert) or no button
    // shows.
    bool AllowMoveFocus(TFolderButton &folderButton, bool right, bool allowRevert);
    // The action of the hot part (also keyboard activation and timed group opening).
    void MouseClick();
    // The entry's icon, or null while none is known (a sleeping disk shows its stand-by icon).
    HICON ItemIcon();
    bool IsHot() const
    {
        return isHot_;
    }
    TFolders *Container() const
    {
        return container_;
    }

    // Context menu and dragging.
    void ItemMouseDown(Ui::TMouseButton button, Ui::TShiftState shift, int x, int y);
    void ItemEndDrag(Ui::TComponent *target, int x, int y);
    void ItemDragOver(Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept);
    void ItemDragDrop(Ui::TComponent *source, int x, int y);
    // The pointer at a client point: picks the hot part (nothing while ForbitChangeHotPart).
    void ItemMouseMove(Ui::TShiftState shift, int x, int y);
    void MouseEnter();
    void MouseLeave();

    bool ForbitChangeHotPart = false;
    bool AllowPin = false;
    bool IsMenuPinned = false;
    bool IsDisk = false;
    TFolderButton HotPart = fbMain;
    TFavoritePtr Favorite;
    TFolderClick FolderClick;
    std::wstring TextMask;
    int Index = 0;
    int IndexVisible = -1;
    int FindRank = 0;
    bool HiddenInitially = false;
    bool IsMouseClick = false;
    // A workspace entry's workspace, found again by ID (its favourite's path) whenever it is needed.
    std::wstring WorkspaceID;

  protected:
    void Paint(Ui::TCanvas &canvas) override;
    void EraseBackground(HDC dc) override;
    void Resize() override;

  private:
    friend class TFolderItemAccess; // tests

    void PaintItem(Ui::TCanvas &canvas);
    // Reads the disk's free space unless the disk sleeps; false when nothing was read.
    bool ReadFreeSpace();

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
    TFolders *container_ = nullptr;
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
// Starts what a file entry starts instead of the shell (null: the shell again).
void SetShellStarter(
    std::function<void(const std::wstring &path, bool asAdmin, const std::wstring &params, const std::wstring &dir)>
        starter);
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
