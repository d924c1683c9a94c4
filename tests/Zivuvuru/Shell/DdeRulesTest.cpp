/*
 * The tests check the text rules of DDE commands on plain strings, without a window or a service.
 * SplitDdeCommand cuts a command into macros and counts those over the limit, and DdeOpenMacroPath
 * then takes the folder out of a single macro. The two depend on each other through blanks: what
 * the split leaves in front of a macro decides whether it still counts as an Open macro.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Zivuvuru/Shell/DdeRules.h"

namespace
{

struct SplitCase
{
    const wchar_t *Name;
    std::wstring Text;
    std::vector<std::wstring> Macros;
};

TEST(DdeRules, SplitsTheCommandTextIntoMacros)
{
    // A line is cut only where "]" is directly followed by "[", so even one blank between two
    // macros keeps them together as one. Trimming also removes control characters such as \x01.
    const SplitCase cases[] = {
        {L"one macro", L"[Open(\"C:\\Windows\")]", {L"[Open(\"C:\\Windows\")]"}},
        {L"two back to back",
         L"[Open(\"C:\\Windows\")][Open(\"C:\\Temp\")]",
         {L"[Open(\"C:\\Windows\")]", L"[Open(\"C:\\Temp\")]"}},
        // A lone macro keeps its blanks (and so is no Open macro); one followed by another is trimmed.
        {L"lone macro untrimmed", L"  [Open(\"C:\\A\")]", {L"  [Open(\"C:\\A\")]"}},
        {L"a blank between is no pair",
         L" [Open(\"C:\\A\")] [Open(\"C:\\B\")]",
         {L" [Open(\"C:\\A\")] [Open(\"C:\\B\")]"}},
        {L"first of a pair trimmed, the last kept as it came",
         L"\t\x01 [Open(\"C:\\A\")][Open(\"C:\\B\")] ",
         {L"[Open(\"C:\\A\")]", L"[Open(\"C:\\B\")] "}},
        {L"ends in ][", L"[Open(\"C:\\A\")][", {L"[Open(\"C:\\A\")]", L"["}},
        {L"three lines in order",
         L"[Open(\"C:\\A\")]\r\n[Open(\"C:\\B\")][Open(\"C:\\C\")]\n[Open(\"C:\\D\")]\r",
         {L"[Open(\"C:\\A\")]", L"[Open(\"C:\\B\")]", L"[Open(\"C:\\C\")]", L"[Open(\"C:\\D\")]"}},
        {L"empty lines carry nothing", L"\r\n\r\n[Open(\"C:\\A\")]\n\n", {L"[Open(\"C:\\A\")]"}},
        {L"no text", L"", {}},
    };
    for (const auto &c : cases)
    {
        TDdeMacros got = SplitDdeCommand(c.Text);
        EXPECT_EQ(got.Macros, c.Macros) << c.Name;
        EXPECT_EQ(got.Dropped, 0u) << c.Name;
    }
}

std::wstring Repeated(const std::wstring &macro, size_t times)
{
    std::wstring text;
    text.reserve(macro.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += macro;
    return text;
}

TEST(DdeRules, HandsOnAtMostTenMacrosAndCountsTheRest)
{
    struct CapCase
    {
        const wchar_t *Name;
        std::wstring Text;
        size_t Kept;
        size_t Dropped;
    };
    const std::wstring open = L"[Open(\"C:\\Windows\")]";
    // The limit holds for the whole command and not per line: four lines of one macro and a last
    // line of nine make 13, of which 10 are kept and 3 counted.
    const CapCase cases[] = {
        {L"ten", Repeated(open, 10), 10, 0},
        {L"eleven", Repeated(open, 11), 10, 1},
        {L"over lines", Repeated(open + L"\r\n", 4) + Repeated(open, 9), 10, 3},
    };
    for (const auto &c : cases)
    {
        TDdeMacros got = SplitDdeCommand(c.Text);
        EXPECT_EQ(got.Macros.size(), c.Kept) << c.Name;
        EXPECT_EQ(got.Dropped, c.Dropped) << c.Name;
        for (const auto &m : got.Macros)
            EXPECT_EQ(m, open) << c.Name;
    }
}

TEST(DdeRules, SplitsAOneMegabyteLine)
{
    // A quadratic split (deleting each macro from the front of the line) would copy the line once per
    // macro: about 50 000 times here.
    const std::wstring open = L"[Open(\"C:\\Windows\")]";
    // The macro has 20 characters, so 1 048 576 / 20 gives 52 428 copies. Ten are kept and 52 418
    // counted as dropped.
    const size_t times = (1u << 20) / open.size();
    TDdeMacros many = SplitDdeCommand(Repeated(open, times));
    // Stops the test here on a wrong size, because back() on an empty list is undefined.
    ASSERT_EQ(many.Macros.size(), DdeMacrosPerTransaction);
    EXPECT_EQ(many.Macros.back(), open);
    EXPECT_EQ(many.Dropped, times - DdeMacrosPerTransaction);

    // One macro a megabyte long stays one macro.
    std::wstring longPath = L"[Open(\"" + std::wstring(1u << 20, L'x') + L"\")]";
    TDdeMacros one = SplitDdeCommand(longPath);
    ASSERT_EQ(one.Macros.size(), 1u);
    EXPECT_EQ(one.Macros[0], longPath);
}

TEST(DdeRules, TakesThePathOfAnOpenMacro)
{
    struct PathCase
    {
        const wchar_t *Macro;
        // No value means that the text is no Open macro, while an empty string is an Open macro
        // with nothing between its quotes.
        std::optional<std::wstring> Path;
    };
    // The opening [Open(" must match exactly from the first character, so a leading blank, a small
    // "o" or a missing quote gives no path.
    const PathCase cases[] = {
        {L"[Open(\"C:\\Windows\")]", L"C:\\Windows"},
        {L"[Open(\"C:\\Temp\\\")]", L"C:\\Temp"}, // trailing backslash removed
        {L"[Open(\"C:\\Temp", L"C:\\Temp"},       // no closing quote: up to the end
        {L"[Open(\"\\\\server\\share\")]", L"\\\\server\\share"},
        {L"[Open(C:\\Windows)]", std::nullopt}, // no quote
        {L"  [Open(\"C:\\Windows\")]", std::nullopt},
        {L"[open(\"C:\\Windows\")]", std::nullopt},
        {L"[Close(\"C:\\Windows\")]", std::nullopt},
        {L"[Open(\"\")]", L""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DdeOpenMacroPath(c.Macro), c.Path) << c.Macro;
}

} // namespace
