// End-to-end: the built QuorvelleZivuvuru.exe started under Wine and spoken to as its peers do.
#include "tests/Zivuvuru/ProgramFixture.h"
#include "tests/Service/InternetTestSupport.h"

#include <algorithm>

namespace
{

using namespace TestProgram;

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

// The start without a folder lists the computer folder in its tab; the (empty) folder sent later lists
// in a tab of its own beside it, and nothing else lists anything.
bool ListsTheComputerAndTheEmptyFolder(HWND workspace)
{
    std::vector<int> counts = FileListItemCounts(workspace);
    std::sort(counts.begin(), counts.end());
    return counts.size() == 2 && counts[0] == 0 && counts[1] > 0;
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
    // /startup sends nothing, so no other pane comes.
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
        EXPECT_TRUE(WaitUntil([&] { return ListsTheComputerAndTheEmptyFolder(shown[0]); }, 15000));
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
    EXPECT_TRUE(WaitUntil([&] { return ListsTheComputerAndTheEmptyFolder(shown[0]); }, 15000));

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
    // "-Embedding" serves COM until it is idle: AutoplayProgramTest.cpp.
    // From a copy: the maintenance runs replace and delete the libraries beside the program file.
    const std::wstring copy = dir.File(L"QuorvelleZivuvuru.exe");
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), copy.c_str(), FALSE));
    // The runs write the install state; the prefix gets it back as it was.
    TestSupport::InstallKeyBackup installKey;
    for (const wchar_t *args : {L"/update", L"/uninstall"})
    {
        std::wstring cmd = L"\"" + copy + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        CloseHandle(pi.hThread);
        processes.emplace_back(pi.hProcess);
        HANDLE p = pi.hProcess;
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

// With the hook library beside it the main program starts the folder-menu program at its first idle
// pass, and only once however many passes follow or when one runs already; its end ends it.
TEST_F(Program, TheFolderMenuProgramStartsOnceBesideItAndEndsWithIt)
{
    for (bool alreadyRunning : {false, true})
    {
        SCOPED_TRACE(alreadyRunning ? "one runs already" : "none runs");
        ASSERT_TRUE(FolderProgramProcesses().empty());
        if (alreadyRunning)
        {
            std::wstring cmd = L"\"" + BuiltFolderProgramPath() + L"\"";
            STARTUPINFOW si{};
            si.cb = sizeof(si);
            PROCESS_INFORMATION pi{};
            ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
            CloseHandle(pi.hThread);
            processes.emplace_back(pi.hProcess);
            ASSERT_TRUE(WaitUntil([] { return ReadHandleMapping(FolderMappingName) != nullptr; }, 15000));
        }
        HWND window = StartFirst(L"/startup");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([] { return ReadHandleMapping(FolderMappingName) != nullptr; }, 15000))
            << "no folder-menu program was started";
        // Many idle passes: a second copy would show up within this time (it ends itself only after
        // it has looked at the mapping).
        size_t most = 0;
        WaitUntil(
            [&] {
                most = std::max(most, FolderProgramProcesses().size());
                return false;
            },
            3000);
        EXPECT_EQ(most, 1u);

        std::wstring log = ShutDownAndReadLog(window);
        EXPECT_TRUE(WaitUntil([] { return FolderProgramProcesses().empty(); }, 15000))
            << "the folder-menu program did not end with the main program";
        EXPECT_TRUE(Contains(log, L"SetHook")) << Rtl::ToUtf8(log);
    }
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

// Two instances started together, one with a folder and one without: whichever request comes second,
// the one without a folder opens no computer folder in front of the user's folder. Here the folder's
// start is first and the other's hand-over (what a second instance without arguments sends) follows
// at once, within the start.
TEST_F(Program, ASecondInstanceWithoutAFolderKeepsTheStartsFolderInFront)
{
    std::wstring folder = dir.Path() + L"Mine";
    CreateDirectoryW(folder.c_str(), nullptr);
    HWND window = StartFirst(L"\"" + folder + L"\"");
    ASSERT_NE(window, nullptr);
    const DWORD pid = GetProcessId(first);
    std::vector<HWND> shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = ShownWorkspaceWindows(pid)).size() == 1; }, 15000));
    ATOM request = SendText(window, pcOpenPathRequest, L"0|");
    EXPECT_TRUE(WaitUntil([&] { return AtomGone(request); }));
    // Answered once the request's own handling is over.
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(ShownWorkspaceWindows(pid), shown);
    EXPECT_EQ(FileListItemCounts(shown[0]).size(), 1u) << "one pane: the folder's, no computer tab beside it";
    EXPECT_EQ(OpenFoldersOf(shown[0]), std::vector<std::wstring>{Lowered(folder)});

    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(Contains(log, L"no folder asked, the start's folder stays in front")) << Rtl::ToUtf8(log);
}

// A text that begins with "/" and is no switch word of ours names no place: whether it comes from a
// second instance or a peer, it opens nothing, is logged, and the program goes on answering.
TEST_F(Program, TextsBeginningWithASlashOpenNothingAndTheProgramKeepsAnswering)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    const DWORD pid = GetProcessId(first);
    std::vector<HWND> shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = ShownWorkspaceWindows(pid)).size() == 1; }, 15000));

    for (const wchar_t *args : {L"/select,\"C:\\windows\\win.ini\"", L"/foo", L"/W name"})
        EXPECT_TRUE(Ended(Start(args))) << std::string(args, args + wcslen(args));
    std::vector<ATOM> atoms = {SendText(window, pcOpenPathRequest, L"0|/foo"),
                               SendText(window, pcOpenNewTempRequest, L"0|/bar"),
                               SendText(window, pcHookRequest, L"/foo")};
    EXPECT_TRUE(WaitUntil([&] {
        for (ATOM a : atoms)
            if (!AtomGone(a))
                return false;
        return true;
    }));

    // Still answering, and a real folder still opens in the one window.
    std::wstring folder = dir.Path() + L"After";
    CreateDirectoryW(folder.c_str(), nullptr);
    SendText(window, pcOpenPathRequest, L"0|" + folder);
    EXPECT_TRUE(
        WaitUntil([&] { return OpenFoldersOf(shown[0]) == std::vector<std::wstring>{Lowered(folder)}; }, 15000));
    EXPECT_EQ(ShownWorkspaceWindows(pid), shown);

    std::wstring log = ShutDownAndReadLog(window);
    for (const wchar_t *text : {L"/select,\"C:\\windows\\win.ini\"", L"/foo", L"/W name", L"/bar"})
        EXPECT_TRUE(Contains(log, L"WM_ZIVUVURU_FOLDER_OPEN: Wrong parameter PARAMS: " + std::wstring(text)))
            << std::string(text, text + wcslen(text));
    EXPECT_TRUE(Contains(log, L"WM_ZIVUVURU_FOLDER_HOOK: Wrong parameter"));
}

// Started with a text that begins with "/" and is no switch word: it is taken as a path, refused,
// and the program opens its new temporary workspace as for any path that is no folder.
TEST_F(Program, AFirstArgumentThatIsNoSwitchWordIsAPath)
{
    HWND window = StartFirst(L"/W name");
    ASSERT_NE(window, nullptr);
    std::vector<HWND> shown;
    EXPECT_TRUE(WaitUntil([&] { return (shown = ShownWorkspaceWindows(GetProcessId(first))).size() == 1; }, 15000));
    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(Contains(log, L"Zivuvuru.Main.Execute MESS: Wrong parameter PARAMS: /W name"));
}
