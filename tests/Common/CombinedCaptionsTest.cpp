/*
 * Checks a cache, shared by the whole process, that maps a folder name to the paths seen under it,
 * and the file combined.ini that stores it. A name seen in one folder keeps its plain caption;
 * from the second folder on, captions gain the parent folder or drive and the name is saved.
 * Saving goes through a temporary file named after the process ID and merges what another program
 * wrote. The fixture gives each test an empty cache and a folder of its own, so the tests can
 * compare the file byte for byte.
 */
#include <gtest/gtest.h>

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "Platform/Runtime/Handles.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;

// Cache, process ID and configuration folder are globals that outlive a test, so each test has to
// start from and leave behind a neutral state.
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
        // All three globals are reset: a leftover process ID would change the temporary names used
        // by the next test, and a leftover folder would point at this test's directory.
        FreeCombinedCaptions();
        CombinedCaptionsTesting::SetProcessId(0);
        ZivuvuruConfigurationFolder.clear();
    }
    std::wstring File() const
    {
        return dir.File(L"combined.ini");
    }
    TestSupport::TempDir dir;
};

// The first path under a name changes nothing visible. The second one triggers the save, which
// writes both paths, so the earlier one must have been remembered in the cache meanwhile.
TEST_F(CombinedCaptions, SecondFolderWithTheSameNameCombinesAndSaves)
{
    EXPECT_EQ(GetCombinedCaption(L"Documents", L"C:\\Users\\Ann\\Documents", false), L"Documents");
    EXPECT_FALSE(FileExists(File()));

    // The parent is put in front: D:\Work\Documents gives Work\Documents. The file holds the name
    // and paths in lower case, while the caption keeps the case of the request.
    EXPECT_EQ(GetCombinedCaption(L"Documents", L"D:\\Work\\Documents", false), L"Work\\Documents");
    ASSERT_TRUE(FileExists(File()));
    EXPECT_EQ(ReadBytes(File()), "\xEF\xBB\xBF[documents]\r\nc:\\users\\ann\\documents\r\nd:\\work\\documents\r\n\r\n"
                                 "[End]\r\nFinish=Success\r\n\r\n");

    // The first tab shows the combined form once its caption is asked for again.
    EXPECT_EQ(GetCombinedCaption(L"Documents", L"C:\\Users\\Ann\\Documents", false), L"Ann\\Documents");
    // A folder in a drive's root shows the drive.
    EXPECT_EQ(GetCombinedCaption(L"Documents", L"D:\\Documents\\", false), L"D:\\Documents");
}

// AddCaption answers whether the name now needs combined captions, so a path that is not recorded
// and a first recorded path both give false.
TEST_F(CombinedCaptions, NetworkPathsAndBareNamesAreNeverRecorded)
{
    for (const wchar_t *path : {L"\\\\server\\share\\Documents", L"Documents", L"a\\Documents"})
        EXPECT_FALSE(AddCaption(L"Documents", path)) << path;
    // This is the first path that counts. Had one of the three above been recorded, it would be
    // the second and the answer would be true.
    EXPECT_FALSE(AddCaption(L"Documents", L"C:\\A\\Documents"));
    // With one local path already known, a recorded network path would make two and turn the
    // answer to true.
    EXPECT_FALSE(AddCaption(L"Documents", L"\\\\server\\share2\\Documents"));
    EXPECT_FALSE(FileExists(File()));
}

TEST_F(CombinedCaptions, SameFolderAgainAddsAndSavesNothing)
{
    // One path under "bin" is not enough to save; the next call makes it two and creates the file
    // that is deleted below.
    AddCaption(L"bin", L"C:\\A\\bin");
    EXPECT_TRUE(AddCaption(L"bin", L"C:\\B\\bin"));
    // With the file and its ".prev" copy both gone, a file found under the name afterwards could
    // only come from a new save.
    DeleteFileW(File().c_str());
    DeleteFileW((File() + L".prev").c_str());
    // True here means that the name is combined, not that something was added: c:\b\BIN equals
    // C:\B\bin when case is ignored.
    EXPECT_TRUE(AddCaption(L"BIN", L"c:\\b\\BIN"));
    EXPECT_FALSE(FileExists(File()));
}

// A reload merges the file into the cache instead of replacing it. "bin" is missing from the file
// and stays combined, and "src" joins one path of the cache with two of the file.
TEST_F(CombinedCaptions, ReloadKeepsWhatTheCacheKnowsAndAddsThePeersNames)
{
    AddCaption(L"bin", L"C:\\A\\bin");
    AddCaption(L"bin", L"C:\\B\\bin");
    AddCaption(L"src", L"C:\\A\\src"); // seen once: not saved
    // The peer's save, from a cache that never saw "bin".
    TestSupport::WriteBytes(File(), "\xEF\xBB\xBF[docs]\r\nc:\\a\\docs\r\nC:\\B\\Docs\r\n\r\n"
                                    "[src]\r\nc:\\b\\src\r\nc:\\c\\src\r\n\r\n[End]\r\nFinish=Success\r\n\r\n");
    ReloadCombinedCaptions();
    EXPECT_EQ(GetCombinedCaption(L"bin", L"C:\\A\\bin", false), L"A\\bin");
    EXPECT_EQ(GetCombinedCaption(L"src", L"C:\\A\\src", false), L"A\\src");
    // The file spells this path C:\B\Docs; the request in lower case still matches it.
    EXPECT_EQ(GetCombinedCaption(L"docs", L"c:\\b\\docs", false), L"b\\docs") << "the file's paths are lower-cased";
}

// A save has to take in the file's present content first, or it would drop c:\p\bin and the whole
// "src" section, which this program's cache has not seen.
TEST_F(CombinedCaptions, TwoProgramsSavingInTurnKeepEachOthersNames)
{
    AddCaption(L"bin", L"C:\\A\\bin");
    AddCaption(L"bin", L"C:\\B\\bin");
    // The peer, which knew "bin" from the file, saved a path of its own and a new name.
    TestSupport::WriteBytes(File(), "\xEF\xBB\xBF[bin]\r\nc:\\a\\bin\r\nc:\\b\\bin\r\nc:\\p\\bin\r\n\r\n"
                                    "[src]\r\nc:\\p\\src\r\nc:\\q\\src\r\n\r\n[End]\r\nFinish=Success\r\n\r\n");
    AddCaption(L"bin", L"C:\\Local\\bin");
    // Paths come out sorted, not in order of arrival: c:\local\bin was added last but stands
    // before c:\p\bin.
    EXPECT_EQ(ReadBytes(File()), "\xEF\xBB\xBF[bin]\r\nc:\\a\\bin\r\nc:\\b\\bin\r\nc:\\local\\bin\r\nc:\\p\\bin\r\n\r\n"
                                 "[src]\r\nc:\\p\\src\r\nc:\\q\\src\r\n\r\n[End]\r\nFinish=Success\r\n\r\n");
}

// A failed save must cost no data: the path stays in the cache, survives a reload of a file that
// lacks it, and goes out with the next save.
TEST_F(CombinedCaptions, UnsavedAdditionsSurviveThePeersReloadAndAreSavedNext)
{
    CombinedCaptionsTesting::SetProcessId(111);
    AddCaption(L"bin", L"C:\\A\\bin");
    {
        // The peer holds the file while this program adds a path: the save waits for a later one.
        TestSupport::WriteBytes(File(), "\xEF\xBB\xBF[src]\r\nc:\\p\\src\r\nc:\\q\\src\r\n\r\n"
                                        "[End]\r\nFinish=Success\r\n\r\n");
        // Share mode 0 refuses every other open of the file until the handle closes at the end of
        // the block.
        Rtl::UniqueHandle held(
            CreateFileW(File().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        // The answer comes from the cache, so it is true although the file could not be replaced.
        EXPECT_TRUE(AddCaption(L"bin", L"C:\\B\\bin"));
    }
    // The failed save must not leave its temporary file behind.
    EXPECT_FALSE(FileExists(File() + L".111.temp"));
    ReloadCombinedCaptions(); // the peer's code 13 after its save
    EXPECT_EQ(GetCombinedCaption(L"src", L"C:\\P\\src", false), L"P\\src");
    EXPECT_EQ(GetCombinedCaption(L"bin", L"C:\\B\\bin", false), L"B\\bin");
    SaveCombinedCaptions(true);
    EXPECT_EQ(ReadBytes(File()), "\xEF\xBB\xBF[bin]\r\nc:\\a\\bin\r\nc:\\b\\bin\r\n\r\n"
                                 "[src]\r\nc:\\p\\src\r\nc:\\q\\src\r\n\r\n[End]\r\nFinish=Success\r\n\r\n");
}

// The process ID in the temporary name keeps two programs from writing or moving in each other's
// half of a save.
TEST_F(CombinedCaptions, EachProcessSavesThroughATemporaryFileOfItsOwn)
{
    // The peer's save, stopped after its temporary file was written whole.
    const std::string peers = "\xEF\xBB\xBF[old]\r\nc:\\a\\old\r\nc:\\b\\old\r\n\r\n[End]\r\nFinish=Success\r\n\r\n";
    TestSupport::WriteBytes(File() + L".222.temp", peers);
    CombinedCaptionsTesting::SetProcessId(111);
    AddCaption(L"bin", L"C:\\A\\bin");
    AddCaption(L"bin", L"C:\\B\\bin");
    const std::string saved = ReadBytes(File());
    EXPECT_EQ(saved, "\xEF\xBB\xBF[bin]\r\nc:\\a\\bin\r\nc:\\b\\bin\r\n\r\n[End]\r\nFinish=Success\r\n\r\n");
    // The peer's file is complete and could pass for a finished save, yet this process neither
    // moves it in nor changes it.
    EXPECT_EQ(ReadBytes(File() + L".222.temp"), peers);
    EXPECT_FALSE(FileExists(File() + L".111.temp"));
    EXPECT_FALSE(FileExists(File() + L".temp"));

    // While this process's own temporary name cannot be written nothing is moved in; another
    // process ID saves.
    {
        // CREATE_ALWAYS with share mode 0 occupies the exact name that process 111 would write to.
        Rtl::UniqueHandle held(CreateFileW((File() + L".111.temp").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(held);
        AddCaption(L"bin", L"C:\\C\\bin");
        EXPECT_EQ(ReadBytes(File()), saved);
    }
    // The new ID leads to a free temporary name. The path c:\c\bin, added while saving was
    // blocked, is still in the cache and is written now.
    CombinedCaptionsTesting::SetProcessId(333);
    SaveCombinedCaptions(false);
    EXPECT_EQ(ReadBytes(File()), "\xEF\xBB\xBF[bin]\r\nc:\\a\\bin\r\nc:\\b\\bin\r\nc:\\c\\bin\r\n\r\n"
                                 "[End]\r\nFinish=Success\r\n\r\n");
    EXPECT_FALSE(FileExists(File() + L".333.temp"));
}

// Both [End] and [IntegrityCheckingSignature] can close a file. When the latter is present, [End]
// is read as a folder name with two paths.
TEST_F(CombinedCaptions, AFolderNamedEndIsAnOrdinaryNameNextToTheSignatureSection)
{
    TestSupport::WriteBytes(File(), "[End]\r\nc:\\a\\end\r\nc:\\b\\end\r\n\r\n"
                                    "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n");
    LoadCombinedCaptions();
    EXPECT_EQ(GetCombinedCaption(L"End", L"C:\\A\\End", false), L"A\\End");
    // The line Finish=Success belongs to the closing section and must not turn "Finish" into a
    // recorded name.
    EXPECT_EQ(GetCombinedCaption(L"Finish", L"C:\\A\\Finish", false), L"Finish");
}
