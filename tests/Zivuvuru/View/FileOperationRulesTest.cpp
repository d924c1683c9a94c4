#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <set>
#include <string>
#include <vector>

#include "Zivuvuru/View/FileOperationRules.h"

using namespace Ui;

namespace
{

// --- copies into their own folder

struct CopyNameCase
{
    const wchar_t *Name;
    bool IsFolder;
    std::set<std::wstring> Taken; // names already in the folder besides the original
    const wchar_t *Expected;
};

TEST(FileOperationRules, CopyNameInSameFolder)
{
    const CopyNameCase cases[] = {
        {L"a.txt", false, {}, L"a - Copy.txt"},
        {L"a.txt", false, {L"a - Copy.txt"}, L"a - Copy (2).txt"},
        {L"a.txt", false, {L"a - Copy.txt", L"a - Copy (2).txt", L"a - Copy (3).txt"}, L"a - Copy (4).txt"},
        // a gap is filled: the first free name wins
        {L"a.txt", false, {L"a - Copy.txt", L"a - Copy (3).txt"}, L"a - Copy (2).txt"},
        // a taken name of any kind counts, whatever its case
        {L"a.txt", false, {L"A - COPY.TXT"}, L"a - Copy (2).txt"},
        {L"README", false, {}, L"README - Copy"},
        {L"README", false, {L"README - Copy"}, L"README - Copy (2)"},
        {L"archive.tar.gz", false, {}, L"archive.tar - Copy.gz"},
        {L".profile", false, {}, L".profile - Copy"},
        {L"Photos", true, {}, L"Photos - Copy"},
        {L"v1.2", true, {L"v1.2 - Copy"}, L"v1.2 - Copy (2)"},
        {L"a - Copy.txt", false, {}, L"a - Copy - Copy.txt"},
    };
    for (const CopyNameCase &c : cases)
    {
        std::vector<std::wstring> asked;
        const auto exists = [&](const std::wstring &name) {
            asked.push_back(name);
            for (const std::wstring &t : c.Taken)
                if (CompareStringOrdinal(t.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL)
                    return true;
            return CompareStringOrdinal(c.Name, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
        };
        EXPECT_EQ(CopyNameInSameFolder(c.Name, c.IsFolder, exists), c.Expected) << c.Name;
        // the answer was checked as free
        ASSERT_FALSE(asked.empty()) << c.Name;
        EXPECT_EQ(asked.back(), c.Expected) << c.Name;
    }
}

// --- delete

struct DeleteCase
{
    Ui::TShiftState Shift;
    bool ForGood;
};

TEST(FileOperationRules, DeleteModeFromKeys)
{
    const DeleteCase cases[] = {
        {0, false},
        {ssShift, true},
        {ssShift | ssCtrl, false},
        {ssShift | ssAlt, false},
        {ssShift | ssCtrl | ssAlt, false},
        {ssCtrl, false},
        {ssAlt, false},
        // mouse buttons held with a drop are no keys
        {ssShift | ssLeft, true},
        {ssLeft, false},
    };
    for (const DeleteCase &c : cases)
    {
        EXPECT_EQ(DeletesForGood(c.Shift), c.ForGood) << c.Shift;
        // both engines follow the one rule
        EXPECT_EQ(EngineDeleteFlags(c.Shift), c.ForGood ? FOF_WANTNUKEWARNING : FOF_ALLOWUNDO) << c.Shift;
        EXPECT_EQ(FallbackDeleteFlags(c.Shift), c.ForGood ? 0u : FOF_ALLOWUNDO) << c.Shift;
    }
}

// --- copy and move

TEST(FileOperationRules, CopyMoveFlags)
{
    EXPECT_EQ(EngineCopyMoveFlags(false), FOF_ALLOWUNDO);
    EXPECT_EQ(EngineCopyMoveFlags(true), FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION);
    EXPECT_EQ(FallbackCopyMoveFlags(false), FOF_ALLOWUNDO | FOF_WANTMAPPINGHANDLE);
    EXPECT_EQ(FallbackCopyMoveFlags(true), FOF_ALLOWUNDO | FOF_WANTMAPPINGHANDLE | FOF_MULTIDESTFILES);
    // A move into its own folder names no targets of its own: the system leaves such a move alone.
    EXPECT_EQ(FallbackCopyMoveFlags(false, true), FOF_ALLOWUNDO | FOF_WANTMAPPINGHANDLE);
    EXPECT_EQ(FallbackCopyMoveFlags(true, true), FOF_ALLOWUNDO | FOF_WANTMAPPINGHANDLE);
    // a collision must ask: neither engine may skip the system's confirmation
    for (bool same : {false, true})
    {
        EXPECT_EQ(EngineCopyMoveFlags(same) & FOF_NOCONFIRMATION, 0u);
        EXPECT_EQ(FallbackCopyMoveFlags(same) & FOF_NOCONFIRMATION, 0u);
        EXPECT_EQ(FallbackCopyMoveFlags(same, true) & FOF_NOCONFIRMATION, 0u);
    }
}

// --- recent list

struct RecentCase
{
    std::vector<std::wstring> Paths;
    std::vector<std::wstring> Added;
};

TEST(FileOperationRules, RecentPathsToAdd)
{
    const RecentCase cases[] = {
        {{}, {}},
        {{L"C:\\data\\a.txt"}, {L"C:\\data\\a.txt"}},
        {{L"\"C:\\data\\a b\"", L"C:\\data\\sub\\"}, {L"C:\\data\\a b", L"C:\\data\\sub"}},
        {{L"C:\\1", L"C:\\2", L"C:\\3"}, {L"C:\\1", L"C:\\2", L"C:\\3"}},
        {{L"C:\\1", L"C:\\2", L"C:\\3", L"C:\\4"}, {}},
        {{L"C:\\1", L"C:\\2", L"C:\\3", L"C:\\4", L"C:\\5"}, {}},
    };
    for (const RecentCase &c : cases)
        EXPECT_EQ(RecentPathsToAdd(c.Paths), c.Added) << c.Paths.size();
}

} // namespace
