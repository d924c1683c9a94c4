// Both programs left alone once they settled, against the bare host, in one run: QuorvelleFolder with
// its hot key (Ctrl+Alt+F9) and then with the Ctrl-twice watch, each beside QuorvelleZivuvuru with one
// window and five tabs, and the bare host (bench/bare/BareBrowserHost.cpp) with five browsers. Each
// side settles for a while, then two named events mark a quiet stretch; bench/idle-wakeups.sh runs
// this under the wineserver's trace and counts, per thread, what each thread asked the server in that
// stretch (a thread that woke asks it at least once more to wait again). After the stretch each thread
// of the side's processes is sampled briefly, so the script can name what the thread runs. With
// QZ_BENCH_BEFORE=<folder> (another build's programs, as a Windows or Unix path) the same two sides run
// with those programs first. After the hot-key side's stretch a second one follows with the pointer
// resting on the main program's left pane: it comes from the grid across the pane's splitter onto the
// favourites button (its section flies out) and stays there while the other program pins a folder.
// Further stretches follow with the pointer resting on the pane's empty area, on a favourites entry,
// on a tab and on the tab bar's empty end.
//
//   IdleBench.exe [quiet seconds [settle seconds]]   (default 60 and 120; run it through the script)
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"
#include "tests/Support/TopWindow.h"

namespace
{

using namespace BenchSupport;
using namespace ProgramProcess;

constexpr int Tabs = 5;
constexpr WORD MenuShortcut = 0x4000 | 0x8000 | VK_F9; // Ctrl+Alt+F9 as "settings.ini" stores it

void Mark(const std::wstring &name)
{
    CloseHandle(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

std::vector<DWORD> ThreadsOf(DWORD processId)
{
    std::vector<DWORD> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            threads.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return threads;
}

// Names the process and its threads for the script (the first thread is the main thread), and samples
// each thread for a moment into "qz-samples-idle-<tid>.txt".
void Describe(const char *role, DWORD processId)
{
    const std::vector<DWORD> threads = ThreadsOf(processId);
    std::printf("process %s %04lx", role, processId);
    for (DWORD t : threads)
        std::printf(" %04lx", t);
    std::printf("\n");
    std::fflush(stdout);
    for (DWORD t : threads)
    {
        wchar_t hex[16];
        wsprintfW(hex, L"%04lx", t);
        SampleThread(processId, t, false, 150, std::wstring(L"idle-") + hex);
        Sleep(400);
    }
}

// QuorvelleFolder, started here so it runs before the main program's idle pass looks for it; ended
// through its message window.
class FolderProgram
{
  public:
    explicit FolderProgram(const std::wstring &bin)
    {
        std::wstring cmd = L"\"" + bin + L"QuorvelleFolder.exe\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        id_ = pi.dwProcessId;
        for (int i = 0; i < 200 && !ReadHandleMapping(FolderMappingName); ++i)
            Sleep(50);
    }
    ~FolderProgram()
    {
        if (!process_)
            return;
        if (HWND window = ReadHandleMapping(FolderMappingName))
            PostMessageW(window, WM_DESTROY, 0, 0);
        if (WaitForSingleObject(process_, 15000) != WAIT_OBJECT_0)
            TerminateProcess(process_, 1);
        CloseHandle(process_);
        for (int i = 0; i < 100 && ReadHandleMapping(FolderMappingName); ++i)
            Sleep(50);
    }
    FolderProgram(const FolderProgram &) = delete;
    FolderProgram &operator=(const FolderProgram &) = delete;
    DWORD Id() const
    {
        return id_;
    }

  private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Opens the five tabs (ours) or browsers (bare) one after another, each listed before the next.
bool OpenTabs(const Started &program, bool ours, const std::vector<std::wstring> &folders)
{
    HWND list = nullptr;
    if (SettledCount(program.Id(), list, 30000) < 1 || !program.Target())
        return false;
    for (int t = 1; t < Tabs; ++t)
    {
        Clock::time_point at;
        if (!SendOpen(program, ours, folders[t]) || !WaitListed(program.Id(), 1, list, at, list, 30000))
            return false;
    }
    return true;
}

BOOL CALLBACK FirstScrollBox(HWND h, LPARAM l)
{
    wchar_t cls[32] = {};
    if (IsWindowVisible(h) && GetClassNameW(h, cls, 32) && lstrcmpW(cls, L"TScrollBox") == 0)
    {
        *reinterpret_cast<HWND *>(l) = h;
        return FALSE;
    }
    return TRUE;
}

// The pointer as a user brings it to the left pane: from the grid, a pixel at a time, across the pane's
// splitter near its top, onto the favourites button; it rests there. Then the other program pins a
// folder (the lists under the pointer wait for it to leave). False when the pane was not found.
bool PointerOntoLeftPane(DWORD processId)
{
    HWND workspace = TestSupport::TopWindowOf(processId, L"TfrmWorkspace", true);
    HWND box = nullptr;
    if (workspace)
        EnumChildWindows(workspace, FirstScrollBox, reinterpret_cast<LPARAM>(&box));
    if (!box)
        return false;
    SetForegroundWindow(workspace);
    RECT r{};
    GetWindowRect(box, &r);
    const int y = r.top - 12; // the button strip above the first section
    const int button = r.left + (r.right - r.left) / 6;
    for (int x = r.right + 40; x >= button; --x)
    {
        SetCursorPos(x, y);
        Sleep(2);
    }
    Sleep(3000);
    const ATOM atom = GlobalAddAtomW(L"Idle pin||C:\\windows\\inf");
    const HWND program = ReadHandleMapping(ZivuvuruMappingName);
    if (!program || !PostMessageW(program, RegisterZivuvuruMessage(), pcRecentPinAdd, atom))
        GlobalDeleteAtom(atom);
    Sleep(2000);
    return true;
}

// The first shown window of a class: {class name, found window}.
BOOL CALLBACK FirstOfClass(HWND h, LPARAM l)
{
    auto *wanted = reinterpret_cast<std::pair<const wchar_t *, HWND> *>(l);
    wchar_t cls[32] = {};
    if (IsWindowVisible(h) && GetClassNameW(h, cls, 32) && lstrcmpW(cls, wanted->first) == 0)
    {
        wanted->second = h;
        return FALSE;
    }
    return TRUE;
}

// The pointer glides from where it is to to, as a hand moves it.
void GlideTo(POINT to)
{
    POINT at{};
    GetCursorPos(&at);
    const int steps = std::max(std::abs(to.x - at.x), std::abs(to.y - at.y)) / 2 + 1;
    for (int i = 1; i <= steps; ++i)
    {
        SetCursorPos(at.x + (to.x - at.x) * i / steps, at.y + (to.y - at.y) * i / steps);
        Sleep(2);
    }
    Sleep(3000);
}

// Where the pointer rests in the further stretches: the left pane's empty area below its first
// section's entries, the first entry shown in the pane, a tab and the tab bar's empty end; those
// whose windows were found.
std::vector<std::pair<std::wstring, POINT>> RestingPlaces(DWORD processId)
{
    HWND workspace = TestSupport::TopWindowOf(processId, L"TfrmWorkspace", true);
    std::pair<const wchar_t *, HWND> box{L"TScrollBox", nullptr}, row{L"TFolderItem", nullptr},
        bar{L"TJvTabBar", nullptr};
    for (auto *wanted : {&box, &row, &bar})
        if (workspace)
            EnumChildWindows(workspace, FirstOfClass, reinterpret_cast<LPARAM>(wanted));
    std::vector<std::pair<std::wstring, POINT>> places;
    RECT r{};
    if (box.second && GetWindowRect(box.second, &r))
        places.push_back({L"PaneEmpty", {(r.left + r.right) / 2, r.bottom - 12}});
    if (row.second && GetWindowRect(row.second, &r))
        places.push_back({L"FavoriteRow", {(r.left + r.right) / 2, (r.top + r.bottom) / 2}});
    if (bar.second && GetWindowRect(bar.second, &r))
    {
        places.push_back({L"Tab", {r.left + 40, (r.top + r.bottom) / 2}});
        places.push_back({L"TabBarEmpty", {r.right - 30, (r.top + r.bottom) / 2}});
    }
    return places;
}

void Quiet(const std::wstring &side, int quietSeconds)
{
    Mark(L"QzIdleBegin" + side);
    Sleep(static_cast<DWORD>(quietSeconds) * 1000);
    Mark(L"QzIdleEnd" + side);
}

} // namespace

int main(int argc, char **argv)
{
    const int quietSeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int settleSeconds = argc > 2 ? std::max(0, atoi(argv[2])) : 120;
    StartBenchProgram();
    const std::wstring folder = RunFolder(L"qz-idle-bench-" + std::to_wstring(GetTickCount()));
    KeepProgramDataIn(folder);
    if (ReadHandleMapping(ZivuvuruMappingName) || ReadHandleMapping(FolderMappingName))
    {
        std::printf("a program runs already: end it first\n");
        return 1;
    }
    // Folders of this run with a few files each: a prefix's system folders may be empty.
    std::vector<std::wstring> folders;
    for (int t = 0; t < Tabs; ++t)
    {
        folders.push_back(folder + L"tab" + std::to_wstring(t));
        CreateDirectoryW(folders.back().c_str(), nullptr);
        for (int i = 0; i < 20; ++i)
        {
            const std::wstring file = folders.back() + L"\\item" + std::to_wstring(i) + L".txt";
            CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        }
    }
    int rc = 0;
    {
        DataFolderScope data(folder + L"data\\");
        const std::wstring configuration = folder + L"data\\" + FolderConfigurationFolderName;
        CreateDirectoryW(configuration.c_str(), nullptr);
        std::wstring bin = ProgramFile();
        bin.resize(bin.find_last_of(L'\\') + 1);
        std::vector<std::pair<std::wstring, std::wstring>> builds;
        if (!BeforeFolder().empty())
            builds.emplace_back(L"Before", BeforeFolder());
        builds.emplace_back(L"", bin);
        for (const auto &[name, folderOfBuild] : builds)
            for (int watch = 0; watch < 2 && rc == 0; ++watch)
            {
                const bool hotkey = watch == 0;
                const std::wstring side = name + (hotkey ? L"Hotkey" : L"CtrlTwice");
                WriteConfigurationFile(
                    configuration + L"settings.ini",
                    "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(hotkey ? MenuShortcut : 0) +
                        "\r\n\r\n[Hints]\r\nHintFavorite=1\r\n\r\n");
                FolderProgram folderProgram(folderOfBuild);
                Started ours(folderOfBuild + L"QuorvelleZivuvuru.exe", L"\"" + folders[0] + L"\"", true);
                if (!folderProgram.Id() || !OpenTabs(ours, true, folders))
                {
                    std::printf("ours (%ls): the tabs were not listed\n", side.c_str());
                    rc = 1;
                    break;
                }
                Sleep(static_cast<DWORD>(settleSeconds) * 1000);
                std::printf("side %ls\n", side.c_str());
                std::fflush(stdout);
                Quiet(side, quietSeconds);
                Describe("main", ours.Id());
                Describe("folder", folderProgram.Id());
                if (!hotkey)
                    continue;
                if (!PointerOntoLeftPane(ours.Id()))
                {
                    std::printf("ours (%ls): the left pane was not found\n", side.c_str());
                    rc = 1;
                    break;
                }
                std::printf("side %lsPointer\n", side.c_str());
                std::fflush(stdout);
                Quiet(side + L"Pointer", quietSeconds);
                Describe("main", ours.Id());
                Describe("folder", folderProgram.Id());
                for (const auto &[place, at] : RestingPlaces(ours.Id()))
                {
                    GlideTo(at);
                    wchar_t under[64] = L"?";
                    GetClassNameW(WindowFromPoint(at), under, 64);
                    std::printf("rest %ls over %ls\n", place.c_str(), under);
                    std::printf("side %ls%ls\n", side.c_str(), place.c_str());
                    std::fflush(stdout);
                    Quiet(side + place, quietSeconds);
                    Describe("main", ours.Id());
                }
            }
        if (rc == 0)
        {
            Started bare(BareFile(), L"\"" + folders[0] + L"\"", false);
            if (!OpenTabs(bare, false, folders))
            {
                std::printf("bare: the browsers were not listed\n");
                rc = 1;
            }
            else
            {
                Sleep(static_cast<DWORD>(settleSeconds) * 1000);
                std::printf("side Bare\n");
                std::fflush(stdout);
                Quiet(L"Bare", quietSeconds);
                Describe("bare", bare.Id());
            }
        }
    }
    XLog::SaveAllLogs(true);
    RemoveFolder(folder);
    return rc;
}
