#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Common/Masks.h"
#include "Platform/Runtime/Strings.h"

namespace
{

std::wstring Repeat(std::wstring_view part, int times)
{
    std::wstring s;
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

std::wstring CompileError(std::wstring_view mask)
{
    try
    {
        TMask m(mask);
    }
    catch (const EMaskException &e)
    {
        EXPECT_EQ(e.ClassName(), L"EMaskException");
        return e.Message();
    }
    return L"(compiled)";
}

} // namespace

TEST(TMask, MatchesNamesAsTheTableSays)
{
    const std::wstring smile = L"\xD83D\xDE00"; // U+1F600
    const std::wstring wink = L"\xD83D\xDE09";  // U+1F609, same lead unit
    struct Case
    {
        std::wstring mask, name;
        bool expected;
    } cases[] = {
        {L"*.TXT", L"readme.txt", true},
        {L"*.txt", L"readme.txt.bak", false},
        {L"*.txt", L"a.txt.txt", true},
        {L"*.txt", L".txt", true},
        {L"*.txt", L"readme.tx", false},
        {L"*", L"", true},
        {L"*", L"anything", true},
        {L"", L"", true},
        {L"", L"a", false},
        {L"a*?", L"a", true}, // "?" right after "*" is swallowed
        {L"a?", L"a", false},
        {L"report?.doc", L"Report1.DOC", true},
        {L"report?.doc", L"report.doc", false},
        {L"report?.doc", L"report12.doc", false},
        {L"[!a-c]*", L"delta", true},
        {L"[!a-c]*", L"Alpha", false},
        {L"[a-c]*", L"Beta", true},
        {L"[a-c]*", L"delta", false},
        {L"[c-a]*", L"beta", false}, // reversed range adds nothing
        {L"x[a-cx-z]", L"xy", true},
        {L"x[a-cx-z]", L"xd", false},
        {L"*[0-9]", L"file7", true},
        {L"*[0-9]", L"file", false},
        {L"[!x]", L"", false},
        {L"a*b*c", L"aXXbYYbZZc", true},
        {L"a*b*c", L"aXXbYYcZZ", false},
        {L"*ab", L"aab", true}, // needs a retry one character further on
        {L"*a?c", L"abaxc", true},
        {L"***.txt", L"x.txt", true},
        // surrogate pairs are compared as pairs, also after "*"
        {L"*" + smile + L".png", L"party" + smile + L".png", true},
        {L"*" + smile + L".png", L"party" + wink + L".png", false},
        {L"*" + smile, wink + smile, true},
        {smile + L"*", smile + L"x", true},
        {smile + L"*", wink + L"x", false},
        // a character above 0xFF is never a set member, nor does its low byte stand in for it
        {L"[\x0141]", L"\x0141", false}, // Ł; low byte 0x41 is "A"
        {L"[\x0141]", L"A", false},
        {L"[\x0141]", L"a", false},
        {L"[a-\x0141]", L"\x0141", false},
        {L"[a-\x0141]", L"\x00DE", true}, // the 8-bit part of the range stays
        {L"[!\x0141]", L"A", true},
        {L"\x0141*", L"\x0142ódź", true}, // literals above 0xFF compare through the locale's upper case
        // letters beyond ASCII fold as the locale upper-cases them, one unit to one unit
        {L"*.\x00C4\x00D6", L"x.\x00E4\x00F6", true},                         // *.ÄÖ, x.äö
        {L"*.\x0444\x0430\x0439\x043B", L"x.\x0424\x0410\x0419\x041B", true}, // *.файл, x.ФАЙЛ
        {L"\x03C3*", L"\x03A3x", true},                                       // σ, Σ
        {L"stra\x00DF*", L"STRASSE", false},                                  // ß has no one-unit upper case
        {L"stra\x00DF*", L"STRA\x00DF", true},
        {L"[\x00E9]", L"\x00C9", true},  // [é] holds É
        {L"[\x00FF]", L"\x00FF", false}, // ÿ upper-cases to Ÿ (U+0178), which no set can hold
        {L"\x00FF", L"\x0178", true},
        {L"[\x0430-\x044F]*", L"\x044F\x0440", false}, // a Cyrillic range leaves the set without members
        // a mask of literals alone: the whole name, or its end after a leading "*"
        {L"readme.txt", L"README.TXT", true},
        {L"readme.txt", L"readme.txt2", false},
        {L"readme.txt", L"xreadme.txt", false},
        {L"*a", L"", false},
        {L"a*b.txt", L"a.txt", false},
        {L"a*b.txt", L"aXb.TXT", true},
        {L"?.txt", L"1.txt", true},
        {L"?.txt", L".txt", false},
        {std::wstring(L"a\0", 2), L"a", true}, // a NUL in the mask is passed by the end of the name only
        {std::wstring(L"a\0", 2), L"ab", false},
        // the name ends at its first NUL
        {L"a", std::wstring(L"a\0b", 3), true},
        {L"*b", std::wstring(L"a\0b", 3), false},
        // names too long to fold on the stack follow the same rules
        {L"*.txt", std::wstring(600, L'a') + L".TXT", true},
        {L"*\x00E4?", std::wstring(600, L'b') + L"\x00C4z", true},
        {L"*[!a]", std::wstring(600, L'A'), false},
        {L"*" + smile, std::wstring(600, L'c') + wink + smile, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMask(c.mask).Matches(c.name), c.expected)
            << "mask '" << testing::PrintToString(c.mask) << "' name " << testing::PrintToString(c.name);
}

TEST(TMask, FoldsEveryUnitAsTheLocaleDoes)
{
    for (unsigned c = 0; c < 0x10000; ++c)
    {
        const wchar_t unit = static_cast<wchar_t>(c);
        ASSERT_EQ(CachedUpCase(unit), Rtl::UpperChar(unit)) << "unit " << c;
    }
}

TEST(TMasks, FoldsTheNameOnceForAllMasks)
{
    TMasks masks(L"*.doc;\x00E9t\x00E9*;*.TXT");
    const std::wstring longName = std::wstring(600, L'x') + L".txt";
    struct Case
    {
        std::wstring name;
        bool expected;
    } cases[] = {
        {L"report.DOC", true}, {L"\x00C9T\x00C9 2024.png", true}, {L"notes.txt", true}, {L"notes.txt.bak", false},
        {longName, true},      {longName + L"x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(masks.Matches(c.name), c.expected) << testing::PrintToString(c.name);
}

TEST(TMask, InvalidMasksNameTheirPosition)
{
    struct Case
    {
        std::wstring mask;
        int position;
    } cases[] = {
        {L"[abc", 5}, // ends before "]"
        {L"[]", 2},   // empty set
        {L"[!]", 3},  // empty negated set
        {L"[-a]", 2}, // "-" with nothing before it
        {L"x[a-", 5}, // range without its end
        {L"ab[a", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompileError(c.mask),
                  L"'" + c.mask + L"' is an invalid mask at (" + std::to_wstring(c.position) + L")");
}

TEST(TMask, AtMostThirtyWildcards)
{
    const std::wstring thirty = Repeat(L"*a", 30);
    TMask ok(thirty);
    EXPECT_TRUE(ok.Matches(Repeat(L"xa", 30)));
    EXPECT_FALSE(ok.Matches(Repeat(L"xa", 29)));

    // stars in a row count once
    EXPECT_EQ(CompileError(Repeat(L"***a", 30)), L"(compiled)");

    const std::wstring thirtyOne = Repeat(L"*a", 31);
    EXPECT_EQ(CompileError(thirtyOne), L"'" + thirtyOne + L"' is an invalid mask at (62)");

    // the end of the text after a last "*" is a wildcard state too
    const std::wstring trailing = thirty + L"*";
    EXPECT_EQ(CompileError(trailing), L"'" + trailing + L"' is an invalid mask at (62)");
}

TEST(TMask, BacktrackingStaysFastOnHopelessNames)
{
    TMask mask(Repeat(L"*a", 29) + L"*b");
    const std::wstring name(250, L'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mask.Matches(name));
    EXPECT_TRUE(mask.Matches(name + L"b"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(TMasks, SplitsOnSemicolonsAndSkipsBlankParts)
{
    TMasks masks(L" *.jpg ; ;*.png ");
    EXPECT_EQ(masks.Count(), 2u);
    EXPECT_TRUE(masks.Matches(L"photo.PNG"));
    EXPECT_TRUE(masks.Matches(L"photo.jpg"));
    EXPECT_FALSE(masks.Matches(L"photo.gif"));

    EXPECT_EQ(TMasks(L"  ").Count(), 0u);
    EXPECT_FALSE(TMasks(L"").Matches(L"x"));
    EXPECT_THROW(TMasks(L"*.txt;[abc"), EMaskException);
}
