/*
 * Checks the left pane's layout, placement and hover arithmetic with plain numbers, without
 * creating a window. Most tests walk a table of inputs and wanted results, call one function from
 * LeftPaneRules per row and name the failing row in the message. The arrangement table is the
 * exception: it feeds a parameterized suite, so its rows run as separate tests. No state passes
 * from one test to another; only the placement fallback test touches something outside its own
 * values, the log, which it captures anew for each row.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Zivuvuru/Workspace/WorkspaceLeftPaneRules.h"
#include "tests/Support/LogCapture.h"

using namespace LeftPaneRules;

namespace
{

// Short names keep the rows of the arrangement table readable; the comparison in BoxesAndSplitters
// uses T and B too.
constexpr TBoxAlign H = TBoxAlign::Hidden, T = TBoxAlign::Top, C = TBoxAlign::Client, B = TBoxAlign::Bottom;

// One row: the input for Arrange, the box wanted for each section and whether each splitter shows.
// A height is written only for a Top or Bottom box, since the test does not compare it for the
// other alignments.
struct ArrangeCase
{
    const char *Name;
    TArrangeInput In;
    TBox Favorites, Tree, Recent;
    bool Splitter1, Splitter2;
};

// Pane 600 high with a 26-pixel strip unless the case says otherwise.
TArrangeInput Input(TSections on, bool temporary, int d2, int d31, int d33, int favHeight, int paneHeight = 600)
{
    TArrangeInput in;
    in.On = on;
    in.Temporary = temporary;
    // The two-section rows store their height in d2, the three-section rows in d31 for the upper
    // box and d33 for the lower one.
    in.HeightDefault2 = d2;
    in.HeightDefault3_1 = d31;
    in.HeightDefault3_3 = d33;
    in.PaneHeight = paneHeight;
    in.StripHeight = 26;
    // The range is three pixels more than the entries need, so a row with favHeight 120 expects a
    // box of 123, not 120.
    in.FavoritesRange = favHeight + 3;
    return in;
}

// Fallback heights are shares of the full pane height, with the strip not subtracted: 600 / 2 =
// 300 for two sections and 600 / 3 = 200 for three. Favourites take less when their range is
// shorter, as 63 against 200. The area below the strip is 600 - 26 = 574, and the accepted 564
// leaves 10 pixels of it for the other box, while 565 leaves 9 and is refused. With three
// sections, 400 + 300 = 700 exceeds 574, and both stored heights give way to thirds.
const ArrangeCase ArrangeCases[] = {
    {"favourites alone fill the pane", Input({true, false, false}, true, 100, 0, 0, 50), {C}, {H}, {H}, false, false},
    {"tree alone", Input({false, true, false}, false, 0, 0, 0, 0), {H}, {C}, {H}, false, false},
    {"recent alone", Input({false, false, true}, false, 0, 0, 0, 0), {H}, {H}, {C}, false, false},
    // No stored height: a short favourites list gets a box as tall as its scroll range.
    {"two, short favourites fit their entries",
     Input({true, false, true}, true, 0, 0, 0, 120),
     {T, 123},
     {H},
     {C},
     true,
     false},
    {"two, long favourites take half", Input({true, false, true}, true, 0, 0, 0, 900), {T, 300}, {H}, {C}, true, false},
    {"two, temporary stored height", Input({true, false, true}, true, 250, 0, 0, 120), {T, 250}, {H}, {C}, true, false},
    {"two, regular workspace ignores the stored height",
     Input({true, false, true}, false, 250, 0, 0, 900),
     {T, 300},
     {H},
     {C},
     true,
     false},
    {"two, tree over recent", Input({false, true, true}, true, 200, 0, 0, 0), {H}, {T, 200}, {C}, true, false},
    {"two, favourites over tree", Input({true, true, false}, true, 200, 0, 0, 500), {T, 200}, {C}, {H}, true, false},
    // A stored height the pane cannot hold falls back to half the pane.
    {"two, oversized stored height",
     Input({true, false, true}, true, 5000, 0, 0, 900),
     {T, 300},
     {H},
     {C},
     true,
     false},
    {"two, stored height at the guard's edge",
     Input({true, false, true}, true, 564, 0, 0, 900),
     {T, 564},
     {H},
     {C},
     true,
     false},
    {"two, stored height just past the guard",
     Input({true, false, true}, true, 565, 0, 0, 900),
     {T, 300},
     {H},
     {C},
     true,
     false},
    {"two, negative stored height", Input({false, true, true}, true, -20, 0, 0, 0), {H}, {T, 300}, {C}, true, false},
    {"three, thirds", Input({true, true, true}, false, 0, 0, 0, 900), {T, 200}, {C}, {B, 200}, true, true},
    {"three, short favourites fit their scroll range",
     Input({true, true, true}, false, 0, 0, 0, 60),
     {T, 63},
     {C},
     {B, 200},
     true,
     true},
    {"three, temporary stored heights",
     Input({true, true, true}, true, 0, 150, 120, 900),
     {T, 150},
     {C},
     {B, 120},
     true,
     true},
    {"three, stored heights that crowd out the tree",
     Input({true, true, true}, true, 0, 400, 300, 900),
     {T, 200},
     {C},
     {B, 200},
     true,
     true},
    {"three, negative stored heights",
     Input({true, true, true}, true, 0, -5, -7, 900),
     {T, 200},
     {C},
     {B, 200},
     true,
     true},
};

class LeftPaneArrange : public testing::TestWithParam<ArrangeCase>
{
};

TEST_P(LeftPaneArrange, BoxesAndSplitters)
{
    const ArrangeCase &c = GetParam();
    const TArrangement a = Arrange(c.In);
    // Height counts only for Top and Bottom boxes. A Client box takes the space that is left and a
    // Hidden one takes none, so a difference there is not a failure.
    auto same = [](const TBox &got, const TBox &want) {
        return got.Align == want.Align && (want.Align == T || want.Align == B ? got.Height == want.Height : true);
    };
    EXPECT_TRUE(same(a.Favorites, c.Favorites)) << int(a.Favorites.Align) << " " << a.Favorites.Height;
    EXPECT_TRUE(same(a.Tree, c.Tree)) << int(a.Tree.Align) << " " << a.Tree.Height;
    EXPECT_TRUE(same(a.Recent, c.Recent)) << int(a.Recent.Align) << " " << a.Recent.Height;
    EXPECT_EQ(a.Splitter1, c.Splitter1);
    EXPECT_EQ(a.Splitter2, c.Splitter2);
    // The second splitter is wanted only when three sections are on, so the positions are checked
    // for those rows alone. With thirds they are 200 + 1 = 201 and 600 - 26 - 200 - 1 = 373.
    if (c.Splitter2)
    {
        // The splitters sit on the boxes' inner edges.
        EXPECT_EQ(a.Splitter1Top, a.Favorites.Height + 1);
        EXPECT_EQ(a.Splitter2Top, c.In.PaneHeight - c.In.StripHeight - a.Recent.Height - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftPaneArrange, testing::ValuesIn(ArrangeCases),
                         [](const testing::TestParamInfo<ArrangeCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name and requires the names to be unique. Two case
                             // names that differ only in punctuation or spaces would therefore
                             // collide. The cast matters because isalnum is undefined for a
                             // negative char.
                             std::string name;
                             for (const char *p = info.param.Name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace

TEST(LeftPanePlacement, ShowingGrowsLeftAndHidingShrinksOnlyWithOneColumn)
{
    const RECT window{300, 100, 1100, 700};
    // Pane 150 and its splitter 1: the left edge moves to 149, the right edge stays.
    const RECT shown = PlacementForPane(window, 151, true, false);
    EXPECT_EQ(shown.left, 149);
    EXPECT_EQ(shown.right, 1100);
    EXPECT_EQ(shown.top, 100);
    EXPECT_EQ(shown.bottom, 700);
    // Hiding starts from the rectangle that showing returned, so the pair must cancel out: 149 +
    // 151 = 300. Without the shrink flag the rectangle comes back unchanged.
    const RECT narrowed = PlacementForPane(shown, 151, false, true);
    EXPECT_EQ(narrowed.left, 300);
    EXPECT_EQ(narrowed.right, 1100);
    const RECT kept = PlacementForPane(shown, 151, false, false);
    EXPECT_EQ(kept.left, 149);
    EXPECT_EQ(kept.right, 1100);

    // The limit lies between a difference of 29 (800 - 771), which still shrinks, and 30 (800 -
    // 770), which does not. Without an active tab set the widths do not matter.
    EXPECT_TRUE(ShrinkOnHide(false, 800, 0)) << "no active tab set";
    EXPECT_TRUE(ShrinkOnHide(true, 800, 800)) << "one column";
    EXPECT_TRUE(ShrinkOnHide(true, 800, 771)) << "29 pixels wider is still one column";
    EXPECT_FALSE(ShrinkOnHide(true, 800, 770)) << "two columns";
    EXPECT_FALSE(ShrinkOnHide(true, 800, 400));
}

// The window's normal placement is where the pane's change starts; a window whose placement cannot be
// read moves from its form bounds instead, and the failure is logged.
TEST(LeftPanePlacement, AnUnreadablePlacementFallsBackToTheFormBoundsAndIsLogged)
{
    const RECT normal{300, 100, 1100, 700};
    // No edge of the bounds equals the same edge of the normal placement, so a result shows which
    // of the two rectangles was used: showing gives 300 - 151 = 149 from one and 500 - 151 = 349
    // from the other.
    const RECT bounds{500, 50, 900, 450};
    struct
    {
        const char *Name;
        bool Readable;
        bool Showing, Shrink;
        RECT Want;
    } cases[] = {
        {"readable, showing", true, true, false, {149, 100, 1100, 700}},
        {"readable, hiding one column", true, false, true, {451, 100, 1100, 700}},
        {"unreadable, showing", false, true, false, {349, 50, 900, 450}},
        {"unreadable, hiding one column", false, false, true, {651, 50, 900, 450}},
        {"unreadable, hiding two columns", false, false, false, {500, 50, 900, 450}},
    };
    for (const auto &c : cases)
    {
        // A capture made inside the loop holds this row's text only; a shared one would let an
        // earlier row's failure text count for a later row.
        TestSupport::LogCapture log;
        log.Start();
        const RECT r = PlacementForPane(c.Readable ? &normal : nullptr, bounds, ERROR_INVALID_WINDOW_HANDLE, 151,
                                        c.Showing, c.Shrink);
        EXPECT_EQ(r.left, c.Want.left) << c.Name;
        EXPECT_EQ(r.top, c.Want.top) << c.Name;
        EXPECT_EQ(r.right, c.Want.right) << c.Name;
        EXPECT_EQ(r.bottom, c.Want.bottom) << c.Name;
        const std::wstring text = log.Text();
        const bool logged = text.find(L"TfrmWorkspace.SetShowFavorites") != std::wstring::npos &&
                            text.find(L"GetWindowPlacementQoz fail") != std::wstring::npos;
        // This works both ways: an unreadable placement must be logged, and a readable one must
        // not be, even though the same error code is passed in.
        EXPECT_EQ(logged, !c.Readable) << c.Name;
        if (!c.Readable)
        {
            // 1400 is the value of ERROR_INVALID_WINDOW_HANDLE, the code handed to
            // PlacementForPane above.
            EXPECT_NE(text.find(L"LAST_ERR (1400"), std::wstring::npos) << "the system error is logged: " << c.Name;
        }
        log.Stop();
    }
}

TEST(LeftPanePlacement, StoredWidthIsClampedToWhatAWindowCanUse)
{
    // The range runs from 40 to half the work area, 1024 / 2 = 512, with both ends allowed. In a
    // work area of 60 the half is 30, below the minimum, and the minimum wins.
    struct
    {
        int Stored, WorkArea, Used;
    } cases[] = {{150, 1024, 150}, {39, 1024, 40},      {-500, 1024, 40}, {512, 1024, 512},
                 {513, 1024, 512}, {100000, 1024, 512}, {60, 60, 40}};
    for (const auto &c : cases)
        EXPECT_EQ(ClampPaneWidth(c.Stored, c.WorkArea), c.Used) << c.Stored << " in " << c.WorkArea;
}

TEST(LeftPaneHover, EachTagDecidesByWhereTheCursorIs)
{
    // The forbid flag outranks the tag: htWatch over the pane normally does nothing, but with the
    // flag set and the cursor off the strip it gives StopAndAllow. The section tags depend on the
    // strip, while htWatch and htGrace depend on the pane.
    struct
    {
        int Tag;
        bool Forbid, OverStrip, OverPane;
        THoverAction Action;
    } cases[] = {
        // Hovering forbidden after a click: nothing until the cursor leaves the strip.
        {htTree, true, true, true, THoverAction::Nothing},
        {htWatch, true, false, true, THoverAction::StopAndAllow},
        {htFavorites, false, true, true, THoverAction::FlyOut},
        {htRecent, false, true, true, THoverAction::FlyOut},
        {htTree, false, true, true, THoverAction::FlyOut},
        {htTree, false, false, true, THoverAction::Stop},
        {htWatch, false, false, true, THoverAction::Nothing},
        {htWatch, false, true, true, THoverAction::Nothing},
        {htWatch, false, false, false, THoverAction::StartGrace},
        {htGrace, false, false, true, THoverAction::Watch},
        {htGrace, false, false, false, THoverAction::Restore},
        {htNone, false, false, false, THoverAction::Nothing},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HoverTick(c.Tag, c.Forbid, c.OverStrip, c.OverPane), c.Action)
            << "tag " << c.Tag << " forbid " << c.Forbid << " strip " << c.OverStrip << " pane " << c.OverPane;
}

TEST(LeftPaneButtons, ThreeButtonsShareTheStripWithOnePixelGaps)
{
    // Four one-pixel gaps come off the strip before the division by three, and the last button
    // takes the remainder: 150 - 4 = 146 gives 48, 48 and 50. A strip of 3 would leave -1, and the
    // widths stay at 0 instead.
    struct
    {
        int Strip;
        int Widths[3];
    } cases[] = {{150, {48, 48, 50}}, {151, {49, 49, 49}}, {40, {12, 12, 12}}, {3, {0, 0, 0}}};
    for (const auto &c : cases)
    {
        const TButtonPlaces p = ButtonPlaces(c.Strip);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.Width[i], c.Widths[i]) << c.Strip << " button " << i;
        EXPECT_EQ(p.Left[0], 1);
        EXPECT_EQ(p.Left[1], p.Left[0] + p.Width[0] + 1);
        EXPECT_EQ(p.Left[2], p.Left[1] + p.Width[1] + 1);
        // Below 4 pixels the gaps alone are wider than the strip: at 3 the last button starts at 3
        // and the sum is 4, so the edge rule cannot hold.
        if (c.Strip >= 4)
        {
            EXPECT_EQ(p.Left[2] + p.Width[2] + 1, c.Strip) << "the last button ends one pixel before the edge";
        }
    }
}

TEST(LeftPaneResize, ShortPaneCutsTheUpperBoxAndKeepsOneEntryBelow)
{
    // Pane 200, strip 26: A = 174; one entry 22 high.
    struct
    {
        const char *Name;
        TSections On;
        TBoxHeights Now, Want;
    } cases[] = {
        {"two, upper fits", {true, false, true}, {100, 0, 74}, {100, 0, 74}},
        {"two, favourites too tall", {true, false, true}, {160, 0, 10}, {150, 0, 24}},
        {"two, tree over recent too tall", {false, true, true}, {0, 170, 40}, {0, 150, 40}},
        {"two, favourites over tree", {true, true, false}, {300, 5, 0}, {150, 24, 0}},
        {"three, favourites fit", {true, true, true}, {120, 30, 30}, {120, 30, 30}},
        {"three, favourites too tall", {true, true, true}, {140, 30, 60}, {126, 24, 24}},
        {"one section is never cut", {true, false, false}, {900, 0, 0}, {900, 0, 0}},
    };
    for (const auto &c : cases)
    {
        const TBoxHeights got = ResizeCuts(c.On, c.Now, 200, 26, 22);
        EXPECT_EQ(got.Favorites, c.Want.Favorites) << c.Name;
        EXPECT_EQ(got.Tree, c.Want.Tree) << c.Name;
        EXPECT_EQ(got.Recent, c.Want.Recent) << c.Name;
    }
}
