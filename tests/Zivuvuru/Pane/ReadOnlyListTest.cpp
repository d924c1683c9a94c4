/*
 * Checks how the workspace list deals with damaged files, first while workspace files are set
 * read-only and then once they are not. The fixture points the global configuration folder at a
 * temporary directory and resets the settings and the list, because all of these are process-wide.
 * The test writes three files with older copies beside them, reads them in read-only mode and
 * compares the folder with its earlier snapshot, then lifts the mode, resets the list and looks
 * for the repairs on disk.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "tests/Support/TempDir.h"

using TestSupport::FolderFiles;
using TestSupport::ReadBytes;
using TestSupport::WriteBytes;

namespace
{

const std::string kBom = "\xEF\xBB\xBF";
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

// An empty closing leaves out the signature section, which is how a file cut short is made. The
// name goes in byte for byte, so it may hold bytes that are not UTF-8.
std::string File(const std::string &name, const std::string &closing = kClosing)
{
    return kBom + "[Settings]\r\nName=" + name + "\r\n\r\n" + closing;
}

class ReadOnlyList : public testing::Test
{
  protected:
    void SetUp() override
    {
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = dir.Path();
        ZivuvuruCommonTesting::ResetSettings();
        WorkspaceListTesting::Reset();
    }
    void TearDown() override
    {
        // Cleared here and not in the test, so that a failed ASSERT cannot leave later tests in
        // read-only mode.
        SetWorkspaceFilesReadOnly(false);
        WorkspaceListTesting::Reset();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder;
    }
    std::vector<std::wstring> ListedNames()
    {
        std::vector<std::wstring> names;
        for (const auto &item : *GetWorkspaces())
            names.push_back(item->ID + L"=" + item->Name);
        return names;
    }

    TestSupport::TempDir dir;
    std::wstring savedFolder;
};

} // namespace

TEST_F(ReadOnlyList, DamagedFilesAreListedFromTheirCopiesAndNoFileChanges)
{
    // Cut in a crash, not UTF-8, and sound, each with an older copy.
    WriteBytes(WorkspaceFileName(L"001"), File("Cut", ""));
    WriteBytes(WorkspaceFileName(L"001") + L".prev", File("Old1"));
    // In UTF-8 the byte E9 starts a three-byte sequence, but a line break follows it here, so
    // decoding fails although the closing section is whole.
    WriteBytes(WorkspaceFileName(L"002"), File("caf\xE9"));
    WriteBytes(WorkspaceFileName(L"002") + L".prev", File("Old2"));
    WriteBytes(WorkspaceFileName(L"003"), File("Sound"));
    WriteBytes(WorkspaceFileName(L"003") + L".prev", File("Old3"));
    const auto before = FolderFiles(dir.Path());

    SetWorkspaceFilesReadOnly(true);
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"001=Old1", L"002=Old2", L"003=Sound"}));
    // The first snapshot comes from the parsed list, the second from the file read again.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        TWorkspaceSnapshot s;
        ASSERT_TRUE(ReadWorkspace(L"001", s));
        EXPECT_EQ(s.Name, L"Old1");
        ASSERT_TRUE(ReadWorkspace(L"002", s));
        EXPECT_EQ(s.Name, L"Old2");
    }
    EXPECT_EQ(FolderFiles(dir.Path()), before);

    // The main program, the files' owner, puts the copies in place.
    SetWorkspaceFilesReadOnly(false);
    // The list parsed in read-only mode is dropped, so the next listing has to load the files
    // under the new mode.
    WorkspaceListTesting::Reset();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"001=Old1", L"002=Old2", L"003=Sound"}));
    EXPECT_EQ(ReadBytes(WorkspaceFileName(L"001")), File("Old1"));
    EXPECT_EQ(ReadBytes(WorkspaceFileName(L"002") + L".bad"), File("caf\xE9"));
}
