// QuorvelleFolder64.exe as built: started with a notify window, against a folder-menu program that is
// this test process (publishing its own window) or a stand-in child process.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Platform/Runtime/ProgramPath.h"
#include "tests/Support/TempDir.h"
#include "tests/Support/TopWindow.h"

namespace
{

using TestSupport::TopWindowOf;
using TestSupport::WaitUntil;

// Starts the built host program as a real child process and checks when it hosts and when it ends.
// A test passes a window handle as decimal text and publishes a handle in a named mapping; the
// host stays when both name the same live window of the folder program. The tests watch it from
// outside, through its exit code, its top-level window and a marker mapping. Since these names are
// shared, the fixture needs a session where no other host or folder program runs.
std::wstring TestsFolder()
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\') + 1);
    return p;
}

std::wstring BuildTree()
{
    std::wstring p = TestsFolder();
    p.resize(p.size() - 1);
    p.resize(p.find_last_of(L'\\') + 1);
    return p;
}

// Writes the handle as a decimal number, the form the host takes as its argument: 0x1A2B becomes
// 6699.
std::wstring HandleText(HWND window)
{
    return std::to_wstring(reinterpret_cast<ULONG_PTR>(window));
}

bool MarkerExists()
{
    // A named mapping lasts as long as some process holds it open, so it vanishes even when its
    // owner is killed. The handle is closed again at once, or this check would itself keep the
    // marker alive.
    HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, L"QuorvelleFolder64SRV3");
    if (h)
        CloseHandle(h);
    return h != nullptr;
}

// A started process, ended with the test when it still runs.
struct Child
{
    // Zeroed so that a failed start leaves hProcess null, which the destructor and EndsWithin test
    // for.
    PROCESS_INFORMATION pi = {};

    Child(const std::wstring &exe, const std::wstring &arguments)
    {
        // The path is quoted because it may contain spaces. The string is a local copy since
        // CreateProcessW may write into the command line buffer.
        std::wstring cmd = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        EXPECT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << GetLastError();
    }
    ~Child()
    {
        if (!pi.hProcess)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
        {
            TerminateProcess(pi.hProcess, 1);
            // TerminateProcess returns before the process is gone. The wait lets its window,
            // mappings and program file be freed before the next step.
            WaitForSingleObject(pi.hProcess, 5000);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    bool EndsWithin(DWORD ms) const
    {
        return pi.hProcess && WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0;
    }
    DWORD ExitCode() const
    {
        // Preset so that a failed query is not mistaken for exit code 0.
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
    HWND WindowOf(const wchar_t *className) const
    {
        HWND found = nullptr;
        // The process makes its window some time after CreateProcessW returns, so this polls. The
        // result is null if no such window turns up in time.
        WaitUntil([&] { return (found = TopWindowOf(pi.dwProcessId, className, false)) != nullptr; });
        return found;
    }
};

// The folder must end in a backslash, as the file name is appended directly.
struct Host : Child
{
    explicit Host(const std::wstring &argument, const std::wstring &folder = BuildTree())
        : Child(folder + L"QuorvelleFolder64.exe", argument)
    {
    }
};

HWND MakeWindow()
{
    return CreateWindowExW(0, L"STATIC", L"folder program", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// This process as the running folder-menu program: its window published in "QuorvelleFolderSRV3".
class HostTest : public ::testing::Test
{
  protected:
    HWND own = nullptr;
    HANDLE mapping = nullptr;

    void SetUp() override
    {
        // A host already running would hold the marker and falsify the checks that expect it to be
        // absent.
        ASSERT_FALSE(MarkerExists()) << "a hook host from elsewhere runs";
        own = MakeWindow();
        ASSERT_NE(own, nullptr);
    }
    void TearDown() override
    {
        Unpublish();
        DestroyWindow(own);
    }
    void Publish(HWND window)
    {
        mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), L"QuorvelleFolderSRV3");
        ASSERT_NE(mapping, nullptr);
        // CreateFileMappingW also succeeds when the name exists, and the last error is what tells
        // the two cases apart.
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a folder-menu program runs";
        auto *view = static_cast<volatile DWORD *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
        ASSERT_NE(view, nullptr);
        *view = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(window));
        // Unmapping the view does not withdraw the value: the open mapping handle keeps it
        // published until Unpublish.
        UnmapViewOfFile(const_cast<DWORD *>(view));
    }
    void Unpublish()
    {
        if (mapping)
            CloseHandle(mapping);
        // Reset so that a second call does nothing; the case loop and TearDown both call this.
        mapping = nullptr;
    }
};

// Every start that names no window of the running folder-menu program ends at once, hosting nothing.
TEST_F(HostTest, EndsAtOnceWithoutAWindowOfTheFolderProgram)
{
    HWND dead = MakeWindow();
    ASSERT_NE(dead, nullptr);
    const std::wstring deadText = HandleText(dead);
    DestroyWindow(dead);
    Child other(TestsFolder() + L"FolderProgramStandIn.exe", L"");
    HWND foreign = other.WindowOf(L"FolderProgramStandIn");
    ASSERT_NE(foreign, nullptr);

    // The two large numbers catch a cut to 32 bits: 2^40 would become 0, and own plus 2^32 would
    // become own, the very window that is published. The last case passes a valid handle with
    // nothing published.
    struct Case
    {
        const wchar_t *name;
        std::wstring argument;
        bool published;
    } cases[] = {
        {L"empty", L"", true},
        {L"negative", L"-1", true},
        {L"no number", L"abc", true},
        {L"digits then letters", HandleText(own) + L"x", true},
        {L"2^40", L"1099511627776", true},
        {L"own window plus 2^32", std::to_wstring(reinterpret_cast<ULONG_PTR>(own) + 0x100000000ull), true},
        {L"a destroyed window", deadText, true},
        {L"another process's window", HandleText(foreign), true},
        {L"the folder program does not run", HandleText(own), false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.published)
            Publish(own);
        {
            Host host(c.argument);
            EXPECT_TRUE(host.EndsWithin(2000));
            EXPECT_EQ(host.ExitCode(), 0u);
            EXPECT_EQ(TopWindowOf(host.pi.dwProcessId, L"QuorvelleFolder64", false), nullptr);
        }
        // Checked after the block, where the host's destructor has already ended it if it was
        // still running.
        EXPECT_FALSE(MarkerExists());
        Unpublish();
    }
}

TEST_F(HostTest, HostsUntilItsWindowIsClosedAndOnlyOnce)
{
    Publish(own);
    Host host(HandleText(own));
    HWND window = host.WindowOf(L"QuorvelleFolder64");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    // The mask shows that the popup style is set and the child style is not.
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_POPUP | WS_CHILD), WS_POPUP);
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT),
              WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
    EXPECT_TRUE(MarkerExists());
    EXPECT_EQ(GetParent(window), nullptr);

    {
        Host second(HandleText(own));
        EXPECT_TRUE(second.EndsWithin(2000));
        EXPECT_EQ(second.ExitCode(), 0u);
    }
    // A zero wait asks whether the first host still runs after the second one gave up.
    EXPECT_FALSE(host.EndsWithin(0));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(MarkerExists());

    // Posted, as the window belongs to another process and the test must not block on its
    // handling.
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_TRUE(host.EndsWithin(1000));
    EXPECT_EQ(host.ExitCode(), 0u);
    EXPECT_FALSE(MarkerExists());

    // A new host can start right after.
    Host next(HandleText(own));
    EXPECT_NE(next.WindowOf(L"QuorvelleFolder64"), nullptr);
}

TEST_F(HostTest, EndsWhenTheFolderProgramIsKilled)
{
    Child program(TestsFolder() + L"FolderProgramStandIn.exe", L"publish");
    HWND programWindow = program.WindowOf(L"FolderProgramStandIn");
    ASSERT_NE(programWindow, nullptr);
    // The stand-in publishes right after making its window.
    HWND published = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, L"QuorvelleFolderSRV3");
        if (!h)
            return false;
        if (auto *view = static_cast<const volatile DWORD *>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, sizeof(DWORD))))
        {
            published = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(*view));
            UnmapViewOfFile(const_cast<DWORD *>(view));
        }
        CloseHandle(h);
        return published == programWindow;
    }));

    Host host(HandleText(programWindow));
    ASSERT_NE(host.WindowOf(L"QuorvelleFolder64"), nullptr);
    // A killed program gets no chance to say goodbye, so the host has to notice its end by itself.
    ASSERT_TRUE(TerminateProcess(program.pi.hProcess, 1));
    EXPECT_TRUE(host.EndsWithin(2000));
    EXPECT_EQ(host.ExitCode(), 0u);
    EXPECT_FALSE(MarkerExists());
}

// A host copied without its hook library has nothing to host and ends without a window.
TEST_F(HostTest, EndsAtOnceWithoutItsHookLibrary)
{
    TestSupport::TempDir folder;
    ASSERT_TRUE(CopyFileW((BuildTree() + L"QuorvelleFolder64.exe").c_str(),
                          folder.File(L"QuorvelleFolder64.exe").c_str(), FALSE));
    // With the window published and passed correctly, the absent library is what remains to make
    // the host end.
    Publish(own);
    {
        // The inner block ends the host before the temporary folder is removed, since a running
        // program's file cannot be deleted.
        Host host(HandleText(own), folder.Path());
        EXPECT_TRUE(host.EndsWithin(2000));
        EXPECT_EQ(host.ExitCode(), 0u);
        EXPECT_EQ(TopWindowOf(host.pi.dwProcessId, L"QuorvelleFolder64", false), nullptr);
    }
    EXPECT_FALSE(MarkerExists());
}

} // namespace
