#include "Platform/Ui/Clipboard.h"

#include <windows.h>

namespace Ui
{

namespace
{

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

} // namespace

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
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return {};
    TOpenedClipboard clipboard;
    if (!clipboard)
        return {};
    std::wstring text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        if (auto *p = static_cast<const wchar_t *>(GlobalLock(h)))
        {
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
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes))
    {
        if (void *p = GlobalLock(h))
        {
            memcpy(p, text.c_str(), bytes);
            GlobalUnlock(h);
            ok = SetClipboardData(CF_UNICODETEXT, h) != nullptr;
        }
        if (!ok)
            GlobalFree(h);
    }
    return ok;
}

} // namespace Ui
