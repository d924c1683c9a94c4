/*
 * Turns a mouse drag into size changes of the neighbour whose edge touches the splitter. The
 * button press records the pointer and the neighbour's size, each mouse move works out the wanted
 * size from those two and hands the difference to MoveBy, and the release reports the end through
 * OnMoved. MoveBy finds the neighbour afresh, limits the size and lets OnCanResize alter or refuse
 * it.
 */
#include "Platform/Ui/Splitter.h"
#include "Platform/Ui/WindowClass.h"

#include <windowsx.h>

#include <algorithm>

namespace Ui
{

TSplitter::TSplitter(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 3, 100);
    SetAlign(TAlign::alLeft);
}

TControl *TSplitter::ResizeControl() const
{
    TControl *parent = Parent();
    if (!parent)
        return nullptr;
    RECT me = BoundsRect();
    for (size_t i = 0; i < parent->ControlCount(); ++i)
    {
        TControl *c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        RECT r = c->BoundsRect();
        // Margins count only when the control aligns with them. The edges must then meet exactly:
        // a left-aligned control ending at 100 with a right margin of 3 matches a splitter whose
        // left is 103.
        int mL = c->AlignWithMargins() ? c->Margins().Left : 0, mT = c->AlignWithMargins() ? c->Margins().Top : 0;
        int mR = c->AlignWithMargins() ? c->Margins().Right : 0, mB = c->AlignWithMargins() ? c->Margins().Bottom : 0;
        switch (Align())
        {
        case TAlign::alLeft:
            if (r.right + mR == me.left)
                return c;
            break;
        case TAlign::alRight:
            if (r.left - mL == me.right)
                return c;
            break;
        case TAlign::alTop:
            if (r.bottom + mB == me.top)
                return c;
            break;
        case TAlign::alBottom:
            if (r.top - mT == me.bottom)
                return c;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

int TSplitter::MoveBy(int delta)
{
    TControl *c = ResizeControl();
    if (!c || !Parent())
        return -1;
    bool horizontal = Horizontal();
    int size = horizontal ? c->Width() : c->Height();
    // A positive delta is a move right or down, which shrinks a control aligned right or bottom.
    int sign = (Align() == TAlign::alLeft || Align() == TAlign::alTop) ? 1 : -1;
    int newSize = size + sign * delta;
    // Room left for the controls that share the rest of the parent.
    RECT client = Parent()->ClientRect();
    int total = horizontal ? client.right - client.left : client.bottom - client.top;
    // The splitter's own thickness is counted too, since the loop leaves out only the control
    // being resized.
    int used = 0;
    for (size_t i = 0; i < Parent()->ControlCount(); ++i)
    {
        TControl *o = Parent()->Controls(i);
        if (o == c || !o->Visible() || o->Align() == TAlign::alNone || o->Align() == TAlign::alClient)
            continue;
        if (horizontal && (o->Align() == TAlign::alLeft || o->Align() == TAlign::alRight))
            used += o->Width();
        else if (!horizontal && (o->Align() == TAlign::alTop || o->Align() == TAlign::alBottom))
            used += o->Height();
    }
    // Leaves minSize_ for the remaining area: a client width of 400 with a 3 pixel splitter and a
    // minimum of 30 allows 367. The outer max keeps the clamp's bounds in order when the parent is
    // too small.
    int maxSize = std::max(minSize_, total - used - minSize_);
    newSize = std::clamp(newSize, minSize_, maxSize);
    bool accept = true;
    // The handler runs after the clamp, so a size it sets is applied as it stands.
    if (OnCanResize && EventsAllowed())
        OnCanResize(this, newSize, accept);
    if (!accept)
        return -1;
    if (horizontal)
        c->SetWidth(newSize);
    else
        c->SetHeight(newSize);
    return newSize;
}

void TSplitter::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_SETCURSOR:
        if (LOWORD(msg.LParam) == HTCLIENT)
        {
            ::SetCursor(SystemCursor(Horizontal() ? IDC_SIZEWE : IDC_SIZENS));
            msg.Result = TRUE;
            return;
        }
        break;
    case WM_LBUTTONDOWN:
        if (TControl *c = ResizeControl())
        {
            dragging_ = true;
            GetCursorPos(&dragStart_);
            // Kept in screen coordinates, because the splitter moves during the drag and client
            // coordinates would move with it.
            dragStart_ = ClientToScreen({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
            startSize_ = Horizontal() ? c->Width() : c->Height();
        }
        break;
    case WM_MOUSEMOVE:
        if (dragging_)
        {
            POINT p = ClientToScreen({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
            if (TControl *c = ResizeControl())
            {
                int current = Horizontal() ? c->Width() : c->Height();
                int wanted = Horizontal() ? p.x - dragStart_.x : p.y - dragStart_.y;
                int sign = (Align() == TAlign::alLeft || Align() == TAlign::alTop) ? 1 : -1;
                // MoveBy applies sign again, so the result is startSize_ + sign * wanted. Aligned
                // right, from 200 with the pointer 20 to the left, the target is 220; at a current
                // 205 this passes -15, and MoveBy adds 15.
                MoveBy(sign * (startSize_ + sign * wanted - current));
            }
        }
        break;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (dragging_)
        {
            // Cleared before the inherited handling and OnMoved, so a message arriving during
            // either cannot end the same drag twice.
            dragging_ = false;
            TControl::WndProc(msg);
            if (OnMoved && EventsAllowed())
                OnMoved(this);
            return;
        }
        break;
    }
    TControl::WndProc(msg);
}

void TSplitter::ChangeScale(int m, int d)
{
    TControl::ChangeScale(m, d);
    minSize_ = MulDiv(minSize_, m, d);
}

} // namespace Ui
