#pragma once
// The tab bar above a tab set's panes: one tab per pane with its folder icon and caption, numbers
// before the first ten captions, a close button on the tab under the mouse, scroll buttons when the
// tabs don't fit, reordering by drag, menus and the wheel. The bar draws and measures nothing
// itself: its painter does, off-screen, so the bar never flickers.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/Control.h"
#include "Platform/Ui/OffscreenBuffer.h"
#include "Platform/Ui/Font.h"
#include "Platform/Ui/Types.h"

namespace Ui
{
class TImageList;
class TPopupMenu;
class TTimer;
} // namespace Ui

class TTabZivuvuruBrige;
class TJvCustomTabBar;
class TJvTabBarItem;
class TJvTabBarPainter;

enum class TJvTabBarOrientation
{
    toTop,
    toBottom
};
enum class TJvTabBarScrollButtonKind
{
    sbScrollLeft,
    sbScrollRight,
    sbScrollBottom
};
enum class TJvTabBarScrollButtonState
{
    sbsHidden,
    sbsNormal,
    sbsHot,
    sbsPressed,
    sbsDisabled
};
struct TJvTabBarScrollButtonInfo
{
    TJvTabBarScrollButtonState State = TJvTabBarScrollButtonState::sbsHidden;
    RECT Rect{};
    bool ExState = false; // held pressed while the mouse is outside: drawn normal
};

using TJvTabBarItemEvent = std::function<void(Ui::TComponent *sender, TJvTabBarItem *item)>;
using TJvTabBarSelectingEvent = std::function<void(Ui::TComponent *sender, TJvTabBarItem *item, bool &allowSelect)>;
using TJvTabBarClosingEvent = std::function<void(Ui::TComponent *sender, TJvTabBarItem *item, bool &allowClose)>;
using TJvTabBarCloseQueryEvent = std::function<void(Ui::TComponent *sender, TJvTabBarItem *item, bool &canClose)>;
using TJvTabBarScrollButtonClickEvent = std::function<void(Ui::TComponent *sender, TJvTabBarScrollButtonKind button)>;
using TJvGetEnabledEvent = std::function<void(TJvTabBarItem *sender, bool &enabled)>;
using TJvGetModifiedEvent = std::function<void(TJvTabBarItem *sender, bool &modified)>;

class TJvTabBarItem : public Ui::TComponent
{
  public:
    // A tab of bar inserted at insertIndex (appended when out of range); owner frees it (the bar
    // when made by AddTab).
    TJvTabBarItem(Ui::TComponent *owner, TJvCustomTabBar *bar, int insertIndex = -1);
    ~TJvTabBarItem() override;

    const std::wstring &Caption() const
    {
        return caption_;
    }
    const std::wstring &Path() const
    {
        return path_;
    }
    const std::wstring &CaptionBasic() const
    {
        return captionBasic_;
    }
    bool IsCombinedCaption() const
    {
        return isCombinedCaption_;
    }
    // The only writer of caption and path: decides whether the caption is shown combined with the
    // parent folder's name, and repaints only when something changed.
    void SetCaptionPath(const std::wstring &caption, const std::wstring &path);

    int ImageIndex() const
    {
        return imageIndex_;
    }
    void SetImageIndex(int index);
    bool Enabled() const;
    void SetEnabled(bool v);
    bool Visible() const
    {
        return visible_;
    }
    void SetVisible(bool v);
    bool Modified() const;
    void SetModified(bool v);
    const std::wstring &Hint() const
    {
        return hint_;
    }
    void SetHint(const std::wstring &hint)
    {
        hint_ = hint;
    }
    bool ShowHint() const
    {
        return showHint_;
    }
    void SetShowHint(bool v)
    {
        showHint_ = v;
    }

    TJvCustomTabBar *GetTabBar() const
    {
        return bar_;
    }
    TJvCustomTabBar *TabBar() const
    {
        return bar_;
    }
    int Index() const;
    void SetIndex(int index);
    bool Selected() const;
    void SetSelected(bool v);
    bool Hot() const;
    bool Closing() const;
    bool CanSelect() const
    {
        return Visible() && Enabled();
    }
    RECT DisplayRect() const;
    TJvTabBarItem *GetNextVisible() const;
    TJvTabBarItem *GetPreviousVisible() const;
    void MakeVisible();
    void BeginUpdate()
    {
        isUpdating_ = true;
    }
    void EndUpdate();
    // Copies the shown state of another tab (not its path).
    void Assign(const TJvTabBarItem &source);

    // The tab's record (the tab set's bridge).
    TTabZivuvuruBrige *Data = nullptr;
    TJvGetEnabledEvent OnGetEnabled;
    TJvGetModifiedEvent OnGetModified;

    // Painter cache: the size computed last and the key it was computed for.
    SIZE LastSize{};
    std::wstring LastSizeCaption = L"notinityet";

  private:
    friend class TJvCustomTabBar;
    void Changed();
    void SetCaption(const std::wstring &value);

    TJvCustomTabBar *bar_;
    std::wstring captionBasic_ = L":";
    std::wstring caption_;
    std::wstring path_;
    std::wstring hint_;
    int left_ = -1;
    int width_ = 0;
    int imageIndex_ = -1;
    bool enabled_ = true;
    bool visible_ = true;
    bool modified_ = false;
    bool showHint_ = true;
    bool isUpdating_ = false;
    bool isCombinedCaption_ = false;
};

enum TTabBarPainterOption : unsigned
{
    poRepaintHotTab = 1,
    poBottomScrollButtons = 2
};
using TTabBarPainterOptions = unsigned;

// Draws and measures tabs for any number of bars, and tells them when its settings change.
class TJvTabBarPainter : public Ui::TComponent
{
  public:
    explicit TJvTabBarPainter(Ui::TComponent *owner);
    ~TJvTabBarPainter() override;

    virtual void Changed();
    virtual void DrawBackground(Ui::TCanvas &canvas, TJvCustomTabBar &bar, const RECT &r) = 0;
    virtual void DrawTab(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &r) = 0;
    virtual void DrawDivider(Ui::TCanvas &canvas, TJvTabBarItem &leftTab, const RECT &r) = 0;
    virtual void DrawMoveDivider(Ui::TCanvas &canvas, TJvTabBarItem &tab, bool moveLeft) = 0;
    virtual int GetDividerWidth(Ui::TCanvas &canvas, TJvTabBarItem &tab) = 0;
    virtual SIZE GetTabSize(Ui::TCanvas &canvas, TJvTabBarItem &tab) = 0;
    virtual RECT GetCloseRect(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &r) = 0;
    virtual TTabBarPainterOptions Options() const
    {
        return poRepaintHotTab;
    }
    // A filled arrow, embossed when disabled, shifted by a pixel when pressed; no frame.
    virtual void DrawScrollButton(Ui::TCanvas &canvas, TJvCustomTabBar &bar, TJvTabBarScrollButtonKind button,
                                  TJvTabBarScrollButtonState state, RECT r);

  private:
    friend class TJvCustomTabBar;
    std::vector<TJvCustomTabBar *> onChangeList_;
};

class TJvModernTabBarPainter : public TJvTabBarPainter
{
  public:
    explicit TJvModernTabBarPainter(Ui::TComponent *owner);

    void DrawBackground(Ui::TCanvas &canvas, TJvCustomTabBar &bar, const RECT &r) override;
    void DrawTab(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &r) override;
    void DrawDivider(Ui::TCanvas &canvas, TJvTabBarItem &leftTab, const RECT &r) override;
    void DrawMoveDivider(Ui::TCanvas &canvas, TJvTabBarItem &tab, bool moveLeft) override;
    int GetDividerWidth(Ui::TCanvas &canvas, TJvTabBarItem &tab) override;
    SIZE GetTabSize(Ui::TCanvas &canvas, TJvTabBarItem &tab) override;
    RECT GetCloseRect(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &r) override;

    Ui::TFont Font;
    Ui::TFont DisabledFont;
    Ui::TFont SelectedFont;
    Ui::TColor Color = Ui::clWindow;
    Ui::TColor TabColor = Ui::clBtnFace;
    Ui::TColor ControlDivideColor = Ui::clBlack;
    Ui::TColor BorderColor = 0xC0C0C0;
    Ui::TColor ModifiedCrossColor = 0x0000FF;
    Ui::TColor CloseRectColor = 0x868686;
    Ui::TColor CloseRectColorDisabled = 0xD6D6D6;
    Ui::TColor CloseCrossColorDisabled = 0xADADAD;
    Ui::TColor CloseCrossColorSelected = Ui::clBlack;
    Ui::TColor CloseCrossColor = 0x5D5D5D;
    Ui::TColor CloseColor = 0xFFFFFF;
    Ui::TColor CloseColorSelected = 0xF4F4F4;
    Ui::TColor DividerColor = 0x99A8AC;
    Ui::TColor MoveDividerColor = Ui::clBlack;
    int TabWidth() const
    {
        return tabWidth_;
    }
    void SetTabWidth(int v);

  protected:
    // The close box with its cross (two pixels thick) and, for a modified tab, a filled centre.
    void DrawCloseButton(Ui::TCanvas &canvas, TJvTabBarItem &tab, RECT c);

  private:
    int tabWidth_ = 0;
};

class TJvCustomTabBar : public Ui::TControl
{
  public:
    explicit TJvCustomTabBar(Ui::TComponent *owner);
    ~TJvCustomTabBar() override;

    std::wstring ClassName() const override
    {
        return L"TJvTabBar";
    }

    // The bar starts in update state: silent until its first EndUpdate. No counter.
    void BeginUpdate()
    {
        isUpdating_ = true;
    }
    void EndUpdate();
    bool IsUpdating() const
    {
        return isUpdating_;
    }

    TJvTabBarItem *AddTab(const std::wstring &caption, const std::wstring &path);
    // tabInsertIndex < 0: after the selected tab, else appended.
    TJvTabBarItem *InsertTab(const std::wstring &caption, const std::wstring &path, int tabInsertIndex);
    bool CloseTab(TJvTabBarItem *tab);
    TJvTabBarItem *FindTab(const std::wstring &caption) const;
    TJvTabBarItem *FindData(const TTabZivuvuruBrige *data) const;

    // The tabs in order.
    int TabCount() const
    {
        return static_cast<int>(tabs_.size());
    }
    TJvTabBarItem *Tabs(int index) const
    {
        return index >= 0 && index < TabCount() ? tabs_[index] : nullptr;
    }
    int IndexOf(const TJvTabBarItem *tab) const;

    TJvTabBarItem *SelectedTab() const
    {
        return selectedTab_;
    }
    void SetSelectedTab(TJvTabBarItem *value);
    TJvTabBarItem *HotTab() const
    {
        return hotTab_;
    }
    void SetHotTab(TJvTabBarItem *tab);
    TJvTabBarItem *ClosingTab() const
    {
        return closingTab_;
    }

    TJvTabBarItem *TabAt(int x, int y);
    void MakeVisible(TJvTabBarItem *tab);
    // How often the tabs were laid out since the bar was made: once per change, never per paint.
    int LayoutPasses() const
    {
        return layoutPasses_;
    }
    void UpdateScrollButtons();
    TJvTabBarItem *LeftTab() const;
    void SetLeftTab(TJvTabBarItem *value);
    int LeftIndex() const
    {
        return leftIndex_;
    }
    int BarWidth() const
    {
        return barWidth_;
    }
    const TJvTabBarScrollButtonInfo &LeftScrollButton() const
    {
        return btnLeftScroll_;
    }
    const TJvTabBarScrollButtonInfo &RightScrollButton() const
    {
        return btnRightScroll_;
    }
    virtual void ScrollButtonClick(TJvTabBarScrollButtonKind button);

    TJvTabBarPainter *Painter() const
    {
        return painter_;
    }
    void SetPainter(TJvTabBarPainter *painter);
    // The assigned painter, else the bar's own modern painter (made on first need).
    TJvTabBarPainter &CurrentPainter();
    Ui::TImageList *Images() const
    {
        return images_;
    }
    void SetImages(Ui::TImageList *images);
    bool CloseButton() const
    {
        return closeButton_;
    }
    void SetCloseButton(bool v);
    // The caption's left inset (6 pixels at 96 DPI, stored unscaled).
    int Margin() const
    {
        return margin_;
    }
    void SetMargin(int v);
    TJvTabBarOrientation Orientation() const
    {
        return orientation_;
    }
    void SetOrientation(TJvTabBarOrientation v);
    bool FlatScrollButtons() const
    {
        return flatScrollButtons_;
    }
    void SetFlatScrollButtons(bool v);
    // Shown on a right click on a tab; the control's own context menu is not used.
    Ui::TPopupMenu *PopupMenu() const
    {
        return popupMenu_;
    }
    void SetPopupMenu(Ui::TPopupMenu *menu)
    {
        popupMenu_ = menu;
    }

    // The bar's own hint; over a tab with a hint of its own the control shows that one instead.
    const std::wstring &BarHint() const
    {
        return barHint_;
    }
    void SetHint(const std::wstring &hint);

    bool HotTracking = false;
    bool AutoFreeClosed = true;
    bool AllowUnselected = false;
    bool AllowTabMoving = false;
    bool RightClickSelect = true;
    bool SelectBeforeClose = false;
    bool PageListTabLink = false;
    Ui::TColor BackgroundColor = 0;
    uint32_t LastMouseUp = 0;
    // The tab of the last right click on a tab; the tab menu acts on it.
    TJvTabBarItem *PopupTab = nullptr;
    Ui::TPopupMenu *PopupMenuEmpty = nullptr;

    TJvTabBarClosingEvent OnTabClosing;
    TJvTabBarItemEvent OnTabSelected;
    TJvTabBarSelectingEvent OnTabSelecting;
    TJvTabBarCloseQueryEvent OnTabCloseQuery;
    TJvTabBarItemEvent OnTabClosed;
    TJvTabBarItemEvent OnTabMoved;
    Ui::TNotifyEvent OnChange;
    TJvTabBarScrollButtonClickEvent OnScrollButtonClick;
    Ui::TNotifyEvent OnLeftTabChange;
    // The owner's say on drags over and drops on the bar; the bar moves its own tabs first.
    Ui::TDragOverEvent OnDragOver;
    Ui::TDragDropEvent OnDragDrop;

    // Drag and drop of the bar's own tabs (public for owners that forward drops).
    void DragOver(Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept);
    void DragDrop(Ui::TComponent *source, int x, int y);

  protected:
    virtual void PaintTab(Ui::TCanvas &canvas, TJvTabBarItem &tab);
    virtual bool TabClosing(TJvTabBarItem *tab);
    virtual bool TabCloseQuery(TJvTabBarItem *tab);
    virtual void TabClosed(TJvTabBarItem *tab);
    virtual bool TabSelecting(TJvTabBarItem *tab);
    virtual void TabSelected(TJvTabBarItem *tab);
    virtual void TabMoved(TJvTabBarItem *tab);
    virtual void Changed();
    virtual void ImagesChanged();
    virtual void LeftTabChanged();

    void Paint(Ui::TCanvas &canvas) override;
    void EraseBackground(HDC dc) override;
    void WndProc(Rtl::WindowMessage &msg) override;
    // A hot tab loses its look when the mouse leaves; the bar's other parts have nothing to undo.
    bool WantsMouseLeave() const override
    {
        return hotTab_ || Ui::TControl::WantsMouseLeave();
    }
    void Resize() override;
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;

  private:
    friend class TJvTabBarItem;
    friend class TJvTabBarPainter;
    friend class TJvModernTabBarPainter;

    void Insert(TJvTabBarItem *tab, int index);
    void Remove(TJvTabBarItem *tab);
    TJvTabBarItem *FindSelectableTab(TJvTabBarItem *tab) const;
    int GetTabWidth(TJvTabBarItem &tab);
    // Lays the tabs out when something they depend on changed since the last layout.
    void LayOut();
    void CalcTabsRects();
    void InvalidateLayout()
    {
        layoutValid_ = false;
    }
    void InvalidateTab(const TJvTabBarItem *tab);
    HDC MeasureDc();
    RECT TabDisplayRect(const TJvTabBarItem &tab);
    RECT CloseRectOf(TJvTabBarItem &tab);
    void SetClosingTab(TJvTabBarItem *tab);
    void PaintScrollButtons();
    void RepaintNow();
    TJvTabBarItem *DragTarget(int x, int y);

    bool ScrollButtonsMouseDown(int x, int y);
    bool ScrollButtonsMouseUp(int x, int y);
    bool ScrollButtonsMouseMove(int x, int y);
    void ScrollRepeatTimer();
    void FreeRepeatTimer();

    void MouseDown(Ui::TMouseButton button, Ui::TShiftState shift, int x, int y);
    void MouseUp(Ui::TMouseButton button, int x, int y);
    void MouseMove(Ui::TShiftState shift, int x, int y);
    void MouseWheel(int delta);
    void MouseLeave();

    std::vector<TJvTabBarItem *> tabs_;
    TJvTabBarPainter *painter_ = nullptr;
    TJvTabBarPainter *defaultPainter_ = nullptr;
    Ui::TImageList *images_ = nullptr;
    Ui::TPopupMenu *popupMenu_ = nullptr;
    TJvTabBarItem *hotTab_ = nullptr;
    TJvTabBarItem *selectedTab_ = nullptr;
    TJvTabBarItem *closingTab_ = nullptr;
    TJvTabBarItem *lastInsertTab_ = nullptr;
    TJvTabBarItem *mouseDownClosingTab_ = nullptr;
    bool closeButton_ = true;
    int margin_ = 6;
    TJvTabBarOrientation orientation_ = TJvTabBarOrientation::toTop;
    bool isUpdating_ = true;
    bool flatScrollButtons_ = true;

    int leftIndex_ = 0;
    int lastTabRight_ = 0;
    int requiredWidth_ = 0;
    int barWidth_ = 0;
    TJvTabBarScrollButtonInfo btnLeftScroll_;
    TJvTabBarScrollButtonInfo btnRightScroll_;
    Ui::TTimer *repeatTimer_ = nullptr;
    TJvTabBarScrollButtonKind repeatKind_ = TJvTabBarScrollButtonKind::sbScrollLeft;
    bool scrollRepeatedClicked_ = false;
    std::wstring barHint_;
    HDC measureDc_ = nullptr; // measuring without a window: a screen-compatible DC

    // What the last layout was made for besides the tabs themselves (whose changes drop it): a
    // change of any of these lays out anew at the next use.
    struct LayoutInputs
    {
        int Width = -1, Height = -1, LeftIndex = -1, Dpi = 0, ImageWidth = 0, Margin = 0;
        const void *Painter = nullptr, *Images = nullptr, *Selected = nullptr, *Hot = nullptr;
        HFONT Font = nullptr;
        bool CloseButton = false;
        TJvTabBarOrientation Orientation = TJvTabBarOrientation::toTop;
        bool operator==(const LayoutInputs &) const = default;
    };
    LayoutInputs CurrentLayoutInputs();
    LayoutInputs layoutInputs_;
    bool layoutValid_ = false;
    int layoutPasses_ = 0;
    // The off-screen picture of the client area, kept between paints.
    Ui::TOffscreenBuffer buffer_;
};

// The bar as the forms use it.
class TJvTabBar : public TJvCustomTabBar
{
  public:
    using TJvCustomTabBar::TJvCustomTabBar;
};
