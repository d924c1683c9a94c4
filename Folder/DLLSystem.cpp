/*
 * Answers questions about live windows with direct Win32 calls and serves as the query that the
 * window classification runs on. The constructor taking no arguments fills in the real mapping
 * name and the main program's path beside the running program. One shared instance is built on
 * first use, and the one-argument GetWindowType and its companions pass it to the overloads that
 * do the deciding.
 */
#include <vector>

#include "Common/PeerMessages.h"
#include "Folder/DLL.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/ProgramPath.h"

TSystemWindowQuery::TSystemWindowQuery()
    : TSystemWindowQuery(ZivuvuruMappingName, Rtl::ExtractFilePath(Rtl::ProgramFilePath()) + L"QuorvelleZivuvuru.exe")
{
}

TSystemWindowQuery::TSystemWindowQuery(std::wstring mappingName, std::wstring mainProgramPath)
    : mappingName_(std::move(mappingName)), mainProgramPath_(std::move(mainProgramPath))
{
}

std::wstring TSystemWindowQuery::ClassName(HWND wnd, int maxLength) const
{
    // One element more than maxLength, for the terminator that GetClassNameW counts in its size: a
    // limit of 255 needs a buffer of 256. A failed call returns 0 and gives an empty name.
    std::vector<wchar_t> buffer(static_cast<size_t>(maxLength) + 1);
    const int length = GetClassNameW(wnd, buffer.data(), maxLength + 1);
    return length > 0 ? std::wstring(buffer.data(), static_cast<size_t>(length)) : std::wstring();
}

DWORD TSystemWindowQuery::Style(HWND wnd) const
{
    return static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE));
}

DWORD TSystemWindowQuery::ExStyle(HWND wnd) const
{
    return static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_EXSTYLE));
}

std::wstring TSystemWindowQuery::Text(HWND wnd, int maxLength) const
{
    // The text the system keeps for the window: no message reaches a program that may not answer, and
    // none can write into our buffer after we stopped waiting.
    std::vector<wchar_t> buffer(static_cast<size_t>(maxLength) + 1);
    const int length = InternalGetWindowText(wnd, buffer.data(), maxLength + 1);
    return length > 0 ? std::wstring(buffer.data(), static_cast<size_t>(length)) : std::wstring();
}

HWND TSystemWindowQuery::Parent(HWND wnd) const
{
    // For a top-level popup GetParent returns the owner window, so the result is not necessarily a
    // window that contains wnd.
    return GetParent(wnd);
}

HWND TSystemWindowQuery::FindChild(HWND parent, HWND after, const std::wstring &className) const
{
    // A parent of 0 would search the top-level windows.
    return parent ? FindWindowExW(parent, after, className.c_str(), nullptr) : nullptr;
}

HWND TSystemWindowQuery::Foreground() const
{
    return GetForegroundWindow();
}

DWORD TSystemWindowQuery::ProcessId(HWND wnd) const
{
    DWORD pid = 0;
    // The call returns thread 0 for a window that no longer exists, so a null and a dead handle
    // both give process 0.
    return wnd && GetWindowThreadProcessId(wnd, &pid) ? pid : 0;
}

DWORD TSystemWindowQuery::MainProgramProcessId() const
{
    HWND peer = ReadHandleMapping(mappingName_);
    // The handle in the mapping may outlive its window, and the system can reuse the value for
    // another program's window. So it counts only while it is a window that belongs to
    // mainProgramPath_.
    if (!peer || !IsWindow(peer) || !WindowBelongsToProgram(peer, mainProgramPath_))
        return 0;
    return ProcessId(peer);
}

DWORD TSystemWindowQuery::WindowsMajorVersion() const
{
    static const DWORD major = Rtl::OsVersion().major;
    return major;
}

namespace FolderDLL
{

const TWindowQuery &SystemWindowQuery()
{
    static const TSystemWindowQuery query;
    return query;
}

bool IsVistaOrLater()
{
    return IsVistaOrLater(SystemWindowQuery());
}

} // namespace FolderDLL

TWindowType GetWindowType(HWND wnd)
{
    return GetWindowType(wnd, FolderDLL::SystemWindowQuery());
}

bool IsDialogWindow(HWND wnd, const std::wstring &className)
{
    return IsDialogWindow(wnd, className, FolderDLL::SystemWindowQuery());
}
