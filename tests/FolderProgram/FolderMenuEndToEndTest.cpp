// The folder menu end to end: the built QuorvelleFolder, copied beside a stand-in main program and its
// hook library, with its data in a folder of the suite, opened by typed keys over real and fake target
// windows. One start serves the whole suite; each test leaves the menu closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Folder/FakeTargets.h"
#include "tests/FolderProgram/EndToEndSupport.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/SuiteSaveDir.h"
#include "tests/Zivuvuru/ProgramFixture.h"

namespace
{

using namespace EndToEnd;

constexpr WORD FirstHotkey = ShortcutCtrl | ShortcutAlt | VK_F9;
constexpr WORD SecondHotkey = ShortcutCtrl | ShortcutAlt | VK_F11;
// The folder of favourite 1, which the digit 1 chooses in the menu.
constexpr wchar_t FavoriteOne[] = L"C:\\windows";

// Windows of the test process with the classes of other programs' windows; each one records the
// workspace requests it receives.
std::vector<UINT> received;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_APP + 100 && message <= WM_APP + 105)
        received.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

class TestWindow
{
  public:
    TestWindow(const wchar_t *className, const wchar_t *text, DWORD style)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        window_ =
            CreateWindowExW(0, className, text, style, 100, 80, 800, 560, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~TestWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;
    HWND Get() const
    {
        return window_;
    }

  private:
    HWND window_ = nullptr;
};

// What the suite starts once: the program folder (QuorvelleFolder.exe, Folder.dll and the stand-in as
// QuorvelleZivuvuru.exe), the data folder, the stand-in and QuorvelleFolder.
struct Session : TwoProgramSession
{
    WORD hotkey = 0;

    void WriteSettings(WORD value) const
    {
        WriteIni(Configuration() + L"settings.ini",
                 "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(value) +
                     "\r\nShowMenuOnMiddleClick=0\r\nShowFolderRecentMenu=0\r\n\r\n[Hints]\r\nHintFavorite=1\r\n\r\n");
    }

    bool Open()
    {
        if (!Prepare())
            return false;
        hotkey = FirstHotkey;
        WriteSettings(hotkey);
        WriteIni(Configuration() + L"favorites.ini",
                 "[0]\r\nPath=C:\\windows\r\nCaption=Windows\r\nItemType=0\r\nGroupIndex=0\r\n\r\n"
                 "[1]\r\nPath=C:\\users\r\nCaption=Users\r\nItemType=0\r\nGroupIndex=0\r\n\r\n");
        // The workspace window's current folder is no favourite: the menu offers to add it. The delayed
        // start has run when the hot key is armed.
        return Launch(L"\"6 C:\\users\\Public\"", hotkey);
    }
};

class FolderMenuEndToEnd : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<Session>();
        session->Open();
    }
    static void TearDownTestSuite()
    {
        session->Close();
        session.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(session->failure.empty()) << Utf8(session->failure);
        session->record.Mark();
        received.clear();
    }
    void TearDown() override
    {
        CloseMenu();
    }

    static HWND Menu()
    {
        return TopWindowOf(session->folderId, L"TfrmFolderMenu", true);
    }
    static bool MenuShows(unsigned ms = 3000)
    {
        return WaitUntil([] { return Menu() != nullptr; }, ms);
    }
    // Nothing shows for a while after the keys (longer than the double-Ctrl window).
    static bool MenuStaysHidden(unsigned ms = 700)
    {
        return !WaitUntil([] { return Menu() != nullptr; }, ms);
    }
    static void CloseMenu()
    {
        for (int i = 0; i < 2 && Menu(); ++i)
        {
            if (GetForegroundWindow() == Menu())
                Tap(VK_ESCAPE);
            else
                PostMessageW(Menu(), WM_CLOSE, 0, 0);
            WaitUntil([] { return Menu() == nullptr; }, 1000);
        }
    }
    // Waits until the menu is the foreground window, as the user finds it, so that typed keys reach it.
    static HWND MenuInFront()
    {
        HWND menu = nullptr;
        WaitUntil([&] { return (menu = Menu()) != nullptr && GetForegroundWindow() == menu; }, 3000);
        return menu && GetForegroundWindow() == menu ? menu : nullptr;
    }
    // Writes the hot key to "settings.ini" and tells the program as the main program does (code 19).
    static void UseHotkey(WORD value)
    {
        if (session->hotkey == value)
            return;
        session->WriteSettings(value);
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutW(session->folderWindow, WM_ZIVUVURU_FOLDER, pcFolderSettingsChanged, 0,
                                        SMTO_NORMAL, 5000, &answer));
        session->hotkey = value;
    }

    // Posts and sends each code with each text as a global atom, as any program on the desktop can; after
    // each the atom is gone, the program still answers and lives, and at the end the hot key still opens
    // the menu.
    void ExpectHostileTextsLeaveTheProgramAnswering(std::initializer_list<TPeerCommand> codes,
                                                    std::initializer_list<const wchar_t *> texts)
    {
        for (bool posted : {true, false})
            for (TPeerCommand code : codes)
                for (const wchar_t *text : texts)
                {
                    // A program that died on one of them (the fault this guards against) left its atom behind.
                    for (int i = 0; i < 100 && GlobalFindAtomW(text); ++i)
                        GlobalDeleteAtom(GlobalFindAtomW(text));
                    const ATOM atom = GlobalAddAtomW(text);
                    ASSERT_NE(atom, 0);
                    DWORD_PTR answer = 0;
                    if (posted)
                        ASSERT_TRUE(PostMessageW(session->folderWindow, WM_ZIVUVURU_FOLDER, code, atom));
                    else
                        SendMessageTimeoutW(session->folderWindow, WM_ZIVUVURU_FOLDER, code, atom, SMTO_NORMAL, 5000,
                                            &answer);
                    // The atom is the program's to delete once it took the message, as with any code 14 or 16;
                    // a posted one comes after the messages sent meanwhile.
                    EXPECT_TRUE(WaitUntil(
                        [&] {
                            wchar_t left[64] = {};
                            return GlobalGetAtomNameW(atom, left, 64) == 0;
                        },
                        3000))
                        << (posted ? "posted " : "sent ") << code << " " << Utf8(text);
                    EXPECT_TRUE(SendMessageTimeoutW(session->folderWindow, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer))
                        << (posted ? "posted " : "sent ") << code << " " << Utf8(text);
                    EXPECT_EQ(WaitForSingleObject(session->folder.Get(), 0), WAIT_TIMEOUT)
                        << (posted ? "posted " : "sent ") << code << " " << Utf8(text);
                }
        ASSERT_TRUE(notepad.OpenDialog());
        PressShortcut(session->hotkey);
        EXPECT_TRUE(MenuShows()) << "the hot key still opens the menu";
    }

    static std::unique_ptr<Session> session;
    Notepad notepad;
};

std::unique_ptr<Session> FolderMenuEndToEnd::session;

} // namespace

TEST_F(FolderMenuEndToEnd, TheHotkeyOverNotepadsOpenDialogShowsTheMenuAndADigitTypesThatFavouritesFolder)
{
    UseHotkey(FirstHotkey);
    ASSERT_TRUE(notepad.OpenDialog()) << "Notepad's Open dialog did not come to the front";
    // Notepad has the tree's bitness: in the i686 tree the menu serves a 32-bit program's dialog through
    // the 32-bit hook library, in the x86_64 tree a 64-bit one's.
    Rtl::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, notepad.ProcessId()));
    BOOL notepadWow64 = FALSE, ownWow64 = FALSE;
    ASSERT_TRUE(process && IsWow64Process(process.Get(), &notepadWow64) &&
                IsWow64Process(GetCurrentProcess(), &ownWow64));
    EXPECT_EQ(notepadWow64, ownWow64);
    PressShortcut(FirstHotkey);
    HWND menu = MenuInFront();
    ASSERT_NE(menu, nullptr) << "no TfrmFolderMenu in front after the hot key";
    EXPECT_TRUE(GetWindowLongW(menu, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(VisibleDescendants(menu, L"TFolderItem"), 3)
        << "the two favourites and the entry that adds the dialog's folder, which the hooks' helper tells";
    SaveScreenOf({notepad.Dialog(), menu}, L"FolderMenuEndToEndOverDialog");

    Tap('1');
    EXPECT_TRUE(WaitUntil([] { return Menu() == nullptr; }, 2000)) << "the menu closes on a choice";
    EXPECT_TRUE(WaitUntil([&] { return _wcsicmp(notepad.LookIn().c_str(), L"windows") == 0; }, 5000))
        << "\"Look in\" shows " << Utf8(notepad.LookIn()) << ", the file name box " << Utf8(notepad.FileName());
    // The main program hears of the dialog and its folders (codes 14 to 16), but of no choice.
    auto isChoice = [](const std::wstring &line) {
        if (line.rfind(L"button", 0) == 0)
            return true;
        if (line.rfind(L"code ", 0) != 0)
            return false;
        const int code = _wtoi(line.c_str() + 5);
        return code < 14 || code > 16;
    };
    for (const std::wstring &line : session->record.New())
        EXPECT_FALSE(isChoice(line)) << "a dialog's choice concerns no main program: " << Utf8(line);
}

TEST_F(FolderMenuEndToEnd, CtrlTwiceOpensTheMenuAndCtrlTwiceClosesIt)
{
    UseHotkey(0);
    ASSERT_TRUE(notepad.OpenDialog());
    Pump(600); // no earlier Ctrl counts
    Play({{VK_CONTROL, false, 30}, {VK_CONTROL, true, 80}, {VK_CONTROL, false, 30}, {VK_CONTROL, true, 0}});
    ASSERT_TRUE(MenuShows()) << "Ctrl twice within 500 ms shows the menu";
    Pump(600);
    Play({{VK_CONTROL, false, 30}, {VK_CONTROL, true, 80}, {VK_CONTROL, false, 30}, {VK_CONTROL, true, 0}});
    EXPECT_TRUE(WaitUntil([] { return Menu() == nullptr; }, 2000)) << "Ctrl twice while it shows closes it";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == notepad.Dialog(); }, 3000))
        << "the dialog gets the front back";
}

TEST_F(FolderMenuEndToEnd, KeysThatAreNoDoubleCtrlShowNothing)
{
    UseHotkey(0);
    ASSERT_TRUE(notepad.OpenDialog());
    struct Case
    {
        const char *what;
        std::vector<KeyEvent> keys;
    };
    const Case cases[] = {
        {"Ctrl, 600 ms, Ctrl",
         {{VK_CONTROL, false, 30}, {VK_CONTROL, true, 600}, {VK_CONTROL, false, 30}, {VK_CONTROL, true, 0}}},
        {"Ctrl, A, Ctrl",
         {{VK_CONTROL, false, 30},
          {VK_CONTROL, true, 30},
          {'A', false, 0},
          {'A', true, 30},
          {VK_CONTROL, false, 30},
          {VK_CONTROL, true, 0}}},
        {"Ctrl held with auto-repeat, twice",
         {{VK_CONTROL, false, 30},
          {VK_CONTROL, false, 30},
          {VK_CONTROL, true, 60},
          {VK_CONTROL, false, 30},
          {VK_CONTROL, false, 30},
          {VK_CONTROL, true, 0}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Pump(600);
        Play(c.keys);
        EXPECT_TRUE(MenuStaysHidden());
        CloseMenu();
    }
}

TEST_F(FolderMenuEndToEnd, AChoiceOverTheDesktopOrTheTaskbarGoesToTheMainProgramAsCodeElevenWithTheMonitorNumber)
{
    UseHotkey(FirstHotkey);
    struct Case
    {
        const char *what;
        std::function<FakeTargets::TFakeTarget()> make;
    };
    const Case cases[] = {
        {"desktop", [] { return FakeTargets::Desktop(true); }},
        {"taskbar", [] { return FakeTargets::Taskbar(L"", true); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        session->record.Mark();
        FakeTargets::TFakeTarget target = c.make();
        ASSERT_TRUE(BringToFront(target.Window()));
        PressShortcut(FirstHotkey);
        HWND menu = MenuInFront();
        ASSERT_NE(menu, nullptr) << "no menu in front";
        EXPECT_EQ(VisibleDescendants(menu, L"TFolderItem"), 2) << "the two favourites alone: no current folder";
        if (std::string(c.what) == "desktop")
        {
            SaveScreenOf({target.Window(), menu}, L"FolderMenuEndToEndOverDesktop");
        }
        Tap('1');
        EXPECT_EQ(Utf8(session->record.WaitFor(L"code 11 ")), Utf8(std::wstring(L"code 11 0|") + FavoriteOne))
            << Joined(session->record.New());
        CloseMenu();
    }
}

// An entry's workspace button, the square at its right end, clicked over the desktop.
TEST_F(FolderMenuEndToEnd, AnEntrysWorkspaceButtonOverTheDesktopAsksForANewWorkspaceWithCodeTwenty)
{
    UseHotkey(FirstHotkey);
    FakeTargets::TFakeTarget desktop = FakeTargets::Desktop(true);
    ASSERT_TRUE(BringToFront(desktop.Window()));
    PressShortcut(FirstHotkey);
    HWND menu = MenuInFront();
    ASSERT_NE(menu, nullptr);
    HWND first = TopmostDescendant(menu, L"TFolderItem");
    ASSERT_NE(first, nullptr);
    RECT r{};
    GetClientRect(first, &r);
    POINT button{r.right - r.bottom / 2, r.bottom / 2};
    const LPARAM at = MAKELPARAM(button.x, button.y);
    // Where a display has a pointer, it must agree with the click.
    ClientToScreen(first, &button);
    SetCursorPos(button.x, button.y);
    PostMessageW(first, WM_MOUSEMOVE, 0, at);
    PostMessageW(first, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(first, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Utf8(session->record.WaitFor(L"code 20 ")), Utf8(std::wstring(L"code 20 0|") + FavoriteOne))
        << Joined(session->record.New());
}

TEST_F(FolderMenuEndToEnd, OverTheMainProgramsWorkspaceWindowItsStatusIsAskedAndTheChoiceArrivesAsAFolderButton)
{
    UseHotkey(FirstHotkey);
    HWND workspace = TopWindowOf(session->standInId, L"TfrmWorkspace", false);
    ASSERT_NE(workspace, nullptr);
    ShowWindow(workspace, SW_SHOWNORMAL);
    ASSERT_TRUE(BringToFront(workspace));
    PressShortcut(FirstHotkey);
    ASSERT_NE(MenuInFront(), nullptr) << "no menu over the workspace window";
    EXPECT_EQ(VisibleDescendants(Menu(), L"TFolderItem"), 3)
        << "the two favourites and the entry that adds the window's current folder";
    EXPECT_FALSE(session->record.WaitFor(L"center").empty()) << "the menu's point comes from the window";
    EXPECT_FALSE(session->record.WaitFor(L"status").empty()) << "the current folder comes from the window";
    Tap('1');
    EXPECT_EQ(Utf8(session->record.WaitFor(L"button ")), Utf8(std::wstring(L"button 1 ") + FavoriteOne))
        << Joined(session->record.New());
    for (const std::wstring &line : session->record.New())
        EXPECT_NE(line.rfind(L"unguarded", 0), 0u) << Utf8(line);
    ShowWindow(workspace, SW_HIDE);
}

TEST_F(FolderMenuEndToEnd, ASquattedWorkspaceWindowReceivesNothingAndCountsAsTheDesktop)
{
    UseHotkey(FirstHotkey);
    TestWindow squatter(L"TfrmWorkspace", L"Squatter", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_TRUE(BringToFront(squatter.Get()));
    PressShortcut(FirstHotkey);
    ASSERT_NE(MenuInFront(), nullptr) << "the menu shows as over the desktop";
    Tap('1');
    EXPECT_EQ(Utf8(session->record.WaitFor(L"code 11 ")), Utf8(std::wstring(L"code 11 0|") + FavoriteOne))
        << Joined(session->record.New());
    EXPECT_TRUE(received.empty()) << received.size() << " workspace requests reached a window of another program";
}

TEST_F(FolderMenuEndToEnd, CodeNineteenWithANewHotkeyFreesTheOldOneAndArmsTheNew)
{
    UseHotkey(FirstHotkey);
    ASSERT_TRUE(HotkeyTaken(FirstHotkey));
    UseHotkey(SecondHotkey);
    EXPECT_FALSE(HotkeyTaken(FirstHotkey)) << "the old combination is free again";
    EXPECT_TRUE(HotkeyTaken(SecondHotkey));

    ASSERT_TRUE(notepad.OpenDialog());
    PressShortcut(FirstHotkey);
    EXPECT_TRUE(MenuStaysHidden(500)) << "the old combination opens nothing";
    PressShortcut(SecondHotkey);
    EXPECT_TRUE(MenuShows()) << "the new one opens the menu";
}

// Any program on the desktop can post or send the recent-dialog codes with a text of its choosing. Texts
// that name no folder are refused, posted or sent alike; the program keeps answering and its menu opens.
TEST_F(FolderMenuEndToEnd, HostileRecentDialogTextsPostedOrSentLeaveTheProgramAnswering)
{
    ExpectHostileTextsLeaveTheProgramAnswering({pcRecentDialogAdd, pcRecentDialogUpdate},
                                               {L"2728||/foo", L"2728||/w x", L"/foo", L"4294967295||\\\\.\\pipe\\x"});
}

// Pins travel as code 17 ("<caption>||<path>") and 18 (the path), which any program can post or send as
// well. A pin that names no folder is refused before the shell's parser sees it for a caption or an icon;
// the program keeps answering and its menu opens.
TEST_F(FolderMenuEndToEnd, HostilePinTextsPostedOrSentLeaveTheProgramAnswering)
{
    ExpectHostileTextsLeaveTheProgramAnswering({pcRecentPinAdd, pcRecentPinRemove},
                                               {L"2728||/w x", L"||/w x", L"/foo", L"4294967295||\\\\.\\pipe\\x"});
}

namespace
{

// The built main program from the build tree, which starts the QuorvelleFolder beside it at its first
// idle pass: the menu over its real workspace window.
class FolderMenuOverTheMainProgram : public TestProgram::Program
{
};

} // namespace

TEST_F(FolderMenuOverTheMainProgram, AChoiceOverItsWorkspaceWindowLandsInItsActiveTabSet)
{
    const std::wstring configuration = dir.File(L"Folder configuration\\");
    CreateDirectoryW(configuration.c_str(), nullptr);
    WriteIni(configuration + L"settings.ini", "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(FirstHotkey) +
                                                  "\r\n\r\n[Hints]\r\nHintFavorite=1"
                                                  "\r\n\r\n");
    WriteIni(configuration + L"favorites.ini",
             "[0]\r\nPath=C:\\windows\r\nCaption=Windows\r\nItemType=0\r\nGroupIndex=0\r\n\r\n");
    HWND window = StartFirst(L"\"C:\\users\"");
    ASSERT_NE(window, nullptr);
    std::vector<HWND> shown;
    ASSERT_TRUE(
        WaitUntil([&] { return !(shown = TestProgram::ShownWorkspaceWindows(GetProcessId(first))).empty(); }, 15000));
    HWND workspace = shown[0];
    ASSERT_TRUE(WaitUntil(
        [&] { return TestProgram::OpenFoldersOf(workspace) == std::vector<std::wstring>{L"c:\\users"}; }, 15000));
    DWORD folderId = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            HWND folderWindow = ReadHandleMapping(FolderMappingName);
            return folderWindow && (folderId = ProcessOf(folderWindow)) != 0;
        },
        15000))
        << "the main program started no folder-menu program";
    ASSERT_TRUE(WaitArmed(FirstHotkey, 10000)) << "the folder-menu program did not arm its hot key";

    ASSERT_TRUE(BringToFront(workspace));
    PressShortcut(FirstHotkey);
    HWND menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (menu = TopWindowOf(folderId, L"TfrmFolderMenu", true)) != nullptr; }, 3000))
        << "no menu over the workspace window";
    SaveScreenOf({workspace, menu}, L"FolderMenuEndToEndOverWorkspace");
    WaitUntil([&] { return GetForegroundWindow() == menu; }, 3000);
    EXPECT_EQ(VisibleDescendants(menu, L"TFolderItem"), 2)
        << "the favourite and the entry that adds the pane's folder, which the menu asked the window for";
    Tap('1');
    EXPECT_TRUE(WaitUntil(
        [&] { return TestProgram::OpenFoldersOf(workspace) == std::vector<std::wstring>{L"c:\\windows"}; }, 10000))
        << "the active pane goes to the favourite's folder";
    ShutDownAndReadLog(window);
}
