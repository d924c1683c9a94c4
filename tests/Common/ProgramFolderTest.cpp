#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/ProgramFolder.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"

namespace
{

std::vector<std::wstring> checked;

void RecordCheck(const std::wstring &fileName)
{
    checked.push_back(fileName);
}

} // namespace

// The folder menu's set-up asks for the hook libraries' check through the foundation; only what the
// program installed does anything, and nothing at all before that.
TEST(ProgramFolder, CheckFileHandsOnToTheInstalledCheckOnly)
{
    checked.clear();
    SetFileCheck(nullptr);
    CheckFile(L"Folder.dll");
    EXPECT_TRUE(checked.empty());

    SetFileCheck(RecordCheck);
    CheckFile(L"Folder.dll");
    CheckFile(L"Folder64.dll");
    SetFileCheck(nullptr);
    CheckFile(L"Ostrevan64.dll");
    EXPECT_EQ(checked, (std::vector<std::wstring>{L"Folder.dll", L"Folder64.dll"}));
}

TEST(ProgramFolder, IsTheRunningProgramsFolderUnlessATestPointsElsewhere)
{
    EXPECT_EQ(GetProgramFolder(), Rtl::ExtractFilePath(Rtl::ProgramFilePath()));
    EXPECT_EQ(GetProgramFolder().back(), L'\\');
    ProgramFilesTesting::SetProgramFolder(L"C:\\Elsewhere");
    EXPECT_EQ(GetProgramFolder(), L"C:\\Elsewhere\\");
    ProgramFilesTesting::SetProgramFolder(L"");
    EXPECT_EQ(GetProgramFolder(), Rtl::ExtractFilePath(Rtl::ProgramFilePath()));
}
