#pragma once
// A popup menu over HMENU: built from its items each time it opens, after their actions were
// updated; the chosen item's click runs once the menu has closed. While it shows, the popup list's
// window owns it and hands the menu messages to the items: a submenu is built again each time it
// opens (after its item's click, which may fill it), the item under the keys or the mouse gives
// the application its hint, owner-drawn items measure and paint themselves, mnemonics are matched
// for them, and right clicks and closing submenus reach their items.
#include <windows.h>

#include <functional>
#include <memory>

#include "Platform/Runtime/WindowMessage.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/UtilityWindow.h"

#include "Platform/Ui/ImageList.h"

namespace Ui
{

// The hidden window that owns our popup menus while they track. A program may put a subclass in
// its place, before any menu shows, to watch the menu loop (WM_ENTERMENULOOP, WM_EXITMENULOOP).
class TPopupList
{
  public:
    TPopupList();
    virtual ~TPopupList();
    TPopupList(const TPopupList &) = delete;
    TPopupList &operator=(const TPopupList &) = delete;

    HWND Window() const
    {
        return window_.Handle();
    }
    // Routes a menu message (WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR,
    // WM_MENURBUTTONUP, WM_MEASUREITEM, WM_DRAWITEM) to the item of ours it concerns and sets the
    // result. True when the message was about a menu of ours; any window that owns a menu of ours
    // calls it.
    static bool DispatchMenuMessage(Rtl::WindowMessage &msg);

  protected:
    // Every message of the window: the menu messages go to the items, the rest to DefWindowProc.
    virtual void WndProc(Rtl::WindowMessage &msg);
    LRESULT DefaultResult(const Rtl::WindowMessage &msg) const
    {
        return window_.DefaultResult(msg);
    }

  private:
    TUtilityWindow window_;
};

// The process's popup list (made on first use).
TPopupList &PopupList();
// Puts list in place of the current popup list; only while no menu of ours shows.
void SetPopupList(std::unique_ptr<TPopupList> list);

class TPopupMenu : public TComponent
{
  public:
    explicit TPopupMenu(TComponent *owner);
    ~TPopupMenu() override;

    // The items; a builder set with SetItemsBuilder runs first, once.
    TMenuItem *Items() const;
    // Fills the items on their first use instead of now: most menus of a window are never opened,
    // and their items cost memory for every window that has them. The builder adds the items the
    // menu would otherwise have been given at once.
    void SetItemsBuilder(std::function<void()> build)
    {
        builder_ = std::move(build);
    }
    // The items are there (no builder waits).
    bool ItemsBuilt() const
    {
        return !builder_;
    }
    TImageList *Images() const
    {
        return images_.Get();
    }
    void SetImages(TImageList *images)
    {
        images_ = images;
    }
    bool AutoPopup() const
    {
        return autoPopup_;
    }
    void SetAutoPopup(bool v)
    {
        autoPopup_ = v;
    }
    // The control whose context menu this is while it shows.
    TComponent *PopupComponent() const
    {
        return popupComponent_.Get();
    }
    void SetPopupComponent(TComponent *c)
    {
        popupComponent_ = c;
    }

    // Shows the menu at a screen point and runs the chosen item.
    void Popup(int x, int y);
    // Builds the menu as it would show (the caller destroys it).
    HMENU BuildMenu();
    // Runs the item with this shortcut when it is enabled. True when one ran.
    bool IsShortCut(WORD key, TShiftState shift);
    // True while a menu of ours is open (TrackPopupMenu runs).
    static bool IsPopupShowing();

    LazyEvent<TNotifyEvent> OnPopup;
    LazyEvent<TNotifyEvent> OnClose;

  private:
    mutable TMenuItem *items_ = nullptr;
    mutable std::function<void()> builder_;
    ComponentRef<TImageList> images_;
    ComponentRef<TComponent> popupComponent_;
    bool autoPopup_ = true;
};

} // namespace Ui
