// The folder menu window as real windows: its making ahead, its showing over each kind of target
// (status answers of workspace windows included), its keys, its options menu and a choice's effect on
// the target, with fake targets and a stand-in for the other program.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/PeerMessages.h"
#include "Common/Utils.h"
#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Collection.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/DropRules.h"
#include "Folder/Ui/Item.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/ItemEditor.h"
#include "Folder/Ui/Menu.h"
#include "Folder/Targets/MenuTargets.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Folder/MenuFixture.h"
#include "tests/Folder/MenuTestAccess.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/MenuShot.h"
#include "tests/Support/Screenshot.h"

using FolderCollection::GetFavoriteCollection;
using FolderTesting::AddFavorite;

namespace
{

struct Click
{
    TFolderButton Button;
    std::wstring Path;
};

// A workspace window of the main program as the menu sees it: it answers the status request with
// StatusAnswer and takes folder-button commands (reading and deleting the atom when it acknowledges).
struct WorkspaceStandIn
{
    static inline LRESULT StatusAnswer = 0;
    static inline LPARAM StatusRequest = 0;
    static inline LRESULT ButtonAnswer = WorkspaceGuardAck;
    static inline std::vector<std::pair<WPARAM, std::wstring>> Buttons;

    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_WORKSPACE_GET_STATUS && w == WorkspaceGuardFirst)
        {
            StatusRequest = l;
            return StatusAnswer;
        }
        if (m == WM_WORKSPACE_FOLDER_BUTTON)
        {
            wchar_t text[300] = {};
            GlobalGetAtomNameW(static_cast<ATOM>(l), text, 300);
            Buttons.push_back({w, text});
            if (ButtonAnswer == WorkspaceGuardAck)
                GlobalDeleteAtom(static_cast<ATOM>(l));
            return ButtonAnswer;
        }
        return DefWindowProcW(h, m, w, l);
    }
};

// The main program's message window: takes the registered message as the main program does.
struct PeerStandIn
{
    static inline std::vector<std::pair<WPARAM, std::wstring>> Requests;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m != 0 && m == WM_ZIVUVURU_FOLDER)
        {
            std::wstring text;
            if (IsStringAtom(l))
                ReadAndDeleteAtom(l, text, L"test");
            Requests.push_back({w, text});
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
};

std::wstring BuiltProgram(const wchar_t *name)
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\'));
    p.resize(p.find_last_of(L'\\') + 1);
    return p + name;
}

class FolderMenu : public FolderTesting::MenuFixture
{
  protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        Ui::SetErrorBeepHook([this] { ++beeps; });
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
        MenuTargetsTesting::SetRecorder([this](const std::wstring &call, HWND window, const std::wstring &path) {
            targets.push_back({call, window, path, Rtl::TickCount64()});
        });
        program = LoadLibraryExW(BuiltProgram(L"QuorvelleFolder.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (program)
            Ui::SetPictureModule(program);
        // The programs' common controls (the search box's cue) as the built program has them.
        ACTCTXW context{};
        context.cbSize = sizeof(context);
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        const std::wstring exe = BuiltProgram(L"QuorvelleFolder.exe");
        context.lpSource = exe.c_str();
        context.lpResourceName = MAKEINTRESOURCEW(1);
        actCtx = CreateActCtxW(&context);
        if (actCtx != INVALID_HANDLE_VALUE)
            ActivateActCtx(actCtx, &actCookie);
        WorkspaceStandIn::StatusAnswer = 0;
        WorkspaceStandIn::ButtonAnswer = WorkspaceGuardAck;
        WorkspaceStandIn::Buttons.clear();
        onClick = [this](Ui::TComponent *, TFolderButton button, const std::wstring &path, const std::wstring &) {
            clicks.push_back({button, path});
        };
    }
    void TearDown() override
    {
        FolderMenuTesting::FreeMenus();
        if (actCtx != INVALID_HANDLE_VALUE)
        {
            DeactivateActCtx(0, actCookie);
            ReleaseActCtx(actCtx);
        }
        for (HWND w : windows)
            DestroyWindow(w);
        Ui::Application().ProcessMessages();
        FolderMenuTesting::SetHotkeyEditor(nullptr);
        FolderMenuTesting::SetRecentFolders(nullptr);
        MenuTargetsTesting::SetRecorder(nullptr);
        Ui::Application().OnException = nullptr;
        Ui::SetErrorBeepHook(nullptr);
        Ui::SetPictureModule(nullptr);
        if (program)
            FreeLibrary(program);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
        MenuFixture::TearDown();
    }

    void AddFolders(std::initializer_list<const wchar_t *> names)
    {
        for (const wchar_t *name : names)
            AddFavorite(name, Folder(name));
    }
    // A top-level window of a class, as another program's window would be.
    HWND Target(const wchar_t *className, const wchar_t *caption = L"Target")
    {
        HWND w = CreateWindowExW(0, className, caption, WS_POPUP | WS_VISIBLE, 200, 200, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        windows.push_back(w);
        return w;
    }
    HWND Workspace()
    {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = WorkspaceStandIn::Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"QzMenuTestWorkspace";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        return Target(L"QzMenuTestWorkspace", L"Workspace");
    }
    TfrmFolderMenu *Show(HWND window, TWindowType kind, POINT at = {300, 300}, const std::wstring &search = L"",
                         bool ownClick = false)
    {
        if (!ownClick)
            MenuTestAccess::MakeMain(onClick);
        TfrmFolderMenu::ShowMain(Request(window, kind, at, search));
        Pump(50);
        return TfrmFolderMenu::Main();
    }
    // A showing as the programs ask for it over a window, with the status request of the pane under
    // the point.
    static TFolderMenuRequest Request(HWND window, TWindowType kind, POINT at, const std::wstring &search = L"")
    {
        TFolderMenuRequest request;
        request.Window = window;
        request.WindowType = kind;
        request.Point = at;
        request.StatusRequest = 786;
        request.SearchText = search;
        return request;
    }
    static void Pump(DWORD ms)
    {
        const ULONGLONG end = GetTickCount64() + ms;
        do
        {
            Ui::Application().ProcessMessages();
            Sleep(10);
        } while (GetTickCount64() < end);
    }
    // Captions of the favourites list's rows shown, top to bottom.
    static std::vector<std::wstring> Shown(const TFolders *list)
    {
        std::vector<std::wstring> captions;
        const std::vector<TFolderItem *> shown = list->VisibleItems();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            captions.push_back((*it)->Favorite()->Caption);
        return captions;
    }
    // A key pressed and released at the window that has the keyboard, or at the favourites list.
    void Key(TfrmFolderMenu *menu, WORD vk)
    {
        HWND focus = GetFocus();
        if (!focus || (focus != menu->Handle() && !IsChild(menu->Handle(), focus)))
            focus = MenuTestAccess::Favorites(menu)->Handle();
        PostMessageW(focus, WM_KEYDOWN, vk, 1);
        Pump(30);
        focus = GetFocus();
        if (!focus || (focus != menu->Handle() && !IsChild(menu->Handle(), focus)))
            focus = MenuTestAccess::Favorites(menu)->Handle();
        PostMessageW(focus, WM_KEYUP, vk, 0xC0000001);
        Pump(30);
    }

    // Keys pressed and released in quick succession: all of them queued for the window with the
    // keyboard before the menu runs any.
    void Burst(TfrmFolderMenu *menu, const std::vector<WORD> &keys)
    {
        HWND focus = GetFocus();
        if (!focus || (focus != menu->Handle() && !IsChild(menu->Handle(), focus)))
            focus = MenuTestAccess::Favorites(menu)->Handle();
        for (WORD vk : keys)
        {
            PostMessageW(focus, WM_KEYDOWN, vk, 1);
            PostMessageW(focus, WM_KEYUP, vk, 0xC0000001);
        }
        Pump(100);
    }

    struct TargetCall
    {
        std::wstring Call;
        HWND Window;
        std::wstring Path;
        uint64_t Tick;
    };

    TFolderClick onClick;
    std::vector<Click> clicks;
    std::vector<TargetCall> targets;
    std::vector<HWND> windows;
    std::vector<std::wstring> errors;
    HMODULE program = nullptr;
    HANDLE actCtx = INVALID_HANDLE_VALUE;
    ULONG_PTR actCookie = 0;
    int beeps = 0;
};

TEST_F(FolderMenu, MadeAheadItIsAHiddenTopMostToolWindowWithAShadow)
{
    AddFolders({L"A"});
    TfrmFolderMenu::MakeMainAhead();
    TfrmFolderMenu *menu = TfrmFolderMenu::Main();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->HandleAllocated());
    EXPECT_FALSE(menu->Visible());
    EXPECT_FALSE(IsWindowVisible(menu->Handle()));
    EXPECT_EQ(FindWindowW(L"TfrmFolderMenu", nullptr), menu->Handle());
    const LONG_PTR ex = GetWindowLongPtrW(menu->Handle(), GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_FALSE(ex & WS_EX_APPWINDOW);
    EXPECT_TRUE(GetClassLongPtrW(menu->Handle(), GCL_STYLE) & CS_DROPSHADOW);
    EXPECT_EQ(GetWindowLongPtrW(menu->Handle(), GWLP_HWNDPARENT), 0);
    // A second making changes nothing; the first showing uses the form made ahead.
    TfrmFolderMenu::MakeMainAhead();
    EXPECT_EQ(TfrmFolderMenu::Main(), menu);
    EXPECT_EQ(Show(Target(L"#32770", L"Open"), wtOpenSaveDialog), menu);
    EXPECT_TRUE(menu->Visible());
}

// Whatever came before a showing, it ends with the menu shown, top-most, in front of every other
// window, active with the foreground and the keys in its favourites list; the target stays the one it
// was shown over. A top-most target made after the menu is the window a showing without a raise would
// leave it behind.
TEST_F(FolderMenu, EveryShowingEndsInFrontTopMostActiveWithTheListFocused)
{
    AddFolders({L"Documents", L"Downloads", L"Music"});
    MenuTestAccess::MakeMain(onClick);
    TfrmFolderMenu *menu = TfrmFolderMenu::Main();
    ASSERT_NE(menu, nullptr);
    HWND dialog = Target(L"#32770", L"Open");
    HWND topmost = CreateWindowExW(WS_EX_TOPMOST, L"#32770", L"Top-most", WS_POPUP | WS_VISIBLE, 250, 250, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
    windows.push_back(topmost);

    struct Case
    {
        const char *Name;
        HWND Over;
        // What happens before the showing (the menu shown or hidden by then).
        std::function<void()> Before;
        // The window in front before the showing is the one the menu gives the front back to (a
        // showing over the menu itself takes whatever came forward when it hid).
        bool RemembersTarget = true;
    };
    const Case cases[] = {
        {"the first showing", dialog, [] {}},
        {"a second showing after Esc closed it", dialog, [&] { Key(menu, VK_ESCAPE); }},
        {"the hot key again while it shows", dialog, [] {}, false},
        {"after the search box had the keys", dialog,
         [&] {
             MenuTestAccess::SearchBox(menu)->SetFocus();
             TfrmFolderMenu::CloseMain();
         }},
        {"after the target took the front back", dialog, [&] { SetForegroundWindow(dialog); }},
        {"over a top-most window made after it", topmost,
         [&] {
             TfrmFolderMenu::CloseMain();
             SetForegroundWindow(topmost);
         }},
        {"again over the top-most window", topmost, [] {}, false},
    };
    auto check = [&](const Case &c, const char *when) {
        SCOPED_TRACE(std::string(c.Name) + ", " + when);
        HWND h = menu->Handle();
        EXPECT_TRUE(menu->Visible() && IsWindowVisible(h));
        EXPECT_EQ(GetForegroundWindow(), h);
        EXPECT_EQ(GetActiveWindow(), h);
        EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
        for (HWND above = GetWindow(h, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
            EXPECT_FALSE(IsWindowVisible(above)) << "a window in front of the menu";
        EXPECT_EQ(GetFocus(), MenuTestAccess::Favorites(menu)->Handle());
        EXPECT_EQ(MenuTestAccess::Target(menu), c.Over);
        if (c.RemembersTarget)
        {
            EXPECT_EQ(MenuTestAccess::PreviousFront(menu), c.Over);
        }
    };
    for (const Case &c : cases)
    {
        c.Before();
        Pump(30);
        if (!menu->Visible())
        {
            SetForegroundWindow(c.Over);
            Pump(30);
        }
        ASSERT_TRUE(TfrmFolderMenu::ShowMain(Request(c.Over, wtOpenSaveDialog, {300, 300})));
        check(c, "at once");
        Pump(50);
        check(c, "a moment later");
    }
}

// A showing paints the menu's own windows at once: only the search box, a system control, is left to
// paint itself, and what then shows is what every window paints itself (the options button of the
// folder-menu program included), over a dialog and over the desktop.
TEST_F(FolderMenu, AShowingLeavesOnlyTheSearchBoxToPaintAndShowsWhatEachWindowPaints)
{
    AddFolders({L"Documents", L"Downloads", L"Music", L"Pictures"});
    host.folderProgram = true;
    struct Case
    {
        const wchar_t *Name;
        const wchar_t *ClassName;
        TWindowType Kind;
    };
    const Case cases[] = {{L"FolderMenuPaintedDialog", L"#32770", wtOpenSaveDialog},
                          {L"FolderMenuPaintedDesktop", L"STATIC", wtDesktop}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.Name));
        MenuTestAccess::MakeMain(onClick);
        HWND target = Target(c.ClassName, L"");
        SetForegroundWindow(target);
        ASSERT_TRUE(TfrmFolderMenu::ShowMain(Request(target, c.Kind, {300, 300})));
        TfrmFolderMenu *menu = TfrmFolderMenu::Main();
        std::vector<HWND> waiting;
        if (GetUpdateRect(menu->Handle(), nullptr, FALSE))
            waiting.push_back(menu->Handle());
        struct Waiting
        {
            static BOOL CALLBACK Add(HWND child, LPARAM l)
            {
                if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE))
                    reinterpret_cast<std::vector<HWND> *>(l)->push_back(child);
                return TRUE;
            }
        };
        EnumChildWindows(menu->Handle(), Waiting::Add, reinterpret_cast<LPARAM>(&waiting));
        EXPECT_EQ(waiting, std::vector<HWND>{MenuTestAccess::SearchBox(menu)->Handle()});
        EXPECT_TRUE(MenuTestAccess::OptionsButton(menu)->Visible());
        Pump(30);
        const TestSupport::WindowPixels shown = TestSupport::ScreenPixels(menu->Handle(), false);
        ASSERT_FALSE(shown.Bgra.empty());
        RedrawWindow(menu->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const TestSupport::WindowPixels painted = TestSupport::ScreenPixels(menu->Handle(), false);
        EXPECT_TRUE(shown.Bgra == painted.Bgra);
        EXPECT_TRUE(TestSupport::SaveScreenshot(menu->Handle(), c.Name));
        TfrmFolderMenu::CloseMain();
        Pump(30);
    }
}

TEST_F(FolderMenu, OverADialogItListsTheFavouritesBesideThePointUnderTheSearchBar)
{
    AddFolders({L"Documents", L"Downloads", L"Music"});
    host.workspaces = {{L"001", L"Work", 0, false}};
    HWND dialog = Target(L"#32770", L"Open");
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog, {300, 300});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Visible());
    EXPECT_EQ(MenuTestAccess::Target(menu), dialog);
    EXPECT_EQ(MenuTestAccess::TargetKind(menu), wtOpenSaveDialog);
    EXPECT_EQ(Shown(MenuTestAccess::Favorites(menu)),
              (std::vector<std::wstring>{L"Documents", L"Downloads", L"Music"}));
    EXPECT_EQ(menu->Left(), 305);
    EXPECT_EQ(menu->Top(), 300 - menu->Height() / 2);
    // The main program's build has no options button; the search bar is on top with its cue.
    EXPECT_FALSE(MenuTestAccess::OptionsButton(menu)->Visible());
    EXPECT_TRUE(MenuTestAccess::SearchBar(menu)->Visible());
    EXPECT_EQ(MenuTestAccess::SearchBox(menu)->TextHint(), L"Quick search");
    RECT bar{}, list{};
    GetWindowRect(MenuTestAccess::SearchBar(menu)->Handle(), &bar);
    GetWindowRect(MenuTestAccess::MainPanel(menu)->Handle(), &list);
    EXPECT_LT(bar.bottom, list.top + 1);
    EXPECT_EQ(menu->ClientHeight(),
              MenuTestAccess::Favorites(menu)->GetHeight() + 2 + MenuTestAccess::SearchBar(menu)->Height() + 1);
    EXPECT_EQ(menu->ClientWidth(), MenuTestAccess::MainPanel(menu)->Width() + 2);
    EXPECT_FALSE(MenuTestAccess::RecentPanel(menu)->Visible()); // no recent folders yet
    EXPECT_TRUE(log.Contains(L"Left=305"));
    // Its activation while it shows is no error.
    EXPECT_FALSE(log.Contains(L"not IsWindowVisible"));
    EXPECT_TRUE(TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuDialog"));

    // On a monitor of 144 dpi the search bar still stands over the list, and the list is whole.
    menu->Hide();
    menu->ScaleForDpi(144);
    ASSERT_EQ(Show(dialog, wtOpenSaveDialog, {300, 300}), menu);
    ASSERT_TRUE(menu->Visible());
    GetWindowRect(MenuTestAccess::SearchBar(menu)->Handle(), &bar);
    GetWindowRect(MenuTestAccess::MainPanel(menu)->Handle(), &list);
    EXPECT_LT(bar.bottom, list.top + 1);
    EXPECT_EQ(menu->ClientHeight(),
              MenuTestAccess::Favorites(menu)->GetHeight() + 2 + MenuTestAccess::SearchBar(menu)->Height() + 1);
    EXPECT_TRUE(TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuDialog_144"));
}

// A thousand favourites: the menu stays within its monitor and makes row windows only for the rows in
// view; the wheel over the list scrolls it wherever the focus is, and the
// rows scrolled in get their windows.
TEST_F(FolderMenu, AThousandFavouritesScrollInAMenuNoTallerThanItsMonitor)
{
    for (int i = 1; i <= 1000; ++i)
        FolderTesting::AddFavorite(L"Favourite " + std::to_wstring(i), L"C:\\Folder" + std::to_wstring(i));
    HWND desktop = Target(L"STATIC", L"");
    for (const int dpi : {96, 144})
    {
        TfrmFolderMenu *menu = Show(desktop, wtDesktop, {300, 300});
        ASSERT_NE(menu, nullptr);
        if (dpi != 96)
        {
            menu->Hide();
            menu->ScaleForDpi(dpi);
            ASSERT_EQ(Show(desktop, wtDesktop, {300, 300}), menu);
        }
        ASSERT_TRUE(menu->Visible());
        TFolders *list = MenuTestAccess::Favorites(menu);
        ASSERT_EQ(list->Count(), 1000);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(menu->Handle(), MONITOR_DEFAULTTONEAREST), &info));
        EXPECT_LE(menu->Height(), info.rcMonitor.bottom - info.rcMonitor.top);
        EXPECT_GE(menu->Top(), info.rcMonitor.top);
        const int h = list->VisibleItems().back()->Height();
        const int fit = (list->Height() + h - 1) / h + 2;
        // The rows scrolled past keep their windows, hidden, until the next rebuild.
        if (dpi == 96)
        {
            EXPECT_LE(FolderTesting::RowWindows(list, false), fit);
        }
        EXPECT_LE(FolderTesting::RowWindows(list, true), fit) << dpi << " dpi";

        RECT r{};
        GetWindowRect(list->Handle(), &r);
        SendMessageW(menu->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(r.left + 10, r.top + 10));
        EXPECT_EQ(list->RowsScrolled(), 3 * h) << "three rows a notch";
        list->ScrollBy(FolderTesting::Entry(list, L"Favourite 500")->ListTop() - list->Height() / 2 - 3 * h);
        Pump(50);
        TFolderItem *middle = FolderTesting::Entry(list, L"Favourite 500");
        ASSERT_NE(middle, nullptr);
        ASSERT_TRUE(middle->HandleAllocated());
        EXPECT_TRUE(IsWindowVisible(middle->Handle()));
        EXPECT_LE(FolderTesting::RowWindows(list, true), fit);
        EXPECT_TRUE(
            TestSupport::SaveScreenshot(menu->Handle(), dpi == 96 ? L"FolderMenuThousand" : L"FolderMenuThousand_144"));
        menu->Hide();
    }
}

TEST_F(FolderMenu, OverTheDesktopTheFolderProgramListsWorkspacesCommandsAndItsOptionsButton)
{
    host.folderProgram = true;
    AddFolders({L"Documents", L"Projects"});
    host.workspaces = {{L"001", L"Work", 0, false}, {L"002", L"Home", 0, false}};
    const int right = GetSystemMetrics(SM_CXSCREEN);
    TfrmFolderMenu *menu = Show(Target(L"STATIC", L""), wtDesktop, {right - 20, 300});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Visible());
    const std::vector<std::wstring> shown = Shown(MenuTestAccess::Favorites(menu));
    for (const wchar_t *caption : {L"Documents", L"Projects", L"Work", L"Home"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), caption), shown.end()) << Rtl::ToUtf8(caption);
    EXPECT_TRUE(MenuTestAccess::OptionsButton(menu)->Visible());
    // Passing the right edge of the monitor, it stands left of the point.
    EXPECT_EQ(menu->Left(), right - 20 - menu->Width() - 5);
    RECT button{}, bar{};
    GetWindowRect(MenuTestAccess::OptionsButton(menu)->Handle(), &button);
    GetWindowRect(MenuTestAccess::SearchBar(menu)->Handle(), &bar);
    EXPECT_EQ(button.right, bar.right);
    EXPECT_TRUE(TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuDesktop"));
}

TEST_F(FolderMenu, AnEmptyResultBeepsAndShowsNothing)
{
    HWND dialog = Target(L"#32770", L"Open");
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->Visible());
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(log.Contains(L"Empty result"));

    // Over the desktop, workspaces alone are something to show.
    host.workspaces = {{L"001", L"Work", 0, false}};
    UpdateContainers(nullptr, ctMain);
    menu = Show(dialog, wtDesktop);
    EXPECT_TRUE(menu->Visible());
    EXPECT_EQ(beeps, 1);
}

TEST_F(FolderMenu, AWorkspaceWindowsStatusDecidesTheButtonsAndThePath)
{
    AddFolders({L"Documents"});
    HWND workspace = Workspace();
    struct Case
    {
        const char *name;
        std::wstring text; // the answer's atom text; empty: the raw answer below
        LRESULT raw;
        bool vertical, horizontal;
        std::wstring path;
        const wchar_t *logged;
    };
    const Case cases[] = {
        {"horizontal only", L"4 C:\\x", 0, false, true, L"C:\\x", nullptr},
        {"both", L"6 C:\\Data", 0, true, true, L"C:\\Data", nullptr},
        {"no flags", L"abc", 0, false, false, NoPathEntered, nullptr},
        {"flags without a path", L"2", 0, true, false, NoPathEntered, nullptr},
        {"no answer", L"", 0, false, false, NoPathEntered, nullptr},
        {"an integer atom", L"", 0x1234, false, false, NoPathEntered, L"no string atom"},
    };
    for (const Case &c : cases)
    {
        ATOM atom = c.text.empty() ? 0 : GlobalAddAtomW(c.text.c_str());
        WorkspaceStandIn::StatusAnswer = atom ? atom : c.raw;
        TfrmFolderMenu *menu = Show(workspace, wtQuorvelle);
        ASSERT_TRUE(menu && menu->Visible()) << c.name;
        EXPECT_EQ(WorkspaceStandIn::StatusRequest, 786) << c.name;
        TFolders *list = MenuTestAccess::Favorites(menu);
        EXPECT_TRUE(list->AllowTab()) << c.name;
        EXPECT_EQ(list->AllowVertical(), c.vertical) << c.name;
        EXPECT_EQ(list->AllowHorizontal(), c.horizontal) << c.name;
        EXPECT_FALSE(TFoldersAccess::AllowWorkspace(*list)) << c.name;
        if (c.path != NoPathEntered)
        {
            EXPECT_EQ(list->Path(), c.path) << c.name;
        }
        if (atom)
        {
            // By its text: a freed atom number can be taken again at once by anyone.
            EXPECT_EQ(GlobalFindAtomW(c.text.c_str()), 0) << c.name << ": the status atom is deleted";
        }
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        }
        menu->Hide();
    }
}

TEST_F(FolderMenu, KeysSearchRunDigitsClearAndClose)
{
    AddFolders({L"Documents", L"Downloads", L"Music"});
    HWND dialog = Target(L"#32770", L"Open");

    // A letter starts the quick search with it.
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog);
    ASSERT_TRUE(menu && menu->Visible());
    Key(menu, 'D');
    EXPECT_EQ(MenuTestAccess::SearchBox(menu)->Text(), L"d");
    EXPECT_EQ(Shown(MenuTestAccess::Favorites(menu)), (std::vector<std::wstring>{L"Documents", L"Downloads"}));
    EXPECT_TRUE(TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuSearch"));

    // Esc with text clears it and keeps the menu; the second closes it.
    MenuTestAccess::SearchBox(menu)->SetText(L"doc");
    Key(menu, VK_ESCAPE);
    EXPECT_EQ(MenuTestAccess::SearchBox(menu)->Text(), L"");
    EXPECT_TRUE(menu->Visible());
    Key(menu, VK_ESCAPE);
    EXPECT_FALSE(menu->Visible());
    EXPECT_TRUE(clicks.empty());

    // A digit runs the entry of that number.
    menu = Show(dialog, wtOpenSaveDialog);
    MenuTestAccess::Favorites(menu)->SetFocus();
    Key(menu, '2');
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Button, fbMain);
    EXPECT_EQ(clicks[0].Path, Folder(L"Downloads"));
    EXPECT_FALSE(menu->Visible());

    // Down and Up step through the entries and wrap; Enter runs the active one.
    clicks.clear();
    menu = Show(dialog, wtOpenSaveDialog);
    MenuTestAccess::Favorites(menu)->SetFocus();
    EXPECT_TRUE(MenuTestAccess::KeyDown(menu, VK_DOWN));
    ASSERT_NE(menu->ActiveContainer(), nullptr);
    ASSERT_NE(MenuTestAccess::Favorites(menu)->ActiveItem(), nullptr);
    EXPECT_EQ(MenuTestAccess::Favorites(menu)->ActiveItem()->Favorite()->Caption, L"Documents");
    EXPECT_TRUE(MenuTestAccess::KeyDown(menu, VK_UP));
    EXPECT_EQ(MenuTestAccess::Favorites(menu)->ActiveItem()->Favorite()->Caption, L"Music");
    EXPECT_TRUE(MenuTestAccess::KeyDown(menu, VK_DOWN));
    EXPECT_EQ(MenuTestAccess::Favorites(menu)->ActiveItem()->Favorite()->Caption, L"Documents");
    // Tab switches only when both lists show.
    EXPECT_FALSE(MenuTestAccess::KeyDown(menu, VK_TAB));
    EXPECT_TRUE(MenuTestAccess::KeyDown(menu, VK_RETURN));
    Pump(30);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Path, Folder(L"Documents"));
}

// Right and Left step the hot part of the active entry across its buttons, and Enter acts with the
// part reached: over the desktop the workspace button hands the folder over as a new workspace. Keys
// typed quickly arrive together, within a few milliseconds of each other.
TEST_F(FolderMenu, RightAndLeftStepThroughTheButtonsOfTheActiveEntryAndEnterUsesTheOneReached)
{
    host.folderProgram = true;
    FolderSettings.ShowFolderRecentMenu = false;
    const std::wstring documents = Folder(L"Documents");
    AddFavorite(L"Documents", documents);
    HWND desktop = Target(L"STATIC", L"");
    HWND dialog = Target(L"#32770", L"Open");

    TfrmFolderMenu *menu = Show(desktop, wtDesktop, {300, 300}, L"", true);
    ASSERT_TRUE(menu && menu->Visible());
    Key(menu, VK_DOWN);
    TFolderItem *item = MenuTestAccess::Favorites(menu)->ActiveItem();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Favorite()->Caption, L"Documents");
    EXPECT_EQ(item->HotPart(), fbMain);
    Key(menu, VK_RIGHT);
    EXPECT_EQ(item->HotPart(), fbWorkspace);
    Key(menu, VK_LEFT);
    EXPECT_EQ(item->HotPart(), fbMain);
    // The only button is the last part: Right from it wraps to the main part.
    Key(menu, VK_RIGHT);
    Key(menu, VK_RIGHT);
    EXPECT_EQ(item->HotPart(), fbMain);
    menu->Hide();

    struct Case
    {
        const char *name;
        std::vector<WORD> keys;
        const wchar_t *call;
    };
    for (const Case &c : {Case{"Enter", {VK_DOWN, VK_RETURN}, L"desktop open "},
                          Case{"Right, Enter", {VK_DOWN, VK_RIGHT, VK_RETURN}, L"desktop new workspace "},
                          Case{"Right, Left, Enter", {VK_DOWN, VK_RIGHT, VK_LEFT, VK_RETURN}, L"desktop open "}})
    {
        host.calls.clear();
        menu = Show(desktop, wtDesktop, {300, 300}, L"", true);
        ASSERT_TRUE(menu && menu->Visible()) << c.name;
        Burst(menu, c.keys);
        EXPECT_EQ(host.calls, (std::vector<std::wstring>{c.call + documents})) << c.name;
    }

    // Over a dialog an entry has no buttons: Right and Left keep the main part.
    menu = Show(dialog, wtOpenSaveDialog, {300, 300}, L"");
    ASSERT_TRUE(menu && menu->Visible());
    Burst(menu, {VK_DOWN, VK_RIGHT});
    item = MenuTestAccess::Favorites(menu)->ActiveItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->HotPart(), fbMain);
    Burst(menu, {VK_LEFT});
    EXPECT_EQ(item->HotPart(), fbMain);
    Burst(menu, {VK_RIGHT, VK_RETURN});
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].Call, L"dialog");
    EXPECT_EQ(targets[0].Path, documents + L"\\");
}

TEST_F(FolderMenu, AGroupMenuHasItsSearchBarFromFourEntriesOn)
{
    host.folderProgram = true;
    AddFolders({L"Documents"});
    auto small = AddFavorite(L"Small", L"", ftGroup);
    small->GroupIndex = 1;
    auto large = AddFavorite(L"Large", L"", ftGroup);
    large->GroupIndex = 2;
    for (int i = 0; i < 3; ++i)
        AddFavorite(L"S" + std::to_wstring(i), Folder(L"S" + std::to_wstring(i)), ftFavorite, 1);
    for (int i = 0; i < 4; ++i)
        AddFavorite(L"L" + std::to_wstring(i), Folder(L"L" + std::to_wstring(i)), ftFavorite, 2);
    HWND dialog = Target(L"#32770", L"Open");
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog);
    ASSERT_TRUE(menu && menu->Visible());

    struct Case
    {
        const wchar_t *group;
        int entries;
        bool searchBar;
    };
    for (const Case &c : {Case{L"Small", 3, false}, Case{L"Large", 4, true}})
    {
        TFolderItem *entry = FolderTesting::Entry(MenuTestAccess::Favorites(menu), c.group);
        ASSERT_NE(entry, nullptr);
        TfrmFolderMenu::ShowGroup(entry, false);
        Pump(50);
        TfrmFolderMenu *group = TfrmFolderMenu::Group();
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->Visible()) << Rtl::ToUtf8(c.group);
        EXPECT_NE(group, menu);
        EXPECT_EQ(MenuTestAccess::Favorites(group)->Count(), c.entries);
        EXPECT_EQ(MenuTestAccess::SearchBar(group)->Visible(), c.searchBar) << Rtl::ToUtf8(c.group);
        EXPECT_FALSE(MenuTestAccess::OptionsButton(group)->Visible());
        EXPECT_TRUE(MenuTestAccess::OptionsButton(menu)->Visible());
        // The group menu acts on the main menu's target.
        EXPECT_EQ(MenuTestAccess::Target(group), dialog);
        EXPECT_EQ(MenuTestAccess::TargetKind(group), wtOpenSaveDialog);
        EXPECT_TRUE(TfrmFolderMenu::GroupShows());
        if (c.searchBar)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(group->Handle(), L"FolderMenuGroup"));
        }
    }
    TfrmFolderMenu::CloseGroup();
    EXPECT_FALSE(TfrmFolderMenu::GroupShows());
}

TEST_F(FolderMenu, TheOtherProgramsSaveLeavesNoOpenGroupMenuShowingWhatItRemoved)
{
    AddFolders({L"Documents"});
    auto work = AddFavorite(L"Work", L"", ftGroup);
    work->GroupIndex = 1;
    for (const wchar_t *name : {L"W1", L"W2", L"W3", L"W4"})
        AddFavorite(name, Folder(name), ftFavorite, 1);
    ASSERT_TRUE(FolderCollection::SaveFolderConfiguration());
    TfrmFolderMenu *menu = Show(Target(L"#32770", L"Open"), wtOpenSaveDialog);
    ASSERT_TRUE(menu && menu->Visible());
    auto section = [this](int index, const wchar_t *caption, TFavoriteType type, int group) {
        const std::wstring path = type == ftGroup ? L"" : Folder(caption);
        return "[" + std::to_string(index) + "]\r\nPath=" + Rtl::ToUtf8(path) + "\r\nCaption=" + Rtl::ToUtf8(caption) +
               "\r\nItemType=" + std::to_string(type) + "\r\nGroupIndex=" + std::to_string(group) + "\r\n\r\n";
    };
    struct Case
    {
        const char *name;
        std::string file; // what the other program saved
        std::vector<std::wstring> members;
    };
    const Case cases[] = {
        {"two members removed",
         section(0, L"Documents", ftFavorite, 0) + section(1, L"Work", ftGroup, 1) + section(2, L"W1", ftFavorite, 1) +
             section(3, L"W4", ftFavorite, 1),
         {L"W1", L"W4"}},
        {"the group removed", section(0, L"Documents", ftFavorite, 0), {}},
    };
    for (const Case &c : cases)
    {
        WriteFavorites(section(0, L"Documents", ftFavorite, 0) + section(1, L"Work", ftGroup, 1) +
                       section(2, L"W1", ftFavorite, 1) + section(3, L"W2", ftFavorite, 1) +
                       section(4, L"W3", ftFavorite, 1) + section(5, L"W4", ftFavorite, 1));
        FolderCollection::ReloadFavorites();
        menu = Show(MenuTestAccess::Target(menu), wtOpenSaveDialog);
        TFolderItem *entry = FolderTesting::Entry(MenuTestAccess::Favorites(menu), L"Work");
        ASSERT_NE(entry, nullptr) << c.name;
        TfrmFolderMenu::ShowGroup(entry, false);
        Pump(50);
        TfrmFolderMenu *group = TfrmFolderMenu::Group();
        ASSERT_TRUE(group && group->Visible()) << c.name;
        ASSERT_EQ(Shown(MenuTestAccess::Favorites(group)), (std::vector<std::wstring>{L"W1", L"W2", L"W3", L"W4"}))
            << c.name;

        // The other program saved; its notice reloads the file.
        WriteFavorites(c.file);
        FolderCollection::ReloadFavorites();
        Pump(50);
        group = TfrmFolderMenu::Group();
        const bool showing = TfrmFolderMenu::GroupShows();
        EXPECT_FALSE(showing) << c.name << ": the group menu is closed";
        if (showing)
        {
            EXPECT_EQ(Shown(MenuTestAccess::Favorites(group)), c.members) << c.name;
        }
    }
}

// The main program: a group entry in a window's list shows its group for that window, as a workspace
// window, and a choice in the group menu goes to the list's own handler.
TEST_F(FolderMenu, AGroupEntryOfAWindowsListShowsItsGroupForThatWindow)
{
    AddFolders({L"Documents"});
    auto group = AddFavorite(L"Work", L"", ftGroup);
    group->GroupIndex = 1;
    for (const wchar_t *name : {L"W1", L"W2", L"W3", L"W4"})
        AddFavorite(name, Folder(name), ftFavorite, 1);
    auto window = std::make_unique<Ui::TForm>(nullptr);
    window->SetBounds(100, 100, 320, 400);
    window->Show();
    // The list takes the form as owner, which frees it.
    auto *list = new TFolders(window.get(), nullptr, true, false, false, onClick, Ui::clWindow, 0, ctMain);
    FolderTesting::PresentAsMenu(*list);
    list->SetMainForm(window.get());
    list->UpdateState(wtQuorvelle, true, true, true, false, NoPathEntered);
    list->Search(L"", true);
    Pump(30);
    TFolderItem *entry = FolderTesting::Entry(list, L"Work");
    ASSERT_NE(entry, nullptr);
    const POINT corner = entry->ClientToScreen(POINT{0, 0});
    TfrmFolderMenu::ShowGroup(entry, false);
    Pump(30);
    TfrmFolderMenu *menu = TfrmFolderMenu::Group();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Visible());
    EXPECT_EQ(MenuTestAccess::Target(menu), window->Handle());
    EXPECT_EQ(MenuTestAccess::TargetKind(menu), wtQuorvelle);
    EXPECT_EQ(MenuTestAccess::PreviousFront(menu), window->Handle());
    EXPECT_EQ(menu->Left(), corner.x); // 5 left of the entry, shown 5 right of that point
    EXPECT_EQ(Shown(MenuTestAccess::Favorites(menu)), (std::vector<std::wstring>{L"W1", L"W2", L"W3", L"W4"}));
    EXPECT_EQ(TfrmFolderMenu::Main(), nullptr) << "no main menu is made for a group";

    MenuTestAccess::Favorites(menu)->ClickItemByIndex(2);
    Pump(30);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Button, fbMain);
    EXPECT_EQ(clicks[0].Path, Folder(L"W2"));
    EXPECT_FALSE(TfrmFolderMenu::GroupShows());

    // The group opens again after a choice.
    TfrmFolderMenu::ShowGroup(entry, false);
    Pump(30);
    EXPECT_NE(TfrmFolderMenu::Group(), nullptr);
    EXPECT_TRUE(TfrmFolderMenu::GroupShows());

    // Opened by the pointer (a click, or a drag resting on the entry), it stands beside the cursor.
    ASSERT_TRUE(SetCursorPos(corner.x + 10, corner.y + 5));
    TfrmFolderMenu::ShowGroup(entry, true);
    Pump(30);
    ASSERT_TRUE(TfrmFolderMenu::GroupShows());
    EXPECT_EQ(TfrmFolderMenu::Group()->Left(), corner.x + 20); // the point 5 right of the cursor, 5 more
    EXPECT_EQ(TfrmFolderMenu::Group()->ShownGroup(), group);
    FolderMenuTesting::FreeMenus();
}

TEST_F(FolderMenu, AChoiceActsOnTheTargetOfItsKind)
{
    const std::wstring data = Folder(L"Data");
    AddFavorite(L"Data", data);
    HWND dialog = Target(L"#32770", L"Open");
    HWND browse = Target(L"#32770", L"Browse For Folder");
    HWND workspace = Workspace();
    HWND explorer = Target(L"STATIC", L"Data");

    auto choose = [&](HWND window, TWindowType kind, TFolderButton button) {
        TfrmFolderMenu *menu = Show(window, kind, {300, 300}, L"", true);
        EXPECT_TRUE(menu && menu->Visible());
        menu->FavoriteClick(nullptr, button, data, L"");
        EXPECT_FALSE(menu->Visible());
        Pump(120);
    };

    choose(dialog, wtOpenSaveDialog, fbMain);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].Call, L"dialog");
    EXPECT_EQ(targets[0].Window, dialog);
    EXPECT_EQ(targets[0].Path, data + L"\\");

    // A folder-browse dialog is set twice, the second time a moment later (not within one call).
    targets.clear();
    choose(browse, wtBrowseFolder, fbMain);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].Call, L"browse");
    EXPECT_EQ(targets[1].Path, data + L"\\");
    EXPECT_GE(targets[1].Tick - targets[0].Tick, 45u);
    targets.clear();
    choose(browse, wtBrowseFolderInno, fbMain);
    EXPECT_EQ(targets.size(), 1u);

    targets.clear();
    choose(explorer, wtZivuvuru, fbMain);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].Call, L"zivuvuru");
    EXPECT_EQ(targets[0].Path, data);

    // A workspace window gets the command with the guard, the button and the path in an atom.
    WorkspaceStandIn::StatusAnswer = GlobalAddAtomW(L"6 C:\\x");
    choose(workspace, wtQuorvelle, fbVertical);
    ASSERT_EQ(WorkspaceStandIn::Buttons.size(), 1u);
    EXPECT_EQ(WorkspaceStandIn::Buttons[0].first, WorkspaceGuardAck | fbVertical);
    EXPECT_EQ(WorkspaceStandIn::Buttons[0].second, data);
    // Not acknowledged: the menu deletes its atom.
    WorkspaceStandIn::ButtonAnswer = 0;
    WorkspaceStandIn::StatusAnswer = 0;
    choose(workspace, wtQuorvelle, fbTab);
    ASSERT_EQ(WorkspaceStandIn::Buttons.size(), 2u);
    EXPECT_EQ(WorkspaceStandIn::Buttons[1].first, WorkspaceGuardAck | fbTab);
    EXPECT_EQ(GlobalFindAtomW(data.c_str()), 0);

    // Desktop and taskbar go to the program; the workspace button opens a new workspace anywhere.
    host.workspaces = {{L"001", L"Work", 0, false}};
    choose(dialog, wtDesktop, fbMain);
    choose(dialog, wtTaskbar, fbWorkspace);
    choose(dialog, wtOpenSaveDialog, fbWorkspace);
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"desktop open " + data, L"desktop new workspace " + data,
                                                     L"desktop new workspace " + data}));

    // An unknown target is only logged.
    targets.clear();
    TfrmFolderMenu *menu = TfrmFolderMenu::Main();
    MenuTestAccess::SetTargetKind(menu, wtUnknown);
    menu->FavoriteClick(nullptr, fbMain, data, L"");
    EXPECT_TRUE(targets.empty());
    EXPECT_TRUE(log.Contains(L"WindowType invalid"));
}

TEST_F(FolderMenu, TheRecentListStandsAwayFromThePointAndTheKeysMoveBetweenTheLists)
{
    AddFolders({L"Documents", L"Downloads"});
    const std::wstring recentA = Folder(L"RecentA"), recentB = Folder(L"RecentB");
    FolderMenuTesting::SetRecentFolders([&](TFavoriteCollection &recent) {
        for (const std::wstring &path : {recentA, recentB})
        {
            auto f = std::make_shared<TFavorite>(path.substr(path.find_last_of(L'\\') + 1), path, L"");
            f->ItemType = f->ItemTypeInitial = ftRecentZivuvuru;
            recent.Add(f);
        }
    });
    HWND dialog = Target(L"#32770", L"Open");
    const int right = GetSystemMetrics(SM_CXSCREEN);
    struct Case
    {
        const char *name;
        POINT at;
        bool recentLeft;
    };
    for (const Case &c :
         {Case{"room on the right", {300, 300}, false}, Case{"at the right edge", {right - 20, 300}, true}})
    {
        TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog, c.at);
        ASSERT_TRUE(menu && menu->Visible()) << c.name;
        ASSERT_NE(MenuTestAccess::Recent(menu), nullptr);
        ASSERT_TRUE(MenuTestAccess::RecentPanel(menu)->Visible()) << c.name;
        EXPECT_EQ(Shown(MenuTestAccess::Recent(menu)), (std::vector<std::wstring>{L"RecentA", L"RecentB"})) << c.name;
        EXPECT_EQ(menu->ClientWidth(),
                  MenuTestAccess::MainPanel(menu)->Width() + MenuTestAccess::RecentPanel(menu)->Width() + 3)
            << c.name;
        RECT main{}, recent{};
        GetWindowRect(MenuTestAccess::MainPanel(menu)->Handle(), &main);
        GetWindowRect(MenuTestAccess::RecentPanel(menu)->Handle(), &recent);
        EXPECT_EQ(recent.left < main.left, c.recentLeft) << c.name;
        // One pixel of the frame on every side, one between the two lists.
        RECT form{};
        GetWindowRect(menu->Handle(), &form);
        EXPECT_EQ(std::min(main.left, recent.left) - form.left, 1) << c.name;
        EXPECT_EQ(form.right - std::max(main.right, recent.right), 1) << c.name;
        EXPECT_EQ(std::max(main.left, recent.left) - std::min(main.right, recent.right), 1) << c.name;
        if (!c.recentLeft)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuRecent"));
        }

        // Tab goes to the other list's first entry; Down from the last entry of one goes to the other.
        MenuTestAccess::Favorites(menu)->SetFocus();
        EXPECT_EQ(menu->ActiveContainer(), MenuTestAccess::Favorites(menu));
        EXPECT_TRUE(MenuTestAccess::KeyDown(menu, VK_TAB));
        EXPECT_EQ(menu->ActiveContainer(), MenuTestAccess::Recent(menu));
        ASSERT_NE(MenuTestAccess::Recent(menu)->ActiveItem(), nullptr);
        EXPECT_EQ(MenuTestAccess::Recent(menu)->ActiveItem()->Favorite()->Caption, L"RecentA");
        EXPECT_TRUE(MenuTestAccess::KeyDown(menu, VK_DOWN));
        EXPECT_TRUE(MenuTestAccess::KeyDown(menu, VK_DOWN));
        EXPECT_EQ(menu->ActiveContainer(), MenuTestAccess::Favorites(menu));
        ASSERT_NE(MenuTestAccess::Favorites(menu)->ActiveItem(), nullptr);
        EXPECT_EQ(MenuTestAccess::Favorites(menu)->ActiveItem()->Favorite()->Caption, L"Documents");
        EXPECT_EQ(MenuTestAccess::Recent(menu)->ActiveItem(), nullptr);
        menu->Hide();
    }

    // Without the recent setting only the favourites show.
    FolderSettings.ShowFolderRecentMenu = false;
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog);
    EXPECT_FALSE(MenuTestAccess::RecentPanel(menu)->Visible());
    EXPECT_EQ(menu->ClientWidth(), MenuTestAccess::MainPanel(menu)->Width() + 2);
    FolderMenuTesting::SetRecentFolders(nullptr);
}

TEST_F(FolderMenu, TheRecentListKeepsItsSideFromShowingToShowing)
{
    AddFolders({L"Documents", L"Downloads"});
    std::vector<std::wstring> recentNames = {L"RecentA", L"RecentB"};
    FolderMenuTesting::SetRecentFolders([&](TFavoriteCollection &recent) {
        for (const std::wstring &name : recentNames)
        {
            auto f = std::make_shared<TFavorite>(name, Folder(name), L"");
            f->ItemType = f->ItemTypeInitial = ftRecentZivuvuru;
            recent.Add(f);
        }
    });
    HWND dialog = Target(L"#32770", L"Open");
    const int right = GetSystemMetrics(SM_CXSCREEN);
    const POINT room{300, 300}, edge{right - 20, 300};
    // Showings one after the other over the same window, each where the point leaves room or not, in
    // both programs, each ended another way.
    const std::vector<std::pair<POINT, bool>> showings = {
        {edge, true},  {edge, true},  {room, false}, {room, false}, {edge, true}, {room, false}, {edge, true},
        {room, false}, {room, false}, {room, false}, {room, false}, {edge, true}, {edge, true},  {room, false},
    };
    TfrmFolderMenu::MakeMainAhead();
    int n = 0;
    for (const auto &[at, recentLeft] : showings)
    {
        ++n;
        host.folderProgram = n % 2 == 0;
        TfrmFolderMenu *menu = nullptr;
        if (n % 3 == 0)
        {
            TfrmFolderMenu::ShowMain(Request(dialog, wtOpenSaveDialog, at));
            Pump(50);
            menu = TfrmFolderMenu::Main();
        }
        else
            menu = Show(dialog, wtOpenSaveDialog, at);
        ASSERT_TRUE(menu && menu->Visible() && MenuTestAccess::RecentPanel(menu)->Visible()) << "showing " << n;
        RECT main{}, recent{}, form{};
        GetWindowRect(MenuTestAccess::MainPanel(menu)->Handle(), &main);
        GetWindowRect(MenuTestAccess::RecentPanel(menu)->Handle(), &recent);
        GetWindowRect(menu->Handle(), &form);
        EXPECT_EQ(form.right <= at.x, recentLeft) << "showing " << n;
        EXPECT_EQ(recent.left < main.left, recentLeft) << "showing " << n;
        EXPECT_EQ(std::min(main.left, recent.left) - form.left, 1) << "showing " << n;
        EXPECT_EQ(form.right - std::max(main.right, recent.right), 1) << "showing " << n;
        if (n % 3 == 1)
            Key(menu, VK_ESCAPE);
        else if (n % 3 == 2)
            menu->Hide();
        else
        {
            Key(menu, VK_DOWN);
            Key(menu, VK_RETURN);
        }
        ASSERT_FALSE(menu->Visible()) << "showing " << n;
    }

    // The recent folders change between showings over the same window: where the favourites and a
    // short recent column fit beside the point, a longer recent column keeps the sides too.
    host.folderProgram = false;
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog, room);
    ASSERT_TRUE(menu && MenuTestAccess::RecentPanel(menu)->Visible());
    const POINT tight{right - 5 - menu->Width(), 300};
    menu->Hide();
    struct Showing
    {
        const char *name;
        std::vector<std::wstring> recent;
    };
    for (const Showing &c : {Showing{"short recent folders", {L"RecentA", L"RecentB"}},
                             Showing{"a long recent folder", {L"RecentA", L"A recent folder of a much longer name"}}})
    {
        recentNames = c.recent;
        menu = Show(dialog, wtOpenSaveDialog, tight);
        ASSERT_TRUE(menu && menu->Visible() && MenuTestAccess::RecentPanel(menu)->Visible()) << c.name;
        RECT main{}, recent{}, form{};
        GetWindowRect(MenuTestAccess::MainPanel(menu)->Handle(), &main);
        GetWindowRect(MenuTestAccess::RecentPanel(menu)->Handle(), &recent);
        GetWindowRect(menu->Handle(), &form);
        EXPECT_GT(recent.left, main.left) << c.name << ": the recent folders stay right of the favourites";
        EXPECT_LE(form.right, right) << c.name;
        TestSupport::SaveScreenshot(menu->Handle(), L"FolderMenuRecentMovedLeft");
        menu->Hide();
    }
    FolderMenuTesting::SetRecentFolders(nullptr);
}

TEST_F(FolderMenu, TheOptionsMenuFollowsTheSettingsAndItsTogglesSaveAndTellTheMainProgram)
{
    host.folderProgram = true;
    AddFolders({L"Documents"});
    // The main program's message window, in a mapping of the test's own.
    RegisterZivuvuruMessage();
    const std::wstring mapping = L"QzFolderMenuTest" + std::to_wstring(GetCurrentProcessId());
    HWND peer = TestSupport::CreateMessageWindow(L"QzFolderMenuTestPeer", PeerStandIn::Proc);
    windows.push_back(peer);
    Rtl::UniqueHandle map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, mapping.c_str()));
    auto *view = static_cast<uint32_t *>(MapViewOfFile(map.Get(), FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(view, nullptr);
    *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer));
    UnmapViewOfFile(view);
    SetPeerProgram(mapping, Rtl::ProgramFilePath());
    const HWND savedMessageWindow = MessageWindowHandle;
    MessageWindowHandle = nullptr;
    PeerStandIn::Requests.clear();

    FolderSettings.NewTab = false;
    FolderSettings.ShowMenuOnMiddleClick = false;
    FolderSettings.ShowFolderMenuOnHotkey = 0;
    TfrmFolderMenu *menu = Show(Target(L"#32770", L"Open"), wtOpenSaveDialog);
    ASSERT_TRUE(menu && menu->Visible());
    MenuTestAccess::OptionsPopup(menu);
    EXPECT_FALSE(MenuTestAccess::NewTabItem(menu)->Checked());
    EXPECT_TRUE(MenuTestAccess::WorkspaceItem(menu)->Checked());
    EXPECT_TRUE(MenuTestAccess::RecentMenuItem(menu)->Checked());
    EXPECT_FALSE(MenuTestAccess::MiddleClickItem(menu)->Checked());
    // "Ctrl twice" is drawn in the room of 24 blanks.
    EXPECT_EQ(MenuTestAccess::HotkeyItem(menu)->Caption(), L"Change hotkey..." + std::wstring(24, L' '));
    EXPECT_EQ(MenuTestAccess::HotkeyItem(menu)->ShortCut(), 0);

    // The options menu as it opens under its button.
    const TestSupport::MenuShot shot = TestSupport::TakeMenuShot(menu->Handle(), L"FolderMenuOptions",
                                                                 [&] { MenuTestAccess::OptionsButton(menu)->Click(); });
    Pump(50);
    EXPECT_TRUE(shot.Saved);
    EXPECT_EQ(shot.Captions, (std::vector<std::wstring>{L"Add program/file...", L"Options", L"", L"Exit"}));

    // A button toggle saves and posts code 19.
    MenuTestAccess::NewTabItem(menu)->Click();
    EXPECT_TRUE(FolderSettings.NewTab);
    EXPECT_TRUE(TestSupport::WaitUntil([] {
        Ui::Application().ProcessMessages();
        return !PeerStandIn::Requests.empty();
    }));
    ASSERT_EQ(PeerStandIn::Requests.size(), 1u);
    EXPECT_EQ(PeerStandIn::Requests[0].first, static_cast<WPARAM>(pcFolderSettingsChanged));
    TFolderSettings saved;
    FolderSettings = TFolderSettings{};
    FolderSettings.NewTab = false;
    LoadFolderSettingsFile();
    EXPECT_TRUE(FolderSettings.NewTab) << "saved to the file";
    saved = FolderSettings;

    // The recent-menu toggle saves without telling the main program.
    MenuTestAccess::RecentMenuItem(menu)->Click();
    EXPECT_FALSE(FolderSettings.ShowFolderRecentMenu);
    Pump(30);
    EXPECT_EQ(PeerStandIn::Requests.size(), 1u);

    // A changed hot key is saved and shown as the item's shortcut.
    const Ui::TShortCut ctrlShiftF = 0x4000 | 0x2000 | 'F';
    FolderMenuTesting::SetHotkeyEditor([&](TfrmFolderMenu *, Ui::TShortCut &hotKey) {
        EXPECT_EQ(hotKey, 0);
        hotKey = ctrlShiftF;
        return true;
    });
    MenuTestAccess::HotkeyItem(menu)->Click();
    EXPECT_EQ(FolderSettings.ShowFolderMenuOnHotkey, ctrlShiftF);
    MenuTestAccess::OptionsPopup(menu);
    EXPECT_EQ(MenuTestAccess::HotkeyItem(menu)->Caption(), L"Change hotkey...");
    EXPECT_EQ(MenuTestAccess::HotkeyItem(menu)->ShortCut(), ctrlShiftF);
    FolderSettings = TFolderSettings{};
    LoadFolderSettingsFile();
    EXPECT_EQ(FolderSettings.ShowFolderMenuOnHotkey, ctrlShiftF);

    SetPeerProgram(FolderMappingName, FolderProgramPath());
    ResetFolderZivuvuruHandle();
    MessageWindowHandle = savedMessageWindow;
}

// Runs step from a timer every 30 ms, also inside the modal loops of a pop-up menu or an editor, until
// it answers true or two seconds pass (then any menu is closed).
class Watch
{
  public:
    explicit Watch(std::function<bool()> step) : step_(std::move(step))
    {
        timer_ = SetTimer(nullptr, 0, 30, Tick);
        Live().push_back(this);
    }
    ~Watch()
    {
        KillTimer(nullptr, timer_);
        Live().erase(std::find(Live().begin(), Live().end(), this));
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

  private:
    static std::vector<Watch *> &Live()
    {
        static std::vector<Watch *> live;
        return live;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        for (Watch *w : Live())
        {
            if (w->timer_ != id || !w->step_)
                continue;
            if (w->step_())
                w->step_ = nullptr;
            else if (++w->ticks_ > 66)
            {
                w->step_ = nullptr;
                EndMenu();
            }
            return;
        }
    }
    std::function<bool()> step_;
    int ticks_ = 0;
    UINT_PTR timer_ = 0;
};

// The pop-up menu window that shows now, or null.
HWND OpenPopupMenu()
{
    HWND popup = FindWindowW(L"#32768", nullptr);
    return popup && IsWindowVisible(popup) ? popup : nullptr;
}

// A right press on an entry of the menu: its context menu tracks until keys posted into its loop close it.
// What the screen looked like while it tracked.
struct ContextMenuLook
{
    bool Seen = false;
    bool MenuShowing = false;
    HWND Foreground = nullptr;
};
ContextMenuLook RightPressWithKeys(TfrmFolderMenu *menu, TFolderItem *entry, const std::vector<WPARAM> &keys,
                                   const wchar_t *picture = nullptr)
{
    ContextMenuLook look;
    Watch watch([&] {
        HWND popup = OpenPopupMenu();
        if (!popup)
            return false;
        look.Seen = true;
        if (picture)
            TestSupport::SaveScreenshotWithMenu(menu->Handle(), popup, picture);
        look.MenuShowing = IsWindowVisible(menu->Handle()) != FALSE;
        look.Foreground = GetForegroundWindow();
        for (WPARAM key : keys)
            PostMessageW(menu->Handle(), WM_KEYDOWN, key, 1);
        return true;
    });
    const POINT at = FolderTesting::Centre(entry);
    SetCursorPos(at.x, at.y);
    const POINT client = entry->ScreenToClient(at);
    SendMessageW(entry->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
    return look;
}

TEST_F(FolderMenu, AnEntrysContextMenuKeepsTheMenuAndTheKeysAndEscClosesItFirst)
{
    AddFolders({L"Documents", L"Downloads"});
    HWND dialog = Target(L"#32770", L"Open");
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog);
    ASSERT_TRUE(menu && menu->Visible());
    ASSERT_EQ(GetForegroundWindow(), menu->Handle());
    TFolderItem *entry = FolderTesting::Entry(MenuTestAccess::Favorites(menu), L"Documents");
    ASSERT_NE(entry, nullptr);

    const ContextMenuLook look = RightPressWithKeys(menu, entry, {VK_ESCAPE}, L"FolderMenuEntryContextMenu");
    ASSERT_TRUE(look.Seen) << "no context menu";
    EXPECT_TRUE(look.MenuShowing) << "the menu went away under its context menu";
    EXPECT_NE(look.Foreground, dialog) << "the window behind took the keys";
    Pump(50);
    EXPECT_TRUE(menu->Visible());
    EXPECT_EQ(GetForegroundWindow(), menu->Handle()) << "the keys go back to the menu";
    // The key-up of the Esc that closed the context menu comes to the menu: it closes nothing more.
    HWND focus = GetFocus();
    PostMessageW(focus && IsChild(menu->Handle(), focus) ? focus : MenuTestAccess::Favorites(menu)->Handle(), WM_KEYUP,
                 VK_ESCAPE, 0xC0000001);
    Pump(50);
    EXPECT_TRUE(menu->Visible()) << "one Esc closed both";
    // A second Esc closes the menu.
    Key(menu, VK_ESCAPE);
    EXPECT_FALSE(menu->Visible());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(FolderMenu, TheEditorOpenedFromAnEntrysContextMenuIsActiveWithItsCaptionSelected)
{
    AddFolders({L"Documents", L"Downloads"});
    HWND dialog = Target(L"#32770", L"Open");
    TfrmFolderMenu *menu = Show(dialog, wtOpenSaveDialog);
    ASSERT_TRUE(menu && menu->Visible());
    TFolderItem *entry = FolderTesting::Entry(MenuTestAccess::Favorites(menu), L"Documents");
    ASSERT_NE(entry, nullptr);
    // Down to "Edit..." (the first Down selects the first item; separators are skipped), then Enter.
    std::vector<WPARAM> keys;
    for (const TItemMenuEntry &item : FolderItemMenuEntries(entry))
    {
        if (item.Tag == 0)
            continue;
        keys.push_back(VK_DOWN);
        if (item.Tag == imtEdit)
            break;
    }
    keys.push_back(VK_RETURN);

    struct EditorLook
    {
        bool Seen = false;
        bool Active = false;
        bool CaptionFocused = false;
        DWORD SelStart = 1, SelEnd = 0;
        int Length = -1;
    } editor;
    // Looks at the editor once it shows, then cancels it.
    Watch editorWatch([&] {
        TfrmFolderEditor *form = FolderEditorTesting::Form();
        if (OpenPopupMenu() || !form || !form->Visible())
            return false;
        editor.Seen = true;
        editor.Active = GetForegroundWindow() == form->Handle();
        editor.CaptionFocused = GetFocus() == form->edtCaption->Handle();
        SendMessageW(form->edtCaption->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&editor.SelStart),
                     reinterpret_cast<LPARAM>(&editor.SelEnd));
        editor.Length = GetWindowTextLengthW(form->edtCaption->Handle());
        TestSupport::SaveScreenshot(form->Handle(), L"FolderMenuEntryEditor");
        form->Close();
        return true;
    });
    const ContextMenuLook look = RightPressWithKeys(menu, entry, keys);
    ASSERT_TRUE(look.Seen) << "no context menu";
    ASSERT_TRUE(editor.Seen) << "no editor";
    EXPECT_TRUE(editor.Active) << "the editor opened behind another window";
    EXPECT_TRUE(editor.CaptionFocused);
    EXPECT_EQ(editor.Length, 9);
    EXPECT_EQ(editor.SelStart, 0u);
    EXPECT_EQ(static_cast<int>(editor.SelEnd), editor.Length) << "the caption is not selected";
    EXPECT_EQ(GetFavoriteCollection()[0]->Caption, L"Documents") << "cancelled";
    FolderEditorTesting::FreeForm();
}

} // namespace

namespace
{

// For a look by hand under a display: the folder program's menu over a stand-in dialog, shown again
// a second after it closes, until a file "menu-by-hand.stop" appears beside the test's folder or two
// minutes pass. Every choice is printed.
TEST_F(FolderMenu, DISABLED_ByHand)
{
    host.folderProgram = true;
    AddFolders({L"Documents", L"Downloads", L"Music", L"Projects"});
    auto group = AddFavorite(L"Work", L"", ftGroup);
    group->GroupIndex = 1;
    for (const wchar_t *name : {L"W1", L"W2", L"W3", L"W4"})
        AddFavorite(name, Folder(name), ftFavorite, 1);
    HWND dialog = Target(L"#32770", L"Open");
    size_t printed = 0;
    bool wasShowing = false;
    bool groupWasShowing = false;
    ULONGLONG hiddenSince = 0;
    const ULONGLONG end = GetTickCount64() + 120000;
    while (GetTickCount64() < end && GetFileAttributesW(L"menu-by-hand.stop") == INVALID_FILE_ATTRIBUTES)
    {
        const bool groupShowing = TfrmFolderMenu::GroupShows();
        if (groupShowing != groupWasShowing)
        {
            RECT r{};
            if (TfrmFolderMenu *g = TfrmFolderMenu::Group())
                GetWindowRect(g->Handle(), &r);
            std::printf("group menu %s at %ld,%ld-%ld,%ld, window visible %d, main showing %d\n",
                        groupShowing ? "shows" : "closed", r.left, r.top, r.right, r.bottom,
                        TfrmFolderMenu::Group() ? IsWindowVisible(TfrmFolderMenu::Group()->Handle()) : -1,
                        TfrmFolderMenu::MainShows());
        }
        groupWasShowing = groupShowing;
        const bool showing = TfrmFolderMenu::MainShows() || groupShowing;
        if (!showing && (!wasShowing || GetTickCount64() - hiddenSince > 1000))
        {
            if (wasShowing || !hiddenSince)
                std::printf("showing the menu\n");
            TfrmFolderMenu::ShowMain(Request(dialog, wtOpenSaveDialog, {400, 300}));
            hiddenSince = GetTickCount64();
        }
        if (wasShowing && !showing)
            hiddenSince = GetTickCount64();
        wasShowing = showing;
        for (; printed < targets.size(); ++printed)
            std::printf("chosen: %ls %ls\n", targets[printed].Call.c_str(), targets[printed].Path.c_str());
        std::fflush(stdout);
        Pump(20);
    }
}

} // namespace
