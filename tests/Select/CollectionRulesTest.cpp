// Which shortcut targets the program list takes as they are, without asking the file system.
#include <gtest/gtest.h>

#include "Platform/Runtime/Strings.h"
#include "Select/CollectionRules.h"

TEST(ProgramListRules, OnlyAPlainFullPathToAProgramIsTakenAsItIs)
{
    struct Case
    {
        const wchar_t *Target;
        bool Plain;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Tool\\tool.exe", true},
        {L"c:\\tools\\TOOL.EXE", true},
        {L"\\\\server\\share\\tool.exe", true},
        {L"C:\\Tools\\notes.txt", false},           // no program
        {L"C:\\Tools\\tool.exe ", false},           // trailing space: resolution trims
        {L"C:\\PROGRA~1\\Tool\\tool.exe", false},   // short name: resolution makes it long
        {L"%ProgramFiles%\\Tool\\tool.exe", false}, // variable
        {L"\"C:\\Tools\\tool.exe\"", false},        // quoted
        {L"C:\\a.exe b\\c.exe", false},             // could be a program and its parameters
        {L"tool.exe", false},                       // relative: searched for
        {L"system32\\notepad.exe", false},          // the system folder's
        {L"C:tool.exe", false},
        {L"\\\\?\\C:\\tool.exe", false},
        {L"\\\\.\\C:\\tool.exe", false},
        {L"C:\\Tools\\..\\tool.exe", false},
        {L"C:\\Tools\\.\\tool.exe", false},
        {L"C:\\Tools\\\\tool.exe", false},
        {L"", false},
        {L".exe", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TargetIsPlainProgram(c.Target), c.Plain) << Rtl::ToUtf8(c.Target);
}
