#include "Common/ProgramFiles.h"

#include <windows.h>

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"

namespace
{

std::wstring programFolderOverride;

} // namespace

std::wstring GetProgramFolder()
{
    if (!programFolderOverride.empty())
        return programFolderOverride;
    return Rtl::ExtractFilePath(Rtl::ProgramFilePath());
}

void CheckFile(const std::wstring &fileName)
{
    constexpr wchar_t tag[] = L"CheckFile";
    const std::wstring path = GetProgramFolder() + fileName;
    const std::wstring newCopy = path + L"_new";
    const std::wstring backup = path + L"_backup";
    if (!XFile::FileExists(path))
    {
        if (XFile::FileExists(newCopy))
        {
            if (!CopyFileW(newCopy.c_str(), path.c_str(), TRUE))
                XLog::Error(tag, L"CopyFile new fail", path, GetLastError());
            else
            {
                // The backup of the file that is gone would restore the old version next time.
                if (XFile::FileExists(backup) && !DeleteFileW(backup.c_str()))
                {
                    XLog::Error(tag, L"DeleteFile", backup, GetLastError());
                    return;
                }
                if (!CopyFileW(path.c_str(), backup.c_str(), TRUE))
                    XLog::Error(tag, L"CopyFile backup 1 fail", backup, GetLastError());
            }
        }
        else if (XFile::FileExists(backup))
        {
            if (!CopyFileW(backup.c_str(), path.c_str(), TRUE))
                XLog::Error(tag, L"CopyFile backup 2 fail", path, GetLastError());
        }
        else
            XLog::Error(tag, L"Not found", fileName);
    }
    if (!XFile::FileExists(backup) && XFile::FileExists(path) && !CopyFileW(path.c_str(), backup.c_str(), TRUE))
        XLog::Error(tag, L"CopyFile backup 3 fail", backup, GetLastError());
}

void DeleteProgramFile(const std::wstring &fileName)
{
    constexpr wchar_t tag[] = L"DeleteProgramFile";
    const std::wstring path = GetProgramFolder() + fileName;
    if (!XFile::FileExists(path) || DeleteFileW(path.c_str()))
        return;
    const DWORD error = GetLastError();
    if (!MoveFileExW(path.c_str(), nullptr, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT))
        XLog::Error(tag, L"MoveFileEx fail", path, GetLastError());
    else
        XLog::Info(tag, L"Deleted at restart: " + path + L" " + std::to_wstring(error));
}

void UpdateFile(const std::wstring &fileName)
{
    XLog::Info(L"UpdateFile", fileName);
}

void EraseProgramData(const std::wstring &programName)
{
    XLog::Info(L"EraseProgramData", programName);
}

namespace ProgramFilesTesting
{

void SetProgramFolder(const std::wstring &folder)
{
    programFolderOverride = folder.empty() ? folder : Rtl::WithTrailingBackslash(folder);
}

} // namespace ProgramFilesTesting
