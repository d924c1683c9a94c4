#pragma once
// What the hook benches share: Notepad with its File > Open dialog as the other program's window, the
// built hook library loaded into the bench with the bench's own notify window, and the reading of an
// answered atom.
#include <windows.h>

#include <string>

#include "bench/BenchSupport.h"
#include "bench/ProgramProcess.h"
#include "tests/Support/TopWindow.h"

namespace HookBench
{

using BenchSupport::PumpUntil;

// A file of the build tree (beside the bench folder).
inline std::wstring BuildFile(const wchar_t *name)
{
    std::wstring folder = ProgramProcess::BenchFolder();
    folder.resize(folder.size() - 1);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + name;
}

// The text of a global atom an answer carried, deleted after reading; empty for none.
inline std::wstring TakeAtom(DWORD_PTR answer)
{
    if (answer < 0xC000 || answer > 0xFFFF)
        return {};
    wchar_t text[261] = {};
    GlobalGetAtomNameW(static_cast<ATOM>(answer), text, 261);
    GlobalDeleteAtom(static_cast<ATOM>(answer));
    return text;
}

// Notepad started by the bench with its File > Open dialog open; ended with the bench.
class Notepad
{
  public:
    Notepad() = default;
    Notepad(const Notepad &) = delete;
    Notepad &operator=(const Notepad &) = delete;
    ~Notepad()
    {
        if (dialog_ && IsWindow(dialog_))
            PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        if (pi_.hProcess)
        {
            TerminateProcess(pi_.hProcess, 0);
            WaitForSingleObject(pi_.hProcess, 5000);
            CloseHandle(pi_.hProcess);
        }
    }
    // False when Notepad or its dialog did not come.
    bool OpenDialog()
    {
        std::wstring cmd = L"notepad.exe";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
            return false;
        CloseHandle(pi_.hThread);
        WaitForInputIdle(pi_.hProcess, 10000);
        HWND main = nullptr;
        if (!PumpUntil([&] { return (main = TestSupport::TopWindowOf(pi_.dwProcessId, L"Notepad", true)) != nullptr; },
                       10000))
            return false;
        // File > Open, as the menu sends it.
        PostMessageW(main, WM_COMMAND, 257, 0);
        return PumpUntil(
            [&] { return (dialog_ = TestSupport::TopWindowOf(pi_.dwProcessId, L"#32770", true)) != nullptr; }, 10000);
    }
    HWND Dialog() const
    {
        return dialog_;
    }
    DWORD ProcessId() const
    {
        return pi_.dwProcessId;
    }

  private:
    PROCESS_INFORMATION pi_{};
    HWND dialog_ = nullptr;
};

// The built hook library, loaded into the bench and installed with the bench's window to notify.
class HookLibrary
{
  public:
    // The library of the build tree, or the one at path.
    explicit HookLibrary(const std::wstring &path = BuildFile(L"Folder.dll")) : library_(LoadLibraryW(path.c_str()))
    {
        if (!library_)
            return;
        setHook_ = reinterpret_cast<SetHookFn>(reinterpret_cast<void *>(GetProcAddress(library_, "SetHook")));
        removeHook_ = reinterpret_cast<RemoveHookFn>(reinterpret_cast<void *>(GetProcAddress(library_, "RemoveHook")));
    }
    ~HookLibrary()
    {
        if (installed_)
            removeHook_();
        if (library_)
            FreeLibrary(library_);
    }
    HookLibrary(const HookLibrary &) = delete;
    HookLibrary &operator=(const HookLibrary &) = delete;

    bool Install(HWND notify, bool middleClick)
    {
        if (!setHook_ || !removeHook_)
            return false;
        setHook_(notify, middleClick ? -1 : 0);
        installed_ = true;
        return true;
    }
    void Remove()
    {
        if (installed_)
            removeHook_();
        installed_ = false;
    }

  private:
    using SetHookFn = void(WINAPI *)(HWND, BOOL);
    using RemoveHookFn = void(WINAPI *)();
    HMODULE library_;
    SetHookFn setHook_ = nullptr;
    RemoveHookFn removeHook_ = nullptr;
    bool installed_ = false;
};

// A hidden window of the bench that notes the registered message it waits for.
class NotifyWindow
{
  public:
    explicit NotifyWindow(const wchar_t *awaited) : awaited_(RegisterWindowMessageW(awaited))
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QzHookBenchNotify";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NotifyWindow()
    {
        DestroyWindow(window_);
    }
    NotifyWindow(const NotifyWindow &) = delete;
    NotifyWindow &operator=(const NotifyWindow &) = delete;

    HWND Window() const
    {
        return window_;
    }
    // Forgets what arrived so far.
    void Reset()
    {
        count = 0;
    }
    int count = 0;
    BenchSupport::Clock::time_point last{};
    WPARAM lastWParam = 0;
    LPARAM lastLParam = 0;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto *self = reinterpret_cast<NotifyWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == self->awaited_ && message != 0)
        {
            self->last = BenchSupport::Clock::now();
            self->lastWParam = wParam;
            self->lastLParam = lParam;
            ++self->count;
            return 0;
        }
        // The texts the library hands over are ours to delete.
        static const UINT dialogYps = RegisterWindowMessageW(L"WM_DIALOG_YPS by Quorvelle Folder");
        static const UINT hookLog = RegisterWindowMessageW(L"WM_HOOK_LOG by Quorvelle Folder");
        if (message == dialogYps && dialogYps != 0)
        {
            TakeAtom(static_cast<DWORD_PTR>(lParam));
            return 1;
        }
        if (message == hookLog && hookLog != 0)
        {
            TakeAtom(wParam);
            return 1;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    UINT awaited_;
    HWND window_ = nullptr;
};

} // namespace HookBench
