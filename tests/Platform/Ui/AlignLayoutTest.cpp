/*
 * Checks the layout arithmetic on plain rectangles, with no window involved. ComputeAlign takes
 * the client area and the children and returns one rectangle for each child; AnchorBounds takes
 * one rectangle and the growth of its parent. Both tests walk a table of cases and name the
 * failing one.
 */
#include <gtest/gtest.h>

#include "Platform/Ui/AlignLayout.h"

using namespace Ui;

namespace
{

// Expected runs parallel to Items: results come back in sibling order, whatever order the children
// were placed in.
struct AlignCase
{
    const char *Name;
    std::vector<AlignItem> Items;
    std::vector<RECT> Expected;
};

AlignItem Item(TAlign a, RECT r, bool margins = false, TMargins m = {})
{
    return AlignItem{a, r, margins, m};
}

// RECT has no comparison of its own, so the four edges are compared one by one.
bool Same(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT &r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

} // namespace

TEST(AlignLayout, TypicalLayouts)
{
    const RECT client{0, 0, 400, 300};
    // Top and bottom strips keep their height, left and right ones their width, and the client
    // takes what remains. With one-pixel margins, the first button spans 1 to 25, its margin ends
    // at 26, and the next starts at 27. In the squeezed case, the top ends at 200 and the bottom
    // starts at 100; the client would get a height of -100 and is held at 0, from 200 to 200.
    const AlignCase cases[] = {
        {"toolbar on top, client below",
         {Item(TAlign::alTop, {0, 0, 10, 26}), Item(TAlign::alClient, {0, 0, 5, 5})},
         {{0, 0, 400, 26}, {0, 26, 400, 300}}},
        {"two tops keep their vertical order, not the sibling order",
         {Item(TAlign::alTop, {0, 50, 10, 70}), Item(TAlign::alTop, {0, 0, 10, 30})},
         {{0, 30, 400, 50}, {0, 0, 400, 30}}},
        {"equal tops keep the sibling order",
         {Item(TAlign::alTop, {0, 0, 10, 10}), Item(TAlign::alTop, {0, 0, 10, 20})},
         {{0, 0, 400, 10}, {0, 10, 400, 30}}},
        {"bottom: the lowest goes nearest the edge",
         {Item(TAlign::alBottom, {0, 200, 10, 220}), Item(TAlign::alBottom, {0, 280, 10, 300})},
         {{0, 260, 400, 280}, {0, 280, 400, 300}}},
        {"left pane, splitter, client",
         {Item(TAlign::alLeft, {0, 0, 150, 10}), Item(TAlign::alLeft, {150, 0, 153, 10}), Item(TAlign::alClient, {})},
         {{0, 0, 150, 300}, {150, 0, 153, 300}, {153, 0, 400, 300}}},
        {"right buttons: the rightmost stays at the edge",
         {Item(TAlign::alRight, {300, 0, 324, 24}), Item(TAlign::alRight, {376, 0, 400, 24})},
         {{352, 0, 376, 300}, {376, 0, 400, 300}}},
        {"top before left: the left child starts below the top child",
         {Item(TAlign::alLeft, {0, 0, 100, 10}), Item(TAlign::alTop, {0, 0, 10, 25})},
         {{0, 25, 100, 300}, {0, 0, 400, 25}}},
        {"margins of one pixel around flat buttons",
         {Item(TAlign::alLeft, {0, 0, 24, 24}, true, {1, 1, 1, 1}),
          Item(TAlign::alLeft, {30, 0, 54, 24}, true, {1, 1, 1, 1})},
         {{1, 1, 25, 299}, {27, 1, 51, 299}}},
        {"client with margins", {Item(TAlign::alClient, {}, true, {3, 3, 3, 3})}, {{3, 3, 397, 297}}},
        {"an unaligned child keeps its place",
         {Item(TAlign::alNone, {5, 6, 7, 8}), Item(TAlign::alClient, {})},
         {{5, 6, 7, 8}, {0, 0, 400, 300}}},
        {"squeezed client gets no negative size",
         {Item(TAlign::alTop, {0, 0, 10, 200}), Item(TAlign::alBottom, {0, 0, 10, 200}), Item(TAlign::alClient, {})},
         {{0, 0, 400, 200}, {0, 100, 400, 300}, {0, 200, 400, 200}}},
    };
    for (const AlignCase &c : cases)
    {
        std::vector<RECT> got = ComputeAlign(client, c.Items);
        // Stops the test on a wrong count, since the loop below indexes Expected by the size of
        // the result.
        ASSERT_EQ(got.size(), c.Expected.size()) << c.Name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], c.Expected[i]))
                << c.Name << " item " << i << ": " << Text(got[i]) << " expected " << Text(c.Expected[i]);
    }
}

TEST(AlignLayout, AnchorsFollowTheParent)
{
    // The rectangle is 81 wide and 19 high, and the parent grows by 100 and 50. An edge moves only
    // if its side is anchored or the opposite side is not: right alone shifts 10 to 110 and keeps
    // the width, while left and right together move just the right edge, 91 to 191.
    const RECT r{10, 10, 91, 29};
    struct
    {
        TAnchors Anchors;
        RECT Expected;
    } cases[] = {
        {akLeft | akTop, {10, 10, 91, 29}},
        {akRight | akTop, {110, 10, 191, 29}},
        {akLeft | akRight | akTop, {10, 10, 191, 29}},
        {akLeft | akTop | akBottom, {10, 10, 91, 79}},
        {akRight | akBottom, {110, 60, 191, 79}},
    };
    for (auto &c : cases)
        EXPECT_TRUE(Same(AnchorBounds(r, c.Anchors, 100, 50), c.Expected)) << c.Anchors;
}
