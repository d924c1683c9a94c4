#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zivuvuru/Tabs/TabsRules.h"

using namespace TabsRules;

namespace
{
std::wstring Joined(const std::vector<std::wstring> &items)
{
    std::wstring text;
    for (const std::wstring &item : items)
        text += (text.empty() ? L"" : L",") + item;
    return text;
}
} // namespace

TEST(TabsRules, ASplitGrowsTheWindowOnlyWhileTheTabSetSpansTheGrid)
{
    struct Case
    {
        bool Vertical;
        bool Allow;
        int Panels;
        SIZE Grid;
        SIZE Tabs;
        bool Width;
        bool Height;
    };
    const Case cases[] = {
        // Horizontal: the height while the tab set spans it (the strip is less than 50 pixels).
        {false, true, 1, {1000, 600}, {1000, 574}, false, true},
        {false, true, 2, {1000, 600}, {499, 574}, false, true},
        {false, true, 2, {1000, 600}, {1000, 551}, false, true},
        {false, true, 2, {1000, 600}, {1000, 550}, false, false}, // already half the height
        {false, true, 3, {1000, 600}, {499, 574}, false, false},  // three tab sets: never
        {false, false, 1, {1000, 600}, {1000, 574}, false, false},
        // Vertical: the width while less than 10 pixels narrower; the height only with two shown.
        {true, true, 1, {1000, 600}, {1000, 574}, true, false},
        {true, true, 1, {1000, 600}, {991, 574}, true, false},
        {true, true, 1, {1000, 600}, {990, 574}, false, false},
        {true, true, 2, {1000, 600}, {1000, 274}, true, false}, // stacked: joins a divided column
        {true, true, 2, {1000, 600}, {499, 574}, false, true},  // side by side: the column grows
        {true, true, 0, {1000, 600}, {1000, 574}, false, false},
        {true, false, 2, {1000, 600}, {499, 574}, false, false},
    };
    for (const Case &c : cases)
    {
        const Growth g = DecideGrowth(c.Vertical, c.Allow, c.Panels, c.Grid, c.Tabs);
        EXPECT_EQ(g.Width, c.Width) << c.Vertical << " " << c.Panels << " " << c.Tabs.cx << "x" << c.Tabs.cy;
        EXPECT_EQ(g.Height, c.Height) << c.Vertical << " " << c.Panels << " " << c.Tabs.cx << "x" << c.Tabs.cy;
    }
}

TEST(TabsRules, AGrownWindowStaysInItsWorkAreaAndWindows10AddsItsFrame)
{
    EXPECT_EQ(GrownLength(600, 580, 1040), 1040);
    EXPECT_EQ(GrownLength(300, 300, 1040), 600);

    const RECT normal{100, 50, 600, 350};
    const RECT tall = GrowHeight(normal, 600, false);
    EXPECT_EQ(tall.top, 50);
    EXPECT_EQ(tall.bottom, 650);
    EXPECT_EQ(GrowHeight(normal, 600, true).bottom, 657);
    EXPECT_EQ(GrowHeight(normal, 600, true).left, 100); // only the bottom moves

    const RECT wide = GrowWidth(normal, 1000, false);
    EXPECT_EQ(wide.left, 100);
    EXPECT_EQ(wide.right, 1100);
    const RECT wide10 = GrowWidth(normal, 1000, true);
    EXPECT_EQ(wide10.left, 93);
    EXPECT_EQ(wide10.right, 1107);
    EXPECT_EQ(wide10.bottom, 350);
}

TEST(TabsRules, AWindowFillsItsWorkAreaWithin20PixelsEitherWay)
{
    const SIZE work{1920, 1040};
    EXPECT_TRUE(FillsWorkArea({1920, 1040}, work));
    EXPECT_TRUE(FillsWorkArea({1900, 1060}, work));
    EXPECT_FALSE(FillsWorkArea({1899, 1040}, work));
    EXPECT_FALSE(FillsWorkArea({1920, 1061}, work));
}

TEST(TabsRules, AShrinkGoesBackToTheSizeBeforeTheSplitOrGivesBackTheClosedTabSet)
{
    // The remembered size and edge.
    Shrink s = ShrinkAxis(93, 1107, 507, 500, 100, 1920);
    EXPECT_TRUE(s.Shrinks);
    EXPECT_EQ(s.Start, 100);
    EXPECT_EQ(s.End, 600);
    // None remembered: the closed length goes, half of it on each side.
    s = ShrinkAxis(100, 1100, 501, Unset, Unset, 1920);
    EXPECT_TRUE(s.Shrinks);
    EXPECT_EQ(s.Start, 350);
    EXPECT_EQ(s.End, 849);
    // Never beyond the work area.
    s = ShrinkAxis(0, 3000, 100, 2500, 0, 1920);
    EXPECT_EQ(s.End - s.Start, 1920);
    // A target below 50 pixels leaves the window alone.
    EXPECT_FALSE(ShrinkAxis(0, 500, 451, Unset, Unset, 1920).Shrinks);
    EXPECT_TRUE(ShrinkAxis(0, 500, 450, Unset, Unset, 1920).Shrinks);
    EXPECT_FALSE(ShrinkAxis(0, 500, 0, 49, 0, 1920).Shrinks);
}

TEST(TabsRules, TheCloseGivesBackWidthOrHeightAsTheLayoutWas)
{
    using D = ShrinkDirection;
    struct Case
    {
        const char *Before;
        const char *After;
        D First;
        D Then;
    };
    const Case cases[] = {
        {"1010", "1000", D::Width, D::Height}, // side by side
        {"1001", "0001", D::Width, D::Height}, // diagonal
        {"1100", "0100", D::Height, D::Width}, // stacked
        {"0011", "0010", D::Height, D::Width}, // stacked on the right
        {"1110", "1100", D::Width, D::None},   // the right one stood alone in its column
        {"1011", "0011", D::Width, D::None},   // the left one stood alone
        {"1110", "0110", D::Height, D::None},  // from the full column
        {"1111", "1110", D::None, D::None},    // four tab sets: never
        {"1010", "1010", D::None, D::None},    // no tab set went
    };
    for (const Case &c : cases)
    {
        const ShrinkPlan plan = PlanShrink(c.Before, c.After);
        EXPECT_EQ(plan.First, c.First) << c.Before << " -> " << c.After;
        EXPECT_EQ(plan.Then, c.Then) << c.Before << " -> " << c.After;
    }
}

TEST(TabsRules, ARemovedTabHandsTheSelectionToItsLeftNeighbourOrTheSecondTab)
{
    EXPECT_EQ(NeighbourAfterRemove(0), 1);
    EXPECT_EQ(NeighbourAfterRemove(1), 0);
    EXPECT_EQ(NeighbourAfterRemove(4), 3);
}

TEST(TabsRules, PathsBecomeFoldersOnceAndFilesSelectedInTheirFolders)
{
    auto isFolder = [](const std::wstring &path) { return path.find(L'.') == std::wstring::npos; };
    ClassifiedPaths c = ClassifyPaths({L"C:\\a", L"c:\\A", L"", L"C:\\a\\f.txt"}, isFolder);
    EXPECT_EQ(Joined(c.Folders), L"C:\\a");
    EXPECT_EQ(Joined(c.Files), L"C:\\a\\f.txt");

    // A file brings its folder in, in list order; the same file twice is selected once.
    c = ClassifyPaths({L"D:\\x\\one.txt", L"C:\\b", L"D:\\X\\ONE.TXT", L"D:\\x", L"E:\\two.txt"}, isFolder);
    EXPECT_EQ(Joined(c.Folders), L"D:\\x,C:\\b,E:");
    EXPECT_EQ(Joined(c.Files), L"D:\\x\\one.txt,E:\\two.txt");

    EXPECT_TRUE(ClassifyPaths({L"", L""}, isFolder).Folders.empty());
}

TEST(TabsRules, ClosedTabsComeBackWhereTheyWere)
{
    const std::vector<std::wstring> five{L"A", L"B", L"C", L"D", L"E"};
    // A single close: tab 3.
    EXPECT_EQ(Joined(Reopened({L"A", L"B", L"C", L"E"}, {{L"D", 3}})), Joined(five));
    // "Close other tabs" on C closes E, D, B, A, each at its index then.
    EXPECT_EQ(Joined(Reopened({L"C"}, {{L"E", 4}, {L"D", 3}, {L"B", 1}, {L"A", 0}})), Joined(five));
    // "Close tabs to the right" of B.
    EXPECT_EQ(Joined(Reopened({L"A", L"B"}, {{L"E", 4}, {L"D", 3}, {L"C", 2}})), Joined(five));
    // Tabs closed since then: a stored index past the end appends.
    EXPECT_EQ(Joined(Reopened({L"A"}, {{L"E", 4}})), L"A,E");
}
