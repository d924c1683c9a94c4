// The recent dialog folders: the atom texts between the two programs, the order of the recent list, the
// program list in the built programs, and the tracked and closed dialogs over made-up windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Targets/WindowType.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// Makes a window handle from a plain number. No real window stands behind it: the fake system
// further down uses these handles only as keys of its map.
HWND H(INT_PTR value)
{
    return reinterpret_cast<HWND>(value);
}

// ---------------------------------------------------------------------------------------------
// Atom texts

TEST(DialogText, SplitsHandleAndPath)
{
    // A refused text must give handle 0 and an empty path. Handles are 32-bit numbers extended
    // with their sign: 4294967295 is 0xFFFFFFFF and reads back as -1, and 2147483648 is 0x80000000
    // and reads back as -2147483648.
    struct Case
    {
        std::wstring text;
        bool ok;
        INT_PTR handle;
        std::wstring path;
    } cases[] = {
        {L"4294967295||C:\\Work", true, -1, L"C:\\Work"}, // what the 64-bit build writes for no window
        {L"-1||C:\\Work", true, -1, L"C:\\Work"},         // what older senders wrote
        {L"131234||D:\\a||b", true, 131234, L"D:\\a||b"}, // only the first "||" splits
        {L"2147483648||x", true, static_cast<INT_PTR>(static_cast<int32_t>(0x80000000u)), L"x"},
        {L"c:\\work", true, 0, L"c:\\work"}, // a path alone
        {L"0||c:\\work", true, 0, L"c:\\work"},
        {L"abc||x", false, 0, L""},
        {L"||", false, 0, L""},
        {L"||C:\\x", false, 0, L""},
        {L"12a||x", false, 0, L""},
        {L"-||x", false, 0, L""},
        {L"99999999999999999999||x", false, 0, L""},
    };
    for (const Case &c : cases)
    {
        // Both results start with leftover values, so a refused text passes only if the function
        // clears them itself.
        HWND handle = H(12345);
        std::wstring path = L"stale";
        EXPECT_EQ(SplitDialogText(c.text, handle, path), c.ok) << c.text;
        EXPECT_EQ(handle, H(c.handle)) << c.text;
        EXPECT_EQ(path, c.path) << c.text;
    }
}

TEST(DialogText, PathIsCutAt1000Characters)
{
    HWND handle = nullptr;
    std::wstring path;
    // The cut counts the path alone: after "5||" come 1200 letters, and exactly 1000 of them are
    // left. The long text is shortened and still accepted, not refused.
    ASSERT_TRUE(SplitDialogText(L"5||" + std::wstring(1200, L'a'), handle, path));
    EXPECT_EQ(path.size(), 1000u);
}

TEST(DialogText, HandlesAreWrittenAsUnsigned32BitDecimals)
{
    EXPECT_EQ(DialogHandleText(NoDialogWindow()), L"4294967295");
    EXPECT_EQ(DialogHandleText(H(0x1234)), L"4660");
    // The last handle has its top bit set, so it is negative as a signed number. Writing it
    // unsigned and reading it back must restore the sign, or the handle would no longer match its
    // window in a 64-bit program.
    for (HWND handle : {NoDialogWindow(), H(0x1234), H(static_cast<int32_t>(0x80001000u))})
    {
        HWND back = nullptr;
        std::wstring path;
        ASSERT_TRUE(SplitDialogText(DialogHandleText(handle) + L"||p", back, path));
        EXPECT_EQ(back, handle);
    }
}

// Only what names a drive or a share reaches the shell: the texts a stranger posts (a Unix-style path, a
// command-line switch, a shell name, a device) are no folders.
TEST(DialogText, OnlyDrivePathsAndSharesAreFolders)
{
    // A drive needs a letter, a colon and then either nothing or a backslash; a share needs both a
    // server and a share name. The long form with "\\?\" is held to the same two shapes, so
    // "\\?\UNC\server" fails for want of a share, and a line break inside a path refuses it.
    struct Case
    {
        std::wstring path;
        bool folder;
    } cases[] = {
        {L"C:\\", true},
        {L"C:", true},
        {L"c:\\Users\\Public", true},
        {L"Z:\\a b\\c", true},
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\folder", true},
        {L"\\\\?\\C:\\Long", true},
        {L"\\\\?\\unc\\server\\share", true},
        {L"/foo", false},
        {L"/w x", false},
        {L"/", false},
        {L"foo", false},
        {L"C:foo", false}, // relative to the drive's current folder
        {L"1:\\", false},
        {L":\\", false},
        {L"\\foo", false},
        {L"\\\\server", false},
        {L"\\\\server\\", false},
        {L"\\\\\\share", false},
        {L"\\\\.\\pipe\\x", false},
        {L"\\\\?\\", false},
        {L"\\\\?\\GLOBALROOT\\Device", false},
        {L"\\\\?\\UNC\\server", false},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
        {L"shell:desktop", false},
        {L"file:///C:/x", false},
        {L"C:\\a\nb", false},
        {L"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsDialogFolderPath(c.path), c.folder) << c.path;
}

// What the folder menu pins besides drive and share paths: the shell's names of virtual folders. A pin
// another program told is pinned only when it is one of them; the rest never reaches the shell.
TEST(DialogText, PinsFromOutsideArePathsShellNamespacePathsOrSpecialFolders)
{
    // Plays the lookup of special folder names. It knows just two whole names, so
    // "libraries\Music" can pass only when the part before the first backslash is asked for by
    // itself.
    const auto special = [](const std::wstring &name) {
        return Rtl::LowerCase(name) == L"libraries" || Rtl::LowerCase(name) == L"control panel";
    };
    // The later parts of a path count too: "Libraries" passes, but "Libraries\/w x" does not,
    // because of the slash behind it. A namespace path needs a complete GUID in braces, and
    // "Music\Libraries" fails since the special folder has to come first.
    struct Case
    {
        std::wstring path;
        bool pinned;
    } cases[] = {
        {L"C:\\Work", true},
        {L"\\\\server\\share\\dir", true},
        {L"\\\\?\\C:\\Long", true},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true},
        {L"::{26ee0668-a00a-44d7-9371-beb064c98683}\\0\\::{BB06C0E4-D293-4F75-8A90-CB05B6477EEE}", true},
        {L"Libraries", true},
        {L"libraries\\Music", true},
        {L"Control Panel\\All Control Panel Items", true},
        {L"/w x", false},
        {L"/foo", false},
        {L"Libraries\\/w x", false},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\/w x", false},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D", false},
        {L"::{20D04FE0+3AEA-1069-A2D8-08002B30309D}", false},
        {L"::{not a guid}", false},
        {L"::", false},
        {L"Music", false}, // no special folder of this machine
        {L"Music\\Libraries", false},
        {L"\\\\.\\pipe\\x", false},
        {L"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
        {L"C:/w x", false},
        {L"Libraries\\a\x01", false},
        {L"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsPinPathFromOutside(c.path, special), c.pinned) << Rtl::ToUtf8(c.path);
    // Without a lookup a special name cannot be confirmed, so it is refused instead of taken on
    // trust.
    EXPECT_FALSE(IsPinPathFromOutside(L"Libraries", nullptr)) << "no special folders known";
}

// ---------------------------------------------------------------------------------------------
// Order of the recent list

TRecentFolder Row(const std::wstring &path, DWORD opened, TFavoriteType type = ftRecentDialog)
{
    // The path fills both text fields, since these tests compare rows by path only.
    return TRecentFolder{path, path, opened, type};
}

TEST(RecentOrder, AgesDecideAcrossTheTickWrap)
{
    const DWORD minute = 60000;
    // Ages are unsigned differences of ticks, so they stay right when the counter wraps: at now
    // 1000, a row opened at 0xFFFFFF00 is 1256 ms old and one opened at 500 is 500 ms old. Dialogs
    // go newest first and pins oldest first. Between the two kinds the dialog's age alone decides:
    // one of 2 minutes stands above a pin, one of 10 minutes below it.
    struct Case
    {
        const wchar_t *name;
        DWORD now;
        TRecentFolder a, b;
        bool aFirst;
    } cases[] = {
        {L"newer dialog first", 1000000, Row(L"a", 900000), Row(L"b", 800000), true},
        {L"older dialog later", 1000000, Row(L"a", 800000), Row(L"b", 900000), false},
        {L"newer dialog first over the wrap", 1000, Row(L"a", 500), Row(L"b", 0xFFFFFF00), true},
        {L"older pin first", 1000000, Row(L"a", 800000, ftRecentPin), Row(L"b", 900000, ftRecentPin), true},
        {L"older pin first over the wrap", 1000, Row(L"a", 0xFFFFFF00, ftRecentPin), Row(L"b", 500, ftRecentPin), true},
        {L"2 minutes old above a pin", 20 * minute, Row(L"a", 18 * minute), Row(L"p", 0, ftRecentPin), true},
        {L"pin above 10 minutes old", 20 * minute, Row(L"p", 19 * minute, ftRecentPin), Row(L"a", 10 * minute), true},
        {L"2 minutes old above a pin over the wrap", 60000, Row(L"a", 0xFFFFFFFF - minute), Row(L"p", 1, ftRecentPin),
         true},
        {L"pin above 10 minutes old over the wrap", 60000, Row(L"p", 1, ftRecentPin),
         Row(L"a", 0xFFFFFFFF - 9 * minute), true},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(RecentFolderBefore(c.a, c.b, c.now), c.aFirst) << c.name;
        // Two rows may not each come before the other. A sort needs a strict order, and std::sort
        // has undefined behaviour without one.
        EXPECT_FALSE(RecentFolderBefore(c.a, c.b, c.now) && RecentFolderBefore(c.b, c.a, c.now)) << c.name;
    }
}

std::vector<std::wstring> Paths(const std::vector<TRecentFolder> &list)
{
    std::vector<std::wstring> paths;
    for (const TRecentFolder &row : list)
        paths.push_back(row.Path);
    return paths;
}

TEST(RecentOrder, PinTakesOverItsPathAtThePinsPlace)
{
    const DWORD now = 10000000;
    // Sorted by age the rows are C:\Work (1 s), C:\Other (2 s), the pin, then C:\Old. The pin
    // names the same folder as the first row in another case, so that row goes and the pin stays
    // below C:\Other, where its own age puts it.
    std::vector<TRecentFolder> list{Row(L"C:\\Work", now - 1000), Row(L"C:\\Other", now - 2000),
                                    Row(L"c:\\work", now - 5000000, ftRecentPin), Row(L"C:\\Old", now - 9000000)};
    RecentsSortAndUniqulize(list, now);
    EXPECT_EQ(Paths(list), (std::vector<std::wstring>{L"C:\\Other", L"c:\\work", L"C:\\Old"}));
    EXPECT_EQ(list[1].FavoriteType, ftRecentPin);
}

TEST(RecentOrder, KeepsOnePerPathAndTwentyRowsBesidesPins)
{
    const DWORD now = 100000;
    std::vector<TRecentFolder> list;
    // Rows D0 to D24 are 0 to 2400 ms old, so each is recent enough to stand above the pins.
    for (int i = 0; i < 25; ++i)
        list.push_back(Row(L"C:\\D" + std::to_wstring(i), now - 100 * i));
    // At 50 ms this row sorts between D0 and D1 and is dropped as a repeat of D0. It must not use
    // up one of the twenty places, or D19 would be missing below.
    list.push_back(Row(L"c:\\d0", now - 50)); // the same folder under another case
    // The subtraction goes below zero and wraps, which is harmless: the age worked out from it is
    // still 200000 ms.
    list.push_back(Row(L"C:\\Pin", now - 200000, ftRecentPin));
    RecentsSortAndUniqulize(list, now);
    // Twenty dialog rows and the pin. The pin does not count towards the limit of twenty, so D20
    // to D24 are the rows cut off.
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(list[0].Path, L"C:\\D0");
    EXPECT_EQ(list[19].Path, L"C:\\D19");
    EXPECT_EQ(list[20].Path, L"C:\\Pin");
}

// The corners of the order the list has always had: ties keep the order the rows came in, a pin that
// takes over a row's path leaves that row counted among the twenty, the newer of two pins of one folder
// stands, and the five-minute line belongs to the older side.
TEST(RecentOrder, TiesTakeOversAndTheFiveMinuteLineKeepTheirPlaces)
{
    const DWORD now = 10000000;
    // D0 to D19 fill the twenty places before the pin for d5 is reached. The pin then removes D5,
    // but its place is not given to D20, so the result is nineteen dialog rows and the pin.
    std::vector<TRecentFolder> twentyOne;
    std::vector<std::wstring> twentyOneKept;
    for (int i = 0; i < 21; ++i)
    {
        twentyOne.push_back(Row(L"C:\\D" + std::to_wstring(i), now - 100 * i));
        if (i != 5 && i < 20)
            twentyOneKept.push_back(L"C:\\D" + std::to_wstring(i));
    }
    twentyOne.push_back(Row(L"c:\\d5", now - 9000000, ftRecentPin));
    twentyOneKept.push_back(L"c:\\d5");

    // In the case of two pins, the ages of 5000000, 4500000 and 4000000 ms sort as Same, Between,
    // SAME. The last one replaces the first and keeps its own place, which leaves Between, SAME.
    // The five-minute line is 300000 ms: a row of that age goes below the pins, one of 299999 ms
    // above.
    struct Case
    {
        const char *name;
        std::vector<TRecentFolder> list;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"equal ages keep the order they came in",
         {Row(L"C:\\B", now - 1000), Row(L"C:\\A", now - 1000), Row(L"C:\\Q", now - 900000, ftRecentPin),
          Row(L"C:\\P", now - 900000, ftRecentPin), Row(L"C:\\Z", now - 2000000), Row(L"C:\\Y", now - 2000000)},
         {L"C:\\B", L"C:\\A", L"C:\\Q", L"C:\\P", L"C:\\Z", L"C:\\Y"}},
        {"a pin over a kept row leaves the row counted", twentyOne, twentyOneKept},
        {"the newer of two pins of one folder stands at its place",
         {Row(L"C:\\Same", now - 5000000, ftRecentPin), Row(L"c:\\SAME", now - 4000000, ftRecentPin),
          Row(L"C:\\Between", now - 4500000, ftRecentPin)},
         {L"C:\\Between", L"c:\\SAME"}},
        {"a row after its folder's pin is left out",
         {Row(L"C:\\X", now - 100000, ftRecentPin), Row(L"c:\\x", now - 600000)},
         {L"C:\\X"}},
        {"exactly five minutes old is below the pins, a moment less above",
         {Row(L"C:\\Five", now - 300000), Row(L"C:\\Pin", now - 9000000, ftRecentPin), Row(L"C:\\Less", now - 299999)},
         {L"C:\\Less", L"C:\\Pin", L"C:\\Five"}},
    };
    for (Case &c : cases)
    {
        RecentsSortAndUniqulize(c.list, now);
        EXPECT_EQ(Paths(c.list), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The program list as built into both programs

std::wstring BuiltProgram(const wchar_t *name)
{
    // The programs are expected one folder above the test program: "C:\out\tests\t.exe" is cut to
    // "C:\out\tests", then to "C:\out\", and the name is added.
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\'));
    p.resize(p.find_last_of(L'\\') + 1);
    return p + name;
}

std::string ProgramListBytes(const wchar_t *program)
{
    // Loading the program as data maps its resources without running any of its code. A program
    // that cannot be loaded gives an empty string, which the caller's size check reports.
    HMODULE module = LoadLibraryExW(BuiltProgram(program).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    std::string bytes;
    // Type 10 is RT_RCDATA, raw bytes that Windows hands back as they were built in.
    if (HRSRC info = FindResourceW(module, L"PROWHITE", MAKEINTRESOURCEW(10)))
        if (HGLOBAL data = LoadResource(module, info))
            bytes.assign(static_cast<const char *>(LockResource(data)), SizeofResource(module, info));
    // LockResource points into the mapped file, so the bytes have to be copied before the module
    // is released.
    FreeLibrary(module);
    return bytes;
}

// The names are lower case and in the order of the built list, as the comparison with the parsed
// list covers both. The fake system hands out the same list.
const std::vector<std::wstring> ExpectedPrograms{
    L"notepad.exe",     L"bds.exe",          L"delphi.exe",    L"onenote.exe", L"excel.exe",   L"winword.exe",
    L"paintdotnet.exe", L"sublime_text.exe", L"photoshop.exe", L"firefox.exe", L"wordpad.exe", L"akelpad.exe"};

TEST(ProgramList, BothProgramsCarryTheSameBytes)
{
    for (const wchar_t *program : {L"QuorvelleFolder.exe", L"QuorvelleZivuvuru.exe"})
    {
        const std::string bytes = ProgramListBytes(program);
        // The twelve names have 136 characters, the eleven line ends between them 22 and the UTF-8
        // mark 3, which makes 161. This check stops the test first because the substr calls below
        // would throw on an empty string.
        ASSERT_EQ(bytes.size(), 161u) << program;
        EXPECT_EQ(bytes.substr(0, 14), "\xEF\xBB\xBFnotepad.exe") << program;
        EXPECT_EQ(bytes.substr(14, 2), "\r\n") << program;
        // The last name ends the data with no line end behind it.
        EXPECT_EQ(bytes.substr(bytes.size() - 12), "\nakelpad.exe") << program;
        EXPECT_EQ(ParseProgramList(bytes.data(), bytes.size()), ExpectedPrograms) << program;
    }
}

TEST(ProgramList, ReadsLinesWithOrWithoutMarkAndCarriageReturns)
{
    // Covers a bare line feed, a carriage return with a line feed, and a blank line at the end,
    // which must not become an empty name. Names come back in lower case.
    const std::string text = "Notepad.EXE\nbds.exe\r\n\r\n";
    EXPECT_EQ(ParseProgramList(text.data(), text.size()), (std::vector<std::wstring>{L"notepad.exe", L"bds.exe"}));
}

// ---------------------------------------------------------------------------------------------
// The tracked and closed dialogs

struct FakeWindow
{
    // A top-level style, so that a default window is not turned away as a child.
    DWORD Style = WS_OVERLAPPEDWINDOW;
    // The class Windows gives its standard dialog boxes.
    std::wstring Class = L"#32770";
    int DialogFromCheck = 1; // the check (1: the first) from which the window has its dialog children; 0: never
    std::wstring Folder = L"C:\\Work";
    // Windows with the same process id also share a program, so a window meant to belong to
    // another program needs an id of its own.
    DWORD Pid = 77;
    std::wstring Program = L"C:\\Windows\\system32\\NOTEPAD.EXE";
    // When false, the window is gone for WindowExists, while its other answers stay available.
    bool Exists = true;
    // Counts the calls of IsDialogWindow, which lets a test see that a window was never examined.
    int Checks = 0;
};

// One message the code under test sent. It is kept as text because the atom itself may be deleted
// by the time a test looks.
struct Sent
{
    TPeerCommand Code;
    std::wstring Text; // the atom's text, or the handle of code 15
};

// Answers the tracker from a map of made-up windows and records what it does to the outside:
// messages, paths given to the shell, delayed calls and refreshes. Time moves only when a test or
// RunDelayed moves it, so no test has to wait.
class FakeSystem : public IExternalDialogsSystem
{
  public:
    DWORD Now() override
    {
        return now;
    }
    bool WatchesDialogs() override
    {
        return folderProgram;
    }
    bool WindowExists(HWND handle) override
    {
        // Looks the handle up without adding it. The queries below use operator[], which creates a
        // default window for an unknown handle, and that window then counts as existing.
        auto w = windows.find(handle);
        return w != windows.end() && w->second.Exists;
    }
    DWORD Style(HWND handle) override
    {
        return windows[handle].Style;
    }
    std::wstring ClassName(HWND handle) override
    {
        return windows[handle].Class;
    }
    bool IsDialogWindow(HWND handle, const std::wstring &) override
    {
        FakeWindow &w = windows[handle];
        // The count goes up before the comparison, so a DialogFromCheck of 2 fails the first check
        // and passes the second.
        ++w.Checks;
        return w.DialogFromCheck && w.Checks >= w.DialogFromCheck;
    }
    std::wstring DialogFolder(HWND handle) override
    {
        return windows[handle].Folder;
    }
    DWORD ProcessId(HWND handle) override
    {
        return windows[handle].Pid;
    }
    std::wstring ProgramPath(DWORD pid) override
    {
        // Takes the first window with this id in handle order, so a second window with the same id
        // but another program would get the first one's path.
        for (auto &[handle, w] : windows)
            if (w.Pid == pid)
                return w.Program;
        return {};
    }
    std::vector<std::wstring> ProgramList() override
    {
        return ExpectedPrograms;
    }
    void PathAndCaption(std::wstring &path, std::wstring &caption) override
    {
        // The path is noted as it arrived. The caption is the part behind the last backslash; with
        // no backslash, npos + 1 is 0 and the whole text is used.
        shellPaths.push_back(path);
        caption = path.substr(path.find_last_of(L'\\') + 1);
    }
    std::wstring MyComputerName() override
    {
        return L"Computer";
    }
    bool Send(TPeerCommand code, LPARAM lParam) override
    {
        // A removal carries the window handle itself in lParam, while the other codes carry a
        // global atom. Only the latter may be read and deleted as an atom.
        Sent s{code, {}};
        if (code == pcRecentDialogRemove)
            s.Text = DialogHandleText(reinterpret_cast<HWND>(lParam));
        else
        {
            wchar_t buffer[300] = {};
            const UINT n = GlobalGetAtomNameW(static_cast<ATOM>(lParam), buffer, 300);
            s.Text.assign(buffer, n);
            // A delivered atom belongs to the receiver, so the fake deletes it as the other
            // program would. An undelivered one is left alive and remembered, which lets a test
            // check that the sender deletes it.
            if (delivered)
                GlobalDeleteAtom(static_cast<ATOM>(lParam));
            else
                lastUndelivered = static_cast<ATOM>(lParam);
        }
        sent.push_back(s);
        return delivered;
    }
    bool OtherProgramRuns() override
    {
        return true;
    }
    void CallDelayed(unsigned delayMs, std::function<void()> proc) override
    {
        // The call is only queued, so a test can act between the request and its run.
        delayed.push_back({delayMs, std::move(proc)});
    }
    void RefreshContainers() override
    {
        ++refreshes;
    }

    // Runs the delayed calls in order, moving the clock on.
    void RunDelayed()
    {
        while (!delayed.empty())
        {
            // The call is taken out of the queue before it runs, because it may queue another one
            // and so move the vector's elements. Calls added this way run in the same loop.
            auto [ms, proc] = std::move(delayed.front());
            delayed.erase(delayed.begin());
            now += ms;
            proc();
        }
    }

    DWORD now = 5000000;
    // Chooses which of the two programs the tests play: true for the one that watches dialogs and
    // reports them, false for the one that receives the reports.
    bool folderProgram = true;
    bool delivered = true;
    ATOM lastUndelivered = 0;
    std::map<HWND, FakeWindow> windows;
    std::vector<Sent> sent;
    // Every path handed to the shell.
    std::vector<std::wstring> shellPaths;
    std::vector<std::pair<unsigned, std::function<void()>>> delayed;
    int refreshes = 0;
};

// Each test gets a fresh fake system, but the tracker's records are shared by the whole test
// program and have to be reset around every test.
class ExternalDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // While this global flag is set the tracker ignores changes, so a value left over from
        // another test would make the tests here fail.
        IsProgramTerminated = false;
        ExternalDialogsTesting::SetSystem(&sys);
        ExternalDialogsTesting::Reset();
    }
    void TearDown() override
    {
        // The fake is destroyed with the fixture, so it must not stay registered after the test.
        ExternalDialogsTesting::Reset();
        ExternalDialogsTesting::SetSystem(nullptr);
    }

    // A window created and then activated, examined after its delays.
    void OpenDialog(HWND handle, FakeWindow window = {})
    {
        // The window has to be in the map before it is reported, or the tracker's queries would
        // find a default one.
        sys.windows[handle] = window;
        ExternalDialogsHandle(handle, daCreated, false);
        ExternalDialogsActivateDelay(handle, false);
        sys.RunDelayed();
    }

    void Receive(TPeerCommand code, const std::wstring &text)
    {
        // The tracker takes over the atom and deletes it after reading, so nothing is released
        // here.
        ExternalDialogsReceive(code, GlobalAddAtomW(text.c_str()));
    }

    std::vector<std::wstring> RecentPaths(HWND except = nullptr)
    {
        // The paths come in the order the tracker returns them. The dialog given as except is left
        // out, and nullptr leaves out none.
        return Paths(ExternalDialogsGetRecent(except));
    }

    FakeSystem sys;
};

TEST_F(ExternalDialogs, ADialogIsExaminedOnceAndToldToTheMainProgram)
{
    OpenDialog(H(0x100));
    EXPECT_EQ(ExternalDialogsGetPath(H(0x100)), L"C:\\Work");
    ASSERT_EQ(sys.sent.size(), 1u);
    EXPECT_EQ(sys.sent[0].Code, pcRecentDialogAdd);
    // 0x100 is written in decimal, 256.
    EXPECT_EQ(sys.sent[0].Text, L"256||C:\\Work");
    // Another activation examines nothing again.
    ExternalDialogsActivateDelay(H(0x100), false);
    EXPECT_TRUE(sys.delayed.empty());
    EXPECT_EQ(RecentPaths(), std::vector<std::wstring>{L"C:\\Work"});
    EXPECT_EQ(RecentPaths(H(0x100)), std::vector<std::wstring>{});
}

TEST_F(ExternalDialogs, NotepadsDialogTakesAFolderSetFromInside)
{
    OpenDialog(H(0x100));
    FakeWindow other;
    // With the default id, ProgramPath would find window 0x100 first and answer with Notepad's
    // path.
    other.Pid = 78;
    other.Program = L"C:\\Tools\\viewer.exe";
    OpenDialog(H(0x200), other);
    EXPECT_TRUE(ExternalDialogsAllowInternalSet(H(0x100)));
    EXPECT_FALSE(ExternalDialogsAllowInternalSet(H(0x200)));
    // A handle that was never tracked gets no as its answer.
    EXPECT_FALSE(ExternalDialogsAllowInternalSet(H(0x300)));
}

// The hook library reports a dialog's first folder as soon as its view is made, which can come before
// the activation is examined: the dialog's program must still be read, or Notepad's dialog would only
// ever get its folder typed.
TEST_F(ExternalDialogs, AFolderReportedBeforeTheExaminationStillReadsTheDialogsProgram)
{
    // OpenDialog cannot be used here, since the folder has to arrive after the activation but
    // before its delayed examination runs.
    sys.windows[H(0x100)] = FakeWindow{};
    ExternalDialogsHandle(H(0x100), daCreated, false);
    ExternalDialogsActivateDelay(H(0x100), false);
    ExternalDialogsUpdatePath(H(0x100), L"C:\\Work");
    sys.RunDelayed();
    EXPECT_TRUE(ExternalDialogsAllowInternalSet(H(0x100)));
    EXPECT_EQ(ExternalDialogsGetPath(H(0x100)), L"C:\\Work");
}

TEST_F(ExternalDialogs, AChildWindowIsNotTracked)
{
    FakeWindow child;
    child.Style = WS_CHILD | WS_VISIBLE;
    OpenDialog(H(0x100), child);
    EXPECT_EQ(ExternalDialogsTesting::TrackedCount(), 0u);
    EXPECT_TRUE(sys.sent.empty());
    // The style alone decides, before the window is asked whether it is a dialog.
    EXPECT_EQ(sys.windows[H(0x100)].Checks, 0);
}

TEST_F(ExternalDialogs, ADialogWithoutChildrenYetIsExaminedAgainASecondLater)
{
    // The first look comes after 250 ms and one more after another 1000 ms. A window that never
    // gets its children has the same two delays and no third, and ends without a folder.
    struct Case
    {
        int dialogFromCheck;
        std::wstring path;
        std::vector<unsigned> delays;
    } cases[] = {
        {2, L"C:\\Work", {250, 1000}},
        {0, L"", {250, 1000}},
    };
    for (const Case &c : cases)
    {
        // Both cases use the same handle, so the record of the first would make the second count
        // as already examined.
        ExternalDialogsTesting::Reset();
        sys.sent.clear();
        FakeWindow window;
        window.DialogFromCheck = c.dialogFromCheck;
        sys.windows[H(0x100)] = window;
        ExternalDialogsHandle(H(0x100), daCreated, false);
        ExternalDialogsActivateDelay(H(0x100), false);
        std::vector<unsigned> delays;
        // Runs the queue by hand to note each delay, which RunDelayed would not show.
        while (!sys.delayed.empty())
        {
            delays.push_back(sys.delayed.front().first);
            auto proc = std::move(sys.delayed.front().second);
            sys.delayed.erase(sys.delayed.begin());
            proc();
        }
        EXPECT_EQ(delays, c.delays) << c.dialogFromCheck;
        EXPECT_EQ(ExternalDialogsGetPath(H(0x100)), c.path) << c.dialogFromCheck;
        EXPECT_EQ(sys.sent.size(), c.path.empty() ? 0u : 1u) << c.dialogFromCheck;
        // Examined either way: a later activation schedules nothing.
        ExternalDialogsActivateDelay(H(0x100), false);
        EXPECT_TRUE(sys.delayed.empty());
        sys.windows.clear();
    }
}

TEST_F(ExternalDialogs, ClosingADialogMovesItToTheClosedOnlyWithAFolder)
{
    OpenDialog(H(0x100));
    FakeWindow unknown;
    // NoPathEntered is the answer of a dialog whose folder is not known. Closing such a dialog
    // sends no message and adds no closed entry.
    unknown.Folder = NoPathEntered;
    OpenDialog(H(0x200), unknown);
    sys.sent.clear();
    ExternalDialogsHandle(H(0x200), daDestroyed, false);
    EXPECT_TRUE(sys.sent.empty());
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 0u);
    ExternalDialogsHandle(H(0x100), daDestroyed, false);
    ASSERT_EQ(sys.sent.size(), 1u);
    EXPECT_EQ(sys.sent[0].Code, pcRecentDialogRemove);
    EXPECT_EQ(sys.sent[0].Text, L"256");
    EXPECT_EQ(ExternalDialogsTesting::TrackedCount(), 0u);
    EXPECT_EQ(RecentPaths(), std::vector<std::wstring>{L"C:\\Work"});
}

TEST_F(ExternalDialogs, ACreatedHandleThatIsTrackedReplacesTheRecord)
{
    OpenDialog(H(0x100));
    sys.sent.clear();
    // The handle came back for a new window without a reported destruction.
    sys.windows[H(0x100)].Folder = L"D:\\New";
    sys.windows[H(0x100)].Checks = 0;
    OpenDialog(H(0x100), sys.windows[H(0x100)]);
    EXPECT_EQ(ExternalDialogsGetPath(H(0x100)), L"D:\\New");
    // The old record was closed just as if its window had been reported destroyed, so C:\Work
    // stays among the closed folders.
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 1u);
    ASSERT_EQ(sys.sent.size(), 2u);
    // The removal has to go out before the new record is told. Both messages name the same handle,
    // so in the other order the receiver would drop the new dialog.
    EXPECT_EQ(sys.sent[0].Code, pcRecentDialogRemove);
    EXPECT_EQ(sys.sent[1].Text, L"256||D:\\New");
}

TEST_F(ExternalDialogs, AWindowThatIsGoneCountsAsClosedWhenTheListIsBuilt)
{
    OpenDialog(H(0x100));
    FakeWindow live;
    live.Folder = L"C:\\Live";
    OpenDialog(H(0x200), live);
    sys.sent.clear();
    sys.windows[H(0x100)].Exists = false;
    // Building the list is what notices the missing window, so the counts below are right only
    // after this call. Both folders are still listed, one from the live dialog and one from the
    // closed.
    const std::vector<std::wstring> paths = RecentPaths();
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(ExternalDialogsTesting::TrackedCount(), 1u);
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 1u);
    EXPECT_EQ(ExternalDialogsGetPath(H(0x100)), L"");
    ASSERT_EQ(sys.sent.size(), 1u);
    EXPECT_EQ(sys.sent[0].Code, pcRecentDialogRemove);
}

TEST_F(ExternalDialogs, OnlyTheNewestTwentyClosedDialogsRemain)
{
    for (int i = 0; i < 25; ++i)
    {
        // One tick between the folders gives each its own age. D24 is then the newest, and D5 is
        // the oldest of the twenty kept.
        ++sys.now;
        ExternalDialogsJustAdd(NoDialogWindow(), L"C:\\D" + std::to_wstring(i), false);
    }
    const std::vector<std::wstring> paths = RecentPaths();
    ASSERT_EQ(paths.size(), 20u);
    EXPECT_EQ(paths.front(), L"C:\\D24");
    EXPECT_EQ(paths.back(), L"C:\\D5");
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 20u);
}

TEST_F(ExternalDialogs, AFolderWithoutWindowIsToldAsUnsigned)
{
    ExternalDialogsJustAdd(NoDialogWindow(), L"C:\\Work", true);
    ASSERT_EQ(sys.sent.size(), 1u);
    EXPECT_EQ(sys.sent[0].Text, L"4294967295||C:\\Work");
    // An atom the other program never got is deleted.
    sys.delivered = false;
    // Global atoms belong to the whole session and outlive the program, so a sender whose message
    // failed has to delete the atom itself.
    ExternalDialogsJustAdd(NoDialogWindow(), L"C:\\Lost", true);
    ASSERT_NE(sys.lastUndelivered, 0);
    wchar_t buffer[50];
    // A length of 0 means that no atom with this number exists any more.
    EXPECT_EQ(GlobalGetAtomNameW(sys.lastUndelivered, buffer, 50), 0u);
}

TEST_F(ExternalDialogs, MessagesFromTheOtherProgram)
{
    sys.folderProgram = false;
    // Both spellings of "no window" record a closed folder, while a real handle such as 300
    // records a tracked dialog.
    Receive(pcRecentDialogAdd, L"4294967295||C:\\A");
    Receive(pcRecentDialogAdd, L"-1||C:\\B");
    Receive(pcRecentDialogAdd, L"300||C:\\Dialog");
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 2u);
    EXPECT_EQ(ExternalDialogsGetPath(H(300)), L"C:\\Dialog");
    // A handle that is no number records nothing; its atom is deleted all the same.
    for (const wchar_t *text : {L"abc||x", L"||"})
    {
        // The atom is made here and not through Receive, as its number is needed afterwards to see
        // that it was deleted.
        const ATOM atom = GlobalAddAtomW(text);
        ExternalDialogsReceive(pcRecentDialogAdd, atom);
        wchar_t buffer[50];
        EXPECT_EQ(GlobalGetAtomNameW(atom, buffer, 50), 0u) << text;
    }
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 2u);
    EXPECT_EQ(ExternalDialogsTesting::TrackedCount(), 1u);
    Receive(pcRecentDialogUpdate, L"300||C:\\Moved");
    EXPECT_EQ(ExternalDialogsGetPath(H(300)), L"C:\\Moved");
    // The window still exists, so the record can only go because of the message and not because
    // the window was found missing.
    sys.windows[H(300)].Exists = true;
    ExternalDialogsReceive(pcRecentDialogRemove, 300);
    EXPECT_EQ(ExternalDialogsTesting::TrackedCount(), 0u);
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 3u);
    EXPECT_TRUE(sys.sent.empty());
    // Three adds, two refused texts, one update and one removal make seven: a refused text
    // refreshes too.
    EXPECT_EQ(sys.refreshes, 7);
}

// A stranger can post and send the codes with texts of its own choosing; the helper of a hooked program
// answers what that program lets it. Neither is handed to the shell unless it is a folder path.
TEST_F(ExternalDialogs, TextsThatNameNoFolderNeverReachTheShell)
{
    const std::wstring hostile[] = {L"/foo", L"/w x", L"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
                                    L"\\\\.\\pipe\\x", L"..\\x"};
    // Each text goes in by every route used here, in both roles: as an add or update with a
    // handle, the same without a window, an update with the path alone, a folder reported
    // directly, and a dialog's own answer.
    for (bool folderProgram : {true, false})
        for (const std::wstring &path : hostile)
        {
            sys.folderProgram = folderProgram;
            for (TPeerCommand code : {pcRecentDialogAdd, pcRecentDialogUpdate})
            {
                Receive(code, L"2728||" + path);
                Receive(code, L"4294967295||" + path);
            }
            Receive(pcRecentDialogUpdate, path);
            ExternalDialogsUpdatePath(H(0x500), path);
            FakeWindow dialog;
            dialog.Folder = path;
            OpenDialog(H(0x600), dialog);
            // The text behind the check is evaluated only when it fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(sys.shellPaths.empty()) << path << L" " << sys.shellPaths.front();
            EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 0u) << path;
            EXPECT_EQ(ExternalDialogsGetPath(H(2728)), L"") << path;
            EXPECT_EQ(ExternalDialogsGetPath(H(0x500)), L"") << path;
            EXPECT_EQ(ExternalDialogsGetPath(H(0x600)), L"") << path;
            EXPECT_TRUE(sys.sent.empty()) << path;
            // Clears what this round may have left behind, so that a later failure points to its
            // own text.
            ExternalDialogsTesting::Reset();
        }
    // The same messages with folders are taken; the computer has no path and is taken too.
    sys.folderProgram = false;
    Receive(pcRecentDialogAdd, L"2728||C:\\Work");
    Receive(pcRecentDialogAdd, L"4294967295||\\\\server\\share");
    // "Computer" is neither a drive nor a share path. It passes because it equals the name that
    // MyComputerName returns.
    Receive(pcRecentDialogAdd, L"2729||Computer");
    EXPECT_EQ(sys.shellPaths, (std::vector<std::wstring>{L"C:\\Work", L"\\\\server\\share", L"Computer"}));
    EXPECT_EQ(ExternalDialogsGetPath(H(2728)), L"C:\\Work");
}

TEST_F(ExternalDialogs, TheFolderProgramRefusesARemoval)
{
    OpenDialog(H(300));
    // The fixture starts in the role of the watching program, which knows its own dialogs and so
    // keeps the record whatever the other side says.
    ExternalDialogsReceive(pcRecentDialogRemove, 300);
    EXPECT_EQ(ExternalDialogsGetPath(H(300)), L"C:\\Work");
}

TEST_F(ExternalDialogs, APathAloneMarksTheFolderUsed)
{
    ExternalDialogsJustAdd(NoDialogWindow(), L"C:\\Work", false);
    ExternalDialogsJustAdd(NoDialogWindow(), L"C:\\Other", false);
    sys.now += 1000;
    // A text without "||" has no handle and stands for the folder itself. It matches C:\Work in
    // any case, and the stored spelling is kept while the time is set to now.
    Receive(pcRecentDialogUpdate, L"c:\\work");
    std::vector<TRecentFolder> list = ExternalDialogsGetRecent(nullptr);
    // Sorted first, so that the order shows the effect of the new time: C:\Work was added before
    // C:\Other in the same tick and now comes first by age.
    RecentsSortAndUniqulize(list);
    EXPECT_EQ(Paths(list), (std::vector<std::wstring>{L"C:\\Work", L"C:\\Other"}));
    EXPECT_EQ(list[0].Opened, sys.now);
}

TEST_F(ExternalDialogs, AUsedFolderIsToldLowerCased)
{
    ExternalDialogsJustAdd(NoDialogWindow(), L"C:\\Work", false);
    // The stored folder is found in spite of the other case, and the message holds the lower-case
    // path with no handle in front.
    ExternalDialogsUpdateOpened(L"C:\\WORK", true);
    ASSERT_EQ(sys.sent.size(), 1u);
    EXPECT_EQ(sys.sent[0].Code, pcRecentDialogUpdate);
    EXPECT_EQ(sys.sent[0].Text, L"c:\\work");
}

TEST_F(ExternalDialogs, NothingChangesWhileTheProgramCloses)
{
    IsProgramTerminated = true;
    // The last argument asks for the other program to be told, yet while the flag is set nothing
    // is stored or sent.
    ExternalDialogsJustAdd(NoDialogWindow(), L"C:\\Work", true);
    sys.windows[H(0x100)] = FakeWindow{};
    ExternalDialogsHandle(H(0x100), daCreated, false);
    // Cleared before the checks so that the flag does not stay set if one of them fails.
    IsProgramTerminated = false;
    EXPECT_EQ(ExternalDialogsTesting::ClosedCount(), 0u);
    EXPECT_EQ(ExternalDialogsTesting::TrackedCount(), 0u);
    EXPECT_TRUE(sys.sent.empty());
}

} // namespace
