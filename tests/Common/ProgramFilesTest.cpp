/*
 * Checks how a program file is restored from its update copy or backup, and how a single file is
 * deleted. The fixture redirects the program folder to a temporary one and captures the log. Each
 * case lays out a set of files, makes the call and compares the entire folder with what is
 * expected.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Common/ProgramFiles.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::FolderFiles;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

class ProgramFolderOfTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        ProgramFilesTesting::SetProgramFolder(dir.Path());
    }
    void TearDown() override
    {
        // An empty path returns to the real program folder; the temporary one vanishes with the
        // fixture.
        ProgramFilesTesting::SetProgramFolder({});
        log.Stop();
    }
    // Empties the folder before writing, so that files left by one case cannot influence the next.
    void Lay(const std::map<std::wstring, std::string> &files)
    {
        for (const auto &[name, bytes] : FolderFiles(dir.Path()))
            DeleteFileW(dir.File(name).c_str());
        for (const auto &[name, bytes] : files)
            WriteBytes(dir.File(name), bytes);
    }

    TestSupport::LogCapture log;
    TempDir dir;
};

} // namespace

TEST_F(ProgramFolderOfTest, CheckFileRestoresTheLibraryAndKeepsABackup)
{
    using Files = std::map<std::wstring, std::string>;
    struct Case
    {
        const char *what;
        Files before;
        // The full contents after the call, not just the changed files, so an extra or a lost file
        // fails the case too. The differing bytes "v0", "v1" and "v2" show which copy was the
        // source of each file.
        Files after;
        const wchar_t *logged; // nullptr: nothing
    } cases[] = {
        {"only the update copy: it is put in place and backed up",
         {{L"Folder.dll_new", "v2"}},
         {{L"Folder.dll", "v2"}, {L"Folder.dll_new", "v2"}, {L"Folder.dll_backup", "v2"}},
         nullptr},
        {"the update replaces an old backup",
         {{L"Folder.dll_new", "v2"}, {L"Folder.dll_backup", "v1"}},
         {{L"Folder.dll", "v2"}, {L"Folder.dll_new", "v2"}, {L"Folder.dll_backup", "v2"}},
         nullptr},
        {"only the backup: it is put back",
         {{L"Folder.dll_backup", "v1"}},
         {{L"Folder.dll", "v1"}, {L"Folder.dll_backup", "v1"}},
         nullptr},
        {"present without backup: a backup is made",
         {{L"Folder.dll", "v1"}},
         {{L"Folder.dll", "v1"}, {L"Folder.dll_backup", "v1"}},
         nullptr},
        {"present with an update copy: left alone",
         {{L"Folder.dll", "v1"}, {L"Folder.dll_new", "v2"}, {L"Folder.dll_backup", "v0"}},
         {{L"Folder.dll", "v1"}, {L"Folder.dll_new", "v2"}, {L"Folder.dll_backup", "v0"}},
         nullptr},
        {"nothing at all: logged", {}, {}, L"Not found"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Lay(c.before);
        CheckFile(L"Folder.dll");
        EXPECT_EQ(FolderFiles(dir.Path()), c.after);
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    // Checked once after the loop: none of the cases, not even the one with nothing to restore,
    // may log a failed operation.
    EXPECT_FALSE(log.Contains(L"fail"));
}

TEST_F(ProgramFolderOfTest, DeleteProgramFileRemovesOnlyThatFile)
{
    Lay({{L"Folder64.dll", "x"}, {L"Folder.dll", "y"}});
    DeleteProgramFile(L"Folder64.dll");
    // Deleting a file that is not there counts as done and must leave no line in the log.
    DeleteProgramFile(L"Missing.dll");
    EXPECT_EQ(FolderFiles(dir.Path()), (std::map<std::wstring, std::string>{{L"Folder.dll", "y"}}));
    EXPECT_FALSE(log.Contains(L"DeleteProgramFile"));
}
