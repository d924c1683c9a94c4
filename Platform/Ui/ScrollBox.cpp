/*
 * Scrolls by moving the child controls themselves: pos_ is the number of pixels scrolled, and a
 * child's Top is its place in the content less pos_. Requests from the bar, the wheel or a caller
 * end in SetVertPosition, which clamps them, moves the children and has UpdateRange bring the bar
 * in line. UpdateRange also runs after an alignment or a resize, and pulls the position back when
 * the content has become too short for it. ApplyRange remembers what the bar was last given and
 * passes a changed range to the system bar or to OnRangeChange.
 */
#include "Platform/Ui/ScrollBox.h"

#include <algorithm>

namespace
{
// One tally for all the boxes together, not one per box.
ScrollBoxTesting::TCounts counts;
} // namespace

namespace Ui
{

TScrollBox::TScrollBox(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    if (systemBar_)
        p.Style |= WS_VSCROLL;
    if (border_)
        p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TScrollBox::SetSystemBar(bool v)
{
    if (v == systemBar_)
        return;
    systemBar_ = v;
    // Forgetting the last range makes the next ApplyRange pass it on even when its numbers are
    // unchanged, since another bar is to show it.
    rangeFor_ = nullptr;
    if (!HandleAllocated())
        return;
    SetStyleBit(WS_VSCROLL, v);
    // A changed style alone does not move the client edge; SWP_FRAMECHANGED has the frame worked
    // out again, so that UpdateRange measures the new client area.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    UpdateRange();
}

TScrollBox::TBarRange TScrollBox::BarRange() const
{
    if (rangeFor_ == nullptr || range_.nPage == 0)
        return {0, 0, pos_};
    // nMax is the last pixel, inclusive: a content of 1000 is kept as 999 and comes back as 1000.
    return {range_.nMax + 1, static_cast<int>(range_.nPage), pos_};
}

int TScrollBox::VisibleHeight()
{
    return TControl::ClientRect().bottom;
}

RECT TScrollBox::ClientRect()
{
    RECT r = TControl::ClientRect();
    // At position 30 a client area 100 high runs from -30 to 70, so its top is where the content
    // starts.
    OffsetRect(&r, 0, -pos_);
    return r;
}

int TScrollBox::ContentHeight()
{
    int bottom = 0;
    for (size_t i = 0; i < ControlCount(); ++i)
    {
        // Adding pos_ undoes the scrolling: at position 30 a child with Top -30 and height 200
        // ends at 200. Hidden children do not count.
        TControl *c = Controls(i);
        if (c->Visible())
            bottom =
                std::max(bottom, c->Top() + c->Height() + pos_ + (c->AlignWithMargins() ? c->Margins().Bottom : 0));
    }
    return bottom;
}

int TScrollBox::ScrollHeight()
{
    return std::max(ContentHeight(), vertRange_);
}

void TScrollBox::SetVertRange(int range)
{
    range = std::max(0, range);
    if (range == vertRange_)
        return;
    vertRange_ = range;
    UpdateRange();
}

void TScrollBox::SetVertPosition(int pos)
{
    // Content of 500 in a view of 200 allows positions 0 to 300; content that fits allows only 0.
    int maxPos = std::max(0, ScrollHeight() - VisibleHeight());
    pos = std::clamp(pos, 0, maxPos);
    if (pos == pos_)
    {
        // The content may have grown or shrunk in place: the bar follows it.
        UpdateRange();
        return;
    }
    int delta = pos - pos_;
    pos_ = pos;
    // Only the children without an alignment are moved by hand. The layout is held until they all
    // have moved, then Realign places the aligned ones from the shifted ClientRect.
    DisableAlign();
    for (size_t i = 0; i < ControlCount(); ++i)
    {
        TControl *c = Controls(i);
        if (c->Align() == TAlign::alNone)
            c->SetBounds(c->Left(), c->Top() - delta, c->Width(), c->Height());
    }
    EnableAlign();
    Realign();
    UpdateRange();
    Invalidate();
}

void TScrollBox::UpdateRange()
{
    // Showing or hiding the system bar changes the client width and can come back here through
    // Resize; updating_ stops that inner call.
    if (!HandleAllocated() || updating_)
        return;
    updating_ = true;
    const int content = ScrollHeight();
    const int page = VisibleHeight();
    // A box off screen takes its range without drawing anything; a shown one draws its bar anew.
    ApplyRange(content, page, IsWindowVisible(Handle()) != FALSE);
    updating_ = false;
    // Runs after updating_ is cleared, because SetVertPosition calls UpdateRange again. With a
    // view of 200 at position 250, content shrunk to 300 brings the position to 100.
    if (pos_ > std::max(0, content - page))
        SetVertPosition(std::max(0, content - page));
}

void TScrollBox::ApplyRange(int content, int page, bool redraw)
{
    // Content that fits takes the bar away, as the class library's scroll box does: a bar kept for
    // nothing to scroll shows its arrows with no thumb, and takes the width the rows could have.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    si.nMax = content > page ? content - 1 : 0;
    si.nPage = content > page ? static_cast<UINT>(page) : 0;
    si.nPos = pos_;
    if (rangeFor_ == Handle() && si.nMax == range_.nMax && si.nPage == range_.nPage && si.nPos == range_.nPos)
        return;
    // Stored before OnRangeChange is called, since its handler reads the new values through
    // BarRange. A recreated window has another handle and so gets its range anew.
    rangeFor_ = Handle();
    range_ = si;
    if (!systemBar_)
    {
        if (OnRangeChange && EventsAllowed())
            OnRangeChange(this);
        return;
    }
    if (redraw)
        ++counts.RangeSets;
    SetScrollInfo(Handle(), SB_VERT, &si, redraw);
}

void TScrollBox::AlignDone()
{
    UpdateRange();
}

void TScrollBox::Resize()
{
    UpdateRange();
    TControl::Resize();
}

void TScrollBox::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_NCPAINT:
        ++counts.FramePaints;
        break;
    case WM_VSCROLL: {
        // A page is one line short of the view, so that a strip of the old view stays visible, and
        // at least 1 in a tiny box.
        int line = Scale(16), page = std::max(1, VisibleHeight() - line);
        int pos = pos_;
        switch (LOWORD(msg.WParam))
        {
        case SB_LINEUP:
            pos -= line;
            break;
        case SB_LINEDOWN:
            pos += line;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            // Past the last valid position on purpose; SetVertPosition clamps it.
            pos = ScrollHeight();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The message carries only 16 bits of the thumb position, so the full value is asked
            // from the system.
            SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(Handle(), SB_VERT, &si);
            pos = si.nTrackPos;
            break;
        }
        }
        SetVertPosition(pos);
        return;
    }
    case WM_MOUSEWHEEL: {
        bool handled = false;
        if (OnMouseWheel && EventsAllowed())
        {
            // The casts keep the sign: screen coordinates are negative on a monitor left of or
            // above the primary one.
            POINT p{static_cast<short>(LOWORD(msg.LParam)), static_cast<short>(HIWORD(msg.LParam))};
            OnMouseWheel(this, KeyboardShiftState(), GET_WHEEL_DELTA_WPARAM(msg.WParam), p, handled);
        }
        if (!handled)
            SetVertPosition(pos_ - GET_WHEEL_DELTA_WPARAM(msg.WParam) / WHEEL_DELTA * Scale(48));
        msg.Result = 1;
        return;
    }
    }
    TControl::WndProc(msg);
}

} // namespace Ui

namespace ScrollBoxTesting
{
TCounts Counts()
{
    return counts;
}
void ResetCounts()
{
    counts = {};
}
} // namespace ScrollBoxTesting
