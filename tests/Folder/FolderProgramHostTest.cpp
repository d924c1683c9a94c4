// The folder-menu program's list host: its workspace entries come from the main program's files,
// read without writing, and a click asks the running main program (code 21) or starts it with "/w".
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/PeerMessages.h"
#include "Common/ProgramFolder.h"
#include "Folder/Ui/FolderProgramHost.h"
#include "Folder/ListHost.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/TempDir.h"

using TestSupport::FolderFiles;
using TestSupport::TempDir;
using TestSupport::WaitUntil;
using TestSupport::WriteBytes;

namespace
{

const std::string kBom = "\xEF\xBB\xBF";
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

// A workspace file as the main program writes it.
std::string WorkspaceFile(const std::string &settings, const std::string &closing = kClosing)
{
    return kBom + "[Settings]\r\n" + settings + "\r\n\r\n[LeftTop]\r\nCount=1\r\n\r\n" + closing;
}

// The main program's message window as the folder program sees it: published in a handle mapping of
// the test's own, in a process running the peer's program file. It takes the request as the main
// program does: reads and deletes the atom.
class MainProgramStandIn
{
  public:
    explicit MainProgramStandIn(const std::wstring &mapping)
    {
        window_ = TestSupport::CreateMessageWindow(L"QzFolderHostTestMain", &MainProgramStandIn::Proc);
        mapping_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, mapping.c_str()));
        auto *view = static_cast<uint32_t *>(MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, 4));
        *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window_));
        UnmapViewOfFile(view);
        Requests().clear();
    }
    ~MainProgramStandIn()
    {
        DestroyWindow(window_);
    }
    // Code and text of each request, in order.
    static std::vector<std::pair<WPARAM, std::wstring>> &Requests()
    {
        static std::vector<std::pair<WPARAM, std::wstring>> requests;
        return requests;
    }

  private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m != 0 && m == WM_ZIVUVURU_FOLDER)
        {
            std::wstring text;
            ReadAndDeleteAtom(l, text, L"test");
            Requests().push_back({w, text});
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }

    HWND window_ = nullptr;
    Rtl::UniqueHandle mapping_;
};

// What the folder program would have started.
struct TStart
{
    std::wstring File;
    std::wstring Parameters;
    std::wstring Folder;
};

class FolderProgramHost : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        savedConfigurationFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = config.Path();
        ProgramFilesTesting::SetProgramFolder(programFolder.Path());
        RegisterZivuvuruMessage();
        mapping = L"QzFolderHostTest" + std::to_wstring(GetCurrentProcessId());
        // The peer is this test process: its windows pass the check that they belong to the peer.
        SetPeerProgram(mapping, Rtl::ProgramFilePath());
        MessageWindowHandle = nullptr;
        FolderProgramHostTesting::SetStartMainProgram(
            [this](const std::wstring &file, const std::wstring &parameters, const std::wstring &folder) {
                starts.push_back({file, parameters, folder});
            });
        entryWindow = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 22, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(entryWindow);
        FolderProgramHostTesting::SetStartMainProgram(nullptr);
        SetPeerProgram(FolderMappingName, FolderProgramPath());
        ProgramFilesTesting::SetProgramFolder(L"");
        ZivuvuruConfigurationFolder = savedConfigurationFolder;
        log.Stop();
    }

    // A program file beside the folder program under the main program's name.
    void PutMainProgramBeside()
    {
        ASSERT_TRUE(
            CopyFileW(Rtl::ProgramFilePath().c_str(), programFolder.File(L"QuorvelleZivuvuru.exe").c_str(), FALSE));
    }
    std::vector<std::wstring> Listed(std::vector<int> *icons = nullptr)
    {
        std::vector<std::wstring> ids;
        for (const TWorkspaceEntry &w : FolderProgramListHost().Workspaces())
        {
            ids.push_back(w.ID + L"=" + w.Name + (w.Temporary ? L" (temporary)" : L""));
            if (icons)
                icons->push_back(w.IconIndex);
        }
        return ids;
    }

    TestSupport::LogCapture log;
    TempDir config;
    TempDir programFolder;
    std::wstring savedConfigurationFolder;
    std::wstring mapping;
    std::vector<TStart> starts;
    HWND entryWindow = nullptr;
};

TEST_F(FolderProgramHost, AnswersAsTheFolderProgramThatHasNoWindowsOfItsOwn)
{
    IFolderListHost &host = FolderProgramListHost();
    EXPECT_FALSE(host.ListsTakeDrops());
    EXPECT_TRUE(host.ListsHaveCommandEntries());
    EXPECT_FALSE(host.RecentListsFollowChanges());
    EXPECT_TRUE(host.RecentReadsOpenFoldersBlock());
    EXPECT_TRUE(host.MenuServesOtherPrograms());
    EXPECT_FALSE(host.ListsPreloadIconsAtStartup());
    EXPECT_TRUE(host.ShowItemsInBuildInFavorites());
    EXPECT_TRUE(host.CanRefreshNow(nullptr));
    std::wstring path = L"unchanged";
    EXPECT_EQ(host.DragSource(nullptr, path), TDragSourceKind::None);
    EXPECT_EQ(path, L"unchanged");
}

TEST_F(FolderProgramHost, AWorkspaceClickAsksTheRunningMainProgramOrStartsItAndLeavesNoAtom)
{
    PutMainProgramBeside();
    struct Case
    {
        const char *what;
        bool mainRuns;
        std::wstring name;
    } cases[] = {
        {"running", true, L"Name"},
        {"running, a name with \"|\"", true, L"A|B|C"},
        {"not running", false, L"Name"},
        {"not running, a name with \"|\" and spaces", false, L"My | Work"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        starts.clear();
        ResetFolderZivuvuruHandle();
        const std::wstring request = L"0|" + c.name;
        {
            std::unique_ptr<MainProgramStandIn> main;
            if (c.mainRuns)
                main = std::make_unique<MainProgramStandIn>(mapping);
            FolderProgramListHost().ShowWorkspaceFromEntry(c.name, entryWindow);
            if (c.mainRuns)
            {
                ASSERT_TRUE(WaitUntil([] { return !MainProgramStandIn::Requests().empty(); }));
                ASSERT_EQ(MainProgramStandIn::Requests().size(), 1u);
                EXPECT_EQ(MainProgramStandIn::Requests()[0].first, static_cast<WPARAM>(pcOpenWorkspaceRequest));
                EXPECT_EQ(MainProgramStandIn::Requests()[0].second, request);
                EXPECT_TRUE(starts.empty());
            }
            else
            {
                ASSERT_EQ(starts.size(), 1u);
                EXPECT_EQ(starts[0].File, programFolder.File(L"QuorvelleZivuvuru.exe"));
                // Unquoted: the main program takes the whole tail after "/w ".
                EXPECT_EQ(starts[0].Parameters, L"/w " + request);
                EXPECT_EQ(starts[0].Folder, programFolder.Path());
            }
        }
        EXPECT_EQ(GlobalFindAtomW(request.c_str()), 0);
    }
}

TEST_F(FolderProgramHost, WorkspacesAreListedOnlyBesideTheMainProgramAndReadAnewEachTime)
{
    WriteBytes(config.File(L"Workspace_010.ini"), WorkspaceFile("Name=Ten\r\nIconIndex=7"));
    WriteBytes(config.File(L"Workspace_001.ini"), WorkspaceFile("Name=One"));
    WriteBytes(config.File(L"Workspace_TMP5.ini"), WorkspaceFile("Name=Kept\r\nIconIndex=99"));
    EXPECT_TRUE(Listed().empty());

    PutMainProgramBeside();
    std::vector<int> icons;
    // By ID; nothing is taken for temporary here; an icon out of range is the first.
    EXPECT_EQ(Listed(&icons), (std::vector<std::wstring>{L"001=One", L"010=Ten", L"TMP5=Kept"}));
    EXPECT_EQ(icons, (std::vector<int>{1, 7, 1}));

    WriteBytes(config.File(L"Workspace_002.ini"), WorkspaceFile("Name=Two"));
    DeleteFileW(config.File(L"Workspace_010.ini").c_str());
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"001=One", L"002=Two", L"TMP5=Kept"}));
    EXPECT_FALSE(log.Contains(L"Temporary workspace"));

    // Before the main program made its configuration folder.
    ZivuvuruConfigurationFolder = config.File(L"missing\\");
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(log.Contains(L"GetWorkspaces PARAMS: Folder not found: " + ZivuvuruConfigurationFolder));
}

// The main program's own reading would put copies in place and move damaged files aside; this
// program reads the same files and leaves every byte and time as it was.
TEST_F(FolderProgramHost, TheWorkspaceFilesAreNeverWrittenOrMoved)
{
    PutMainProgramBeside();
    const std::string latin1 = kBom + "[Settings]\r\nName=caf\xE9\r\n\r\n" + kClosing;
    const std::map<std::wstring, std::string> files = {
        {L"Workspace_001.ini", WorkspaceFile("Name=Whole")},
        // No closing section: the copy is listed.
        {L"Workspace_002.ini", WorkspaceFile("Name=Cut", "")},
        {L"Workspace_002.ini.prev", WorkspaceFile("Name=Before the cut")},
        // Not UTF-8, no copy: not listed.
        {L"Workspace_003.ini", latin1},
        // Only the copies of an interrupted save: the newer one is listed.
        {L"Workspace_004.ini.temp", WorkspaceFile("Name=Interrupted")},
        {L"Workspace_004.ini.prev", WorkspaceFile("Name=Older")},
        // No closing section and no copy: not listed.
        {L"Workspace_005.ini", WorkspaceFile("Name=Lost tail", "")},
    };
    for (const auto &[name, bytes] : files)
        WriteBytes(config.File(name), bytes);
    // Old times, so that any write would show.
    FILETIME old{0x10000000, 0x01D00000};
    for (const auto &[name, bytes] : files)
    {
        Rtl::UniqueHandle h(
            CreateFileW(config.File(name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(SetFileTime(h.Get(), &old, &old, &old));
    }
    auto times = [&] {
        std::map<std::wstring, uint64_t> result;
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(config.File(L"*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return result;
        do
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                result[data.cFileName] =
                    (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        while (FindNextFileW(find, &data));
        FindClose(find);
        return result;
    };
    const auto bytesBefore = FolderFiles(config.Path());
    const auto timesBefore = times();

    for (int build = 0; build < 2; ++build)
        EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"001=Whole", L"002=Before the cut", L"004=Interrupted"}));

    EXPECT_EQ(FolderFiles(config.Path()), bytesBefore);
    EXPECT_EQ(times(), timesBefore);
    EXPECT_FALSE(log.Contains(L"Recovering"));
}

} // namespace

TEST_F(FolderProgramHost, AFolderChosenOverTheDesktopGoesToTheMainProgramOrToTheShell)
{
    std::vector<std::pair<std::wstring, std::wstring>> opened;
    FolderProgramHostTesting::SetShellOpen([&](const std::wstring &target, const std::wstring &parameters) {
        opened.push_back({target, parameters});
    });
    IFolderListHost &host = FolderProgramListHost();
    EXPECT_TRUE(host.MenuHasOptions());
    EXPECT_TRUE(host.GroupMenuFollowsMainMenu());
    {
        MainProgramStandIn main(mapping);
        ResetFolderZivuvuruHandle();
        host.OpenFromDesktop(L"C:\\Data", L"", false, entryWindow);
        host.OpenFromDesktop(L"C:\\Data", L"", true, entryWindow);
        ASSERT_TRUE(WaitUntil([] { return MainProgramStandIn::Requests().size() == 2; }));
        EXPECT_EQ(MainProgramStandIn::Requests()[0],
                  (std::pair<WPARAM, std::wstring>{pcOpenPathRequest, L"0|C:\\Data"}));
        EXPECT_EQ(MainProgramStandIn::Requests()[1],
                  (std::pair<WPARAM, std::wstring>{pcOpenNewTempRequest, L"0|C:\\Data"}));
        EXPECT_TRUE(opened.empty());
    }
    // Without the main program the shell opens the folder, with the entry's parameters.
    ResetFolderZivuvuruHandle();
    host.OpenFromDesktop(L"C:\\Data", L"/x", false, entryWindow);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<std::wstring, std::wstring>{L"C:\\Data", L"/x"}));
    FolderProgramHostTesting::SetShellOpen(nullptr);
}
