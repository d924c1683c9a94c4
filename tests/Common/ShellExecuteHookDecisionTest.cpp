#include <gtest/gtest.h>

#include <map>

#include "ShellExecuteHook/HookDecision.h"

namespace
{

// A small file system: C:\Data is a folder with a.zip and a.txt, C:\Data\backup.zip is a folder.
HookPathKind Probe(const std::wstring &path)
{
    static const std::map<std::wstring, HookPathKind> entries = {
        {L"C:\\Data", HookPathKind::Directory},      {L"C:\\Data\\backup.zip", HookPathKind::Directory},
        {L"C:\\Data\\a.zip", HookPathKind::File},    {L"C:\\Data\\a.txt", HookPathKind::File},
        {L"C:\\Tools.exe", HookPathKind::Directory}, {L"\\\\server\\share", HookPathKind::Directory},
        {L"relative", HookPathKind::Directory},
    };
    const auto it = entries.find(path);
    return it == entries.end() ? HookPathKind::Missing : it->second;
}

struct DecisionCase
{
    const wchar_t *verb;
    const wchar_t *file;
    const wchar_t *parameters;
    const wchar_t *target;
};

class HookDecisionTable : public testing::TestWithParam<DecisionCase>
{
};

TEST_P(HookDecisionTable, TakesOnlyFolderOpenings)
{
    const DecisionCase &c = GetParam();
    EXPECT_EQ(HookTarget({c.verb, c.file, c.parameters}, Probe), std::wstring(c.target))
        << "verb '" << testing::PrintToString(std::wstring(c.verb)) << "' file "
        << testing::PrintToString(std::wstring(c.file)) << " parameters "
        << testing::PrintToString(std::wstring(c.parameters));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HookDecisionTable,
    testing::Values(
        // A folder opened with no verb, "open" or "explore" (any case) is taken; other verbs are not.
        DecisionCase{L"", L"C:\\Data", L"", L"C:\\Data"}, DecisionCase{L"open", L"C:\\Data", L"", L"C:\\Data"},
        DecisionCase{L"EXPLORE", L"C:\\Data", L"", L"C:\\Data"}, DecisionCase{L"properties", L"C:\\Data", L"", L""},
        DecisionCase{L"runas", L"C:\\Data", L"", L""},
        // Network folders count as paths; a name that looks like no path is left alone even when it exists.
        DecisionCase{L"open", L"\\\\server\\share", L"", L"\\\\server\\share"},
        DecisionCase{L"open", L"relative", L"", L""},
        // A missing folder is not taken; a directly opened zip or text file is not a directory.
        DecisionCase{L"open", L"C:\\Missing", L"", L""}, DecisionCase{L"open", L"C:\\Data\\a.zip", L"", L""},
        DecisionCase{L"open", L"C:\\Data\\a.txt", L"", L""},
        // A directory named like a zip file is a folder.
        DecisionCase{L"open", L"C:\\Data\\backup.zip", L"", L"C:\\Data\\backup.zip"},
        // The shell's file manager with a drive, network or shell path: the whole parameter text.
        DecisionCase{L"open", L"C:\\Windows\\explorer.exe", L"/e,C:\\Data", L"/e,C:\\Data"},
        DecisionCase{L"", L"EXPLORER", L"\\\\server\\share", L"\\\\server\\share"},
        DecisionCase{L"open", L"explorer.exe", L"Shell:Desktop", L"Shell:Desktop"},
        DecisionCase{L"open", L"explorer.exe", L"/select", L""},
        // Without parameters the file manager itself is an ".EXE" and stays with the shell.
        DecisionCase{L"open", L"C:\\Windows\\explorer.exe", L"", L""},
        // An existing zip file as parameter is taken, any other existing file is not.
        DecisionCase{L"open", L"explorer.exe", L"C:\\Data\\a.zip", L"C:\\Data\\a.zip"},
        DecisionCase{L"open", L"explorer.exe", L"C:\\Data\\a.txt", L""},
        // Any other name holding ".EXE" is left alone, even a directory so named.
        DecisionCase{L"open", L"C:\\Tools.exe", L"", L""}, DecisionCase{L"open", L"C:\\notepad.exe", L"C:\\Data", L""},
        // The file manager's name must match whole: another program with a path parameter is not taken.
        DecisionCase{L"open", L"C:\\myexplorer", L"C:\\Data", L""}));

} // namespace
