/*
 * Checks how the options travel between the registry and the global variables: a test stores raw
 * values, calls LoadSettings, compares the globals, then calls SaveSettings and looks at what was
 * written. A load must come before a save, which otherwise writes nothing. Because the options and
 * the suite path are shared by the whole process, the fixture sets them up and puts them back
 * around its tests, and table rows clear what the row before them left. The data folder, the
 * program links and the names chosen by program index are checked as well.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include "Common/Settings.h"
#include "Common/ServiceAddress.h"
#include "Common/XString.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"

using TestSupport::RegistryTestKey;

namespace
{

void ResetOptions()
{
    // Replaces the whole object at once, so that a value left by an earlier row or test cannot
    // pass for a loaded one.
    GlobalOptions = {};
}

// Returns the folder with a closing backslash, ready for a name to be appended. If the call fails
// the buffer is an empty string, and that is returned without a backslash.
std::wstring DocumentsFolder()
{
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path);
    std::wstring s = path;
    if (!s.empty() && s.back() != L'\\')
        s += L'\\';
    return s;
}

// Finds a root that no drive uses. Bit 0 of the mask is A, so Q is bit 16 and Y is bit 24; with Q
// taken and R free the result is R:\. When all nine letters are in use it is empty, which the
// caller has to check.
std::wstring MissingDriveRoot()
{
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
        if (!(drives & (1u << (letter - L'A'))))
            return std::wstring(1, letter) + L":\\";
    return {};
}

} // namespace

// The suite key of each test is its own key; the real one is never touched.
class SettingsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ResetOptions();
        XSettings::SetRegSuitePath(key.Path());
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so the redirected path does not reach the next test.
        XSettings::SetRegSuitePath(L"");
        ResetOptions();
    }

    // Being a member, it is built anew for each test and destroyed only after TearDown has taken
    // the suite path off it.
    RegistryTestKey key;
};

TEST_F(SettingsTest, SettingsDigitsLoadAndSave)
{
    const std::wstring vista = L"1"; // the tests run on Windows 7 or later
    // Counting from one, digit 9 is auto detect, digit 10 proxy on and digit 11 the update check:
    // 98765432101234 gives 1, 0, 1. A value with fewer than 14 leading digits is dropped whole,
    // not used in part: 9876543210 has 1 as its ninth digit, yet auto detect stays 0.
    struct Case
    {
        const char *what;
        std::optional<std::wstring> stored;
        uint8_t autoDetect, proxyOn, update;
        std::wstring saved; // after the load, with proxy on switched to 1
    } cases[] = {
        {"14 digits", L"98765432101234", 1, 0, 1, L"98765432111234"},
        {"longer value keeps its tail", L"98765432000234567", 0, 0, 0, L"98765432010234567"},
        {"10 digits: defaults, filled on save", L"9876543210", 0, 0, 1, L"101100" + vista + L"1011011"},
        {"cut at the first non-digit", L"98a65432101234", 0, 0, 1, L"101100" + vista + L"1011011"},
        {"missing", std::nullopt, 0, 0, 1, L"101100" + vista + L"1011011"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetOptions();
        // The key still holds what the previous row saved, so the "missing" row has to delete it.
        if (c.stored)
            key.SetString(L"Settings", *c.stored);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"Settings");
        XSettings::LoadSettings();
        EXPECT_TRUE(SettingsLoaded);
        EXPECT_EQ(ProxyAutoDetect, c.autoDetect);
        EXPECT_EQ(ProxyOn, c.proxyOn);
        EXPECT_EQ(AutoUpdateCheck, c.update);
        // Changing a single option shows that the save replaces its digit alone and keeps the
        // others, even those past the fourteenth.
        ProxyOn = 1;
        XSettings::SaveSettings();
        EXPECT_EQ(key.Stored(L"Settings"), c.saved);
    }
}

TEST_F(SettingsTest, BetaChannelSwitchesTheLinkAndTheOldInterval)
{
    // Only the first character decides: "1x" is beta, "x1" is not. The save then writes back that
    // one digit without the tail.
    struct Case
    {
        std::wstring settings2;
        uint8_t beta;
        const wchar_t *folder;
        bool oldIntervalWritten;
    } cases[] = {
        {L"1", 1, L"/betas/q", false},
        {L"0", 0, L"/updates/q", true},
        {L"1x", 1, L"/betas/q", false},
        {L"x1", 0, L"/updates/q", true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.settings2.begin(), c.settings2.end()));
        ResetOptions();
        // With the old value gone, finding it after the save proves that this save wrote it, which
        // happens only outside the beta channel.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"AutoCheckEvery");
        key.SetString(L"Settings2", c.settings2);
        XSettings::LoadSettings();
        EXPECT_EQ(BetaChannel, c.beta);
        EXPECT_EQ(XSettings::GetProgramUpdateLink(ixZivuvuru, false),
                  XInternet::ServiceUrl() + c.folder + L"zivuvuru.exe");
        // With true as the second argument the link is the same on both channels.
        EXPECT_EQ(XSettings::GetProgramUpdateLink(ixZivuvuru, true), XInternet::ServiceUrl() + L"/files/qzivuvuru.exe");
        AutoCheckEvery = 5;
        XSettings::SaveSettings();
        EXPECT_EQ(key.Stored(L"Settings2"), std::wstring(1, wchar_t(L'0' + c.beta)));
        EXPECT_EQ(key.Get(L"AutoCheckEvery").has_value(), c.oldIntervalWritten);
        // The new value is written on both channels, as a little-endian DWORD: 5 becomes 05 00 00
        // 00.
        EXPECT_EQ(key.Get(L"AutoCheckEvery2")->data, std::vector<BYTE>({5, 0, 0, 0}));
    }
}

TEST_F(SettingsTest, IntervalPrefersTheNewValue)
{
    struct Case
    {
        std::optional<DWORD> every2, every;
        int want;
    } cases[] = {
        {std::nullopt, 3, 3},
        {14, 3, 14},
        {std::nullopt, std::nullopt, 7},
    };
    for (const auto &c : cases)
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"AutoCheckEvery2");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"AutoCheckEvery");
        if (c.every2)
            key.SetDword(L"AutoCheckEvery2", *c.every2);
        if (c.every)
            key.SetDword(L"AutoCheckEvery", *c.every);
        // 99 is in no row, so the third row proves that the load itself sets 7 when neither value
        // exists.
        AutoCheckEvery = 99;
        XSettings::LoadSettings();
        EXPECT_EQ(AutoCheckEvery, c.want);
    }
}

TEST_F(SettingsTest, OptionsRoundTripWithTheStoredPasswordProtected)
{
    // Without this load the save below would write nothing.
    XSettings::LoadSettings();
    UserEmail = L"user@example.com";
    ProxyServer = L"proxy.local";
    ProxyName = L"me";
    // U+0101 does not fit in one Latin-1 byte, so a password narrowed on the way would come back
    // different. The escape ends at "s", which is no hex digit.
    ProxyPassword = L"pa\x0101ss";
    ProxyPort = 3128;
    XSettings::SaveSettings();

    // Never stored in the clear; only this user with the program's key gets it back.
    std::wstring stored = key.Stored(L"ProxyPassword");
    // Decoding works in place, so the wrong key is tried on a copy; it must yield empty text, not
    // garbage.
    std::wstring otherKey = stored;
    DecodeStoredText(otherKey, L"abcdef");
    EXPECT_EQ(otherKey, L"");
    DecodeStoredText(stored, XSettings::ProxyPasswordKey);
    EXPECT_EQ(stored, L"pa\x0101ss");
    EXPECT_EQ(key.Stored(L"SaveDir"), GetDataFolder());

    // From here on, matching values can only have come from the registry.
    ResetOptions();
    XSettings::LoadSettings();
    EXPECT_EQ(UserEmail, L"user@example.com");
    EXPECT_EQ(ProxyServer, L"proxy.local");
    EXPECT_EQ(ProxyName, L"me");
    EXPECT_EQ(ProxyPassword, L"pa\x0101ss");
    EXPECT_EQ(ProxyPort, 3128);
    EXPECT_NE(XSettings::WebFeedbackGeneral(ixZivuvuru).find(L"&mail=user%40example.com"), std::wstring::npos);
}

TEST_F(SettingsTest, NothingIsSavedBeforeALoadAndAMissingKeyKeepsDefaults)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, key.Path().c_str());
    ProxyOn = 1;
    XSettings::SaveSettings();
    EXPECT_FALSE(key.Get(L"Settings").has_value());

    // A marker differing from the stored options: it survives because a load without a key leaves
    // the globals as they are.
    ProxyPort = 8080;
    XSettings::LoadSettings();
    EXPECT_TRUE(SettingsLoaded);
    EXPECT_EQ(AutoUpdateCheck, 1);
    EXPECT_EQ(AutoCheckEvery, 7);
    EXPECT_EQ(ProxyPort, 8080) << "a missing key reads nothing";
    HKEY probe = nullptr;
    // Opening, unlike RegCreateKeyExW, does not make the key, so the probe cannot change what it
    // checks.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, key.Path().c_str(), 0, KEY_READ, &probe), ERROR_SUCCESS)
        << "loading never creates the key";
}

TEST_F(SettingsTest, DataFolderFallsBackToDocuments)
{
    TestSupport::TempDir temp;
    const std::wstring fallback = DocumentsFolder() + L"Quorvelle files\\";
    const std::wstring missingDrive = MissingDriveRoot();
    ASSERT_FALSE(missingDrive.empty());
    // A folder that can be made is made, parents included; an unusable, empty or absent value
    // gives the fallback. The result ends in a backslash even when the stored text does not.
    struct Case
    {
        const char *what;
        std::optional<std::wstring> saveDir;
        std::wstring want;
        bool created;
    } cases[] = {
        {"existing folder", temp.Path(), temp.Path(), false},
        {"made with its parents", temp.Path() + L"a\\b\\", temp.Path() + L"a\\b\\", true},
        {"backslash added", temp.Path() + L"c", temp.Path() + L"c\\", true},
        {"missing drive", missingDrive + L"Data\\", fallback, false},
        {"empty", L"", fallback, false},
        {"no value", std::nullopt, fallback, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"SaveDir");
        if (c.saveDir)
            key.SetString(L"SaveDir", *c.saveDir);
        EXPECT_EQ(GetConfigurationFolder(), c.want);
        if (c.created)
        {
            const DWORD attrs = GetFileAttributesW(c.want.c_str());
            // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would also be
            // found for a folder that does not exist.
            EXPECT_TRUE(attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY));
        }
    }
    EXPECT_EQ(GetDataLogFolder(), GetDataFolder() + L"Log\\");
}

TEST(SettingsIdentity, KeysNamesAndPrefixesByIndex)
{
    // An index none of the lookups know. Each has its own answer for it: an empty path,
    // "invalid_index" or the bare "Quorvelle".
    const auto other = static_cast<TProgramIndex>(3);
    EXPECT_EQ(XSettings::GetRegMainPath(ixFolder), L"Software\\VantrelTools\\Ombrelay\\Folder");
    EXPECT_EQ(XSettings::GetRegMainPath(ixZivuvuru), L"Software\\VantrelTools\\Ombrelay\\Zivuvuru");
    EXPECT_EQ(XSettings::GetRegMainPath(other), L"");
    EXPECT_EQ(XSettings::GetPrefixFromIndex(ixZivuvuru, false), L"Zivuvuru");
    EXPECT_EQ(XSettings::GetPrefixFromIndex(ixZivuvuru, true), L"zivuvuru");
    EXPECT_EQ(XSettings::GetPrefixFromIndex(other, false), L"invalid_index");
    EXPECT_EQ(XSettings::GetProgramNameFromIndex(ixZivuvuru), L"Quorvelle Zivuvuru");
    EXPECT_EQ(XSettings::GetProgramNameFromIndex(other), L"Quorvelle");
    // The test program carries no version resource.
    EXPECT_EQ(XSettings::GetProgramVersion(), L" ");
    // The version is a single space, hence %20 at the end. A mail part is added when UserEmail is
    // set, as the round trip test shows.
    EXPECT_EQ(XSettings::WebFeedbackGeneral(ixZivuvuru),
              XInternet::ServiceUrl() +
                  L"/contacts.php?utm_source=program&utm_medium=question&utm_campaign=zivuvuru&utm_nooverride=1"
                  L"&program=zivuvuru&ver=%20");
}
