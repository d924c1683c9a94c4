#pragma once
// The align engine as plain functions: where each aligned child goes inside its parent's client
// area, and how an anchored child follows a change of its parent's size.
#include <windows.h>

#include <vector>

#include "Platform/Ui/Types.h"

namespace Ui
{

struct AlignItem
{
    TAlign Align = TAlign::alNone;
    RECT Bounds{};            // current bounds in the parent's client coordinates
    bool WithMargins = false; // AlignWithMargins
    TMargins Margins;
};

// New bounds for every item, in the order given (the sibling order). Top-aligned children are
// placed first (ordered by their current top), then bottom (by current bottom, lowest first),
// left (by left), right (by right, rightmost first), and the client child takes the rest. Equal
// keys keep the sibling order. alNone items keep their bounds.
std::vector<RECT> ComputeAlign(const RECT &client, const std::vector<AlignItem> &items);

// Bounds of an unaligned child after its parent's client area grew by dw, dh.
RECT AnchorBounds(const RECT &bounds, TAnchors anchors, int dw, int dh);

} // namespace Ui
