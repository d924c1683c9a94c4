/*
 * Paints a container's face: a handler on OnPaint takes over completely, otherwise an optional
 * edge is drawn and then the caption centred in the client area.
 */
#include "Platform/Ui/Panel.h"

#include "Platform/Ui/Canvas.h"

namespace Ui
{

TPanel::TPanel(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut v)
{
    bevelOuter_ = v;
    Invalidate();
}

void TPanel::Paint(TCanvas &canvas)
{
    if (OnPaint && EventsAllowed())
    {
        OnPaint(this, canvas);
        return;
    }
    RECT r = ClientRect();
    // Without BF_ADJUST, DrawEdge leaves r unchanged, so the caption is centred over the full
    // client area.
    if (bevelOuter_ != TBevelCut::bvNone)
        DrawEdge(canvas.Handle(), &r, bevelOuter_ == TBevelCut::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    if (!caption_.empty())
    {
        canvas.SetBrushClear(true);
        canvas.TextRect(r, caption_, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

} // namespace Ui
