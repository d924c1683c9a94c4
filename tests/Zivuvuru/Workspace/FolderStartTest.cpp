/*
 * Checks that the idle passes start the folder program once when Folder.dll lies in the program
 * folder, and not at all when it is absent, such a program already runs or shutdown has begun. The
 * fixture swaps in its own folders, starter and running query, so a start is merely recorded in
 * started, and Passes drives PreloadWorkspaces while moving the tick on.
 */
#include "tests/Zivuvuru/WorkspaceStoreFixture.h"

#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Folder/Model/Settings.h"
#include "Folder/Setup/CommonSetup.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "tests/Support/TempDir.h"

namespace
{

using namespace WorkspaceStoreTests;

// The main program's idle passes with its folder-menu set-up, in a program folder of the test.
class FolderStart : public IdlePassFixture
{
  protected:
    void SetUp() override
    {
        IdlePassFixture::SetUp();
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker([] { return nullptr; });
        FolderTesting::SetProgramFolder(programDir.Path());
        FolderTesting::SetFolderProgramStarter([this](const std::wstring &exe) {
            started.push_back(exe);
            return true;
        });
        // Reads the member at each call, so a test can change running between passes.
        FolderTesting::SetFolderProgramRunning([this] { return running; });
        savedFolder = FolderConfigurationFolder;
        FolderConfigurationFolder = programDir.Path() + L"config\\";
        SetFolderCommonBuild(&MainProgramFolderCommon());
    }
    // The starter and the running query capture this fixture, so they must be gone before it is
    // destroyed.
    void TearDown() override
    {
        FolderTesting::ResetFolderCommon();
        SetFolderCommonBuild(nullptr);
        FolderTesting::SetFolderProgramRunning(nullptr);
        FolderTesting::SetFolderProgramStarter(nullptr);
        FolderTesting::SetProgramFolder({});
        FolderConfigurationFolder = savedFolder;
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker(nullptr);
        IdlePassFixture::TearDown();
    }
    void Passes(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            PreloadWorkspaces();
            tick += 20000; // full passes too
        }
    }

    TestSupport::TempDir programDir;
    std::vector<std::wstring> started;
    bool running = false;
    std::wstring savedFolder;
};

} // namespace

TEST_F(FolderStart, TheFirstIdlePassStartsTheFolderProgramBesideTheHookLibraryOnce)
{
    struct Case
    {
        const char *what;
        bool library;
        bool running;
        size_t starts;
    } cases[] = {
        {"Folder.dll beside", true, false, 1},
        {"no Folder.dll", false, false, 0},
        {"a folder-menu program runs", true, true, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FolderTesting::ResetFolderCommon();
        started.clear();
        running = c.running;
        // Removes the previous row's library; in the first row there is no file and the failure is
        // ignored.
        DeleteFileW(programDir.File(L"Folder.dll").c_str());
        if (c.library)
            TestSupport::WriteBytes(programDir.File(L"Folder.dll"), "the hook library");
        Passes(1);
        EXPECT_EQ(started.size(), c.starts);
        // In the third row this turns running false with the library still present, yet five more
        // passes must start nothing: the first pass has settled the matter.
        running = !started.empty(); // the started one runs from now on
        Passes(5);
        EXPECT_EQ(started.size(), c.starts);
    }
}

TEST_F(FolderStart, NoIdlePassAfterShutdownBegan)
{
    TestSupport::WriteBytes(programDir.File(L"Folder.dll"), "the hook library");
    IsProgramTerminated = true;
    Passes(3);
    // The flag is global, so it is cleared before TearDown and later tests run.
    IsProgramTerminated = false;
    EXPECT_TRUE(started.empty());
}
