#include <gtest/gtest.h>

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;

class CombinedCaptions : public testing::Test
{
  protected:
    void SetUp() override
    {
        FreeCombinedCaptions();
        ZivuvuruConfigurationFolder = dir.Path();
    }
    void TearDown() override
    {
        FreeCombinedCaptions();
        ZivuvuruConfigurationFolder.clear();
    }
    std::wstring File() const
    {
        return dir.File(L"combined.ini");
    }
    TestSupport::TempDir dir;
};

TEST_F(CombinedCaptions, SecondFolderWithTheSameNameCombinesAndSaves)
{
    EXPECT_EQ(GetCombinedCaption(L"Documents", L"C:\\Users\\Ann\\Documents", false), L"Documents");
    EXPECT_FALSE(FileExists(File()));

    EXPECT_EQ(GetCombinedCaption(L"Documents", L"D:\\Work\\Documents", false), L"Work\\Documents");
    ASSERT_TRUE(FileExists(File()));
    EXPECT_EQ(ReadBytes(File()), "\xEF\xBB\xBF[documents]\r\nc:\\users\\ann\\documents\r\nd:\\work\\documents\r\n\r\n"
                                 "[End]\r\nFinish=Success\r\n\r\n");

    // The first tab shows the combined form once its caption is asked for again.
    EXPECT_EQ(GetCombinedCaption(L"Documents", L"C:\\Users\\Ann\\Documents", false), L"Ann\\Documents");
    // A folder in a drive's root shows the drive.
    EXPECT_EQ(GetCombinedCaption(L"Documents", L"D:\\Documents\\", false), L"D:\\Documents");
}

TEST_F(CombinedCaptions, NetworkPathsAndBareNamesAreNeverRecorded)
{
    for (const wchar_t *path : {L"\\\\server\\share\\Documents", L"Documents", L"a\\Documents"})
        EXPECT_FALSE(AddCaption(L"Documents", path)) << path;
    EXPECT_FALSE(AddCaption(L"Documents", L"C:\\A\\Documents"));
    EXPECT_FALSE(AddCaption(L"Documents", L"\\\\server\\share2\\Documents"));
    EXPECT_FALSE(FileExists(File()));
}

TEST_F(CombinedCaptions, SameFolderAgainAddsAndSavesNothing)
{
    AddCaption(L"bin", L"C:\\A\\bin");
    EXPECT_TRUE(AddCaption(L"bin", L"C:\\B\\bin"));
    DeleteFileW(File().c_str());
    DeleteFileW((File() + L".prev").c_str());
    EXPECT_TRUE(AddCaption(L"BIN", L"c:\\b\\BIN"));
    EXPECT_FALSE(FileExists(File()));
}

TEST_F(CombinedCaptions, ReloadKnowsAmbiguousNamesOnlyFromTheFile)
{
    AddCaption(L"bin", L"C:\\A\\bin");
    AddCaption(L"bin", L"C:\\B\\bin");
    AddCaption(L"src", L"C:\\A\\src"); // seen once: not saved
    ReloadCombinedCaptions();
    EXPECT_EQ(GetCombinedCaption(L"bin", L"C:\\A\\bin", false), L"A\\bin");
    EXPECT_FALSE(AddCaption(L"src", L"C:\\A\\src")) << "a single-path name does not survive a reload";
}

TEST_F(CombinedCaptions, AFolderNamedEndIsAnOrdinaryNameNextToTheSignatureSection)
{
    TestSupport::WriteBytes(File(), "[End]\r\nc:\\a\\end\r\nc:\\b\\end\r\n\r\n"
                                    "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n");
    LoadCombinedCaptions();
    EXPECT_EQ(GetCombinedCaption(L"End", L"C:\\A\\End", false), L"A\\End");
    EXPECT_EQ(GetCombinedCaption(L"Finish", L"C:\\A\\Finish", false), L"Finish");
}
