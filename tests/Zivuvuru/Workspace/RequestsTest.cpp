/*
 * Checks how the text of an open request is taken apart: a monitor number or caption in front of a
 * path, the folder and file halves of a path, the command line forms of the file manager, and the
 * filter for repeated requests. Most tests walk a table of inputs with expected results and name
 * the input in the failure message. The argument tests run on a real folder and file on disk,
 * because a comma can be part of an existing name or separate two arguments.
 */
#include <gtest/gtest.h>

#include "Platform/Runtime/FileNames.h"
#include "Zivuvuru/Workspace/Requests.h"
#include "tests/Support/TempDir.h"

TEST(MonitorText, SplitsAtTheFirstBarAfterADecimalPrefix)
{
    // Monitor 0 is a valid number, so -1 stands for no monitor; "0|" yields 0 with an empty rest.
    struct Case
    {
        const wchar_t *text;
        int monitor;
        const wchar_t *rest;
    } cases[] = {
        {L"1|C:\\Docs", 1, L"C:\\Docs"},
        {L"0|", 0, L""},
        {L"12|a|b", 12, L"a|b"},
        {L"|C:\\Docs", -1, L"|C:\\Docs"}, // a bar at the first position is no separator
        {L"C:\\Docs", -1, L"C:\\Docs"},
        {L"x1|C:\\Docs", -1, L"x1|C:\\Docs"}, // not a number: no monitor, text kept whole
        {L"Work|Space", -1, L"Work|Space"},
    };
    for (const auto &c : cases)
    {
        MonitorText mt = SplitMonitorText(c.text);
        EXPECT_EQ(mt.Monitor, c.monitor) << c.text;
        EXPECT_EQ(mt.Text, c.rest) << c.text;
    }
}

TEST(PairText, SplitsAtTheFirstDoubleBar)
{
    EXPECT_EQ(SplitPairText(L"123||C:\\a").First, L"123");
    EXPECT_EQ(SplitPairText(L"123||C:\\a").Path, L"C:\\a");
    // Later double bars stay in the path; without one, the whole text is the path and First is
    // empty.
    EXPECT_EQ(SplitPairText(L"Cap||C:\\a||b").Path, L"C:\\a||b");
    EXPECT_EQ(SplitPairText(L"C:\\a").First, L"");
    EXPECT_EQ(SplitPairText(L"C:\\a").Path, L"C:\\a");
}

TEST(PathParts, FolderAndFileNameParts)
{
    // A drive root keeps its backslash, since "C:" alone means the current folder of that drive.
    struct Case
    {
        const wchar_t *path, *folder, *file;
    } cases[] = {
        {L"C:\\Docs\\a.txt", L"C:\\Docs", L"a.txt"},
        {L"C:\\a.txt", L"C:\\", L"a.txt"},
        {L"\\\\srv\\share", L"\\\\srv", L"share"},
        {L"C:a.txt", L"C:", L"a.txt"},
        {L"a.txt", L"", L"a.txt"},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(FolderPartOf(c.path), c.folder) << c.path;
        EXPECT_EQ(Rtl::ExtractFileName(c.path), c.file) << c.path;
    }
}

class ShellRequests : public testing::Test
{
  protected:
    void SetUp() override
    {
        folder = dir.Path() + L"My Docs";
        CreateDirectoryW(folder.c_str(), nullptr);
        // The folder must exist before the file is written into it.
        file = folder + L"\\report, final.txt";
        TestSupport::WriteBytes(file, "x");
    }
    TestSupport::TempDir dir;
    std::wstring folder, file;
};

TEST_F(ShellRequests, ParsesTheFileManagersArgumentForms)
{
    // The strings are built at run time from the fixture's folder. The a.txt to select is never
    // created, so a request is valid without it.
    struct Case
    {
        std::wstring text, path, select;
        bool valid;
    } cases[] = {
        {folder, folder, L"", true},
        {L"/select," + file, folder, L"report, final.txt", true},
        {L"/select ," + file, folder, L"report, final.txt", true},
        {L"/n,/select,\"" + file + L"\"", folder, L"report, final.txt", true},
        {L"/root," + folder + L",select,a.txt", folder, L"a.txt", true},
        {L"/root ," + folder + L", select ,a.txt", folder, L"a.txt", true},
        {L"/root," + folder + L",  select  ,a.txt", folder, L"a.txt", true},
        {L"/e," + folder, folder, L"", true},
        {L"/e,\\\\server\\share\\x", L"\\\\server\\share\\x", L"", true},
        {L"/e,shell:Downloads", L"shell:Downloads", L"", true},
        {L"/e,nothing here", L"", L"", false},
    };
    for (const auto &c : cases)
    {
        ZivuvuruRequest r = ParseZivuvuruRequest(c.text);
        EXPECT_EQ(r.Valid, c.valid) << c.text;
        EXPECT_EQ(r.Path, c.path) << c.text;
        EXPECT_EQ(r.FileToSelect, c.select) << c.text;
    }
}

TEST_F(ShellRequests, ParsePathArgumentKeepsCommasOfExistingNames)
{
    std::wstring text = L"/select," + file + L",extra";
    // Position 9 is one-based: "/select," has 8 characters. The whole rest names an existing file,
    // so its comma stays.
    EXPECT_EQ(ParsePathArgument(L"/select," + file, 9), file);
    // With ",extra" the rest names no file, and the path ends at its first comma, inside the file
    // name.
    EXPECT_EQ(ParsePathArgument(text, 9), dir.Path() + L"My Docs\\report");
    EXPECT_EQ(ParsePathArgument(L"abc", 0), L"");
    // Position 4 lies past the three characters, as 0 lies before them; both give an empty text.
    EXPECT_EQ(ParsePathArgument(L"abc", 4), L"");
}

TEST(RequestRepeatFilter, DropsTheSameTextWithinOneSecondAlsoAcrossTheWrap)
{
    struct Step
    {
        const wchar_t *text;
        uint32_t now;
        bool repeat;
    } steps[] = {
        {L"C:\\a", 0xFFFFFE00u, false}, {L"C:\\a", 0xFFFFFF00u, true},
        {L"C:\\a", 0x000001E0u, true},  // 992 ms later, after the wrap
        {L"C:\\b", 0x000001E1u, false}, // a different text opens at once
        {L"C:\\b", 0x000005CAu, false}, // 1001 ms later
    };
    // One filter serves all steps, so their order matters. Unsigned subtraction bridges the wrap:
    // 0x1E0 - 0xFFFFFE00 = 0x3E0 = 992.
    RequestRepeatFilter filter;
    for (const auto &s : steps)
        EXPECT_EQ(filter.IsRepeat(s.text, s.now), s.repeat) << s.text << " " << s.now;
}
