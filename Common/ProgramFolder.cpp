/*
 * Answers the program's folder, which tests can override, and passes file checks to a replaceable
 * function. Both settings are plain file-level state without locking.
 */
#include "Common/ProgramFolder.h"

#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"

namespace
{

std::wstring programFolderOverride;
TFileCheck fileCheck = nullptr;

} // namespace

std::wstring GetProgramFolder()
{
    if (!programFolderOverride.empty())
        return programFolderOverride;
    return Rtl::ExtractFilePath(Rtl::ProgramFilePath());
}

void CheckFile(const std::wstring &fileName)
{
    if (fileCheck)
        fileCheck(fileName);
}

void SetFileCheck(TFileCheck check)
{
    fileCheck = check;
}

namespace ProgramFilesTesting
{

void SetProgramFolder(const std::wstring &folder)
{
    // An empty text stays empty, because emptiness is what switches the override off.
    programFolderOverride = folder.empty() ? folder : Rtl::WithTrailingBackslash(folder);
}

} // namespace ProgramFilesTesting
