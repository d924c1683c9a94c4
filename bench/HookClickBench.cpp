// A middle click on another program's window until the hook library's notification arrives: the
// bench installs the built Folder.dll with a window of its own to notify (as QuorvelleFolder does),
// sends the click with SendInput over Notepad's File > Open dialog and times it until
// "WM_WINDOW_FOUND by Quorvelle Folder" reaches its window. The measure is the least a program can do
// to see a click anywhere: a low-level mouse hook in the bench's own process seeing the same click's
// button-up. Rounds take turns: the click with both installed (both timed from the same send), the
// click with the hook library alone (the low-level hook holds every click until this thread has run
// it, so the library's own figure comes from these rounds), and a click on a plain window of a second
// thread of the bench, with and without the low-level hook, timed until its window procedure sees the
// button-up: the system's delivery of a click into a window's queue, which the library's path has and
// the low-level hook's has not.
// Apart from that: the library's two other steps, a message to the dialog's thread and back, and the
// classification of the dialog (here from this process).
//
// With QZ_BENCH_BEFORE=<folder> (a build folder with Folder.dll, as a Windows path or a path of the
// machine's own file system) that folder's library takes turns with ours, one installed at a time for
// each four rounds, over the same dialog, and both are reported.
//
//   HookClickBench.exe [rounds]   (default 60; rounded up to whole turns)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/PeerMessages.h"
#include "Folder/Targets/DLL.h"
#include "bench/BenchSupport.h"
#include "bench/NotepadDialog.h"

namespace
{

using namespace BenchSupport;
using namespace HookBench;

Clock::time_point lowLevelUp{};
int lowLevelUps = 0;

LRESULT CALLBACK LowLevelMouse(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_MBUTTONUP)
    {
        lowLevelUp = Clock::now();
        ++lowLevelUps;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A plain topmost window in the screen's lower right corner on a thread of its own, noting when its
// procedure sees a middle button-up.
class PlainTarget
{
  public:
    PlainTarget()
    {
        thread_ = std::thread([this] { Run(); });
        while (!ready_)
            Sleep(1);
    }
    ~PlainTarget()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    POINT Center() const
    {
        RECT r{};
        GetWindowRect(window_, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::atomic<int> ups = 0;
    Clock::time_point up{};

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_MBUTTONUP)
            if (auto *self = reinterpret_cast<PlainTarget *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            {
                self->up = Clock::now();
                ++self->ups;
            }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    void Run()
    {
        threadId_ = GetCurrentThreadId();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = L"QzBenchClickTarget";
        RegisterClassW(&wc);
        const int size = 120;
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                                  GetSystemMetrics(SM_CXSCREEN) - size - 10, GetSystemMetrics(SM_CYSCREEN) - size - 10,
                                  size, size, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ready_ = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(window_);
    }
    std::thread thread_;
    std::atomic<bool> ready_ = false;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

void MiddleClick()
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
    SendInput(2, in, sizeof(INPUT));
}

// A point of the dialog that belongs to it (its root is the dialog), away from its buttons.
bool PointOver(HWND dialog, POINT &at)
{
    RECT r{};
    GetWindowRect(dialog, &r);
    for (const POINT p : {POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, POINT{r.left + 20, r.top + 60}})
    {
        SetCursorPos(p.x, p.y);
        if (GetAncestor(WindowFromPoint(p), GA_ROOT) == dialog)
        {
            at = p;
            return true;
        }
    }
    return false;
}

double Mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// A library with what its rounds measured.
struct Contender
{
    const char *name;
    std::unique_ptr<HookLibrary> library;
    std::vector<double> foundAlone, foundWithLowLevel, lowLevel;
};

} // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::max(4, atoi(argv[1])) : 60;
    StartBenchProgram();
    if (ReadHandleMapping(FolderMappingName))
    {
        std::printf("QuorvelleFolder runs already: end it first (the library has one window to notify)\n");
        return 1;
    }
    NotifyWindow found(L"WM_WINDOW_FOUND by Quorvelle Folder");
    std::vector<Contender> contenders;
    contenders.push_back({"ours", std::make_unique<HookLibrary>(), {}, {}, {}});
    if (const std::wstring before = ProgramProcess::BeforeFolder(); !before.empty())
        contenders.push_back({"before", std::make_unique<HookLibrary>(before + L"Folder.dll"), {}, {}, {}});
    // Whole turns of four rounds for each library.
    const int turn = 4 * static_cast<int>(contenders.size());
    rounds = (rounds + turn - 1) / turn * turn;
    Contender *current = &contenders.front();
    if (!current->library->Install(found.Window(), true))
    {
        std::printf("cannot load %ls with SetHook and RemoveHook\n", BuildFile(L"Folder.dll").c_str());
        return 1;
    }
    Notepad notepad;
    POINT at{};
    if (!notepad.OpenDialog() || !PointOver(notepad.Dialog(), at))
    {
        std::printf("Notepad's Open dialog did not come, or no point of it is under the cursor\n");
        return 1;
    }
    const HWND dialog = notepad.Dialog();
    PlainTarget plain;
    // The helpers are made and the dialog idle before the first click.
    PumpFor(500);

    // The double-click time passes between clicks, so each one is a single click.
    const double pauseMs = GetDoubleClickTime() + 100.0;
    std::vector<double> delivery, deliveryWithLowLevel;
    int missed = 0, wrong = 0;
    for (int round = 0; round < rounds; ++round)
    {
        Contender &c = contenders[static_cast<size_t>(round / 4) % contenders.size()];
        if (&c != current)
        {
            current->library->Remove();
            if (!c.library->Install(found.Window(), true))
            {
                std::printf("cannot load the %s library with SetHook and RemoveHook\n", c.name);
                return 1;
            }
            current = &c;
            // The dialog's process makes the new library's helper before the first click.
            PostMessageW(dialog, WM_NULL, 0, 0);
            PumpFor(500);
        }
        enum Kind
        {
            LibraryAlone,
            BesideLowLevel,
            PlainWindow,
            PlainBesideLowLevel
        };
        const Kind kind = static_cast<Kind>(round % 4);
        const bool plainWindow = kind == PlainWindow || kind == PlainBesideLowLevel;
        const bool withLowLevel = kind == BesideLowLevel || kind == PlainBesideLowLevel;
        HHOOK hook =
            withLowLevel ? SetWindowsHookExW(WH_MOUSE_LL, LowLevelMouse, GetModuleHandleW(nullptr), 0) : nullptr;
        if (withLowLevel && !hook)
        {
            std::printf("SetWindowsHookEx WH_MOUSE_LL fail %lu\n", GetLastError());
            return 1;
        }
        const POINT p = plainWindow ? plain.Center() : at;
        SetCursorPos(p.x, p.y);
        // The windows under the cursor have dealt with its move before the click.
        PumpFor(150);
        found.Reset();
        lowLevelUps = 0;
        plain.ups = 0;
        const Clock::time_point start = Clock::now();
        MiddleClick();
        const bool arrived = PumpUntil(
            [&] {
                if (plainWindow)
                    return plain.ups > 0;
                return found.count > 0 && (kind == LibraryAlone || lowLevelUps > 0);
            },
            3000);
        if (!arrived)
            ++missed;
        else if (plainWindow)
            (withLowLevel ? deliveryWithLowLevel : delivery).push_back(Ms(start, plain.up));
        else if (found.lastWParam != wtOpenSaveDialog || reinterpret_cast<HWND>(found.lastLParam) != dialog)
            ++wrong;
        else if (kind == BesideLowLevel)
        {
            c.foundWithLowLevel.push_back(Ms(start, found.last));
            c.lowLevel.push_back(Ms(start, lowLevelUp));
        }
        else
            c.foundAlone.push_back(Ms(start, found.last));
        PumpFor(pauseMs);
        if (found.count > (plainWindow ? 0 : 1))
            ++wrong;
        if (hook)
            UnhookWindowsHookEx(hook);
    }

    // The library's other steps: a message into the dialog's thread and back, and telling the dialog's
    // kind (from here every read crosses to the dialog's process, as a hook's reads do not).
    std::vector<double> roundTrip, classify;
    for (int i = 0; i < 50; ++i)
    {
        Clock::time_point start = Clock::now();
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored);
        roundTrip.push_back(Ms(start, Clock::now()));
        start = Clock::now();
        GetWindowType(dialog);
        classify.push_back(Ms(start, Clock::now()));
    }

    for (const Contender &c : contenders)
    {
        const double same = Median(c.foundWithLowLevel), alone = Median(c.foundAlone), l = Median(c.lowLevel);
        std::printf("%s: middle click to notification, %d rounds in four kinds: the same click seen by both: "
                    "WM_WINDOW_FOUND median %.2f ms (mean %.2f), bare WH_MOUSE_LL median %.2f ms (mean %.2f), ratio "
                    "%.2f (aim <= 2); WM_WINDOW_FOUND with the library alone median %.2f ms (mean %.2f), ratio %.2f\n",
                    c.name, rounds / static_cast<int>(contenders.size()), same, Mean(c.foundWithLowLevel), l,
                    Mean(c.lowLevel), Ratio(same, l), alone, Mean(c.foundAlone), Ratio(alone, l));
    }
    if (contenders.size() == 2)
        std::printf("ours against before: the same click seen by both %.2f, the library alone %.2f\n",
                    Ratio(Median(contenders[0].foundWithLowLevel), Median(contenders[1].foundWithLowLevel)),
                    Ratio(Median(contenders[0].foundAlone), Median(contenders[1].foundAlone)));
    std::printf("where the time goes: the click into a plain window's queue, up to its procedure, median %.2f ms "
                "(%.2f ms beside the low-level hook); a message to the dialog's thread and back median %.2f ms; "
                "GetWindowType of the dialog from this process median %.2f ms\n",
                Median(delivery), Median(deliveryWithLowLevel), Median(roundTrip), Median(classify));
    if (missed || wrong)
        std::printf("%d clicks without a notification, %d with a wrong or repeated one\n", missed, wrong);
    return missed || wrong ? 1 : 0;
}
