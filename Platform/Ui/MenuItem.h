#pragma once
// A menu item: caption ("-" is a separator), shortcut, check and radio state, default item,
// image, sub-items and a linked action. Its command id stays its own while it lives: no other
// live item has it, and it is given out again only after the item was freed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/Action.h"
#include "Platform/Ui/Component.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{

class TCanvas;

// Owner draw: the size asked for the item (width and height come in with the default size), and
// its painting into rect (selected: highlighted by the mouse or the keys).
using TMenuMeasureItemEvent = std::function<void(TComponent *sender, TCanvas &canvas, int &width, int &height)>;
using TMenuDrawItemEvent = std::function<void(TComponent *sender, TCanvas &canvas, const RECT &rect, bool selected)>;

class TMenuItem : public TComponent
{
  public:
    explicit TMenuItem(TComponent *owner);
    ~TMenuItem() override;

    const std::wstring &Caption() const
    {
        return caption_;
    }
    void SetCaption(const std::wstring &v)
    {
        caption_ = v;
    }
    bool IsLine() const
    {
        return !plainText_ && caption_ == L"-";
    }
    // The caption shows as it is (a name the user typed): "-" is no separator, "&" no mnemonic.
    bool PlainText() const
    {
        return plainText_;
    }
    void SetPlainText(bool v)
    {
        plainText_ = v;
    }
    TShortCut ShortCut() const
    {
        return shortCut_;
    }
    void SetShortCut(TShortCut v)
    {
        shortCut_ = v;
    }
    bool Checked() const
    {
        return checked_;
    }
    void SetChecked(bool v);
    bool RadioItem() const
    {
        return radioItem_;
    }
    void SetRadioItem(bool v)
    {
        radioItem_ = v;
    }
    int GroupIndex() const
    {
        return groupIndex_;
    }
    void SetGroupIndex(int v)
    {
        groupIndex_ = v;
    }
    bool AutoCheck() const
    {
        return autoCheck_;
    }
    void SetAutoCheck(bool v)
    {
        autoCheck_ = v;
    }
    bool Default() const
    {
        return default_;
    }
    void SetDefault(bool v)
    {
        default_ = v;
    }
    bool Enabled() const
    {
        return enabled_;
    }
    void SetEnabled(bool v)
    {
        enabled_ = v;
    }
    bool Visible() const
    {
        return visible_;
    }
    void SetVisible(bool v)
    {
        visible_ = v;
    }
    int ImageIndex() const
    {
        return imageIndex_;
    }
    void SetImageIndex(int v)
    {
        imageIndex_ = v;
    }
    const std::wstring &Hint() const
    {
        return hint_;
    }
    void SetHint(const std::wstring &v)
    {
        hint_ = v;
    }

    TAction *Action() const
    {
        return link_.Action();
    }
    void SetAction(TAction *action)
    {
        link_.SetAction(action);
    }

    // --- sub-items (an item frees its sub-items with it)
    size_t Count() const
    {
        return items_.size();
    }
    TMenuItem *Items(size_t index) const
    {
        return items_[index];
    }
    TMenuItem *Parent() const
    {
        return parent_;
    }
    void Add(TMenuItem *item);
    void Insert(size_t index, TMenuItem *item);
    void Remove(TMenuItem *item);
    // Frees every sub-item.
    void Clear();
    int IndexOf(const TMenuItem *item) const;
    // A new sub-item owned by this item's owner.
    TMenuItem *NewItem(const std::wstring &caption, TNotifyEvent onClick = {});

    // The command id the item has in a built menu. It is taken when the item first goes into a built
    // menu: the ids are few, and most items of a window's menus are never shown.
    UINT Command() const;
    // This item or one of its sub-items with the command id, or null.
    TMenuItem *FindByCommand(UINT command);
    // The live item with the command id, in any menu, or null.
    static TMenuItem *FromCommand(UINT command);
    // Runs the linked action, else OnClick; flips an auto-check item first.
    void Click();
    // Updates the linked actions of this item and its sub-items (before the menu opens).
    void InitiateActions();

    // A click; for an item with sub-items it runs each time before its submenu opens, so the
    // sub-items may be made then.
    LazyEvent<TNotifyEvent> OnClick;
    // An item with either event is drawn by its owner.
    LazyEvent<TMenuMeasureItemEvent> OnMeasureItem;
    LazyEvent<TMenuDrawItemEvent> OnDrawItem;
    bool OwnerDraw() const
    {
        return OnMeasureItem || OnDrawItem;
    }
    // The right mouse button was released over the item while its menu shows.
    LazyEvent<TNotifyEvent> OnRightClick;
    // The item's submenu closed.
    LazyEvent<TNotifyEvent> OnSubMenuClose;

  private:
    void ActionChanged(TAction &action);

    std::wstring caption_;
    TShortCut shortCut_ = 0;
    bool checked_ = false;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    bool autoCheck_ = false;
    bool default_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool plainText_ = false;
    int imageIndex_ = -1;
    std::wstring hint_;
    TActionLink link_;
    std::vector<TMenuItem *> items_;
    TMenuItem *parent_ = nullptr;
    mutable UINT command_ = 0; // 0: none taken yet
};

} // namespace Ui
