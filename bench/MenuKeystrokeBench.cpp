// One keystroke of search over 200 rows in each of the three searchable menus, from the key to the
// list repainted, against a bare popup, side by side in one run, rounds interleaved, medians:
//  - the command palette over 200 commands registered for a real pane of a shown workspace;
//  - the program picker over 200 gathered programs (shortcuts in a Start Menu of this run, plus the
//    running processes);
//  - the folder menu over 200 favourites, shown for a plain window;
//  - bare: a top-most popup with an edit over the same 200 texts as plain child rows of a scroll
//    parent, filtered by a substring scan and shown, hidden and moved in one DeferWindowPos.
// A keystroke is the search box's text set as typing sets it (its change runs the search, the sort,
// the rows' layout and the sizing), then everything that became invalid painted. Each menu is shown
// for its rounds and closed again; only the keystrokes are timed. Everything is written to a folder
// under the temporary folder, removed at the end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Utils.h"
#include "Common/XFile.h"
#include "Folder/Model/Settings.h"
#include "Folder/Model/Collection.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/Menu.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Container.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Edit.h"
#include "Select/Collection.h"
#include "Select/Container.h"
#include "Select/Menu.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Program/PaletteHost.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "bench/BareRows.h"
#include "bench/BenchSupport.h"
#include "bench/PaletteWorkspace.h"
#include "tests/Folder/MenuTestAccess.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using namespace BenchSupport;

constexpr int Rows = 200;
constexpr int Rounds = 15;
constexpr int VisibleRows = 11;

// The typed sequence and back; the search starts empty.
const wchar_t *const Typed[] = {L"c", L"co", L"cop", L"copy", L"cop", L"co", L"c", L""};

// Texts as a command list has them: verb and object, a few sharing every prefix typed.
std::vector<std::wstring> Texts()
{
    const wchar_t *verbs[] = {L"Copy",   L"Cut",     L"Paste",  L"Move",   L"Open",   L"Close",  L"Rename",
                              L"Delete", L"Compare", L"Select", L"Sort",   L"Show",   L"Hide",   L"Pin",
                              L"Find",   L"Filter",  L"Create", L"Export", L"Import", L"Refresh"};
    const wchar_t *objects[] = {L"file", L"folder", L"path",   L"name", L"tab",
                                L"pane", L"view",   L"column", L"list", L"layout"};
    std::vector<std::wstring> texts;
    for (const wchar_t *object : objects)
        for (const wchar_t *verb : verbs)
            texts.push_back(std::wstring(verb) + L" " + object);
    texts.resize(Rows);
    return texts;
}

// Paints what is invalid in the window and its children, then runs what the paint queued.
void PaintNow(HWND wnd)
{
    RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Ui::Application().ProcessMessages();
}

// --- the menus: each shows, takes a keystroke and closes

struct Menu
{
    const char *name = "";
    std::function<bool()> show;               // false: it did not show
    std::function<HWND()> window;             // the window that repaints
    std::function<void(const wchar_t *)> key; // the search text set as typing sets it
    std::function<int()> rows;                // the rows shown now
    std::function<void()> close;
    std::vector<double> times;
    std::vector<int> matches = std::vector<int>(std::size(Typed));
    int rowsAtStart = 0;
};

Menu MakeMenu(const char *name, std::function<bool()> show, std::function<HWND()> window,
              std::function<void(const wchar_t *)> key, std::function<int()> rows, std::function<void()> close)
{
    Menu m;
    m.name = name;
    m.show = std::move(show);
    m.window = std::move(window);
    m.key = std::move(key);
    m.rows = std::move(rows);
    m.close = std::move(close);
    return m;
}

double Keystroke(Menu &menu, const wchar_t *text)
{
    const Clock::time_point start = Clock::now();
    menu.key(text);
    PaintNow(menu.window());
    return Ms(start, Clock::now());
}

// A folder of this run with a Start Menu of count shortcuts to program files named by texts.
std::wstring MakeStartMenu(const std::wstring &folder, const std::vector<std::wstring> &texts)
{
    const std::wstring programs = folder + L"Programs\\";
    const std::wstring start = folder + L"Start\\";
    CreateDirectoryW(programs.c_str(), nullptr);
    CreateDirectoryW(start.c_str(), nullptr);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const std::wstring target = programs + L"program" + std::to_wstring(i) + L".exe";
        HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        const std::wstring sub = start + L"Group " + std::to_wstring(i / 50) + L"\\";
        CreateDirectoryW(sub.c_str(), nullptr);
        XFile::CreateShortcut(target, texts[i], sub, L"", L"", 2, -1);
    }
    return start;
}

} // namespace

int main()
{
    StartBenchProgram();
    InstallPaletteHost();
    const std::wstring folder = RunFolder(L"qz-menu-keystroke-bench");
    KeepProgramDataIn(folder);
    const std::vector<std::wstring> texts = Texts();
    int rc = 0;
    {
        // The palette: a workspace with a pane, and 200 commands registered as a workspace registers them.
        TPaletteWorkspace palette;
        if (!OpenPaletteWorkspace(folder, std::vector<std::wstring>(texts.begin(), texts.begin() + Rows), palette))
            return 1;
        TfrmWorkspace *workspace = palette.Window.get();
        TZivuvuruInstance *pane = palette.Pane;

        // The picker: its Start Menu here, no workspace window, no open-folders block.
        const std::wstring start = MakeStartMenu(folder, texts);
        SelectTesting::SetRoots([start] { return std::vector<TProgramRoot>{{start, ptStartMenu}}; });
        SelectTesting::SetWorkspaceWindowFinder([] { return HWND(nullptr); });
        SelectTesting::SetBlockName(L"QzKeystrokeBenchNoBlock");

        // The folder menu: 200 favourites (folders of this run), shown for a plain window, no recent list.
        TFavoriteCollection &favorites = FolderCollection::GetFavoriteCollection();
        favorites.Clear();
        for (const std::wstring &text : texts)
        {
            const std::wstring path = folder + text;
            CreateDirectoryW(path.c_str(), nullptr);
            favorites.Add(std::make_shared<TFavorite>(text, path, L""));
        }
        FolderSettings.ShowFolderRecentMenu = false;
        HWND target = CreateWindowExW(0, L"STATIC", L"Target", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                      nullptr, nullptr);

        std::vector<Menu> menus;
        menus.push_back(MakeMenu(
            "command palette",
            [&] {
                const bool shown = ShowCommandPalette(pane, workspace, true, L"", true, true);
                return shown && frmFuzzyMenu;
            },
            [] { return frmFuzzyMenu->Handle(); }, [](const wchar_t *text) { frmFuzzyMenu->edtSearch->SetText(text); },
            [] { return frmFuzzyMenu->Container->Count(); }, [] { frmFuzzyMenu->ClosePalette(); }));
        menus.push_back(MakeMenu(
            "program picker",
            [] {
                ShowSelectMenu(true, true, L"");
                return SelectMenu() && PumpUntil([] { return !SelectTesting::LoaderRunning(); }) &&
                       (PumpFor(30), SelectMenu()->Visible());
            },
            [] { return SelectMenu()->Handle(); }, [](const wchar_t *text) { SelectMenu()->edtSearch->SetText(text); },
            [] { return SelectMenu()->Container ? SelectMenu()->Container->Count() : 0; },
            [] { SelectMenu()->Close(); }));
        menus.push_back(MakeMenu(
            "folder menu",
            [&] {
                TFolderMenuRequest request;
                request.Window = target;
                request.WindowType = wtBrowseFolder;
                request.Point = POINT{300, 100};
                request.PreviousForeground = target;
                return TfrmFolderMenu::ShowMain(request);
            },
            [] { return TfrmFolderMenu::Main()->Handle(); },
            [](const wchar_t *text) { MenuTestAccess::SearchBox(TfrmFolderMenu::Main())->SetText(text); },
            [] { return MenuTestAccess::Favorites(TfrmFolderMenu::Main())->Count(); },
            [] { TfrmFolderMenu::CloseMain(); }));
        BareRows::TPopup bare(texts, 600, 100, 400, VisibleRows);
        menus.push_back(MakeMenu(
            "bare popup",
            [&] {
                SetWindowPos(bare.Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
                SetForegroundWindow(bare.Window());
                SetFocus(bare.Edit());
                return true;
            },
            [&] { return bare.Window(); }, [&](const wchar_t *text) { SetWindowTextW(bare.Edit(), text); },
            [&] { return bare.Shown(); }, [&] { ShowWindow(bare.Window(), SW_HIDE); }));

        // Each menu once untimed: its code, fonts and pictures are loaded, and its rows made.
        for (Menu &m : menus)
        {
            if (!m.show())
            {
                std::printf("the %s did not show\n", m.name);
                rc = 1;
                break;
            }
            PaintNow(m.window());
            m.rowsAtStart = m.rows();
            for (const wchar_t *text : Typed)
                Keystroke(m, text);
            m.close();
            PumpFor(30);
        }
        for (int round = 0; rc == 0 && round < Rounds; ++round)
            for (size_t turn = 0; turn < menus.size() && rc == 0; ++turn)
            {
                Menu &m = menus[(turn + static_cast<size_t>(round)) % menus.size()];
                if (!m.show())
                {
                    std::printf("round %d: the %s did not show\n", round + 1, m.name);
                    rc = 1;
                    break;
                }
                PaintNow(m.window());
                PumpFor(20);
                for (size_t s = 0; s < std::size(Typed); ++s)
                {
                    m.times.push_back(Keystroke(m, Typed[s]));
                    m.matches[s] = m.rows();
                }
                m.close();
                PumpFor(30);
            }
        if (rc == 0)
        {
            const double bare = Median(menus.back().times);
            std::printf("one search keystroke over %d rows, key to list repainted, median of %d rounds x %zu keys:\n",
                        Rows, Rounds, std::size(Typed));
            for (const Menu &m : menus)
            {
                std::printf("  %-15s %6.2f ms, ratio to bare %.2f (rows %d; after c/co/cop/copy:", m.name,
                            Median(m.times), Ratio(Median(m.times), bare), m.rowsAtStart);
                for (size_t s = 0; s < 4; ++s)
                    std::printf(" %d", m.matches[s]);
                std::printf(")\n");
            }
        }
        DestroyWindow(target);
        if (TfrmSelectMenu *picker = SelectMenu())
            Ui::FreeAndNil(picker);
        FolderMenuTesting::FreeMenus();
        favorites.Clear();
        if (frmFuzzyMenu)
            frmFuzzyMenu->ClosePalette();
        palette.Window.reset();
        palette.Actions.reset();
        ClearZivuvuruPool();
    }
    XLog::CloseAllLogs();
    LoggerTesting::WaitForThreadEnd(10000);
    RemoveFolder(folder);
    OleUninitialize();
    return rc;
}
