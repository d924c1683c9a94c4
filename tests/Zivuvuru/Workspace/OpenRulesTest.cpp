/*
 * Checks the rules behind opening a folder as plain functions on numbers, strings and records, so
 * no window or screen is needed. Most rules are tested as tables of named cases, each run by one
 * short test body that compares the result with the expected value. The ID tests instead call the
 * maker or the formatting function directly. Pane choice is the richest rule: its cases start from
 * a candidate that would be accepted and spoil one property at a time, so a failing name points at
 * one condition.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Zivuvuru/Workspace/OpenRules.h"

namespace
{

// --- numbers and icons

struct NumberCase
{
    const char *Name;
    // The order is free and odd values may occur: 5, 1, 2 gives 6, and 0, -4 gives 1 just as an
    // empty list does.
    std::vector<int> Existing;
    int Number;
    int Icon;
};

class TemporaryNumberTest : public testing::TestWithParam<NumberCase>
{
};

TEST_P(TemporaryNumberTest, NextNumberAndIcon)
{
    const NumberCase &c = GetParam();
    const int number = NextTemporaryNumber(c.Existing);
    EXPECT_EQ(number, c.Number);
    // The icon is derived from the number just computed, so one row checks both steps: 8 exists,
    // the number is 9, and the icon falls back to 1.
    EXPECT_EQ(TemporaryIconIndex(number), c.Icon);
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryNumberTest,
                         testing::Values(NumberCase{"None", {}, 1, 1}, NumberCase{"GapsDoNotRefill", {1, 2, 5}, 6, 6},
                                         NumberCase{"Unordered", {5, 1, 2}, 6, 6},
                                         NumberCase{"SevenGivesEight", {7}, 8, 8},
                                         NumberCase{"EightGivesNine", {8}, 9, 1}, NumberCase{"Beyond", {3, 12}, 13, 1},
                                         NumberCase{"OddStoredNumbers", {0, -4}, 1, 1}),
                         [](const testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.Name); });

// --- temporary IDs

TEST(TemporaryIdTest, TwoInOneTickDiffer)
{
    // The clock always answers 4242, so the two IDs can differ only through the maker's counter.
    TTemporaryIdMaker maker([] { return uint64_t{4242}; });
    const std::wstring first = maker.Next();
    const std::wstring second = maker.Next();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(L"TMP", 0), 0u);
    EXPECT_NE(first.find(L"4242"), std::wstring::npos);
}

TEST(TemporaryIdTest, TickAndCounterDigitsNeverRunTogether)
{
    // Tick 1 with counter 23 and tick 12 with counter 3 would both read "TMP123" without a separator.
    EXPECT_NE(MakeTemporaryID(1, 23), MakeTemporaryID(12, 3));
}

TEST(TemporaryIdTest, TicksPast32BitsKeepAllDigits)
{
    // Nine days of uptime: a 32-bit tick would have wrapped.
    const uint64_t tick = 9ull * 24 * 60 * 60 * 1000;
    EXPECT_NE(MakeTemporaryID(tick, 1).find(std::to_wstring(tick)), std::wstring::npos);
}

TEST(TemporaryIdTest, ProcessWideIdsAreUnique)
{
    std::set<std::wstring> ids;
    // A set drops duplicates, so its size stays at 50 only if no ID came up twice.
    for (int i = 0; i < 50; ++i)
        ids.insert(NewTemporaryID());
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_EQ(ids.begin()->rfind(L"TMP", 0), 0u);
}

// --- monitor indexes

struct MonitorCase
{
    const char *Name;
    int Index;
    int MonitorCount;
    // The index itself when it lies from 0 to MonitorCount - 1, otherwise -1. With two monitors 1
    // stays 1 and 2 becomes -1; with none even 0 becomes -1.
    int Expected;
};

class MonitorIndexTest : public testing::TestWithParam<MonitorCase>
{
};

TEST_P(MonitorIndexTest, Checked)
{
    const MonitorCase &c = GetParam();
    EXPECT_EQ(CheckedMonitorIndex(c.Index, c.MonitorCount), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MonitorIndexTest,
                         testing::Values(MonitorCase{"First", 0, 2, 0}, MonitorCase{"Last", 1, 2, 1},
                                         MonitorCase{"OneBeyond", 2, 2, -1},
                                         MonitorCase{"FromAnotherProcess", 99999, 2, -1},
                                         MonitorCase{"NoneGiven", -1, 2, -1}, MonitorCase{"Negative", -7, 2, -1},
                                         MonitorCase{"NoMonitors", 0, 0, -1}),
                         [](const testing::TestParamInfo<MonitorCase> &info) { return std::string(info.param.Name); });

// --- the pane that already shows a folder

TOpenCandidate Pane(const wchar_t *path, uint64_t lastActive, int monitor = 0)
{
    TOpenCandidate c;
    c.Temporary = true;
    c.WorkspaceVisible = true;
    c.TabsVisible = true;
    c.PaneExists = true;
    c.Monitor = monitor;
    c.Path = path;
    c.LastActive = lastActive;
    return c;
}

// The candidate is taken by value, so the change applies to a copy. The plain function pointer
// accepts lambdas without captures only.
TOpenCandidate With(TOpenCandidate c, void (*change)(TOpenCandidate &))
{
    change(c);
    return c;
}

struct ChoiceCase
{
    const char *Name;
    std::vector<TOpenCandidate> Candidates;
    std::wstring Path;
    int MonitorNum;
    int MonitorCount;
    // The position of the chosen pane in Candidates, or -1 when none qualifies.
    int Expected;
};

class ChooseExistingPaneTest : public testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ChooseExistingPaneTest, Chooses)
{
    const ChoiceCase &c = GetParam();
    EXPECT_EQ(ChooseExistingPane(c.Candidates, c.Path, c.MonitorNum, c.MonitorCount), c.Expected);
}

// Cut to 32 bits this tick would be 5 and lose to 0xFFFFFFF0, so the last case below would choose
// pane 0 instead of 1.
const uint64_t PastWrap = 0x100000000ull + 5; // a tick after 49.7 days: its low 32 bits are 5

// In most skip cases the unsuitable pane has time 99 and the suitable one time 1, so a filter that
// fails to act changes the result from 1 to 0. On equal times the earlier candidate stays, which
// keeps the choice stable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseExistingPaneTest,
    testing::Values(
        ChoiceCase{"MostRecentWins", {Pane(L"C:\\A", 10), Pane(L"C:\\A", 30), Pane(L"C:\\A", 20)}, L"C:\\A", -1, 1, 1},
        ChoiceCase{"TieKeepsListOrder", {Pane(L"C:\\A", 30), Pane(L"C:\\A", 30)}, L"C:\\A", -1, 1, 0},
        ChoiceCase{"CaseDoesNotMatter", {Pane(L"c:\\windows", 1)}, L"C:\\WINDOWS", -1, 1, 0},
        ChoiceCase{"TrailingSeparatorMatters", {Pane(L"C:\\A\\", 1)}, L"C:\\A", -1, 1, -1},
        ChoiceCase{"OtherPathIgnored", {Pane(L"C:\\B", 99), Pane(L"C:\\A", 1)}, L"C:\\A", -1, 1, 1},
        ChoiceCase{"NoneShowsIt", {Pane(L"C:\\B", 1)}, L"C:\\A", -1, 1, -1},
        ChoiceCase{"RegularWorkspaceSkipped",
                   {With(Pane(L"C:\\A", 99), [](TOpenCandidate &c) { c.Temporary = false; }), Pane(L"C:\\A", 1)},
                   L"C:\\A",
                   -1,
                   1,
                   1},
        ChoiceCase{"HiddenWorkspaceSkipped",
                   {With(Pane(L"C:\\A", 99), [](TOpenCandidate &c) { c.WorkspaceVisible = false; }), Pane(L"C:\\A", 1)},
                   L"C:\\A",
                   -1,
                   1,
                   1},
        ChoiceCase{"HiddenTabSetSkipped",
                   {With(Pane(L"C:\\A", 99), [](TOpenCandidate &c) { c.TabsVisible = false; }), Pane(L"C:\\A", 1)},
                   L"C:\\A",
                   -1,
                   1,
                   1},
        ChoiceCase{"LazyTabSkipped",
                   {With(Pane(L"C:\\A", 99), [](TOpenCandidate &c) { c.PaneExists = false; })},
                   L"C:\\A",
                   -1,
                   1,
                   -1},
        ChoiceCase{"MonitorFilterOnTwoMonitors", {Pane(L"C:\\A", 99, 0), Pane(L"C:\\A", 1, 1)}, L"C:\\A", 1, 2, 1},
        ChoiceCase{"MonitorFilterFindsNothing", {Pane(L"C:\\A", 99, 0)}, L"C:\\A", 1, 2, -1},
        ChoiceCase{"NoFilterOnOneMonitor", {Pane(L"C:\\A", 99, 0), Pane(L"C:\\A", 1, 1)}, L"C:\\A", 1, 1, 0},
        ChoiceCase{"NoFilterWithoutMonitor", {Pane(L"C:\\A", 1, 1), Pane(L"C:\\A", 99, 0)}, L"C:\\A", -1, 2, 1},
        ChoiceCase{
            "TicksCompareAs64Bit", {Pane(L"C:\\A", 0xFFFFFFF0ull), Pane(L"C:\\A", PastWrap)}, L"C:\\A", -1, 1, 1}),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.Name); });

} // namespace
