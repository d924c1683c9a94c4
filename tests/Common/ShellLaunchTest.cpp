/*
 * Exercises the launch, clipboard, hot-key and folder-dialog helpers against the running Windows
 * session rather than mocks: the real clipboard, keyboard state, shell and dialogs. The fixture
 * keeps OLE started and supplies existing folders, and the clipboard helpers put down text or file
 * lists that the code under test then reads back. A modal dialog blocks the test's own thread, so
 * a DialogPresser must already be running on a second thread when the dialog opens. Started
 * programs run on their own, so those tests wait for a file the program writes.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <thread>

#include "Common/Paths.h"
#include "Common/ShellLaunch.h"
#include "Common/SpecialFolders.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/TempDir.h"

namespace
{

std::string U8(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

// OLE lives as long as the suite, while the temporary folder is an ordinary member and therefore
// new for each test, so files of one test cannot satisfy another.
class ShellLaunchTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
    }
    static void TearDownTestSuite()
    {
        OleUninitialize();
    }

    void SetUp() override
    {
        CreateDirectoryW(dir.File(L"one").c_str(), nullptr);
        CreateDirectoryW(dir.File(L"two").c_str(), nullptr);
        CreateDirectoryW(dir.File(L"three").c_str(), nullptr);
        // Lets a case write %QZ_CLIP% and expect the folder "two", which proves that environment
        // variables are expanded.
        SetEnvironmentVariableW(L"QZ_CLIP", dir.File(L"two").c_str());
    }
    void TearDown() override
    {
        // The variable belongs to the process and would otherwise outlive the fixture, still
        // naming this test's folder.
        SetEnvironmentVariableW(L"QZ_CLIP", nullptr);
    }

    TestSupport::TempDir dir;
};

// One clipboard text with its expected answer. The paths count only when result is true and
// testOnly is false; the other cases leave them empty.
struct ClipCase
{
    std::wstring text;
    bool testOnly;
    bool result;
    std::vector<std::wstring> paths;
};

bool SetClipboardText(const std::wstring &text)
{
    if (!OpenClipboard(nullptr))
        return false;
    // Drops every format left by an earlier step; otherwise an old file list could stay beside the
    // new text and answer in its place.
    EmptyClipboard();
    // SetClipboardData wants movable memory, and the extra character carries the terminating zero:
    // three characters take (3 + 1) * 2 = 8 bytes.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(mem);
    // Once this succeeds the system owns the block, which is why it is not freed here.
    bool ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    return ok;
}

// filesOffset moves the start of the names (a malformed list from another program).
bool SetClipboardFiles(const std::vector<std::wstring> &files, DWORD filesOffset = sizeof(DROPFILES))
{
    // Builds the doubly terminated list that CF_HDROP requires: the names a and b become a, zero,
    // b, zero, zero. The zeros are part of the string, so the copy below goes by size() and not by
    // a terminator.
    std::wstring list;
    for (const auto &f : files)
        list += f + L'\0';
    list += L'\0';
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto drop = static_cast<DROPFILES *>(GlobalLock(mem));
    // A byte offset from the start of the block. The names are copied right behind the header
    // whatever is passed, so another offset makes the header disagree with the data.
    drop->pFiles = filesOffset;
    drop->fWide = TRUE;
    memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(mem);
    bool ok = SetClipboardData(CF_HDROP, mem) != nullptr;
    CloseClipboard();
    return ok;
}

// Presses a button of the first dialog that this thread's process shows, once wanted() holds for it.
class DialogPresser
{
  public:
    // Starts polling at once, so the object has to be created before the call that opens the
    // dialog. An empty wanted accepts the first dialog found.
    DialogPresser(int button, std::function<bool(HWND)> wanted = {})
        : thread_([this, button, wanted] {
              // 500 rounds of 10 ms give the dialog about five seconds to appear; the destructor
              // can end the wait sooner through stop_.
              for (int i = 0; i < 500 && !stop_; ++i, Sleep(10))
              {
                  HWND dialog = FindDialog();
                  if (dialog && (!wanted || wanted(dialog)))
                  {
                      // Posted, not sent: this thread does not wait for the dialog's thread to
                      // handle the button.
                      PostMessageW(dialog, WM_COMMAND, button, 0);
                      pressed_ = true;
                      return;
                  }
              }
              // Never leave a dialog open: the test would wait for it forever.
              if (HWND dialog = FindDialog())
                  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          })
    {
    }
    ~DialogPresser()
    {
        // The flag must be set before join, or the destructor could wait out the remaining rounds.
        // The thread still makes its final cancel attempt after leaving the loop.
        stop_ = true;
        thread_.join();
    }
    bool Pressed() const
    {
        return pressed_;
    }

    static HWND FindDialog()
    {
        HWND found = nullptr;
        EnumWindows(IsOurDialog, reinterpret_cast<LPARAM>(&found));
        return found;
    }

  private:
    // EnumWindows callback: TRUE goes on to the next window, FALSE stops at the first match, whose
    // handle is stored through found. #32770 is the window class of standard Windows dialogs, and
    // the process check keeps other programs' dialogs from being pressed.
    static BOOL CALLBACK IsOurDialog(HWND wnd, LPARAM found)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        wchar_t cls[32] = {};
        GetClassNameW(wnd, cls, 32);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(wnd) || std::wstring(cls) != L"#32770")
            return TRUE;
        *reinterpret_cast<HWND *>(found) = wnd;
        return FALSE;
    }

  private:
    // Declared before thread_ because members are initialised in this order, and the thread reads
    // both flags as soon as it starts.
    std::atomic<bool> stop_{false}, pressed_{false};
    std::thread thread_;
};

} // namespace

// Pins the limit for unusable lines: five of them before a path are still accepted, while six
// (three before the path and three after it) reject the whole text. With testOnly that limit does
// not apply, as seven such lines before a path still give true.
TEST_F(ShellLaunchTest, ClipboardTextFilter)
{
    std::wstring one = dir.File(L"one"), two = dir.File(L"two"), three = dir.File(L"three");
    const ClipCase cases[] = {
        // Blank lines are dropped; the order of the text is kept.
        {one + L"\r\n\r\n" + two + L"\r\n\r\n" + three + L"\r\n", false, true, {one, two, three}},
        // Quotes and a trailing backslash are cleaned off.
        {L"\"" + one + L"\\\"", false, true, {one}},
        {L"%QZ_CLIP%\n" + one, false, true, {two, one}},
        {L"%QZ_CLIP%\\missing", false, false, {}},
        // Six unusable lines make the text prose, even with paths among them.
        {L"Dear team,\nthe files\nare in\n" + one + L"\nand also\nin the\nother place", false, false, {}},
        {L"a\nb\nc\nd\ne\n" + one, false, true, {one}},
        {L"", false, false, {}},
        // Test only: the last line decides at once.
        {L"a\nb\nc\nd\ne\nf\ng\n" + one, true, true, {}},
        {one + L"\nno path", true, true, {}},
        {L"no path", true, false, {}},
        {L"\\\\qz-no-such-server\\share\\folder", false, true, {L"\\\\qz-no-such-server\\share\\folder"}},
        {L"C:", false, true, {L"C:"}},
        // Computer's own name cleans to nothing; in other capitals it is a special-folder name.
        {GetMyComputerName(), false, false, {}},
        {Rtl::UpperCase(GetMyComputerName()), false, true, {Rtl::UpperCase(GetMyComputerName())}},
        {L"shell:personal", false, true, {L"shell:personal"}},
    };
    for (const ClipCase &c : cases)
    {
        Rtl::StringList paths;
        // A marker that shows when the list is written: success replaces it with the found paths,
        // while a failure or a test-only call must leave it in place.
        paths.Add(L"untouched");
        EXPECT_EQ(PathsFromClipboardText(c.text, c.testOnly, paths), c.result) << U8(c.text);
        if (c.result && !c.testOnly)
            EXPECT_EQ(paths.Items(), c.paths) << U8(c.text);
        else
            EXPECT_EQ(paths.Items(), std::vector<std::wstring>{L"untouched"}) << U8(c.text);
    }
}

TEST_F(ShellLaunchTest, PathsFromTheRealClipboard)
{
    std::unique_ptr<Rtl::StringList> list;
    ASSERT_TRUE(SetClipboardText(L"\"" + dir.File(L"one") + L"\"\r\n\r\n" + dir.File(L"two")));
    EXPECT_TRUE(GetPathsFromClipboard(list, true));
    // A test-only call answers true without creating a list.
    EXPECT_FALSE(list);
    ASSERT_TRUE(GetPathsFromClipboard(list, false));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Items(), (std::vector<std::wstring>{dir.File(L"one"), dir.File(L"two")}));

    ASSERT_TRUE(SetClipboardText(L"just some words"));
    EXPECT_FALSE(GetPathsFromClipboard(list, false));
    // The list still held the paths of the previous success, so this also shows that a failed call
    // clears it.
    EXPECT_FALSE(list);

    ASSERT_TRUE(SetClipboardFiles({dir.File(L"one"), dir.File(L"three")}));
    ASSERT_TRUE(GetPathsFromClipboard(list, false));
    EXPECT_EQ(list->Items(), (std::vector<std::wstring>{dir.File(L"one"), dir.File(L"three")}));

    // A file list whose names would start past its block is refused, not read beyond it.
    ASSERT_TRUE(SetClipboardFiles({dir.File(L"one")}, 0x7FFFFFF0));
    EXPECT_FALSE(GetPathsFromClipboard(list, false));
    EXPECT_FALSE(list);

    // The clipboard was closed on every way out.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // With nothing on the clipboard the next call must report failure.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(GetPathsFromClipboard(list, false));
}

TEST(KeysTest, ShortCutToHotKey)
{
    const struct
    {
        TShortCut shortCut;
        UINT key, modifiers;
    } cases[] = {
        {static_cast<TShortCut>(scCtrl | scShift | 'F'), 'F', MOD_CONTROL | MOD_SHIFT},
        {static_cast<TShortCut>(scAlt | VK_F4), VK_F4, MOD_ALT},
        {static_cast<TShortCut>(scAlt | scCtrl | scShift | VK_HOME), VK_HOME, MOD_ALT | MOD_CONTROL | MOD_SHIFT},
        {VK_F2, VK_F2, 0},
    };
    for (const auto &c : cases)
    {
        // The odd start value 99 proves that modifiers is overwritten even when the answer is 0,
        // as for plain F2.
        UINT key = 0, modifiers = 99;
        ShortCutToHotKey(c.shortCut, key, modifiers);
        EXPECT_EQ(key, c.key) << c.shortCut;
        EXPECT_EQ(modifiers, c.modifiers) << c.shortCut;
    }
    UINT key = 0, modifiers = 0;
    ShortCutToHotKey(static_cast<TShortCut>(scCtrl | scShift | 'F'), key, modifiers);
    // MOD_CONTROL is 2 and MOD_SHIFT is 4, so the flags combine to 6.
    EXPECT_EQ(modifiers, 6u);
}

// Replaces the thread's keyboard state for each case and puts the saved one back at the end. The
// expected characters presume a layout where the unshifted keys give "a" and "5".
TEST(KeysTest, GetCharFromVirtualKey)
{
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    const struct
    {
        std::vector<int> held;
        UINT key;
        std::wstring text;
    } cases[] = {
        {{}, 'A', L"a"},
        {{VK_SHIFT, VK_LSHIFT}, 'A', L"A"},
        {{}, '5', L"5"},
        {{VK_CONTROL, VK_LCONTROL}, 'A', L""},
        {{VK_MENU, VK_LMENU}, 'A', L""},
        {{VK_LBUTTON}, 'A', L""},
        {{}, VK_F5, L""},
    };
    for (const auto &c : cases)
    {
        // Starting from zeros also switches off toggles such as Caps Lock; 0x80 is the bit that
        // marks a key as held down.
        BYTE state[256] = {};
        for (int k : c.held)
            state[k] = 0x80;
        SetKeyboardState(state);
        EXPECT_EQ(GetCharFromVirtualKey(c.key), c.text) << c.key;
    }
    SetKeyboardState(saved);
}

TEST_F(ShellLaunchTest, LaunchThroughTheDesktopShell)
{
    // The name contains spaces, so the command line has to quote it for the redirection to create
    // this one file.
    std::wstring marker = dir.File(L"started by the desktop.txt");
    std::wstring system = XFile::GetSystem32Path();
    try
    {
        ShellExecuteFromZivuvuru(system + L"cmd.exe", L"/c echo x> \"" + marker + L"\"", dir.Path(), SW_HIDE, L"open");
    }
    catch (const Rtl::Exception &e)
    {
        // A desktop without a shell view: the caller falls back to a direct start.
        EXPECT_NE(e.Message().find(L"failed"), std::wstring::npos) << U8(e.Message());
        return;
    }
    // The command runs in another process, so its file may appear some time after the call has
    // returned.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return TestSupport::FileExists(marker); }));
}

// Whether the system's folder tree takes the initial selection is up to the system (under Wine it
// often keeps the profile folder selected), so only the cancelled dialog is checked here.
TEST_F(ShellLaunchTest, CancelledBrowseForFolderGivesNothing)
{
    // Must stand before the next line, which does not return until the dialog is closed.
    DialogPresser presser(IDCANCEL);
    EXPECT_EQ(BrowseForFolderDialog(nullptr, dir.File(L"two")), L"");
    EXPECT_TRUE(presser.Pressed());
}

TEST_F(ShellLaunchTest, CancelledSelectionGivesNothing)
{
    DialogPresser presser(IDCANCEL);
    EXPECT_EQ(SelectFileOrFolder(dir.Path(), true), L"");
    EXPECT_TRUE(presser.Pressed());
}

// Going through the desktop is expected when UAC is on, the process is elevated and no admin start
// is asked for, whichever program it is. A failing case prints its four flags as digits, such as
// 0110 for the first.
TEST(ShellExecutePlus, RouteByRightsAndProgram)
{
    struct Case
    {
        bool asAdmin, uac, elevated, folderProgram;
        TLaunchRoute route;
    } cases[] = {
        {false, true, true, false, TLaunchRoute::ThroughDesktop}, // elevated under UAC: the user's rights
        {false, true, false, false, TLaunchRoute::Direct},        {false, false, true, false, TLaunchRoute::Direct},
        {true, true, false, false, TLaunchRoute::Elevate}, // the system's prompt, no hand-over to another process
        {true, true, false, true, TLaunchRoute::Direct},   // the folder program itself
        {true, true, true, false, TLaunchRoute::Direct},          {true, false, false, false, TLaunchRoute::Direct},
        {false, true, true, true, TLaunchRoute::ThroughDesktop},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseLaunchRoute(c.asAdmin, c.uac, c.elevated, c.folderProgram), c.route)
            << c.asAdmin << c.uac << c.elevated << c.folderProgram;
}

TEST(ShellExecutePlus, StartsTheProgramInItsOwnFolderByDefault)
{
    TestSupport::TempDir dir;
    std::wstring script = dir.File(L"probe.cmd");
    // The script writes to a relative name, so started.txt lands beside it only if the empty
    // folder argument made the script's own folder the working directory.
    TestSupport::WriteBytes(script, "@cd > started.txt\r\n");
    ShellExecutePlus(script, false, L"", L"", L"", SW_HIDE);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return TestSupport::FileExists(dir.File(L"started.txt")); }));
}
