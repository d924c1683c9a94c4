// What the program picker costs against bare counterparts, side by side in one run, rounds
// interleaved, medians:
//  1. gathering: the program list over roots of 500 shortcuts to 500 program files (in sub-folders as
//     a Start Menu has them) plus the running programs, at a second opening (the link cache warm),
//     against a bare FindFirstFile walk of the same roots plus a bare ToolHelp process snapshot. The
//     first opening is reported beside it: until the rows can show, and until every display name is
//     read; and the first opening of a new process, whose cache comes from the data folder.
//  2. showing: the picker opened again until its first rows have painted, against a bare top-most
//     popup of the same size that paints as many lines of text; beside it the same popup with its
//     lines in a child with the system's scroll bar, as a list of the main program has one (under Wine
//     the scroll bar's painting alone costs several bare popups; the picker's list draws a slim bar
//     of its own).
// Everything is written to a folder under the temporary folder. "SelectBench.exe showing [n]" runs
// the showing alone over n shortcuts (500; its first opening then gathers without a cache file).
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Paths.h"
#include "Common/XFile.h"
#include "Platform/Ui/Application.h"
#include "Folder/Targets/CommonSystem.h"
#include "Select/Collection.h"
#include "Select/Container.h"
#include "Select/LinkCache.h"
#include "Select/Menu.h"
#include "bench/BenchSupport.h"

namespace
{

using namespace BenchSupport;

int Shortcuts = 500;
constexpr int Rounds = 9;

int BareWalk(const std::wstring &folder)
{
    int files = 0;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            files += BareWalk(folder + name + L"\\");
        else
            ++files;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

int BareSnapshot()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int processes = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        ++processes;
    CloseHandle(snapshot);
    return processes;
}

// The lines the bare popup paints, one per row the picker shows.
int bareLines = 11;

LRESULT CALLBACK BareProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT r;
        GetClientRect(wnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        const int h = r.bottom / (bareLines > 0 ? bareLines : 1);
        for (int i = 0; i < bareLines; ++i)
        {
            RECT line{h, i * h, r.right, (i + 1) * h};
            DrawTextW(dc, L"Start Menu: Program 1 (program1.exe)", -1, &line, DT_VCENTER | DT_SINGLELINE);
        }
        EndPaint(wnd, &ps);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

// What a first opening reads after its rows show: the display names not known yet.
void ReadNames(TProgramList &list)
{
    for (TProgramList::TEntry &entry : list.Entries())
        if (!entry.Item.NameFile.empty())
            SetProgramName(entry.Item, ReadProgramName(entry.Item.NameFile));
}

} // namespace

int main(int argc, char **argv)
{
    const bool showingOnly = argc > 1 && std::string(argv[1]) == "showing";
    if (argc > 2)
        Shortcuts = std::atoi(argv[2]);
    StartBenchProgram();
    const std::wstring folder = RunFolder(L"qz-select-bench");
    KeepProgramDataIn(folder);

    // 500 program files and a shortcut to each, 50 to a sub-folder.
    const std::wstring programs = folder + L"Programs\\";
    const std::wstring start = folder + L"Start\\";
    CreateDirectoryW(programs.c_str(), nullptr);
    CreateDirectoryW(start.c_str(), nullptr);
    for (int i = 0; i < Shortcuts; ++i)
    {
        const std::wstring n = std::to_wstring(i);
        const std::wstring target = programs + L"program" + n + L".exe";
        HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        const std::wstring sub = start + L"Group " + std::to_wstring(i / 50) + L"\\";
        CreateDirectoryW(sub.c_str(), nullptr);
        XFile::CreateShortcut(target, L"Program " + n, sub, L"", L"", 2, -1);
    }
    SelectTesting::SetRoots([start] { return std::vector<TProgramRoot>{{start, ptStartMenu}}; });
    SelectTesting::SetWorkspaceWindowFinder([] { return HWND(nullptr); });
    SelectTesting::SetBlockName(L"QzSelectBenchNoBlock");

    const std::wstring cacheFile = folder + L"ProgramLinks.ini";
    SelectTesting::SetLinkCacheFile(cacheFile);
    std::vector<double> ours, bare, firstRows, firstNamed, fromFile;
    size_t listed = 0;
    int walked = 0;
    for (int round = 0; round < (showingOnly ? 0 : Rounds); ++round)
    {
        // A first opening: nothing known.
        SelectTesting::ForgetLinkCache();
        DeleteFileW(cacheFile.c_str());
        Clock::time_point t0 = Clock::now();
        {
            TProgramList list;
            SearchSelectPrograms(list);
            firstRows.push_back(Ms(t0, Clock::now()));
            ReadNames(list);
            firstNamed.push_back(Ms(t0, Clock::now()));
        }
        ProgramLinkCache().Save(cacheFile);

        // The first opening of a new process: the cache comes from the file.
        SelectTesting::ForgetLinkCache();
        t0 = Clock::now();
        {
            ProgramLinkCache().Load(cacheFile);
            TProgramList list;
            SearchSelectPrograms(list);
            fromFile.push_back(Ms(t0, Clock::now()));
        }

        // A second opening.
        t0 = Clock::now();
        TProgramList list;
        SearchSelectPrograms(list);
        ours.push_back(Ms(t0, Clock::now()));
        listed = list.Count();

        t0 = Clock::now();
        walked = BareWalk(start) + BareSnapshot();
        bare.push_back(Ms(t0, Clock::now()));
    }
    const double gatherOurs = Median(ours), gatherBare = Median(bare);
    if (!showingOnly)
    {
        std::printf("gathering %d shortcuts + processes, second opening: ours %.2f ms (%zu entries), bare walk + "
                    "snapshot %.2f ms (%d items), ratio %.2f (aim <= 1.5)\n",
                    Shortcuts, gatherOurs, listed, gatherBare, walked, Ratio(gatherOurs, gatherBare));
        std::printf("  first opening: rows %.2f ms, every display name %.2f ms; first opening of a new process with "
                    "the cache file: %.2f ms (without it: the first opening)\n",
                    Median(firstRows), Median(firstNamed), Median(fromFile));
    }

    // Where the gathering's time goes: the three per-shortcut steps alone over the same files.
    if (!showingOnly)
    {
        std::vector<std::wstring> links;
        std::function<void(const std::wstring &)> collect = [&](const std::wstring &dir) {
            WIN32_FIND_DATAW data{};
            HANDLE find = FindFirstFileW((dir + L"*.*").c_str(), &data);
            if (find == INVALID_HANDLE_VALUE)
                return;
            do
            {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    collect(dir + name + L"\\");
                else
                    links.push_back(dir + name);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        };
        collect(start);
        std::vector<std::wstring> targets;
        Clock::time_point t0 = Clock::now();
        for (const std::wstring &link : links)
        {
            std::wstring arguments, folderOf, target;
            GetShortcutPath(link, arguments, folderOf, target);
            targets.push_back(target);
        }
        const double resolve = Ms(t0, Clock::now());
        t0 = Clock::now();
        for (const std::wstring &link : links)
        {
            SHFILEINFOW info{};
            SHGetFileInfoW(link.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME);
        }
        const double names = Ms(t0, Clock::now());
        t0 = Clock::now();
        for (const std::wstring &target : targets)
            XFile::TestFileName(target, L"", false);
        const double tests = Ms(t0, Clock::now());
        std::printf("  of which, for %zu shortcuts: resolving %.2f ms, display names %.2f ms, program tests %.2f ms\n",
                    links.size(), resolve, names, tests);
    }

    // The picker's showing. The first opening makes the window and its rows; each later one shows
    // the kept window with the rows of the last gathering, which refills them. A loader started by
    // one opening ends before the next one is timed.
    WNDCLASSW wc{};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QzBareSelectPopup";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    // The picker opens under the mouse: where a user's mouse is, in the middle of the screen.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 3);
    PumpUntil([] { return !SelectTesting::LoaderRunning(); });
    Clock::time_point first0 = Clock::now();
    ShowSelectMenu(true, true, L"");
    PumpUntil([] { return SelectMenu() && SelectMenu()->Container->Count() > 0; });
    if (TfrmSelectMenu *form = SelectMenu())
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double firstShown = Ms(first0, Clock::now());
    PumpUntil([] { return !SelectTesting::LoaderRunning(); }, 120000);
    const double firstComplete = Ms(first0, Clock::now());
    if (TfrmSelectMenu *form = SelectMenu())
        form->Close();
    PumpFor(20);

    ours.clear();
    bare.clear();
    std::vector<double> bareScroll;
    for (int round = 0; round < Rounds; ++round)
    {
        PumpUntil([] { return !SelectTesting::LoaderRunning(); });
        PumpFor(20);
        Clock::time_point t0 = Clock::now();
        ShowSelectMenu(true, true, L"");
        TfrmSelectMenu *form = SelectMenu();
        RECT bounds{};
        int rows = 0;
        if (form)
        {
            RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            GetWindowRect(form->Handle(), &bounds);
            rows = form->Container->Count();
            bareLines = std::min(rows, 11);
        }
        ours.push_back(Ms(t0, Clock::now()));
        PumpUntil([] { return !SelectTesting::LoaderRunning(); });
        if (form)
            form->Close();
        PumpFor(20);

        t0 = Clock::now();
        HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, bounds.left,
                                     bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                                     nullptr, wc.hInstance, nullptr);
        ShowWindow(popup, SW_SHOW);
        SetForegroundWindow(popup);
        UpdateWindow(popup);
        bare.push_back(Ms(t0, Clock::now()));
        DestroyWindow(popup);
        PumpFor(20);

        // The same popup whose lines are in a child with the system's scroll bar.
        t0 = Clock::now();
        popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_CLIPCHILDREN,
                                bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                                nullptr, nullptr, wc.hInstance, nullptr);
        HWND scrolling = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0,
                                         bounds.right - bounds.left, bounds.bottom - bounds.top, popup, nullptr,
                                         wc.hInstance, nullptr);
        SCROLLINFO si{sizeof si,
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      rows > 11 ? rows * 24 : 0,
                      static_cast<UINT>(bounds.bottom - bounds.top),
                      0,
                      0};
        SetScrollInfo(scrolling, SB_VERT, &si, FALSE);
        ShowWindow(popup, SW_SHOW);
        SetForegroundWindow(popup);
        UpdateWindow(popup);
        UpdateWindow(scrolling);
        bareScroll.push_back(Ms(t0, Clock::now()));
        DestroyWindow(popup);
        PumpFor(20);
    }
    const double showOurs = Median(ours), showBare = Median(bare);
    std::printf("showing again with its first %d rows painted: ours %.2f ms, bare top-most popup %.2f ms, ratio "
                "%.2f (aim <= 1.3)\n",
                bareLines, showOurs, showBare, Ratio(showOurs, showBare));
    std::printf("  first opening in this process (window, rows; cache file present): rows painted %.2f ms, every name "
                "and icon in %.2f ms\n",
                firstShown, firstComplete);
    std::printf("  the bare popup with its lines in a child with the system's scroll bar: %.2f ms\n",
                Median(bareScroll));
    if (TfrmSelectMenu *form = SelectMenu())
        Ui::FreeAndNil(form);
    SelectTesting::SetLinkCacheFile(L"");
    XFile::DeleteFolder(folder);
    return 0;
}
