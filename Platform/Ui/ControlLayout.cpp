#include "Platform/Ui/Control.h"

// Bounds, the batched moves of a parent's children, aligning and scaling to a new resolution.
#include <algorithm>
#include <utility>

#include "Platform/Ui/AlignLayout.h"
#include "Platform/Ui/Dpi.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Hints.h"
#include "Platform/Ui/ImageList.h"

namespace Ui
{

namespace
{

// The batch being moved now, and the last number given.
unsigned currentBatch = 0;
unsigned lastBatch = 0;

// Runs f when the scope ends, also when an event handler raised.
template <typename F> class ScopeExit
{
  public:
    explicit ScopeExit(F f) : f_(std::move(f))
    {
    }
    ~ScopeExit()
    {
        f_();
    }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

  private:
    F f_;
};

} // namespace

// --- bounds

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    if (windowless_)
        InvalidateHostArea(BoundsRect());
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (windowless_)
    {
        InvalidateHostArea(BoundsRect());
        UpdateToolTip(this, false);
    }
    if (!settingBounds_ && Align() != TAlign::alNone && handle_ && parent_ && parent_->handle_)
    {
        // The control and the siblings its new size pushes aside move together.
        TControl *parent = parent_;
        parent->BeginPositionBatch();
        ScopeExit endBatch([parent] { parent->EndPositionBatch(); });
        ApplyBounds();
        RequestParentAlign();
        return;
    }
    ApplyBounds();
    if (!handle_)
        ClientSizeChanged();
    if (!settingBounds_)
        RequestParentAlign();
}

void TControl::ApplyBounds()
{
    if (!handle_)
        return;
    bool was = settingBounds_;
    settingBounds_ = true;
    if (parent_ && parent_->batchDepth_ > 0 && parent_->handle_ && !IsTopLevel())
        parent_->DeferChildBounds(handle_, BoundsRect());
    else
        SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    settingBounds_ = was;
}

void TControl::BeginPositionBatch()
{
    ++batchDepth_;
}

void TControl::DeferChildBounds(HWND child, const RECT &r)
{
    TChildBlock &b = controls_.Block();
    if (!b.deferPos && b.batched.empty())
        b.deferPos = BeginDeferWindowPos(static_cast<int>(controls_.size()));
    // A failed DeferWindowPos frees the batch; its moves are then made one by one at its end.
    if (b.deferPos)
        b.deferPos = DeferWindowPos(b.deferPos, child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                    SWP_NOZORDER | SWP_NOACTIVATE);
    b.batched.emplace_back(child, r);
}

void TControl::EndPositionBatch()
{
    TChildBlock *b = controls_.Find();
    if (--batchDepth_ > 0 || !b || b->batched.empty())
        return;
    HDWP dwp = std::exchange(b->deferPos, nullptr);
    std::vector<std::pair<HWND, RECT>> moves = std::move(b->batched);
    b->batched.clear();
    unsigned outer = currentBatch;
    currentBatch = ++lastBatch;
    bool wasEnding = endingBatch_;
    endingBatch_ = true;
    bool moved = dwp && EndDeferWindowPos(dwp);
    if (!moved)
        for (const auto &[wnd, r] : moves)
            if (IsWindow(wnd))
                SetWindowPos(wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    endingBatch_ = wasEnding;
    currentBatch = outer;
    // A child's handler changed its size while the batch moved the windows; the rest of the batch
    // then put its siblings back where the layout before that change had them.
    if (!endingBatch_ && alignPending_ && alignDisabled_ == 0)
        Realign();
}

unsigned TControl::PositionBatch()
{
    return currentBatch;
}

void TControl::UpdateBoundsFromWindow()
{
    if (!handle_)
        return;
    RECT r;
    GetWindowRect(handle_, &r);
    if (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD)
    {
        HWND p = GetParent(handle_);
        MapWindowPoints(HWND_DESKTOP, p, reinterpret_cast<POINT *>(&r), 2);
    }
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
}

RECT TControl::ClientRect()
{
    if (handle_)
    {
        RECT r;
        GetClientRect(handle_, &r);
        return r;
    }
    return {0, 0, width_, height_};
}

POINT TControl::ClientToScreen(POINT p)
{
    if (windowless_ && parent_)
        return parent_->ClientToScreen({p.x + left_, p.y + top_});
    ::ClientToScreen(Handle(), &p);
    return p;
}

POINT TControl::ScreenToClient(POINT p)
{
    if (windowless_ && parent_)
    {
        p = parent_->ScreenToClient(p);
        return {p.x - left_, p.y - top_};
    }
    ::ScreenToClient(Handle(), &p);
    return p;
}

void TControl::ClientSizeChanged()
{
    RECT r = ClientRect();
    int w = r.right, h = r.bottom;
    if (w == lastClientW_ && h == lastClientH_)
        return;
    bool first = lastClientW_ < 0;
    int dw = w - lastClientW_, dh = h - lastClientH_;
    lastClientW_ = w;
    lastClientH_ = h;
    {
        // Anchored and aligned children move together.
        BeginPositionBatch();
        ScopeExit endBatch([this] { EndPositionBatch(); });
        if (!first)
            for (TControl *c : controls_)
                if (c->Align() == TAlign::alNone && c->anchors_ != DefaultAnchors)
                {
                    RECT nb = AnchorBounds(c->BoundsRect(), c->anchors_, dw, dh);
                    c->SetBounds(nb.left, nb.top, nb.right - nb.left, nb.bottom - nb.top);
                }
        Realign();
    }
    if (!first)
        Resize();
}

void TControl::Resize()
{
    if (OnResize && EventsAllowed())
        FireEvent(OnResize, this);
}

// --- alignment

void TControl::SetAlign(TAlign align)
{
    if (align == Align())
        return;
    align_ = static_cast<uint8_t>(align);
    if (parent_)
        parent_->Realign();
}

void TControl::SetAlignWithMargins(bool v)
{
    if (v == alignWithMargins_)
        return;
    alignWithMargins_ = v;
    RequestParentAlign();
}

void TControl::SetMargins(const TMargins &m)
{
    margins_[0] = static_cast<int16_t>(m.Left);
    margins_[1] = static_cast<int16_t>(m.Top);
    margins_[2] = static_cast<int16_t>(m.Right);
    margins_[3] = static_cast<int16_t>(m.Bottom);
    RequestParentAlign();
}

void TControl::RequestParentAlign()
{
    if (parent_ && Align() != TAlign::alNone)
        parent_->Realign();
}

void TControl::EnableAlign()
{
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_)
        Realign();
}

namespace
{
std::function<void(TControl &)> &PassHook()
{
    static std::function<void(TControl &)> hook;
    return hook;
}
} // namespace

void LayoutTesting::SetPassHook(std::function<void(TControl &)> hook)
{
    PassHook() = std::move(hook);
}

void TControl::Realign()
{
    if (alignDisabled_ > 0)
    {
        alignPending_ = true;
        return;
    }
    if (Destroying())
        return;
    if (aligning_ || endingBatch_)
    {
        // A child changed its size while this layout moved it (a strip that takes a second row
        // when it gets narrow): the layout runs once more when this pass or batch ends.
        alignPending_ = true;
        return;
    }
    // A few passes: children that keep changing their size in their handlers end no layout.
    for (int pass = 0; pass < 4; ++pass)
    {
        if (PassHook())
            PassHook()(*this);
        alignPending_ = false;
        std::vector<TControl *> kids;
        std::vector<AlignItem> items;
        for (TControl *c : controls_)
            if (c->visible_ && c->Align() != TAlign::alNone && !c->IsTopLevel())
            {
                kids.push_back(c);
                items.push_back({c->Align(), c->BoundsRect(), c->alignWithMargins_, c->Margins()});
            }
        if (items.empty())
            break;
        {
            // A resize handler of a child without a window runs inside SetBounds and may raise:
            // the layout is then still taken up again by the next change.
            aligning_ = true;
            ScopeExit endAligning([this] { aligning_ = false; });
            std::vector<RECT> rects = ComputeAlign(ClientRect(), items);
            BeginPositionBatch();
            ScopeExit endBatch([this] { EndPositionBatch(); });
            for (size_t i = 0; i < kids.size(); ++i)
            {
                TControl *c = kids[i];
                const RECT &r = rects[i];
                ScopeExit restore([c, was = std::exchange(c->settingBounds_, true)] { c->settingBounds_ = was; });
                c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
        }
        if (!alignPending_ || alignDisabled_ > 0)
            break;
    }
    AlignDone();
}

// --- resolution

void TControl::ScaleForDpi(int dpi, const RECT *newBounds)
{
    if (dpi <= 0 || (dpi == dpi_ && !newBounds))
        return;
    // Sizes first, with aligning held; then fonts, which may size a control to its text; then the
    // windows, each parent's children in one batch; then the layout.
    ScaleTree(dpi, newBounds);
    ScaleFonts(dpi);
    ApplyBounds();
    ApplyScaledBounds();
    EndScale();
}

void TControl::ChangeScale(int m, int d)
{
    for (int16_t &margin : margins_)
        margin = static_cast<int16_t>(MulDiv(margin, m, d));
    // Edges scale rather than sizes, so neighbours stay neighbours.
    int right = MulDiv(left_ + width_, m, d), bottom = MulDiv(top_ + height_, m, d);
    if (!IsTopLevel())
    {
        left_ = MulDiv(left_, m, d);
        top_ = MulDiv(top_, m, d);
    }
    width_ = IsTopLevel() ? MulDiv(width_, m, d) : std::max(0, right - left_);
    height_ = IsTopLevel() ? MulDiv(height_, m, d) : std::max(0, bottom - top_);
    // The client size last seen scales too, so anchored children do not move twice.
    if (lastClientW_ >= 0)
    {
        lastClientW_ = MulDiv(lastClientW_, m, d);
        lastClientH_ = MulDiv(lastClientH_, m, d);
    }
}

void TControl::ScaleTree(int dpi, const RECT *newBounds)
{
    DisableAlign();
    if (dpi != dpi_)
        ChangeScale(dpi, dpi_);
    if (newBounds)
    {
        left_ = newBounds->left;
        top_ = newBounds->top;
        width_ = std::max(0, static_cast<int>(newBounds->right - newBounds->left));
        height_ = std::max(0, static_cast<int>(newBounds->bottom - newBounds->top));
    }
    dpi_ = dpi;
    // The image lists a control owns hold their pictures at its resolution.
    for (size_t i = 0; i < ComponentCount(); ++i)
        if (auto *images = dynamic_cast<TImageList *>(Components(i)))
            images->SetDpi(dpi);
    for (TControl *c : controls_)
        c->ScaleTree(dpi, nullptr);
}

void TControl::ScaleFonts(int dpi)
{
    // A control that follows a font at another resolution (its parent's, or the default without a
    // parent) keeps a copy at its own.
    if (font_ || Font().PixelsPerInch() != dpi)
        OwnFont().SetPixelsPerInch(dpi);
    for (TControl *c : controls_)
        c->ScaleFonts(dpi);
}

// The children's windows take their scaled bounds, each level in one batch.
void TControl::ApplyScaledBounds()
{
    if (!handle_)
        ClientSizeChanged();
    {
        BeginPositionBatch();
        ScopeExit endBatch([this] { EndPositionBatch(); });
        for (TControl *c : controls_)
            c->ApplyBounds();
    }
    for (TControl *c : controls_)
        c->ApplyScaledBounds();
}

void TControl::EndScale()
{
    if (alignDisabled_ > 0)
        --alignDisabled_;
    Realign();
    for (TControl *c : controls_)
        c->EndScale();
}

} // namespace Ui
