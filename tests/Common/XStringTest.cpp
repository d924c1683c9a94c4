/*
 * Checks the text helpers against small sets of input and expected output: marker replacement,
 * subsequence matching, cutting, stored-text encoding and percent-encoding. The stored-text tests
 * work in place on one string: EncodeStoredText overwrites the text, and DecodeStoredText
 * overwrites it again with the original, or with an empty text when the value does not decode
 * under the given key.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/XString.h"

TEST(XString, MessagePrepareTurnsMarkersIntoLineBreaks)
{
    EXPECT_EQ(XString::MessagePrepare(L"One#10#13Two#10#13Three"), L"One\r\nTwo\r\nThree");
    EXPECT_EQ(XString::MessagePrepare(L"#10#13#10#13"), L"\r\n\r\n");
    EXPECT_EQ(XString::MessagePrepare(L"plain text"), L"plain text");
    // The marker is the whole sequence #10#13 in that order; reversed, it stays as plain text.
    EXPECT_EQ(XString::MessagePrepare(L"reversed#13#10"), L"reversed#13#10");
    EXPECT_EQ(XString::MessagePrepare(L""), L"");
}

TEST(FuzzyMatch, GreedySubsequenceWithMaskAndScore)
{
    struct Case
    {
        std::wstring text, pattern;
        bool matched;
        std::wstring mask;
        // In this table each score equals the sum of the one-based positions where a run of
        // matched characters starts. For ac in abcabc the runs start at 1 and 3, giving 4; for abc
        // in a_b_c they give 1 + 3 + 5 = 9.
        int score;
    } cases[] = {
        {L"abcabc", L"ac", true, L"101000", 4},  {L"abcabc", L"bc", true, L"011000", 2},
        {L"abcabc", L"abc", true, L"111000", 1}, {L"abcabc", L"cab", true, L"001110", 3},
        {L"same", L"same", true, L"1111", 1},    {L"a_b_c", L"abc", true, L"10101", 9},
        {L"abc", L"abd", false, L"", 0},         {L"", L"a", false, L"", 0},
        {L"abc", L"A", false, L"", 0}, // exact code units; callers lower-case first
    };
    for (const auto &c : cases)
    {
        // Both outputs start with values that no row expects, so a match that leaves either one
        // unset fails.
        std::wstring mask = L"stale";
        int score = -1;
        EXPECT_EQ(FuzzyMatch(c.text, c.pattern, mask, score), c.matched) << testing::PrintToString(c.text);
        if (c.matched)
        {
            EXPECT_EQ(mask, c.mask) << testing::PrintToString(c.text);
            EXPECT_EQ(score, c.score) << testing::PrintToString(c.text);
        }
    }
}

TEST(XString, CuttingRoutinesAnswerEveryCount)
{
    struct Case
    {
        std::wstring got, want;
    } cases[] = {
        {CopyFromIndex(L"abcdef", 2), L"cdef"},      {CopyFromIndex(L"abcdef", 6), L""},
        {CopyFromIndex(L"abcdef", 7), L""},          {CopyFromIndex(L"abcdef", 0), L"abcdef"},
        {CopyFromIndex(L"abcdef", -3), L"abcdef"},   {CopyFromIndex(L"", 2), L""},
        {CopyWithoutLast(L"abcdef", 2), L"abcd"},    {CopyWithoutLast(L"abcdef", 6), L""},
        {CopyWithoutLast(L"abcdef", 7), L""},        {CopyWithoutLast(L"abcdef", 0), L"abcdef"},
        {CopyWithoutLast(L"abcdef", -1), L"abcdef"}, {RemoveAmpersand(L"&Open && close"), L"Open && close"},
        {RemoveAmpersand(L"Sa&ve"), L"Save"},        {RemoveAmpersand(L"None"), L"None"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);

    // Positions count from 1, and 0 means no match. The answer refers to the whole text, not to
    // the start position: searching abcb from 3 gives 4. A start of 0 searches from the beginning.
    EXPECT_EQ(PosFrom(L"b", L"abcb", 1), 2);
    EXPECT_EQ(PosFrom(L"b", L"abcb", 3), 4);
    EXPECT_EQ(PosFrom(L"b", L"abcb", 5), 0);
    EXPECT_EQ(PosFrom(L"x", L"abcb", 1), 0);
    EXPECT_EQ(PosFrom(L"b", L"abcb", 0), 2);
    EXPECT_TRUE(IsFlagSet(0x80000001u, 0x80000000u));
    EXPECT_FALSE(IsFlagSet(0x0Fu, 0xF0u));
}

TEST(StoredText, RoundTripKeepsEveryCharacterAndHidesTheText)
{
    const std::wstring key = L"qzkeyx";
    // The second text holds a null character, so its length is given; a plain literal would end
    // there. The third ends in a lone surrogate, which has no valid UTF-8 form.
    const std::wstring texts[] = {
        L"secret",
        std::wstring(L"\x0001\x0002\x0000z", 4),
        L"\xFFFF\xFFFE\xD800",
        std::wstring(70000, L'p') + L"end",
    };
    for (const auto &original : texts)
    {
        std::wstring text = original;
        EncodeStoredText(text, key);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find(L"secret"), std::wstring::npos);
        for (wchar_t ch : text) // stored as plain text in a registry string
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F);
        DecodeStoredText(text, key);
        EXPECT_EQ(text, original);
    }

    std::wstring empty;
    EncodeStoredText(empty, key);
    EXPECT_EQ(empty, L"");
    DecodeStoredText(empty, key);
    EXPECT_EQ(empty, L"");
}

TEST(StoredText, ValuesThatDoNotDecodeGiveAnEmptyText)
{
    const std::wstring key = L"qzkeyx";
    std::wstring stored = L"password";
    EncodeStoredText(stored, key);

    std::wstring tampered = stored;
    const size_t middle = tampered.size() / 2;
    // Uses B where the middle is already A, so the text is sure to change.
    tampered[middle] = tampered[middle] == L'A' ? L'B' : L'A';

    std::wstring otherKey = stored;
    std::wstring scrambledInOldForm = L"\x1234\x5678";
    std::wstring garbage = L"not base64 at all!";
    std::wstring cases[] = {tampered, scrambledInOldForm, garbage};
    for (auto &value : cases)
    {
        DecodeStoredText(value, key);
        EXPECT_EQ(value, L"");
    }
    DecodeStoredText(otherKey, L"another");
    EXPECT_EQ(otherKey, L"");
}

TEST(UrlEncode, PercentEncodesUtf8Bytes)
{
    // The last row is a surrogate pair: D83D DE00 joins to U+1F600 and gives one group of four
    // bytes. Line breaks pass through unencoded.
    struct Case
    {
        std::wstring text, want;
    } cases[] = {
        {L"", L""},
        {L" ", L"%20"},
        {L"Az09-._~", L"Az09-._~"},
        {L"a+b=c&d", L"a%2Bb%3Dc%26d"},
        {L"line\r\nnext", L"line\r\nnext"},
        {L"\x00E9", L"%C3%A9"},
        {L"\x20AC", L"%E2%82%AC"},
        {L"\xD83D\xDE00", L"%F0%9F%98%80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UrlEncode(c.text), c.want);
}
