/*
 * Registers a window class under the running module and makes a message-only window of it; a
 * repeated class name keeps its first proc.
 */
#include "tests/Support/MessageWindow.h"

namespace TestSupport
{

HWND CreateMessageWindow(const wchar_t *className, WNDPROC proc)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

} // namespace TestSupport
