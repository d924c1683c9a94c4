#include "Platform/Ui/RowList.h"

#include <algorithm>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/OffscreenBuffer.h"
#include "Platform/Ui/ScrollBox.h"

namespace Ui
{

TListRow::TListRow(TComponent *owner) : TControl(owner)
{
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
        canvas.SetBrushClear(false);
        canvas.SetBrushColor(clWindow);
        canvas.FillRect(all);
        return;
    }
    // Rows paint one at a time: one off-screen picture serves them all. A memory DC is off-screen
    // already.
    static TOffscreenBuffer rowBuffer;
    HDC target = canvas.Handle();
    HDC buffer = GetObjectType(target) == OBJ_MEMDC ? nullptr : rowBuffer.For(target, all.right, all.bottom);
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

TRowList::TRowList(TComponent *owner, TControl *parent, TColor backColor) : TControl(owner)
{
    SetColor(backColor);
    SetDoubleBuffered(true);
    SetParent(parent);
    if (auto *box = dynamic_cast<TScrollBox *>(parent))
    {
        box->OnResize = BindTo(this, [this](TComponent *) { ScrollBoxResized(); });
        box->OnMouseWheel = BindTo(
            this, [this](TComponent *, TShiftState, int delta, POINT, bool &handled) { handled = Wheel(delta); });
        SetBounds(0, 0, box->ClientWidth(), 0);
    }
    OnMouseWheel = [this](TComponent *, TShiftState, int delta, POINT, bool &handled) { handled = Wheel(delta); };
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

void TRowList::ShowRows(std::vector<TListRow *> rows)
{
    BeginUpdate();
    DisableAlign();
    if (active_)
        active_->SetInactive();
    active_ = nullptr;
    // Only the rows that leave are hidden: a row shown before and after keeps its window shown.
    for (TListRow *row : shown_)
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
        {
            row->position_ = 0;
            row->SetVisible(false);
        }
    shown_ = std::move(rows);
    EnableAlign();
    const int n = Count();
    const int h = RowHeight();
    TScrollBox *box = ScrollBox();
    const int width = box ? box->ClientWidth() : Width();
    for (int i = 0; i < n; ++i)
    {
        TListRow *row = shown_[static_cast<size_t>(i)];
        row->SetInactive();
        row->position_ = n - i;
        row->SetBounds(0, (n - i - 1) * h, width, h);
        row->SetVisible(true);
    }
    SetBounds(TControl::Left(), Top(), width, n * h);
    if (box)
        box->SetVertPosition(box->VertPosition()); // the range follows the new height
    EndUpdate();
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
    return RowAt(p.y / h + 1);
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
    if (mouse_)
        return;
    if (TScrollBox *box = ScrollBox(); box && row->position_ > 0)
        box->SetVertPosition(std::max(0, (row->position_ - 1 - rowsAboveActive_) * RowHeight()));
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
        keyboard_ = false;
        throw;
    }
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
    if (updating_)
        return;
    updating_ = true;
    if (Parent() && Parent()->Showing() && HandleAllocated())
    {
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
        locked_ = true;
    }
}

void TRowList::EndUpdate()
{
    updating_ = false;
    if (!locked_)
        return;
    locked_ = false;
    if (!HandleAllocated())
        return;
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TRowList::UpdateRowWidths()
{
    for (TListRow *row : shown_)
        row->SetWidth(Width());
}

void TRowList::RepaintRows()
{
    for (TListRow *row : shown_)
        row->Invalidate();
}

void TRowList::ScrollBoxResized()
{
    TScrollBox *box = ScrollBox();
    if (!box)
        return;
    SetBounds(TControl::Left(), Top(), box->ClientWidth(), GetHeight());
    UpdateRowWidths();
}

bool TRowList::Wheel(int wheelDelta)
{
    TScrollBox *box = ScrollBox();
    if (!box)
        return false;
    box->SetVertPosition(box->VertPosition() - wheelDelta / 3);
    return true;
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
}

} // namespace Ui
