/*
 * Checks how a command line is split into a program path and its parameters, and how path texts
 * are tidied, expanded and judged. The fixture lays out a folder with two empty programs and
 * publishes it through an environment variable, so that the splitting tests have real files to
 * find. The remaining tests need no fixture and mostly run tables of input and expected text.
 * Paths are compared without regard to letter case where the file system may answer in other
 * capitals; parameters must match exactly.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include "Common/Paths.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/TempDir.h"

namespace
{

std::string U8(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

// A folder whose name holds a blank, with programs in it (empty files serve: only existence counts).
class CommandLineTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder has to exist before the files are written into it.
        CreateDirectoryW(programs.c_str(), nullptr);
        for (const wchar_t *name : {L"app.exe", L"dumprep.exe"})
            TestSupport::WriteBytes(programs + L"\\" + name, "");
        // The variable belongs to the whole process, so TearDown removes it again; otherwise later
        // tests would see a folder that is gone.
        SetEnvironmentVariableW(L"QZ_PROGRAMS", programs.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QZ_PROGRAMS", nullptr);
    }

    // Must stay the first member: the initialisers of programs and app build on it, and members
    // are initialised in order of declaration.
    TestSupport::TempDir dir;
    std::wstring programs = dir.File(L"Sub Dir");
    std::wstring app = programs + L"\\app.exe";
};

struct SplitCase
{
    std::wstring item;
    bool rawPath;
    bool useRunIn;
    std::wstring path; // "<app>" stands for the program in the fixture's folder
    std::wstring param;
};

} // namespace

TEST_F(CommandLineTest, ExtractPathParamSplitsProgramAndParameters)
{
    // Blanks around the parts are dropped: two blanks, the quoted program, two blanks and "-a /b "
    // give the program and "-a /b". Blanks inside the parameters stay, as in "--name=x,y z". The
    // name dumprep has no extension in the text, yet it resolves to dumprep.exe in the folder
    // passed as the working folder.
    const SplitCase cases[] = {
        // Unquoted path with blanks and switches: the whole text names no file.
        {app + L" -a -b", false, false, app, L"-a -b"},
        {app + L" -a -b", true, false, app, L"-a -b"},
        {app + L" --name=x,y z", true, false, app, L"--name=x,y z"},
        {L"  \"" + app + L"\"  -a /b ", false, false, app, L"-a /b"},
        {L"\"" + app + L"\"", false, false, app, L""},
        // Environment variables at the start are expanded before the ".exe " split.
        {L"%QZ_PROGRAMS%\\app.exe -x", false, false, app, L"-x"},
        // A bare name is found in the working folder only when asked.
        {L"app.exe /s", false, true, app, L"/s"},
        {L"dumprep 0 -k", false, true, programs + L"\\dumprep.exe", L"0 -k"},
        // Too short to be a command line: returned as given.
        {L" ab ", false, false, L"ab", L""},
    };
    for (const SplitCase &c : cases)
    {
        // Both outputs start with junk, so a call that leaves one untouched fails. The quoted
        // program without switches, for one, must set the parameters to empty.
        std::wstring path = L"junk", param = L"junk";
        XFile::ExtractPathParam(c.item, path, param, c.rawPath, programs, c.useRunIn);
        EXPECT_TRUE(Rtl::SameText(path, c.path)) << U8(c.item) << " -> " << U8(path);
        EXPECT_EQ(param, c.param) << U8(c.item);
    }
}

TEST_F(CommandLineTest, TestFileNameResolvesProgramsOrKeepsTheText)
{
    EXPECT_TRUE(Rtl::SameText(XFile::TestFileName(L"app.exe", programs, true), app));
    // With the last argument false the folder is not searched, although it is passed and holds the
    // file; the bare name comes back unchanged.
    EXPECT_EQ(XFile::TestFileName(L"app.exe", programs, false), L"app.exe");
    EXPECT_EQ(XFile::TestFileName(L"no such program.exe", L"", false), L"no such program.exe");

    // "regedit.exe" exactly means the Windows folder's; other capitals go through the search path.
    EXPECT_EQ(XFile::TestFileName(L"regedit.exe", L"", false), XFile::GetWindowsPath() + L"regedit.exe");
    // Which folder the search path yields depends on the machine, so the result is checked for
    // being a full path to an existing file, not for an exact text.
    std::wstring upper = XFile::TestFileName(L"REGEDIT.EXE", L"", false);
    EXPECT_TRUE(IsFullPath(upper)) << U8(upper);
    EXPECT_TRUE(TestSupport::FileExists(upper)) << U8(upper);

    // A bare name on the search path gets ".exe" and its folder; a parameter behind it is split off.
    std::wstring notepad = XFile::TestFileName(L"notepad", L"", false);
    EXPECT_TRUE(Rtl::EndsText(L"\\notepad.exe", notepad)) << U8(notepad);
    EXPECT_TRUE(TestSupport::FileExists(notepad));
    std::wstring path, param;
    // The text is cut at the first blank here: "notepad" is looked up, and "some file.txt" keeps
    // its own blank as one parameter text.
    XFile::ExtractPathParam(L"notepad some file.txt", path, param, false, L"", false);
    EXPECT_TRUE(Rtl::SameText(path, notepad)) << U8(path);
    EXPECT_EQ(param, L"some file.txt");

    // A whole command line may be passed; quotes, folder and the trailing "-x" all fall away.
    EXPECT_EQ(XFile::GetFileName(L"\"" + app + L"\" -x"), L"app.exe");
}

TEST_F(CommandLineTest, TestFileEdgeResults)
{
    std::wstring res = L"keep", param = L"junk";
    // Two characters are too few to name a program. The call fails and empties both outputs, so
    // neither "keep" nor "junk" survives.
    EXPECT_FALSE(XFile::TestFile(L"ab", res, param, L"", false));
    EXPECT_TRUE(res.empty());
    EXPECT_TRUE(param.empty());

    // An existing folder without extension is no program; the result text is left alone.
    res = L"keep";
    EXPECT_FALSE(XFile::TestFile(programs, res, param, L"", false));
    EXPECT_EQ(res, L"keep");

    res.clear();
    // A failed lookup can still fill the result: the missing file's name comes back without its
    // outer blanks. Callers must go by the return value, not by whether the text is empty.
    EXPECT_FALSE(XFile::TestFile(L"  " + dir.File(L"missing.exe") + L" ", res, param, L"", false));
    EXPECT_EQ(res, dir.File(L"missing.exe"));

    res.clear();
    // A relative path starting with system32 is resolved against the Windows system folder even
    // though no working folder is given.
    EXPECT_TRUE(XFile::TestFile(L"system32\\notepad.exe", res, param, L"", false));
    EXPECT_TRUE(Rtl::SameText(res, XFile::GetSystem32Path() + L"notepad.exe")) << U8(res);
}

TEST(PathsTest, CleanPath)
{
    // A pair of quotes is removed, and so is a lone closing quote, but a lone opening quote stays.
    // One trailing backslash is removed at most: "C:\a\\" becomes "C:\a\", and "C:\" becomes "C:".
    const struct
    {
        std::wstring in, out;
    } cases[] = {
        {L"", L""},
        {L"\"C:\\Some Folder\\\"", L"C:\\Some Folder"},
        {L"\"C:\\Some Folder", L"\"C:\\Some Folder"},
        {L"C:\\Some Folder\"", L"C:\\Some Folder"},
        {L"C:\\", L"C:"},
        {L"C:\\a\\\\", L"C:\\a\\"},
        {L"\\\\server\\share\\", L"\\\\server\\share"},
        {L"\"", L""},
        {L"\"\"", L""},
        {L"::{645FF040-5081-101B-9F08-00AA002F954E}", L"::{645FF040-5081-101B-9F08-00AA002F954E}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanPath(c.in), c.out) << U8(c.in);

    std::wstring computer = GetMyComputerName();
    ASSERT_FALSE(computer.empty());
    // The computer's name by itself stands for no folder and gives an empty text; with a drive
    // behind it the text is kept whole.
    EXPECT_EQ(CleanPath(computer), L"");
    EXPECT_EQ(CleanPath(computer + L"\\C:"), computer + L"\\C:");
}

TEST(PathsTest, WithTrailingBackslash)
{
    const struct
    {
        std::wstring in, out;
    } cases[] = {
        {L"", L""}, // an unknown folder stays unknown, never the root of the current drive
        {L"C:", L"C:\\"},
        {L"C:\\", L"C:\\"},
        {L"C:\\Some Folder", L"C:\\Some Folder\\"},
        {L"\\\\server\\share\\", L"\\\\server\\share\\"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XFile::WithTrailingBackslash(c.in), c.out) << U8(c.in);
}

TEST(PathsTest, NormalizeSlashesAndIsFullPath)
{
    // In these cases a slash among the first three characters turns every slash round: "ab/c/d"
    // has one at the third place and is converted, "abc/d" has its first at the fourth and stays.
    // That also keeps web addresses intact.
    const struct
    {
        std::wstring in, out;
    } slashes[] = {
        {L"c:/a/b", L"c:\\a\\b"},       {L"//server/share", L"\\\\server\\share"},
        {L"ab/c/d", L"ab\\c\\d"},       {L"abc/d", L"abc/d"},
        {L"http://x/y", L"http://x/y"},
    };
    for (const auto &c : slashes)
    {
        // The function changes its argument in place, so it works on a copy and the input is left
        // for the failure text.
        std::wstring s = c.in;
        NormalizeSlashes(s);
        EXPECT_EQ(s, c.out) << U8(c.in);
    }

    // A drive root alone does not count: "c:\" is refused and "c:\a" accepted. A leading variable
    // counts if its percent sign is closed, though the three characters of "%a%" are not enough.
    const struct
    {
        std::wstring in;
        bool full;
    } paths[] = {
        {L"c:\\a", true}, {L"c:\\", false},   {L"\\\\srv", true}, {L"%windir%", true},
        {L"%a%", false},  {L"%ab\\x", false}, {L"c:a\\b", false}, {L"folder\\x", false},
    };
    for (const auto &c : paths)
        EXPECT_EQ(IsFullPath(c.in), c.full) << U8(c.in);
}

TEST(PathsTest, CheckPathName)
{
    // The flag decides about the double quote alone. Each refused character becomes one
    // underscore, so the length of the name stays the same.
    EXPECT_EQ(XFile::CheckPathName(L"a\"b:c*d?e", true), L"a\"b_c_d_e");
    EXPECT_EQ(XFile::CheckPathName(L"a\"b:c*d?e", false), L"a_b_c_d_e");
    EXPECT_EQ(XFile::CheckPathName(L"<x>|y/z\\\x4E2D", true), L"_x__y_z_\x4E2D");
    EXPECT_TRUE(XFile::CheckPathChar(L'"'));
    EXPECT_FALSE(XFile::CheckPathChar(L':'));
    EXPECT_FALSE(XFile::CheckPathChar(L'\\'));
    // U+2215 is the division slash, which looks like a path separator but is a different
    // character; it is refused too.
    EXPECT_FALSE(XFile::CheckPathNameChar(L'\x2215', false));
}

TEST(PathsTest, ExpandAndLongPaths)
{
    SetEnvironmentVariableW(L"QZ_SHORT", L"value");
    EXPECT_EQ(XFile::ExpandPath(L"%QZ_SHORT%\\x"), L"value\\x");
    EXPECT_EQ(XFile::ExpandPath(L"plain"), L"plain");
    // An expansion longer than MAX_PATH leaves the text as it was.
    SetEnvironmentVariableW(L"QZ_SHORT", std::wstring(300, L'v').c_str());
    // The value has 300 characters, so the result would need 302, more than the 260 of MAX_PATH.
    EXPECT_EQ(XFile::ExpandPath(L"%QZ_SHORT%\\x"), L"%QZ_SHORT%\\x");
    SetEnvironmentVariableW(L"QZ_SHORT", nullptr);

    TestSupport::TempDir dir;
    std::wstring longName = dir.File(L"A Rather Long File Name.txt");
    TestSupport::WriteBytes(longName, "x");
    // Zero-filled, so that a failed call leaves an empty text, which holds no tilde and skips the
    // check below.
    wchar_t shortName[MAX_PATH] = {};
    GetShortPathNameW(longName.c_str(), shortName, MAX_PATH);
    // Volumes can have short names turned off; then the long name comes back and there is nothing
    // to convert.
    if (std::wstring(shortName).find(L'~') != std::wstring::npos)
    {
        EXPECT_TRUE(Rtl::SameText(XFile::GetLongPath(shortName), longName)) << U8(shortName);
    }
    // A path that does not exist cannot be looked up and is returned as given, tilde included.
    EXPECT_EQ(XFile::GetLongPath(dir.File(L"missing~1.txt")), dir.File(L"missing~1.txt"));

    EXPECT_FALSE(XFile::ShGetFolderPath(CSIDL_APPDATA).empty());
    std::wstring windows = XFile::GetWindowsPath();
    // The folder comes in lower case with a closing backslash, so file names can be appended
    // directly, as the next checks and other tests here do.
    EXPECT_EQ(windows, Rtl::LowerCase(windows));
    EXPECT_EQ(windows.back(), L'\\');
    EXPECT_EQ(XFile::GetSystemWow64Path(), windows + L"syswow64\\");
}
