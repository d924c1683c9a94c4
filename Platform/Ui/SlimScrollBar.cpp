/*
 * Draws a narrow scroll bar for a TScrollBox and turns the mouse on it into scrolling. It keeps no
 * position of its own: the thumb is worked out from the box's BarRange each time it is painted or
 * hit. A drag sets the box's position and a press on the track sends it WM_VSCROLL; the box
 * answers through OnRangeChange, and RangeChanged then repaints, shows or hides the bar. The pixel
 * arithmetic sits in three free functions that need no window.
 */
#include "Platform/Ui/SlimScrollBar.h"

#include <windowsx.h>

#include <algorithm>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/Timer.h"

namespace Ui
{

namespace
{

constexpr int DesignWidth = 8;
constexpr int DesignMinThumb = 16;
// A press held on the track pages again after the first wait, then at the shorter pace.
constexpr unsigned RepeatFirstMs = 350;
constexpr unsigned RepeatMs = 50;
constexpr TColor clThumbHot = SysColor(COLOR_3DDKSHADOW);

} // namespace

// A track of 200 over content 1000 with a page of 250 gives a thumb 50 high; position 375 of 750
// puts its top at 75, half of the 150 it can travel.
TSlimThumb SlimThumb(int track, int content, int page, int position, int minHeight)
{
    if (track <= 0)
        return {0, 0};
    if (page <= 0 || content <= page)
        return {0, track};
    // The lower bound is cut to the track, because std::clamp needs its low end no higher than its
    // high end.
    const int height = std::clamp(MulDiv(track, page, content), std::min(minHeight, track), track);
    const int range = content - page;
    return {MulDiv(track - height, std::clamp(position, 0, range), range), height};
}

// The reverse of SlimThumb: in the same example a thumb top of 75 gives 750 * 75 / 150 = 375. A
// thumb with no room to travel gives 0, which also avoids dividing by zero.
int SlimPositionAt(int track, int content, int page, int thumbHeight, int thumbTop)
{
    const int range = content - page;
    const int travel = track - thumbHeight;
    if (range <= 0 || travel <= 0)
        return 0;
    return MulDiv(range, std::clamp(thumbTop, 0, travel), travel);
}

TSlimHit SlimHitTest(const TSlimThumb &thumb, int y)
{
    if (y < thumb.Top)
        return TSlimHit::PageUp;
    if (y >= thumb.Top + thumb.Height)
        return TSlimHit::PageDown;
    return TSlimHit::Thumb;
}

TSlimScrollBar::TSlimScrollBar(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, DesignWidth, 100);
    SetAlign(TAlign::alRight);
    SetColor(clBtnFace);
    // Nothing to scroll until the box says otherwise.
    SetVisible(false);
    repeat_ = Own<TTimer>(this);
    repeat_->SetEnabled(false);
    repeat_->SetOnTimer([this](TComponent *) { RepeatPage(); });
}

TSlimScrollBar::~TSlimScrollBar() = default;

void TSlimScrollBar::SetScrollBox(TScrollBox *box)
{
    box_ = box;
    if (!box)
        return;
    // This may update the range before the handler below is set, hence the explicit RangeChanged
    // at the end.
    box->SetSystemBar(false);
    box->OnRangeChange = BindTo(this, [this](TComponent *) { RangeChanged(); });
    RangeChanged();
}

TSlimThumb TSlimScrollBar::Thumb()
{
    TScrollBox *box = box_.Get();
    // Without a box the thumb fills the whole track, as it does when everything fits.
    if (!box)
        return {0, ClientHeight()};
    const TScrollBox::TBarRange range = box->BarRange();
    return SlimThumb(ClientHeight(), range.Content, range.Page, range.Position, Scale(DesignMinThumb));
}

void TSlimScrollBar::RangeChanged()
{
    TScrollBox *box = box_.Get();
    if (!box)
        return;
    const TScrollBox::TBarRange range = box->BarRange();
    const bool needed = range.Page > 0 && range.Content > range.Page;
    if (needed != Visible())
    {
        // A hidden bar must not go on paging from its timer or stay in a drag.
        if (!needed)
            EndPress();
        SetVisible(needed);
        return;
    }
    if (needed)
        Invalidate();
}

void TSlimScrollBar::Paint(TCanvas &canvas)
{
    const RECT all{0, 0, Width(), Height()};
    canvas.SetBrushClear(false);
    canvas.SetBrushColor(Color());
    canvas.FillRect(all);
    const TSlimThumb thumb = Thumb();
    // A pixel of track on either side keeps the thumb apart from the rows.
    const int inset = std::min(Scale(1), Width() / 4);
    canvas.SetBrushColor(hot_ || drag_ ? clThumbHot : clBtnShadow);
    canvas.FillRect({inset, thumb.Top, Width() - inset, thumb.Top + thumb.Height});
}

void TSlimScrollBar::Press(int y)
{
    const TSlimThumb thumb = Thumb();
    // The part first hit is kept for the whole press; PageTowards compares later hits with it.
    held_ = SlimHitTest(thumb, y);
    if (held_ == TSlimHit::Thumb)
    {
        drag_ = true;
        // Where on the thumb it was grabbed, so that it does not jump to the pointer: a press at
        // 90 on a thumb whose top is 75 keeps 15, and a move to 100 then puts the top at 85.
        grab_ = y - thumb.Top;
        Invalidate();
        return;
    }
    // The first page comes at once; the timer only adds the repeats.
    PageTowards(y);
    repeat_->SetInterval(RepeatFirstMs);
    repeat_->SetEnabled(true);
}

void TSlimScrollBar::PageTowards(int y)
{
    // Paging stops once the thumb has come under the pointer.
    TScrollBox *box = box_.Get();
    // A thumb that has leapt past the pointer also stops it, as the hit is then on the other side.
    if (!box || SlimHitTest(Thumb(), y) != held_)
    {
        repeat_->SetEnabled(false);
        return;
    }
    // Going through the box's own message leaves the page size and the clamping to it.
    box->Perform(WM_VSCROLL, held_ == TSlimHit::PageUp ? SB_PAGEUP : SB_PAGEDOWN, 0);
}

void TSlimScrollBar::RepeatPage()
{
    // Without the mouse capture the button's release may never arrive here, so the press counts as
    // over.
    if (!HandleAllocated() || GetCapture() != Handle())
    {
        EndPress();
        return;
    }
    POINT p{};
    GetCursorPos(&p);
    repeat_->SetInterval(RepeatMs);
    // The pointer's present place counts, not where the press began.
    PageTowards(ScreenToClient(p).y);
}

void TSlimScrollBar::EndPress()
{
    // Stopped before the drag check, since a press on the track runs the timer without setting
    // drag_. Calling this again is harmless, as when a release is followed by the loss of capture.
    repeat_->SetEnabled(false);
    if (!drag_)
        return;
    drag_ = false;
    Invalidate();
}

void TSlimScrollBar::SetHot(bool hot)
{
    if (hot == hot_)
        return;
    hot_ = hot;
    Invalidate();
}

void TSlimScrollBar::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The default takes the mouse, so that a drag goes on beyond the bar.
        TControl::WndProc(msg);
        if (EventsAllowed())
            Press(GET_Y_LPARAM(msg.LParam));
        return;
    case WM_MOUSEMOVE: {
        const int y = GET_Y_LPARAM(msg.LParam);
        if (TScrollBox *box = box_.Get(); drag_ && box)
        {
            const TScrollBox::TBarRange range = box->BarRange();
            const TSlimThumb thumb = Thumb();
            // Only the thumb's height is used; its new top comes from the pointer less grab_. The
            // position is clamped, so a pointer beyond the bar holds the box at its end.
            box->SetVertPosition(SlimPositionAt(ClientHeight(), range.Content, range.Page, thumb.Height, y - grab_));
        }
        else
            SetHot(SlimHitTest(Thumb(), y) == TSlimHit::Thumb);
        break;
    }
    case WM_LBUTTONUP:
        EndPress();
        // A captured mouse can be released beside the bar, so the horizontal place is checked as
        // well before the thumb is lit.
        SetHot(SlimHitTest(Thumb(), GET_Y_LPARAM(msg.LParam)) == TSlimHit::Thumb && GET_X_LPARAM(msg.LParam) >= 0 &&
               GET_X_LPARAM(msg.LParam) < Width());
        break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        EndPress();
        break;
    case WM_MOUSELEAVE:
        SetHot(false);
        break;
    case WM_MOUSEWHEEL:
        // The box scrolls as it would under the pointer itself.
        if (TScrollBox *box = box_.Get())
        {
            // The box's result is handed back as this message's own; only without a box does the
            // default handling get the wheel.
            msg.Result = box->Perform(WM_MOUSEWHEEL, msg.WParam, msg.LParam);
            return;
        }
        break;
    }
    TControl::WndProc(msg);
}

} // namespace Ui
