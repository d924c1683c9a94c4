// End-to-end: the built QuorvelleFolder.exe started under Wine and spoken to as its peers do.
#include "tests/FolderProgram/FolderProgramFixture.h"

#include "Platform/Runtime/Strings.h"

namespace
{

using namespace TestFolderProgram;

constexpr wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t RunValue[] = L"Quorvelle Folder";

// A copy of the built program in a folder of the test's own, so that what it finds or deletes beside
// itself is the test's and never the build tree's.
std::wstring CopyProgramTo(const TestSupport::TempDir &dir)
{
    std::wstring folder = dir.File(L"bin\\");
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring copy = folder + L"QuorvelleFolder.exe";
    EXPECT_TRUE(CopyFileW(ProgramPath().c_str(), copy.c_str(), FALSE));
    return copy;
}

std::wstring ReadRunValue()
{
    wchar_t value[1024] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, RunValue, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

// A window class of the test process, for a stranger's window in the mapping.
HWND MakeStrangerWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FolderProgramTestStranger";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

} // namespace

TEST_F(FolderProgram, PublishesAHiddenMessageWindowAndEndsOnceOnCodeOneAndWmClose)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr) << "no message window published";
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, firstId) << "the mapping names a window of the started process";
    EXPECT_FALSE(IsWindowVisible(window));

    HWND mainForm = nullptr;
    bool titled = false;
    for (HWND h : WindowsOf(firstId))
    {
        wchar_t text[128] = {};
        GetWindowTextW(h, text, 128);
        if (ClassOf(h) == L"TQuorvelle_Folder_Main_Form")
            mainForm = h;
        titled = titled || std::wstring(text) == L"Quorvelle Folder";
        EXPECT_FALSE(IsWindowVisible(h)) << "nothing of the program shows";
    }
    ASSERT_NE(mainForm, nullptr) << "the main form's class is how a starter finds the program";
    EXPECT_TRUE(titled) << "the application is titled \"Quorvelle Folder\"";

    // Code 1 as the main program sends it, then WM_CLOSE to the main form before the loop ends.
    bool sent = false;
    Send(window, pcShutDown, 0, &sent);
    EXPECT_TRUE(sent);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(mainForm, WM_CLOSE, 0, 0, SMTO_NORMAL, 2000, &answer);
    ASSERT_TRUE(Ended(first));
    EXPECT_EQ(ExitCode(first), 0u);
    EXPECT_FALSE(MappingExists()) << "the mapping goes with the program";
    std::wstring log = Log();
    EXPECT_EQ(CountOf(log, L"UpdateSchedulerTask"), 1u) << "shutdown runs once\n" << Rtl::ToUtf8(log);
}

TEST_F(FolderProgram, ASecondCopyEndsSilentlyAndTheFirstServesOn)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    HANDLE second = Start(L"");
    ASSERT_TRUE(Ended(second)) << "the second copy must end";
    EXPECT_EQ(ExitCode(second), 0u);
    EXPECT_EQ(PublishedWindow(), window) << "the first instance's window stays published";
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the first instance runs on";

    bool sent = false;
    Send(window, 99, 0, &sent);
    EXPECT_TRUE(sent) << "the first instance still answers";
    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(Contains(log, L"wParam unknown PARAMS: 99")) << Rtl::ToUtf8(log);
    EXPECT_FALSE(Contains(log, L"taken over"));
}

// A mapping left by something that is not a running QuorvelleFolder: a window of another program, or a
// handle that never arrives. The new process takes it over (after the wait for a late first instance).
TEST_F(FolderProgram, AMappingThatNamesNoInstanceOfOursIsTakenOver)
{
    struct Case
    {
        bool stranger;
        const wchar_t *logged;
    };
    for (const Case &c : {Case{true, L"Foreign window in the mapping, taken over"}, Case{false, L"Mapping taken over"}})
    {
        HWND strangerWindow = c.stranger ? MakeStrangerWindow() : nullptr;
        Rtl::UniqueHandle mapping(
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(uint32_t), FolderMappingName));
        ASSERT_TRUE(mapping.Valid());
        auto *view = static_cast<volatile uint32_t *>(
            MapViewOfFile(mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(uint32_t)));
        ASSERT_NE(view, nullptr);
        *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(strangerWindow));

        first = Start(L"", ProgramPath(), &firstId);
        HWND taken = nullptr;
        EXPECT_TRUE(WaitUntil(
            [&] {
                taken = reinterpret_cast<HWND>(static_cast<uintptr_t>(*view));
                DWORD pid = 0;
                return taken && GetWindowThreadProcessId(taken, &pid) && pid == firstId;
            },
            15000))
            << c.logged;
        EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it runs as the first instance";
        std::wstring log = ShutDownAndReadLog(taken);
        EXPECT_TRUE(Contains(log, c.logged)) << Rtl::ToUtf8(log);
        UnmapViewOfFile(const_cast<uint32_t *>(view));
        if (strangerWindow)
            DestroyWindow(strangerWindow);
    }
}

// Starting files as administrator for whoever asks is refused: nothing starts, the atom is deleted.
TEST_F(FolderProgram, CodeEightStartsNothingAndDeletesItsAtom)
{
    HWND window = StartFirst();
    ASSERT_NE(window, nullptr);
    const std::wstring marker = dir.File(L"started.txt");
    const std::wstring text = L"c:\\windows\\system32\\cmd.exe!@#$/c echo x>\"" + marker + L"\"";
    ATOM atom = GlobalAddAtomW(text.c_str());
    ASSERT_NE(atom, 0);
    bool sent = false;
    Send(window, pcRunAsAdmin, atom, &sent);
    EXPECT_TRUE(sent);
    wchar_t buffer[300];
    UINT length = GlobalGetAtomNameW(atom, buffer, 300);
    EXPECT_TRUE(length == 0 || std::wstring(buffer, length) != text) << "the atom is deleted";
    EXPECT_FALSE(WaitUntil([&] { return TestSupport::FileExists(marker); }, 3000)) << "nothing was started";
    std::wstring log = ShutDownAndReadLog(window);
    EXPECT_TRUE(Contains(log, L"Run as administrator refused")) << Rtl::ToUtf8(log);
}

// "/uninstall" removes the hook library beside the program and ends without starting; the 64-bit build
// never touches a "Folder64.dll".
TEST_F(FolderProgram, UninstallDeletesTheHookLibraryBesideTheProgramAndEnds)
{
    std::wstring copy = CopyProgramTo(dir);
    std::wstring folder = dir.File(L"bin\\");
    TestSupport::WriteBytes(folder + L"Folder.dll", "not a library");
    TestSupport::WriteBytes(folder + L"Folder64.dll", "not a library");
    HANDLE process = Start(L"/uninstall", copy);
    ASSERT_TRUE(Ended(process));
    EXPECT_EQ(ExitCode(process), 0u);
    EXPECT_FALSE(TestSupport::FileExists(folder + L"Folder.dll"));
    if (sizeof(void *) == 8)
    {
        EXPECT_TRUE(TestSupport::FileExists(folder + L"Folder64.dll"));
    }
    EXPECT_FALSE(MappingExists());
    std::wstring log = Log();
    EXPECT_TRUE(Contains(log, L"DeleteFromScheduler")) << Rtl::ToUtf8(log);
    EXPECT_FALSE(Contains(log, L"EraseProgramData")) << "only the full uninstall erases the data";
}

// Needs the autostart of the folder-menu set-up.
TEST_F(FolderProgram, TheRunValueStartsTheProgramAndUninstallRemovesIt)
{
    std::wstring copy = CopyProgramTo(dir);
    first = Start(L"", copy, &firstId);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = PublishedWindow()) != nullptr; }, 15000));
    EXPECT_TRUE(WaitUntil([&] { return ReadRunValue() == L"\"" + copy + L"\" /startup"; }, 10000))
        << Rtl::ToUtf8(ReadRunValue());
    ShutDownAndReadLog(window);
    HANDLE uninstall = Start(L"/uninstall", copy);
    ASSERT_TRUE(Ended(uninstall));
    EXPECT_EQ(ReadRunValue(), L"");
}

// Needs the hook library's loading in the folder-menu set-up.
TEST_F(FolderProgram, ATextFileNamedFolderDllIsSurvived)
{
    std::wstring copy = CopyProgramTo(dir);
    TestSupport::WriteBytes(dir.File(L"bin\\Folder.dll"), "not a library");
    first = Start(L"", copy, &firstId);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = PublishedWindow()) != nullptr; }, 15000));
    // Past the delayed start, which loads the library.
    EXPECT_TRUE(WaitUntil([&] { return Contains(Log(), L"Folder.dll"); }, 10000));
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    bool sent = false;
    Send(window, 99, 0, &sent);
    EXPECT_TRUE(sent) << "the program runs on without the library";
    ShutDownAndReadLog(window);
    EXPECT_EQ(ExitCode(first), 0u);
}

namespace
{

HWND ShownHint(DWORD processId)
{
    for (HWND h : WindowsOf(processId))
        if (ClassOf(h) == L"TfrmFolderHints" && IsWindowVisible(h))
            return h;
    return nullptr;
}

BOOL CALLBACK FindHintButton(HWND h, LPARAM l)
{
    wchar_t text[32] = {};
    GetWindowTextW(h, text, 32);
    std::wstring t = text;
    if (t == L"Got it" || (t.size() == 1 && t[0] >= L'1' && t[0] <= L'5'))
    {
        *reinterpret_cast<HWND *>(l) = h;
        return FALSE;
    }
    return TRUE;
}

std::wstring TextOf(HWND h)
{
    wchar_t text[32] = {};
    GetWindowTextW(h, text, 32);
    return text;
}

} // namespace

// The start right after installation shows the favourites hint once the folder menu is set up; it can
// be closed only with "Got it", and the program serves on.
TEST_F(FolderProgram, AfterInstallTheHintShowsAndClosesOnlyWithGotIt)
{
    HWND window = StartFirst(L"/afterinstall");
    ASSERT_NE(window, nullptr);
    HWND hint = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (hint = ShownHint(firstId)) != nullptr; }, 10000));
    HWND button = nullptr;
    EnumChildWindows(hint, FindHintButton, reinterpret_cast<LPARAM>(&button));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(TextOf(button), L"Got it");
    EXPECT_FALSE(IsWindowEnabled(button)) << "closable only after the countdown";
    // The program sets the caption and then enables the button: the test may look in between.
    ASSERT_TRUE(WaitUntil([&] { return TextOf(button) == L"Got it" && IsWindowEnabled(button); }, 10000));
    PostMessageW(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return ShownHint(firstId) == nullptr; }, 5000));

    bool sent = false;
    Send(window, 99, 0, &sent);
    EXPECT_TRUE(sent) << "the program serves on after the hint";
    const std::wstring log = ShutDownAndReadLog(window);
    EXPECT_EQ(ExitCode(first), 0u);
    // The picture decodes through COM, which the program itself must have started.
    EXPECT_FALSE(Contains(log, L"Picture missing")) << Rtl::ToUtf8(log);
    EXPECT_FALSE(Contains(log, L"0x800401F0")) << "COM not started: " << Rtl::ToUtf8(log);
}

// The main program may end while the hint still counts down: code 1 ends the program with it.
TEST_F(FolderProgram, CodeOneEndsTheProgramWhileTheHintShows)
{
    HWND window = StartFirst(L"/afterinstall");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ShownHint(firstId) != nullptr; }, 10000));
    Send(window, pcShutDown, 0);
    ASSERT_TRUE(Ended(first));
    EXPECT_EQ(ExitCode(first), 0u);
    EXPECT_FALSE(MappingExists());
}

TEST_F(FolderProgram, AStartAtLogonShowsNoHint)
{
    HWND window = StartFirst(L"/startup");
    ASSERT_NE(window, nullptr);
    // Well past the delayed start.
    EXPECT_FALSE(WaitUntil([&] { return ShownHint(firstId) != nullptr; }, 3000));
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ShutDownAndReadLog(window);
}

// Needs the folder menu's settings file: the hint's flag is saved before it shows, so a later start
// after installation shows nothing.
TEST_F(FolderProgram, TheHintShowsOnceAcrossStarts)
{
    HWND window = StartFirst(L"/afterinstall");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ShownHint(firstId) != nullptr; }, 10000));
    Send(window, pcShutDown, 0);
    ASSERT_TRUE(Ended(first));
    const std::string settings = TestSupport::ReadBytes(dir.File(L"Folder configuration\\settings.ini"));
    EXPECT_TRUE(Contains(Rtl::FromUtf8(settings), L"HintFavorite=1")) << settings;

    window = StartFirst(L"/afterinstall");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(WaitUntil([&] { return ShownHint(firstId) != nullptr; }, 3000));
    ShutDownAndReadLog(window);
}
