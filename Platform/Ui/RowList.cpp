#include "Platform/Ui/RowList.h"

#include <algorithm>
#include <utility>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/OffscreenBuffer.h"
#include "Platform/Ui/ScrollBox.h"

namespace Ui
{

namespace
{

// Rows paint one at a time: one off-screen picture serves them all.
TOffscreenBuffer &RowBuffer()
{
    static TOffscreenBuffer buffer;
    return buffer;
}

bool InView(int at, int height, int viewTop, int viewBottom)
{
    return at + height > viewTop && at < viewBottom;
}

} // namespace

TListRow::TListRow(TComponent *owner) : TControl(owner)
{
    // A list of thousands shows a screenful: a row gets its window when its list first shows it.
    SetWindowWhenShown(true);
}

TRowList *TListRow::List() const
{
    return dynamic_cast<TRowList *>(Parent());
}

void TListRow::MouseEntered()
{
    TRowList *list = List();
    if (!list)
    {
        SetActive();
        return;
    }
    if (!list->KeyboardStepping())
        list->SetActiveByMouse(this);
}

void TListRow::MouseLeft()
{
    TRowList *list = List();
    if (!list)
    {
        SetInactive();
        return;
    }
    if (!list->KeyboardStepping() && list->ActiveRow() == this)
        list->SetActiveByMouse(nullptr);
}

void TListRow::Paint(TCanvas &canvas)
{
    const RECT all{0, 0, Width(), Height()};
    if (!ListAllowsPaint())
    {
        // A list that does not lock its redraw while updating shows this until its bracket ends.
        if (const TRowList *list = List(); list && list->Updating())
            paintedBlank_ = true;
        canvas.SetBrushClear(false);
        canvas.SetBrushColor(clWindow);
        canvas.FillRect(all);
        return;
    }
    // A memory DC is off-screen already.
    HDC target = canvas.Handle();
    HDC buffer = GetObjectType(target) == OBJ_MEMDC ? nullptr : RowBuffer().For(target, all.right, all.bottom);
    if (!buffer)
    {
        PaintRow(canvas);
        return;
    }
    {
        TCanvas offScreen(buffer);
        PaintRow(offScreen);
    }
    BitBlt(target, 0, 0, all.right, all.bottom, buffer, 0, 0, SRCCOPY);
}

bool TListRow::ListAllowsPaint() const
{
    const TRowList *list = List();
    return !list || (list->AllowPaint && !list->Updating());
}

void TListRow::ReleaseWindow()
{
    if (Visible() || !HandleAllocated() || KeepsWindow())
        return;
    DestroyWnd();
}

void TListRow::ShowAt(const RECT &bounds)
{
    if (Visible() || !HandleAllocated() || Align() != TAlign::alNone)
    {
        SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        SetVisible(true);
        return;
    }
    // A pin or a scroll then costs one window change per row that comes into view. The control reads
    // its new bounds back from the change, as it does for any move it did not make itself.
    showAt_ = bounds;
    showing_ = true;
    try
    {
        SetVisible(true);
    }
    catch (...)
    {
        showing_ = false;
        throw;
    }
    showing_ = false;
    // The system may show a window without changing its place (its parent's redraw is off): the row
    // moves the ordinary way then.
    if (const RECT now = BoundsRect(); !EqualRect(&showAt_, &now))
        SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void TListRow::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_WINDOWPOSCHANGING && showing_)
        if (auto *pos = reinterpret_cast<WINDOWPOS *>(msg.LParam); pos && (pos->flags & SWP_SHOWWINDOW))
        {
            showing_ = false;
            pos->x = showAt_.left;
            pos->y = showAt_.top;
            pos->cx = showAt_.right - showAt_.left;
            pos->cy = showAt_.bottom - showAt_.top;
            pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        }
    TControl::WndProc(msg);
}

void TListRow::ChangeScale(int m, int d)
{
    TControl::ChangeScale(m, d);
    listTop_ = MulDiv(listTop_, m, d);
}

TRowList::TRowList(TComponent *owner, TControl *parent, TColor backColor) : TControl(owner)
{
    SetColor(backColor);
    SetDoubleBuffered(true);
    SetParent(parent);
    if (auto *box = dynamic_cast<TScrollBox *>(parent))
    {
        ownsBox_ = true;
        box->OnResize = BindTo(this, [this](TComponent *) { ScrollBoxResized(); });
        box->OnMouseWheel = BindTo(this, [this](TComponent *, TShiftState, int delta, POINT, bool &handled) {
            ScrollByWheel(delta);
            handled = true;
        });
        SetBounds(0, 0, box->ClientWidth(), 0);
    }
    OnMouseWheel = [this](TComponent *, TShiftState, int delta, POINT, bool &handled) {
        ScrollByWheel(delta);
        handled = true;
    };
}

TRowList::TRowList(TComponent *owner, TColor backColor) : TControl(owner)
{
    SetColor(backColor);
}

TRowList::~TRowList()
{
    // The rows are children of the list and go with it.
    active_ = nullptr;
    shown_.clear();
}

TScrollBox *TRowList::ScrollBox() const
{
    return dynamic_cast<TScrollBox *>(Parent());
}

void TRowList::ForgetRows()
{
    active_ = nullptr;
    shown_.clear();
}

int TRowList::RowWidth() const
{
    TScrollBox *box = ownsBox_ ? ScrollBox() : nullptr;
    return box ? box->ClientWidth() : Width();
}

void TRowList::ShowRows(std::vector<TListRow *> rows)
{
    Place(std::move(rows), nullptr);
}

void TRowList::ShowRows(std::vector<TListRow *> rows, const std::vector<int> &tops)
{
    Place(std::move(rows), &tops);
}

void TRowList::Place(std::vector<TListRow *> rows, const std::vector<int> *tops)
{
    BeginUpdate();
    DisableAlign();
    if (active_)
        active_->SetInactive();
    active_ = nullptr;
    // Only the rows that leave are hidden: a row shown before and after keeps its window shown. The
    // rows that stay are marked first: a list of thousands is not searched once per row.
    for (TListRow *row : rows)
        row->position_ = -1;
    for (TListRow *row : shown_)
        if (row->position_ != -1)
        {
            row->position_ = 0;
            row->SetVisible(false);
            row->ReleaseWindow();
        }
    shown_ = std::move(rows);
    // A new result shows from its top.
    const int scrolled = std::exchange(scrollTop_, 0);
    if (scrolled != 0)
        ScrolledWithin(-scrolled);
    const int n = Count();
    const int h = RowHeight();
    const int width = RowWidth();
    // The view is the box's or the list's own height, which the placing below does not change.
    int viewTop = 0, viewBottom = 0;
    ViewRange(viewTop, viewBottom);
    for (int i = 0; i < n; ++i)
    {
        TListRow *row = shown_[static_cast<size_t>(i)];
        row->SetInactive();
        row->position_ = n - i;
        row->listTop_ =
            tops && static_cast<size_t>(i) < tops->size() ? (*tops)[static_cast<size_t>(i)] : (n - i - 1) * h;
        // A row's bounds cost nothing until it has a window: only the rows in view get one. A hidden
        // row whose window is kept (a spare taken, a row back from a search) shows where it goes at once.
        if (!row->Visible() && row->HandleAllocated() && InView(row->listTop_, h, viewTop, viewBottom))
            row->ShowAt({0, row->listTop_, width, row->listTop_ + h});
        else
            row->SetBounds(0, row->listTop_, width, h);
    }
    EnableAlign();
    if (TScrollBox *box = ownsBox_ ? ScrollBox() : nullptr)
    {
        SetBounds(TControl::Left(), Top(), width, RowsBottom());
        box->SetVertPosition(box->VertPosition()); // the range follows the new height
    }
    ShowRowsInView();
    EndUpdate();
}

void TRowList::NumberPositions()
{
    const int n = Count();
    for (int i = 0; i < n; ++i)
        shown_[static_cast<size_t>(i)]->position_ = n - i;
}

void TRowList::RemoveFromOrder(TListRow *row)
{
    const int i = IndexOf(row);
    if (i < 0)
        return;
    shown_.erase(shown_.begin() + i);
    row->position_ = 0;
    NumberPositions();
}

void TRowList::InsertInOrder(TListRow *row, TListRow *before)
{
    if (!row || IndexOf(row) >= 0)
        return;
    const int at = IndexOf(before);
    shown_.insert(at < 0 ? shown_.begin() : shown_.begin() + at, row);
    NumberPositions();
}

int TRowList::RowsBottom() const
{
    if (shown_.empty())
        return 0;
    const TListRow *bottom = shown_.front();
    return bottom->listTop_ + RowHeight();
}

TListRow *TRowList::TopRow() const
{
    return shown_.empty() ? nullptr : shown_.back();
}

TListRow *TRowList::BottomRow() const
{
    return shown_.empty() ? nullptr : shown_.front();
}

TListRow *TRowList::RowAt(int positionFromTop) const
{
    const int n = Count();
    if (positionFromTop < 1 || positionFromTop > n)
        return nullptr;
    return shown_[static_cast<size_t>(n - positionFromTop)];
}

TListRow *TRowList::RowUnderMouse(POINT screenPoint) const
{
    const int h = RowHeight();
    if (!HandleAllocated() || h <= 0)
        return nullptr;
    POINT p = screenPoint;
    if (!::ScreenToClient(const_cast<TRowList *>(this)->Handle(), &p))
        return nullptr;
    if (p.x < 0 || p.x >= Width() || p.y < 0)
        return nullptr;
    // Rows out of view have no windows: the place decides.
    const int y = p.y + scrollTop_;
    for (TListRow *row : shown_)
        if (y >= row->listTop_ && y < row->listTop_ + h)
            return row;
    return nullptr;
}

int TRowList::IndexOf(const TListRow *row) const
{
    auto it = std::find(shown_.begin(), shown_.end(), row);
    return row && it != shown_.end() ? static_cast<int>(it - shown_.begin()) : -1;
}

void TRowList::SetActiveRow(TListRow *row)
{
    if (row == active_)
        return;
    if (active_)
        active_->SetInactive();
    active_ = row;
    if (!row)
        return;
    row->SetActive();
    // A key brings its row into view; the pointer is on its row already.
    if (mouse_)
        return;
    if (TScrollBox *box = ScrollBox(); box && rowsAboveActive_ >= 0 && row->position_ > 0)
        ScrollTo(std::max(0, row->listTop_ - rowsAboveActive_ * RowHeight()));
    else
        ScrollIntoView(row);
}

void TRowList::SetActiveByMouse(TListRow *row)
{
    const bool was = mouse_;
    mouse_ = true;
    SetActiveRow(row);
    mouse_ = was;
}

void TRowList::ByKeyboard(const std::function<void()> &step)
{
    // The step may close what the list is in and free it while the messages run.
    const auto alive = AliveToken();
    keyboard_ = true;
    try
    {
        step();
        // The rows repaint and the scrolled list settles before the next key; a row the mouse
        // happens to rest on must not take the active row back meanwhile.
        Application().ProcessMessages();
    }
    catch (...)
    {
        if (*alive)
            keyboard_ = false;
        throw;
    }
    if (*alive)
        keyboard_ = false;
}

void TRowList::TakeFocus()
{
    // An arrow moves the user into the list, whether a search already made a row active or not.
    if (HandleAllocated() && Showing() && !Focused())
        SetFocus();
}

void TRowList::Down()
{
    ByKeyboard([this] {
        const int i = IndexOf(active_);
        if (i < 0)
            SelectFirst();
        else if (i > 0)
        {
            TakeFocus();
            SetActiveRow(shown_[static_cast<size_t>(i - 1)]); // the row below is the one sorted before
        }
    });
}

void TRowList::Up()
{
    ByKeyboard([this] {
        const int i = IndexOf(active_);
        if (i < 0)
            SelectLast();
        else if (i + 1 < Count())
        {
            TakeFocus();
            SetActiveRow(shown_[static_cast<size_t>(i + 1)]);
        }
    });
}

void TRowList::Left()
{
    if (active_)
        active_->StepPart(false);
}

void TRowList::Right()
{
    if (active_)
        active_->StepPart(true);
}

void TRowList::SelectFirst()
{
    if (shown_.empty())
        return;
    TakeFocus();
    SetActiveRow(TopRow());
}

void TRowList::SelectLast()
{
    if (!shown_.empty())
        SetActiveRow(BottomRow());
}

bool TRowList::IsFirstActive() const
{
    return !active_ || active_ == TopRow();
}

bool TRowList::IsLastActive() const
{
    return active_ && active_ == BottomRow();
}

bool TRowList::ActivatePosition(int positionFromTop)
{
    TListRow *row = RowAt(positionFromTop);
    if (!row)
        return false;
    if (OnActivate)
        OnActivate(*row, true);
    return true;
}

bool TRowList::ActivateActive()
{
    if (!active_)
        return false;
    if (OnActivate)
        OnActivate(*active_, false);
    return true;
}

bool TRowList::SearchFocused() const
{
    return search_ && search_->HandleAllocated() && search_->Focused();
}

void TRowList::FocusSearchAtEnd()
{
    if (!search_)
        return;
    search_->SetFocus();
    if (!search_->HandleAllocated())
        return;
    const auto end = static_cast<WPARAM>(search_->Text().size());
    SendMessageW(search_->Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
}

void TRowList::TypeIntoSearch(const std::wstring &typed)
{
    if (!search_)
        return;
    search_->SetText(search_->Text() + typed);
    FocusSearchAtEnd();
}

void TRowList::BeginUpdate()
{
    if (updateDepth_++ == 0)
        LockRedraw();
}

void TRowList::EndUpdate()
{
    if (updateDepth_ == 0 || --updateDepth_ > 0)
        return;
    UnlockRedraw();
    for (TListRow *row : shown_)
        if (std::exchange(row->paintedBlank_, false) && row->Visible())
            row->Invalidate();
}

void TRowList::LockRedraw()
{
    if (Parent() && Parent()->Showing() && HandleAllocated())
    {
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
        locked_ = true;
    }
}

void TRowList::UnlockRedraw()
{
    if (!locked_)
        return;
    locked_ = false;
    if (!HandleAllocated())
        return;
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TRowList::PaintRowsInView()
{
    if (!HandleAllocated() || !IsWindowVisible(Handle()) || !AllowPaint || Updating())
        return;
    // The list's DC without its children clipped reaches every row: one DC for the lot instead of a
    // paint message, an update region and a DC per row.
    HDC dc = GetDCEx(Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (!dc)
        return;
    std::vector<RECT> painted;
    std::vector<TListRow *> rows;
    HRGN done = CreateRectRgn(0, 0, 0, 0);
    for (TListRow *row : shown_)
    {
        if (!row->Visible() || !row->HandleAllocated())
            continue;
        const RECT r{row->Left(), row->Top(), row->Left() + row->Width(), row->Top() + row->Height()};
        HDC buffer = RowBuffer().For(dc, r.right - r.left, r.bottom - r.top);
        if (!buffer)
            break; // out of GDI memory: the rows left paint at their own messages
        {
            TCanvas offScreen(buffer);
            row->PaintRow(offScreen);
        }
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, buffer, 0, 0, SRCCOPY);
        painted.push_back(r);
        rows.push_back(row);
        if (done)
        {
            HRGN area = CreateRectRgnIndirect(&r);
            CombineRgn(done, done, area, RGN_OR);
            DeleteObject(area);
        }
    }
    ReleaseDC(Handle(), dc);
    // The painted rows are done with in one call, not one per row.
    if (done)
    {
        RedrawWindow(Handle(), nullptr, done, RDW_VALIDATE | RDW_ALLCHILDREN);
        DeleteObject(done);
    }
    else
        for (TListRow *row : rows)
            ValidateRect(row->Handle(), nullptr);
    // Anything else of the list's that a row's picture covered paints itself again over it.
    for (size_t i = 0; i < ControlCount(); ++i)
    {
        TControl *child = Controls(i);
        if (!child->Visible() || !child->HandleAllocated() || dynamic_cast<TListRow *>(child))
            continue;
        const RECT bounds = child->BoundsRect();
        RECT both{};
        for (const RECT &r : painted)
            if (IntersectRect(&both, &bounds, &r))
            {
                child->Invalidate();
                break;
            }
    }
}

void TRowList::UpdateRowWidths()
{
    for (TListRow *row : shown_)
        row->SetWidth(Width());
}

void TRowList::RepaintRows()
{
    for (TListRow *row : shown_)
        if (row->Visible())
            row->Invalidate();
}

void TRowList::ScrollBoxResized()
{
    TScrollBox *box = ScrollBox();
    if (!box)
        return;
    SetBounds(TControl::Left(), Top(), box->ClientWidth(), RowsBottom());
    UpdateRowWidths();
    ShowRowsInView();
}

void TRowList::ViewRange(int &top, int &bottom) const
{
    // Before its first layout a list counts a screen as its view. The screen is asked only then: every
    // showing and scroll comes here, and the question is dear under Wine.
    auto screen = [] { return GetSystemMetrics(SM_CYVIRTUALSCREEN); };
    if (TScrollBox *box = ScrollBox())
    {
        // The box's client rectangle moves with its scroll position: the part on screen is as high as
        // its window's client area.
        const int shown = box->TControl::ClientRect().bottom;
        top = std::max(0, -Top());
        bottom = top + (shown > 0 ? shown : screen());
        return;
    }
    top = 0;
    bottom = Height() > 0 ? Height() : screen();
}

void TRowList::ShowRowsInView()
{
    int top = 0, bottom = 0;
    ViewRange(top, bottom);
    for (TListRow *row : shown_)
    {
        // Only a row in view is placed: a scroll moves a screenful of windows, not every row.
        const int at = row->listTop_ - scrollTop_;
        const bool inView = InView(at, row->Height(), top, bottom);
        if (inView && !row->Visible())
            row->ShowAt({row->Left(), at, row->Left() + row->Width(), at + row->Height()});
        else if (inView && row->Top() != at)
            row->SetTop(at);
        row->SetVisible(inView);
        if (!inView && row != active_)
            row->ReleaseWindow();
    }
}

void TRowList::ScrollTo(int position)
{
    if (TScrollBox *box = ScrollBox())
    {
        // The box moves the list; the move shows the rows that came into view.
        box->SetVertPosition(position);
        ShowRowsInView();
        return;
    }
    position = std::clamp(position, 0, std::max(0, RowsBottom() - Height()));
    const int delta = position - scrollTop_;
    if (delta == 0)
        return;
    scrollTop_ = position;
    DisableAlign();
    ScrolledWithin(-delta);
    ShowRowsInView();
    EnableAlign();
}

void TRowList::ScrollBy(int pixels)
{
    if (TScrollBox *box = ScrollBox())
        ScrollTo(box->VertPosition() + pixels);
    else
        ScrollTo(scrollTop_ + pixels);
}

void TRowList::ScrollByWheel(int wheelDelta)
{
    // A box scrolls as a scroll box does; a menu three rows a notch.
    if (ScrollBox())
        ScrollBy(-wheelDelta / 3);
    else
        ScrollBy(MulDiv(-wheelDelta, 3 * RowHeight(), WHEEL_DELTA));
}

void TRowList::ScrollIntoView(TListRow *row)
{
    if (!row || IndexOf(row) < 0)
        return;
    int top = 0, bottom = 0;
    ViewRange(top, bottom);
    TScrollBox *box = ScrollBox();
    const int position = box ? box->VertPosition() : scrollTop_;
    const int at = row->listTop_ - scrollTop_;
    if (at < top)
        ScrollTo(position - (top - at));
    else if (at + RowHeight() > bottom)
        ScrollTo(position + (at + RowHeight() - bottom));
}

void TRowList::Resize()
{
    TControl::Resize();
    // The rows are as wide as their list, whoever resized it.
    UpdateRowWidths();
    // A list that grew needs less scrolling, or none.
    if (!ScrollBox() && scrollTop_ > std::max(0, RowsBottom() - Height()))
        ScrollTo(std::max(0, RowsBottom() - Height()));
    ShowRowsInView();
}

void TRowList::ChangeScale(int m, int d)
{
    TControl::ChangeScale(m, d);
    scrollTop_ = MulDiv(scrollTop_, m, d);
}

void TRowList::WndProc(Rtl::WindowMessage &msg)
{
    // Arrows, Enter and Esc are the list's keys here, not the form's focus moves.
    if (msg.Msg == WM_GETDLGCODE)
    {
        msg.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    TControl::WndProc(msg);
    // The box scrolled the list: other rows are in view now.
    if (msg.Msg == WM_WINDOWPOSCHANGED && ScrollBox())
        if (const auto *pos = reinterpret_cast<const WINDOWPOS *>(msg.LParam); pos && !(pos->flags & SWP_NOMOVE))
            ShowRowsInView();
}

} // namespace Ui
