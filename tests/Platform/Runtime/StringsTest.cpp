/*
 * Checks the text helpers on fixed input: filling placeholders, trimming, case, numbers, searching
 * and UTF-8 conversion.
 */
#include <gtest/gtest.h>

#include "Platform/Runtime/Strings.h"

using namespace Rtl;

TEST(Format, PlaceholdersAsTheClassLibraryFillsThem)
{
    // A precision of 8 pads with zeros, so 5 gives 00000005, and -1 shows its 32 bits as FFFFFFFF.
    // A placeholder without an argument is filled with nothing.
    struct Case
    {
        std::wstring got, want;
    } cases[] = {
        {Format(L"ERROR (%s): %s", {L"", L"XLog.Test"}), L"ERROR (): XLog.Test"},
        {Format(L" LAST_ERR (%d, %.8X): %s", {5, 5u, L"Access"}), L" LAST_ERR (5, 00000005): Access"},
        {Format(L"%.8X", {-1}), L"FFFFFFFF"},
        {Format(L"%d%%", {-42}), L"-42%"},
        {Format(L"[%5s|%-3d]", {L"ab", 7}), L"[   ab|7  ]"},
        {Format(L"%s %s", {L"only"}), L"only "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Strings, TrimCaseAndNumbers)
{
    EXPECT_EQ(Trim(L" \t a b \r\n"), L"a b");
    EXPECT_EQ(UpperCase(L"äbc"), L"ÄBC");
    EXPECT_TRUE(SameText(L"Finish", L"FINISH"));
    EXPECT_EQ(StrToIntDef(L" 12 ", 0), 12);
    EXPECT_EQ(StrToIntDef(L"12x", -666), -666);
    EXPECT_EQ(StrToIntDef(L"$FF", 0), 255);
    // Positions count from 1 and the search starts at 3, so the "b" at 2 is passed over.
    EXPECT_EQ(Pos(L"b", L"abcb", 3), 4u);
}

TEST(Strings, Utf8StrictRejectsInvalidBytes)
{
    std::wstring out;
    EXPECT_TRUE(TryFromUtf8Strict("caf\xC3\xA9", out));
    EXPECT_EQ(out, L"café");
    // E9 would need two more bytes after it.
    EXPECT_FALSE(TryFromUtf8Strict("caf\xE9", out));
    EXPECT_EQ(ToUtf8(L"café"), "caf\xC3\xA9");
}
