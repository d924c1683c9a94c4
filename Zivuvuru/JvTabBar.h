#pragma once
// The tab bar above a tab set's panes and its tab items. For now the items keep what the panes tell
// them (caption, path, icon) and the bar keeps their order and the selection; the painted bar comes
// with its own work.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Component.h"
#include "Platform/Ui/Font.h"

class TTabZivuvuruBrige;
class TJvTabBarItem;

namespace Ui
{
class TPopupMenu;
}

namespace Shl
{
class TSystemImageList;
}

// Draws and measures the tabs; the bar calls it for every tab.
class TJvTabBarPainter : public Ui::TComponent
{
  public:
    explicit TJvTabBarPainter(Ui::TComponent *owner) : Ui::TComponent(owner)
    {
    }
};

// The painter the tab sets use: three fonts (normal, disabled, selected) and tabs as wide as needed.
class TJvTabBarXPPainter : public TJvTabBarPainter
{
  public:
    explicit TJvTabBarXPPainter(Ui::TComponent *owner) : TJvTabBarPainter(owner)
    {
    }
    Ui::TFont &Font()
    {
        return font_;
    }
    Ui::TFont &DisabledFont()
    {
        return disabledFont_;
    }
    Ui::TFont &SelectedFont()
    {
        return selectedFont_;
    }
    int FixedTabSize() const
    {
        return fixedTabSize_;
    }
    void SetFixedTabSize(int size)
    {
        fixedTabSize_ = size;
    }

  private:
    Ui::TFont font_;
    Ui::TFont disabledFont_;
    Ui::TFont selectedFont_;
    int fixedTabSize_ = 0;
};

class TJvTabBar : public Ui::TComponent
{
  public:
    explicit TJvTabBar(Ui::TComponent *owner);
    ~TJvTabBar() override;
    // Counts the repaints asked for (tests read it).
    void Repaint();
    int RepaintCount() const
    {
        return repaints_;
    }

    // Appends a tab.
    TJvTabBarItem *AddTab(const std::wstring &caption, const std::wstring &path);
    // Inserts a tab at index; below 0 right of the selected tab (appended with none selected).
    TJvTabBarItem *InsertTab(const std::wstring &caption, const std::wstring &path, int tabInsertIndex);
    int Count() const
    {
        return static_cast<int>(tabs_.size());
    }
    // Null outside 0..Count-1.
    TJvTabBarItem *Tab(int index) const;
    int IndexOf(const TJvTabBarItem *item) const;

    TJvTabBarItem *SelectedTab() const
    {
        return selectedTab_;
    }
    // Asks OnTabSelecting (which may refuse), then selects and tells OnTabSelected; null selects none.
    void SetSelectedTab(TJvTabBarItem *item);

    // The bar stays silent while updating; it starts so.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const
    {
        return isUpdating_;
    }

    TJvTabBarPainter *Painter() const
    {
        return painter_;
    }
    void SetPainter(TJvTabBarPainter *painter);
    Shl::TSystemImageList *Images() const
    {
        return images_;
    }
    void SetImages(Shl::TSystemImageList *images)
    {
        images_ = images;
    }

    Ui::TColor BackgroundColor = 0;
    bool HotTracking = false;
    bool AllowTabMoving = false;
    bool PageListTabLink = false;
    bool SelectBeforeClose = false;
    Ui::TPopupMenu *PopupMenu = nullptr;
    Ui::TPopupMenu *PopupMenuEmpty = nullptr;
    // The tab under the cursor at the last right click on a tab.
    TJvTabBarItem *PopupTab = nullptr;

    std::function<void(Ui::TComponent *sender, TJvTabBarItem *item, bool &allowClose)> OnTabClosing;
    std::function<void(Ui::TComponent *sender, TJvTabBarItem *item, bool &canClose)> OnTabCloseQuery;
    std::function<void(Ui::TComponent *sender, TJvTabBarItem *item, bool &allowSelect)> OnTabSelecting;
    std::function<void(Ui::TComponent *sender, TJvTabBarItem *item)> OnTabSelected;
    std::function<void(Ui::TComponent *sender, TJvTabBarItem *item)> OnTabClosed;
    std::function<void(Ui::TComponent *sender, TJvTabBarItem *item)> OnTabMoved;

  protected:
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;

  private:
    friend class TJvTabBarItem;
    void Forget(TJvTabBarItem *item);
    int repaints_ = 0;
    std::vector<TJvTabBarItem *> tabs_;
    TJvTabBarItem *selectedTab_ = nullptr;
    TJvTabBarPainter *painter_ = nullptr;
    Shl::TSystemImageList *images_ = nullptr;
    bool isUpdating_ = true;
};

class TJvTabBarItem : public Ui::TComponent
{
  public:
    TJvTabBarItem(Ui::TComponent *owner, TJvTabBar *bar);
    ~TJvTabBarItem() override;

    const std::wstring &Caption() const
    {
        return caption_;
    }
    const std::wstring &Path() const
    {
        return path_;
    }
    int ImageIndex() const
    {
        return imageIndex_;
    }
    // Stores both when either differs (the combined caption comes with the tab bar).
    void SetCaptionPath(const std::wstring &caption, const std::wstring &path);
    // An index into the small system image list; repaints on change.
    void SetImageIndex(int index);
    TJvTabBar *GetTabBar() const
    {
        return bar_;
    }
    bool Selected() const
    {
        return bar_ && bar_->SelectedTab() == this;
    }
    // The tab's record.
    TTabZivuvuruBrige *Data = nullptr;

  private:
    friend class TJvTabBar;
    TJvTabBar *bar_;
    std::wstring caption_;
    std::wstring path_;
    int imageIndex_ = -1;
};
