/*
 * Feeds hook messages to TMessageHandler and checks which of them open or close the folder menu,
 * write a log line or reach the dialog tracking. Tests on the HookMessages fixture install a fake
 * system whose windows, cursor and clock they set, and which records what the handler asks for;
 * the last test puts the same questions to real windows. The handler remembers the tick of the
 * last click it counted, so table cases that start afresh replace the handler as well as clearing
 * the records. Message numbers and the installed system are shared by the process and are put back
 * at the end of a test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Folder/Targets/CommonSystem.h"
#include "Folder/Targets/FolderMessages.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Targets/HookMessages.h"
#include "Folder/Ui/Menu.h"
#include "tests/Folder/FakeTargets.h"
#include "tests/Support/LogCapture.h"

namespace
{

// Turns a plain number into a handle that serves only as a key of the fake's window table, so no
// such window has to exist.
HWND Handle(uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

// Windows that exist only in the test: their roots, kinds and whether they are dialogs.
struct FakeWindow
{
    HWND Root = nullptr;
    TWindowType Type = wtUnknown;
    bool Dialog = false;
};

// One request to open the menu, kept with its arguments so that a test can check the window, its
// kind and the screen point together.
struct Shown
{
    HWND Window;
    TWindowType Type;
    POINT Point;
};

// Stands between the handler and Windows: questions are answered from the public fields, and
// requests are recorded instead of carried out. A handle missing from Windows counts as a
// destroyed window: it does not exist, has no root, is of unknown kind and is no dialog.
class FakeHookSystem : public THookMessageSystem
{
  public:
    // Far from zero on purpose of the burst rule: a new handler's stamp is 0, and a first click
    // within 250 ms of it would be taken for part of a burst.
    DWORD Clock = 0x100000;
    // Lies in the right half of the 1920 by 1080 screen reported below, and within its 40 pixel
    // bottom bar.
    POINT CursorAt{1500, 1060};
    std::map<HWND, FakeWindow> Windows;
    HWND UnderCursor = nullptr;
    DWORD Major = 10;
    bool Sibling = false;
    int Edge = 2;
    // When set, closing also runs the base class's own code after being counted, so that the
    // actual menu's state takes part in the test.
    bool RealClose = false;

    std::vector<Shown> ShownMenus;
    int Closes = 0;
    int AtCursor = 0;
    std::vector<std::pair<HWND, int>> Handled;
    std::vector<HWND> Activated;
    std::vector<std::pair<HWND, std::wstring>> Updated;

    // A live top-level window of a kind, under the cursor when under.
    HWND Add(uintptr_t value, TWindowType type, bool under = true, bool dialog = false)
    {
        const HWND window = Handle(value);
        // The window is its own root, as a top-level window is. A test that needs a child
        // overwrites the entry or its Root afterwards.
        Windows[window] = FakeWindow{window, type, dialog};
        if (under)
            UnderCursor = window;
        return window;
    }

    DWORD Now() override
    {
        return Clock;
    }
    POINT Cursor() override
    {
        return CursorAt;
    }
    bool WindowExists(HWND window) override
    {
        return Windows.count(window) != 0;
    }
    HWND Root(HWND window) override
    {
        auto found = Windows.find(window);
        return found == Windows.end() ? nullptr : found->second.Root;
    }
    // Ignores the point: what lies under the cursor is set by UnderCursor alone, so moving
    // CursorAt does not change the window found.
    HWND WindowAt(POINT) override
    {
        return UnderCursor;
    }
    TWindowType WindowType(HWND window) override
    {
        auto found = Windows.find(window);
        return found == Windows.end() ? wtUnknown : found->second.Type;
    }
    bool IsDialog(HWND window) override
    {
        auto found = Windows.find(window);
        return found != Windows.end() && found->second.Dialog;
    }
    DWORD WindowsMajorVersion() override
    {
        return Major;
    }
    bool SiblingRuns() override
    {
        return Sibling;
    }
    // Edge is returned as the side of the bar: 1 top, 2 bottom, 3 left, 4 right, and 0 for none
    // known. The screen size is fixed, so the halves meet at x = 960 for a horizontal bar and at y
    // = 540 for a vertical one.
    int TaskbarPosition(int &size, int &screenWidth, int &screenHeight) override
    {
        size = 40;
        screenWidth = 1920;
        screenHeight = 1080;
        return Edge;
    }
    std::wstring MyComputerName() override
    {
        // The trailing backslash matters: path cleaning removes one from an ordinary folder, but
        // must leave this name whole.
        return L"This PC\\";
    }
    void ShowFolderMenu(HWND window, TWindowType type, POINT point) override
    {
        ShownMenus.push_back({window, type, point});
    }
    void CloseFolderMenu() override
    {
        ++Closes;
        if (RealClose)
            THookMessageSystem::CloseFolderMenu();
    }
    void ShowFolderMenuAtCursor() override
    {
        ++AtCursor;
    }
    void ExternalDialogsHandle(HWND window, int action) override
    {
        Handled.emplace_back(window, action);
    }
    void ExternalDialogsActivateDelay(HWND window) override
    {
        Activated.push_back(window);
    }
    void ExternalDialogsUpdatePath(HWND window, const std::wstring &path) override
    {
        Updated.emplace_back(window, path);
    }
};

// Each test gets a new fixture, and with it a handler whose stamp is 0 and a fake with empty
// records.
class HookMessages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The order here is the order of the indexes in TearDown; a number added or moved in one
        // place must be changed in the other too.
        saved = {WmWindowFound, WmWindowFound2, WmHookLog, WmHookWindow, WmDialogYps};
        // The handler recognises a message by comparing it with these globals, so they need
        // distinct, nonzero numbers before anything is posted. Windows gives the same number for
        // the same name throughout a session.
        WmWindowFound = RegisterWindowMessageW(L"WM_WINDOW_FOUND by Quorvelle Folder");
        WmWindowFound2 = RegisterWindowMessageW(L"WM_WINDOW_FOUND by Quorvelle Folder 2");
        WmHookLog = RegisterWindowMessageW(L"WM_HOOK_LOG by Quorvelle Folder");
        WmHookWindow = RegisterWindowMessageW(L"WM_HOOK_WINDOW by Quorvelle Folder");
        WmDialogYps = RegisterWindowMessageW(L"WM_DIALOG_YPS by Quorvelle Folder");
        FolderTesting::SetHookMessageSystem(&system);
        log.Start();
    }
    void TearDown() override
    {
        log.Stop();
        // The installed pointer refers to a member of this fixture, so it must be dropped before
        // the fixture is destroyed.
        FolderTesting::SetHookMessageSystem(nullptr);
        WmWindowFound = saved[0];
        WmWindowFound2 = saved[1];
        WmHookLog = saved[2];
        WmHookWindow = saved[3];
        WmDialogYps = saved[4];
    }

    // Calls the handler directly, without a message queue, so all effects are in the records on
    // return. The result starts at 0; a returned 1 was therefore set by the handler.
    LRESULT Post(UINT message, WPARAM wParam, LPARAM lParam)
    {
        Rtl::WindowMessage msg{message, wParam, lParam, 0};
        handler.HandleMessage(nullptr, msg);
        return msg.Result;
    }
    void Found(HWND window, WPARAM type, DWORD at)
    {
        // The clock is set before the message goes in, because the handler takes the click's time
        // from Now() and not from the message.
        system.Clock = at;
        Post(WmWindowFound, type, reinterpret_cast<LPARAM>(window));
    }

    std::array<UINT, 5> saved{};
    FakeHookSystem system;
    TMessageHandler handler;
    TestSupport::LogCapture log;
};

} // namespace

// A click opens the menu only when more than 250 ms have passed since the previous counted click,
// and an ignored click moves the stamp as well. Clicks 200 ms apart therefore stay one burst
// however long they go on. The gap is an unsigned difference, which survives the wrap of the tick
// count: 0x50 - 0xFFFFFF00 is 0x150, or 336 ms, and opens; 0x10 - 0xFFFFFFA0 is 0x70, or 112 ms,
// and does not.
TEST_F(HookMessages, ABurstOfMiddleClicksOpensTheMenuOnceAlsoAcrossTheTickWrap)
{
    struct Case
    {
        const char *what;
        std::vector<DWORD> ticks;
        std::vector<bool> opens;
    } cases[] = {
        {"100 ms apart once, 300 ms later again", {100000, 100100, 100400}, {true, false, true}},
        {"every 200 ms: only the first, each ignored one moves the stamp",
         {100000, 100200, 100400, 100600, 100800},
         {true, false, false, false, false}},
        {"exactly 250 ms is still the same burst", {100000, 100250, 100501}, {true, false, true}},
        {"across the wrap, 336 ms apart", {0xFFFFFF00, 0x50}, {true, true}},
        {"across the wrap, 112 ms apart", {0xFFFFFFA0, 0x10}, {true, false}},
    };
    const HWND dialog = system.Add(0x1000, wtOpenSaveDialog);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without a new handler the last tick of one case would be the starting stamp of the next.
        handler = TMessageHandler{};
        system.ShownMenus.clear();
        std::vector<bool> opens;
        for (DWORD tick : c.ticks)
        {
            // Comparing the count before and after shows whether this very tick opened the menu,
            // not merely how many opened in total.
            const size_t before = system.ShownMenus.size();
            Found(dialog, wtOpenSaveDialog, tick);
            opens.push_back(system.ShownMenus.size() > before);
            // Holds for ignored clicks too, which is what keeps a steady row of clicks within one
            // burst.
            EXPECT_EQ(handler.LastWindowFoundMessage, tick);
        }
        EXPECT_EQ(opens, c.opens);
    }
    // The records were cleared at the start of the last case, so entry 0 is that case's first
    // click. Its point is the fake's cursor position, since the message carries none.
    ASSERT_FALSE(system.ShownMenus.empty());
    EXPECT_EQ(system.ShownMenus[0].Window, dialog);
    EXPECT_EQ(system.ShownMenus[0].Type, wtOpenSaveDialog);
    EXPECT_EQ(system.ShownMenus[0].Point.x, 1500);
    EXPECT_EQ(system.ShownMenus[0].Point.y, 1060);
    EXPECT_TRUE(log.Contains(L"WM_WINDOW_FOUND"));
}

// A message is believed only if its window exists, shares its root with the window under the
// cursor, and is of the claimed kind, which must itself be one that can be clicked. A message that
// fails must leave the stamp alone, or it could swallow the user's next click.
TEST_F(HookMessages, AForgedMiddleClickOpensNothingAndDoesNotHoldBackARealOne)
{
    struct Case
    {
        const char *what;
        HWND window;
        WPARAM wParam;
    } cases[] = {
        {"a window that does not exist", Handle(0x2000), wtOpenSaveDialog},
        {"no window at all", nullptr, wtDesktop},
        {"a live window not under the cursor", Handle(0x3000), wtZivuvuru},
        {"a live window under the cursor of another kind", Handle(0x4000), wtOpenSaveDialog},
        {"the menu itself", Handle(0x5000), wtMenuItself},
        {"a window of no kind, claimed as such", Handle(0x1001), wtUnknown},
        {"type 10", Handle(0x6000), 10},
        {"type 255", Handle(0x6000), 255},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        system.Windows.clear();
        system.ShownMenus.clear();
        handler = TMessageHandler{};
        // Windows of the kinds the cases claim, so that a case fails on the one thing it names.
        // For types 10 and 255 the window exists, and for 10 even its kind agrees with the claim;
        // the number itself has to be refused.
        system.Add(0x3000, wtZivuvuru, false);
        system.Add(0x4000, wtZivuvuru, false);
        system.Add(0x5000, wtMenuItself, false);
        system.Add(0x6000, static_cast<TWindowType>(10), false);
        // The window under the cursor is a dialog's child; its root is the real click's window.
        const HWND real = system.Add(0x1000, wtOpenSaveDialog);
        system.Windows[Handle(0x1001)] = FakeWindow{real, wtUnknown, false};
        // Replaces the value Add has just set. The handler has to go from this child to its root
        // before comparing, otherwise the clicks on the dialog itself would fail here.
        system.UnderCursor = Handle(0x1001);
        // All but the one not under the cursor lie inside the clicked window: only their claim is wrong.
        for (uintptr_t inside : {0x4000, 0x5000, 0x6000})
            system.Windows[Handle(inside)].Root = real;

        Found(c.window, c.wParam, 100000);
        // Still the starting value, so the refused message was not counted.
        EXPECT_EQ(handler.LastWindowFoundMessage, 0u);
        Found(real, wtOpenSaveDialog, 100100);
        // Placed between two valid clicks to catch a moved stamp: the next click comes 300 ms
        // after the valid one at 100100 but only 200 ms after this one. Had this one been counted,
        // the last click would fall within the burst and only one menu would open.
        Found(c.window, c.wParam, 100200);
        Found(real, wtOpenSaveDialog, 100400); // 300 ms after the last real one
        ASSERT_EQ(system.ShownMenus.size(), 2u);
        for (const Shown &s : system.ShownMenus)
            EXPECT_EQ(s.Window, real);
    }
}

// While the sibling runs, this program takes the right half of a horizontal bar and the lower half
// of a vertical one; the exact middle, x = 960, is not taken. Without a sibling, or with no edge
// known, it takes the whole bar.
TEST_F(HookMessages, TheTaskbarIsSharedByHalvesOnlyWhileTheSiblingRuns)
{
    struct Case
    {
        const char *what;
        bool sibling;
        int edge;
        POINT cursor;
        bool opens;
    } cases[] = {
        {"no sibling, left half of a bottom bar", false, 2, {100, 1060}, true},
        {"bottom, right half", true, 2, {1500, 1060}, true},
        {"bottom, left half", true, 2, {100, 1060}, false},
        {"bottom, the very middle", true, 2, {960, 1060}, false},
        {"top, right half", true, 1, {1500, 10}, true},
        {"top, left half", true, 1, {100, 10}, false},
        {"left, lower half", true, 3, {10, 900}, true},
        {"left, upper half", true, 3, {10, 100}, false},
        {"right, lower half", true, 4, {1900, 900}, true},
        {"right, upper half", true, 4, {1900, 100}, false},
        {"no edge known", true, 0, {100, 100}, true},
    };
    const HWND taskbar = system.Add(0x7000, wtTaskbar);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        system.Sibling = c.sibling;
        system.Edge = c.edge;
        system.CursorAt = c.cursor;
        // Asked directly first, then through a message, so that a failure shows whether the rule
        // or the handler's use of it has changed.
        EXPECT_EQ(CanHandleTaskbarMiddleClick(), c.opens);
        handler = TMessageHandler{};
        system.ShownMenus.clear();
        Found(taskbar, wtTaskbar, 100000);
        EXPECT_EQ(system.ShownMenus.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(handler.LastWindowFoundMessage, 100000u); // a click not taken still counts for the burst
    }
}

// Major version 5 covers Windows 2000 and XP. The limit concerns the two folder-browse kinds only:
// an open or save dialog gets the menu on version 5 as well.
TEST_F(HookMessages, FolderBrowseDialogsGetTheMenuOnlyAfterWindowsXp)
{
    struct Case
    {
        TWindowType type;
        DWORD major;
        bool opens;
    } cases[] = {
        {wtBrowseFolder, 5, false},     {wtBrowseFolderInno, 5, false}, {wtBrowseFolder, 6, true},
        {wtBrowseFolderInno, 10, true}, {wtOpenSaveDialog, 5, true},    {wtDesktop, 10, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.type) << " on " << c.major);
        system.Windows.clear();
        system.ShownMenus.clear();
        handler = TMessageHandler{};
        system.Major = c.major;
        const HWND window = system.Add(0x8000, c.type);
        Found(window, c.type, 100000);
        EXPECT_EQ(system.ShownMenus.size(), c.opens ? 1u : 0u);
    }
}

// This message carries no window: its low byte alone decides between closing the menu, for
// wtMenuItself, and opening it at the cursor. Both kinds of message read and move one stamp, so a
// click reported by either holds back the other.
TEST_F(HookMessages, TheSecondWindowFoundOpensAtTheCursorOrClosesAndSharesTheBurstRule)
{
    const HWND dialog = system.Add(0x1000, wtOpenSaveDialog);
    system.Clock = 100000;
    Post(WmWindowFound2, wtUnknown, 0);
    EXPECT_EQ(system.AtCursor, 1);
    system.Clock = 100100;
    Post(WmWindowFound2, wtMenuItself, 0); // within the burst: nothing
    EXPECT_EQ(system.Closes, 0);
    Found(dialog, wtOpenSaveDialog, 100200); // the stamp moved to 100100
    EXPECT_TRUE(system.ShownMenus.empty());
    // The click at 100200 was ignored but moved the stamp, so this one comes 300 ms later and
    // counts.
    system.Clock = 100500;
    Post(WmWindowFound2, 0x100 | wtMenuItself, 0); // only the low byte counts
    EXPECT_EQ(system.Closes, 1);
    EXPECT_EQ(system.AtCursor, 1);
    EXPECT_TRUE(log.Contains(L"WM_WINDOW_FOUND_2"));
}

// The fake passes the close on to the base class here, which must cope with a menu that is not
// showing. The request still reaches it once, and must not turn into opening the menu.
TEST_F(HookMessages, TheSecondWindowFoundWithTheMenuItselfWhileTheMenuIsHiddenDoesNothing)
{
    system.RealClose = true;
    ASSERT_FALSE(TfrmFolderMenu::MainShows());
    system.Clock = 100000;
    Post(WmWindowFound2, wtMenuItself, 0);
    EXPECT_EQ(system.Closes, 1);
    EXPECT_EQ(system.AtCursor, 0);
    EXPECT_TRUE(system.ShownMenus.empty());
    EXPECT_FALSE(TfrmFolderMenu::MainShows());
}

// The sender passes the text as a global atom and leaves its deletion to the receiver; a missed
// deletion would leave the atom in the session's table, which is limited in size. Line breaks,
// tabs and the 0x7F character are dropped from the text, so one message cannot spread over several
// log lines.
TEST_F(HookMessages, AHookLogLineIsLoggedCleanAndItsAtomDeleted)
{
    const ATOM atom = GlobalAddAtomW(L"hook\r\nline\t7\x7f");
    ASSERT_NE(atom, 0);
    EXPECT_EQ(Post(WmHookLog, atom, 0), 1);
    EXPECT_EQ(GlobalFindAtomW(L"hook\r\nline\t7\x7f"), 0);
    EXPECT_TRUE(log.Contains(L"HOOK LOG: hookline7"));
    // Must stay ahead of the posts below, which cause this very text to be logged.
    EXPECT_FALSE(log.Contains(L"GlobalGetAtomName fail"));

    // An atom already gone, and a number no string atom has, are logged; the result is still 1.
    EXPECT_EQ(Post(WmHookLog, atom, 0), 1);
    EXPECT_TRUE(log.Contains(L"GlobalGetAtomName fail"));
    // String atoms start at 0xC000, so this number can never be one.
    EXPECT_EQ(Post(WmHookLog, 0x1234, 0), 1);

    // A number whose low word is another program's atom names no atom of ours: that atom stays.
    const ATOM other = GlobalAddAtomW(L"someone else's atom");
    ASSERT_NE(other, 0);
    // An ATOM has 16 bits while wParam is wider. Cutting the value down before checking it would
    // turn it into the other atom and delete that, so the range has to be checked on the full
    // value.
    EXPECT_EQ(Post(WmHookLog, 0x10000u | other, 0), 1);
    EXPECT_EQ(GlobalFindAtomW(L"someone else's atom"), other);
    GlobalDeleteAtom(other);
}

// wParam holds the dialog and lParam the atom with its folder. The atom must be read and deleted
// before the dialog is judged, because a refused dialog would otherwise leave it behind. Cleaning
// drops control characters, surrounding quotes and a trailing backslash, but the computer's name
// keeps its backslash.
TEST_F(HookMessages, ADialogsFolderReachesTheTrackingOnlyForALiveDialogAndTheAtomGoesAlways)
{
    struct Case
    {
        const char *what;
        HWND dialog;
        const wchar_t *text;
        const wchar_t *path; // nullptr: nothing reaches the tracking
    } cases[] = {
        {"a path, cleaned", Handle(0x9000), L"\"C:\\Temp\\Work\\\"", L"C:\\Temp\\Work"},
        {"control characters go", Handle(0x9000), L"C:\\Te\tmp\r\n", L"C:\\Temp"},
        {"the computer's name as it is", Handle(0x9000), L"This PC\\", L"This PC\\"},
        {"a dead dialog", Handle(0x9100), L"C:\\Dead", nullptr},
        {"a live window that is no dialog", Handle(0x9200), L"C:\\NoDialog", nullptr},
    };
    system.Add(0x9000, wtOpenSaveDialog, false, true);
    system.Add(0x9200, wtZivuvuru, false, false);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        system.Updated.clear();
        const ATOM atom = GlobalAddAtomW(c.text);
        ASSERT_NE(atom, 0);
        EXPECT_EQ(Post(WmDialogYps, reinterpret_cast<WPARAM>(c.dialog), atom), 1);
        // Checked for refused dialogs as well. The text was added once, so a single deletion makes
        // it vanish; a second one would be needed had it been added twice.
        EXPECT_EQ(GlobalFindAtomW(c.text), 0);
        if (c.path)
        {
            ASSERT_EQ(system.Updated.size(), 1u);
            EXPECT_EQ(system.Updated[0].first, c.dialog);
            EXPECT_EQ(system.Updated[0].second, c.path);
        }
        else
            EXPECT_TRUE(system.Updated.empty());
    }
}

// Creation and activation are passed on only for a window that still exists. An end is passed on
// regardless, since the window may be gone by the time its report arrives, and dropping it would
// leave the tracking with a dead entry. Activation goes to the delayed call, not to the one that
// takes an action.
TEST_F(HookMessages, WindowReportsReachTheTrackingOnlyForWindowsThatExistExceptTheirEnd)
{
    struct Case
    {
        const char *what;
        HWND window;
        int action;
        int handled; // -1: none
        bool activated;
    } cases[] = {
        {"created, live", Handle(0xA000), daCreated, daCreated, false},
        {"created, gone", Handle(0xA100), daCreated, -1, false},
        {"activated, live", Handle(0xA000), daActivated, -1, true},
        {"activated, gone", Handle(0xA100), daActivated, -1, false},
        {"destroyed, gone", Handle(0xA100), daDestroyed, daDestroyed, false},
    };
    // Only 0xA000 is added; 0xA100 stays out of the table and so plays the window already gone.
    system.Add(0xA000, wtOpenSaveDialog, false, true);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        system.Handled.clear();
        system.Activated.clear();
        Post(WmHookWindow, reinterpret_cast<WPARAM>(c.window), c.action);
        if (c.handled < 0)
            EXPECT_TRUE(system.Handled.empty());
        else
        {
            ASSERT_EQ(system.Handled.size(), 1u);
            EXPECT_EQ(system.Handled[0], std::make_pair(c.window, c.handled));
        }
        EXPECT_EQ(system.Activated, c.activated ? std::vector<HWND>{c.window} : std::vector<HWND>{});
    }
}

namespace
{

// The running system's windows and cursor, with the menu and the clock watched.
class RealWindowsSystem : public THookMessageSystem
{
  public:
    // Set by hand so that the burst rule does not depend on how fast the test runs. What is not
    // overridden in this class, such as window, root and cursor queries, comes from the base
    // class.
    DWORD Clock = 100000;
    std::vector<Shown> ShownMenus;
    std::vector<std::pair<HWND, int>> Handled;

    DWORD Now() override
    {
        return Clock;
    }
    void ShowFolderMenu(HWND window, TWindowType type, POINT point) override
    {
        ShownMenus.push_back({window, type, point});
    }
    void ExternalDialogsHandle(HWND window, int action) override
    {
        Handled.emplace_back(window, action);
    }
};

} // namespace

// The same checks over real windows: the open dialog under the cursor, a file-manager window beside it.
TEST(HookMessagesOverRealWindows, OnlyTheDialogUnderTheCursorWithItsOwnKindOpensTheMenu)
{
    // Puts the shared state back from its destructor, so that this also happens when a failed
    // ASSERT leaves the test early. The members take the old numbers on construction, which is why
    // it stands before the registrations.
    struct Restore
    {
        UINT found = WmWindowFound;
        UINT window = WmHookWindow;
        ~Restore()
        {
            FolderTesting::SetHookMessageSystem(nullptr);
            WmWindowFound = found;
            WmHookWindow = window;
        }
    } restore;
    WmWindowFound = RegisterWindowMessageW(L"WM_WINDOW_FOUND by Quorvelle Folder");
    WmHookWindow = RegisterWindowMessageW(L"WM_HOOK_WINDOW by Quorvelle Folder");
    RealWindowsSystem system;
    FolderTesting::SetHookMessageSystem(&system);
    auto dialog = FakeTargets::OpenDialog();
    auto manager = FakeTargets::ZivuvuruWindow();
    // The dialog covers x from 100 to 500 and y from 100 to 400, and the other window starts at x
    // = 600. The cursor at 300, 250 is thus inside the first and clear of the second.
    SetWindowPos(dialog.Window(), HWND_TOP, 100, 100, 400, 300, SWP_SHOWWINDOW);
    SetWindowPos(manager.Window(), HWND_TOP, 600, 100, 300, 300, SWP_SHOWWINDOW);
    // Creating and destroying a window yields a handle that was once valid, as a late report from
    // a hook would carry.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    SetCursorPos(300, 250);
    POINT cursor{};
    // The position is read back because the system may not place the cursor exactly where asked;
    // the menu's point is later compared with this one.
    GetCursorPos(&cursor);
    // Another window on top of the dialog, or a cursor that did not move, would make the cases
    // meaningless, so the test stops here instead.
    ASSERT_EQ(GetAncestor(WindowFromPoint(cursor), GA_ROOT), dialog.Window());

    TMessageHandler handler;
    struct Case
    {
        const char *what;
        HWND window;
        WPARAM type;
        bool opens;
    } cases[] = {
        {"the file manager's window beside the cursor", manager.Window(), wtZivuvuru, false},
        {"the dialog claimed as a file manager", dialog.Window(), wtZivuvuru, false},
        {"a window gone", gone, wtOpenSaveDialog, false},
        {"the dialog, as it is", dialog.Window(), wtOpenSaveDialog, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        system.ShownMenus.clear();
        // More than the 250 ms of the burst rule, so a case that opens nothing does so because of
        // its window or kind and not because of the clock.
        system.Clock += 1000;
        Rtl::WindowMessage msg{WmWindowFound, c.type, reinterpret_cast<LPARAM>(c.window), 0};
        handler.HandleMessage(nullptr, msg);
        ASSERT_EQ(system.ShownMenus.size(), c.opens ? 1u : 0u);
        if (c.opens)
        {
            EXPECT_EQ(system.ShownMenus[0].Window, dialog.Window());
            EXPECT_EQ(system.ShownMenus[0].Point.x, cursor.x);
            EXPECT_EQ(system.ShownMenus[0].Point.y, cursor.y);
        }
    }

    // A window reported created after it was gone is not tracked; a live one is.
    Rtl::WindowMessage created{WmHookWindow, reinterpret_cast<WPARAM>(gone), daCreated, 0};
    handler.HandleMessage(nullptr, created);
    // The same message is sent again with only the window changed, so the single record expected
    // below can come only from the window's being alive.
    created.WParam = reinterpret_cast<WPARAM>(dialog.Window());
    handler.HandleMessage(nullptr, created);
    EXPECT_EQ(system.Handled, (std::vector<std::pair<HWND, int>>{{dialog.Window(), daCreated}}));
}
