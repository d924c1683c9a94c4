/*
 * Opens the clipboard for short reads and writes of text, and numbers its states so that callers
 * can tell whether it may have changed. The first thread to ask for the generation gets a hidden
 * listener window whose change messages raise the count; callers that cannot rely on it get a
 * number built from the system's sequence number.
 */
#include "Platform/Ui/Clipboard.h"

#include <windows.h>

namespace Ui
{

namespace
{

// Ten tries with a pause before each but the first: nine pauses of 10 ms, so a failing open blocks
// the thread for about 90 ms or more.
constexpr int OpenAttempts = 10;
constexpr DWORD OpenRetryMs = 10;

// The hidden window this thread opens the clipboard with; it goes with the thread.
HWND ClipboardWindow()
{
    thread_local HWND window = nullptr;
    if (!window || !IsWindow(window))
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
    return window;
}

// The listener of the thread that asked first; the generation moves on with each change message.
struct TClipboardWatch
{
    // 0 until a thread has asked. It stays set when listening fails, so StartWatch is not tried
    // again.
    DWORD Thread = 0;
    bool Listening = false;
    uint64_t Generation = 1;
};

TClipboardWatch &Watch()
{
    static TClipboardWatch watch;
    return watch;
}

LRESULT CALLBACK WatchProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLIPBOARDUPDATE)
    {
        ++Watch().Generation;
        return 0;
    }
    if (message == WM_DESTROY)
    {
        RemoveClipboardFormatListener(wnd);
        // From here on ClipboardGeneration falls back to the sequence number, as no more change
        // messages will come.
        Watch().Listening = false;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

void StartWatch()
{
    TClipboardWatch &watch = Watch();
    watch.Thread = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = WatchProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TClipboardWatch";
    RegisterClassW(&wc);
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    watch.Listening = wnd && AddClipboardFormatListener(wnd);
    if (wnd && !watch.Listening)
        DestroyWindow(wnd);
}

} // namespace

uint64_t ClipboardGeneration()
{
    TClipboardWatch &watch = Watch();
    if (!watch.Thread)
        StartWatch();
    // The count moves as the listening thread handles its messages, so only that thread is
    // answered from it.
    if (watch.Listening && watch.Thread == GetCurrentThreadId())
        return watch.Generation;
    // Without the listener the system's sequence number tells; 0 means it cannot, so every call
    // then answers a new number. The top bit keeps these apart from the listener's counts.
    static uint64_t unknown = 0;
    const DWORD sequence = GetClipboardSequenceNumber();
    // Sequence 5 gives 2^63 + 5. The first unknown gives 2^63 + 2^32 + 1, which lies above every
    // 32-bit sequence number, so the two kinds do not collide.
    return (uint64_t{1} << 63) | (sequence != 0 ? sequence : (uint64_t{1} << 32) + ++unknown);
}

void NoteClipboardChanged()
{
    ++Watch().Generation;
}

TOpenedClipboard::TOpenedClipboard()
{
    HWND window = ClipboardWindow();
    if (!window)
        return;
    DWORD error = 0;
    for (int i = 0; i < OpenAttempts && !open_; ++i)
    {
        if (i > 0)
            Sleep(OpenRetryMs);
        open_ = OpenClipboard(window) != FALSE;
        if (!open_)
            error = GetLastError();
    }
    if (!open_)
        SetLastError(error);
}

TOpenedClipboard::~TOpenedClipboard()
{
    if (open_)
        CloseClipboard();
}

std::wstring ClipboardText()
{
    // This can be asked without opening the clipboard, so the retries are spared when there is no
    // text.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return {};
    TOpenedClipboard clipboard;
    if (!clipboard)
        return {};
    std::wstring text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        if (auto *p = static_cast<const wchar_t *>(GlobalLock(h)))
        {
            // Ends at the terminator or at the end of the block, whichever comes first: a 20-byte
            // block gives at most 10 characters even without a terminator.
            text.assign(p, wcsnlen(p, GlobalSize(h) / sizeof(wchar_t)));
            GlobalUnlock(h);
        }
    return text;
}

bool SetClipboardText(const std::wstring &text)
{
    TOpenedClipboard clipboard;
    if (!clipboard)
        return false;
    EmptyClipboard();
    bool ok = false;
    // Room for the terminator, which c_str() supplies to the copy: "ab" takes 6 bytes.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes))
    {
        if (void *p = GlobalLock(h))
        {
            memcpy(p, text.c_str(), bytes);
            GlobalUnlock(h);
            ok = SetClipboardData(CF_UNICODETEXT, h) != nullptr;
        }
        // After a successful SetClipboardData the system owns the block and it must not be freed
        // here; otherwise it is still ours.
        if (!ok)
            GlobalFree(h);
    }
    // Noted even when the text was not placed, because the old content has been emptied by then.
    NoteClipboardChanged();
    return ok;
}

} // namespace Ui
