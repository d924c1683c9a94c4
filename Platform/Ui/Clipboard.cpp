#include "Platform/Ui/Clipboard.h"

#include <windows.h>

namespace Ui
{

namespace
{

// Another program may hold the clipboard for a moment.
bool OpenClipboardRetry()
{
    for (int i = 0; i < 10; ++i)
    {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(10);
    }
    return false;
}

} // namespace

std::wstring ClipboardText()
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardRetry())
        return {};
    std::wstring text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        if (auto *p = static_cast<const wchar_t *>(GlobalLock(h)))
        {
            text.assign(p, wcsnlen(p, GlobalSize(h) / sizeof(wchar_t)));
            GlobalUnlock(h);
        }
    CloseClipboard();
    return text;
}

bool SetClipboardText(const std::wstring &text)
{
    if (!OpenClipboardRetry())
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
    CloseClipboard();
    return ok;
}

} // namespace Ui
