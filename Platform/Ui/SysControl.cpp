/*
 * Reads a window's text and fills a list through plain system calls.
 */
#include "Platform/Ui/SysControl.h"

namespace Ui
{

std::wstring WindowText(HWND wnd)
{
    int n = GetWindowTextLengthW(wnd);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    // The reported length may be too large, so the copied count sets the final size.
    n = GetWindowTextW(wnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

void AddStrings(HWND wnd, UINT addMessage, const Rtl::StringList &items)
{
    for (const auto &s : items)
        SendMessageW(wnd, addMessage, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

} // namespace Ui
