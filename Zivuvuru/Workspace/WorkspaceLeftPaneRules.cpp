/*
 * Pure arithmetic for a window's left pane: each function turns the sizes and flags it is handed
 * into a result and keeps nothing between calls. Arrange lays out the shown sections from scratch,
 * while ResizeCuts trims heights already in use when the pane gets shorter. The rest work out the
 * window's rectangle, the pane's width, the strip's buttons and the next step of the hover timer,
 * which the caller has to carry out.
 */
#include "Zivuvuru/Workspace/WorkspaceLeftPaneRules.h"

#include <algorithm>

#include "Common/Logger.h"

namespace LeftPaneRules
{

namespace
{

// The smallest section a splitter leaves.
constexpr int kMinSection = 40;

} // namespace

TArrangement Arrange(const TArrangeInput &in)
{
    TArrangement a;
    const TSections &on = in.On;
    const int avail = in.PaneHeight - in.StripHeight;
    switch (on.Count())
    {
    case 1:
        (on.Favorites ? a.Favorites : on.Tree ? a.Tree : a.Recent).Align = TBoxAlign::Client;
        break;
    case 2: {
        a.Splitter1 = true;
        const int v = in.Temporary && in.HeightDefault2 > 0 ? in.HeightDefault2 : in.PaneHeight / 2;
        // Never null once used: with two sections on, at least one of favourites and tree is among
        // them, and that one is the upper box.
        TBox *upper = nullptr;
        if (on.Favorites)
        {
            a.Favorites = {TBoxAlign::Top, v};
            // With no stored height a short list keeps its box no taller than its entries.
            if (in.HeightDefault2 == 0 && in.FavoritesRange < v)
                a.Favorites.Height = in.FavoritesRange;
            upper = &a.Favorites;
        }
        if (on.Tree)
        {
            if (on.Favorites)
                a.Tree.Align = TBoxAlign::Client;
            else
            {
                a.Tree = {TBoxAlign::Top, v};
                upper = &a.Tree;
            }
        }
        if (on.Recent)
            a.Recent.Align = TBoxAlign::Client;
        // A stored height the pane cannot hold leaves the lower section no room.
        if (upper->Height > avail - 10)
            upper->Height = in.PaneHeight / 2;
        // Read after the short-list cut and the fallback to half, so the splitter follows the
        // box's final height.
        a.Splitter1Top = upper->Height;
        break;
    }
    case 3: {
        a.Splitter1 = a.Splitter2 = true;
        int v1 = in.Temporary && in.HeightDefault3_1 > 0 ? in.HeightDefault3_1 : in.PaneHeight / 3;
        int v3 = in.Temporary && in.HeightDefault3_3 >= 1 ? in.HeightDefault3_3 : in.PaneHeight / 3;
        // Stored heights that together leave the tree less than a section fall back to thirds.
        if (v1 + v3 + 2 > avail - kMinSection)
        {
            // With a pane of 600 and a strip of 30, stored heights of 300 and 250 need 552 with
            // the splitters, more than 570 - 40, so both become 200.
            v1 = in.PaneHeight / 3;
            v3 = in.PaneHeight / 3;
        }
        a.Favorites = {TBoxAlign::Top, v1};
        // As with two sections, a short list's box is as tall as its scroll range: one as tall as
        // the list alone would scroll by the range's margin.
        if (in.HeightDefault3_1 == 0 && in.FavoritesRange < v1)
            a.Favorites.Height = in.FavoritesRange;
        a.Tree.Align = TBoxAlign::Client;
        a.Recent = {TBoxAlign::Bottom, v3};
        a.Splitter1Top = a.Favorites.Height + 1;
        a.Splitter2Top = avail - v3 - 1;
        break;
    }
    // No section is on: the boxes stay Hidden and the splitters off.
    default:
        break;
    }
    return a;
}

RECT PlacementForPane(RECT r, int d, bool showing, bool shrink)
{
    const LONG wd = r.right - r.left;
    if (showing)
    {
        r.left -= d;
        // The right edge stays put: 100..900 with d = 200 becomes -100..900.
        r.right = r.left + wd + d;
    }
    else if (shrink)
    {
        r.left += d;
        r.right = r.left + wd - d;
    }
    return r;
}

RECT PlacementForPane(const RECT *normal, RECT formBounds, DWORD lastError, int d, bool showing, bool shrink)
{
    if (!normal)
        XLog::Error(L"TfrmWorkspace.SetShowFavorites", L"GetWindowPlacementQoz fail", {}, lastError);
    return PlacementForPane(normal ? *normal : formBounds, d, showing, shrink);
}

bool ShrinkOnHide(bool hasActiveTabs, int gridWidth, int activeCellWidth)
{
    return !hasActiveTabs || gridWidth - activeCellWidth < 30;
}

int ClampPaneWidth(int stored, int workAreaWidth)
{
    // std::clamp needs its lower bound not above the upper one. In a work area 60 wide, half is
    // 30, so the limit is raised to 40.
    const int most = std::max(kMinSection, workAreaWidth / 2);
    return std::clamp(stored, kMinSection, most);
}

THoverAction HoverTick(int tag, bool forbidHover, bool overStrip, bool overPane)
{
    // Tested before the tag, so it also overrides a running watch or grace period.
    if (forbidHover)
        return overStrip ? THoverAction::Nothing : THoverAction::StopAndAllow;
    switch (tag)
    {
    case htFavorites:
    case htRecent:
    case htTree:
        return overStrip ? THoverAction::FlyOut : THoverAction::Stop;
    case htWatch:
        return overPane ? THoverAction::Nothing : THoverAction::StartGrace;
    case htGrace:
        return overPane ? THoverAction::Watch : THoverAction::Restore;
    default:
        return THoverAction::Nothing;
    }
}

TButtonPlaces ButtonPlaces(int stripWidth)
{
    TButtonPlaces p;
    const int w = std::max(0, (stripWidth - 4) / 3);
    p.Width[0] = p.Width[1] = w;
    // The last button takes the division's remainder: a strip of 102 gives widths 32, 32 and 34 at
    // 1, 34 and 67, with one pixel left at the right.
    p.Width[2] = std::max(0, stripWidth - 2 * w - 4);
    p.Left[0] = 1;
    p.Left[1] = p.Left[0] + p.Width[0] + 1;
    p.Left[2] = p.Left[1] + p.Width[1] + 1;
    return p;
}

TBoxHeights ResizeCuts(TSections on, TBoxHeights h, int paneHeight, int stripHeight, int itemHeight)
{
    const int a = paneHeight - stripHeight;
    const int e = itemHeight;
    if (on.Count() == 2)
    {
        int &upper = on.Favorites ? h.Favorites : h.Tree;
        int &lower = on.Recent ? h.Recent : h.Tree;
        if (upper > a - e - 2)
        {
            // With 300 available and entries of 20, the upper box is cut to 278 and the lower gets
            // at least 22.
            upper = a - e - 2;
            lower = std::max(lower, e + 2);
        }
    }
    else if (on.Count() == 3 && h.Favorites > a - 2 * e - 4)
    {
        h.Favorites = a - 2 * e - 4;
        h.Recent = e + 2;
        h.Tree = e + 2;
    }
    return h;
}

} // namespace LeftPaneRules
