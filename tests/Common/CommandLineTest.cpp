/*
 * Checks the helpers that deal with the program's start arguments. GetCommandLineTail removes the
 * program's own path from a raw command line and trims and limits the rest. CopyToWideBuffer
 * stores text in a fixed buffer, and two predicates tell known switches from text that merely
 * looks like one.
 */
#include <gtest/gtest.h>

#include "Common/CommandLine.h"

// The program may appear as its full path or bare file name, quoted or not, in any case. Blanks
// around the remainder are trimmed, but a line whose program part is not recognised comes back
// untouched, trailing blank included.
TEST(GetCommandLineTail, TakesTheProgramPathOffInEachForm)
{
    const std::wstring program = L"C:\\Program Files\\App\\app.exe";
    struct Case
    {
        const wchar_t *commandLine;
        const wchar_t *tail;
    } cases[] = {
        {L"\"C:\\Program Files\\App\\app.exe\"  /w Work ", L"/w Work"},
        {L"\"c:\\program files\\APP\\App.exe\" C:\\Temp\\My Folder", L"C:\\Temp\\My Folder"},
        {L"app.exe C:\\Temp", L"C:\\Temp"},
        {L"\"app.exe\" /restart", L"/restart"},
        {L"C:\\Program Files\\App\\app.exe   -Embedding", L"-Embedding"},
        {L"\"C:\\Program Files\\App\\app.exe\"", L""},
        {L"app.exe", L""},
        // A short (8.3) path names the program in a form neither test knows: returned whole.
        {L"C:\\PROGRA~1\\App\\app.exe  /w Work ", L"C:\\PROGRA~1\\App\\app.exe  /w Work "},
        {L"\"C:\\PROGRA~1\\App\\app.exe\" /w Work", L"\"C:\\PROGRA~1\\App\\app.exe\" /w Work"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetCommandLineTail(c.commandLine, program), c.tail) << c.commandLine;
}

// The limit is applied before trimming: one blank and 999 letters make the 1000 characters, then
// the blank goes and 999 remain.
TEST(GetCommandLineTail, KeepsAtMost1000Characters)
{
    std::wstring arg(1500, L'a');
    std::wstring tail = GetCommandLineTail(L"app.exe " + arg, L"C:\\App\\app.exe");
    EXPECT_EQ(tail, std::wstring(999, L'a')); // the leading blank counts
}

// The size passed is the number of characters without the terminator, so the buffer must hold one
// more. With 5, "abcdefgh" is cut to "abcde" and the terminator lands at index 5.
TEST(CopyToWideBuffer, AlwaysLeavesATerminatorInsideTheBuffer)
{
    struct Case
    {
        const wchar_t *text;
        const wchar_t *stored;
    } cases[] = {{L"abc", L"abc"}, {L"", L""}, {L"abcde", L"abcde"}, {L"abcdefgh", L"abcde"}};
    for (const Case &c : cases)
    {
        wchar_t buffer[8];
        // The filler makes a write past index 5 visible in the last two characters.
        wmemset(buffer, L'#', 8);
        CopyToWideBuffer(c.text, buffer, 5); // the buffer's first 6 characters belong to the call
        EXPECT_STREQ(buffer, c.stored) << c.text;
        EXPECT_EQ(buffer[6], L'#') << c.text;
        EXPECT_EQ(buffer[7], L'#') << c.text;
    }
}

// IsStartSwitch compares the whole argument and its case, so "/W" and "/w name" fail.
// HasSwitchForm accepts them for their leading slash.
TEST(StartArguments, OnlyTheKnownSwitchWordsAreSwitches)
{
    const struct
    {
        const wchar_t *argument;
        bool isSwitch;
        bool switchForm;
    } cases[] = {
        {L"/w", true, true},
        {L"/afterinstall", true, true},
        {L"/startup", true, true},
        {L"/restart", true, true},
        {L"/W", false, true},
        {L"/foo", false, true},
        {L"/select,\"C:\\windows\\win.ini\"", false, true},
        {L"/w name", false, true},
        {L"C:\\Windows", false, false},
        {L"\\\\server\\share", false, false},
        {L"shell:Downloads", false, false},
        {L"", false, false},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(IsStartSwitch(c.argument), c.isSwitch) << testing::PrintToString(std::wstring(c.argument));
        EXPECT_EQ(HasSwitchForm(c.argument), c.switchForm) << testing::PrintToString(std::wstring(c.argument));
    }
}
