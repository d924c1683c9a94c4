// A folder set in Notepad's own Open dialog: typed by SetDialogPath (bringing the dialog forward,
// focusing its box, the fixed 50 ms pause, typing with Enter and the check that the dialog took it),
// against a bare WM_SETTEXT and Enter into the same box. Both are timed until the dialog's "Look in"
// box shows the folder.
#include <cstdio>

#include "bench/BenchSupport.h"
#include "Folder/Targets/DialogPath.h"
#include "tests/Support/TopWindow.h"

using namespace BenchSupport;

namespace
{

constexpr int Rounds = 10;
// How long SetDialogPath itself held the caller; the rest runs in timer steps.
std::vector<double> calls;

// The window belongs to another process, so the read has a one-second limit. If it times out, the
// buffer stays zeroed and the result is an empty string, which the callers' loop treats as "not
// shown yet".
std::wstring TextOf(HWND wnd)
{
    wchar_t text[520] = {};
    DWORD_PTR got = 0;
    SendMessageTimeoutW(wnd, WM_GETTEXT, 520, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000, &got);
    return text;
}

// Keeps this thread's queued calls and timer messages running while a caller waits. It then sleeps
// until input arrives or 1 ms passes, so polling neither spins nor lags.
void Pump()
{
    Rtl::CheckSynchronize();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
}

// The match is exact, including case. The deadline is checked only after a failed read, and a read
// may itself take a second, so the wait can run somewhat past 10 s.
bool PumpUntilShown(HWND lookIn, const std::wstring &name)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    while (TextOf(lookIn) != name)
    {
        if (Clock::now() > giveUp)
            return false;
        Pump();
    }
    return true;
}

// The pumping after the call is part of the measurement, because SetDialogPath finishes its work
// in timer steps on this thread. Answers -1 when the folder never showed; the call's own duration
// is recorded either way.
double Typed(HWND dialog, HWND lookIn, const std::wstring &path, const std::wstring &name)
{
    const Clock::time_point start = Clock::now();
    SetDialogPath(dialog, path);
    calls.push_back(Ms(start, Clock::now()));
    const bool shown = PumpUntilShown(lookIn, name);
    const double ms = Ms(start, Clock::now());
    return shown ? ms : -1;
}

double Bare(HWND edit, HWND lookIn, const std::wstring &path, const std::wstring &name)
{
    const Clock::time_point start = Clock::now();
    const std::wstring text = path + L"\\";
    DWORD_PTR r = 0;
    // The result is not checked: if the text does not arrive, the folder does not show and the
    // wait below answers -1.
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 200, &r);
    // The lParams are those of a real Enter key: repeat count 1 and scan code 0x1C, with the top
    // two bits set on release for "was down" and "going up".
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
    const bool shown = PumpUntilShown(lookIn, name);
    const double ms = Ms(start, Clock::now());
    return shown ? ms : -1;
}

} // namespace

int main()
{
    StartBenchProgram();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, so this has to be a modifiable string, not a
    // literal.
    std::wstring commandLine = L"notepad.exe";
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        std::printf("notepad.exe did not start (%lu)\n", GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    HWND notepad = nullptr, dialog = nullptr;
    PumpUntil([&] { return (notepad = TestSupport::TopWindowOf(process.dwProcessId, L"Notepad", true)) != nullptr; },
              15000);
    if (notepad)
    {
        // Posted, not sent: a sent command would not return while the modal dialog is open.
        PostMessageW(notepad, WM_COMMAND, 257, 0); // File > Open
        PumpUntil([&] { return (dialog = TestSupport::TopWindowOf(process.dwProcessId, L"#32770", true)) != nullptr; },
                  15000);
    }
    int result = 1;
    if (dialog)
    {
        const HWND lookIn = GetDlgItem(dialog, 1137);
        const HWND edit = GetDialogFileNameEdit(dialog);
        // Two folders in turn, so that every set moves the dialog.
        const std::wstring paths[] = {L"C:\\users", L"C:\\windows"};
        const std::wstring names[] = {L"users", L"windows"};
        std::vector<double> typed, bare;
        bool failed = !lookIn || !edit;
        // Untimed once each: code and the dialog's folders are loaded.
        if (!failed)
            failed = Typed(dialog, lookIn, paths[0], names[0]) < 0 || Bare(edit, lookIn, paths[1], names[1]) < 0;
        // The warm-up leaves the dialog on windows. Each round then goes users (typed), windows
        // (bare), users (bare), windows (typed), so both ways reach both folders once and no set
        // targets the folder already shown, which would match at once.
        for (int r = 0; r < Rounds && !failed; ++r)
        {
            const double t = Typed(dialog, lookIn, paths[0], names[0]);
            const double b = Bare(edit, lookIn, paths[1], names[1]);
            const double b2 = Bare(edit, lookIn, paths[0], names[0]);
            const double t2 = Typed(dialog, lookIn, paths[1], names[1]);
            failed = t < 0 || b < 0 || b2 < 0 || t2 < 0;
            typed.insert(typed.end(), {t, t2});
            bare.insert(bare.end(), {b, b2});
        }
        if (failed)
            std::printf("The dialog did not show the folder in time\n");
        else
        {
            const double t = Median(typed), b = Median(bare), ratio = Ratio(t, b);
            std::printf("Folder set in Notepad's Open dialog (median of %d):\n", Rounds * 2);
            std::printf(
                "   typed by SetDialogPath: %.1f ms, bare WM_SETTEXT + Enter: %.1f ms, %.2fx (goal <= 1.2x) %s\n", t, b,
                ratio, ratio <= 1.2 ? "met" : "NOT met");
            // With t = 130 and b = 100, for example, the line above shows 1.30x and this one
            // 0.80x.
            std::printf("   without the fixed 50 ms pause: %.1f ms, %.2fx\n", t - 50, Ratio(t - 50, b));
            std::printf("   SetDialogPath returned after %.1f ms; the rest ran in timer steps\n", Median(calls));
            // Success means that the measurement completed; a missed goal is only printed.
            result = 0;
        }
        // The modal dialog has to go first, as its owner is disabled while it is open.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    else
        std::printf("Notepad's Open dialog did not open\n");
    if (notepad)
        PostMessageW(notepad, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return result;
}
