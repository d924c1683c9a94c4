/*
 * Writes workspace files into temporary folders and reads them back, singly and through the
 * workspace list, comparing bytes, snapshots and log lines. A snapshot goes through
 * WriteWorkspaceFile to the file and returns through ReadWorkspaceFile; GetWorkspaces instead
 * turns the files of the folder in ZivuvuruConfigurationFolder into items, which ReadWorkspace can
 * use to serve a snapshot. The folder, the default sizes, the clock and the list are shared by the
 * whole program, so the fixture sets them before a test and puts them back or clears them
 * afterwards. The list is kept once read: files must be in place before the first GetWorkspaces,
 * or WorkspaceListTesting::Reset has to come in between.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

// The UTF-8 byte order mark that stands at the start of a written file.
const std::string kBom = "\xEF\xBB\xBF";
// The last section of a complete file. A file without it counts as cut off, and the list then
// turns to its copies.
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

// Builds a time as a count of days, with the time of day as the fraction. If the conversion fails,
// v stays 0, the same value that stands for no time.
TDateTime Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s)
{
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    double v = 0;
    SystemTimeToVariantTime(&t, &v);
    return v;
}

// What the fixture's clock returns. kGolden spells out the same moment, so the two must be changed
// together.
const TDateTime kSaveTime = Time(2026, 12, 13, 21, 5, 9);

// A workspace file as the program writes it: [Settings] with the given lines, then the rest.
std::string File(const std::string &settings, const std::string &rest = "", const std::string &closing = kClosing)
{
    // The line break after the settings ends their last line, and rest has to bring its own line
    // ends and blank lines. With an empty closing the result looks like a file whose save was cut
    // off.
    return kBom + "[Settings]\r\n" + settings + "\r\n" + rest + closing;
}

// Runs each test on a folder of its own with known defaults, a fixed clock and a list that has not
// been read yet.
class WorkspaceFiles : public testing::Test
{
  protected:
    void SetUp() override
    {
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = dir.Path();
        ZivuvuruCommonTesting::ResetSettings();
        // These three widths and heights appear in no file written here, so a result of 222, 900
        // or 555 can only have come from the defaults.
        FavoritesWidth = 222;
        DefaultWidth = 900;
        DefaultHeight = 555;
        WorkspaceListTesting::Reset();
        WorkspaceFileTesting::SetNow([] { return kSaveTime; });
        logCapture.Start();
    }
    void TearDown() override
    {
        // Cleared first, since a test that stopped early may have left it set, and with it an
        // unread list stays unread.
        IsProgramTerminated = false;
        logCapture.Stop();
        WorkspaceFileTesting::SetNow(nullptr);
        // Takes out a test's own file check before the list is emptied, since such a check refers
        // to local variables of that test.
        WorkspaceListTesting::SetFileExists(nullptr);
        WorkspaceListTesting::Reset();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder;
    }

    std::wstring MainLog()
    {
        return logCapture.Raw();
    }
    bool Logged(const std::wstring &text)
    {
        return MainLog().find(text) != std::wstring::npos;
    }
    TWorkspaceSnapshot Read(const std::string &bytes)
    {
        // The same name is used on each call, so a later call replaces the earlier file. As it
        // lies outside the listed folder, the list never sees it.
        const std::wstring name = readDir.File(L"Workspace_050.ini");
        WriteBytes(name, bytes);
        TWorkspaceSnapshot s;
        // A failed read does not stop the test here; the caller gets the snapshot as far as it was
        // filled.
        EXPECT_TRUE(ReadWorkspaceFile(name, s));
        return s;
    }
    std::vector<std::wstring> ListedIDs()
    {
        std::vector<std::wstring> ids;
        // GetWorkspaces returns null for an unread list while the program is closing, so this must
        // not be called in that state.
        for (const auto &item : *GetWorkspaces())
            ids.push_back(item->ID);
        return ids;
    }

    TempDir dir;
    TempDir readDir; // files read alone, outside the listed folder
    TestSupport::LogCapture logCapture;
    std::wstring savedFolder;
};

// A workspace with every key: maximized with its restored bounds, tabs in two cells, the second
// cell active.
TWorkspaceSnapshot FullSnapshot()
{
    TWorkspaceSnapshot s;
    s.Name = L"Projects";
    s.WidthProportionTop = 40;
    s.WidthProportionBottom = 60;
    s.HeightProportion = 55;
    s.WidthFavorites = 180;
    s.HasBounds = true;
    s.Width = 1200;
    s.Height = 800;
    // A negative position is valid, as on a screen to the left of the main one or for a maximized
    // window, and has to survive the round trip.
    s.Left = -8;
    s.Top = 30;
    s.Maximized = true;
    s.IconIndex = 7;
    s.AutoLoad = true;
    s.SaveChanges = false;
    s.ShowLeftPane = true;
    s.ShowFavorites = false;
    s.ShowTree = true;
    s.ShowRecent = true;
    s.FavoritesHeight = 300;
    s.RecentHeight = 200;
    // The cells are numbered down the left column first: 0 is LeftTop, 1 LeftBottom, 2 RightTop
    // and 3 RightBottom.
    s.Cells[0].Tabs = {{L"C:\\", L"C:\\"}, {L"Docs", L"C:\\Users\\Docs"}};
    s.Cells[0].Width = 600;
    s.Cells[0].ActiveTab = 1;
    // The empty tab in the middle must keep its place. If it were dropped, ActiveTab 2 would point
    // past the end of the two that remain.
    s.Cells[2].Tabs = {{L"Music", L"D:\\Music"}, {L"", L""}, {L"share", L"\\\\server\\share"}};
    s.Cells[2].IsActive = true;
    s.Cells[2].Width = 590;
    s.Cells[2].ActiveTab = 2;
    return s;
}

// The exact bytes of FullSnapshot, so the order of keys and the line ends count too. Cells without
// tabs have no section, IsActive appears for the active cell only, and LastTimeOpen comes from the
// clock, not from the snapshot.
const std::string kGolden = "\xEF\xBB\xBF"
                            "[Settings]\r\n"
                            "Name=Projects\r\n"
                            "WidthProportionTop=40\r\n"
                            "WidthProportionBottom=60\r\n"
                            "HeightProportion=55\r\n"
                            "WidthFavorites=180\r\n"
                            "Width=1200\r\n"
                            "Height=800\r\n"
                            "Left=-8\r\n"
                            "Top=30\r\n"
                            "Maximized=1\r\n"
                            "IconIndex=7\r\n"
                            "AutoLoad=1\r\n"
                            "SaveChanges=0\r\n"
                            "LastTimeOpen=2026-12-13T21:05:09\r\n"
                            "ShowLeftPane=1\r\n"
                            "ShowFavorites=0\r\n"
                            "ShowTree=1\r\n"
                            "ShowRecent=1\r\n"
                            "FavoritesHeight=300\r\n"
                            "RecentHeight=200\r\n"
                            "\r\n"
                            "[LeftTop]\r\n"
                            "Count=2\r\n"
                            "Width=600\r\n"
                            "ActiveTab=1\r\n"
                            "\r\n"
                            "[LeftTop-0]\r\n"
                            "Caption=C:\\\r\n"
                            "Path=C:\\\r\n"
                            "\r\n"
                            "[LeftTop-1]\r\n"
                            "Caption=Docs\r\n"
                            "Path=C:\\Users\\Docs\r\n"
                            "\r\n"
                            "[RightTop]\r\n"
                            "IsActive=1\r\n"
                            "Count=3\r\n"
                            "Width=590\r\n"
                            "ActiveTab=2\r\n"
                            "\r\n"
                            "[RightTop-0]\r\n"
                            "Caption=Music\r\n"
                            "Path=D:\\Music\r\n"
                            "\r\n"
                            "[RightTop-1]\r\n"
                            "Caption=\r\n"
                            "Path=\r\n"
                            "\r\n"
                            "[RightTop-2]\r\n"
                            "Caption=share\r\n"
                            "Path=\\\\server\\share\r\n"
                            "\r\n"
                            "[IntegrityCheckingSignature]\r\n"
                            "Finish=Success\r\n"
                            "\r\n";

} // namespace

TEST_F(WorkspaceFiles, WritesTheGoldenFileAndReadsItBackEqual)
{
    const std::wstring name = WorkspaceFileName(L"001");
    EXPECT_EQ(name, dir.File(L"Workspace_001.ini"));
    ASSERT_TRUE(WriteWorkspaceFile(name, FullSnapshot()));
    EXPECT_EQ(ReadBytes(name), kGolden);
    // The new file is written under this name first and then moved into place, so nothing may be
    // left of it after a good save.
    EXPECT_FALSE(FileExists(name + L".temp"));

    TWorkspaceSnapshot read;
    ASSERT_TRUE(ReadWorkspaceFile(name, read));
    TWorkspaceSnapshot expected = FullSnapshot();
    // FullSnapshot leaves the time unset and the write stamps it, so the expected value takes it
    // from the fixed clock.
    expected.LastTimeOpen = kSaveTime;
    EXPECT_TRUE(read == expected);
    // Already covered by the comparison above, but a failure here prints the tabs that differ.
    EXPECT_EQ(read.Cells[2].Tabs, expected.Cells[2].Tabs);

    // A second save keeps the first as ".prev".
    ASSERT_TRUE(WriteWorkspaceFile(name, FullSnapshot()));
    EXPECT_EQ(ReadBytes(name + L".prev"), kGolden);
}

// Looks for neighbouring lines in the written bytes, which shows both that a key is left out and
// that nothing else took its place.
TEST_F(WorkspaceFiles, RestoredWindowWritesNoMaximizedKeyAndNoSizeWithoutOne)
{
    TWorkspaceSnapshot s = FullSnapshot();
    s.Maximized = false;
    const std::wstring name = WorkspaceFileName(L"001");
    ASSERT_TRUE(WriteWorkspaceFile(name, s));
    std::string bytes = ReadBytes(name);
    EXPECT_EQ(bytes.find("Maximized"), std::string::npos);
    // IconIndex follows Top directly: a restored window leaves the Maximized key out instead of
    // writing 0.
    EXPECT_NE(bytes.find("Top=30\r\nIconIndex=7\r\n"), std::string::npos);

    // A width of 0 drops Width, Height, Left and Top together, so IconIndex follows WidthFavorites
    // directly. A proportion of 0 drops only its own key: WidthProportionTop goes while the other
    // two stay.
    s.Width = 0;
    s.WidthProportionTop = 0;
    ASSERT_TRUE(WriteWorkspaceFile(name, s));
    bytes = ReadBytes(name);
    EXPECT_NE(bytes.find("WidthProportionBottom=60\r\nHeightProportion=55\r\nWidthFavorites=180\r\nIconIndex=7\r\n"),
              std::string::npos)
        << bytes;
    EXPECT_TRUE(Logged(L"SaveWorkspace MESS: Empty width/height"));
}

// Shows which values a file with nothing but a name receives, for a snapshot and for a list item.
// The two differ: without the key AutoLoad is off in the snapshot but on in the item.
TEST_F(WorkspaceFiles, OnlyNameGivesTheDefaults)
{
    FavoritesShowing = 0;
    const TWorkspaceSnapshot s = Read(File("Name=Bare"));
    TWorkspaceSnapshot expected;
    expected.Name = L"Bare";
    expected.WidthFavorites = 222;
    expected.Width = 900;
    expected.Height = 555;
    expected.ShowLeftPane = false;
    EXPECT_TRUE(s == expected);
    // Width and Height hold the defaults, yet the file gave no size. HasBounds is what tells a
    // stored size from a filled-in one.
    EXPECT_FALSE(s.HasBounds);
    EXPECT_FALSE(s.AutoLoad);
    EXPECT_FALSE(s.FavoritesHeight);
    for (const TWorkspaceCell &cell : s.Cells)
        EXPECT_TRUE(cell.Tabs.empty());

    // The list reader takes AutoLoad as set when the key is missing.
    WriteBytes(WorkspaceFileName(L"001"), File("Name=Bare"));
    ASSERT_EQ(GetWorkspaces()->size(), 1u);
    const TWorkspaceItem &item = *GetWorkspaces()->front();
    EXPECT_TRUE(item.AutoLoad);
    EXPECT_EQ(item.IconIndex, 1);
    EXPECT_EQ(item.LastTimeOpen, 0);

    // An empty name does not make the read fail, it is only logged. The list is stricter and skips
    // a file without a name.
    EXPECT_TRUE(Read(File("Name=")).Name.empty());
    EXPECT_TRUE(Logged(L"LoadWorkspace MESS: WorkspaceName empty"));

    // The left pane shows by default only with FavoritesShowing 2 (settings.ini: any non-zero).
    for (const auto &[showing, shown] :
         std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}, {3, false}})
    {
        // The setting is read at the time of the load, so one file gives different results from
        // row to row.
        FavoritesShowing = showing;
        EXPECT_EQ(Read(File("Name=Bare")).ShowLeftPane, shown) << showing;
        // A key in the file wins over the default, whatever FavoritesShowing says.
        EXPECT_TRUE(Read(File("Name=Bare\r\nShowLeftPane=1")).ShowLeftPane) << showing;
    }
}

// Count alone decides how many tabs there are: 2 gives two tabs with empty caption and path
// although no tab section follows. A missing Width becomes DefaultWidth, here 900.
TEST_F(WorkspaceFiles, CellWithOnlyCountHoldsEmptyTabs)
{
    const TWorkspaceSnapshot s = Read(File("Name=A", "[LeftBottom]\r\nCount=2\r\n\r\n"));
    const TWorkspaceCell &cell = s.Cells[1];
    EXPECT_EQ(cell.Tabs, (std::vector<TWorkspaceTab>{{}, {}}));
    EXPECT_EQ(cell.Width, 900);
    EXPECT_EQ(cell.ActiveTab, 0);
    EXPECT_FALSE(cell.IsActive);
    EXPECT_TRUE(s.Cells[0].Tabs.empty());
}

// Mixes Cyrillic, Chinese characters, a symbol and accented Greek, so a save through a single ANSI
// code page could not keep them all.
TEST_F(WorkspaceFiles, NonLatinTextRoundTrips)
{
    TWorkspaceSnapshot s = FullSnapshot();
    s.Name = L"\x041F\x0440\x043E\x0435\x043A\x0442\x044B \x6771\x4EAC \x2713";
    s.Cells[0].Tabs[1] = {L"\x0391\x03C1\x03C7\x03B5\x03AF\x03B1", L"C:\\\x0391\x03C1\x03C7\x03B5\x03AF\x03B1"};
    const std::wstring name = WorkspaceFileName(L"002");
    ASSERT_TRUE(WriteWorkspaceFile(name, s));
    // Looks at the raw bytes, since a wrong encoding used for both writing and reading would still
    // give an equal snapshot.
    EXPECT_NE(ReadBytes(name).find("Name=" + Rtl::ToUtf8(s.Name) + "\r\n"), std::string::npos);

    TWorkspaceSnapshot read;
    ASSERT_TRUE(ReadWorkspaceFile(name, read));
    s.LastTimeOpen = kSaveTime;
    EXPECT_TRUE(read == s);
    // The list reads the files for itself, so the name has to come through there unharmed as well.
    ASSERT_NE(FindWorkspaceItem(L"002"), nullptr);
    EXPECT_EQ(FindWorkspaceItem(L"002")->Name, s.Name);
}

// Feeds one bad or borderline value per row and checks both the value used instead and the log
// line about it. The borderline rows fix where each range ends.
TEST_F(WorkspaceFiles, HostileValuesAreClampedAndLogged)
{
    struct Case
    {
        std::string settings;
        std::string rest;
        std::function<bool(const TWorkspaceSnapshot &)> check;
        // Text that the log has to contain. In a row without it, the read may not log any
        // LoadWorkspace line at all.
        const wchar_t *log; // null: nothing replaced
    };
    // Has no blank line at its end, so the Count and ActiveTab that a row appends still belong to
    // the LeftTop section.
    const std::string cell = "[LeftTop]\r\nWidth=700\r\n";
    // IconIndex runs from 1 to 26, so 27 becomes 1 and 26 stays. Proportions run below 100: 99
    // stays and 100 becomes 50. Count is held between 0 and 1000. ActiveTab must be below Count,
    // so with two tabs 1 stays and 2 becomes 0. One bad size rejects the whole bounds: with
    // Width=0 the good Height=500 and Left=5 are dropped as well. Text that is no number, as in
    // IconIndex=abc, gives the default without a log line.
    const std::vector<Case> cases = {
        {"IconIndex=0", "", [](auto &s) { return s.IconIndex == 1; }, L"IconIndex=0 -> 1"},
        {"IconIndex=27", "", [](auto &s) { return s.IconIndex == 1; }, L"IconIndex=27 -> 1"},
        {"IconIndex=26", "", [](auto &s) { return s.IconIndex == 26; }, nullptr},
        {"WidthProportionTop=0", "", [](auto &s) { return s.WidthProportionTop == 50; }, L"WidthProportionTop=0"},
        {"WidthProportionBottom=100", "", [](auto &s) { return s.WidthProportionBottom == 50; },
         L"WidthProportionBottom=100"},
        {"HeightProportion=-5", "", [](auto &s) { return s.HeightProportion == 50; }, L"HeightProportion=-5"},
        {"HeightProportion=99", "", [](auto &s) { return s.HeightProportion == 99; }, nullptr},
        {"", cell + "Count=-3\r\n\r\n", [](auto &s) { return s.Cells[0].Tabs.empty(); }, L"Count=-3 -> 0"},
        {"", cell + "Count=5000\r\n\r\n", [](auto &s) { return s.Cells[0].Tabs.size() == 1000; },
         L"Count=5000 -> 1000"},
        {"", cell + "Count=2\r\nActiveTab=2\r\n\r\n", [](auto &s) { return s.Cells[0].ActiveTab == 0; },
         L"ActiveTab=2 -> 0"},
        {"", cell + "Count=2\r\nActiveTab=-1\r\n\r\n", [](auto &s) { return s.Cells[0].ActiveTab == 0; },
         L"ActiveTab=-1 -> 0"},
        {"", cell + "Count=2\r\nActiveTab=1\r\n\r\n", [](auto &s) { return s.Cells[0].ActiveTab == 1; }, nullptr},
        {"", "[LeftTop]\r\nCount=1\r\nWidth=-10\r\n\r\n", [](auto &s) { return s.Cells[0].Width == 900; },
         L"Width=-10"},
        {"Width=0\r\nHeight=500\r\nLeft=5\r\nTop=5", "",
         [](auto &s) { return !s.HasBounds && s.Width == 900 && s.Height == 555 && s.Left == 0; }, L"Width=0"},
        {"Width=800\r\nHeight=100000", "", [](auto &s) { return !s.HasBounds && s.Height == 555; }, L"Height=100000"},
        {"Width=800\r\nHeight=-1", "", [](auto &s) { return !s.HasBounds; }, L"Height=-1"},
        {"Width=800\r\nHeight=600\r\nLeft=-1920\r\nTop=-20", "",
         [](auto &s) { return s.HasBounds && s.Width == 800 && s.Left == -1920 && s.Top == -20; }, nullptr},
        {"WidthFavorites=0", "", [](auto &s) { return s.WidthFavorites == 222; }, L"WidthFavorites=0"},
        {"FavoritesHeight=0\r\nRecentHeight=40000", "", [](auto &s) { return !s.FavoritesHeight && !s.RecentHeight; },
         L"RecentHeight=40000"},
        {"IconIndex=abc", "", [](auto &s) { return s.IconIndex == 1; }, nullptr},
    };
    for (const Case &c : cases)
    {
        // Names the row in the message of a failed check, as the checks themselves show neither
        // input.
        SCOPED_TRACE(c.settings + " | " + c.rest);
        logCapture.Start();
        // The log file is deleted for each row, so a line found below cannot come from an earlier
        // one.
        DeleteFileW(logCapture.File().c_str());
        const TWorkspaceSnapshot s = Read(File("Name=H\r\n" + c.settings, c.rest));
        EXPECT_TRUE(c.check(s));
        const std::wstring log = MainLog();
        if (c.log)
            EXPECT_NE(log.find(c.log), std::wstring::npos) << testing::PrintToString(log);
        else
            EXPECT_EQ(log.find(L"LoadWorkspace"), std::wstring::npos) << testing::PrintToString(log);
    }
}

TEST_F(WorkspaceFiles, LastTimeOpenReadsIsoLocaleTextOrNothing)
{
    SYSTEMTIME t{};
    t.wYear = 2025;
    t.wMonth = 3;
    t.wDay = 4;
    t.wHour = 17;
    t.wMinute = 6;
    t.wSecond = 7;
    // Made with the machine's own date format, so this row holds under any regional setting.
    const std::wstring localeText = Rtl::DateTimeToStr(t);
    struct Case
    {
        std::wstring text;
        TDateTime expected;
        bool logged;
    };
    // Two spellings are understood, the fixed one and the machine's own. The month 13 with a
    // letter after it, plain words and an empty value give 0 and a log line.
    const std::vector<Case> cases = {
        {L"2026-12-13T21:05:09", kSaveTime, false},
        {L"2024-02-29T00:00:00", Time(2024, 2, 29, 0, 0, 0), false},
        {localeText, Time(2025, 3, 4, 17, 6, 7), false},
        {L"yesterday", 0, true},
        {L"2026-13-01T00:00:00x", 0, true},
        {L"", 0, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.text));
        logCapture.Start();
        // Starts each row with an empty log, as the check for "Wrong LastTimeOpen" would otherwise
        // find the line of an earlier row.
        DeleteFileW(logCapture.File().c_str());
        const TWorkspaceSnapshot s = Read(File("Name=T\r\nLastTimeOpen=" + Rtl::ToUtf8(c.text)));
        // Times are floating-point day counts, so the comparison allows the tiny rounding error of
        // a conversion.
        EXPECT_DOUBLE_EQ(s.LastTimeOpen, c.expected);
        EXPECT_EQ(MainLog().find(L"Wrong LastTimeOpen") != std::wstring::npos, c.logged);
    }
    // Absent is simply none.
    EXPECT_EQ(Read(File("Name=T")).LastTimeOpen, 0);
    // Single digits are padded with zeros, so the text always has the form that the first row
    // above reads back.
    EXPECT_EQ(WorkspaceTimeToText(Time(2026, 1, 2, 3, 4, 5)), L"2026-01-02T03:04:05");
}

// Fills a folder per row and compares the IDs and names that the list takes from it. This covers
// the order, the files it skips and the recovery from the copies that a save leaves behind.
TEST_F(WorkspaceFiles, ListTakesValidFilesSortedByID)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<std::wstring, std::string>> files;
        std::vector<std::wstring> ids;
        std::vector<std::wstring> names;
    };
    // A complete ".ini" wins. If it is broken or gone, a complete ".temp" is preferred to ".prev",
    // as it is the newer save, and a cut-off ".temp" gives way to ".prev". With no complete file
    // among them the workspace is not listed, as 004 in the third row shows.
    const std::vector<Case> cases = {
        {"sorted, temporary after",
         {{L"Workspace_TMP4711.ini", File("Name=T")},
          {L"Workspace_001.ini", File("Name=One")},
          {L"Workspace_010.ini", File("Name=Ten")},
          {L"Workspace_002.ini", File("Name=Two")}},
         {L"001", L"002", L"010", L"TMP4711"},
         {L"One", L"Two", L"Ten", L"T"}},
        {"no name skipped",
         {{L"Workspace_001.ini", File("Name=One")}, {L"Workspace_002.ini", File("IconIndex=3")}},
         {L"001"},
         {L"One"}},
        {"no closing section: the copy or nothing",
         {{L"Workspace_003.ini", File("Name=Broken", "", "")},
          {L"Workspace_003.ini.prev", File("Name=Kept")},
          {L"Workspace_004.ini", File("Name=Lost", "", "")}},
         {L"003"},
         {L"Kept"}},
        // A save stopped between moving the file aside and moving the new one in.
        {"only the copies of a save: the complete new one",
         {{L"Workspace_001.ini.prev", File("Name=Old")}, {L"Workspace_001.ini.temp", File("Name=New")}},
         {L"001"},
         {L"New"}},
        {"only the copies of a save: an incomplete new one gives the old",
         {{L"Workspace_002.ini.prev", File("Name=Old")}, {L"Workspace_002.ini.temp", File("Name=Cut", "", "")}},
         {L"002"},
         {L"Old"}},
        {"a copy beside its file is no second workspace",
         {{L"Workspace_005.ini", File("Name=Five")},
          {L"Workspace_005.ini.prev", File("Name=Old")},
          {L"Workspace_006.ini.temp", File("Name=Six")}},
         {L"005", L"006"},
         {L"Five", L"Six"}},
        {"names that are no ID",
         {{L"Workspace_100.ini", File("Name=Hundred")},
          {L"Workspace_1000.ini", File("Name=Thousand")},
          {L"Workspace_001 - Copy.ini", File("Name=Copy")},
          {L"Workspace_12.ini", File("Name=Short")},
          {L"Workspace_abc.ini", File("Name=Letters")},
          {L"Workspace_.ini", File("Name=Empty")}},
         {L"100"},
         {L"Hundred"}},
        // One look at the folder sees every "Workspace_" file: only the files and copies count, in
        // any case, and the rest is neither read nor complained about.
        {"other files beside them",
         {{L"workspace_003.INI", File("Name=Three")},
          {L"WORKSPACE_004.INI.PREV", File("Name=Four")},
          {L"Workspace_003.ini.bad", File("Name=Bad")},
          {L"Workspace_005.ini.prev.bad", File("Name=Bad")},
          {L"Workspace_006.initial", File("Name=Six")},
          {L"Workspace_007.ini.tmp", File("Name=Seven")},
          {L"Workspace_008", File("Name=Eight")}},
         {L"003", L"004"},
         {L"Three", L"Four"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        ZivuvuruConfigurationFolder = folder.Path();
        // The list is still the one of the last folder until it is reset, so this has to come
        // before the first GetWorkspaces of the row.
        WorkspaceListTesting::Reset();
        for (const auto &[name, bytes] : c.files)
            WriteBytes(folder.File(name), bytes);
        // The first call reads the folder and does any recovery; the loops below look at its
        // results.
        EXPECT_EQ(ListedIDs(), c.ids);
        std::vector<std::wstring> names;
        for (const auto &item : *GetWorkspaces())
            names.push_back(item->Name);
        EXPECT_EQ(names, c.names);
        // Recovered under its own name, it is read from there from now on.
        for (const std::wstring &id : c.ids)
            EXPECT_TRUE(FileExists(folder.File(L"Workspace_" + id + L".ini"))) << Rtl::ToUtf8(id);
        // Drops the list while its folder still exists, since folder is removed at the end of this
        // pass.
        WorkspaceListTesting::Reset();
    }
    // The log is not restarted between the rows here, so these lines may come from any one of
    // them.
    EXPECT_TRUE(Logged(L"GetWorkspaces PARAMS: Recovering workspace from Workspace_001.ini."));
    EXPECT_TRUE(Logged(L"GetWorkspaces MESS: Name empty"));
    EXPECT_TRUE(Logged(L"GetWorkspaces MESS: Wrong WorkspaceID PARAMS: Workspace_1000.ini"));
    EXPECT_TRUE(Logged(L"GetWorkspaces MESS: Wrong WorkspaceID PARAMS: Workspace_001 - Copy.ini"));
    EXPECT_TRUE(Logged(L"GetWorkspaces MESS: WorkspaceID is empty"));
    // The files with other endings in the last row must be passed over silently, not reported as
    // wrongly named.
    EXPECT_FALSE(Logged(L"Wrong file name"));
}

// An ID is either exactly three digits or a text that contains "TMP", so "x_TMP" passes while "01"
// and "1000" do not. The case of the prefix and the extension does not matter. Anything else gives
// an empty string, including the name of a ".prev" copy.
TEST_F(WorkspaceFiles, WorkspaceIDsFromFileNames)
{
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"Workspace_001.ini", L"001"}, {L"workspace_999.INI", L"999"},     {L"Workspace_TMP123.ini", L"TMP123"},
        {L"Workspace_1000.ini", L""},   {L"Workspace_001 - Copy.ini", L""}, {L"Workspace_01.ini", L""},
        {L"Workspace_.ini", L""},       {L"Workspace_001.ini.prev", L""},   {L"Workspace_x_TMP.ini", L"x_TMP"},
        {L"Other_001.ini", L""},
    };
    for (const auto &[fileName, id] : cases)
        EXPECT_EQ(WorkspaceIDFromFileName(fileName), id) << Rtl::ToUtf8(fileName);
}

// IDs are compared with their case: "tmp77" does not find TMP77, although file names are matched
// without regard to case.
TEST_F(WorkspaceFiles, FindAndTemporaryIDs)
{
    WriteBytes(WorkspaceFileName(L"001"), File("Name=One"));
    WriteBytes(WorkspaceFileName(L"TMP77"), File("Name=Temp"));
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    EXPECT_EQ(FindWorkspaceItem(L"001")->Name, L"One");
    EXPECT_EQ(FindWorkspaceItem(L"tmp77"), nullptr);
    EXPECT_EQ(FindWorkspaceItem(L"01"), nullptr);
    EXPECT_TRUE(Logged(L"GetWorkspaces PARAMS: Temporary workspace TMP77"));

    EXPECT_TRUE(IsTemporaryWorkspace(L"TMP77"));
    // "TMP" may stand anywhere in the ID, but only in capitals.
    EXPECT_TRUE(IsTemporaryWorkspace(L"xTMPx"));
    EXPECT_FALSE(IsTemporaryWorkspace(L"001"));
    EXPECT_FALSE(IsTemporaryWorkspace(L"tmp1"));
    // Shorter than the three letters looked for, so it cannot be temporary; it is also reported in
    // the log, where "tmp1" is an ordinary no.
    EXPECT_FALSE(IsTemporaryWorkspace(L"TM"));
    EXPECT_TRUE(Logged(L"IsTemporaryWorkspace MESS: Empty PARAMS: TM"));
}

// Goes from the simple gaps to the two things besides a file that hold an ID, a copy left by a
// save and an unsaved list item, and ends with no ID being free.
TEST_F(WorkspaceFiles, FreeIDIsTheFirstWithoutFile)
{
    struct Case
    {
        std::vector<int> taken;
        std::wstring free;
    };
    std::vector<int> oneToNine;
    for (int i = 1; i <= 9; ++i)
        oneToNine.push_back(i);
    // The lowest gap is taken, not the number after the highest: with 1, 2 and 4 in use the answer
    // is 003, and with 2 and 3 it is 001. After 1 to 9 comes 010, still three digits.
    const std::vector<Case> cases = {{{}, L"001"}, {{1, 2, 4}, L"003"}, {oneToNine, L"010"}, {{2, 3}, L"001"}};
    for (const Case &c : cases)
    {
        TempDir folder;
        ZivuvuruConfigurationFolder = folder.Path();
        for (int n : c.taken)
            WriteBytes(WorkspaceFileName(Rtl::Format(L"%.3d", {n})), File("Name=X"));
        EXPECT_EQ(GetFreeWorkspaceID(), c.free);
    }
    // The copies of an interrupted save still hold their workspace's ID.
    for (const wchar_t *copy : {L".temp", L".prev"})
    {
        TempDir folder;
        ZivuvuruConfigurationFolder = folder.Path();
        WriteBytes(WorkspaceFileName(L"001") + copy, File("Name=X"));
        EXPECT_EQ(GetFreeWorkspaceID(), L"002") << Rtl::ToUtf8(copy);
    }
    ZivuvuruConfigurationFolder = dir.Path();

    // A workspace registered but not saved yet has no file and keeps its ID.
    WriteBytes(WorkspaceFileName(L"001"), File("Name=One"));
    // Put into the list by hand, without a file. File 001 and this item 002 are both in use, so
    // 003 is next.
    auto unsaved = std::make_unique<TWorkspaceItem>();
    unsaved->ID = L"002";
    unsaved->Name = L"Converted";
    GetWorkspaces()->push_back(std::move(unsaved));
    EXPECT_EQ(GetFreeWorkspaceID(), L"003");
    // Asking for a free ID reserves nothing, so the clone gets the 003 that was just returned. Its
    // file is what occupies the ID from here on.
    EXPECT_EQ(CloneWorkspaceFile(L"001", L"Copy"), L"003");
    // Throws away the unsaved item, which would otherwise stay in the list for the checks below.
    WorkspaceListTesting::Reset();

    // With every three-digit ID taken there is none: a fourth digit would not be read back.
    std::vector<std::wstring> asked;
    // Stands in for the disk and claims that each file exists, which saves writing 999 of them.
    // The paths are kept to check the order of the search.
    WorkspaceListTesting::SetFileExists([&](const std::wstring &path) {
        asked.push_back(path);
        return true;
    });
    EXPECT_EQ(GetFreeWorkspaceID(), L"");
    // One question per ID: once the ".ini" is said to exist, there is no need to ask for its
    // copies.
    ASSERT_EQ(asked.size(), 999u);
    EXPECT_EQ(asked.front(), dir.File(L"Workspace_001.ini"));
    EXPECT_EQ(asked.back(), dir.File(L"Workspace_999.ini"));
    EXPECT_TRUE(Logged(L"GetFreeWorkspaceID MESS: No free ID"));
    EXPECT_EQ(CloneWorkspaceFile(L"001", L"Copy"), L"");
}

// Removal must take the copies along, or the next reading of the folder would recover the deleted
// workspace from them.
TEST_F(WorkspaceFiles, RemovalDeletesTheFileAndItsCopies)
{
    WriteBytes(WorkspaceFileName(L"100"), File("Name=Hundred"));
    WriteBytes(WorkspaceFileName(L"100") + L".prev", File("Name=Old"));
    WriteBytes(WorkspaceFileName(L"100") + L".temp", File("Name=Newer"));
    // Begins with the same characters as the file of 100, so deleting by a loose name pattern
    // would take it too.
    WriteBytes(dir.File(L"Workspace_1000.ini"), File("Name=Thousand"));
    WriteBytes(WorkspaceFileName(L"200"), File("Name=Locked"));
    ASSERT_EQ(ListedIDs(), (std::vector<std::wstring>{L"100", L"200"}));

    EXPECT_TRUE(RemoveWorkspaceItem(L"100", false));
    EXPECT_FALSE(FileExists(WorkspaceFileName(L"100")));
    EXPECT_FALSE(FileExists(WorkspaceFileName(L"100") + L".prev"));
    EXPECT_FALSE(FileExists(WorkspaceFileName(L"100") + L".temp"));
    EXPECT_TRUE(FileExists(dir.File(L"Workspace_1000.ini")));
    EXPECT_EQ(ListedIDs(), (std::vector<std::wstring>{L"200"}));

    // A file held open by another program cannot go: the workspace stays listed.
    {
        // Other programs may read the file but not delete it, as FILE_SHARE_DELETE is not given,
        // so DeleteFile fails. The handle closes at the end of this block, and the same removal
        // then succeeds.
        Rtl::UniqueHandle lock(CreateFileW(WorkspaceFileName(L"200").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(lock);
        EXPECT_FALSE(RemoveWorkspaceItem(L"200", false));
        EXPECT_TRUE(FileExists(WorkspaceFileName(L"200")));
        // The item must not leave the list before the file is really gone, or the two would
        // disagree until the next reading.
        EXPECT_EQ(ListedIDs(), (std::vector<std::wstring>{L"200"}));
        EXPECT_TRUE(Logged(L"RemoveWorkspace MESS: DeleteFile fail PARAMS: " + WorkspaceFileName(L"200")));
    }
    EXPECT_TRUE(RemoveWorkspaceItem(L"200", false));
    EXPECT_TRUE(ListedIDs().empty());

    // An unknown ID gives false and a log line, unlike a successful removal.
    EXPECT_FALSE(RemoveWorkspaceItem(L"300", false));
    EXPECT_TRUE(Logged(L"RemoveWorkspace MESS: Not found PARAMS: 300"));
}

TEST_F(WorkspaceFiles, SaveReportsAFailedMove)
{
    const std::wstring name = WorkspaceFileName(L"001");
    ASSERT_TRUE(WriteWorkspaceFile(name, FullSnapshot()));
    TWorkspaceSnapshot changed = FullSnapshot();
    changed.Name = L"Changed";
    {
        Rtl::UniqueHandle lock(
            CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(lock);
        EXPECT_FALSE(WriteWorkspaceFile(name, changed));
    }
    // A failed save leaves the old file byte for byte as it was. The next line repeats the same
    // save with the handle closed, which shows that the failure left nothing behind to block it.
    EXPECT_EQ(ReadBytes(name), kGolden);
    EXPECT_TRUE(WriteWorkspaceFile(name, changed));
}

// Both operations start from the file on disk, with no window involved: one rewrites its time, the
// other copies it under a new ID and name.
TEST_F(WorkspaceFiles, RefreshAndCloneWorkOnTheFile)
{
    const std::wstring name = WorkspaceFileName(L"001");
    ASSERT_TRUE(WriteWorkspaceFile(name, FullSnapshot()));
    WriteBytes(WorkspaceFileName(L"002"), File("Name=Two"));

    const TDateTime later = Time(2027, 1, 2, 8, 0, 0);
    WorkspaceFileTesting::SetNow([&] { return later; });
    ASSERT_TRUE(RefreshWorkspaceLastTimeOpen(L"001"));
    std::string expected = kGolden;
    const std::string oldTime = "LastTimeOpen=2026-12-13T21:05:09";
    // The rest of the file must stay the same, so the expected bytes are the golden ones with just
    // this line exchanged.
    expected.replace(expected.find(oldTime), oldTime.size(), "LastTimeOpen=2027-01-02T08:00:00");
    EXPECT_EQ(ReadBytes(name), expected);
    // The refresh is a full save and keeps the former file as its copy.
    EXPECT_EQ(ReadBytes(name + L".prev"), kGolden);
    EXPECT_FALSE(RefreshWorkspaceLastTimeOpen(L"005"));

    // 001 and 002 have files, so 003 is the first free ID.
    ASSERT_EQ(CloneWorkspaceFile(L"001", L"Clone"), L"003");
    TWorkspaceSnapshot clone, source;
    ASSERT_TRUE(ReadWorkspaceFile(WorkspaceFileName(L"003"), clone));
    ASSERT_TRUE(ReadWorkspaceFile(name, source));
    EXPECT_EQ(clone.Name, L"Clone");
    // The name is the one difference that is wanted. It is evened out so that the comparison
    // covers everything else.
    clone.Name = source.Name;
    EXPECT_TRUE(clone == source);
    // Without a source file there is nothing to copy, and the empty string tells the caller that
    // no ID was given out.
    EXPECT_EQ(CloneWorkspaceFile(L"009", L"None"), L"");
    EXPECT_TRUE(Logged(L"CloneWorkspace MESS: Not exists"));
}

// An empty list and no list are different answers: a missing folder gives an empty one, while null
// comes only when the list was never read and the program is closing. Callers have to check for
// null in that phase.
TEST_F(WorkspaceFiles, ListOfAMissingFolderIsEmptyAndNoneWhileClosing)
{
    ZivuvuruConfigurationFolder = dir.File(L"missing\\");
    ASSERT_NE(GetWorkspaces(), nullptr);
    EXPECT_TRUE(GetWorkspaces()->empty());
    EXPECT_TRUE(Logged(L"GetWorkspaces PARAMS: Folder not found: " + dir.File(L"missing\\")));

    // Once the program is closing, a list never read is not read any more.
    WorkspaceListTesting::Reset();
    ZivuvuruConfigurationFolder = dir.Path();
    WriteBytes(WorkspaceFileName(L"001"), File("Name=One"));
    IsProgramTerminated = true;
    EXPECT_EQ(GetWorkspaces(), nullptr);
    // Finding an item copes with the null list and reports nothing found.
    EXPECT_EQ(FindWorkspaceItem(L"001"), nullptr);
    IsProgramTerminated = false;
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    IsProgramTerminated = true;
    // The list was read two lines above, so it stays available although the program is closing
    // now.
    EXPECT_NE(GetWorkspaces(), nullptr);
    IsProgramTerminated = false;
}

// ReadWorkspace may answer from what the list has already read, but only while the file is
// unchanged. Five equal files are listed, and then each is treated in its own way.
TEST_F(WorkspaceFiles, SnapshotsOfListedWorkspacesAreNeverOlderThanTheFile)
{
    const TWorkspaceSnapshot full = FullSnapshot();
    for (const wchar_t *id : {L"001", L"002", L"003", L"004", L"005"})
        ASSERT_TRUE(WriteWorkspaceFile(WorkspaceFileName(id), full));
    // Reads the folder before anything changes, so the list holds the original content of all five
    // files.
    ASSERT_EQ(GetWorkspaces()->size(), 5u);

    // 001 as listed. The list's parse serves it: no second open is needed, so a file that another
    // program holds exclusively still loads.
    TWorkspaceSnapshot fresh, taken;
    // Taken from 002, which has the same content as 001 and is still unchanged here.
    ASSERT_TRUE(ReadWorkspaceFile(WorkspaceFileName(L"002"), fresh));
    {
        Rtl::UniqueHandle lock(
            CreateFileW(WorkspaceFileName(L"001").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(lock);
        ASSERT_TRUE(ReadWorkspace(L"001", taken));
    }
    EXPECT_TRUE(taken == fresh);

    // Changed by another program, saved, refreshed or removed by this one after the list: the file
    // as it is now.
    WriteBytes(WorkspaceFileName(L"002"), File("Name=Edited"));
    TWorkspaceSnapshot changed = full;
    changed.Name = L"Saved";
    ASSERT_TRUE(WriteWorkspaceFile(WorkspaceFileName(L"003"), changed));
    // Moves the clock on, so that the refreshed time of 004 differs from the one that the list
    // read.
    WorkspaceFileTesting::SetNow([] { return Time(2027, 1, 2, 8, 0, 0); });
    ASSERT_TRUE(RefreshWorkspaceLastTimeOpen(L"004"));
    ASSERT_TRUE(RemoveWorkspaceItem(L"005", false));

    TWorkspaceSnapshot s;
    ASSERT_TRUE(ReadWorkspace(L"002", s));
    EXPECT_EQ(s.Name, L"Edited");
    ASSERT_TRUE(ReadWorkspace(L"003", s));
    EXPECT_EQ(s.Name, L"Saved");
    ASSERT_TRUE(ReadWorkspace(L"004", s));
    EXPECT_DOUBLE_EQ(s.LastTimeOpen, Time(2027, 1, 2, 8, 0, 0));
    // The file and the item are both gone, and the content read earlier must not bring the
    // workspace back.
    EXPECT_FALSE(ReadWorkspace(L"005", s));

    // A later load reads the file again.
    WriteBytes(WorkspaceFileName(L"001"), File("Name=Later"));
    ASSERT_TRUE(ReadWorkspace(L"001", s));
    EXPECT_EQ(s.Name, L"Later");
}

// The list keeps what it read of each file for its first snapshot; what the program's settings fill
// in (missing widths, sizes and the left pane) and what the read complains about are left until the
// snapshot is taken, so it equals a read of the file at that time.
TEST_F(WorkspaceFiles, SnapshotFromTheListTakesTheDefaultsAndComplainsWhenItIsTaken)
{
    // Each kind of trouble occurs once: a size of 0, text where a number belongs, an icon out of
    // range, an ActiveTab of 5 with two tabs, and a cell without a width.
    const std::string bytes = File("Name=Defaults\r\nWidthFavorites=0\r\nShowLeftPane=yes\r\nIconIndex=40",
                                   "[LeftTop]\r\nCount=2\r\nActiveTab=5\r\n\r\n"
                                   "[RightBottom]\r\nCount=1\r\nWidth=480\r\n\r\n");
    const std::wstring listed = WorkspaceFileName(L"001");
    WriteBytes(listed, bytes);
    // The settings at the time of listing. They are changed right after it, so a default filled in
    // too early would show up as an old value.
    FavoritesShowing = 0;
    ASSERT_EQ(GetWorkspaces()->size(), 1u);
    EXPECT_FALSE(Logged(L"LoadWorkspace")) << "complained before the snapshot was taken";

    FavoritesWidth = 333;
    DefaultWidth = 1000;
    DefaultHeight = 700;
    FavoritesShowing = 2;
    TWorkspaceSnapshot taken;
    {
        // Held by another program: the list's reading serves the snapshot.
        Rtl::UniqueHandle lock(CreateFileW(listed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(lock);
        ASSERT_TRUE(ReadWorkspace(L"001", taken));
    }
    // The file's 0 is replaced by the width set after the listing, 333, not by the fixture's 222.
    EXPECT_EQ(taken.WidthFavorites, 333);
    EXPECT_FALSE(taken.HasBounds);
    EXPECT_EQ(taken.Width, 1000);
    EXPECT_EQ(taken.Height, 700);
    // "yes" is no number, so the key counts as missing and the default decides. FavoritesShowing
    // is 2 by now, which shows the pane.
    EXPECT_TRUE(taken.ShowLeftPane);
    // LeftTop names no width and takes the present default of 1000, while RightBottom keeps its
    // own 480.
    EXPECT_EQ(taken.Cells[0].Width, 1000);
    EXPECT_EQ(taken.Cells[3].Width, 480);
    EXPECT_EQ(taken.Cells[1].Width, 0) << "a cell without tabs takes no width";
    // Writes the same bytes to a separate file and reads them under the present settings.
    EXPECT_TRUE(taken == Read(bytes)) << "differs from a read of the file now";
    // The path in the text matters: the comparison read just above logs the same complaints, but
    // for its own file. These three lines therefore belong to the snapshot taken through the list.
    EXPECT_TRUE(Logged(L"LoadWorkspace MESS: Wrong size PARAMS: " + listed + L" [Settings] WidthFavorites=0"));
    EXPECT_TRUE(Logged(L"LoadWorkspace MESS: Value out of range PARAMS: " + listed + L" [Settings] IconIndex=40 -> 1"));
    EXPECT_TRUE(Logged(L"LoadWorkspace MESS: Value out of range PARAMS: " + listed + L" [LeftTop] ActiveTab=5 -> 0"));
}
