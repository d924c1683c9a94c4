// The window query through the system's own calls; compiled into the hook library too, so it uses
// nothing of the programs' own code.
#include "Folder/Targets/DLL.h"

#include <cstdint>
#include <vector>

std::wstring TUser32WindowQuery::ClassName(HWND wnd, int maxLength) const
{
    std::vector<wchar_t> buffer(static_cast<size_t>(maxLength) + 1);
    const int length = GetClassNameW(wnd, buffer.data(), maxLength + 1);
    return length > 0 ? std::wstring(buffer.data(), static_cast<size_t>(length)) : std::wstring();
}

DWORD TUser32WindowQuery::Style(HWND wnd) const
{
    return static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE));
}

DWORD TUser32WindowQuery::ExStyle(HWND wnd) const
{
    return static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_EXSTYLE));
}

std::wstring TUser32WindowQuery::Text(HWND wnd, int maxLength) const
{
    // The text the system keeps: no message to a window that may hang the clicked program.
    std::vector<wchar_t> buffer(static_cast<size_t>(maxLength) + 1);
    const int length = InternalGetWindowText(wnd, buffer.data(), maxLength + 1);
    return length > 0 ? std::wstring(buffer.data(), static_cast<size_t>(length)) : std::wstring();
}

HWND TUser32WindowQuery::Parent(HWND wnd) const
{
    return GetParent(wnd);
}

HWND TUser32WindowQuery::FindChild(HWND parent, HWND after, const std::wstring &className) const
{
    return parent ? FindWindowExW(parent, after, className.c_str(), nullptr) : nullptr;
}

HWND TUser32WindowQuery::Foreground() const
{
    return GetForegroundWindow();
}

DWORD TUser32WindowQuery::ProcessId(HWND wnd) const
{
    DWORD pid = 0;
    return wnd && GetWindowThreadProcessId(wnd, &pid) ? pid : 0;
}

DWORD TUser32WindowQuery::MainProgramProcessId() const
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"QuorvelleZivuvuruSRV3");
    if (!mapping)
        return 0;
    uint32_t value = 0;
    if (const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(uint32_t)))
    {
        value = *static_cast<const volatile uint32_t *>(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    // Window handles are 32-bit values in both bitnesses.
    HWND peer = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    return peer && IsWindow(peer) ? ProcessId(peer) : 0;
}

DWORD TUser32WindowQuery::WindowsMajorVersion() const
{
    static const DWORD major = [] {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof(info);
        return GetVersionExW(&info) ? info.dwMajorVersion : DWORD(6);
    }();
    return major;
}
