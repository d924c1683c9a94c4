// End-to-end: a DDE client opens folders in the built QuorvelleZivuvuru.exe.
#include "tests/Support/DdeClient.h"
#include "tests/Zivuvuru/ProgramFixture.h"

namespace
{

using namespace TestProgram;

TEST_F(Program, ADdeClientOpensTwoFoldersAndIsAnsweredAtOnce)
{
    // "/startup" opens no window of its own: every tab comes from the client.
    HWND window = StartFirst(L"/startup");
    ASSERT_NE(window, nullptr);
    const DWORD pid = GetProcessId(first);
    std::wstring folder = dir.Path() + L"Dde Folder";
    CreateDirectoryW(folder.c_str(), nullptr);

    // The window is published before the data form starts the service: the client tries until it
    // connects, as a client starting with the program would.
    const std::wstring command = L"[Open(\"C:\\Windows\")][Open(\"" + folder + L"\")]";
    TestSupport::TDdeExecuteResult r;
    WaitUntil([&] { return (r = TestSupport::DdeExecuteNow(L"Quorvelle Zivuvuru", L"OpenFolder", command)).Connected; },
              15000);
    EXPECT_TRUE(r.Connected);
    EXPECT_TRUE(r.Acknowledged);
    // The folders open after the answer, so the client never waits for a listing.
    EXPECT_LT(r.Milliseconds, 1000u);

    std::vector<HWND> shown;
    std::vector<std::wstring> both = {L"c:\\windows", Lowered(folder)};
    std::sort(both.begin(), both.end());
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = ShownWorkspaceWindows(pid);
            return shown.size() == 1 && OpenFoldersOf(shown[0]) == both;
        },
        15000))
        << shown.size() << " workspace windows";
    if (shown.size() == 1)
    {
        EXPECT_EQ(FileListItemCounts(shown[0]).size(), 2u);
    }

    // The same folders again: their tabs come forward, nothing opens twice.
    r = TestSupport::DdeExecuteNow(L"Quorvelle Zivuvuru", L"OpenFolder",
                                   L"[Open(\"C:\\Windows\\\")]\r\n[Open(\"" + folder + L"\")]");
    EXPECT_TRUE(r.Acknowledged);
    Sleep(500);
    if (shown.size() == 1)
    {
        EXPECT_EQ(OpenFoldersOf(shown[0]), both);
    }

    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(
        Contains(log, L"OpenPathInWorkspace: " + folder + L" PARAMS: File= RegisterPending=1 Monitor=-1 Flash=0"))
        << log;
}

} // namespace
