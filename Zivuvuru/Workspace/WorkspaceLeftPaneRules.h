#pragma once
// The decisions of a workspace window's left pane that need no window: how its sections share the
// pane's height, where the window goes when the pane shows or hides, what the hover timer does on a
// tick, how wide the three buttons are and how the boxes are cut when the pane gets short.
#include <windows.h>

namespace LeftPaneRules
{

struct TSections
{
    bool Favorites = false;
    bool Tree = false;
    bool Recent = false;
    int Count() const
    {
        return int(Favorites) + int(Tree) + int(Recent);
    }
};

enum class TBoxAlign
{
    Hidden,
    Top,
    Client,
    Bottom,
};

struct TBox
{
    TBoxAlign Align = TBoxAlign::Hidden;
    int Height = 0; // for Top and Bottom
};

struct TArrangeInput
{
    TSections On;
    bool Temporary = false;
    // "settings.ini"; a regular workspace reads them only to know whether they are 0.
    int HeightDefault2 = 0;
    int HeightDefault3_1 = 0;
    int HeightDefault3_3 = 0;
    int PaneHeight = 0;
    int StripHeight = 0;
    // The favourites' scroll box's range (the list's height + 3).
    int FavoritesRange = 0;
};

struct TArrangement
{
    TBox Favorites, Tree, Recent;
    bool Splitter1 = false, Splitter2 = false;
    // Offsets in the pane below the strip, or the box's edge they follow.
    int Splitter1Top = 0, Splitter2Top = 0;
};

TArrangement Arrange(const TArrangeInput &in);

// The window's normal rectangle after the pane of width d (pane and its splitter) shows or hides. A
// pane that shows widens the window to the left; one that hides narrows it only when shrink.
RECT PlacementForPane(RECT normal, int d, bool showing, bool shrink);
// The same from the window's normal placement, or, when it could not be read (null), from the form's
// bounds, with the failure and its system error logged.
RECT PlacementForPane(const RECT *normal, RECT formBounds, DWORD lastError, int d, bool showing, bool shrink);
// Hiding narrows the window when no tab set is active or the grid area is less than 30 pixels wider
// than the active cell (one column).
bool ShrinkOnHide(bool hasActiveTabs, int gridWidth, int activeCellWidth);

// The pane's width for a stored width: at least 40 and at most half of the work area's width.
int ClampPaneWidth(int stored, int workAreaWidth);

// The hover timer's tags.
enum THoverTag : int
{
    htNone = 0,
    htWatch = 2,
    htGrace = 3,
    htFavorites = 11,
    htRecent = 12,
    htTree = 13,
};

enum class THoverAction
{
    Nothing,
    // The timer stops; nothing else.
    Stop,
    // The timer stops and hovering is allowed again.
    StopAndAllow,
    // The timer stops and the tag's section flies out.
    FlyOut,
    // The cursor left the pane: wait 2000 ms with the grace tag.
    StartGrace,
    // Back over the pane in time: watch every 100 ms again.
    Watch,
    // The grace period ran out: the normal sections come back.
    Restore,
};

THoverAction HoverTick(int tag, bool forbidHover, bool overStrip, bool overPane);

struct TButtonPlaces
{
    int Left[3] = {};
    int Width[3] = {};
};
// Favourites, tree, recent in a strip of that width.
TButtonPlaces ButtonPlaces(int stripWidth);

struct TBoxHeights
{
    int Favorites = 0, Tree = 0, Recent = 0;
};
// The heights after the pane became paneHeight high; itemHeight is one entry's height.
TBoxHeights ResizeCuts(TSections on, TBoxHeights now, int paneHeight, int stripHeight, int itemHeight);

} // namespace LeftPaneRules
