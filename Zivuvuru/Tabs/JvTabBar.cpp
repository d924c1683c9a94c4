/*
 * Implements a horizontal tab bar: the tab items, the painters that measure and draw them, and the
 * bar that arranges, scrolls, selects, closes and drags them. A change to a tab drops the cached
 * layout and goes on to the bar's Changed, which settles the selection, repaints and refreshes the
 * scroll buttons. Positions are worked out on demand: LayOut does a new pass only when its inputs
 * differ from the last one, and painting and hit testing read the places it stored in the tabs.
 * Window messages arrive in WndProc, where the scroll buttons get mouse presses, releases and
 * moves before the tabs do. Event handlers may free a tab or the bar, so many methods hold a life
 * token or component reference across a call to one.
 */
#include "Zivuvuru/Tabs/JvTabBar.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "Common/CombinedCaptions.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/JvTabBarLayout.h"
#include "Zivuvuru/Tabs/JvTabBarXPPainter.h"

namespace
{

// This size and the inset below are in unscaled pixels; UpdateScrollButtons passes both through
// Scale.
constexpr int ScrollButtonSize = 12;
constexpr int ScrollButtonInset = 14;
// A left press begins a drag only when more than this time has passed since the last left release.
constexpr uint32_t DoubleClickGuardMs = 1000;
constexpr int DragThreshold = 10;
// The first repeat waits this long, then ScrollRepeatTimer shortens the interval to
// RepeatIntervalMs. A button held for 750 ms thus scrolls at about 400, 500, 600 and 700 ms.
constexpr unsigned RepeatDelayMs = 400;
constexpr unsigned RepeatIntervalMs = 100;

// Converts by number, so both enums must give the same state the same value; a state added to one
// needs its twin at the same position in the other.
TJvTabBarScrollButtonState ToState(TabBarLayout::ButtonState s)
{
    return static_cast<TJvTabBarScrollButtonState>(static_cast<int>(s));
}

} // namespace

// --- item

TJvTabBarItem::TJvTabBarItem(Ui::TComponent *owner, TJvCustomTabBar *bar, int insertIndex)
    : Ui::TComponent(owner), bar_(bar)
{
    // The bar's Changed runs inside this call. With nothing selected and AllowUnselected off, the
    // bar may select the tab here, before AddTab or InsertTab has given it a caption.
    if (bar_)
        bar_->Insert(this, insertIndex);
}

TJvTabBarItem::~TJvTabBarItem()
{
    BeginDestroy();
    // Remove does not clear HotCloseTab, so it is done here, and before the early return so that a
    // tab without a bar is covered too.
    if (HotCloseTab == this)
        HotCloseTab = nullptr;
    if (!bar_)
        return;
    // Hidden first, so that the selection moves on to a neighbour before the tab leaves.
    SetVisible(false);
    // Tested again because hiding the tab can run the bar's handlers, and a tab that was removed
    // meanwhile has a null bar_.
    if (bar_)
        bar_->Remove(this);
}

void TJvTabBarItem::SetCaptionPath(const std::wstring &caption, const std::wstring &path)
{
    // Compared with the basic caption, not with caption_, because caption_ may hold the combined
    // text.
    if (path == path_ && caption == captionBasic_)
        return;
    // The flag and the path must be set before SetCaption runs, since it reads both to choose the
    // text to show.
    isCombinedCaption_ = AddCaption(caption, path);
    path_ = path;
    captionBasic_ = caption;
    SetCaption(caption);
}

void TJvTabBarItem::SetCaption(const std::wstring &value)
{
    if (value == caption_)
        return;
    // For a combined caption the shown text is built from the value and the path. FindTab and the
    // painter use this result, which can differ from the value passed in.
    caption_ = isCombinedCaption_ ? GetCombinedCaption(value, path_, true) : value;
    Changed();
}

void TJvTabBarItem::SetImageIndex(int index)
{
    if (index == imageIndex_)
        return;
    imageIndex_ = index;
    Changed();
}

// The stored flag is only the default; OnGetEnabled can override it on each call. An answer that
// changes there repaints nothing by itself.
bool TJvTabBarItem::Enabled() const
{
    bool v = enabled_;
    if (OnGetEnabled)
        OnGetEnabled(const_cast<TJvTabBarItem *>(this), v);
    return v;
}

void TJvTabBarItem::SetEnabled(bool v)
{
    if (v == enabled_)
        return;
    enabled_ = v;
    Changed();
}

// Hiding a tab reaches the bar's Changed, where FindSelectableTab looks for a replacement if the
// selected tab can no longer be selected.
void TJvTabBarItem::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    left_ = -1;
    Changed();
}

// Works as Enabled does: the handler starts from the stored flag and has the last word, while
// SetModified compares and sets only the stored flag.
bool TJvTabBarItem::Modified() const
{
    bool v = modified_;
    if (OnGetModified)
        OnGetModified(const_cast<TJvTabBarItem *>(this), v);
    return v;
}

void TJvTabBarItem::SetModified(bool v)
{
    if (v == modified_)
        return;
    modified_ = v;
    Changed();
}

// Counts hidden tabs too and searches the list on each call. A tab without a bar gives -1.
int TJvTabBarItem::Index() const
{
    return bar_ ? bar_->IndexOf(this) : -1;
}

void TJvTabBarItem::SetIndex(int index)
{
    if (!bar_)
        return;
    int from = Index();
    if (from < 0)
        return;
    // The upper bound can't fall below 0 here, because the tab itself was just found in the list.
    index = std::clamp(index, 0, bar_->TabCount() - 1);
    if (from == index)
        return;
    auto &tabs = bar_->tabs_;
    // After the erase the tab is inserted at the wanted final position, with no correction for the
    // gap. Moving A from 0 to 2 in A B C D gives B C D, then B C A D.
    tabs.erase(tabs.begin() + from);
    tabs.insert(tabs.begin() + index, this);
    Changed();
}

bool TJvTabBarItem::Selected() const
{
    return bar_ && bar_->SelectedTab() == this;
}

// Passing false does nothing; a selection is cleared by giving the bar's SetSelectedTab a null
// tab.
void TJvTabBarItem::SetSelected(bool v)
{
    if (v && bar_)
        bar_->SetSelectedTab(this);
}

bool TJvTabBarItem::Hot() const
{
    return bar_ && bar_->HotTab() == this;
}

bool TJvTabBarItem::Closing() const
{
    return bar_ && bar_->ClosingTab() == this;
}

// The fallback is the same empty rectangle that a hidden tab gets, so no point lies inside it.
RECT TJvTabBarItem::DisplayRect() const
{
    return bar_ ? bar_->TabDisplayRect(*this) : RECT{-1, -1, -1, -1};
}

// Stops at the end of the list without wrapping and returns null there; MouseWheel does the
// wrapping itself.
TJvTabBarItem *TJvTabBarItem::GetNextVisible() const
{
    if (!bar_)
        return nullptr;
    for (int i = Index() + 1; i < bar_->TabCount(); ++i)
        if (bar_->Tabs(i)->Visible())
            return bar_->Tabs(i);
    return nullptr;
}

TJvTabBarItem *TJvTabBarItem::GetPreviousVisible() const
{
    if (!bar_)
        return nullptr;
    for (int i = Index() - 1; i >= 0; --i)
        if (bar_->Tabs(i)->Visible())
            return bar_->Tabs(i);
    return nullptr;
}

void TJvTabBarItem::MakeVisible()
{
    if (bar_)
        bar_->MakeVisible(this);
}

// Reports a change even if nothing was altered, unlike the bar's EndUpdate, which returns at once
// when no update is open.
void TJvTabBarItem::EndUpdate()
{
    isUpdating_ = false;
    Changed();
}

void TJvTabBarItem::Assign(const TJvTabBarItem &source)
{
    imageIndex_ = source.imageIndex_;
    enabled_ = source.enabled_;
    visible_ = source.visible_;
    SetTag(source.Tag());
    Data = source.Data;
    hint_ = source.hint_;
    showHint_ = source.showHint_;
    SetName(source.Name());
    caption_ = source.caption_;
    modified_ = source.modified_;
    const_cast<TJvTabBarItem &>(source).Changed();
}

void TJvTabBarItem::Changed()
{
    // -1 marks the place as unknown, and TabDisplayRect calls LayOut when it meets it.
    left_ = -1;
    // The tab's place and size may follow from what changed, even while the bar stays silent.
    if (bar_)
        bar_->InvalidateLayout();
    if (!isUpdating_ && bar_)
        bar_->Changed();
}

// --- painters

TJvTabBarPainter::TJvTabBarPainter(Ui::TComponent *owner) : Ui::TComponent(owner)
{
}

TJvTabBarPainter::~TJvTabBarPainter()
{
    BeginDestroy();
    // Bars still using this painter forget it.
    auto bars = onChangeList_;
    // The loop walks a copy because SetPainter erases the bar from onChangeList_, which would
    // break an iteration over the list itself.
    for (TJvCustomTabBar *bar : bars)
        if (bar->painter_ == this)
            bar->SetPainter(nullptr);
}

void TJvTabBarPainter::Changed()
{
    for (TJvCustomTabBar *bar : onChangeList_)
        bar->ImagesChanged();
}

void TJvTabBarPainter::DrawScrollButton(Ui::TCanvas &canvas, TJvCustomTabBar &, TJvTabBarScrollButtonKind button,
                                        TJvTabBarScrollButtonState state, RECT r)
{
    // Shifting the rectangle by one pixel moves the picture and the drawn triangle alike, so
    // either one looks pushed in.
    if (state == TJvTabBarScrollButtonState::sbsPressed)
        OffsetRect(&r, 1, 1);
    // The program's arrows at the button's size, in the button text colour or greyed; the drawn
    // triangles stand in where the program has no such picture.
    const int size = std::min(r.right - r.left, r.bottom - r.top);
    if (Ui::PictureRef arrow =
            Ui::NamedPicture(button == TJvTabBarScrollButtonKind::sbScrollLeft ? L"back" : L"forward", size))
        if (Ui::DrawGlyph(
                canvas.Handle(), r.left + (r.right - r.left - size) / 2, r.top + (r.bottom - r.top - size) / 2,
                arrow.get(),
                GetSysColor(state == TJvTabBarScrollButtonState::sbsDisabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT)))
            return;
    // Centres a box 4 wide and 7 high. In a 12x12 button at the origin x is 4 and y is 2, so the
    // left arrow has its corners at (7,2), (7,8) and its tip at (4,5).
    int x = r.left + (r.right - r.left - 4) / 2;
    int y = r.top + (r.bottom - r.top - 7) / 2;
    POINT pts[3];
    if (button == TJvTabBarScrollButtonKind::sbScrollLeft)
    {
        pts[0] = {x + 3, y};
        pts[1] = {x + 3, y + 6};
        pts[2] = {x, y + 3};
    }
    else
    {
        pts[0] = {x, y};
        pts[1] = {x, y + 6};
        pts[2] = {x + 3, y + 3};
    }
    HDC dc = canvas.Handle();
    auto triangle = [dc](const POINT *p, COLORREF color, int dx, int dy) {
        POINT q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = {p[i].x + dx, p[i].y + dy};
        HBRUSH brush = CreateSolidBrush(color);
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Polygon(dc, q, 3);
        // The old brush and pen go back into the DC before the new ones are deleted, since GDI
        // objects must not be deleted while selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    };
    if (state == TJvTabBarScrollButtonState::sbsDisabled)
    {
        // The white copy, one pixel down and right, has to come first; the grey one then covers
        // all but its edge, which gives an engraved look.
        triangle(pts, RGB(255, 255, 255), 1, 1);
        triangle(pts, RGB(0x80, 0x80, 0x80), 0, 0);
    }
    else
        triangle(pts, RGB(0, 0, 0), 0, 0);
}

TJvModernTabBarPainter::TJvModernTabBarPainter(Ui::TComponent *owner) : TJvTabBarPainter(owner)
{
    Font.SetColor(Ui::clWindowText);
    DisabledFont.SetColor(Ui::clGrayText);
    // Taken after Font has its colour, so selected tabs start out looking like the others.
    SelectedFont = Font;
}

// Zero means that each tab is as wide as its content, and negative values become zero. A positive
// width is unscaled, as GetTabSize scales it, and applies to every tab.
void TJvModernTabBarPainter::SetTabWidth(int v)
{
    v = std::max(v, 0);
    if (v == tabWidth_)
        return;
    tabWidth_ = v;
    Changed();
}

void TJvModernTabBarPainter::DrawBackground(Ui::TCanvas &canvas, TJvCustomTabBar &bar, const RECT &r)
{
    canvas.SetBrushColor(Color);
    canvas.FillRect(r);
    bool top = bar.Orientation() == TJvTabBarOrientation::toTop;
    // LineTo leaves out its end point, so lines that run to r.right or r.bottom still end on the
    // last pixel inside the rectangle.
    auto line = [&](int x1, int y1, int x2, int y2, Ui::TColor c) {
        canvas.SetPenColor(c);
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    line(r.left, r.top, r.left, r.bottom, BorderColor);
    line(r.right - 1, r.top, r.right - 1, r.bottom, BorderColor);
    // Of the two horizontal edges, the one beside the controlled area gets the divide colour: the
    // bottom edge for a bar on top, the top edge otherwise.
    line(r.left, r.top, r.right, r.top, top ? BorderColor : ControlDivideColor);
    line(r.left, r.bottom - 1, r.right, r.bottom - 1, top ? ControlDivideColor : BorderColor);
}

void TJvModernTabBarPainter::DrawCloseButton(Ui::TCanvas &canvas, TJvTabBarItem &tab, RECT c)
{
    bool enabled = tab.Enabled(), selected = tab.Selected(), closing = tab.Closing(), modified = tab.Modified();
    canvas.SetBrushColor(selected ? CloseColorSelected : CloseColor);
    canvas.SetPenColor(enabled ? CloseRectColor : CloseRectColorDisabled);
    // Only the frame shrinks while the tab is closing; the cross keeps its place because it is
    // drawn from c.
    RECT frame = c;
    if (closing)
        InflateRect(&frame, -1, -1);
    canvas.Rectangle(frame);
    // The order sets the priority: the modified colour wins over selected, and the selected colour
    // applies only while the button is not held down.
    canvas.SetPenColor(modified               ? ModifiedCrossColor
                       : selected && !closing ? CloseCrossColorSelected
                       : enabled              ? CloseCrossColor
                                              : CloseCrossColorDisabled);
    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // Each diagonal is drawn as two lines that start one pixel apart, which makes the stroke
    // thicker.
    line(c.left + 3, c.top + 3, c.right - 3, c.bottom - 3);
    line(c.left + 4, c.top + 3, c.right - 4, c.bottom - 3);
    line(c.right - 4, c.top + 3, c.left + 2, c.bottom - 3);
    line(c.right - 5, c.top + 3, c.left + 3, c.bottom - 3);
    // The brush still has the button's fill colour, so this blanks the middle of the cross. In a
    // 12x11 button it covers x from 5 to 6 and y from 4 to 6.
    if (modified)
        canvas.FillRect({c.left + 5, c.top + 4, c.right - 5, c.bottom - 4});
}

// Draws from left to right and moves r.left past each part: close button, image, then caption. The
// tab must belong to a bar. GetTabSize reserves room for the same parts under the same conditions,
// so a new part needs a change in both.
void TJvModernTabBarPainter::DrawTab(Ui::TCanvas &canvas, TJvTabBarItem &tab, const RECT &rect)
{
    TJvCustomTabBar &bar = *tab.GetTabBar();
    RECT r = rect;
    bool top = bar.Orientation() == TJvTabBarOrientation::toTop;
    if (tab.Selected())
    {
        canvas.SetBrushColor(TabColor);
        canvas.FillRect(r);
        canvas.SetPenColor(ControlDivideColor);
        // The outline covers three sides and stays open towards the controlled area, so the
        // selected tab appears joined to it: open at the bottom for a bar on top, open at the top
        // otherwise.
        canvas.MoveTo(r.left, top ? r.bottom : r.top);
        canvas.LineTo(r.left, top ? r.top : r.bottom - 1);
        canvas.LineTo(r.right - 1, top ? r.top : r.bottom - 1);
        canvas.LineTo(r.right - 1, top ? r.bottom : r.top - 1);
    }
    else if (tab.Hot() && tab.Enabled())
    {
        canvas.SetPenColor(DividerColor);
        canvas.MoveTo(r.left, r.top);
        canvas.LineTo(r.right - 2, r.top);
    }
    if (bar.CloseButton())
    {
        RECT c = GetCloseRect(canvas, tab, r);
        DrawCloseButton(canvas, tab, c);
        r.left = c.right;
    }
    InflateRect(&r, -1, -1);
    if (!bar.CloseButton())
        r.left += bar.Scale(2);
    if (bar.Images() && tab.ImageIndex() != -1)
    {
        bar.Images()->Draw(canvas.Handle(), r.left, r.top + (r.bottom - r.top - bar.Images()->Height()) / 2,
                           tab.ImageIndex(), tab.Enabled());
        r.left += bar.Images()->Width() + bar.Scale(2);
    }
    canvas.SetFont(tab.Selected() ? SelectedFont : tab.Enabled() ? Font : DisabledFont);
    // The caption is drawn without a text background, so the tab's fill shows through. The setting
    // is reversed afterwards because the same canvas goes on to the next tab.
    canvas.SetBrushClear(true);
    RECT text{r.left + bar.Scale(3), r.top + bar.Scale(3), r.right, r.bottom};
    canvas.TextRect(text, tab.Caption(), DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    canvas.SetBrushClear(false);
}

void TJvModernTabBarPainter::DrawDivider(Ui::TCanvas &canvas, TJvTabBarItem &leftTab, const RECT &r)
{
    TJvCustomTabBar &bar = *leftTab.GetTabBar();
    TJvTabBarItem *selected = bar.SelectedTab();
    // No divider is drawn on either side of the selected tab, whose outline already sets it apart.
    if (leftTab.Selected() || (selected && leftTab.Index() == selected->Index() - 1))
        return;
    canvas.SetPenColor(DividerColor);
    canvas.MoveTo(r.right - 1, r.top + 3);
    canvas.LineTo(r.right - 1, r.bottom - 3);
}

void TJvModernTabBarPainter::DrawMoveDivider(Ui::TCanvas &canvas, TJvTabBarItem &tab, bool moveLeft)
{
    RECT r = tab.DisplayRect();
    // A strip four pixels wide marks the side of the target where the dragged tab will land: the
    // left edge when it moves left, the right edge when it moves right.
    RECT bar = moveLeft ? RECT{r.left - 1, r.top + 4, r.left + 3, r.bottom - 2}
                        : RECT{r.right - 5, r.top + 4, r.right - 1, r.bottom - 2};
    canvas.SetBrushColor(MoveDividerColor);
    canvas.FillRect(bar);
}

int TJvModernTabBarPainter::GetDividerWidth(Ui::TCanvas &, TJvTabBarItem &)
{
    return 1;
}

// Adds up the room for the parts DrawTab draws. At 96 dpi a caption 60 pixels wide, with a close
// button and a 16-pixel image, needs 60 + 11 + 15 + 16 + 2 = 104 pixels.
SIZE TJvModernTabBarPainter::GetTabSize(Ui::TCanvas &canvas, TJvTabBarItem &tab)
{
    TJvCustomTabBar &bar = *tab.GetTabBar();
    // The font must be chosen as in DrawTab before measuring, since a selected or disabled tab may
    // use a font of another width.
    canvas.SetFont(tab.Selected() ? SelectedFont : tab.Enabled() ? Font : DisabledFont);
    // The added letters keep the height at a full line when the caption is empty.
    SIZE size{canvas.TextWidth(tab.Caption()) + bar.Scale(11), canvas.TextHeight(tab.Caption() + L"Ag") + 7};
    if (bar.CloseButton())
        size.cx += bar.Scale(15);
    if (bar.Images() && tab.ImageIndex() != -1)
        size.cx += bar.Images()->Width() + bar.Scale(2);
    // A fixed width replaces the whole sum, and DrawTab then shortens a caption that does not fit
    // with an ellipsis.
    if (tabWidth_ > 0)
        size.cx = bar.Scale(tabWidth_);
    return size;
}

// Only the rectangle's top left corner counts. DrawTab and the bar's CloseRectOf both ask here, so
// the button is clicked where it is drawn.
RECT TJvModernTabBarPainter::GetCloseRect(Ui::TCanvas &, TJvTabBarItem &tab, const RECT &r)
{
    TJvCustomTabBar &bar = *tab.GetTabBar();
    return {r.left + bar.Scale(5), r.top + bar.Scale(5), r.left + bar.Scale(17), r.top + bar.Scale(16)};
}

// --- bar

TJvCustomTabBar::TJvCustomTabBar(Ui::TComponent *owner) : Ui::TControl(owner)
{
    SetAlign(Ui::TAlign::alTop);
    SetHeight(Scale(23));
    Ui::TFont font = Font();
    font.SetName(L"Segoe UI");
    font.SetSize(9);
    SetFont(font);
    // The in-process drag reaches the bar through the control's events; the bar's own members of
    // the same names give the owner its say afterwards.
    Ui::TControl::OnDragOver = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y, Ui::TDragState state,
                                      bool &accept) { DragOver(source, x, y, state, accept); };
    Ui::TControl::OnDragDrop = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y) {
        DragDrop(source, x, y);
    };
}

TJvCustomTabBar::~TJvCustomTabBar()
{
    BeginDestroy();
    // Deleting the selected tab further down clears the selection through SetSelectedTab, which
    // would otherwise call the owner's handlers from a bar that is half gone.
    OnTabSelected = nullptr;
    OnTabSelecting = nullptr;
    OnChange = nullptr;
    FreeRepeatTimer();
    if (painter_)
        SetPainter(nullptr);
    images_ = nullptr;
    // Tabs owned by the bar go now; the others forget it.
    auto tabs = tabs_;
    // A copy is walked because a deleted tab takes itself out of tabs_ through Remove. A tab that
    // outlives the bar gets a null bar_, so its own destructor won't come back here.
    for (TJvTabBarItem *tab : tabs)
    {
        if (tab->Owner() == this && tab->HeapOwned())
            delete tab;
        else
            tab->bar_ = nullptr;
    }
    tabs_.clear();
    if (measureDc_)
        DeleteDC(measureDc_);
}

// While updating, Changed only drops the layout. The selection check, repaint, OnChange and scroll
// buttons all catch up in this one call.
void TJvCustomTabBar::EndUpdate()
{
    if (!isUpdating_)
        return;
    isUpdating_ = false;
    Changed();
}

// The item's constructor inserts the tab, so it is already in the bar when its caption is set, and
// the caption can cause a second round of Changed.
TJvTabBarItem *TJvCustomTabBar::AddTab(const std::wstring &caption, const std::wstring &path)
{
    TJvTabBarItem *tab = Ui::Own<TJvTabBarItem>(this, this);
    tab->SetCaptionPath(caption, path);
    return tab;
}

TJvTabBarItem *TJvCustomTabBar::InsertTab(const std::wstring &caption, const std::wstring &path, int tabInsertIndex)
{
    // A negative index means right after the selected tab, or at the end when none is selected:
    // with the selected tab at 2, the new one goes to 3.
    if (tabInsertIndex < 0)
        tabInsertIndex = selectedTab_ ? IndexOf(selectedTab_) + 1 : TabCount();
    TJvTabBarItem *tab = Ui::Own<TJvTabBarItem>(this, this, tabInsertIndex);
    tab->SetCaptionPath(caption, path);
    return tab;
}

// Closes by program: it asks only TabCloseQuery, while a mouse press on the close button asks
// TabClosing as well. closingTab_ is set during the question, so the tab's Closing answers true to
// the handler.
bool TJvCustomTabBar::CloseTab(TJvTabBarItem *tab)
{
    if (!tab)
        return false;
    closingTab_ = tab;
    bool result = TabCloseQuery(tab);
    if (result)
        TabClosed(tab);
    closingTab_ = nullptr;
    return result;
}

// Compares the shown caption, which may be a combined one, and returns the first match.
TJvTabBarItem *TJvCustomTabBar::FindTab(const std::wstring &caption) const
{
    for (TJvTabBarItem *tab : tabs_)
        if (tab->Caption() == caption)
            return tab;
    return nullptr;
}

TJvTabBarItem *TJvCustomTabBar::FindData(const TTabZivuvuruBrige *data) const
{
    for (TJvTabBarItem *tab : tabs_)
        if (tab->Data == data)
            return tab;
    return nullptr;
}

// Compares pointers without following them, so it also serves to check whether a tab is still in
// the bar after a handler has run.
int TJvCustomTabBar::IndexOf(const TJvTabBarItem *tab) const
{
    auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    return it == tabs_.end() ? -1 : static_cast<int>(it - tabs_.begin());
}

void TJvCustomTabBar::Insert(TJvTabBarItem *tab, int index)
{
    // An index out of range appends; callers use -1 for that on purpose.
    if (index < 0 || index > TabCount())
        index = TabCount();
    tabs_.insert(tabs_.begin() + index, tab);
    Changed();
}

// Takes the tab out in stages: selection, remembered pointers, scroll position, and the list last,
// because the earlier steps need its index. The closing Changed call then picks a new selected tab
// if one is required.
void TJvCustomTabBar::Remove(TJvTabBarItem *tab)
{
    if (IndexOf(tab) < 0)
        return;
    if (tab == selectedTab_)
    {
        SetSelectedTab(nullptr);
        // A refusal can't keep a tab that is leaving.
        if (selectedTab_ == tab)
            selectedTab_ = nullptr;
    }
    if (tab == hotTab_)
        SetHotTab(nullptr);
    hotTab_ = hotTab_ == tab ? nullptr : hotTab_;
    // Each remaining member that can point to the tab is cleared, since later mouse events and
    // paints would follow it. A new member of that kind has to be cleared here too.
    if (mouseDownClosingTab_ == tab)
        mouseDownClosingTab_ = nullptr;
    if (closingTab_ == tab)
        closingTab_ = nullptr;
    if (lastInsertTab_ == tab)
        lastInsertTab_ = nullptr;
    if (PopupTab == tab)
        PopupTab = nullptr;
    if (!Destroying() && LeftTab() == tab)
    {
        // If the leftmost tab goes, the bar scrolls to the visible tab before it. When there is
        // none, SetLeftTab receives null and scrolls to the start.
        TJvTabBarItem *previous = tab->GetPreviousVisible();
        SetLeftTab(previous);
    }
    tabs_.erase(tabs_.begin() + IndexOf(tab));
    tab->bar_ = nullptr;
    // Keeps the scroll position inside the shorter list. When the last of four tabs goes while
    // leftIndex_ is 3, it becomes 2; for an empty list it becomes 0.
    leftIndex_ = std::min(leftIndex_, std::max(TabCount() - 1, 0));
    Changed();
}

// Returns the given tab if it can be selected. Otherwise AllowUnselected gives null, and without
// it the nearest selectable tab to the right is taken, then the nearest to the left. In A B C D
// with C hidden that is D, then B, then A.
TJvTabBarItem *TJvCustomTabBar::FindSelectableTab(TJvTabBarItem *tab) const
{
    TJvTabBarItem *result = nullptr;
    if (tab && !tab->CanSelect())
    {
        if (AllowUnselected)
            return nullptr;
        int index = IndexOf(tab);
        for (int i = index + 1; i < TabCount() && !result; ++i)
            if (tabs_[i]->CanSelect())
                result = tabs_[i];
        for (int i = index - 1; i >= 0 && !result; --i)
            if (tabs_[i]->CanSelect())
                result = tabs_[i];
    }
    else if (tab)
        return tab;
    // This serves mainly the case of no tab at all: a bar that must have a selection then takes
    // its first selectable tab.
    if (!result && !AllowUnselected)
        for (TJvTabBarItem *t : tabs_)
            if (t->CanSelect())
                return t;
    return result;
}

void TJvCustomTabBar::Changed()
{
    // Done before the early return, so that changes made during an update still force a new layout
    // later.
    InvalidateLayout();
    if (Destroying() || isUpdating_)
        return;
    // Does nothing when the current selection can stay, as SetSelectedTab ignores the tab that is
    // already selected.
    SetSelectedTab(FindSelectableTab(selectedTab_));
    Invalidate();
    if (OnChange && EventsAllowed())
        Ui::FireEvent(OnChange, this);
    UpdateScrollButtons();
}

// Checks the tab, asks OnTabSelecting, stores the selection, scrolls it into view and then reports
// it. A null value clears the selection and goes through the same question, so a handler can
// refuse that too.
void TJvCustomTabBar::SetSelectedTab(TJvTabBarItem *value)
{
    if (value == selectedTab_)
        return;
    if (value && !value->CanSelect())
        return;
    // The selecting handler may free the tab or the bar; a tab gone by then is not selected.
    auto alive = AliveToken();
    Ui::ComponentRef<TJvTabBarItem> ref(value);
    if (!TabSelecting(value) || !*alive)
        return;
    if (value && (!ref.Get() || IndexOf(value) < 0))
        return;
    selectedTab_ = value;
    if (!Destroying())
        Invalidate();
    MakeVisible(value);
    // Scrolling the tab into view can fire OnLeftTabChange, whose handler may have freed the bar.
    if (*alive)
        TabSelected(value);
}

void TJvCustomTabBar::SetHotTab(TJvTabBarItem *tab)
{
    if (Destroying() || !HotTracking)
    {
        hotTab_ = nullptr;
        return;
    }
    if (tab == hotTab_)
        return;
    TJvTabBarItem *old = hotTab_;
    hotTab_ = tab;
    // The hot tab is recorded for any painter, but a repaint happens only for one that asks for it
    // in its options.
    if (CurrentPainter().Options() & poRepaintHotTab)
    {
        // Only the two tabs whose look changes are painted again.
        InvalidateTab(old);
        InvalidateTab(tab);
        // Paints at once; a paint message would otherwise wait until the queue holds nothing else.
        if (HandleAllocated())
            UpdateWindow(Handle());
    }
}

void TJvCustomTabBar::InvalidateTab(const TJvTabBarItem *tab)
{
    if (!tab || !HandleAllocated() || Destroying() || !tab->Visible() || IndexOf(tab) < 0)
        return;
    RECT r = TabDisplayRect(*tab);
    Ui::TCanvas canvas(MeasureDc());
    // The divider to the right of the tab is included, because its look depends on the tab as
    // well.
    r.right += CurrentPainter().GetDividerWidth(canvas, const_cast<TJvTabBarItem &>(*tab));
    InvalidateRect(Handle(), &r, FALSE);
}

// Asked when the mouse goes down on a close button and decides whether the button is pressed at
// all. TabCloseQuery is asked later, at the release or from CloseTab. Both allow the step when
// there is no handler.
bool TJvCustomTabBar::TabClosing(TJvTabBarItem *tab)
{
    bool allow = true;
    if (OnTabClosing && EventsAllowed())
        Ui::FireEvent(OnTabClosing, this, tab, allow);
    return allow;
}

bool TJvCustomTabBar::TabCloseQuery(TJvTabBarItem *tab)
{
    bool can = true;
    if (OnTabCloseQuery && EventsAllowed())
        Ui::FireEvent(OnTabCloseQuery, this, tab, can);
    return can;
}

void TJvCustomTabBar::TabClosed(TJvTabBarItem *tab)
{
    Ui::ComponentRef<TJvTabBarItem> ref(tab);
    // Hidden before the handler runs, so the selection has already moved to another tab when
    // OnTabClosed is called.
    if (AutoFreeClosed)
        tab->SetVisible(false);
    if (HotCloseTab == tab)
        HotCloseTab = nullptr;
    // The tab goes even when the handler throws.
    struct FreeAfter
    {
        TJvCustomTabBar *Bar;
        Ui::ComponentRef<TJvTabBarItem> &Tab;
        ~FreeAfter()
        {
            // The tab is deleted only if the handler has neither freed it nor taken it out of this
            // bar, and if it lives on the heap.
            TJvTabBarItem *t = Tab.Get();
            if (Bar->AutoFreeClosed && t && Bar->IndexOf(t) >= 0 && t->HeapOwned())
                delete t;
        }
    } freeAfter{this, ref};
    if (OnTabClosed && EventsAllowed())
        Ui::FireEvent(OnTabClosed, this, tab);
}

// The tab is null when the selection is being cleared, and the same holds for TabSelected, so
// handlers of both events must accept null.
bool TJvCustomTabBar::TabSelecting(TJvTabBarItem *tab)
{
    bool allow = true;
    if (OnTabSelecting && EventsAllowed())
        Ui::FireEvent(OnTabSelecting, this, tab, allow);
    return allow;
}

void TJvCustomTabBar::TabSelected(TJvTabBarItem *tab)
{
    if (OnTabSelected && EventsAllowed())
        Ui::FireEvent(OnTabSelected, this, tab);
}

void TJvCustomTabBar::TabMoved(TJvTabBarItem *tab)
{
    if (OnTabMoved && EventsAllowed())
        Ui::FireEvent(OnTabMoved, this, tab);
}

void TJvCustomTabBar::ImagesChanged()
{
    if (!Destroying())
        Invalidate();
}

void TJvCustomTabBar::LeftTabChanged()
{
    if (OnLeftTabChange && EventsAllowed())
        Ui::FireEvent(OnLeftTabChange, this);
}

void TJvCustomTabBar::SetPainter(TJvTabBarPainter *painter)
{
    if (painter == painter_)
        return;
    if (painter_)
    {
        // Bar and painter know each other in two ways: onChangeList_ carries changes of look to
        // the bar, and the free notification tells it when the painter goes. Both links are undone
        // and made together.
        auto &list = painter_->onChangeList_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        painter_->RemoveFreeNotification(this);
    }
    painter_ = painter;
    if (painter_)
    {
        if (defaultPainter_)
        {
            // The default painter is not needed beside an assigned one. The member is cleared
            // before the delete, so nothing called meanwhile can reach the dying painter.
            TJvTabBarPainter *p = defaultPainter_;
            defaultPainter_ = nullptr;
            delete p;
        }
        painter_->onChangeList_.push_back(this);
        painter_->FreeNotification(this);
    }
    if (Destroying())
        return;
    // The painter's options affect where the scroll buttons go, so they are placed anew.
    if (Parent())
        UpdateScrollButtons();
    Invalidate();
}

// Creates the default painter on first need, so callers get a usable painter at any time, also
// after an assigned one has gone.
TJvTabBarPainter &TJvCustomTabBar::CurrentPainter()
{
    if (painter_)
        return *painter_;
    if (!defaultPainter_)
        defaultPainter_ = Ui::Own<TJvModernTabBarPainter>(this);
    return *defaultPainter_;
}

void TJvCustomTabBar::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TControl::Notification(component, operation);
    if (operation != Ui::TOperation::opRemove)
        return;
    // These members point to components that may be destroyed before the bar. Each pointer is
    // dropped on removal; without the painter, CurrentPainter falls back to the default one.
    if (component == painter_)
    {
        painter_ = nullptr;
        if (!Destroying())
            Invalidate();
    }
    if (component == images_)
    {
        images_ = nullptr;
        if (!Destroying())
            Invalidate();
    }
    if (component == popupMenu_)
        popupMenu_ = nullptr;
    if (component == PopupMenuEmpty)
        PopupMenuEmpty = nullptr;
}

void TJvCustomTabBar::SetImages(Ui::TImageList *images)
{
    if (images == images_)
        return;
    if (images_)
        images_->RemoveFreeNotification(this);
    images_ = images;
    if (images_)
        images_->FreeNotification(this);
    Invalidate();
}

void TJvCustomTabBar::SetCloseButton(bool v)
{
    if (v == closeButton_)
        return;
    // No InvalidateLayout is needed here or in SetMargin: both values are among the layout inputs,
    // so the next LayOut sees the difference.
    closeButton_ = v;
    Invalidate();
}

void TJvCustomTabBar::SetMargin(int v)
{
    if (v == margin_)
        return;
    margin_ = v;
    Invalidate();
}

void TJvCustomTabBar::SetOrientation(TJvTabBarOrientation v)
{
    if (v == orientation_)
        return;
    orientation_ = v;
    LayOut();
    Invalidate();
}

void TJvCustomTabBar::SetFlatScrollButtons(bool v)
{
    if (v == flatScrollButtons_)
        return;
    flatScrollButtons_ = v;
    btnLeftScroll_.State = btnRightScroll_.State = TJvTabBarScrollButtonState::sbsHidden;
    UpdateScrollButtons();
}

// --- layout

int TJvCustomTabBar::GetTabWidth(TJvTabBarItem &tab)
{
    Ui::TCanvas canvas(MeasureDc());
    canvas.SetFont(Font());
    // Limits the width just as CalcTabsRects does, so both give the same result for a tab.
    return std::min(std::abs(static_cast<int>(CurrentPainter().GetTabSize(canvas, tab).cx)), 65535);
}

HDC TJvCustomTabBar::MeasureDc()
{
    // Kept for the bar's life: every layout and display rectangle measures.
    if (!measureDc_)
        measureDc_ = CreateCompatibleDC(nullptr);
    return measureDc_;
}

// Collects the state outside the tabs that a layout depends on. Changes to a tab itself go through
// InvalidateLayout instead. A new bar setting that affects tab sizes must be added here or drop
// the layout itself, or old positions stay in use.
TJvCustomTabBar::LayoutInputs TJvCustomTabBar::CurrentLayoutInputs()
{
    LayoutInputs in;
    in.Width = ClientWidth();
    in.Height = ClientHeight();
    in.LeftIndex = leftIndex_;
    // Scaling a fixed number gives a value that changes with the display scale, so a new scale
    // leads to a new layout.
    in.Dpi = Scale(96);
    in.ImageWidth = images_ ? images_->Width() : 0;
    in.Margin = margin_;
    in.Painter = &CurrentPainter();
    in.Images = images_;
    // The selected and hot tabs count because a painter may measure them differently, for instance
    // with SelectedFont.
    in.Selected = selectedTab_;
    in.Hot = hotTab_;
    in.Font = Font().Handle();
    in.CloseButton = closeButton_;
    in.Orientation = orientation_;
    return in;
}

void TJvCustomTabBar::LayOut()
{
    if (Destroying())
        return;
    // Makes repeated calls cheap, which is why painting, hit testing and scrolling can all call
    // LayOut first.
    if (layoutValid_ && CurrentLayoutInputs() == layoutInputs_)
        return;
    CalcTabsRects();
}

void TJvCustomTabBar::CalcTabsRects()
{
    if (Destroying())
        return;
    ++layoutPasses_;
    layoutInputs_ = CurrentLayoutInputs();
    // Marked valid before measuring, so a painter that asks for a display rectangle while it
    // measures does not start another pass.
    layoutValid_ = true;
    Ui::TCanvas canvas(MeasureDc());
    canvas.SetFont(Font());
    TJvTabBarPainter &painter = CurrentPainter();
    std::vector<int> widths, dividers;
    for (TJvTabBarItem *tab : tabs_)
    {
        bool shown = tab->Visible();
        // A hidden tab still gets an entry, with width -1 and no divider, so that widths, dividers
        // and resulting positions keep the same indexes as tabs_.
        widths.push_back(shown ? std::min(std::abs(static_cast<int>(painter.GetTabSize(canvas, *tab).cx)), 65535) : -1);
        dividers.push_back(shown ? painter.GetDividerWidth(canvas, *tab) : 0);
    }
    TabBarLayout::Placement p = TabBarLayout::PlaceTabs(widths, dividers, leftIndex_);
    for (size_t i = 0; i < tabs_.size(); ++i)
    {
        tabs_[i]->left_ = p.Lefts[i];
        // Turns the -1 of a hidden tab into 0 for the code that adds left and width.
        tabs_[i]->width_ = std::max(widths[i], 0);
    }
    requiredWidth_ = p.RequiredWidth;
    lastTabRight_ = p.LastTabRight;
}

RECT TJvCustomTabBar::TabDisplayRect(const TJvTabBarItem &tab)
{
    if (!tab.Visible())
        return {-1, -1, -1, -1};
    if (tab.left_ == -1)
        LayOut();
    // The width measured by the last layout; a change of the tab lays out anew.
    int w = tab.width_;
    // A bar on top leaves its first pixel row free: with left 10, width 80 and a client height of
    // 23 the result is {10, 1, 90, 23}. Otherwise the tab starts at row 0 and the painter's
    // measured height applies.
    if (orientation_ == TJvTabBarOrientation::toTop)
        return {tab.left_, 1, tab.left_ + w, ClientHeight()};
    Ui::TCanvas canvas(MeasureDc());
    canvas.SetFont(Font());
    int h = std::abs(static_cast<int>(CurrentPainter().GetTabSize(canvas, const_cast<TJvTabBarItem &>(tab)).cy));
    return {tab.left_, 0, tab.left_ + w, h};
}

RECT TJvCustomTabBar::CloseRectOf(TJvTabBarItem &tab)
{
    Ui::TCanvas canvas(MeasureDc());
    canvas.SetFont(Font());
    return CurrentPainter().GetCloseRect(canvas, tab, tab.DisplayRect());
}

TJvTabBarItem *TJvCustomTabBar::TabAt(int x, int y)
{
    bool shown = btnLeftScroll_.State != TJvTabBarScrollButtonState::sbsHidden;
    // While the scroll buttons are shown, everything from barWidth_ on belongs to them, even where
    // a tab would reach further.
    if (shown && x >= barWidth_)
        return nullptr;
    LayOut();
    std::vector<RECT> rects;
    // Hidden tabs add their empty rectangle, so the index found also fits tabs_.
    for (TJvTabBarItem *tab : tabs_)
        rects.push_back(tab->DisplayRect());
    int index = TabBarLayout::TabIndexAt(rects, x, y, shown, barWidth_);
    return index >= 0 ? tabs_[index] : nullptr;
}

TJvTabBarItem *TJvCustomTabBar::LeftTab() const
{
    if (leftIndex_ < 0 || leftIndex_ >= TabCount())
        return nullptr;
    TJvTabBarItem *tab = tabs_[leftIndex_];
    // The scroll position can rest on a hidden tab; the next visible one is then the leftmost on
    // screen, or null if none follows.
    return tab->Visible() ? tab : tab->GetNextVisible();
}

// Null or the first tab scrolls to the start. Otherwise the visible tabs are walked until the
// target is reached or passed, so a hidden target gives the next visible tab: with tab 2 hidden,
// target 2 goes from 0 to 1 and ends at 3.
void TJvCustomTabBar::SetLeftTab(TJvTabBarItem *value)
{
    int a = 0;
    if (value && !tabs_.empty() && value != tabs_.front())
    {
        int target = IndexOf(value);
        while (true)
        {
            TJvTabBarItem *next = tabs_[a]->GetNextVisible();
            if (!next)
            {
                // No visible tab remains at or after the target, so the scroll position stays as
                // it was.
                a = leftIndex_;
                break;
            }
            a = IndexOf(next);
            if (a >= target)
                break;
        }
        if (a >= TabCount())
            a = leftIndex_;
    }
    if (a == leftIndex_)
        return;
    leftIndex_ = a;
    Invalidate();
    UpdateScrollButtons();
    LeftTabChanged();
}

void TJvCustomTabBar::UpdateScrollButtons()
{
    if (isUpdating_ || Destroying())
        return;
    // Must come first, because the button placement uses the required width and last right edge
    // that the layout stores.
    LayOut();
    TabBarLayout::ScrollButtons b =
        TabBarLayout::PlaceScrollButtons(ClientWidth(), ClientHeight(), requiredWidth_, lastTabRight_, leftIndex_,
                                         (CurrentPainter().Options() & poBottomScrollButtons) != 0, flatScrollButtons_,
                                         Scale(ScrollButtonSize), Scale(ScrollButtonInset));
    if (!b.Shown)
    {
        btnLeftScroll_.State = btnRightScroll_.State = TJvTabBarScrollButtonState::sbsHidden;
        // Without buttons the user could not scroll back, so the bar returns to its start.
        // leftIndex_ is a layout input, hence the second LayOut.
        if (leftIndex_ != 0)
        {
            leftIndex_ = 0;
            LayOut();
        }
        barWidth_ = ClientWidth();
        Invalidate();
        return;
    }
    btnLeftScroll_.Rect = b.Left;
    btnRightScroll_.Rect = b.Right;
    // The states are derived anew without regard to the old ones, so a pressed or hot button loses
    // that look here; ScrollRepeatTimer restores the pressed state while a button is held.
    btnLeftScroll_.State = ToState(b.LeftState);
    btnRightScroll_.State = ToState(b.RightState);
    barWidth_ = b.BarWidth;
    PaintScrollButtons();
}

void TJvCustomTabBar::PaintScrollButtons()
{
    if (!HandleAllocated())
        return;
    RECT r{barWidth_, 0, ClientWidth(), ClientHeight()};
    InvalidateRect(Handle(), &r, FALSE);
}

void TJvCustomTabBar::RepaintNow()
{
    if (!HandleAllocated() || Destroying())
        return;
    InvalidateRect(Handle(), nullptr, FALSE);
    UpdateWindow(Handle());
}

void TJvCustomTabBar::ScrollButtonClick(TJvTabBarScrollButtonKind button)
{
    auto usable = [](const TJvTabBarScrollButtonInfo &b) {
        // This test is the only bound on leftIndex_ in this method: a button that can't scroll
        // further is disabled, so the plain step below must not run for it.
        return b.State != TJvTabBarScrollButtonState::sbsHidden && b.State != TJvTabBarScrollButtonState::sbsDisabled;
    };
    if (button == TJvTabBarScrollButtonKind::sbScrollLeft)
    {
        if (!usable(btnLeftScroll_))
            return;
        --leftIndex_;
    }
    else if (button == TJvTabBarScrollButtonKind::sbScrollRight)
    {
        if (!usable(btnRightScroll_))
            return;
        ++leftIndex_;
    }
    else
        return;
    // Follows the step, since the new position can disable one button and enable the other.
    UpdateScrollButtons();
    Invalidate();
    // The click's handler may free the bar.
    auto alive = AliveToken();
    if (OnScrollButtonClick && EventsAllowed())
        Ui::FireEvent(OnScrollButtonClick, this, button);
    if (*alive)
        LeftTabChanged();
}

void TJvCustomTabBar::MakeVisible(TJvTabBarItem *tab)
{
    // This also covers null, which SetSelectedTab passes when it clears the selection.
    if (!tab || !tab->Visible() || IndexOf(tab) < 0)
        return;
    int old = leftIndex_;
    RECT r{};
    // A bar without width can't tell what fits, so it goes to the start. Resize calls this method
    // again once there is a width.
    if (barWidth_ < 1)
        leftIndex_ = 0;
    else
    {
        // Once a step back was needed, no step forward follows. A tab 150 wide in a bar 100 wide
        // would otherwise go back and forth for ever: its right edge asks for a step forward, then
        // its left edge for a step back.
        bool steppedLeft = false;
        while (true)
        {
            LayOut();
            r = tab->DisplayRect();
            if (r.right > barWidth_ && !steppedLeft)
                ++leftIndex_;
            else if (r.left < 0)
            {
                --leftIndex_;
                steppedLeft = true;
            }
            else
                break;
            // Stops at both ends of the list, which keeps leftIndex_ within range.
            if (leftIndex_ >= TabCount() - 1 || leftIndex_ <= 0)
                break;
        }
        LayOut();
        r = tab->DisplayRect();
        // The loop can stop at an end right after a step too far, which leaves the tab's left edge
        // cut off; one step back corrects that.
        if (r.left < 0 && leftIndex_ > 0)
            --leftIndex_;
    }
    // The loop changes leftIndex_ directly, so buttons, repaint and event follow once for the
    // whole move and not for each step.
    if (leftIndex_ != old)
    {
        UpdateScrollButtons();
        Invalidate();
        LeftTabChanged();
    }
}

// --- painting

void TJvCustomTabBar::PaintTab(Ui::TCanvas &canvas, TJvTabBarItem &tab)
{
    // Tabs scrolled out or beyond the tab area cost nothing.
    if (Destroying() || !tab.Visible() || tab.left_ < -1 || tab.left_ >= barWidth_)
        return;
    RECT r = tab.DisplayRect();
    if (r.right < 0 || r.left >= barWidth_)
        return;
    TJvTabBarPainter &painter = CurrentPainter();
    painter.DrawTab(canvas, tab, r);
    // For a tab that ends at 100 with a divider width of 1 this rectangle ends at 100 as well, so
    // the modern painter's line at right - 1 is at x = 99.
    RECT divider{r.right, r.top, r.right + painter.GetDividerWidth(canvas, tab) - 1, r.bottom};
    painter.DrawDivider(canvas, tab, divider);
}

void TJvCustomTabBar::Paint(Ui::TCanvas &target)
{
    LayOut();
    RECT client = ClientRect();
    int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    // Only what the target lets through is painted: the update region of a paint, the scroll
    // buttons' strip when only they changed.
    RECT area{};
    if (GetClipBox(target.Handle(), &area) == NULLREGION || !IntersectRect(&area, &area, &client))
        return;
    // The picture is made off-screen so that the bar never flickers; a memory DC is off-screen
    // already. The buffer stays for the next paint until the bar changes size.
    HDC dc = target.Handle();
    bool buffered = GetObjectType(dc) != OBJ_MEMDC;
    if (buffered)
    {
        // Out of GDI memory: painting straight on is better than not at all.
        if (HDC buffer = buffer_.For(dc, w, h))
            dc = buffer;
        else
            buffered = false;
    }
    {
        Ui::TCanvas canvas(dc);
        // Drawing is limited to the area that the final copy takes. The rest of the kept buffer
        // may hold an older picture, which is not copied.
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        canvas.SetFont(Font());
        TJvTabBarPainter &painter = CurrentPainter();
        painter.DrawBackground(canvas, *this, client);
        bool buttons = btnLeftScroll_.State != TJvTabBarScrollButtonState::sbsHidden &&
                       btnRightScroll_.State != TJvTabBarScrollButtonState::sbsHidden;
        if (buttons && area.right > barWidth_)
        {
            auto shown = [](const TJvTabBarScrollButtonInfo &b) {
                // ExState means that the button is held but the pointer has left it, so it is
                // drawn as not pressed.
                return b.ExState ? TJvTabBarScrollButtonState::sbsNormal : b.State;
            };
            painter.DrawScrollButton(canvas, *this, TJvTabBarScrollButtonKind::sbScrollLeft, shown(btnLeftScroll_),
                                     btnLeftScroll_.Rect);
            painter.DrawScrollButton(canvas, *this, TJvTabBarScrollButtonKind::sbScrollRight, shown(btnRightScroll_),
                                     btnRightScroll_.Rect);
        }
        int tabsRight = std::min(static_cast<int>(area.right), buttons ? barWidth_ : w);
        if (barWidth_ > 0 && area.left < tabsRight)
        {
            // Tabs never draw into the scroll buttons' strip.
            IntersectClipRect(dc, 0, 0, buttons ? barWidth_ : w, h);
            // A copy is walked because drawing asks OnGetEnabled and OnGetModified, and a handler
            // that adds or moves tabs would disturb a loop over tabs_.
            for (TJvTabBarItem *tab : std::vector<TJvTabBarItem *>(tabs_))
            {
                // Tabs outside the area to paint cost nothing; the divider right of a tab counts
                // with it.
                if (!tab->Visible() || tab->left_ < -1 || tab->left_ >= tabsRight ||
                    tab->left_ + tab->width_ + painter.GetDividerWidth(canvas, *tab) <= area.left)
                    continue;
                PaintTab(canvas, *tab);
            }
            // Drawn after the tabs so that none of them covers it. The sides match DragDrop: a
            // target before the selected tab is marked on its left edge, one after it on its right
            // edge.
            if (lastInsertTab_ && selectedTab_)
                painter.DrawMoveDivider(canvas, *lastInsertTab_, IndexOf(lastInsertTab_) < IndexOf(selectedTab_));
        }
    }
    if (buffered)
        BitBlt(target.Handle(), area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left,
               area.top, SRCCOPY);
}

void TJvCustomTabBar::EraseBackground(HDC)
{
    // The paint covers every pixel.
}

void TJvCustomTabBar::Resize()
{
    if (!isUpdating_)
    {
        // Must precede MakeVisible, which compares the tab with the barWidth_ set here.
        UpdateScrollButtons();
        // A narrower bar, or one that had no width when its tab was selected, would leave the
        // selected tab scrolled out of sight.
        MakeVisible(selectedTab_);
    }
    Ui::TControl::Resize();
}

// --- mouse

void TJvCustomTabBar::SetClosingTab(TJvTabBarItem *tab)
{
    if (tab == closingTab_)
        return;
    closingTab_ = tab;
    RepaintNow();
}

void TJvCustomTabBar::FreeRepeatTimer()
{
    if (!repeatTimer_)
        return;
    Ui::TTimer *timer = repeatTimer_;
    // Cleared before the timer is deleted, so anything that runs meanwhile finds no timer.
    repeatTimer_ = nullptr;
    timer->SetEnabled(false);
    delete timer;
}

// Returns true for a press on any shown button, a disabled one included, so that it does not reach
// the tabs or start a drag. A press does not scroll yet; that happens at the release or at the
// first repeat.
bool TJvCustomTabBar::ScrollButtonsMouseDown(int x, int y)
{
    POINT p{x, y};
    auto press = [&](TJvTabBarScrollButtonInfo &b, TJvTabBarScrollButtonKind kind) {
        if (b.State == TJvTabBarScrollButtonState::sbsHidden || !PtInRect(&b.Rect, p))
            return false;
        if (b.State == TJvTabBarScrollButtonState::sbsNormal || b.State == TJvTabBarScrollButtonState::sbsHot)
        {
            b.State = TJvTabBarScrollButtonState::sbsPressed;
            b.ExState = false;
            PaintScrollButtons();
            if (!repeatTimer_)
            {
                repeatTimer_ = Ui::Own<Ui::TTimer>(this);
                repeatTimer_->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) { ScrollRepeatTimer(); }));
            }
            // Switching the timer off and on restarts the wait, so a new press gets the full first
            // delay even if the timer still exists.
            repeatTimer_->SetEnabled(false);
            repeatTimer_->SetInterval(RepeatDelayMs);
            repeatTimer_->SetEnabled(true);
            repeatKind_ = kind;
            scrollRepeatedClicked_ = false;
        }
        return true;
    };
    return press(btnLeftScroll_, TJvTabBarScrollButtonKind::sbScrollLeft) ||
           press(btnRightScroll_, TJvTabBarScrollButtonKind::sbScrollRight);
}

// A pressed button is released wherever the pointer is, but the result is true only for a release
// over a shown button, which WndProc then keeps from the tabs.
bool TJvCustomTabBar::ScrollButtonsMouseUp(int x, int y)
{
    POINT p{x, y};
    auto release = [&](TJvTabBarScrollButtonInfo &b, TJvTabBarScrollButtonKind kind) {
        if (b.State == TJvTabBarScrollButtonState::sbsHidden)
            return false;
        bool inside = PtInRect(&b.Rect, p) != FALSE;
        if (b.State == TJvTabBarScrollButtonState::sbsPressed)
        {
            FreeRepeatTimer();
            b.State = TJvTabBarScrollButtonState::sbsNormal;
            b.ExState = false;
            PaintScrollButtons();
            // Once the timer has repeated, the release adds no further step. A short press scrolls
            // once, here.
            bool click = inside && !scrollRepeatedClicked_;
            scrollRepeatedClicked_ = false;
            if (click)
                ScrollButtonClick(kind);
        }
        return inside;
    };
    // A click happens only when the pointer is inside, so after its handler the result is true and
    // the right button is not touched. That matters because the handler may have freed the bar.
    return release(btnLeftScroll_, TJvTabBarScrollButtonKind::sbScrollLeft) ||
           release(btnRightScroll_, TJvTabBarScrollButtonKind::sbScrollRight);
}

bool TJvCustomTabBar::ScrollButtonsMouseMove(int x, int y)
{
    POINT p{x, y};
    auto move = [&](TJvTabBarScrollButtonInfo &b) {
        if (b.State == TJvTabBarScrollButtonState::sbsHidden)
            return false;
        bool inside = PtInRect(&b.Rect, p) != FALSE;
        switch (b.State)
        {
        case TJvTabBarScrollButtonState::sbsNormal:
            if (!inside)
                return false;
            b.State = TJvTabBarScrollButtonState::sbsHot;
            PaintScrollButtons();
            return true;
        case TJvTabBarScrollButtonState::sbsHot:
            if (inside)
                return true;
            b.State = TJvTabBarScrollButtonState::sbsNormal;
            PaintScrollButtons();
            return false;
        // A held button stays pressed when the pointer leaves it; only ExState changes, so
        // returning to it shows it pressed again.
        case TJvTabBarScrollButtonState::sbsPressed:
            if (!inside)
            {
                if (!b.ExState)
                {
                    b.ExState = true;
                    PaintScrollButtons();
                }
                return false;
            }
            if (b.ExState)
            {
                b.ExState = false;
                PaintScrollButtons();
            }
            return true;
        // A disabled button does not change its look, but it still keeps the move from the tabs
        // under it.
        default:
            return inside;
        }
    };
    return move(btnLeftScroll_) || move(btnRightScroll_);
}

void TJvCustomTabBar::ScrollRepeatTimer()
{
    if (!repeatTimer_)
        return;
    repeatTimer_->SetInterval(RepeatIntervalMs);
    TJvTabBarScrollButtonInfo &b =
        repeatKind_ == TJvTabBarScrollButtonKind::sbScrollLeft ? btnLeftScroll_ : btnRightScroll_;
    // The button can lose its pressed state without a release, for instance when a resize places
    // the buttons anew; the repeat then ends.
    if (b.State != TJvTabBarScrollButtonState::sbsPressed || !Enabled())
    {
        FreeRepeatTimer();
        return;
    }
    // Tells the release that scrolling has already taken place. It is set before the click, whose
    // handler may free the bar.
    scrollRepeatedClicked_ = true;
    auto alive = AliveToken();
    ScrollButtonClick(repeatKind_);
    if (!*alive)
        return;
    // The click has derived the button states anew, so the pressed state is put back while
    // scrolling can go on. At the end of the tabs the button is disabled or hidden and the timer
    // goes.
    if (b.State != TJvTabBarScrollButtonState::sbsHidden && b.State != TJvTabBarScrollButtonState::sbsDisabled)
        b.State = TJvTabBarScrollButtonState::sbsPressed;
    else
        FreeRepeatTimer();
}

// A press on a tab's close button does not select that tab; it only arms the closing, which
// MouseUp completes. A press elsewhere on the tab selects it.
void TJvCustomTabBar::MouseDown(Ui::TMouseButton button, Ui::TShiftState, int x, int y)
{
    if (button != Ui::TMouseButton::mbLeft)
        return;
    Ui::ComponentRef<TJvCustomTabBar> self(this);
    mouseDownClosingTab_ = nullptr;
    SetClosingTab(nullptr);
    TJvTabBarItem *tab = TabAt(x, y);
    if (!tab)
        return;
    POINT p{x, y};
    if (closeButton_)
    {
        RECT c = CloseRectOf(*tab);
        if (PtInRect(&c, p))
        {
            Ui::ComponentRef<TJvTabBarItem> ref(tab);
            if (TabClosing(tab) && self.Get())
            {
                // The handler may have freed the tab or moved it out of the bar, so only a tab
                // that is still here is armed.
                TJvTabBarItem *still = ref.Get() && IndexOf(ref.Get()) >= 0 ? ref.Get() : nullptr;
                // This member remembers the pressed tab until the release, while closingTab_ is
                // only the pressed look, which MouseMove takes away when the pointer leaves the
                // button.
                mouseDownClosingTab_ = still;
                SetClosingTab(still);
            }
            return;
        }
    }
    SetSelectedTab(tab);
}

void TJvCustomTabBar::MouseUp(Ui::TMouseButton button, int x, int y)
{
    Ui::ComponentRef<TJvCustomTabBar> self(this);
    if (button == Ui::TMouseButton::mbLeft && mouseDownClosingTab_)
    {
        TJvTabBarItem *tab = mouseDownClosingTab_;
        LayOut();
        RECT c = CloseRectOf(*tab);
        POINT p{x, y};
        // The order of the tests matters: the release must still be on the button, and the query's
        // handler may free the bar, so self is checked before IndexOf uses the list.
        if (PtInRect(&c, p) && TabCloseQuery(tab) && self.Get() && IndexOf(tab) >= 0)
            TabClosed(tab);
    }
    else if (button == Ui::TMouseButton::mbRight)
    {
        TJvTabBarItem *tab = TabAt(x, y);
        POINT screen = ClientToScreen({x, y});
        if (tab)
        {
            // Set even when there is no menu, so the owner can tell which tab was last clicked
            // with the right button.
            PopupTab = tab;
            if (popupMenu_)
            {
                SetHotTab(nullptr);
                popupMenu_->SetPopupComponent(this);
                popupMenu_->Popup(screen.x, screen.y);
            }
        }
        else if (PopupMenuEmpty)
        {
            SetHotTab(nullptr);
            PopupMenuEmpty->SetPopupComponent(this);
            PopupMenuEmpty->Popup(screen.x, screen.y);
        }
    }
    // The handlers of closing and of the menus may have freed the bar.
    if (!self.Get())
        return;
    mouseDownClosingTab_ = nullptr;
    SetClosingTab(nullptr);
}

void TJvCustomTabBar::MouseMove(Ui::TShiftState shift, int x, int y)
{
    if ((shift & Ui::ssLeft) && mouseDownClosingTab_)
    {
        RECT c = CloseRectOf(*mouseDownClosingTab_);
        POINT p{x, y};
        // Leaving the close button with the mouse held lifts its pressed look, and returning
        // restores it, since mouseDownClosingTab_ stays set.
        SetClosingTab(PtInRect(&c, p) ? mouseDownClosingTab_ : nullptr);
    }
    if (!(shift & (Ui::ssLeft | Ui::ssRight | Ui::ssMiddle)))
        SetHotTab(TabAt(x, y));
    TJvTabBarItem *tab = TabAt(x, y);
    // A tab's own hint replaces the bar's while the pointer is over it. The base class method is
    // called because the bar's SetHint would overwrite barHint_, and the bar's own text would be
    // lost.
    std::wstring wanted = tab && tab->ShowHint() ? tab->Hint() : barHint_;
    if (wanted != Hint())
        Ui::TControl::SetHint(wanted);
}

void TJvCustomTabBar::SetHint(const std::wstring &hint)
{
    barHint_ = hint;
    Ui::TControl::SetHint(hint);
}

void TJvCustomTabBar::MouseLeave()
{
    if (!hotTab_)
        return;
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    // The real cursor position is checked, so the tab stays hot if the pointer is in fact still
    // over it.
    if (TabAt(p.x, p.y) != hotTab_)
        SetHotTab(nullptr);
}

void TJvCustomTabBar::MouseWheel(int delta)
{
    if (tabs_.empty())
        return;
    if (!SelectTabsOnScroll)
    {
        // Goes through the scroll button's click, so it does nothing when that button is hidden or
        // disabled.
        ScrollButtonClick(delta <= 0 ? TJvTabBarScrollButtonKind::sbScrollRight
                                     : TJvTabBarScrollButtonKind::sbScrollLeft);
        return;
    }
    auto lastVisible = [this]() -> TJvTabBarItem * {
        for (auto it = tabs_.rbegin(); it != tabs_.rend(); ++it)
            if ((*it)->Visible())
                return *it;
        return nullptr;
    };
    auto firstVisible = [this]() -> TJvTabBarItem * {
        for (TJvTabBarItem *t : tabs_)
            if (t->Visible())
                return t;
        return nullptr;
    };
    TJvTabBarItem *next;
    // A negative delta selects the next visible tab, any other the previous one, and both wrap.
    // With three visible tabs and the third selected, a negative delta gives the first.
    if (delta < 0)
    {
        next = selectedTab_ ? selectedTab_->GetNextVisible() : nullptr;
        if (!next)
            next = firstVisible();
    }
    else
    {
        next = selectedTab_ ? selectedTab_->GetPreviousVisible() : nullptr;
        if (!next)
            next = lastVisible();
    }
    SetSelectedTab(next);
}

// Gives a target even when the pointer is not on a tab: the leftmost shown tab for a point before
// it, otherwise the last visible tab, so a drop on the empty end moves the tab there. It is null
// only when no tab is visible.
TJvTabBarItem *TJvCustomTabBar::DragTarget(int x, int y)
{
    TJvTabBarItem *target = TabAt(x, y);
    if (target)
        return target;
    TJvTabBarItem *left = LeftTab();
    if (left && x < left->DisplayRect().left)
        return left;
    for (auto it = tabs_.rbegin(); it != tabs_.rend(); ++it)
        if ((*it)->Visible())
            return *it;
    return nullptr;
}

void TJvCustomTabBar::DragOver(Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept)
{
    auto removeMarker = [this] {
        if (lastInsertTab_)
        {
            lastInsertTab_ = nullptr;
            RepaintNow();
        }
    };
    // The dragged tab is the selected one, since the press that begins a drag selects it first.
    if (AllowTabMoving && source == this && selectedTab_ && state != Ui::TDragState::dsDragLeave)
    {
        TJvTabBarItem *target = DragTarget(x, y);
        accept = target && target != selectedTab_;
        if (accept)
        {
            if (target != lastInsertTab_)
            {
                lastInsertTab_ = target;
                // The paint draws the marker for the insert tab.
                RepaintNow();
            }
            // The handler runs after the bar's own decision and may change accept.
            if (OnDragOver && EventsAllowed())
                Ui::FireEvent(OnDragOver, this, source, x, y, state, accept);
            return;
        }
    }
    removeMarker();
    accept = false;
    if (OnDragOver && EventsAllowed())
        Ui::FireEvent(OnDragOver, this, source, x, y, state, accept);
}

void TJvCustomTabBar::DragDrop(Ui::TComponent *source, int x, int y)
{
    Ui::ComponentRef<TJvCustomTabBar> self(this);
    if (AllowTabMoving && source == this && selectedTab_)
    {
        TJvTabBarItem *target = DragTarget(x, y);
        if (target && target != selectedTab_)
        {
            TJvTabBarItem *moved = selectedTab_;
            // The moved tab takes the index its target had before the move. Dropping D on B in A B
            // C D gives A D B C; dropping A on C gives B C A D.
            moved->SetIndex(target->Index());
            TabMoved(moved);
            if (!self.Get())
                return;
            MakeVisible(selectedTab_);
            UpdateScrollButtons();
        }
    }
    if (lastInsertTab_)
    {
        lastInsertTab_ = nullptr;
        RepaintNow();
    }
    if (OnDragDrop && EventsAllowed())
        Ui::FireEvent(OnDragDrop, this, source, x, y);
}

void TJvCustomTabBar::WndProc(Rtl::WindowMessage &msg)
{
    // Recorded before any early return, so a release that ends a drag or falls on a scroll button
    // counts for the double click guard as well.
    if (msg.Msg == WM_LBUTTONUP)
        LastMouseUp = Rtl::TickCount32();
    // During a drag that started from this bar the tabs and scroll buttons get no mouse input;
    // only the base control sees the messages.
    if (Ui::TDragManager::Source() == this && Ui::TDragManager::Started())
    {
        Ui::TControl::WndProc(msg);
        return;
    }
    auto alive = AliveToken();
    int x = GET_X_LPARAM(msg.LParam), y = GET_Y_LPARAM(msg.LParam);
    switch (msg.Msg)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // Asked only here and on a move: the keyboard's state is a round trip to the system, and
        // every paint passes this way.
        Ui::TShiftState shift = Ui::MouseShiftState(msg.WParam);
        if (ScrollButtonsMouseDown(x, y))
        {
            msg.Result = 0;
            return;
        }
        bool left = msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_LBUTTONDBLCLK;
        if (left)
            MouseDown(Ui::TMouseButton::mbLeft, shift, x, y);
        if (!*alive)
            return;
        Ui::TControl::WndProc(msg);
        if (!*alive)
            return;
        // A drag begins only well after the last release, so a double click never starts one.
        bool onlyLeft = (shift & (Ui::ssLeft | Ui::ssRight | Ui::ssMiddle)) == Ui::ssLeft;
        // A press on a tab's close button is excluded through mouseDownClosingTab_. With the last
        // release at 5000 ms, a press at 5800 begins no drag, while one at 6200 does, as 1200 is
        // more than 1000.
        if (left && !mouseDownClosingTab_ && AllowTabMoving && onlyLeft && TabAt(x, y) &&
            Rtl::TickElapsed(Rtl::TickCount32(), LastMouseUp) > DoubleClickGuardMs)
            BeginDrag(false, Scale(DragThreshold));
        return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        if (ScrollButtonsMouseUp(x, y))
        {
            if (!*alive)
                return;
            mouseDownClosingTab_ = nullptr;
            SetClosingTab(nullptr);
            // The base control does not see this release, so a mouse capture still held is given
            // back here.
            if (GetCapture() == Handle())
                ReleaseCapture();
            msg.Result = 0;
            return;
        }
        Ui::TMouseButton b = msg.Msg == WM_LBUTTONUP   ? Ui::TMouseButton::mbLeft
                             : msg.Msg == WM_RBUTTONUP ? Ui::TMouseButton::mbRight
                                                       : Ui::TMouseButton::mbMiddle;
        Ui::TControl::WndProc(msg);
        if (!*alive)
            return;
        // For a release the base control comes first and the bar second, the reverse of a press.
        // The base control's handlers may free the bar, hence the check between them.
        MouseUp(b, x, y);
        return;
    }
    case WM_MOUSEMOVE:
        if (ScrollButtonsMouseMove(x, y))
        {
            msg.Result = 0;
            return;
        }
        MouseMove(Ui::MouseShiftState(msg.WParam), x, y);
        if (!*alive)
            return;
        break;
    case WM_MOUSELEAVE:
        MouseLeave();
        break;
    case WM_MOUSEWHEEL:
        MouseWheel(GET_WHEEL_DELTA_WPARAM(msg.WParam));
        msg.Result = 0;
        return;
    case WM_CONTEXTMENU:
        // Right clicks are handled at the release; the control's own menu is not used.
        msg.Result = 0;
        return;
    }
    Ui::TControl::WndProc(msg);
}
