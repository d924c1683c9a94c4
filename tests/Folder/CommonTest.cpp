/*
 * Checks the folder menu's settings file, its autostart value, the set-up and end of both
 * programs, and the built hook library. These work through process-wide state, so the two fixtures
 * point configuration folder, program folder and registry key at places of the test and put them
 * back in TearDown. A set-up test first picks a build with SetFolderCommonBuild, then calls
 * InitFolderCommon or FolderInit, reads the outcome from the log, named mutexes and recorded
 * calls, and undoes it with DoneFolderCommon or FolderDeInit. Set-up takes effect once, so tests
 * that loop over cases call ResetFolderCommon between them.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Common/XFile.h"
#include "Folder/Model/Settings.h"
#include "Folder/Model/Services.h"
#include "Folder/Setup/CommonSetup.h"
#include "Folder/Targets/FolderMessages.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Application.h"
#include "Setup/ProgramFiles.h"
#include "tests/Support/GrantEveryone.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

// The UTF-8 byte order mark that a saved file begins with. The save test compares whole files byte
// for byte, so it belongs to the expected text.
const std::string kBom = "\xEF\xBB\xBF";

// Compares field by field. A setting that is saved but not listed here could be lost in a load or
// a round trip without any of these tests noticing.
bool SameSettings(const TFolderSettings &a, const TFolderSettings &b)
{
    return a.ShowFolderMenuOnHotkey == b.ShowFolderMenuOnHotkey && a.ShowMenuOnMiddleClick == b.ShowMenuOnMiddleClick &&
           a.ShowFolderRecentMenu == b.ShowFolderRecentMenu && a.NewTab == b.NewTab && a.Workspace == b.Workspace &&
           a.VertSplit == b.VertSplit && a.HorzSplit == b.HorzSplit && a.Pin == b.Pin &&
           a.HintFavorite == b.HintFavorite;
}

// The folder-menu settings in a folder of the test, through the built-in services.
class FolderSettingsFile : public ::testing::Test
{
  protected:
    // The configuration folder is only named here, not created. Tests that begin with a save
    // therefore also show that SaveFolderSettings makes the folder itself.
    void SetUp() override
    {
        log.Start();
        savedFolder = FolderConfigurationFolder;
        FolderConfigurationFolder = dir.Path() + L"Folder configuration\\";
        FolderSettings = TFolderSettings{};
        SetFolderServices(nullptr);
    }
    // The globals outlive the fixture, so the settings go back to their defaults and the folder to
    // its old path before the temporary folder disappears.
    void TearDown() override
    {
        FolderSettings = TFolderSettings{};
        FolderConfigurationFolder = savedFolder;
        log.Stop();
    }
    // The suffix follows the complete file name: L".prev" gives "settings.ini.prev", the name
    // under which a save keeps the file before it.
    std::wstring File(const std::wstring &suffix = L"") const
    {
        return FolderConfigurationFolder + L"settings.ini" + suffix;
    }
    void Write(const std::wstring &suffix, const std::string &text) const
    {
        // The result is ignored on purpose: on a second Write the folder is already there and the
        // call fails harmlessly. A real failure shows up when the file is written.
        CreateDirectoryW(FolderConfigurationFolder.c_str(), nullptr);
        WriteBytes(File(suffix), text);
    }

    TestSupport::LogCapture log;
    TempDir dir;
    std::wstring savedFolder;
};

} // namespace

// Fixes the exact bytes: byte order mark, order of sections and keys, CRLF line ends and an empty
// line after each section. The closing section comes last because a load takes its presence as the
// sign that the file was written to its end.
TEST_F(FolderSettingsFile, SavesTheKeysInTheirOrderWithTheClosingSection)
{
    const std::string general = "[General]\r\nShowFolderMenuOnHotkey=0\r\nShowMenuOnMiddleClick=1\r\n"
                                "ShowFolderRecentMenu=1\r\n\r\n";
    const std::string buttons = "[Buttons]\r\nNewTab=1\r\nWorkspace=1\r\nVertSplit=1\r\nHorzSplit=1\r\nPin=1\r\n\r\n";
    const std::string closing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
    struct Case
    {
        const char *what;
        bool hintShown;
        std::string hints;
    } cases[] = {
        {"defaults", false, "[Hints]\r\nHintFavorite=0\r\n\r\n"},
        {"after the hint", true, "[Hints]\r\nHintFavorite=1\r\n\r\n"},
    };
    // Both cases save into the same folder and nothing is deleted between them, because the check
    // after the loop needs the first file to have become the ".prev" copy of the second.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FolderSettings = TFolderSettings{};
        FolderSettings.HintFavorite = c.hintShown;
        SaveFolderSettings();
        EXPECT_EQ(ReadBytes(File()), kBom + general + buttons + c.hints + closing);
        // The ".temp" name may exist only while a save is under way. If it were still there, the
        // new text would not have been moved to its final name.
        EXPECT_FALSE(FileExists(File(L".temp")));
    }
    // The second save kept the first file as its ".prev" copy.
    EXPECT_NE(ReadBytes(File(L".prev")).find("HintFavorite=0"), std::string::npos);
}

// Each field is given a value other than its default, so a key that is not written, or not read
// back, leaves a difference for SameSettings to find.
TEST_F(FolderSettingsFile, EveryValueComesBackAsSaved)
{
    TFolderSettings changed;
    // The Ctrl bit 0x4000 together with the key code 0x46 makes 0x4046.
    changed.ShowFolderMenuOnHotkey = 0x4000 | 'F'; // Ctrl+F
    changed.ShowMenuOnMiddleClick = false;
    changed.ShowFolderRecentMenu = false;
    changed.NewTab = false;
    changed.Workspace = false;
    changed.VertSplit = false;
    changed.HorzSplit = false;
    changed.Pin = false;
    changed.HintFavorite = true;
    FolderSettings = changed;
    SaveFolderSettings();
    // Without this reset the comparison would pass even if the load did nothing, since memory
    // would still hold the values that were saved.
    FolderSettings = TFolderSettings{};
    LoadFolderSettings();
    EXPECT_TRUE(SameSettings(FolderSettings, changed));
}

// Each case starts from the defaults and names the settings expected after the load. A key that is
// missing or unreadable must leave its field as it was.
TEST_F(FolderSettingsFile, LoadChangesOnlyWhatTheFileHolds)
{
    const std::string closing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
    TFolderSettings middleClickOff;
    middleClickOff.ShowMenuOnMiddleClick = false;
    TFolderSettings hotkey;
    // 0x8041 is 32833, the number in the 16-bit case. The number in the case beyond 16 bits,
    // 98369, is 65536 more, so its low 16 bits are the same 0x8041 and only a range check tells
    // the two apart.
    hotkey.ShowFolderMenuOnHotkey = 0x8041;
    struct Case
    {
        const char *what;
        const char *file; // nullptr: none
        const char *prev; // nullptr: none
        TFolderSettings want;
    } cases[] = {
        {"no file: the defaults", nullptr, nullptr, TFolderSettings{}},
        {"only the middle click", "[General]\r\nShowMenuOnMiddleClick=0\r\n\r\n", nullptr, middleClickOff},
        // Cut to 16 bits it would be Alt+A: a value beyond them is no hot key, Ctrl twice stands.
        {"a hot key beyond 16 bits", "[General]\r\nShowFolderMenuOnHotkey=98369\r\n\r\n", nullptr, TFolderSettings{}},
        {"a hot key within 16 bits", "[General]\r\nShowFolderMenuOnHotkey=32833\r\n\r\n", nullptr, hotkey},
        {"not a number", "[General]\r\nShowFolderMenuOnHotkey=abc\r\nPin=x\r\n\r\n", nullptr, TFolderSettings{}},
        {"a save cut short: its copy", nullptr, "[General]\r\nShowMenuOnMiddleClick=0\r\n\r\n", middleClickOff},
        {"a file without its closing section: the copy", "[General]\r\nShowFolderMenuOnHotkey=1\r\n",
         "[General]\r\nShowMenuOnMiddleClick=0\r\n\r\n", middleClickOff},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // All three names are cleared, because a copy left by the case before would be picked up
        // when the main file is missing or incomplete. Deleting a name that does not exist just
        // fails and is ignored.
        for (const wchar_t *suffix : {L"", L".prev", L".temp"})
            DeleteFileW(File(suffix).c_str());
        // The case's name steers the file: the closing section is added unless the name contains
        // "closing", so renaming a case can change what it tests. In the one case without it the
        // file says hot key 1, yet the expected settings hold nothing but the copy's middle click:
        // an incomplete file is dropped whole, not merged.
        if (c.file)
            Write(L"", kBom + c.file + (std::string(c.what).find("closing") == std::string::npos ? closing : ""));
        // The copy always gets its closing section, so it counts as complete in both cases that
        // fall back to it.
        if (c.prev)
            Write(L".prev", kBom + c.prev + closing);
        FolderSettings = TFolderSettings{};
        LoadFolderSettings();
        EXPECT_TRUE(SameSettings(FolderSettings, c.want));
    }
}

TEST_F(FolderSettingsFile, AFileHeldOpenLeavesTheValuesAndIsLogged)
{
    Write(L"", kBom + "[General]\r\nShowMenuOnMiddleClick=0\r\n\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
    // Share mode 0 refuses every other open while this handle lives. The file exists and is
    // complete, so the load fails at opening it and not for want of a file.
    HANDLE held = CreateFileW(File().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Pin is on by default. Switched off, it tells a load that leaves the values alone from one
    // that falls back to the defaults.
    FolderSettings.Pin = false; // a value this program already had
    LoadFolderSettings();
    CloseHandle(held);
    // The file says 0 and memory said true, so true means that nothing from the file got through.
    EXPECT_TRUE(FolderSettings.ShowMenuOnMiddleClick);
    EXPECT_FALSE(FolderSettings.Pin);
    EXPECT_TRUE(log.Contains(L"Load fail"));
}

// Two programs share one settings file. A save must therefore read the file again, take over what
// changed there, and put only the fields this program changed on top.
TEST_F(FolderSettingsFile, ASaveKeepsWhatTheOtherProgramSavedSinceAndWritesOnlyItsOwnChange)
{
    // After this save memory and file agree, with the recent menu on. The 0 written next can then
    // be recognised as the other program's change, although memory still says true.
    SaveFolderSettings();
    // The other program saves its change as every save does: a new file moved in.
    Write(L".other", kBom + "[General]\r\nShowFolderRecentMenu=0\r\n\r\n[IntegrityCheckingSignature]\r\n"
                            "Finish=Success\r\n\r\n");
    ASSERT_TRUE(MoveFileExW(File(L".other").c_str(), File().c_str(), MOVEFILE_REPLACE_EXISTING));

    FolderSettings.HintFavorite = true;
    SaveFolderSettings();
    EXPECT_FALSE(FolderSettings.ShowFolderRecentMenu) << "this program now holds the other one's value too";

    // The defaults are the opposite of both values expected below, recent menu on and hint not
    // shown, so a pass can only come from the file.
    FolderSettings = TFolderSettings{};
    LoadFolderSettings();
    EXPECT_FALSE(FolderSettings.ShowFolderRecentMenu) << "the other program's change was written over";
    EXPECT_TRUE(FolderSettings.HintFavorite);
}

// Runs against a registry key of the test, so the user's own autostart entries are not touched.
TEST(FolderAutostart, TheValueStartsTheProgramWithStartupAndGoesAway)
{
    TestSupport::LogCapture log;
    log.Start();
    TestSupport::RegistryTestKey key;
    FolderTesting::SetAutostartKey(key.Path());
    UpdateFolderAutostart(true);
    const auto value = key.Get(FolderAutostartValue);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    // The path is quoted because it may contain spaces. The stored data of a REG_SZ value includes
    // its terminating null and Text() keeps it, so the expected text needs one too. It is built
    // with a count because appending the literal L"\0" would add nothing.
    EXPECT_EQ(value->Text(), L"\"" + Rtl::ProgramFilePath() + L"\" /startup" + std::wstring(1, L'\0'));
    UpdateFolderAutostart(false);
    EXPECT_FALSE(key.Get(FolderAutostartValue).has_value());
    UpdateFolderAutostart(false); // nothing to delete: no complaint
    FolderTesting::SetAutostartKey({});
    EXPECT_FALSE(log.Contains(L"fail"));
    log.Stop();
}

// ---------------------------------------------------------------------------------------------
// The set-up of the two programs, each in a program folder of the test.

namespace
{

std::wstring BuiltFile(const std::wstring &name)
{
    // The test exe lies in "tests" below the tree's folder, where the build puts the libraries.
    std::wstring testsFolder = Rtl::ExtractFilePath(Rtl::ProgramFilePath());
    // ExtractFilePath keeps the trailing backslash, and applied to "X\tests\" it would return the
    // same folder again. Without the backslash, "X\tests" gives "X\", the folder above.
    testsFolder.pop_back();
    return Rtl::ExtractFilePath(testsFolder) + name;
}

// Opening does not create the mutex, so asking cannot produce the mark being asked about. The
// handle is closed at once because a named mutex lives as long as any handle to it, and a
// forgotten one here would make later checks see a mark its owner had already given up.
bool MutexExists(const wchar_t *name)
{
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (h)
        CloseHandle(h);
    return h != nullptr;
}

// Gives the set-up code a program folder, registry key and configuration folder of its own. No
// build is chosen here: each test picks the main program's or the folder program's and installs
// the fakes it needs.
class FolderSetUp : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        FolderTesting::SetProgramFolder(dir.Path());
        FolderTesting::SetAutostartKey(key.Path());
        // As the folder-menu program does at start: the set-up restores the hook libraries.
        InstallFileCheck();
        savedFolder = FolderConfigurationFolder;
        savedLinks = LinksFolder;
        // Only the path is set. The folder does not exist until the set-up creates it, which the
        // first test below checks.
        FolderConfigurationFolder = dir.Path() + L"config\\";
    }
    // The reset comes first: it lets go of a loaded hook library, which could not be deleted with
    // the temporary folder otherwise. The null functions then replace fakes that captured local
    // variables of the finished test and would refer to dead objects if the next test called them.
    void TearDown() override
    {
        FolderTesting::ResetFolderCommon();
        SetFolderCommonBuild(nullptr);
        FolderTesting::SetHookLibrary(nullptr, nullptr);
        FolderTesting::SetHost64(nullptr, nullptr, nullptr);
        FolderTesting::SetHandles64BitLibraries(nullptr);
        FolderTesting::SetFolderProgramStarter(nullptr);
        FolderTesting::SetFolderProgramRunning(nullptr);
        FolderTesting::SetAutostartKey({});
        FolderTesting::SetProgramFolder({});
        SetFileCheck(nullptr);
        FolderConfigurationFolder = savedFolder;
        LinksFolder = savedLinks;
        FolderSettings = TFolderSettings{};
        log.Stop();
    }
    // An ASSERT in a helper leaves just the helper, so after a failed copy the test itself goes
    // on. An existing target is overwritten.
    void CopyBuilt(const std::wstring &built, const std::wstring &as) const
    {
        ASSERT_TRUE(CopyFileW(BuiltFile(built).c_str(), dir.File(as).c_str(), FALSE)) << BuiltFile(built).c_str();
    }

    TestSupport::LogCapture log;
    TempDir dir;
    TestSupport::RegistryTestKey key;
    std::wstring savedFolder;
    std::wstring savedLinks;
};

} // namespace

// The main program's build sets no hook. It launches the folder program, provided Folder.dll lies
// beside it and no folder program is running yet.
TEST_F(FolderSetUp, TheMainProgramStartsTheFolderProgramOnceAndOnlyBesideTheHookLibrary)
{
    struct Case
    {
        const char *what;
        bool library;
        bool running;
        int starts;
    } cases[] = {
        {"Folder.dll beside: started once", true, false, 1},
        {"no Folder.dll: never", false, false, 0},
        {"one runs already: not again", true, true, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Forgets the set-up of the case before. Otherwise InitFolderCommon would count as done
        // and the later cases would see no start at all.
        FolderTesting::ResetFolderCommon();
        DeleteFileW(dir.File(L"Folder.dll").c_str());
        if (c.library)
            WriteBytes(dir.File(L"Folder.dll"), "the hook library");
        std::vector<std::wstring> started;
        // Records the path instead of launching anything. It captures a local of this loop pass,
        // so each pass installs a new one before the next set-up.
        FolderTesting::SetFolderProgramStarter([&](const std::wstring &exe) {
            started.push_back(exe);
            return true;
        });
        FolderTesting::SetFolderProgramRunning([&] { return c.running; });
        SetFolderCommonBuild(&MainProgramFolderCommon());
        for (int pass = 0; pass < 20; ++pass) // every idle pass asks
            InitFolderCommon();
        // An assertion, not an expectation, because the first element is read right after it.
        ASSERT_EQ(static_cast<int>(started.size()), c.starts);
        if (c.starts)
        {
            EXPECT_EQ(started[0], dir.File(L"QuorvelleFolder.exe"));
        }
        // The main program has no hooks to undo; its end is told to the folder program elsewhere.
        DoneFolderCommon();
    }
    EXPECT_NE(WmHookWindow, 0u);
    // Windows hands out the same number for the same text throughout a session, so registering the
    // text again proves which name was used. Zero would mean that registering failed.
    EXPECT_EQ(WmHookWindow, RegisterWindowMessageW(L"WM_HOOK_WINDOW by Quorvelle Folder"));
    EXPECT_NE(WmWindowCommand, 0u);
    EXPECT_TRUE(XFile::DirectoryExists(dir.File(L"config")));
}

TEST_F(FolderSetUp, TheMainProgramSeesARunningFolderProgramByItsMapping)
{
    WriteBytes(dir.File(L"Folder.dll"), "the hook library");
    int starts = 0;
    // The comma counts the call first and then reports success.
    FolderTesting::SetFolderProgramStarter([&](const std::wstring &) { return ++starts, true; });
    // No running check is faked here, so the real one has to find this mapping by its name. The
    // name lasts only as long as a handle is open, which is why the handle is closed after
    // InitFolderCommon and not before.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, FolderMappingName);
    ASSERT_NE(mapping, nullptr);
    SetFolderCommonBuild(&MainProgramFolderCommon());
    InitFolderCommon();
    CloseHandle(mapping);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(log.Contains(L"QuorvelleFolder runs"));
}

TEST_F(FolderSetUp, AHookLibraryThatCannotServeIsLoggedAndTheProgramRunsOn)
{
    // The second library must match the bitness of the test process. One of the other bitness
    // would already fail in LoadLibrary and never reach the lookup of the exports.
    struct Case
    {
        const char *what;
        const wchar_t *built; // copied in as Folder.dll; nullptr: a text file
        const wchar_t *logged;
    } cases[] = {
        {"a text file", nullptr, L"LoadLibrary fail"},
        {"a library without the exports", sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll",
         L"GetProcAddress fail"},
    };
    SetFolderCommonBuild(&FolderProgramFolderCommon());
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FolderTesting::ResetFolderCommon();
        if (c.built)
            CopyBuilt(c.built, L"Folder.dll");
        else
            WriteBytes(dir.File(L"Folder.dll"), "not a library");
        FolderInit(true, true);
        // The log runs on through both cases, so each case waits for a text of its own.
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_FALSE(MutexExists(L"QuorvelleFolderMiddleClick"));
        FolderDeInit(true, true);
        FolderTesting::ResetFolderCommon(); // lets go of the library before it is replaced
        DeleteFileW(dir.File(L"Folder.dll").c_str());
    }
}

TEST_F(FolderSetUp, TheHookLibraryIsLoadedFromTheProgramFolderAndMarksTheMiddleClick)
{
    // A 32-bit program on 64-bit Windows starts the 64-bit host too; its start is tested with fakes below,
    // and a real one would hook every 64-bit program of the desktop.
    int hostStarts = 0;
    // The fakes count a start and report neither a host window nor a marker, so the set-up finds
    // no old host to close or wait for.
    FolderTesting::SetHost64([&](const std::wstring &, const std::wstring &) { ++hostStarts; },
                             [] { return HWND(nullptr); }, [] { return false; });
    SetFolderCommonBuild(&FolderProgramFolderCommon());
    FolderInit(true, true); // no Folder.dll: nothing at all
    EXPECT_FALSE(log.Contains(L"SetHook"));
    EXPECT_FALSE(MutexExists(L"QuorvelleFolderMiddleClick"));

    CopyBuilt(L"Folder.dll", L"Folder.dll");
    FolderInit(true, true);
    EXPECT_TRUE(log.Contains(L"SetHook"));
    EXPECT_TRUE(MutexExists(L"QuorvelleFolderMiddleClick"));
    // With a full path the lookup finds only a module loaded from that very file, so a Folder.dll
    // loaded from elsewhere would not satisfy it.
    EXPECT_NE(GetModuleHandleW(dir.File(L"Folder.dll").c_str()), nullptr);
    // The first FolderInit found no library and must not have started a host either, so the total
    // is one at most.
    EXPECT_EQ(hostStarts, Handles64BitLibraries() ? 1 : 0);
    FolderDeInit(true, false);
    EXPECT_FALSE(MutexExists(L"QuorvelleFolderMiddleClick"));
    EXPECT_FALSE(log.Contains(L"fail"));
}

// Code from a folder that everyone may change must not be hooked into other processes. Pressing
// Ctrl twice needs no library, so its detection still has to start.
TEST_F(FolderSetUp, AProgramFolderOthersCanChangeGetsNoHookButTheHotkeyStillWorks)
{
    struct Case
    {
        const char *what;
        const wchar_t *opened; // "": the program folder itself
    } cases[] = {
        {"the folder world-writable", L""},
        {"the hook library world-writable", L"Folder.dll"},
    };
    int doubleCtrlStarts = 0;
    SetDoubleCtrlDetection([&] { ++doubleCtrlStarts; }, [] {});
    SetFolderCommonBuild(&FolderProgramFolderCommon());
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a new folder, so the rights opened in one do not carry over to the next.
        TempDir folder;
        FolderTesting::SetProgramFolder(folder.Path());
        ASSERT_TRUE(CopyFileW(BuiltFile(L"Folder.dll").c_str(), folder.File(L"Folder.dll").c_str(), FALSE));
        // For the empty name this is the folder with its trailing backslash. The backslash is cut
        // off so that the log can be searched for the plain folder path.
        std::wstring opened = folder.File(c.opened);
        if (opened.back() == L'\\')
            opened.pop_back();
        ASSERT_TRUE(TestSupport::GrantEveryone(opened, 0x1301ff));
        doubleCtrlStarts = 0;
        FolderInit(true, true);
        EXPECT_TRUE(log.Contains(L"Program folder writable"));
        EXPECT_TRUE(log.Contains(opened));
        EXPECT_FALSE(MutexExists(L"QuorvelleFolderMiddleClick"));
        // The library must not even be loaded, since loading it would already run its start code.
        EXPECT_EQ(GetModuleHandleW(folder.File(L"Folder.dll").c_str()), nullptr);
        EXPECT_EQ(doubleCtrlStarts, 1);
        FolderDeInit(true, true);
        FolderTesting::ResetFolderCommon();
    }
    // TearDown does not clear these two functions, and the first one refers to a local variable of
    // this test.
    SetDoubleCtrlDetection(nullptr, nullptr);
}

TEST_F(FolderSetUp, TheFolderProgramSetsUpOnceWithItsHookWindowAndAutostart)
{
    CopyBuilt(L"Folder.dll", L"Folder.dll_new"); // an update that could not replace the library
    SetFolderCommonBuild(&FolderProgramFolderCommon());
    InitFolderCommon();
    // The window's handle is kept to show that the second call makes no new window and that the
    // end destroys this one.
    const HWND hookWindow = FolderHookWindow();
    ASSERT_NE(hookWindow, nullptr);
    InitFolderCommon(); // later calls do nothing
    EXPECT_EQ(FolderHookWindow(), hookWindow);

    // Folder.dll was not there at the start, so it must come from "Folder.dll_new". The set-up has
    // to leave a backup copy beside it as well.
    EXPECT_TRUE(FileExists(dir.File(L"Folder.dll")));
    EXPECT_TRUE(FileExists(dir.File(L"Folder.dll_backup")));
    EXPECT_TRUE(MutexExists(L"QuorvelleFolderMiddleClick"));
    const auto autostart = key.Get(FolderAutostartValue);
    ASSERT_TRUE(autostart.has_value());
    EXPECT_NE(autostart->Text().find(L"\" /startup"), std::wstring::npos);
    for (UINT m : {WmHookWindow, WmHookLog, WmWindowFound, WmWindowFound2, WmDialogYps})
        EXPECT_NE(m, 0u);
    EXPECT_EQ(WmWindowFound2, RegisterWindowMessageW(L"WM_WINDOW_FOUND by Quorvelle Folder 2"));

    // A line the hook library hands over is logged and its atom deleted.
    const ATOM atom = GlobalAddAtomW(L"hooked 42");
    // SendMessageW returns once the window has handled the message, so log and atom can be checked
    // right away. A global atom belongs to no process and would stay behind if the receiver did
    // not delete it.
    EXPECT_EQ(SendMessageW(hookWindow, WmHookLog, atom, 0), 1);
    EXPECT_EQ(GlobalFindAtomW(L"hooked 42"), 0);
    EXPECT_TRUE(log.Contains(L"HOOK LOG: hooked 42"));

    DoneFolderCommon();
    EXPECT_FALSE(IsWindow(hookWindow));
    EXPECT_FALSE(MutexExists(L"QuorvelleFolderMiddleClick"));
}

TEST_F(FolderSetUp, BesideTheMainProgramTheShellExecuteHookOfThisBuildIsTheOneChecked)
{
    const wchar_t *ownHook = sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll";
    // A file of this name marks the folder as shared with the main program. Its content does not
    // matter here.
    WriteBytes(dir.File(L"QuorvelleZivuvuru.exe"), "the main program");
    CopyBuilt(ownHook, ownHook);
    CopyBuilt(L"Folder.dll", L"Folder.dll");
    FolderTesting::SetHost64([](const std::wstring &, const std::wstring &) {}, [] { return HWND(nullptr); },
                             [] { return false; });
    SetFolderCommonBuild(&FolderProgramFolderCommon());
    // The log is never cleared, so the first round's complaints stay in it. The last check starts
    // at this offset and sees the second round alone, or the whole log where there was no first
    // round.
    size_t checkedFrom = 0; // where this build's check begins in the log
    // The first round runs without the 64-bit files and must name both. They are then added, and
    // after a reset the second round must find nothing missing.
    if (Handles64BitLibraries())
    {
        // A 32-bit program on 64-bit Windows also checks the 64-bit libraries that ship beside it.
        InitFolderCommon();
        EXPECT_TRUE(log.Contains(L"Folder64.dll"));
        EXPECT_TRUE(log.Contains(L"Ostrevan64.dll"));
        DoneFolderCommon();
        FolderTesting::ResetFolderCommon();
        checkedFrom = log.Text().size();
        WriteBytes(dir.File(L"Folder64.dll"), "the 64-bit hook library");
        WriteBytes(dir.File(L"Ostrevan64.dll"), "the 64-bit shell-execute hook");
    }
    InitFolderCommon();
    EXPECT_EQ(log.Text().find(L"Not found", checkedFrom), std::wstring::npos) << log.Text();
    DoneFolderCommon();
}

namespace
{

// The hook library's exports and the 64-bit host as the folder-menu program's build calls them.
struct FakeHooks
{
    // One entry per SetHook call: the window to notify and the flag as passed.
    std::vector<std::pair<HWND, BOOL>> SetHooks;
    int RemoveHooks = 0;
    std::vector<std::pair<std::wstring, std::wstring>> HostStarts;
    HWND HostWindow = nullptr;
    // Looked up anew at each call, so a test can swap it after Install, as the reinstall test
    // does.
    std::function<bool()> Marker = [] { return false; };
    // What the marker said at the moment of each host start, under the same index as in
    // HostStarts. It shows whether a start waited for the old host.
    std::vector<bool> MarkerAtStart;

    // The installed functions hold this object's address, so DoneFolderCommon has to run while the
    // object still exists.
    void Install(bool handles64Bit)
    {
        FolderTesting::SetHookLibrary([this](HWND notify, BOOL flag) { SetHooks.emplace_back(notify, flag); },
                                      [this] { ++RemoveHooks; });
        FolderTesting::SetHost64(
            [this](const std::wstring &exe, const std::wstring &parameter) {
                HostStarts.emplace_back(exe, parameter);
                MarkerAtStart.push_back(Marker());
            },
            [this] { return HostWindow; }, [this] { return Marker(); });
        FolderTesting::SetHandles64BitLibraries([handles64Bit] { return handles64Bit; });
    }
};

// Takes the WM_CLOSE messages posted to a window of this thread.
int TakeCloses(HWND window)
{
    // The messages are removed but not dispatched, so the window is not closed and the count for
    // the next case starts at zero. This works only on the thread that created the window.
    int closes = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        ++closes;
    return closes;
}

} // namespace

TEST_F(FolderSetUp, TheHookGetsTheMiddleClickFlagAndTheHostStartsAndStopsOnlyWhereThe64BitLibrariesAreOurs)
{
    struct Case
    {
        const char *what;
        bool middleClick;
        bool handles64Bit;
        // "On" is -1 and not 1, and the comparison below is exact.
        BOOL flag;
    } cases[] = {
        {"middle click, a 32-bit program on 64-bit Windows", true, true, -1},
        {"no middle click, a 32-bit program on 64-bit Windows", false, true, 0},
        {"middle click, the 64-bit build", true, false, -1},
        {"no middle click, the 64-bit build", false, false, 0},
    };
    // Text is enough, because the faked exports take the place of loading the library; just the
    // file's presence counts.
    WriteBytes(dir.File(L"Folder.dll"), "the hook library");
    const HWND host = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    SetFolderCommonBuild(&FolderProgramFolderCommon());
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FolderTesting::ResetFolderCommon();
        FakeHooks fake;
        fake.HostWindow = host;
        fake.Install(c.handles64Bit);
        // Set before InitFolderCommon, which reads it when it sets the hook.
        FolderSettings.ShowMenuOnMiddleClick = c.middleClick;
        InitFolderCommon();
        const HWND hookWindow = FolderHookWindow();
        ASSERT_EQ(fake.SetHooks.size(), 1u);
        EXPECT_EQ(fake.SetHooks[0], std::make_pair(hookWindow, c.flag));
        // The mutex is there with the middle click off as well: it marks that the hook is set, not
        // which option was chosen.
        EXPECT_TRUE(MutexExists(L"QuorvelleFolderMiddleClick"));
        if (c.handles64Bit)
        {
            ASSERT_EQ(fake.HostStarts.size(), 1u);
            EXPECT_EQ(fake.HostStarts[0].first, dir.File(L"QuorvelleFolder64.exe"));
            // The host gets the window handle in decimal, a space and the flag. A handle of 0x1A2B
            // with the middle click on gives "6699 -1".
            EXPECT_EQ(fake.HostStarts[0].second,
                      std::to_wstring(reinterpret_cast<uintptr_t>(hookWindow)) + (c.middleClick ? L" -1" : L" 0"));
        }
        else
            EXPECT_TRUE(fake.HostStarts.empty());

        DoneFolderCommon();
        EXPECT_EQ(fake.RemoveHooks, 1);
        // The fake reports a host window in all four cases. Where this build does not handle the
        // 64-bit libraries, the window must be left alone all the same.
        EXPECT_EQ(TakeCloses(host), c.handles64Bit ? 1 : 0);
        EXPECT_FALSE(MutexExists(L"QuorvelleFolderMiddleClick"));
    }
    DestroyWindow(host);
}

TEST_F(FolderSetUp, ReinstallingTheHookWaitsUpToTwoSecondsForTheOldHostToEnd)
{
    struct Case
    {
        const char *what;
        bool hostRuns;
        // The allowed times leave room for the coarse system clock and a busy machine: 300 ms may
        // measure as 250, and the two-second limit as 1950.
        ULONGLONG markerMs; // how long the old host's marker stays after the reinstall begins
        ULONGLONG atLeastMs;
        ULONGLONG atMostMs;
        bool markerAtStart;
    } cases[] = {
        {"the marker goes after 300 ms", true, 300, 250, 1500, false},
        {"a marker that stays: started anyway after 2 s", true, 60000, 1950, 3500, true},
        {"no host ran: no wait", false, 60000, 0, 250, true},
    };
    WriteBytes(dir.File(L"Folder.dll"), "the hook library");
    const HWND host = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    SetFolderCommonBuild(&FolderProgramFolderCommon());
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FolderTesting::ResetFolderCommon();
        FakeHooks fake;
        fake.HostWindow = c.hostRuns ? host : nullptr;
        fake.Install(true);
        FolderSettings.ShowMenuOnMiddleClick = true;
        InitFolderCommon();
        ASSERT_EQ(fake.HostStarts.size(), 1u);

        // The option "Show on middle click" switched off.
        FolderSettings.ShowMenuOnMiddleClick = false;
        const ULONGLONG begin = GetTickCount64();
        // Swapped in after the first set-up, which therefore started its host without waiting. In
        // the last case the marker also stays, but with no host window there is nothing to wait
        // for.
        fake.Marker = [&] { return GetTickCount64() - begin < c.markerMs; };
        ReinstallFolderHook(true, false);
        const ULONGLONG took = GetTickCount64() - begin;
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LE(took, c.atMostMs);
        // The first start belongs to InitFolderCommon and the second to the reinstall, so index 1
        // below is the reinstall's.
        ASSERT_EQ(fake.HostStarts.size(), 2u);
        EXPECT_EQ(fake.MarkerAtStart[1], c.markerAtStart);
        ASSERT_EQ(fake.SetHooks.size(), 2u);
        EXPECT_EQ(fake.SetHooks[1].second, 0);
        EXPECT_EQ(fake.RemoveHooks, 1);
        EXPECT_EQ(TakeCloses(host), c.hostRuns ? 1 : 0);
        // Takes the long-lived marker away, so nothing at the end can wait on it.
        fake.Marker = [] { return false; };
        DoneFolderCommon();
        // Clears the close request of this last step; it would otherwise be counted in the next
        // case.
        TakeCloses(host);
    }
    EXPECT_TRUE(log.Contains(L"Old 64-bit host still runs"));
    DestroyWindow(host);
}

TEST(HookLibrary, ExportsExactlyItsTwoFunctionsAndSharesItsData)
{
    HMODULE library = LoadLibraryW(BuiltFile(L"Folder.dll").c_str());
    ASSERT_NE(library, nullptr);
    // A module handle is the address at which the library is mapped. Adding the relative addresses
    // from its headers to it reaches the headers, the export table and the names.
    auto *base = reinterpret_cast<const BYTE *>(library);
    auto *nt =
        reinterpret_cast<const IMAGE_NT_HEADERS *>(base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const auto &dirEntry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + dirEntry.VirtualAddress);
    std::vector<std::string> names;
    auto *nameRvas = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char *>(base + nameRvas[i]));
    // The name table of a library is sorted, so this order holds however the functions are
    // arranged in its source.
    EXPECT_EQ(names, (std::vector<std::string>{"RemoveHook", "SetHook"}));

    // The notify window reaches the hooked processes only through a section they all share.
    bool shared = false;
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i)
        shared = shared || (section[i].Characteristics & IMAGE_SCN_MEM_SHARED) != 0;
    EXPECT_TRUE(shared);

    using SetHookFn = void(WINAPI *)(HWND, BOOL);
    using RemoveHookFn = void(WINAPI *)();
    auto setHook = reinterpret_cast<SetHookFn>(reinterpret_cast<void *>(GetProcAddress(library, "SetHook")));
    auto removeHook = reinterpret_cast<RemoveHookFn>(reinterpret_cast<void *>(GetProcAddress(library, "RemoveHook")));
    ASSERT_TRUE(setHook && removeHook);
    // Sets a real hook for a moment. It has to be removed before FreeLibrary, or Windows would
    // keep calling code that is no longer mapped.
    setHook(GetDesktopWindow(), -1);
    removeHook();
    FreeLibrary(library);
}
