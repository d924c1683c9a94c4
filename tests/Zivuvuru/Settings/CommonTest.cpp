/*
 * Tests how the program's settings are loaded, saved and given first-start defaults, with the
 * outside world replaced. The fixture redirects the configuration folder, the Explorer registry
 * key, the Windows version and the shell's setting query; a test then plants a file or registry
 * bytes, calls LoadSettings, SaveSettings or ImportWindowsSettings, and checks the global settings
 * or the bytes of settings.ini. Those settings belong to the whole process, so they are reset
 * around tests and between cases that would otherwise inherit values. The Windows version must be
 * set before a load, because view codes, offered list styles and the default sort column depend on
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/Handles.h"
#include "Zivuvuru/Settings/Common.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"

namespace
{

using namespace ZivuvuruCommonTesting;

// Value names under Streams\Defaults. This one holds a property bag with named entries; the next
// holds a short binary value with the view mode at a fixed offset. The import prefers the bag.
constexpr wchar_t ViewBag[] = L"{5C4F28B5-F869-4E84-8E60-F11DB97C5CC7}";
constexpr wchar_t OldView[] = L"{F3364BA0-65B9-11CE-A9BA-00AA004AE837}";
// Sort column expected on Vista and later when none is stored, with "DRCTN=1" appended. On XP the
// default is the plain text "2".
constexpr wchar_t TypeSortKey[] = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4";

// Copies character by character, so it is right for ASCII text only, which is enough for the GUID
// keys compared here.
std::string Narrow(const std::wstring &s)
{
    return std::string(s.begin(), s.end());
}

// A default-view property bag as the shell stores it: a header, then entries of a size field, the
// UTF-16 name with its terminator, the type (2 bytes and 2 of padding) and a 32-bit value. The odd
// header length puts the names at odd offsets, which the scan must still find.
struct Property
{
    std::wstring name;
    uint16_t type;
    uint32_t value;
};
std::vector<BYTE> PropertyBag(const std::vector<Property> &props)
{
    // Five header bytes put the first entry at offset 5 and its name at offset 9. Entry sizes are
    // even, so the later names stay at odd offsets too.
    std::vector<BYTE> bag = {0x31, 0x53, 0x50, 0x53, 0x05};
    for (const Property &p : props)
    {
        // The size counts itself (4), the name with its terminator, and 8 bytes for type, padding
        // and value. "Mode" gives 4 + 5 * 2 + 8 = 22, which matches the bytes pushed below: 4 + 8
        // + 6 + 4.
        const size_t entry = 4 + (p.name.size() + 1) * 2 + 8;
        for (int i = 0; i < 4; ++i)
            bag.push_back(static_cast<BYTE>(entry >> (8 * i)));
        for (wchar_t c : p.name)
        {
            bag.push_back(static_cast<BYTE>(c & 0xFF));
            bag.push_back(static_cast<BYTE>(c >> 8));
        }
        // The first two zeros are the name's UTF-16 terminator, already counted in the size as the
        // "+ 1"; the last two are the padding after the type.
        bag.insert(bag.end(), {0, 0, static_cast<BYTE>(p.type), static_cast<BYTE>(p.type >> 8), 0, 0});
        for (int i = 0; i < 4; ++i)
            bag.push_back(static_cast<BYTE>(p.value >> (8 * i)));
    }
    // A size field of zero where another entry would begin closes the list.
    bag.insert(bag.end(), {0, 0, 0, 0});
    return bag;
}

// Surrounds the wanted entries with decoys. "LogicalViewMode" comes before "Mode", has the same
// type and ends in the same four letters, so a scan that compared just the end of a name would
// return its 4 instead of the given mode. "Sort" has another type and a value that must not be
// picked up.
std::vector<BYTE> ModeBag(uint32_t mode, uint32_t iconSize)
{
    return PropertyBag({{L"Sort", 8, 0x12345678},
                        {L"ok", 19, 1},
                        {L"LogicalViewMode", 19, 4},
                        {L"Mode", 19, mode},
                        {L"IconSize", 19, iconSize},
                        {L"GroupView", 19, 0}});
}

class ZivuvuruSettings : public testing::Test
{
  protected:
    void SetUp() override
    {
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = dir.Path();
        ResetSettings();
        SetWindowsVersion(10, 0);
        SetExplorerKey(explorer.Path());
        // The lambda reads the fixture's fields at the time of the call, so a test may change
        // shellAnswer after SetUp. On failure it returns before touching value, as a caller must
        // then fall back on its own default. Setting 1 asks about hidden files; any other number
        // gets the answer for extensions.
        SetShellSettingReader([this](int setting, bool &value) -> HRESULT {
            if (FAILED(shellAnswer))
                return shellAnswer;
            value = setting == 1 ? shellHidden : shellExtensions;
            return S_OK;
        });
    }
    void TearDown() override
    {
        // The reader captured this fixture, so it has to be removed before the object goes away,
        // or a later load would call into a dead one.
        SetShellSettingReader(nullptr);
        SetExplorerKey(L"");
        SetWindowsVersion(0, 0);
        ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder;
    }

    // Builds a complete file around the given keys, closing with the same signature section that
    // SaveSettings writes. Several keys can be passed in one string, joined by CR LF. Keys left
    // out are really absent, which the tests of missing keys depend on.
    void WriteSettingsFile(const std::string &general, const std::string &buttons = "")
    {
        TestSupport::WriteBytes(dir.File(L"settings.ini"),
                                "\xEF\xBB\xBF[General]\r\n" + general + "\r\n[Buttons]\r\n" + buttons +
                                    "\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
    }
    // Stores the bytes as REG_BINARY in the test key. A second call with the same name replaces
    // the value, so a loop can go through its cases without cleaning up.
    void SetStreamsValue(const wchar_t *name, const std::vector<BYTE> &data)
    {
        explorer.Set(L"Streams\\Defaults", name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
    }

    TestSupport::TempDir dir;
    TestSupport::RegistryTestKey explorer;
    std::wstring savedFolder;
    HRESULT shellAnswer = S_OK;
    // Both answers are the opposite of the built-in defaults (hidden files off, extensions shown),
    // so a test can tell a value taken from the shell from one that was merely left alone.
    bool shellHidden = true;
    bool shellExtensions = false;
};

// The temporary folder starts without settings.ini and the test key without a stored view, so the
// values below come from defaults, the screen size and the shell reader.
TEST_F(ZivuvuruSettings, FirstStartWithoutFileGivesDefaultsAndDerivedValues)
{
    LoadSettings();

    // A first window that fits the screen, wider than high (the sizes by screen: ZivuvuruDefaultSizes).
    EXPECT_GT(DefaultWidth, DefaultHeight);
    EXPECT_GT(DefaultHeight, 0);
    EXPECT_LT(DefaultWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GT(LeftMenuHeightDefault3_1, 0);
    // Nothing to import from Windows: list view, and from Vista on as a code of 1000 or more.
    EXPECT_EQ(DefaultViewStyle, 3000);
    // No column is stored, so the Vista form is used: the property key followed by the direction.
    EXPECT_EQ(DefaultSortColumn, std::wstring(TypeSortKey) + L"DRCTN=1");
    EXPECT_EQ(ListView, (TZivuvuruViewStyles{esLargeIcons, esList, esDetails}));
    EXPECT_TRUE(IsVistaOrLater);
    // The shell's own settings are taken at the first start.
    EXPECT_TRUE(DefaultShowHiddenFiles);
    EXPECT_FALSE(ShowExtensions);
    EXPECT_EQ(FavoritesWidth, 150);
    EXPECT_EQ(NewTabButton, 1);
    EXPECT_TRUE(ShowLeftPane);
    EXPECT_FALSE(Buttons.Forward);
    EXPECT_TRUE(Buttons.HorzSplit);
}

// When the shell query fails, the built-in defaults must survive, and the log must match the kind
// of failure: E_FAIL is an error logged twice in a load, E_NOTIMPL is a single plain line.
TEST_F(ZivuvuruSettings, ShellFailureKeepsDefaults)
{
    struct Case
    {
        HRESULT answer;
        const wchar_t *logged;
        size_t times;
        bool error;
    } cases[] = {
        {E_FAIL, L"ERROR (): LoadSettings MESS: Shell.Application fail", 2, true},
        // A system whose shell object keeps no such settings: said once, and no error report.
        {E_NOTIMPL, L": LoadSettings: Shell.Application GetSetting not available PARAMS: 0x80004001", 1, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(XLog::HResultText(c.answer));
        TestSupport::LogCapture log;
        log.Start();
        // Undoes what the previous case loaded, so that the two expected defaults do not come from
        // an earlier round.
        ResetSettings();
        shellAnswer = c.answer;
        LoadSettings();
        EXPECT_FALSE(DefaultShowHiddenFiles);
        EXPECT_TRUE(ShowExtensions);
        const std::wstring text = log.Text();
        size_t times = 0;
        // Counts the occurrences by searching again one character after the last hit. With the
        // E_FAIL case this must stop at 2.
        for (size_t at = text.find(c.logged); at != std::wstring::npos; at = text.find(c.logged, at + 1))
            ++times;
        EXPECT_EQ(times, c.times) << text;
        // Looks for the word in the whole log and not just in the counted line, so an unsupported
        // query may not raise an error report under another text either.
        EXPECT_EQ(text.find(L"ERROR") != std::wstring::npos, c.error) << text;
        log.Stop();
    }
}

// Before Vista the view code stays plain, 3 and not 3000, and the offered styles begin with
// esThumbnails where later systems have esLargeIcons.
TEST_F(ZivuvuruSettings, WindowsXpFirstStartDefaults)
{
    SetWindowsVersion(5, 1);
    LoadSettings();
    EXPECT_FALSE(IsVistaOrLater);
    EXPECT_EQ(DefaultViewStyle, 3);
    EXPECT_EQ(DefaultSortColumn, L"2");
    EXPECT_EQ(ListView, (TZivuvuruViewStyles{esThumbnails, esList, esDetails}));
}

// Pins the arithmetic for fixed screen widths. The width is nine tenths of the screen, rounded and
// capped at 1000: 1024 gives 921.6, so 922. The height is about 0.618 of the width (570), the
// second menu height 0.66 of that height (376.2, so 376), and the third is the height divided by 3
// with the rest dropped: 356 gives 118, not 119. In the last case a stored second height of 300 is
// kept, and then the third heights are not computed and stay 0.
TEST(ZivuvuruDefaultSizes, ComputedOnlyWhereNotStored)
{
    struct Case
    {
        int monitor;
        int width, height, left2; // stored values, 0 = none
        int expWidth, expHeight, expLeft2, expLeft3;
    } cases[] = {
        {1920, 0, 0, 0, 1000, 618, 408, 206},
        {1024, 0, 0, 0, 922, 570, 376, 190},
        {640, 0, 0, 0, 576, 356, 235, 118},
        {800, 0, 0, 0, 720, 445, 294, 148},
        {1111, 0, 0, 0, 1000, 618, 408, 206}, // nine tenths rounded reach the cap
        {1366, 0, 0, 0, 1000, 618, 408, 206},
        {1920, 800, 0, 0, 1000, 618, 408, 206}, // a height of 0 recomputes both
        {1920, 800, 500, 0, 800, 500, 330, 166},
        {1920, 800, 500, 300, 800, 500, 300, 0},
    };
    for (const Case &c : cases)
    {
        ResetSettings();
        // These must follow the reset, which would clear them. A zero means "not stored" and asks
        // for the computed value.
        DefaultWidth = c.width;
        DefaultHeight = c.height;
        LeftMenuHeightDefault2 = c.left2;
        ApplyDefaultSizes(c.monitor);
        EXPECT_EQ(DefaultWidth, c.expWidth) << c.monitor << " " << c.width;
        EXPECT_EQ(DefaultHeight, c.expHeight) << c.monitor << " " << c.width;
        EXPECT_EQ(LeftMenuHeightDefault2, c.expLeft2) << c.monitor << " " << c.width;
        EXPECT_EQ(LeftMenuHeightDefault3_1, c.expLeft3) << c.monitor << " " << c.width;
        EXPECT_EQ(LeftMenuHeightDefault3_3, c.expLeft3) << c.monitor << " " << c.width;
    }
    // There is no fixture here to clean up, so the test clears the globals itself for the tests
    // that follow.
    ResetSettings();
}

// Checks the start, the middle and the end of the saved text, then reads it back into cleared
// settings. The parts in between depend on the machine's screen and are left to the exact-text
// test.
TEST_F(ZivuvuruSettings, SaveWritesTheFixedLayoutAndLoadsBack)
{
    LoadSettings();
    DefaultViewStyle = 4000;
    FavoritesShowing = 0;
    FavoritesWidth = 222;
    NewTabButton = 0;
    GroupWorkspacesInTaskbar = true;
    ShowTree = true;
    HintOptions = true;
    Buttons.Forward = true;
    Buttons.Cut = false;
    // The set has no order: given backwards, it is still written as ascending digits, "167", where
    // 1 is large icons, 6 list and 7 details.
    ListView = {esDetails, esList, esLargeIcons};
    SaveSettings();

    const std::string bytes = TestSupport::ReadBytes(dir.File(L"settings.ini"));
    EXPECT_FALSE(TestSupport::FileExists(dir.File(L"settings.ini.temp")));
    // The expected text stops after "DefaultWidth=" because the number that follows depends on the
    // screen of the machine running the test.
    const std::string head =
        "\xEF\xBB\xBF[General]\r\nDefaultViewStyle=4000\r\nDefaultSortColumn=" + Narrow(TypeSortKey) +
        "DRCTN=1\r\nFavoritesWidth=222\r\nDefaultWidth=";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    EXPECT_EQ(bytes.find("FavoritesShowing"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nHintOptions=1\r\nListView=167\r\n\r\n[Buttons]\r\nUp=1\r\nBack=1\r\nForward=1\r\n"),
              std::string::npos);
    const std::string tail = "HorzSplit=1\r\n\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
    // Stops the test when the file is too short. Otherwise the unsigned subtraction below would
    // wrap round and substr would throw instead of reporting a failed check.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

    const int width = DefaultWidth;
    // Without this reset the values would still be in memory, and keys missing from the file could
    // pass as loaded.
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(DefaultViewStyle, 4000);
    EXPECT_EQ(FavoritesWidth, 222);
    EXPECT_EQ(DefaultWidth, width);
    EXPECT_EQ(NewTabButton, 0);
    EXPECT_TRUE(GroupWorkspacesInTaskbar);
    EXPECT_TRUE(ShowTree);
    EXPECT_TRUE(HintOptions);
    EXPECT_TRUE(Buttons.Forward);
    EXPECT_FALSE(Buttons.Cut);
    EXPECT_EQ(ListView, (TZivuvuruViewStyles{esLargeIcons, esList, esDetails}));
    // Not stored: the left pane follows its own key, not FavoritesShowing.
    EXPECT_TRUE(ShowLeftPane);
}

// "settings.ini" as the program writes it: the byte order mark, then each line ended by CR LF.
std::string IniText(std::initializer_list<const char *> lines)
{
    // The mark is the three bytes EF BB BF. An empty string in the list becomes a blank line,
    // which is how the gap between sections is written.
    std::string text = "\xEF\xBB\xBF";
    for (const char *line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Every stored setting away from its default, in the order and form the program writes them.
const std::string ChangedSettingsText = IniText({
    "[General]",
    "DefaultViewStyle=4002",
    "DefaultSortColumn={B725F130-47EF-101A-A5F1-02608C9EEBAC} 12",
    "FavoritesWidth=222",
    "DefaultWidth=900",
    "DefaultHeight=556",
    "NewTabButton=0",
    "DefaultShowHiddenFiles=1",
    "AllowDynamicResize=0",
    "UseEverythingSearchEngine=0",
    "CloseTabsOnDoubleClick=0",
    "GroupWorkspacesInTaskbar=1",
    "ShowItemsInBuildInFavorites=0",
    "SelectTabsOnScroll=1",
    "UseOldSchoolShortcuts=1",
    "ShowLeftPane=0",
    "ShowFavorite=0",
    "ShowTree=1",
    "ShowRecent=0",
    "LeftMenuHeightDefault2=367",
    "LeftMenuHeightDefault3_1=185",
    "LeftMenuHeightDefault3_3=186",
    "HintWorkspace=1",
    "HintSplit=1",
    "HintFind=1",
    "HintFavorite=1",
    "HintFilter=1",
    "HintOptions=1",
    "ListView=379A",
    "",
    "[Buttons]",
    "Up=0",
    "Back=0",
    "Forward=1",
    "Copy=0",
    "Cut=0",
    "Paste=0",
    "Delete=0",
    "Refresh=0",
    "ListView=0",
    "Filters=0",
    "More=0",
    "NewTab=0",
    "CloseAll=0",
    "Workspaces=0",
    "VertSplit=0",
    "HorzSplit=0",
    "",
    "[IntegrityCheckingSignature]",
    "Finish=Success",
    "",
});

// Compares the whole file twice, once with values no load has touched and once with every stored
// value changed. Key order, blank lines, line ends and the form of numbers all count, so a new or
// moved key means editing both texts.
TEST_F(ZivuvuruSettings, SavedFileKeepsItsExactText)
{
    // The values before any load; FavoritesShowing is read but never written.
    SaveSettings();
    EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"settings.ini")), IniText({
                                                                     "[General]",
                                                                     "DefaultViewStyle=-666",
                                                                     "DefaultSortColumn=",
                                                                     "FavoritesWidth=150",
                                                                     "DefaultWidth=0",
                                                                     "DefaultHeight=0",
                                                                     "NewTabButton=1",
                                                                     "DefaultShowHiddenFiles=0",
                                                                     "AllowDynamicResize=1",
                                                                     "UseEverythingSearchEngine=1",
                                                                     "CloseTabsOnDoubleClick=1",
                                                                     "GroupWorkspacesInTaskbar=0",
                                                                     "ShowItemsInBuildInFavorites=1",
                                                                     "SelectTabsOnScroll=0",
                                                                     "UseOldSchoolShortcuts=0",
                                                                     "ShowLeftPane=1",
                                                                     "ShowFavorite=1",
                                                                     "ShowTree=0",
                                                                     "ShowRecent=1",
                                                                     "LeftMenuHeightDefault2=0",
                                                                     "LeftMenuHeightDefault3_1=0",
                                                                     "LeftMenuHeightDefault3_3=0",
                                                                     "HintWorkspace=0",
                                                                     "HintSplit=0",
                                                                     "HintFind=0",
                                                                     "HintFavorite=0",
                                                                     "HintFilter=0",
                                                                     "HintOptions=0",
                                                                     "ListView=",
                                                                     "",
                                                                     "[Buttons]",
                                                                     "Up=1",
                                                                     "Back=1",
                                                                     "Forward=0",
                                                                     "Copy=1",
                                                                     "Cut=1",
                                                                     "Paste=1",
                                                                     "Delete=1",
                                                                     "Refresh=1",
                                                                     "ListView=1",
                                                                     "Filters=1",
                                                                     "More=1",
                                                                     "NewTab=1",
                                                                     "CloseAll=1",
                                                                     "Workspaces=1",
                                                                     "VertSplit=1",
                                                                     "HorzSplit=1",
                                                                     "",
                                                                     "[IntegrityCheckingSignature]",
                                                                     "Finish=Success",
                                                                     "",
                                                                 }));

    // The leading :: is needed because within this namespace the plain name means the fixture
    // class, not the global settings object.
    TZivuvuruSettings &s = ::ZivuvuruSettings;
    s.DefaultViewStyle = 4002;
    s.DefaultSortColumn = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12";
    s.FavoritesShowing = 0;
    s.FavoritesWidth = 222;
    s.DefaultWidth = 900;
    s.DefaultHeight = 556;
    s.NewTabButton = 0;
    s.DefaultShowHiddenFiles = true;
    s.AllowDynamicResize = false;
    s.UseEverythingSearchEngine = false;
    s.CloseTabsOnDoubleClick = false;
    s.GroupWorkspacesInTaskbar = true;
    s.ShowItemsInBuildInFavorites = false;
    s.SelectTabsOnScroll = true;
    s.UseOldSchoolShortcuts = true;
    s.ShowLeftPane = false;
    s.ShowFavorite = false;
    s.ShowTree = true;
    s.ShowRecent = false;
    s.LeftMenuHeightDefault2 = 367;
    s.LeftMenuHeightDefault3_1 = 185;
    s.LeftMenuHeightDefault3_3 = 186;
    s.HintWorkspace = s.HintSplit = s.HintFind = s.HintFavorite = s.HintFilter = s.HintOptions = true;
    // Written as "379A": 3 small icons, 7 details, 9 content, A auto. The tenth style shows that
    // the digits are hexadecimal and written in upper case; reading accepts a small "a" as well.
    s.ListView = {esAuto, esSmallIcons, esContent, esDetails};
    // Not stored.
    s.ShowExtensions = false;
    s.IsVistaOrLater = false;
    // The sixteen flags are filled by position, in the order of the [Buttons] section, so the
    // single true in third place is Forward. A field added in the middle would shift the rest
    // without a compile error.
    Buttons = {false, false, true,  false, false, false, false, false,
               false, false, false, false, false, false, false, false};
    SaveSettings();
    EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"settings.ini")), ChangedSettingsText);
}

// A load followed by a save must change no byte, which shows that the stored keys are read, kept
// and written back in the same form.
TEST_F(ZivuvuruSettings, LoadThenSaveGivesTheSameFile)
{
    TestSupport::WriteBytes(dir.File(L"settings.ini"), ChangedSettingsText);
    LoadSettings();
    EXPECT_EQ(DefaultSortColumn, L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12");
    EXPECT_EQ(NewTabButton, 0);
    EXPECT_FALSE(ShowLeftPane);
    EXPECT_EQ(LeftMenuHeightDefault3_3, 186);
    EXPECT_TRUE(Buttons.Forward);
    EXPECT_FALSE(Buttons.HorzSplit);
    SaveSettings();
    EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"settings.ini")), ChangedSettingsText);

    // A load over settings already changed in this run takes the file's values, not the run's.
    ResetSettings();
    // These three values differ from the file's 222, 900 and Up=0, so any of them surviving the
    // load would show up in the saved text.
    FavoritesWidth = 1;
    DefaultWidth = 2;
    Buttons.Up = true;
    TestSupport::WriteBytes(dir.File(L"settings.ini"), ChangedSettingsText);
    LoadSettings();
    SaveSettings();
    EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"settings.ini")), ChangedSettingsText);
}

// Two kinds of keys behave differently when absent. FavoritesWidth and the buttons keep what is in
// memory, while NewTabButton, the sort column and the left menu heights are set to a fixed default
// whatever they held before.
TEST_F(ZivuvuruSettings, AMissingKeyKeepsTheRunsValueOrTakesItsFixedDefault)
{
    FavoritesWidth = 1;
    Buttons.Forward = true;
    NewTabButton = 0;
    DefaultSortColumn = L"x";
    // Neither 5 may survive. If the load kept the second height, the third would not be computed
    // at all, and the check against DefaultHeight / 3 would fail.
    LeftMenuHeightDefault2 = 5;
    LeftMenuHeightDefault3_1 = 5;
    WriteSettingsFile("DefaultViewStyle=3000");
    LoadSettings();
    EXPECT_EQ(FavoritesWidth, 1);
    EXPECT_TRUE(Buttons.Forward);
    EXPECT_EQ(NewTabButton, 1);
    EXPECT_EQ(DefaultSortColumn, std::wstring(TypeSortKey) + L"DRCTN=1");
    EXPECT_EQ(LeftMenuHeightDefault3_1, DefaultHeight / 3) << "recomputed from 0";
}

// When the file exists but cannot be read, the run has defaults in memory, and saving those would
// wipe out the user's settings. The load therefore has to remember its failure and make later
// saves of the run do nothing.
TEST_F(ZivuvuruSettings, AFileInUseThroughTheLoadIsNotSavedOverInThatRun)
{
    WriteSettingsFile("FavoritesWidth=222");
    const std::wstring file = dir.File(L"settings.ini");
    const std::string user = TestSupport::ReadBytes(file);
    {
        // Another program holds the file without sharing for longer than the load waits.
        Rtl::UniqueHandle held(
            CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // Without the handle the file would load normally and the test would prove nothing, so it
        // stops here.
        ASSERT_TRUE(held);
        // The handle is closed at the end of this block. The saves below find the file free to
        // write, so it is the failed load that holds them back and not the lock.
        LoadSettings();
    }
    EXPECT_NE(FavoritesWidth, 222) << "the run goes on with its defaults";
    // The saves of the run and the one at its end.
    SaveSettings();
    SaveSettings();
    EXPECT_EQ(TestSupport::ReadBytes(file), user);
    EXPECT_FALSE(TestSupport::FileExists(file + L".prev"));
    EXPECT_FALSE(TestSupport::FileExists(file + L".temp"));
}

// The file has FavoritesShowing but no ShowLeftPane, and then the older key decides. Its 0 hides
// the pane, although the built-in default is to show it.
TEST_F(ZivuvuruSettings, StoredFavoritesShowingIsTheDefaultOfShowLeftPane)
{
    WriteSettingsFile("DefaultViewStyle=3000\r\nFavoritesShowing=0\r\n");
    LoadSettings();
    EXPECT_FALSE(ShowLeftPane);
}

// A digit counts if it names a style the running Windows version offers. "45" gives thumbnails and
// icons on version 5, but on version 10 neither is offered, so the default set is used. "167" on
// version 5 loses its 1 and keeps list and details. Empty text also gives the default set.
TEST_F(ZivuvuruSettings, ListViewDigitsKeepOnlyOfferedStyles)
{
    struct Case
    {
        DWORD major;
        const char *stored;
        TZivuvuruViewStyles expected;
    } cases[] = {
        {10, "167", {esLargeIcons, esList, esDetails}},
        {10, "45", {esLargeIcons, esList, esDetails}}, // nothing offered: the default set
        {10, "23a", {esMediumIcons, esSmallIcons, esAuto}},
        {10, "1x7", {esLargeIcons, esDetails}}, // a hand-edited character is skipped
        {10, "0F7", {esDetails}},               // unknown styles are skipped
        {5, "45", {esThumbnails, esIcons}},
        {5, "167", {esList, esDetails}},
        {5, "", {esThumbnails, esList, esDetails}},
    };
    for (const Case &c : cases)
    {
        ResetSettings();
        SetWindowsVersion(c.major, 1);
        WriteSettingsFile(std::string("DefaultViewStyle=3\r\nListView=") + c.stored + "\r\n", "Up=0\r\n");
        LoadSettings();
        // Compares the bit masks, so a failure prints plain numbers along with the version and the
        // stored text.
        EXPECT_EQ(ListView.Bits(), c.expected.Bits()) << c.major << " " << c.stored;
        // The keys after it are still read.
        EXPECT_FALSE(Buttons.Up) << c.stored;
    }
}

// On Vista and later a stored plain code is multiplied by 1000: 4 becomes 4000 and -1 becomes
// -1000. A code that is already large, such as 1003, stays as it is, so loading again does not
// multiply twice. On version 5 the plain codes are kept. Either form must convert to the same
// style.
TEST_F(ZivuvuruSettings, StoredPlainViewCodesBecomeVistaCodes)
{
    struct Case
    {
        DWORD major;
        const char *stored;
        int code;
        TZivuvuruViewStyle style;
    } cases[] = {
        {10, "4", 4000, esDetails}, {10, "1003", 1003, esLargeIcons}, {10, "7", 7000, esContent},
        {10, "-1", -1000, esAuto},  {5, "4", 4, esDetails},           {5, "0", 0, esLargeIcons},
    };
    for (const Case &c : cases)
    {
        ResetSettings();
        SetWindowsVersion(c.major, 1);
        WriteSettingsFile(std::string("DefaultViewStyle=") + c.stored + "\r\n");
        LoadSettings();
        EXPECT_EQ(DefaultViewStyle, c.code) << c.major << " " << c.stored;
        EXPECT_EQ(ConvertToViewStyle(DefaultViewStyle), c.style) << c.major << " " << c.stored;
    }
}

// With no settings file the load turns to the registry. Mode 1 with icon size 48 gives 1002, not
// the 3000 used when there is nothing to import.
TEST_F(ZivuvuruSettings, FirstStartImportsTheWindowsDefaultView)
{
    SetStreamsValue(ViewBag, ModeBag(1, 48));
    LoadSettings();
    // Medium icons, already a Vista code: not multiplied.
    EXPECT_EQ(DefaultViewStyle, 1002);
    EXPECT_EQ(ConvertToViewStyle(DefaultViewStyle), esMediumIcons);
}

// In mode 1 the icon size decides: 96 and 256 give 1003, 48 gives 1002, and 47 already counts as
// small, 2000. Mode 8 shares code 7 with mode 7, and the unknown mode 5 falls back to 1002. Modes
// such as 4 come back as plain codes because the import is called directly; the multiplication by
// 1000 belongs to LoadSettings.
TEST_F(ZivuvuruSettings, PropertyBagModesGiveViewCodes)
{
    struct Case
    {
        uint32_t mode, iconSize;
        int code;
    } cases[] = {
        {1, 96, 1003}, {1, 256, 1003}, {1, 48, 1002}, {1, 47, 2000}, {2, 48, 2000}, {3, 16, 3},
        {4, 16, 4},    {6, 16, 6},     {7, 16, 7},    {8, 16, 7},    {5, 16, 1002},
    };
    for (const Case &c : cases)
    {
        SetStreamsValue(ViewBag, ModeBag(c.mode, c.iconSize));
        // Puts back the "no view yet" value. Neighbouring cases expect the same code, so a result
        // left from the previous round could otherwise pass.
        DefaultViewStyle = -666;
        EXPECT_TRUE(ImportWindowsSettings()) << c.mode << " " << c.iconSize;
        EXPECT_EQ(DefaultViewStyle, c.code) << c.mode << " " << c.iconSize;
    }

    // A bag without a Mode entry still counts as imported, with the medium icons.
    SetStreamsValue(ViewBag, PropertyBag({{L"IconSize", 19, 96}, {L"Mode", 8, 4}}));
    // "Mode" is present here but with type 8, so it counts as missing; had it been accepted, the
    // code would be 4. The icon size of 96 has no effect without a mode either, or the result
    // would be 1003.
    EXPECT_TRUE(ImportWindowsSettings());
    EXPECT_EQ(DefaultViewStyle, 1002);
}

// The mode is read at offset 4. Six bytes are enough and extra bytes do no harm, but five are
// refused even though the mode's low byte is there, and the view is then left untouched. The
// unknown mode 9 gives 1002.
TEST_F(ZivuvuruSettings, OlderViewValueIsUsedWithoutPropertyBag)
{
    struct Case
    {
        std::vector<BYTE> data;
        bool imported;
        int code;
    } cases[] = {
        {{0x1c, 0, 0, 0, 1, 0}, true, 1002}, {{0x1c, 0, 0, 0, 2, 0, 0, 0}, true, 2000},
        {{0x1c, 0, 0, 0, 4, 0}, true, 4},    {{0x1c, 0, 0, 0, 6, 0}, true, 6},
        {{0x1c, 0, 0, 0, 9, 0}, true, 1002}, {{0x1c, 0, 0, 0, 4}, false, -666}, // too short
    };
    for (const Case &c : cases)
    {
        SetStreamsValue(OldView, c.data);
        DefaultViewStyle = -666;
        EXPECT_EQ(ImportWindowsSettings(), c.imported) << int(c.data[4]);
        EXPECT_EQ(DefaultViewStyle, c.code) << int(c.data[4]);
    }
    // The bag wins over the older value.
    SetStreamsValue(ViewBag, ModeBag(4, 16));
    EXPECT_TRUE(ImportWindowsSettings());
    EXPECT_EQ(DefaultViewStyle, 4);
}

// The return value speaks of the view alone. The Hidden value is applied even when the function
// returns false: 1 shows hidden files and 2 does not.
TEST_F(ZivuvuruSettings, HiddenFilesAndMissingKeys)
{
    EXPECT_FALSE(ImportWindowsSettings());
    EXPECT_EQ(DefaultViewStyle, -666);

    DWORD one = 1;
    explorer.Set(L"Advanced", L"Hidden", REG_DWORD, &one, 4);
    EXPECT_FALSE(ImportWindowsSettings());
    EXPECT_TRUE(DefaultShowHiddenFiles);

    DWORD two = 2;
    explorer.Set(L"Advanced", L"Hidden", REG_DWORD, &two, 4);
    EXPECT_FALSE(ImportWindowsSettings());
    EXPECT_FALSE(DefaultShowHiddenFiles);

    // The value must be a DWORD; anything else leaves the setting.
    DefaultShowHiddenFiles = true;
    // The text "2" with its terminator is 4 bytes, the same size as a DWORD, so a check of the
    // size alone would let it through; the type has to be compared.
    explorer.Set(L"Advanced", L"Hidden", REG_SZ, L"2", 4);
    EXPECT_FALSE(ImportWindowsSettings());
    EXPECT_TRUE(DefaultShowHiddenFiles);
}

// The registry would give 1003 and the shell reader would turn hidden files on, so 4000 and false
// can only have come from the file.
TEST_F(ZivuvuruSettings, ViewIsNotImportedAgainOnceStored)
{
    SetStreamsValue(ViewBag, ModeBag(1, 96));
    WriteSettingsFile("DefaultViewStyle=4000\r\nDefaultShowHiddenFiles=0\r\n");
    LoadSettings();
    EXPECT_EQ(DefaultViewStyle, 4000);
    EXPECT_FALSE(DefaultShowHiddenFiles);
    // Extensions are read on every start.
    EXPECT_FALSE(ShowExtensions);
}

} // namespace
