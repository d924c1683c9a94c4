/*
 * Binds the window classification to the running system: the overloads without a query forward to
 * the ones that take it, with one shared query object made on first use. That object keeps just
 * the mapping name and the program path, so the peer process is found anew on each call.
 */
#include "Common/PeerMessages.h"
#include "Folder/Targets/DLL.h"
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

DWORD TSystemWindowQuery::MainProgramProcessId() const
{
    // The handle may be stale: it must still name a window and belong to the expected program
    // file.
    HWND peer = ReadHandleMapping(mappingName_);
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
