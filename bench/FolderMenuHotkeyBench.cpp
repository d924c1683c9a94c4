// The folder menu's hot key until the menu is painted, against the least a program can do for a hot
// key: show a pre-created hidden popup with 50 plain child windows. Both are pressed with SendInput
// (Ctrl+Alt+F9 for QuorvelleFolder, Ctrl+Alt+F10 for the popup, which a thread of this bench owns), and
// both count as painted when the window shows and neither it nor any window inside it has an update
// region left. Over a plain window of the bench in front (the menu takes it for the desktop). Rounds
// alternate which goes first; the medians count. QuorvelleFolder runs from a copy with its hook
// library and keeps its data in a folder of this run.
//
//   FolderMenuHotkeyBench.exe [rounds]   (default 15)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Common/PeerMessages.h"
#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"
#include "tests/Support/TopWindow.h"

namespace
{

using namespace BenchSupport;

constexpr UINT MenuHotkeyVk = VK_F9;
constexpr UINT PopupHotkeyVk = VK_F10;
constexpr WORD MenuShortcut = 0x4000 | 0x8000 | MenuHotkeyVk; // Ctrl+Alt+F9 as "settings.ini" stores it
constexpr UINT HidePopup = WM_APP + 1;
// The rows each window shows when it is complete: the menu's entries (one per favourite) and the
// popup's children.
constexpr wchar_t MenuRow[] = L"TFolderItem";
constexpr int Favorites = 8;
constexpr wchar_t PopupRow[] = L"QzBenchPlainChild";
constexpr int PopupRows = 50;

std::wstring BuildFile(const wchar_t *name)
{
    std::wstring folder = ProgramProcess::BenchFolder();
    folder.resize(folder.size() - 1);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + name;
}

void WriteUtf8(const std::wstring &fileName, const std::string &text)
{
    HANDLE file = CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string bytes = "\xEF\xBB\xBF" + text + "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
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

// A plain window of the bench in front, as the window the user presses the key over.
HWND MakeTarget()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = L"QzBenchTarget";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 900, 700, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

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
    PostMessageW(shown, hideMessage, 0, 0);
    const bool hidden = PumpUntil([&] { return !IsWindowVisible(shown); }, 5000);
    SetForegroundWindow(target);
    PumpUntil([&] { return GetForegroundWindow() == target; }, 2000);
    PumpFor(100); // the raw keys of the last press are all handled
    return hidden;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    StartBenchProgram();
    RegisterZivuvuruMessage();
    if (ReadHandleMapping(FolderMappingName))
    {
        std::printf("QuorvelleFolder runs already: end it first\n");
        return 1;
    }
    const std::wstring folder = RunFolder(L"qz-folder-hotkey-bench");
    const std::wstring bin = folder + L"bin\\", data = folder + L"data\\";
    CreateDirectoryW(bin.c_str(), nullptr);
    int rc = 0;
    if (!CopyFileW(BuildFile(L"QuorvelleFolder.exe").c_str(), (bin + L"QuorvelleFolder.exe").c_str(), FALSE) ||
        !CopyFileW(BuildFile(L"Folder.dll").c_str(), (bin + L"Folder.dll").c_str(), FALSE))
    {
        std::printf("cannot copy QuorvelleFolder.exe and Folder.dll\n");
        rc = 1;
    }
    {
        ProgramProcess::DataFolderScope scope(data);
        const std::wstring configuration = data + FolderConfigurationFolderName;
        CreateDirectoryW(configuration.c_str(), nullptr);
        WriteUtf8(configuration + L"settings.ini",
                  "[General]\r\nShowFolderMenuOnHotkey=" + std::to_string(MenuShortcut) +
                      "\r\n\r\n[Hints]\r\nHintFavorite=1\r\n\r\n");
        std::string favorites;
        const char *paths[] = {"C:\\windows",       "C:\\users",       "C:\\windows\\system32", "C:\\windows\\temp",
                               "C:\\users\\Public", "C:\\ProgramData", "C:\\windows\\Fonts",    "C:\\"};
        for (int i = 0; i < Favorites; ++i)
            favorites += "[" + std::to_string(i) + "]\r\nPath=" + paths[i] + "\r\nCaption=Favourite " +
                         std::to_string(i + 1) + "\r\nItemType=0\r\nGroupIndex=0\r\n\r\n";
        WriteUtf8(configuration + L"favorites.ini", favorites);

        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        std::wstring cmd = L"\"" + bin + L"QuorvelleFolder.exe\"";
        if (rc == 0 && !CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        {
            std::printf("cannot start QuorvelleFolder\n");
            rc = 1;
        }
        HWND folderWindow = nullptr;
        if (rc == 0)
        {
            CloseHandle(pi.hThread);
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
            if (!PumpUntil([&] { return (folderWindow = ReadHandleMapping(FolderMappingName)) != nullptr; }, 15000) ||
                (PumpFor(1300), !PumpUntil(armed, 10000)))
            {
                std::printf("QuorvelleFolder did not come up with its hot key\n");
                rc = 1;
            }
            PumpFor(500);
        }
        if (rc == 0)
        {
            BarePopup bare;
            HWND target = MakeTarget();
            SetForegroundWindow(target);
            PumpUntil([&] { return GetForegroundWindow() == target; }, 2000);
            const DWORD folderId = pi.dwProcessId;
            const std::function<HWND()> menu = [&] { return MenuOf(folderId); };
            const std::function<HWND()> popup = [&] { return bare.Window(); };
            if (!bare.Armed())
            {
                std::printf("the popup's hot key could not be registered\n");
                rc = 1;
            }
            // A first press of each outside the medians: the code and pictures come into the caches as a
            // user's second press finds them. Its time is shown apart (the menu's first showing).
            double firstOurs = -1, firstPlain = -1;
            if (rc == 0 && ((firstOurs = PressUntilPainted(MenuHotkeyVk, menu, MenuRow, Favorites)) < 0 ||
                            !HideAndFront(menu(), WM_CLOSE, target) ||
                            (firstPlain = PressUntilPainted(PopupHotkeyVk, popup, PopupRow, PopupRows)) < 0 ||
                            !HideAndFront(popup(), HidePopup, target)))
            {
                std::printf("a hot key showed nothing painted\n");
                rc = 1;
            }
            std::vector<double> ours, plain;
            for (int round = 0; rc == 0 && round < rounds; ++round)
            {
                const bool oursFirst = round % 2 == 0;
                for (int turn = 0; turn < 2 && rc == 0; ++turn)
                {
                    const bool isOurs = (turn == 0) == oursFirst;
                    const double ms = isOurs ? PressUntilPainted(MenuHotkeyVk, menu, MenuRow, Favorites)
                                             : PressUntilPainted(PopupHotkeyVk, popup, PopupRow, PopupRows);
                    if (ms < 0)
                    {
                        std::printf("round %d: %s not painted\n", round + 1, isOurs ? "menu" : "popup");
                        rc = 1;
                        break;
                    }
                    (isOurs ? ours : plain).push_back(ms);
                    HideAndFront(isOurs ? menu() : popup(), isOurs ? WM_CLOSE : HidePopup, target);
                }
            }
            if (rc == 0)
            {
                const double o = Median(ours), b = Median(plain);
                std::printf("hot key to painted, median of %d: folder menu %.1f ms, pre-created popup of 50 children "
                            "%.1f ms, ratio %.2f (aim <= 1.5)\n",
                            rounds, o, b, Ratio(o, b));
                std::printf("first press: folder menu %.1f ms, popup %.1f ms\n", firstOurs, firstPlain);
            }
            DestroyWindow(target);
        }
        if (folderWindow)
        {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(folderWindow, WM_ZIVUVURU_FOLDER, pcShutDown, 0, SMTO_NORMAL, 5000, &answer);
        }
        if (pi.hProcess)
        {
            if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hProcess);
        }
    }
    RemoveFolder(folder);
    return rc;
}
