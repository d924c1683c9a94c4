#pragma once
// A popup menu over HMENU: built from its items each time it opens, after their actions were
// updated; the chosen item's click runs once the menu has closed.
#include <windows.h>

#include "Platform/Ui/MenuItem.h"

#include "Platform/Ui/ImageList.h"

namespace Ui
{

class TPopupMenu : public TComponent
{
  public:
    explicit TPopupMenu(TComponent *owner);
    ~TPopupMenu() override;

    TMenuItem *Items() const
    {
        return items_;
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

    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

  private:
    void BuildInto(HMENU menu, TMenuItem *parent);

    TMenuItem *items_;
    ComponentRef<TImageList> images_;
    ComponentRef<TComponent> popupComponent_;
    bool autoPopup_ = true;
};

} // namespace Ui
