// End-to-end: the built QuorvelleZivuvuru.exe started under Wine and spoken to as its peers do.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Common/WorkspaceMessages.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/StringList.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/TempDir.h"

namespace
{

using TestSupport::WaitUntil;

std::wstring ProgramPath()
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\'));     // ...\tests
    p.resize(p.find_last_of(L'\\') + 1); // the build tree
    return p + L"QuorvelleZivuvuru.exe";
}

HWND PublishedWindow()
{
    return ReadHandleMapping(ZivuvuruMappingName);
}

bool MappingExists()
{
    Rtl::UniqueHandle h(OpenFileMappingW(FILE_MAP_READ, FALSE, ZivuvuruMappingName));
    return h.Valid();
}

struct WorkspaceSearch
{
    DWORD ProcessId;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectShownWorkspace(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<WorkspaceSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t name[64];
    if (pid == s->ProcessId && IsWindowVisible(h) && GetClassNameW(h, name, 64) &&
        std::wstring(name) == L"TfrmWorkspace")
        s->Found.push_back(h);
    return TRUE;
}

// The shown top-level workspace windows of one process.
std::vector<HWND> ShownWorkspaceWindows(DWORD processId)
{
    WorkspaceSearch search{processId, {}};
    EnumWindows(CollectShownWorkspace, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

BOOL CALLBACK CollectFileListCount(HWND h, LPARAM l)
{
    wchar_t name[64];
    if (GetClassNameW(h, name, 64) && std::wstring(name) == L"SysListView32")
    {
        DWORD_PTR items = 0;
        SendMessageTimeoutW(h, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &items);
        reinterpret_cast<std::vector<int> *>(l)->push_back(static_cast<int>(items));
    }
    return TRUE;
}

// The item counts of the file lists inside a window, one per browsing pane.
std::vector<int> FileListItemCounts(HWND window)
{
    std::vector<int> counts;
    EnumChildWindows(window, CollectFileListCount, reinterpret_cast<LPARAM>(&counts));
    return counts;
}

std::wstring Lowered(std::wstring text)
{
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    while (text.size() > 3 && text.back() == L'\\')
        text.pop_back();
    return text;
}

// Asks a workspace window to publish the open folders, as a folder menu does, and reads the block
// by its name: the folders' paths, lowered and sorted.
std::vector<std::wstring> OpenFoldersOf(HWND workspace)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(workspace, WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0, SMTO_NORMAL, 5000, &answer))
        return {};
    Rtl::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, OpenFoldersMappingName));
    if (!mapping.Valid())
        return {};
    const void *view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(TOpenFoldersBlock));
    if (!view)
        return {};
    std::vector<std::wstring> paths;
    for (const TOpenFolder &folder :
         ReadOpenFolders(std::span<const std::byte>(static_cast<const std::byte *>(view), sizeof(TOpenFoldersBlock))))
        paths.push_back(Lowered(folder.Path));
    UnmapViewOfFile(view);
    std::sort(paths.begin(), paths.end());
    return paths;
}

class Program : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(MappingExists()) << "another instance is running";
        // The program keeps its data (logs, settings) in the folder the suite key names.
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VantrelTools\\Ombrelay", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &suite, nullptr);
        wchar_t old[1024];
        DWORD size = sizeof(old), type = 0;
        hadSaveDir =
            RegQueryValueExW(suite, L"SaveDir", nullptr, &type, reinterpret_cast<BYTE *>(old), &size) == ERROR_SUCCESS;
        if (hadSaveDir)
            oldSaveDir = old;
        SetSaveDir(dir.Path());
        RegisterZivuvuruMessage();
    }
    void TearDown() override
    {
        for (auto &p : processes)
            if (WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT)
                TerminateProcess(p.Get(), 1);
        if (hadSaveDir)
            SetSaveDir(oldSaveDir);
        else
            RegDeleteValueW(suite, L"SaveDir");
        RegCloseKey(suite);
    }
    void SetSaveDir(const std::wstring &v)
    {
        RegSetValueExW(suite, L"SaveDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(v.c_str()),
                       static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
    }

    HANDLE Start(const std::wstring &args)
    {
        std::wstring cmd = L"\"" + ProgramPath() + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << "cannot start " << std::string(cmd.begin(), cmd.end());
        CloseHandle(pi.hThread);
        processes.emplace_back(pi.hProcess);
        return pi.hProcess;
    }
    HWND StartFirst(const std::wstring &args = L"")
    {
        first = Start(args);
        HWND h = nullptr;
        WaitUntil([&] { return (h = PublishedWindow()) != nullptr; }, 15000);
        return h;
    }
    static bool Ended(HANDLE process, DWORD ms = 15000)
    {
        return WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    }
    // Ends the first instance the way the tab sets' Exit command does and returns its log.
    std::wstring ShutDownAndReadLog(HWND window)
    {
        PostMessageW(window, WM_DESTROY, 0, 0);
        EXPECT_TRUE(Ended(first)) << "the program did not end after WM_DESTROY";
        Rtl::StringList log;
        log.LoadFromFile(dir.Path() + L"Log\\zivuvuru.log");
        return log.Text();
    }
    ATOM SendText(HWND window, TPeerCommand code, const std::wstring &text)
    {
        ATOM a = GlobalAddAtomW(text.c_str());
        sentTexts[a] = text;
        DWORD_PTR answer;
        EXPECT_TRUE(SendMessageTimeoutW(window, WM_ZIVUVURU_FOLDER, code, a, SMTO_NORMAL, 5000, &answer));
        return a;
    }
    // The number of a deleted atom may name a new one soon (a window class or message the program
    // registers afterwards shares the table): gone is when it no longer names the text sent.
    bool AtomGone(ATOM a)
    {
        wchar_t buf[1024];
        UINT length = GlobalGetAtomNameW(a, buf, 1024);
        return length == 0 || std::wstring(buf, length) != sentTexts[a];
    }
    std::map<ATOM, std::wstring> sentTexts;

    TestSupport::TempDir dir;
    HKEY suite = nullptr;
    bool hadSaveDir = false;
    std::wstring oldSaveDir;
    std::vector<Rtl::UniqueHandle> processes;
    HANDLE first = nullptr;
};

bool Contains(const std::wstring &text, const std::wstring &part)
{
    return text.find(part) != std::wstring::npos;
}

constexpr CLSID ClsidHook = {0x81C01F94, 0x8569, 0x4923, {0x94, 0xA6, 0x5C, 0x5D, 0x12, 0x19, 0x57, 0x59}};

// The shell's side of an opening: the hook library built beside the program, loaded as the shell
// loads it, asked to open a folder. Wine never calls the hook itself.
HRESULT OpenThroughTheShellHook(const std::wstring &folder, SHELLEXECUTEINFOW &info)
{
    std::wstring library = ProgramPath();
    library.resize(library.find_last_of(L'\\') + 1);
    library += sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll";
    HMODULE module = LoadLibraryW(library.c_str());
    if (!module)
        return E_FAIL;
    HRESULT result = E_FAIL;
    auto getClassObject = reinterpret_cast<HRESULT(WINAPI *)(REFCLSID, REFIID, void **)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory *factory = nullptr;
    if (getClassObject && SUCCEEDED(getClassObject(ClsidHook, IID_IClassFactory, reinterpret_cast<void **>(&factory))))
    {
        IShellExecuteHookW *hook = nullptr;
        if (SUCCEEDED(factory->CreateInstance(nullptr, IID_IShellExecuteHookW, reinterpret_cast<void **>(&hook))))
        {
            info = {};
            info.cbSize = sizeof(info);
            info.lpVerb = L"open";
            info.lpFile = folder.c_str();
            info.nShow = SW_SHOWNORMAL;
            result = hook->Execute(&info);
            hook->Release();
        }
        factory->Release();
    }
    FreeLibrary(module);
    return result;
}

} // namespace

TEST_F(Program, FirstInstancePublishesItsWindowAndEndsCleanlyOnWmDestroy)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr) << "no message window published";

    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_FALSE(MappingExists()) << "the mapping must be released";
    EXPECT_TRUE(Contains(log, L"CreateNewTempWorkspace: ")) << "no argument: a new temporary workspace";
    EXPECT_TRUE(Contains(log, L"ShutDown message receive"));
    EXPECT_TRUE(TestSupport::FileExists(dir.Path() + L"Zivuvuru configuration\\settings.ini"));
    DWORD code = 99;
    GetExitCodeProcess(first, &code);
    EXPECT_EQ(code, 0u);
}

TEST_F(Program, SecondInstanceHandsItsRequestsOverAndEnds)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    std::wstring folder = dir.Path() + L"Some Folder";
    CreateDirectoryW(folder.c_str(), nullptr);

    EXPECT_TRUE(Ended(Start(L"\"" + folder + L"\"")));
    EXPECT_TRUE(Ended(Start(L"/w My Work")));
    EXPECT_TRUE(Ended(Start(L"/startup")));

    // Code 11 -> 5: the folder opens in a tab of the workspace window the start without a folder made;
    // /startup sends nothing, so that tab stays the only pane.
    std::vector<HWND> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = ShownWorkspaceWindows(GetProcessId(first));
            return shown.size() == 1 && OpenFoldersOf(shown[0]) == std::vector<std::wstring>{Lowered(folder)};
        },
        15000))
        << shown.size() << " workspace windows";
    if (shown.size() == 1)
    {
        EXPECT_EQ(FileListItemCounts(shown[0]).size(), 1u);
    }

    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(Contains(log, L"WM_ZIVUVURU_FOLDER_OPEN_WORKSPACE: My Work")) << "code 21 -> 7";
}

TEST_F(Program, PeersCommandsHaveTheirEffectsAndEveryAtomIsDeletedOnce)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    std::wstring folder = dir.Path() + L"Shell Folder";
    CreateDirectoryW(folder.c_str(), nullptr);

    std::vector<ATOM> atoms = {SendText(window, pcHookRequest, folder),
                               SendText(window, pcOpenPathRequest, L"0|" + folder + L"\\")};
    DWORD_PTR answer;
    SendMessageTimeoutW(window, WM_ZIVUVURU_FOLDER, pcReloadCombinedCaptions, 0, SMTO_NORMAL, 5000, &answer);
    SendMessageTimeoutW(window, WM_ZIVUVURU_FOLDER, pcFavoritesSaved, 0, SMTO_NORMAL, 5000, &answer);
    SendMessageTimeoutW(window, WM_ZIVUVURU_FOLDER, 77, 0, SMTO_NORMAL, 5000, &answer);
    atoms.push_back(SendText(window, pcRecentPinAdd, L"Cap||" + folder));

    EXPECT_TRUE(WaitUntil([&] {
        for (ATOM a : atoms)
            if (!AtomGone(a))
                return false;
        return true;
    }));
    // Code 10 -> 9 opened the folder in a tab; code 11 -> 5 for the same folder brought that tab
    // forward instead of opening it twice.
    std::vector<HWND> shown = ShownWorkspaceWindows(GetProcessId(first));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(OpenFoldersOf(shown[0]), std::vector<std::wstring>{Lowered(folder)});
    EXPECT_EQ(FileListItemCounts(shown[0]).size(), 1u);

    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(
        Contains(log, L"OpenPathInWorkspace: " + folder + L" PARAMS: File= RegisterPending=1 Monitor=-1 Flash=0"))
        << "code 10 -> 9: a shell request";
    EXPECT_TRUE(Contains(log, L"ReloadFavorites")) << "code 22 -> 2";
    EXPECT_TRUE(Contains(log, L"wParam unknown PARAMS: 77"));
    EXPECT_TRUE(Contains(log, L"Text=Cap||" + folder));
}

TEST_F(Program, RestartTakesTheMappingOver)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    HANDLE old = first;
    HANDLE restarted = Start(L"/restart");
    HWND second = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (second = PublishedWindow()) != nullptr && second != window; }, 15000));
    EXPECT_FALSE(Ended(restarted, 0)) << "/restart runs as first instance";

    PostMessageW(second, WM_DESTROY, 0, 0);
    EXPECT_TRUE(Ended(restarted));
    PostMessageW(window, WM_DESTROY, 0, 0);
    EXPECT_TRUE(Ended(old));
}

TEST_F(Program, WmCloseToTheHiddenMainFormEndsTheProgram)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    HWND form = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (form = FindWindowW(L"TQuorvelle_Zivuvuru_Main_Form", nullptr)) != nullptr; }));
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Ended(first));
    EXPECT_FALSE(MappingExists());
}

TEST_F(Program, SwitchesThatDoNotStartTheProgramEndAtOnce)
{
    for (const wchar_t *args : {L"-Embedding", L"/update", L"/uninstall"})
    {
        HANDLE p = Start(args);
        EXPECT_TRUE(Ended(p)) << args;
        EXPECT_FALSE(MappingExists()) << args;
    }
}

namespace
{
int strangerReceived = 0;
LRESULT CALLBACK StrangerProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ZIVUVURU_FOLDER && m)
        ++strangerReceived;
    return DefWindowProcW(h, m, w, l);
}

// Another program holds a handle mapping and names a window of this test process in it.
struct StrangerMapping
{
    explicit StrangerMapping(const wchar_t *name)
    {
        strangerReceived = 0;
        window = TestSupport::CreateMessageWindow(L"QzStranger", &StrangerProc);
        mapping.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name));
        view = static_cast<uint32_t *>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 4));
        *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    }
    ~StrangerMapping()
    {
        UnmapViewOfFile(view);
        DestroyWindow(window);
    }
    // Whatever was posted or sent to the stranger is counted now.
    void Pump() const
    {
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    HWND window = nullptr;
    Rtl::UniqueHandle mapping;
    uint32_t *view = nullptr;
};
} // namespace

TEST_F(Program, AStrangersWindowInTheMappingIsTakenOverNotSentTo)
{
    StrangerMapping stranger(ZivuvuruMappingName);
    std::wstring folder = dir.Path() + L"Stranger Folder";
    CreateDirectoryW(folder.c_str(), nullptr);

    first = Start(L"\"" + folder + L"\"");
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = PublishedWindow()) != stranger.window; }, 15000))
        << "the start must run as first instance and publish its own window";
    EXPECT_FALSE(Ended(first, 0));
    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(Contains(log, L"Foreign window in the mapping, taken over"));
    EXPECT_TRUE(Contains(log, L"OpenPathInWorkspace: " + folder)) << "its own request is served";

    // The stranger still holds the mapping, which now names a window that is gone: the next start
    // runs as well.
    first = Start(L"");
    EXPECT_TRUE(WaitUntil([&] { return (window = PublishedWindow()) != stranger.window && IsWindow(window); }, 15000));
    EXPECT_FALSE(Ended(first, 0));
    log = ShutDownAndReadLog(window);
    EXPECT_TRUE(Contains(log, L"Mapping taken over"));

    stranger.Pump();
    EXPECT_EQ(strangerReceived, 0);
}

TEST_F(Program, NothingGoesToAStrangerNamedInTheFolderProgramsMapping)
{
    // At shutdown code 1 goes to the folder-menu program; here its mapping names a window of another
    // program, which does not even read its messages while the test waits.
    StrangerMapping stranger(FolderMappingName);
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    ULONGLONG start = GetTickCount64();
    std::wstring log = ShutDownAndReadLog(window);
    // A send would have waited out its 5 s time-out on the stranger.
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_TRUE(Contains(log, L"GetFolderZivuvuruHandle MESS: Foreign window"));
    stranger.Pump();
    EXPECT_EQ(strangerReceived, 0);
}

// A user opens a folder with the program, a second instance and the shell hook each open another:
// every one lands in a tab of the one workspace window, which a folder menu can query.
TEST_F(Program, EveryFolderOpeningLandsInATabOfTheOneWorkspaceWindow)
{
    HWND window = StartFirst(L"\"C:\\windows\"");
    ASSERT_NE(window, nullptr);
    const DWORD pid = GetProcessId(first);
    std::vector<HWND> shown;
    ASSERT_TRUE(WaitUntil([&] { return !(shown = ShownWorkspaceWindows(pid)).empty(); }, 15000));
    HWND workspace = shown[0];
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::vector<int> counts = FileListItemCounts(workspace);
            return counts.size() == 1 && counts[0] > 0;
        },
        15000))
        << "the pane lists the folder's items";
    EXPECT_EQ(ShownWorkspaceWindows(pid), std::vector<HWND>{workspace});
    EXPECT_EQ(OpenFoldersOf(workspace), std::vector<std::wstring>{L"c:\\windows"});

    SendText(window, pcOpenPathRequest, L"0|C:\\windows\\system32");
    std::vector<std::wstring> twoFolders = {L"c:\\windows", L"c:\\windows\\system32"};
    EXPECT_TRUE(WaitUntil([&] { return OpenFoldersOf(workspace) == twoFolders; }, 15000)) << "code 11 adds a tab";
    EXPECT_EQ(FileListItemCounts(workspace).size(), 2u);

    SHELLEXECUTEINFOW info;
    EXPECT_EQ(OpenThroughTheShellHook(L"C:\\users", info), S_OK);
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(info.hInstApp), 32u);
    std::vector<std::wstring> threeFolders = {L"c:\\users", L"c:\\windows", L"c:\\windows\\system32"};
    EXPECT_TRUE(WaitUntil([&] { return OpenFoldersOf(workspace) == threeFolders; }, 15000))
        << "code 10 from the hook adds a tab";
    EXPECT_EQ(FileListItemCounts(workspace).size(), 3u);
    EXPECT_EQ(ShownWorkspaceWindows(pid), std::vector<HWND>{workspace}) << "tabs, not windows";

    ShutDownAndReadLog(window);
}
