/*
 * Checks how per-folder settings and named filters are loaded, changed and saved, by writing ini
 * files byte for byte into a temporary folder and comparing what the settings functions read or
 * write. The collections are global and load on first use, so a test puts its files in place
 * before the first Get or GetFilters, and Restart drops the collections to make the next call read
 * the disk again. A folder entry refers to its filter by index, which is why losing or deleting a
 * filter also changes individual.ini. The fixture replaces global defaults, the date and the
 * special folders and puts them back afterwards, so these tests cannot share a process with others
 * running at the same moment.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <string>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;
using namespace std::string_literals;

namespace
{

// The UTF-8 byte order mark. Saved files are compared as raw bytes, so it belongs to the expected
// text.
const std::string kBom = "\xEF\xBB\xBF";
// Stands at the end of a complete file, so a comparison with Ini() also shows that the save got as
// far as its last section.
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
// An OLE date: whole days since 30 December 1899, with the time of day as the fraction. A whole
// number is midnight.
constexpr double kToday = 46370; // 14 December 2026
// SetUp makes this the default, so an entry that sorts by it has nothing to store and its
// SortColumn line is missing from the saved file.
const std::wstring kSort = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4DRCTN=1";
const std::string kSortUtf8 = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4DRCTN=1";

// The body brings its own blank line behind the last section. Ini("") is a valid file without
// entries, which differs from a missing file: no seed entry is made for it.
std::string Ini(const std::string &body)
{
    return kBom + body + kClosing;
}

std::string Utf8(const std::wstring &s)
{
    return Rtl::ToUtf8(s);
}

class IndividualSettings : public testing::Test
{
  protected:
    // The configuration folder is redirected before the collections are reset and used, so that
    // loads and saves stay inside the temporary folder.
    void SetUp() override
    {
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = dir.Path();
        ZivuvuruCommonTesting::ResetSettings();
        // Differs from the 4000 of the seed entry and from the 2000 the tests store, so the value
        // read back tells where it came from.
        DefaultViewStyle = 3000;
        DefaultSortColumn = kSort;
        DefaultShowHiddenFiles = true;
        // Decides how SetDefaultViewStyle scales its argument. One test changes it, and setting it
        // here keeps that change from reaching the next.
        IsVistaOrLater = true;
        IndividualSettingsTesting::Reset();
        IndividualSettingsTesting::SetToday(kToday);
        logCapture.Start();
        // The Recycle Bin and the recorder drive as the lookup sees them, fixed for the test.
        SpecialFolderMap &map = GetSpecialFolderMap();
        // Collected first if need be, so that the values saved below are the real ones and
        // TearDown does not put back empty strings.
        if (!map.Built())
            map.Collect(false, false);
        savedRecycleBin = map.recycleBinPath;
        savedRecorder = map.recorderDrive;
        map.recycleBinPath = L"c:\\$recycle.bin";
        map.recorderDrive = SpecialFolderMap::NoRecorderDrive;
    }
    // Puts the globals back. A day of 0 switches the fixed date off again, and the configuration
    // folder returns last, after the resets.
    void TearDown() override
    {
        GetSpecialFolderMap().recycleBinPath = savedRecycleBin;
        GetSpecialFolderMap().recorderDrive = savedRecorder;
        IndividualSettingsTesting::Reset();
        IndividualSettingsTesting::SetToday(0);
        logCapture.Stop();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder;
    }

    // Loads the collection on its first call and returns a separate object: changes to it reach
    // the collection only through AddOrUpdateIndividualSettings. The empty default view is enough
    // for ordinary paths.
    TIndividualSettings Get(const std::wstring &path, const Shl::ShellItem &view = {})
    {
        TIndividualSettings s;
        GetIndividualSettings(path, view, s);
        return s;
    }
    // Both collections as the next start finds them.
    void Restart()
    {
        IndividualSettingsTesting::Reset();
    }
    std::wstring MainLog()
    {
        return logCapture.Raw();
    }

    // Must stay above the file names, because members are initialized in order of declaration and
    // these names are built from dir.
    TempDir dir;
    TestSupport::LogCapture logCapture;
    std::wstring individual = dir.File(L"individual.ini");
    std::wstring filtersFile = dir.File(L"filters.ini");
    std::wstring savedFolder;
    std::wstring savedRecycleBin;
    std::wstring savedRecorder;
};

// One section exactly as the defaults are written, with its keys in file order, empty
// ExcludeFilter included. Since bytes are compared, a new or moved key has to be repeated here.
std::string DefaultFilterSection(int index, const std::string &name, const std::string &masks)
{
    return "[" + std::to_string(index) + "]\r\nName=" + name + "\r\nIncludeFilter=" + masks +
           "\r\nExcludeFilter=\r\nShowHiddenFiles=1\r\nIncludeSubFolder=0\r\n\r\n";
}

} // namespace

// Without a filters.ini, GetFilters itself creates the defaults and saves them at once, together
// with the highest index given out.
TEST_F(IndividualSettings, FirstStartWritesTheFourDefaultFilters)
{
    const TFilters &filters = GetFilters();

    EXPECT_EQ(ReadBytes(filtersFile),
              Ini("[Settings]\r\nMaxFilterIndex=4\r\n\r\n" +
                  DefaultFilterSection(1, "Video",
                                       "*.avi;*.mkv;*.mp4;*.mov;*.wmv;*.flv;*.divx;*.ts;*.mpeg;*.vob;*.3gp;*.webm;"
                                       "*.flv;*.mpg;*.mp4") +
                  DefaultFilterSection(2, "Audio",
                                       "*.mp3;*.wav;*.flac;*.ape;*.3gp;*.amr;*.m4a;*.m4p;*.ogg;*.oga;*.ra;*.rm;*.wv;"
                                       "*.wma") +
                  DefaultFilterSection(3, "Images",
                                       "*.jpg;*.jpeg;*.png;*.tiff;*.gif;*.bmp;*.webp;*.psd;*.svg;*.psp;*.tga;*.ai;"
                                       "*.cdr") +
                  DefaultFilterSection(4, "Documents",
                                       "*.doc;*.docx;*.txt;*.rtf;*.xls;*xlsx;*.odt;*.ods;*.pdf;*.djvu;*.mobi;*.epub;"
                                       "*.fb2;*.ppt;*.pptx")));
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters.at(4).Name, L"Documents");
    EXPECT_EQ(IndividualSettingsTesting::MaxFilterIndex(), 4);

    // The next start reads them back and writes nothing.
    Restart();
    // Taken after the restart but before GetFilters, so the comparison covers exactly the second
    // load. Saving over an existing file would also leave a .prev copy.
    const std::string before = ReadBytes(filtersFile);
    EXPECT_EQ(GetFilters().at(1).IncludeFilter.substr(0, 11), L"*.avi;*.mkv");
    EXPECT_FALSE(FileExists(filtersFile + L".prev"));
    EXPECT_EQ(ReadBytes(filtersFile), before);
}

// Without an individual.ini the collection starts with one entry for the empty path, view style
// 4000 and today's date, although the default style is 3000.
TEST_F(IndividualSettings, SeedOfAFirstStart)
{
    const TIndividualSettings seed = Get(L"");
    EXPECT_EQ(seed.ViewStyle, 4000);
    EXPECT_EQ(seed.LastInvalid, kToday);
    // The seed lives in memory until something else is saved.
    SaveIndividualSettings();
    EXPECT_FALSE(FileExists(individual));

    // The column is the default already, but the call still saves the collection, and the seed
    // goes along. Its sort column equals the default and is left out.
    SetDefaultSortColumn(kSort);
    EXPECT_EQ(ReadBytes(individual), Ini("[1]\r\nPath=\r\nViewStyle=4000\r\nLastInvalid=46370\r\n\r\n"));
}

// With the fixed day at 0 the seed takes the local date. The time fields are cleared because they
// would become a fraction, and the stored date has none.
TEST_F(IndividualSettings, SeedTakesTheSystemDate)
{
    IndividualSettingsTesting::SetToday(0);
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
    double date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&now, &date));
    EXPECT_EQ(Get(L"").LastInvalid, date);
}

// Follows one entry through all its keys, a save, a reload and a second save. Positions shift on
// the way, because the built-in command is never written but still takes up a place in the list.
TEST_F(IndividualSettings, EveryKeyWithABuiltInCommandsGap)
{
    WriteBytes(individual, Ini(""));
    TFilter filter;
    filter.Name = L"Logs";
    filter.IncludeFilter = L"*.log";
    // No filters.ini exists, so the four defaults are created first and the new filter becomes
    // number 5.
    ASSERT_EQ(AddOrUpdateFilter(filter, -1), 5);

    // The Recycle Bin's own command comes first, so the pinned one is at position 1.
    TIndividualSettings s = Get(L"C:\\$Recycle.Bin");
    ASSERT_EQ(s.Commands.size(), 1u);
    EXPECT_TRUE(s.Commands[0].IsSpecialCommand);
    EXPECT_EQ(s.Commands[0].Command, L"EmptyRecycleBin");
    s.Filter = 5;
    s.FilterOverwrited = true;
    s.ViewStyle = 6002;
    s.SortColumn = L"{F29F85E0-4FF9-1068-AB91-08002B27B3D9} 2DRCTN=0";
    s.Columns = L"3|{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10=200;";
    s.GroupBy = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4";
    // Half a day past midnight, to show that the fraction survives and is written with a point.
    s.LastInvalid = 46000.5;
    s.Commands.push_back({L"Viewer", L"c:\\tools\\viewer.exe", L"-x \"%1\"", true, false});
    AddOrUpdateIndividualSettings(L"C:\\$Recycle.Bin", s, {});
    // The stored entry already holds the built-in command: it is not added a second time.
    EXPECT_EQ(Get(L"c:\\$recycle.bin").Commands.size(), 2u);
    SaveIndividualSettings();

    // CommandCount is 2 but only position 1 has keys: position 0 is the built-in command, which
    // the count includes and the file leaves out. The path is stored in lower case, so later
    // lookups succeed in whatever case they are made.
    EXPECT_EQ(ReadBytes(individual),
              Ini("[1]\r\nPath=c:\\$recycle.bin\r\nFilter=5\r\nFilterOver=1\r\nViewStyle=6002\r\n"
                  "SortColumn={F29F85E0-4FF9-1068-AB91-08002B27B3D9} 2DRCTN=0\r\n"
                  "LastInvalid=46000.5\r\n"
                  "Columns=3|{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10=200;\r\n"
                  "GroupBy={B725F130-47EF-101A-A5F1-02608C9EEBAC} 4\r\n"
                  "CommandCount=2\r\nCommandCaption-1=Viewer\r\n"
                  "Command-1=c:\\tools\\viewer.exe\r\nCommandParameters-1=-x \"%1\"\r\n"
                  "CommandAsAdmin-1=1\r\n\r\n"));

    // Read back: the gap closes up, the built-in command is added again behind, and the pinned
    // program is kept although it is not there (asked only when run).
    Restart();
    const TIndividualSettings back = Get(L"c:\\$RECYCLE.BIN");
    ASSERT_EQ(back.Commands.size(), 2u);
    EXPECT_EQ(back.Commands[0].Command, L"c:\\tools\\viewer.exe");
    EXPECT_EQ(back.Commands[0].Parameters, L"-x \"%1\"");
    EXPECT_TRUE(back.Commands[0].AsAdmin);
    EXPECT_TRUE(back.Commands[1].IsSpecialCommand);
    // The entry stores just Filter=5; the masks are filled in from that filter when the settings
    // are fetched.
    EXPECT_EQ(back.IncludeFilter, L"*.log");
    EXPECT_EQ(back.LastInvalid, 46000.5);
    EXPECT_EQ(back.Columns, s.Columns);
    // Viewer now comes first and the built-in command second, so the second save writes position 0
    // and no key for position 1, still with a count of 2.
    AddOrUpdateIndividualSettings(L"c:\\$recycle.bin", back, {});
    SaveIndividualSettings();
    const std::string written = ReadBytes(individual);
    EXPECT_NE(written.find("CommandCount=2\r\nCommandCaption-0=Viewer\r\nCommand-0=c:\\tools\\viewer.exe\r\n"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("-1="), std::string::npos) << written;
}

// Runs damaged or unusual files through one lookup each. Bytes that are not UTF-8 lead to the
// seed, whereas a file of NULs counts as readable but without entries, so the default style
// applies. The value with a NUL inside needs the s suffix in its literal, or the text would end at
// that NUL.
TEST_F(IndividualSettings, BadFiles)
{
    const std::string entry = "[1]\r\nPath=C:\\Data\r\nViewStyle=2000\r\n\r\n";
    struct Case
    {
        const char *what;
        std::string individualBytes;
        std::string filtersBytes; // empty: the defaults
        const wchar_t *path;
        // Tells where the answer came from: 2000 is the stored entry, 3000 the default for a
        // folder without a style of its own, 4000 the seed.
        int viewStyle;
        // -1 and 2^31, which does not fit an int, give no commands. With 2^31-1 the single command
        // must be found even at position 2147483646, in reasonable time, so a load cannot simply
        // count up to the stated number.
        size_t commands;
        // "*" is what a folder without a usable filter gets.
        const wchar_t *include;
        const wchar_t *logged; // nullptr: nothing of this unit
    } cases[] = {
        {"no closing section, no copy: read as it is", kBom + entry, "", L"c:\\data", 2000, 0, L"*", nullptr},
        {"LF line ends", kBom + "[1]\nPath=C:\\Data\nViewStyle=2000\n\n" + kClosing, "", L"c:\\data", 2000, 0, L"*",
         nullptr},
        {"not UTF-8: the seed", kBom + "[1]\r\nPath=C:\\D\xE4ta\r\nViewStyle=2000\r\n\r\n" + kClosing, "", L"", 4000, 0,
         L"*", nullptr},
        {"NULs only", std::string(64, '\0'), "", L"", 3000, 0, L"*", nullptr},
        {"NUL inside a value", Ini("[2]\r\nPath=C:\\Da\0ta\r\nViewStyle=1000\r\n\r\n"s + entry), "", L"c:\\data", 2000,
         0, L"*", nullptr},
        {"duplicate path in another case: the first wins",
         Ini(entry + "[2]\r\nPath=c:\\DATA\r\nViewStyle=1000\r\n\r\n"), "", L"c:\\data", 2000, 0, L"*",
         L"LoadIndividualSettings MESS: Already exists PARAMS: c:\\data"},
        {"no Path", Ini("[1]\r\nViewStyle=2000\r\n\r\n"), "", L"", 3000, 0, L"*",
         L"LoadIndividualSettings MESS: Invalid entry PARAMS: 1"},
        {"CommandCount -1", Ini("[1]\r\nPath=c:\\data\r\nCommandCount=-1\r\nCommand-0=c:\\a.exe\r\n\r\n"), "",
         L"c:\\data", 3000, 0, L"*", nullptr},
        {"CommandCount 2^31", Ini("[1]\r\nPath=c:\\data\r\nCommandCount=2147483648\r\nCommand-0=c:\\a.exe\r\n\r\n"), "",
         L"c:\\data", 3000, 0, L"*", nullptr},
        {"CommandCount 2^31-1 with one command",
         Ini("[1]\r\nPath=c:\\data\r\nCommandCount=2147483647\r\nCommand-0=c:\\a.exe\r\n\r\n"), "", L"c:\\data", 3000,
         1, L"*", nullptr},
        {"CommandCount 2^31-1 with one command far out",
         Ini("[1]\r\nPath=c:\\data\r\nCommandCount=2147483647\r\nCommand-2147483646=c:\\a.exe\r\n\r\n"), "",
         L"c:\\data", 3000, 1, L"*", nullptr},
        {"empty filter: dropped, its folder falls back to all",
         Ini("[1]\r\nPath=c:\\data\r\nFilter=2\r\nViewStyle=2000\r\n\r\n"),
         Ini("[Settings]\r\nMaxFilterIndex=2\r\n\r\n[1]\r\nName=Text\r\nIncludeFilter=*.txt\r\n\r\n"
             "[2]\r\nName=Nothing\r\nIncludeFilter=\r\nExcludeFilter=\r\n\r\n"),
         L"c:\\data", 2000, 0, L"*", L"LoadFilters MESS: Empty filter PARAMS: Nothing"},
        {"a filter named twice (1 and 01): the first wins", Ini("[1]\r\nPath=c:\\data\r\nFilter=1\r\n\r\n"),
         Ini("[Settings]\r\nMaxFilterIndex=1\r\n\r\n[1]\r\nName=Text\r\nIncludeFilter=*.txt\r\n\r\n"
             "[01]\r\nName=Logs\r\nIncludeFilter=*.log\r\n\r\n"),
         L"c:\\data", 3000, 0, L"*.txt", L"LoadFilters MESS: Already exists PARAMS: 01"},
        {"null sort column means the default",
         Ini("[1]\r\nPath=c:\\data\r\nSortColumn={00000000-0000-0000-0000-000000000000} 0DRCTN=0\r\n"
             "ViewStyle=2000\r\n\r\n"),
         "", L"c:\\data", 2000, 0, L"*", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        // The .prev and .bad files go as well, since a copy left by an earlier case could be read
        // in place of the damaged file.
        for (const std::wstring &name : {individual, individual + L".prev", individual + L".bad", filtersFile})
            DeleteFileW(name.c_str());
        WriteBytes(individual, c.individualBytes);
        if (!c.filtersBytes.empty())
            WriteBytes(filtersFile, c.filtersBytes);
        // The log runs on across the cases; its length here marks where this case's messages
        // begin.
        const std::wstring logBefore = MainLog();

        const TIndividualSettings s = Get(c.path);
        EXPECT_EQ(s.ViewStyle, c.viewStyle);
        EXPECT_EQ(s.Commands.size(), c.commands);
        EXPECT_EQ(s.IncludeFilter, c.include);
        // No case stores a usable column of its own, so the default has to come out of each,
        // including the one whose column is null.
        EXPECT_EQ(s.SortColumn, kSort);
        const std::wstring logged = MainLog().substr(logBefore.size());
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::wstring::npos) << Rtl::ToUtf8(logged);
        else
            EXPECT_EQ(logged.find(L"LoadIndividualSettings"), std::wstring::npos) << Rtl::ToUtf8(logged);
    }
}

// An index that came back for another filter would attach that filter to folders still holding the
// old number, so numbers of deleted filters stay used up.
TEST_F(IndividualSettings, FilterIndexesAreNeverGivenOutTwice)
{
    // The stored highest index is behind the file's filters: a new one still goes above them.
    WriteBytes(filtersFile, Ini("[Settings]\r\nMaxFilterIndex=2\r\n\r\n[7]\r\nName=Text\r\nIncludeFilter=*.txt\r\n"
                                "ExcludeFilter=\r\nShowHiddenFiles=1\r\nIncludeSubFolder=1\r\n\r\n"));
    TFilter filter;
    filter.Name = L"Logs";
    filter.ExcludeFilter = L"*.log";
    // The file says 2 but contains filter 7, so the next index is one above the larger of the two:
    // 8.
    EXPECT_EQ(AddOrUpdateFilter(filter, -1), 8);
    DeleteFilter(8);
    // Number 8 is free again after the deletion, yet the new filter gets 9.
    EXPECT_EQ(AddOrUpdateFilter(filter, -1), 9);

    filter.Name = L"Text files";
    EXPECT_EQ(AddOrUpdateFilter(filter, 7), 7);
    // Only -1 asks for a new filter. An index that is not there, like 8, or another negative
    // number changes nothing and returns -1.
    EXPECT_EQ(AddOrUpdateFilter(filter, 8), -1);
    EXPECT_EQ(AddOrUpdateFilter(filter, -2), -1);
    DeleteFilter(8);

    Restart();
    const TFilters &filters = GetFilters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters.at(7).Name, L"Text files");
    EXPECT_EQ(filters.at(7).Index, 7);
    EXPECT_EQ(filters.at(9).ExcludeFilter, L"*.log");
    // The highest index is saved with the filters, so the numbering continues from 9 after a
    // restart too.
    EXPECT_EQ(IndividualSettingsTesting::MaxFilterIndex(), 9);
    const std::wstring log = MainLog();
    EXPECT_NE(log.find(L"AddOrUpdateFilter MESS: ID not found PARAMS: 8"), std::wstring::npos);
    EXPECT_NE(log.find(L"DeleteFilter MESS: ID not found PARAMS: 8"), std::wstring::npos);
}

TEST_F(IndividualSettings, DeletingAFilterClearsItFromTheFolders)
{
    // Creates the default filters, of which number 2 is the audio list that starts with *.mp3. The
    // folder entries are not loaded yet, so their file can still be written below.
    GetFilters();
    WriteBytes(individual, Ini("[1]\r\nPath=c:\\only\r\nFilter=2\r\n\r\n"
                               "[2]\r\nPath=c:\\more\r\nFilter=2\r\nViewStyle=2000\r\n\r\n"
                               "[3]\r\nPath=c:\\other\r\nFilter=3\r\n\r\n"));
    EXPECT_EQ(Get(L"c:\\more").IncludeFilter.substr(0, 5), L"*.mp3");

    DeleteFilter(2);

    // Deleting saves the folder entries too. "c:\only" had nothing but the filter and disappears;
    // "c:\more" keeps its view style, and the sections are numbered anew from 1.
    EXPECT_EQ(ReadBytes(individual), Ini("[1]\r\nPath=c:\\more\r\nViewStyle=2000\r\n\r\n"
                                         "[2]\r\nPath=c:\\other\r\nFilter=3\r\n\r\n"));
    EXPECT_TRUE(FileExists(dir.File(L"settings.ini")));
    EXPECT_EQ(Get(L"c:\\more").IncludeFilter, L"*");
    EXPECT_FALSE(GetFilters().contains(2));
}

TEST_F(IndividualSettings, EntriesOfLostFiltersAreDroppedThroughTheCrashSafeSave)
{
    const std::string old = Ini("[1]\r\nPath=c:\\lost\r\nFilter=9\r\n\r\n"
                                "[2]\r\nPath=c:\\kept\r\nFilter=9\r\nGroupBy=x\r\n\r\n");
    // Only the defaults 1 to 4 exist, so filter 9 is lost for both folders. The first has nothing
    // else to keep, the second still has its grouping.
    WriteBytes(individual, old);

    EXPECT_EQ(Get(L"c:\\kept").GroupBy, L"x");

    // No save was asked for: loading noticed the lost filters and wrote the cleaned file itself.
    // The earlier bytes remain as .prev, and the temporary file is gone.
    EXPECT_EQ(ReadBytes(individual), Ini("[1]\r\nPath=c:\\kept\r\nGroupBy=x\r\n\r\n"));
    EXPECT_EQ(ReadBytes(individual + L".prev"), old);
    EXPECT_FALSE(FileExists(individual + L".temp"));
}

// An unreadable filter file is not the same as a missing filter. If the load treated 9 as lost
// here, the folder entry would be dropped for good over a passing lock.
TEST_F(IndividualSettings, AFilterFileThatCannotBeReadLosesNoFolderEntry)
{
    const std::string filterBytes =
        Ini("[Settings]\r\nMaxFilterIndex=9\r\n\r\n[9]\r\nName=Logs\r\nIncludeFilter=*.log\r\n\r\n");
    const std::string old = Ini("[1]\r\nPath=c:\\logs\r\nFilter=9\r\n\r\n");
    WriteBytes(filtersFile, filterBytes);
    WriteBytes(individual, old);
    {
        // Another program holds filters.ini for longer than the load waits.
        HANDLE lock = CreateFileW(filtersFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        Get(L"c:\\logs");
        // A save in this state must keep Filter=9 although its masks are unknown, and the filter
        // file must not be replaced by the defaults.
        SaveIndividualSettings();
        // The handle was opened without sharing, so it has to be closed before the test can read
        // the file itself.
        CloseHandle(lock);
    }
    EXPECT_EQ(ReadBytes(individual), old);
    EXPECT_EQ(ReadBytes(filtersFile), filterBytes);

    Restart();
    EXPECT_EQ(Get(L"c:\\logs").IncludeFilter, L"*.log");
}

// Setting the style back to 3000 leaves the entry without content, so it drops out of the
// collection. The file stays as it is until the next save.
TEST_F(IndividualSettings, AnEntryBackToDefaultsLeavesTheFileAtTheNextSave)
{
    const std::string old = Ini("[1]\r\nPath=c:\\data\r\nViewStyle=2000\r\n\r\n");
    WriteBytes(individual, old);
    TIndividualSettings s = Get(L"C:\\Data");
    s.ViewStyle = DefaultViewStyle;
    AddOrUpdateIndividualSettings(L"C:\\DATA", s, {});
    EXPECT_EQ(ReadBytes(individual), old);

    // The now empty collection replaces the file; the old one stays as the copy.
    SaveIndividualSettings();
    EXPECT_EQ(ReadBytes(individual), Ini(""));
    EXPECT_EQ(ReadBytes(individual + L".prev"), old);
}

// InitIndividualSettings fills in defaults without loading anything. An update does not load the
// collection either: it logs the refusal and drops the values, as the empty GroupBy after the
// later load shows.
TEST_F(IndividualSettings, UpdateWithoutACollectionIsRefused)
{
    TIndividualSettings s;
    InitIndividualSettings(s);
    s.GroupBy = L"x";
    AddOrUpdateIndividualSettings(L"c:\\data", s, {});
    EXPECT_NE(MainLog().find(L"AddOrUpdateIndividualSettings MESS: not Assigned(IndividualSettings)"),
              std::wstring::npos);
    EXPECT_EQ(Get(L"c:\\data").GroupBy, L"");
}

// A path that starts with "::{" names a shell location, so the folder shown by the view serves as
// the key. Both ways to the same folder then share one entry.
TEST_F(IndividualSettings, AShellNamespacePathStandsForTheViewsFolder)
{
    WriteBytes(individual, Ini(""));
    TempDir folder;
    const Shl::ShellItem view = Shl::ShellItem::Parse(folder.Path());
    ASSERT_TRUE(view.Valid());
    TIndividualSettings s = Get(L"::{031E4825-7B94-4DC3-B131-E946B44C8DD5}\\Music", view);
    s.GroupBy = L"x";
    AddOrUpdateIndividualSettings(L"::{031E4825-7B94-4DC3-B131-E946B44C8DD5}\\Music", s, view);

    // The key has no trailing backslash, while the temporary folder's path ends in one. Upper case
    // in the lookup shows that case does not matter.
    std::wstring plain = folder.Path();
    plain.pop_back();
    EXPECT_EQ(Get(Rtl::UpperCase(plain)).GroupBy, L"x");
    // A real path is its own key, whatever the view shows.
    EXPECT_EQ(Get(L"c:\\elsewhere", view).GroupBy, L"");
}

TEST_F(IndividualSettings, PinningCommands)
{
    WriteBytes(individual, Ini(""));
    TempDir tools;
    const std::wstring viewer = tools.File(L"Viewer.EXE");
    // The program only has to exist, because pinning checks for the file: gone.exe is refused
    // below. Its content plays no part.
    WriteBytes(viewer, "MZ");

    // A program pinned without parameters is there once; with parameters it is another button.
    EXPECT_TRUE(AddIndividualCommand(L"C:\\Data", L"With file", viewer, L"\"%1\"", true));
    EXPECT_TRUE(AddIndividualCommand(L"c:\\data", L"", viewer, L"", false));
    // Refused as a duplicate: in another case it is still the same program, and neither of the two
    // has parameters. The different caption does not count.
    EXPECT_FALSE(AddIndividualCommand(L"c:\\data", L"Again", Rtl::UpperCase(viewer), L"", false));
    EXPECT_FALSE(AddIndividualCommand(L"c:\\data", L"", tools.File(L"gone.exe"), L"", false));

    TIndividualSettings s = Get(L"c:\\data");
    ASSERT_EQ(s.Commands.size(), 2u);
    EXPECT_EQ(s.Commands[0].Parameters, L"\"%1\"");
    EXPECT_TRUE(s.Commands[0].AsAdmin);
    // An empty caption is replaced by the file name without its extension, in the case it was
    // given; the command itself is stored in lower case.
    EXPECT_EQ(s.Commands[1].Caption, L"Viewer");
    EXPECT_EQ(s.Commands[1].Command, Rtl::LowerCase(viewer));
    EXPECT_TRUE(HasIndividualCommand(Rtl::LowerCase(viewer), s.Commands));

    // Two commands have positions 0 and 1, so 2 is out of range and is only logged, as is a folder
    // without an entry. The third call removes the button without parameters.
    RemoveIndividualCommand(L"c:\\data", 2);
    RemoveIndividualCommand(L"c:\\nowhere", 0);
    RemoveIndividualCommand(L"C:\\DATA", 1);
    Restart();
    // The list comes from disk after the restart without a call to SaveIndividualSettings, so
    // pinning and removing save on their own.
    s = Get(L"c:\\data");
    ASSERT_EQ(s.Commands.size(), 1u);
    EXPECT_EQ(s.Commands[0].Caption, L"With file");
    const std::wstring log = MainLog();
    EXPECT_NE(log.find(L"AddIndividualCommand MESS: File not exists"), std::wstring::npos);
    EXPECT_NE(log.find(L"RemoveIndividualCommand MESS: Index invalid"), std::wstring::npos);
    EXPECT_NE(log.find(L"RemoveIndividualCommand MESS: Not found 0 PARAMS: c:\\nowhere"), std::wstring::npos);
}

TEST_F(IndividualSettings, NewDefaultsApplyToEveryFolder)
{
    const std::wstring other = L"{F29F85E0-4FF9-1068-AB91-08002B27B3D9} 2DRCTN=0";
    WriteBytes(individual, Ini("[1]\r\nPath=c:\\view\r\nViewStyle=2000\r\n\r\n"
                               "[2]\r\nPath=c:\\sort\r\nSortColumn=" +
                               Utf8(other) + "\r\n\r\n[3]\r\nPath=c:\\both\r\nViewStyle=2000\r\nGroupBy=x\r\n\r\n"));
    Get(L"");

    // A new default column replaces the folders' own columns. The entry for "c:\sort" is then
    // empty and goes, and the rest are written in order of their paths, "c:\both" before
    // "c:\view".
    SetDefaultSortColumn(other);
    EXPECT_EQ(DefaultSortColumn, other);
    // Every folder now sorts by the new default: "c:\sort" has nothing of its own left.
    EXPECT_EQ(ReadBytes(individual), Ini("[1]\r\nPath=c:\\both\r\nViewStyle=2000\r\nGroupBy=x\r\n\r\n"
                                         "[2]\r\nPath=c:\\view\r\nViewStyle=2000\r\n\r\n"));

    struct Case
    {
        bool vista;
        int given;
        // From Vista on a small style number is multiplied by 1000, so 4 becomes 4000 and -1
        // becomes -1000, while 4000 stays. On older systems 4 is kept.
        int stored;
    } cases[] = {{true, 4, 4000}, {true, 4000, 4000}, {true, -1, -1000}, {false, 4, 4}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.given);
        IsVistaOrLater = c.vista;
        SetDefaultViewStyle(c.given);
        EXPECT_EQ(DefaultViewStyle, c.stored);
    }
    // The folders' own view styles were cleared in the same way. "c:\view" had nothing else and is
    // gone; "c:\both" lives on through its grouping.
    EXPECT_EQ(ReadBytes(individual), Ini("[1]\r\nPath=c:\\both\r\nGroupBy=x\r\n\r\n"));
    // The settings file holds the value of the last case, stored without scaling.
    EXPECT_NE(ReadBytes(dir.File(L"settings.ini")).find("DefaultViewStyle=4\r\n"), std::string::npos);
}

// DeInitIndividualSettings writes the changed entry without a separate save and then releases the
// collection. Later updates are refused like those made before the first load.
TEST_F(IndividualSettings, ShutdownSavesAndFrees)
{
    WriteBytes(individual, Ini(""));
    TIndividualSettings s = Get(L"c:\\data");
    s.Columns = L"1|x=10;";
    AddOrUpdateIndividualSettings(L"c:\\data", s, {});

    DeInitIndividualSettings();

    EXPECT_EQ(ReadBytes(individual), Ini("[1]\r\nPath=c:\\data\r\nColumns=1|x=10;\r\n\r\n"));
    // Freed: an update now finds no collection.
    AddOrUpdateIndividualSettings(L"c:\\data", {}, {});
    EXPECT_NE(MainLog().find(L"not Assigned(IndividualSettings)"), std::wstring::npos);
}
