/*
 * Runs tables of paths through the file name helpers, one row per path, and compares each answer
 * with its column. The helpers are given plain text, so the hosts, drives and folders named here
 * need not exist. The tables fix the edge cases: empty text, bare drives, device prefixes and
 * repeated backslashes.
 */
#include <gtest/gtest.h>

#include "Platform/Runtime/FileNames.h"

using namespace Rtl;

TEST(FileNames, PathFormsFromTheTextAlone)
{
    struct Case
    {
        const wchar_t *path;
        // A drive letter alone does not make a drive path: "C:Data" is relative to the current
        // folder of drive C, so only driveLetter holds for it. "C:" with nothing after it counts
        // as both drive path and root.
        bool unc, doubleBackslash, driveLetter, drivePath, driveRoot;
    };
    // A UNC path needs a host name after the two backslashes. "\\\\?\\", "\\\\.\\" and a third
    // backslash begin the same way but name no host, so they only count as double backslash paths.
    const Case cases[] = {
        // path                     unc    \\     X:     drive  root
        {L"\\\\", false, true, false, false, false},
        {L"\\\\host", true, true, false, false, false},
        {L"\\\\host\\share", true, true, false, false, false},
        {L"\\\\host\\share\\dir\\", true, true, false, false, false},
        {L"\\\\?\\C:\\x", false, true, false, false, false},
        {L"\\\\?\\UNC\\h\\s", false, true, false, false, false},
        {L"\\\\.\\pipe\\x", false, true, false, false, false},
        {L"\\\\\\x", false, true, false, false, false},
        {L"\\x", false, false, false, false, false},
        {L"C:", false, false, true, true, true},
        {L"C:\\", false, false, true, true, true},
        {L"c:\\Data", false, false, true, true, false},
        {L"C:Data", false, false, true, false, false},
        {L"1:\\x", false, false, false, false, false},
        {L"::{20D04FE0}", false, false, false, false, false},
        {L"x", false, false, false, false, false},
        {L"", false, false, false, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(IsUncPath(c.path), c.unc);
        EXPECT_EQ(IsDoubleBackslashPath(c.path), c.doubleBackslash);
        EXPECT_EQ(HasDriveLetter(c.path), c.driveLetter);
        EXPECT_EQ(IsDrivePath(c.path), c.drivePath);
        EXPECT_EQ(IsDriveRoot(c.path), c.driveRoot);
    }
}

TEST(FileNames, TrailingBackslashesAddedOnceAndRemovedAll)
{
    struct Case
    {
        const wchar_t *path, *with, *without;
    };
    // Empty text stays empty, since a lone backslash would mean the root of the current drive. Two
    // backslashes at the end are kept when adding, but removing strips them all, so "C:\\" becomes
    // "C:" and "\\\\" becomes empty.
    const Case cases[] = {
        {L"", L"", L""},
        {L"C:", L"C:\\", L"C:"},
        {L"C:\\", L"C:\\", L"C:"},
        {L"C:\\Data", L"C:\\Data\\", L"C:\\Data"},
        {L"C:\\Data\\\\", L"C:\\Data\\\\", L"C:\\Data"},
        {L"\\\\host\\share\\", L"\\\\host\\share\\", L"\\\\host\\share"},
        {L"\\\\", L"\\\\", L""},
        {L"name", L"name\\", L"name"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(WithTrailingBackslash(c.path), c.with);
        EXPECT_EQ(WithoutTrailingBackslashes(c.path), c.without);
    }
}

TEST(FileNames, PartsSplitAtTheLastBackslashOrColon)
{
    struct Case
    {
        const wchar_t *path, *name, *folder, *ext;
    };
    // Folder and name joined give the path back in each row, as the separator stays with the
    // folder. The extension starts at the last dot of the name: "report.old.txt" gives ".txt", the
    // dot in "Data.d" does not count, and ".profile" is all extension.
    const Case cases[] = {
        {L"C:\\Data\\report.old.txt", L"report.old.txt", L"C:\\Data\\", L".txt"},
        {L"C:report.txt", L"report.txt", L"C:", L".txt"},
        {L"C:\\Data.d\\readme", L"readme", L"C:\\Data.d\\", L""},
        {L"\\\\host\\share", L"share", L"\\\\host\\", L""},
        {L"\\\\host\\share\\", L"", L"\\\\host\\share\\", L""},
        {L"name", L"name", L"", L""},
        {L".profile", L".profile", L"", L".profile"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
}
