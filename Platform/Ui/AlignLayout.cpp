/*
 * Computes child rectangles without touching any window. ComputeAlign cuts strips off a shrinking
 * remainder of the client area, one alignment kind after another, so earlier kinds span the full
 * width and later ones fit between them. AnchorBounds treats the two axes separately, stretching,
 * shifting or leaving the child according to its anchors.
 */
#include "Platform/Ui/AlignLayout.h"

#include <algorithm>

namespace Ui
{

namespace
{

// Smaller keys are placed nearer the edge. Bottom and right are negated for this: bottoms of 500
// and 300 give -500 and -300, so the lower child goes first.
int SortKey(const AlignItem &item)
{
    switch (item.Align)
    {
    case TAlign::alTop:
        return item.Bounds.top;
    case TAlign::alBottom:
        return -item.Bounds.bottom;
    case TAlign::alLeft:
        return item.Bounds.left;
    case TAlign::alRight:
        return -item.Bounds.right;
    default:
        return 0;
    }
}

} // namespace

std::vector<RECT> ComputeAlign(const RECT &client, const std::vector<AlignItem> &items)
{
    std::vector<RECT> result(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        result[i] = items[i].Bounds;

    // In a client area of 200 by 100, a top child 20 high gets 0,0,200,20; a left child 50 wide
    // then gets 0,20,50,100, and the client child 50,20,200,100.
    RECT rest = client;
    const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient};
    for (TAlign kind : order)
    {
        std::vector<size_t> list;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Align == kind)
                list.push_back(i);
        std::stable_sort(list.begin(), list.end(),
                         [&](size_t a, size_t b) { return SortKey(items[a]) < SortKey(items[b]); });
        for (size_t i : list)
        {
            const AlignItem &it = items[i];
            TMargins m = it.WithMargins ? it.Margins : TMargins{0, 0, 0, 0};
            int w = std::max(0, static_cast<int>(it.Bounds.right - it.Bounds.left));
            int h = std::max(0, static_cast<int>(it.Bounds.bottom - it.Bounds.top));
            RECT r{};
            switch (kind)
            {
            case TAlign::alTop:
                r = {rest.left + m.Left, rest.top + m.Top, rest.right - m.Right, rest.top + m.Top + h};
                // Margins use up space too: height 20 with margins of 3 takes 26 from the
                // remainder.
                rest.top += h + m.Top + m.Bottom;
                break;
            case TAlign::alBottom:
                r = {rest.left + m.Left, rest.bottom - m.Bottom - h, rest.right - m.Right, rest.bottom - m.Bottom};
                rest.bottom -= h + m.Top + m.Bottom;
                break;
            case TAlign::alLeft:
                r = {rest.left + m.Left, rest.top + m.Top, rest.left + m.Left + w, rest.bottom - m.Bottom};
                rest.left += w + m.Left + m.Right;
                break;
            case TAlign::alRight:
                r = {rest.right - m.Right - w, rest.top + m.Top, rest.right - m.Right, rest.bottom - m.Bottom};
                rest.right -= w + m.Left + m.Right;
                break;
            default:
                // The remainder is not reduced, so several client children get the same area
                // before their margins.
                r = {rest.left + m.Left, rest.top + m.Top, rest.right - m.Right, rest.bottom - m.Bottom};
                break;
            }
            // A squeezed child gets no negative size.
            if (r.right < r.left)
                r.right = r.left;
            if (r.bottom < r.top)
                r.bottom = r.top;
            result[i] = r;
        }
    }
    return result;
}

// Anchored to both sides the child stretches, to the far side alone it moves, to the near side
// alone it stays. With neither it moves by half the change, rounded toward zero: 5 gives 2.
RECT AnchorBounds(const RECT &bounds, TAnchors anchors, int dw, int dh)
{
    RECT r = bounds;
    bool left = anchors & akLeft, right = anchors & akRight;
    if (left && right)
        r.right += dw;
    else if (right)
        OffsetRect(&r, dw, 0);
    else if (!left)
        OffsetRect(&r, dw / 2, 0);
    bool top = anchors & akTop, bottom = anchors & akBottom;
    if (top && bottom)
        r.bottom += dh;
    else if (bottom)
        OffsetRect(&r, 0, dh);
    else if (!top)
        OffsetRect(&r, 0, dh / 2);
    // A stretched child from 10 to 30 with dw of -50 would end at -20; it gets zero width at 10
    // instead.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

} // namespace Ui
