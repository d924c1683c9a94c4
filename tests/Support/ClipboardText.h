#pragma once
// Text put on the clipboard as a person's copy in another program would put it.
#include <windows.h>

#include <cstring>
#include <string>

namespace TestSupport
{

// Replaces the clipboard's content by text, the clipboard opened with owner. False when the
// clipboard could not be opened or took no text.
inline bool PutClipboardText(HWND owner, const std::wstring &text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    bool put = false;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes))
    {
        memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!put)
            GlobalFree(memory);
    }
    CloseClipboard();
    return put;
}

} // namespace TestSupport
