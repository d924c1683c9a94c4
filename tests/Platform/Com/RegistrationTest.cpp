/*
 * Covers the command line switches and registry entries of a COM server. Switch parsing is checked
 * on plain strings. The registry rows are written below a scratch key, read back as a map and
 * deleted again, so the real class registrations are not touched. Type library registration is
 * checked only for its failure, using the test program itself as the module.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <utility>

#include "Platform/Com/Registration.h"
#include "Platform/Runtime/ProgramPath.h"
#include "tests/Support/RegistryTestKey.h"

namespace
{

using Com::TServerSwitch;

TEST(RegistrationTest, ServerSwitchesAreWordsAfterADashOrSlashInAnyCase)
{
    // One dash or slash is taken off and the whole rest must be a known word. So "//regserver"
    // leaves "/regserver", which matches nothing, and a backslash does not count as a slash.
    const std::pair<const wchar_t *, TServerSwitch> cases[] = {
        {L"/regserver", TServerSwitch::RegServer},
        {L"-RegServer", TServerSwitch::RegServer},
        {L"/UNREGSERVER", TServerSwitch::UnregServer},
        {L"-RegServerPerUser", TServerSwitch::RegServerPerUser},
        {L"/unregserverperuser", TServerSwitch::UnregServerPerUser},
        {L"regserver", TServerSwitch::None},
        {L"\\regserver", TServerSwitch::None},
        {L"//regserver", TServerSwitch::None},
        {L"/regserver2", TServerSwitch::None},
        {L"/reg server", TServerSwitch::None},
        {L"/", TServerSwitch::None},
        {L"", TServerSwitch::None},
        {L"-Embedding", TServerSwitch::None},
    };
    for (const auto &[argument, expected] : cases)
        EXPECT_EQ(Com::ParseServerSwitch(argument), expected) << std::string(argument, argument + wcslen(argument));

    // The first switch found wins: the folder is passed over, and /UnregServer is taken before the
    // later /regserver.
    EXPECT_EQ(Com::FindServerSwitch({L"C:\\Folder", L"/UnregServer", L"/regserver"}), TServerSwitch::UnregServer);
    EXPECT_EQ(Com::FindServerSwitch({L"C:\\Folder", L"/w"}), TServerSwitch::None);
}

TEST(RegistrationTest, ALocalServerClassIsWrittenAsItsRowsAndRemovedWithItsKeys)
{
    TestSupport::RegistryTestKey scratch;
    HKEY root = nullptr;
    // This handle stands in for the root of the hive, so the row paths, which begin at
    // Software\Classes, land inside the scratch key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, scratch.Path().c_str(), 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    const CLSID clsid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    const std::wstring classKey = L"Software\\Classes\\CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}";

    ASSERT_EQ(Com::WriteRegistryRows(root, Com::LocalServerClassRows(clsid, L"Test Server", L"Test.Server",
                                                                     L"C:\\Program Files\\Test\\Server.exe")),
              ERROR_SUCCESS);
    std::map<std::wstring, std::wstring> values;
    TestSupport::CollectRegistryValues(root, L"", values);
    // Each map key is the registry path, a bar and the value's name. The default value has no
    // name, so its entry ends with the bar. Comparing whole maps also catches a row that should
    // not have been written.
    const std::map<std::wstring, std::wstring> expected = {
        {classKey + L"|", L"Test Server"},
        {classKey + L"\\LocalServer32|", L"C:\\Program Files\\Test\\Server.exe"},
        {classKey + L"\\ProgID|", L"Test.Server"},
        {L"Software\\Classes\\Test.Server|", L"Test Server"},
        {L"Software\\Classes\\Test.Server\\CLSID|", L"{12345678-9ABC-DEF0-0123-456789ABCDEF}"},
    };
    EXPECT_EQ(values, expected);

    // A neighbour stays; keys already gone are no failure.
    ASSERT_EQ(Com::WriteRegistryRows(root, {{L"Software\\Classes\\Other", L"", L"x"}}), ERROR_SUCCESS);
    EXPECT_EQ(Com::DeleteRegistryKeys(root, Com::LocalServerClassKeys(clsid, L"Test.Server")), ERROR_SUCCESS);
    values.clear();
    TestSupport::CollectRegistryValues(root, L"", values);
    // Only values are collected, so the neighbour's is the single entry left.
    EXPECT_EQ(values, (std::map<std::wstring, std::wstring>{{L"Software\\Classes\\Other|", L"x"}}));
    // The second deletion finds none of its keys and must still report success, which lets an
    // unregistration be repeated.
    EXPECT_EQ(Com::DeleteRegistryKeys(root, Com::LocalServerClassKeys(clsid, L"Test.Server")), ERROR_SUCCESS);
    RegCloseKey(root);
}

TEST(RegistrationTest, AModuleWithoutATypeLibraryFailsToRegisterOne)
{
    // Both the per-user and the machine-wide registration have to report the failure.
    for (bool perUser : {false, true})
    {
        EXPECT_TRUE(FAILED(Com::RegisterModuleTypeLib(Rtl::ProgramFilePath(), perUser))) << perUser;
        EXPECT_TRUE(FAILED(Com::UnregisterModuleTypeLib(Rtl::ProgramFilePath(), perUser))) << perUser;
    }
}

} // namespace
