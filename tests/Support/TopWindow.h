#pragma once
// Finding another process's top-level window by its class, as the tests and benches that start a
// program of their own wait for its windows. Header only, so that the benches can take it too.
#include <windows.h>

namespace TestSupport
{

namespace Detail
{

struct TopWindowSearch
{
    DWORD processId;
    const wchar_t *className;
    bool visibleOnly;
    HWND found;
};

inline BOOL CALLBACK MatchTopWindow(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<TopWindowSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t name[128] = {};
    GetClassNameW(h, name, 128);
    if ((s->processId == 0 || pid == s->processId) && lstrcmpW(name, s->className) == 0 &&
        (!s->visibleOnly || IsWindowVisible(h)))
    {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

} // namespace Detail

// The first top-level window of the process (any process for 0) with that class, or 0.
inline HWND TopWindowOf(DWORD processId, const wchar_t *className, bool visibleOnly)
{
    Detail::TopWindowSearch s{processId, className, visibleOnly, nullptr};
    EnumWindows(Detail::MatchTopWindow, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

} // namespace TestSupport
