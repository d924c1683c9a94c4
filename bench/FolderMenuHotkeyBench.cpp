// The folder menu's hot key over Notepad's open dialog until the menu is painted, against the least a
// program can do for a hot key: show a pre-created hidden popup with as many plain child rows as the
// menu lists favourites. Both are pressed with SendInput (Ctrl+Alt+F9 for QuorvelleFolder, Ctrl+Alt+F10
// for the popup, which a thread of this bench owns), and both count as painted when the window shows
// and neither it nor any window inside it has an update region left. The dialog is brought to the
// front before every press. Rounds alternate which goes first; the medians count. QuorvelleFolder runs
// from a copy with its hook library and keeps its data in a folder of this run.
//
// With QZ_BENCH_BEFORE=<folder> (a build folder with QuorvelleFolder.exe and Folder.dll, as a Windows
// path or a path of the machine's own file system) the program of that folder is measured too, over
// the same data: the two programs cannot run at once (one instance per session), so they take turns
// in blocks of rounds, each block with the bare popup interleaved.
//
// Each favourites count is measured in turn (default 10 and 1,000), and the ratio of the largest to
// the smallest shows whether the menu's cost follows the favourites it lists or the rows it shows.
//
//   FolderMenuHotkeyBench.exe [rounds [favourites...]]   (default 15 per program and count; 10 1000)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/Strings.h"
#include "bench/BenchSupport.h"
#include "bench/NotepadDialog.h"
#include "bench/ProgramProcess.h"
#include "tests/Support/TopWindow.h"

namespace
{

using namespace BenchSupport;

constexpr UINT MenuHotkeyVk = VK_F9;
constexpr UINT PopupHotkeyVk = VK_F10;
constexpr WORD MenuShortcut = 0x4000 | 0x8000 | MenuHotkeyVk; // Ctrl+Alt+F9 as "settings.ini" stores it
constexpr UINT HidePopup = WM_APP + 1;
// The rows each window shows when it is complete: the menu's entries (one per favourite, as many as a
// screen holds at most) and the popup's children.
constexpr wchar_t MenuRow[] = L"TFolderItem";
constexpr int RowsChecked = 10;
constexpr wchar_t PopupRow[] = L"QzBenchPlainChild";
constexpr int PopupRows = RowsChecked;
constexpr int Blocks = 3;

std::wstring BuildFile(const wchar_t *name)
{
    std::wstring folder = ProgramProcess::BenchFolder();
    folder.resize(folder.size() - 1);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + name;
}

void PressHotkey(UINT vk)
{
    std::vector<INPUT> keys;
    auto key = [&](WORD k, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(k, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(in);
    };
    key(VK_CONTROL, false);
    key(VK_MENU, false);
    key(static_cast<WORD>(vk), false);
    key(static_cast<WORD>(vk), true);
    key(VK_MENU, true);
    key(VK_CONTROL, true);
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

BOOL CALLBACK AnyUpdateRegion(HWND child, LPARAM l)
{
    if (GetUpdateRect(child, nullptr, FALSE))
    {
        *reinterpret_cast<bool *>(l) = true;
        return FALSE;
    }
    return TRUE;
}

struct Rows
{
    const wchar_t *className;
    int shown;
};

BOOL CALLBACK CountShownRow(HWND child, LPARAM l)
{
    auto *rows = reinterpret_cast<Rows *>(l);
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (IsWindowVisible(child) && lstrcmpW(cls, rows->className) == 0)
        ++rows->shown;
    return TRUE;
}

// Shown with all its rows, and nothing inside it waits for a paint any more.
bool Painted(HWND window, const wchar_t *rowClass, int rows)
{
    if (!window || !IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE))
        return false;
    Rows shown{rowClass, 0};
    EnumChildWindows(window, CountShownRow, reinterpret_cast<LPARAM>(&shown));
    if (shown.shown < rows)
        return false;
    bool pending = false;
    EnumChildWindows(window, AnyUpdateRegion, reinterpret_cast<LPARAM>(&pending));
    return !pending;
}

HWND MenuOf(DWORD processId)
{
    return TestSupport::TopWindowOf(processId, L"TfrmFolderMenu", false);
}

// ---------------------------------------------------------------------------------------------
// The bare counterpart: a hidden topmost tool popup with 50 plain children, made in advance on a
// thread of its own, shown by its hot key.

LRESULT CALLBACK PlainChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        wchar_t text[32];
        const int length = GetWindowTextW(window, text, 32);
        DrawTextW(dc, text, length, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOTKEY)
    {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        return 0;
    }
    if (message == HidePopup)
    {
        ShowWindow(window, SW_HIDE);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class BarePopup
{
  public:
    BarePopup()
    {
        thread_ = std::thread([this] { Run(); });
        while (!ready_)
            Sleep(1);
    }
    ~BarePopup()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Window() const
    {
        return window_;
    }
    bool Armed() const
    {
        return armed_;
    }

  private:
    void Run()
    {
        threadId_ = GetCurrentThreadId();
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW child{};
        child.lpfnWndProc = PlainChildProc;
        child.hInstance = instance;
        child.lpszClassName = PopupRow;
        RegisterClassW(&child);
        WNDCLASSW popup{};
        popup.lpfnWndProc = PopupProc;
        popup.hInstance = instance;
        popup.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        popup.lpszClassName = L"QzBenchPopup";
        RegisterClassW(&popup);
        constexpr int rows = PopupRows, rowHeight = 22;
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, popup.lpszClassName, L"", WS_POPUP | WS_BORDER, 400,
                                  40, 300, rows * rowHeight + 2, nullptr, nullptr, instance, nullptr);
        for (int i = 0; i < rows; ++i)
            CreateWindowExW(0, child.lpszClassName, (L"Row " + std::to_wstring(i + 1)).c_str(), WS_CHILD | WS_VISIBLE,
                            1, 1 + i * rowHeight, 296, rowHeight, window_, nullptr, instance, nullptr);
        armed_ = RegisterHotKey(window_, 1, MOD_CONTROL | MOD_ALT, PopupHotkeyVk) != FALSE;
        ready_ = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UnregisterHotKey(window_, 1);
        DestroyWindow(window_);
    }

    std::thread thread_;
    std::atomic<bool> ready_ = false;
    bool armed_ = false;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

// The hot key until the window is painted; negative on time-out.
double PressUntilPainted(UINT vk, const std::function<HWND()> &window, const wchar_t *rowClass, int rows)
{
    const Clock::time_point start = Clock::now();
    PressHotkey(vk);
    Clock::time_point painted{};
    const bool ok = PumpUntil(
        [&] {
            if (!Painted(window(), rowClass, rows))
                return false;
            painted = Clock::now();
            return true;
        },
        10000);
    return ok ? Ms(start, painted) : -1;
}

bool HideAndFront(HWND shown, UINT hideMessage, HWND target)
{
    // Sent, not posted: hiding a top-most window can keep its thread in the system for a while after
    // the window stops counting as visible, and its window would stay on screen over the next round's
    // menu, charging that round its wait.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(shown, hideMessage, 0, 0, SMTO_NORMAL, 5000, &answer);
    const bool hidden = PumpUntil([&] { return !IsWindowVisible(shown); }, 5000);
    SetForegroundWindow(target);
    PumpUntil([&] { return GetForegroundWindow() == target; }, 2000);
    PumpFor(100); // the raw keys of the last press are all handled
    return hidden;
}

// The program of a build folder and its hook library copied into bin, unless they are there already.
// All are copied before the first starts: once a program's hook library is loaded into the processes
// of the session, another library of that name cannot be read.
bool CopyProgram(const std::wstring &from, const std::wstring &bin)
{
    CreateDirectoryW(bin.c_str(), nullptr);
    for (const wchar_t *name : {L"QuorvelleFolder.exe", L"Folder.dll"})
        if (GetFileAttributesW((bin + name).c_str()) == INVALID_FILE_ATTRIBUTES &&
            !CopyOpenFile(from + name, bin + name))
        {
            std::printf("cannot copy %ls from %ls to %ls (error %lu)\n", name, from.c_str(), bin.c_str(),
                        GetLastError());
            return false;
        }
    return true;
}

// QuorvelleFolder of one build folder, started from a copy with its hook library, until its hot key is
// armed; ended with the session.
class Session
{
  public:
    Session(const std::wstring &from, const std::wstring &bin)
    {
        CreateDirectoryW(bin.c_str(), nullptr);
        if (!CopyProgram(from, bin))
            return;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        std::wstring cmd = L"\"" + bin + L"QuorvelleFolder.exe\"";
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
        {
            std::printf("cannot start QuorvelleFolder from %ls\n", bin.c_str());
            return;
        }
        CloseHandle(pi_.hThread);
        // Ready when its message window is published and its hot key armed (one second after start):
        // then this process cannot take the combination.
        auto armed = [] {
            if (!RegisterHotKey(nullptr, 0x7A11, MOD_CONTROL | MOD_ALT, MenuHotkeyVk))
                return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
            UnregisterHotKey(nullptr, 0x7A11);
            return false;
        };
        // The first probe comes after that second: a probe holds the combination for a moment, and the
        // program's own registration would fail then.
        if (!PumpUntil([&] { return (window_ = ReadHandleMapping(FolderMappingName)) != nullptr; }, 30000) ||
            (PumpFor(1300), !PumpUntil(armed, 20000)))
        {
            std::printf("QuorvelleFolder of %ls did not come up with its hot key (its window %s)\n", from.c_str(),
                        window_ ? "published" : "not published");
            return;
        }
        PumpFor(500);
        ready_ = true;
    }
    ~Session()
    {
        if (window_)
        {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(window_, WM_ZIVUVURU_FOLDER, pcShutDown, 0, SMTO_NORMAL, 5000, &answer);
        }
        if (pi_.hProcess)
        {
            if (WaitForSingleObject(pi_.hProcess, 15000) != WAIT_OBJECT_0)
                TerminateProcess(pi_.hProcess, 1);
            CloseHandle(pi_.hProcess);
        }
        PumpUntil([] { return ReadHandleMapping(FolderMappingName) == nullptr; }, 5000);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    bool Ready() const
    {
        return ready_;
    }
    DWORD ProcessId() const
    {
        return pi_.dwProcessId;
    }

  private:
    PROCESS_INFORMATION pi_{};
    HWND window_ = nullptr;
    bool ready_ = false;
};

bool Front(HWND target)
{
    SetForegroundWindow(target);
    return PumpUntil([&] { return GetForegroundWindow() == target; }, 2000);
}

// A block of rounds of one program with the bare popup interleaved; false on a failure (printed).
bool Block(const char *name, const Session &session, BarePopup &bare, HWND target, int rounds, int favorites,
           bool first, std::vector<double> &ours, std::vector<double> &plain, double &firstPress)
{
    const int menuRows = std::min(favorites, RowsChecked);
    const DWORD folderId = session.ProcessId();
    const std::function<HWND()> menu = [&] { return MenuOf(folderId); };
    const std::function<HWND()> popup = [&] { return bare.Window(); };
    Front(target);
    // A first press outside the medians: the code and pictures come into the caches as a user's second
    // press finds them. Its time is shown apart (the menu's first showing).
    const double ms = PressUntilPainted(MenuHotkeyVk, menu, MenuRow, menuRows);
    if (first)
        firstPress = ms;
    if (ms < 0 || !HideAndFront(menu(), WM_CLOSE, target))
    {
        std::printf("%s: the hot key showed nothing painted\n", name);
        return false;
    }
    for (int round = 0; round < rounds; ++round)
    {
        const bool oursFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool isOurs = (turn == 0) == oursFirst;
            const double t = isOurs ? PressUntilPainted(MenuHotkeyVk, menu, MenuRow, menuRows)
                                    : PressUntilPainted(PopupHotkeyVk, popup, PopupRow, PopupRows);
            if (t < 0)
            {
                std::printf("%s, round %d: %s not painted\n", name, round + 1, isOurs ? "menu" : "popup");
                return false;
            }
            (isOurs ? ours : plain).push_back(t);
            HideAndFront(isOurs ? menu() : popup(), isOurs ? WM_CLOSE : HidePopup, target);
        }
    }
    return true;
}

// The favourites of one count, over a few real folders.
std::string FavoritesFile(int count)
{
    std::string favorites;
    const char *paths[] = {"C:\\windows",       "C:\\users",       "C:\\windows\\system32", "C:\\windows\\temp",
                           "C:\\users\\Public", "C:\\ProgramData", "C:\\windows\\Fonts",    "C:\\"};
    for (int i = 0; i < count; ++i)
        favorites += "[" + std::to_string(i) + "]\r\nPath=" + paths[i % 8] + "\r\nCaption=Favourite " +
                     std::to_string(i + 1) + "\r\nItemType=0\r\nGroupIndex=0\r\n\r\n";
    return favorites;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        if (atoi(argv[i]) > 0)
            counts.push_back(atoi(argv[i]));
    if (counts.empty())
        counts = {10, 1000};
    StartBenchProgram();
    RegisterZivuvuruMessage();
    if (ReadHandleMapping(FolderMappingName))
    {
        std::printf("QuorvelleFolder runs already: end it first\n");
        return 1;
    }
    const std::wstring before = ProgramProcess::BeforeFolder();
    // Process ids come again in a new session: a folder of an earlier run may still hold a library in use.
    const std::wstring folder = RunFolder(L"qz-folder-hotkey-bench-" + std::to_wstring(GetTickCount()));
    const std::wstring data = folder + L"data\\";
    std::wstring oursFolder = BuildFile(L"QuorvelleFolder.exe");
    oursFolder.resize(oursFolder.find_last_of(L'\\') + 1);
    int rc = 0;
    {
        ProgramProcess::DataFolderScope scope(data);
        const std::wstring configuration = data + FolderConfigurationFolderName;
        CreateDirectoryW(configuration.c_str(), nullptr);
        ProgramProcess::WriteConfigurationFile(configuration + L"settings.ini",
                                               "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(MenuShortcut) +
                                                   "\r\n\r\n[Hints]\r\nHintFavorite=1\r\n\r\n");

        HookBench::Notepad notepad;
        BarePopup bare;
        if (!notepad.OpenDialog())
        {
            std::printf("Notepad's open dialog did not come\n");
            rc = 1;
        }
        else if (!bare.Armed())
        {
            std::printf("the popup's hot key could not be registered\n");
            rc = 1;
        }
        const HWND target = notepad.Dialog();
        struct Program
        {
            const char *name;
            std::wstring from;
            std::vector<double> times, bare;
            double first = -1;
        };
        std::vector<Program> programs{{"ours", oursFolder, {}, {}, -1}};
        if (!before.empty())
            programs.push_back({"before", before, {}, {}, -1});
        for (const Program &p : programs)
            if (rc == 0 && !CopyProgram(p.from, folder + L"bin-" + Rtl::FromUtf8(p.name) + L"\\"))
                rc = 1;
        // The medians of each program at each count, for the ratios at the end.
        std::vector<std::vector<double>> medians(programs.size());
        for (const int count : counts)
        {
            if (rc != 0)
                break;
            ProgramProcess::WriteConfigurationFile(configuration + L"favorites.ini", FavoritesFile(count));
            for (Program &p : programs)
            {
                p.times.clear();
                p.bare.clear();
                p.first = -1;
            }
            const int blocks = programs.size() > 1 ? Blocks : 1;
            for (int block = 0; rc == 0 && block < blocks; ++block)
                for (size_t turn = 0; rc == 0 && turn < programs.size(); ++turn)
                {
                    Program &p = programs[(turn + static_cast<size_t>(block)) % programs.size()];
                    Session session(p.from, folder + L"bin-" + Rtl::FromUtf8(p.name) + L"\\");
                    const int blockRounds = rounds / blocks + (block < rounds % blocks ? 1 : 0);
                    if (!session.Ready() ||
                        !Block(p.name, session, bare, target, blockRounds, count, block == 0, p.times, p.bare, p.first))
                        rc = 1;
                }
            if (rc != 0)
                break;
            std::vector<double> allBare;
            for (const Program &p : programs)
                allBare.insert(allBare.end(), p.bare.begin(), p.bare.end());
            const double b = Median(allBare);
            std::printf("%d favourites: hot key over Notepad's open dialog to painted, median of %d rounds per "
                        "program:\n",
                        count, rounds);
            std::printf("  pre-created popup of %d rows: %.1f ms\n", PopupRows, b);
            for (size_t i = 0; i < programs.size(); ++i)
            {
                const Program &p = programs[i];
                medians[i].push_back(Median(p.times));
                std::printf("  folder menu, %-6s: %.1f ms (bare in its rounds %.1f ms), ratio to bare %.2f (aim <= "
                            "1.2); first press %.1f ms\n",
                            p.name, Median(p.times), Median(p.bare), Ratio(Median(p.times), b), p.first);
            }
            if (programs.size() > 1)
                std::printf("  ours against before: %.2f\n",
                            Ratio(Median(programs[0].times), Median(programs[1].times)));
            std::fflush(stdout);
        }
        if (rc == 0 && counts.size() > 1)
            for (size_t i = 0; i < programs.size(); ++i)
                std::printf("%s: %d favourites against %d: %.2f (aim <= 1.2)\n", programs[i].name, counts.back(),
                            counts.front(), Ratio(medians[i].back(), medians[i].front()));
    }
    RemoveFolder(folder);
    return rc;
}
