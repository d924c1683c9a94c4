// QuorvelleFolder's hot key on its message window: armed from the settings, Ctrl twice instead of a
// value no one can press, replaced when the setting changes, and opening the menu when pressed; where
// the menu opens for the window in front.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Settings.h"
#include "Folder/Setup/CommonSetup.h"
#include "FolderProgram/DoubleCtrl.h"
#include "FolderProgram/Main.h"
#include "FolderProgram/MenuAtCursor.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ShortCut.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/KeyInput.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

using TestSupport::WriteBytes;

constexpr WORD CtrlAltK = Ui::scCtrl | Ui::scAlt | 'K';
constexpr WORD CtrlShiftL = Ui::scCtrl | Ui::scShift | 'L';

// Whether a test registration of the combination succeeds now, i.e. no one else holds it.
bool IsFree(UINT modifiers, UINT key)
{
    if (!RegisterHotKey(nullptr, 0xB000, modifiers, key))
        return false;
    UnregisterHotKey(nullptr, 0xB000);
    return true;
}

class FolderHotkey : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        log.Start();
        RegisterZivuvuruMessage();
        FolderTesting::SetProgramFolder(dir.Path());
        // Only its presence matters to the hot-key part of the set-up.
        WriteBytes(dir.File(L"Folder.dll"), "the hook library");
        savedFolder = FolderConfigurationFolder;
        FolderConfigurationFolder = dir.Path();
        WNDCLASSW wc{};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"FolderHotkeyTestMessageWindow";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        savedMessageWindow = MessageWindowHandle;
        MessageWindowHandle = window;
        SetFolderCommonBuild(&FolderProgramFolderCommon());
        SetDoubleCtrlDetection(StartDoubleCtrlDetection, StopDoubleCtrlDetection);
        FolderMainTesting::SetShowFolderMenuAtCursor([this] { ++shown; });
    }
    void TearDown() override
    {
        FolderTesting::ResetFolderCommon();
        SetFolderCommonBuild(nullptr);
        SetDoubleCtrlDetection(nullptr, nullptr);
        StopDoubleCtrlDetection();
        FolderMainTesting::SetShowFolderMenuAtCursor(nullptr);
        MessageWindowHandle = savedMessageWindow;
        DestroyWindow(window);
        FolderTesting::SetProgramFolder({});
        FolderConfigurationFolder = savedFolder;
        FolderSettings = TFolderSettings{};
        log.Stop();
        UiTest::TearDown();
    }
    void WriteSettings(long long hotkey)
    {
        WriteBytes(FolderSettingsFileName(), "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(hotkey) +
                                                 "\r\n\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
    }

    TestSupport::LogCapture log;
    TestSupport::TempDir dir;
    std::wstring savedFolder;
    HWND window = nullptr;
    HWND savedMessageWindow = nullptr;
    int shown = 0;
};

} // namespace

TEST_F(FolderHotkey, AHotKeyIsRegisteredOnTheMessageWindowUntilDeInitAndZeroWatchesForCtrlTwice)
{
    FolderSettings.ShowFolderMenuOnHotkey = CtrlAltK;
    FolderInit(false, true);
    EXPECT_FALSE(DoubleCtrlDetectionRuns());
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(nullptr, 0xB000, MOD_CONTROL | MOD_ALT, 'K')) << "ours holds it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    FolderInit(false, true); // armed already: not again
    EXPECT_FALSE(log.Contains(L"fail"));

    // Pressed, it opens the menu through the message window.
    TestSupport::SendChord({VK_CONTROL, VK_MENU, 'K'});
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        Ui::Application().ProcessMessages();
        return shown == 1;
    }));

    FolderDeInit(false, true);
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_ALT, 'K'));

    FolderSettings.ShowFolderMenuOnHotkey = 0;
    FolderInit(false, true);
    EXPECT_TRUE(DoubleCtrlDetectionRuns());
    FolderDeInit(false, true);
    EXPECT_FALSE(DoubleCtrlDetectionRuns());
    EXPECT_FALSE(log.Contains(L"fail"));
}

TEST_F(FolderHotkey, AStoredValueNoOneCanPressAsAHotKeyMeansCtrlTwiceAndIsLogged)
{
    struct Case
    {
        const char *what;
        long long stored;
        const wchar_t *logged;
    } cases[] = {
        {"beyond 16 bits", 70000, L"ShowFolderMenuOnHotkey out of range"},
        {"Shift+A", Ui::scShift | 'A', L"Hotkey unusable"},
        {"Ctrl without a key", Ui::scCtrl, L"Hotkey unusable"},
        {"a plain letter", 'A', L"Hotkey unusable"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        log.Stop();
        log.Start();
        FolderSettings = TFolderSettings{};
        WriteSettings(c.stored);
        LoadFolderSettingsFile();
        FolderInit(false, true);
        EXPECT_TRUE(DoubleCtrlDetectionRuns());
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_TRUE(IsFree(MOD_SHIFT, 'A'));
        EXPECT_TRUE(IsFree(0, 'A'));
        FolderDeInit(false, true);
    }
}

TEST_F(FolderHotkey, ACombinationAnotherProgramHoldsIsLoggedAndArmsNothing)
{
    ASSERT_TRUE(RegisterHotKey(nullptr, 0xB001, MOD_CONTROL | MOD_ALT, 'K'));
    FolderSettings.ShowFolderMenuOnHotkey = CtrlAltK;
    FolderInit(false, true);
    UnregisterHotKey(nullptr, 0xB001);
    EXPECT_TRUE(log.Contains(L"RegisterHotKey fail"));
    EXPECT_FALSE(DoubleCtrlDetectionRuns());
    // Nothing of ours to give back.
    FolderDeInit(false, true);
    EXPECT_FALSE(log.Contains(L"UnregisterHotKey fail"));
}

TEST_F(FolderHotkey, ANewHotKeyReplacesTheOldOneAfterTheOptionAndAfterCodeNineteen)
{
    FolderSettings.ShowFolderMenuOnHotkey = CtrlAltK;
    FolderInit(false, true);
    ASSERT_FALSE(IsFree(MOD_CONTROL | MOD_ALT, 'K'));

    // The option of the program's own menu saves and re-installs the hot-key part.
    FolderSettings.ShowFolderMenuOnHotkey = CtrlShiftL;
    ReinstallFolderHook(false, true);
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_ALT, 'K'));
    EXPECT_FALSE(IsFree(MOD_CONTROL | MOD_SHIFT, 'L'));

    // The main program saved a new one and tells with code 19.
    WriteSettings(CtrlAltK);
    SendMessageW(window, WM_ZIVUVURU_FOLDER, pcFolderSettingsChanged, 0);
    EXPECT_EQ(FolderSettings.ShowFolderMenuOnHotkey, CtrlAltK);
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_SHIFT, 'L'));
    EXPECT_FALSE(IsFree(MOD_CONTROL | MOD_ALT, 'K'));

    // The old one no longer opens the menu; the new one does.
    TestSupport::SendChord({VK_CONTROL, VK_SHIFT, 'L'});
    TestSupport::SendChord({VK_CONTROL, VK_MENU, 'K'});
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        Ui::Application().ProcessMessages();
        return shown >= 1;
    }));
    for (int i = 0; i < 20; ++i)
    {
        Ui::Application().ProcessMessages();
        Sleep(10);
    }
    EXPECT_EQ(shown, 1);

    // Back to Ctrl twice.
    WriteSettings(0);
    SendMessageW(window, WM_ZIVUVURU_FOLDER, pcFolderSettingsChanged, 0);
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_ALT, 'K'));
    EXPECT_TRUE(DoubleCtrlDetectionRuns());

    // Code 19 for another option leaves the hot-key part alone.
    const HWND rawWindow = DoubleCtrlTesting::RawInputWindow();
    SendMessageW(window, WM_ZIVUVURU_FOLDER, pcFolderSettingsChanged, 0);
    EXPECT_EQ(DoubleCtrlTesting::RawInputWindow(), rawWindow);
    EXPECT_FALSE(log.Contains(L"fail"));
}

// A box of the folder-menu program ("The path is not exist...") comes to the front over the windows that
// stay on top and takes the keys: Enter answers it. The hot key pressed meanwhile opens no menu over it
// but brings the box forward again.
TEST_F(FolderHotkey, ABoxComesToTheFrontTakesEnterAndKeepsTheMenuShut)
{
    Ui::TApplication &app = Ui::Application();
    const std::wstring title = app.Title();
    const bool showMainForm = app.ShowMainForm(), onTaskBar = app.MainFormOnTaskBar();
    SetUpFolderApplication(app);
    // Something of another window in front, as when the box comes up from the favourite editor.
    HWND other = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    HWND box = nullptr;
    int shownWhileBox = -1;
    bool boxInFront = false;
    bool boxBackInFront = false;
    Ui::CallDelayed(100, [&] {
        box = FindWindowW(L"#32770", L"Quorvelle Folder");
        if (!box)
            return;
        boxInFront = GetForegroundWindow() == box;
        SetForegroundWindow(other);
        SendMessageW(window, WM_HOTKEY, 1, 0);
        shownWhileBox = shown;
        boxBackInFront = GetForegroundWindow() == box;
        TestSupport::SendChord({VK_RETURN});
    });
    // Ended after a while whatever happens, so a box that takes no key fails the test instead of hanging it.
    Ui::CallDelayed(3000, [&] {
        if (HWND left = FindWindowW(L"#32770", L"Quorvelle Folder"))
            PostMessageW(left, WM_COMMAND, IDNO, 0);
    });
    const int answer = app.ShowMessageBox(L"The path is not exist. Are you sure you want to use it?",
                                          L"Quorvelle Folder", MB_YESNO | MB_ICONERROR);
    Ui::SetMessageBoxFlags(0);
    app.SetTitle(title);
    app.SetShowMainForm(showMainForm);
    app.SetMainFormOnTaskBar(onTaskBar);
    DestroyWindow(other);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(boxInFront);
    EXPECT_EQ(shownWhileBox, 0) << "the hot key opened the menu over the box";
    EXPECT_TRUE(boxBackInFront);
    EXPECT_EQ(answer, IDYES) << "Enter did not reach the box";
    SendMessageW(window, WM_HOTKEY, 1, 0);
    EXPECT_EQ(shown, 1) << "once the box is answered the hot key opens the menu again";
}

// A window gets a taskbar button when it shows unowned without WS_EX_TOOLWINDOW, or with WS_EX_APPWINDOW.
bool WouldHaveTaskbarButton(HWND window)
{
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    return (ex & WS_EX_APPWINDOW) || (!GetWindow(window, GW_OWNER) && !(ex & WS_EX_TOOLWINDOW));
}

// The folder-menu program's own windows stand for nothing of the user's: neither the application window
// nor the hidden main form would get a (blank) taskbar button if something activated it.
TEST(FolderApplication, NeitherTheApplicationWindowNorTheMainFormWouldHaveATaskbarButton)
{
    Ui::TApplication &app = Ui::Application();
    const std::wstring title = app.Title();
    const bool showMainForm = app.ShowMainForm(), onTaskBar = app.MainFormOnTaskBar();
    const LONG_PTR appStyle = GetWindowLongPtrW(app.Handle(), GWL_EXSTYLE);
    SetUpFolderApplication(app);
    EXPECT_FALSE(WouldHaveTaskbarButton(app.Handle()));
    {
        TQuorvelle_Folder_Main_Form form(nullptr);
        EXPECT_FALSE(WouldHaveTaskbarButton(form.Handle()));
        wchar_t name[64] = {};
        GetClassNameW(form.Handle(), name, 64);
        EXPECT_STREQ(name, L"TQuorvelle_Folder_Main_Form");
    }
    Ui::SetMessageBoxFlags(0);
    SetWindowLongPtrW(app.Handle(), GWL_EXSTYLE, appStyle);
    app.SetTitle(title);
    app.SetShowMainForm(showMainForm);
    app.SetMainFormOnTaskBar(onTaskBar);
}

TEST(MenuAtCursorPlace, TheMenuOpensAtThePaneTheWindowOrTheScreensMiddle)
{
    HWND some = reinterpret_cast<HWND>(0x1234);
    const RECT window{100, 50, 701, 451};
    const RECT left{-1280, 0, 0, 1024};
    struct Case
    {
        const char *what;
        TMenuAtCursorFacts facts;
        TWindowType kind;
        POINT point;
    } cases[] = {
        {"no foreground on one 1920x1080 monitor",
         {nullptr, wtUnknown, 0, false, {}, 1920, 1080, 1, {0, 0, 1920, 1080}},
         wtDesktop,
         {960, 540}},
        {"an open dialog: its middle",
         {some, wtOpenSaveDialog, 0, true, window, 1920, 1080, 1, {}},
         wtOpenSaveDialog,
         {400, 250}},
        {"a window of no known kind counts as the desktop",
         {some, wtUnknown, 0, true, window, 1920, 1080, 1, {}},
         wtDesktop,
         {400, 250}},
        {"a workspace window's pane left of the primary monitor",
         {some,
          wtQuorvelle,
          static_cast<LRESULT>(MAKELONG(static_cast<WORD>(-640), 300)),
          true,
          window,
          1920,
          1080,
          2,
          {}},
         wtQuorvelle,
         {-640, 300}},
        {"a workspace window's pane above it",
         {some,
          wtQuorvelle,
          static_cast<LRESULT>(MAKELONG(50, static_cast<WORD>(-200))),
          true,
          window,
          1920,
          1080,
          2,
          {}},
         wtQuorvelle,
         {50, -200}},
        {"a workspace window without an answer: its middle",
         {some, wtQuorvelle, 0, true, window, 1920, 1080, 1, {}},
         wtQuorvelle,
         {400, 250}},
        {"a window whose rectangle cannot be read: the screen's middle",
         {some, wtZivuvuru, 0, false, {}, 1920, 1080, 1, {}},
         wtZivuvuru,
         {960, 540}},
        {"the desktop with two monitors: the cursor's",
         {some, wtDesktop, 0, true, window, 1920, 1080, 2, left},
         wtDesktop,
         {-640, 512}},
        {"no foreground with two monitors: the cursor's",
         {nullptr, wtUnknown, 0, false, {}, 1920, 1080, 2, left},
         wtDesktop,
         {-640, 512}},
        {"the taskbar with two monitors: its middle",
         {some, wtTaskbar, 0, true, window, 1920, 1080, 2, left},
         wtTaskbar,
         {400, 250}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const TMenuAtCursorPlace place = MenuPlaceAtCursor(c.facts);
        EXPECT_EQ(place.Kind, c.kind);
        EXPECT_EQ(place.Point.x, c.point.x);
        EXPECT_EQ(place.Point.y, c.point.y);
    }
}

namespace
{

// A workspace window as the centre request sees it: it answers with a point, ignores the request, or
// hangs on another thread.
LRESULT CALLBACK CenterAnswerProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WORKSPACE_GET_CENTER && IsFirstGuard(wParam))
        return GetWindowLongPtrW(wnd, GWLP_USERDATA);
    return DefWindowProcW(wnd, message, wParam, lParam);
}

} // namespace

TEST(MenuAtCursorPlace, TheCentreRequestTakesTheWorkspaceWindowsSignedAnswerAndGivesUpAfter200Ms)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = CenterAnswerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CentreAnswerWorkspace";
    RegisterClassW(&wc);
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(wnd, nullptr);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, MAKELONG(static_cast<WORD>(-640), static_cast<WORD>(-20)));
    TMenuAtCursorFacts facts{wnd, wtQuorvelle, RequestWorkspaceCenter(wnd), true, RECT{0, 0, 100, 100}, 1920, 1080,
                             2,   {}};
    const TMenuAtCursorPlace place = MenuPlaceAtCursor(facts);
    EXPECT_EQ(place.Point.x, -640);
    EXPECT_EQ(place.Point.y, -20);
    DestroyWindow(wnd);

    // A window on a thread that does not take messages.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        hung = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetEvent(created);
        WaitForSingleObject(release, 10000);
        DestroyWindow(hung);
    });
    WaitForSingleObject(created, 5000);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RequestWorkspaceCenter(hung), 0);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 150u);
    EXPECT_LE(took, 600u);
    SetEvent(release);
    owner.join();
    CloseHandle(release);
    CloseHandle(created);
}
