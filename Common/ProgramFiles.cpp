/*
 * Deletes files from the running program's own folder, falling back to deletion at the next system
 * start; the update and erase requests are only logged.
 */
#include "Common/ProgramFiles.h"

#include <windows.h>

#include "Common/Logger.h"
#include "Platform/Runtime/ProgramPath.h"

namespace
{

std::wstring InProgramFolder(const std::wstring &fileName)
{
    std::wstring path = Rtl::ProgramFilePath();
    // Cuts after the last backslash: "C:\App\x.exe" has it at index 6, so 7 characters, "C:\App\",
    // remain.
    path.resize(path.find_last_of(L'\\') + 1);
    return path + fileName;
}

} // namespace

bool DeleteProgramFile(const std::wstring &fileName)
{
    const std::wstring path = InProgramFolder(fileName);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    if (DeleteFileW(path.c_str()))
        return true;
    // A library still loaded by some process cannot go now; the system removes it at the next start.
    XLog::Info(L"DeleteProgramFile", L"DeleteFile fail, deleted at restart: " + path);
    // A null target together with the delay flag means delete. The request is stored machine-wide
    // and needs administrator rights, so it can fail for an ordinary user.
    if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT))
        return true;
    XLog::Error(L"DeleteProgramFile", L"MoveFileEx fail", path, GetLastError());
    return false;
}

void UpdateFile(const std::wstring &fileName)
{
    XLog::Info(L"UpdateFile", fileName);
}

void EraseProgramData(const std::wstring &programName)
{
    XLog::Info(L"EraseProgramData", programName);
}
