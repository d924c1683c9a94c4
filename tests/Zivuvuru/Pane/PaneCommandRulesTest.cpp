/*
 * Checks the rules behind the pane's commands as plain functions, without a pane or a window. Most
 * tests walk a table whose rows hold the inputs and the expected result, and print the row's text
 * when it fails. What the rules need from the system is passed in as callbacks or values, so the
 * tables use an invented file system and an invented size format. The exceptions are the supported
 * view styles, which come from the running system, and the last test, which starts the real
 * cmd.exe in a temporary folder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Pane/PaneCommandRules.h"
#include "tests/Support/TempDir.h"

namespace
{

// --- Enter in the quick-search box

// A small file system: C:\Windows (notepad.exe on the search path), C:\data with a.txt and b.zip,
// "C:\Program Files" with a planted "C:\Program.exe" beside it.
struct FakeSystem
{
    // Entries must be in lower case, because the lookups lower the asked path before searching
    // here.
    std::set<std::wstring> Directories{L"c:\\windows", L"c:\\data", L"c:\\data\\sub", L"c:\\program files",
                                       L"c:\\program files\\x"};
    std::set<std::wstring> Files{L"c:\\data\\a.txt", L"c:\\data\\b.zip", L"c:\\program.exe",
                                 L"c:\\windows\\notepad.exe", L"c:\\data\\tool.exe"};
    std::vector<std::wstring> Expanded; // the texts handed to the expansion

    // The callbacks hold a pointer to this object, so it must outlive the facts it returns.
    TQuickSearchFacts Facts(int visible = 0, const std::wstring &single = {})
    {
        TQuickSearchFacts f;
        f.DirectoryExists = [this](const std::wstring &p) { return Directories.contains(Rtl::LowerCase(p)); };
        f.FileExists = [this](const std::wstring &p) { return Files.contains(Rtl::LowerCase(p)); };
        f.IsSpecialFolderName = [](const std::wstring &t) { return Rtl::SameText(t, L"Desktop"); };
        f.ExpandEnvironment = [this](const std::wstring &t) {
            Expanded.push_back(t);
            return Rtl::StringReplace(t, L"%windir%", L"C:\\Windows", true, true);
        };
        // Finds only the full name with its extension, so a typed "notepad" starts the program
        // only if the rule adds .exe itself.
        f.SearchPath = [](const std::wstring &program) {
            return Rtl::SameText(program, L"notepad.exe") ? std::wstring(L"C:\\Windows\\notepad.exe") : std::wstring();
        };
        f.ControlPanelName = L"Control Panel";
        f.VisibleItemCount = visible;
        f.SingleItemName = single;
        return f;
    }
};

struct EnterCase
{
    const wchar_t *Text;
    const wchar_t *Path; // the pane's current path
    int Visible;
    const wchar_t *Single;
    TQuickSearchAction Action;
    const wchar_t *Target;
    const wchar_t *Parameters;
};

TEST(PaneCommandRules, EnterDecidesFromTheTypedText)
{
    using enum TQuickSearchAction;
    // Directories, and a zip even though it is a file, are navigated to; other files are launched.
    // Relative texts are tried against the pane's path, with or without its trailing backslash. A
    // text with a blank may be split into program and parameters: "tool -v" becomes
    // C:\data\tool.exe with -v. A bare program name may gain .exe in that split, a full path may
    // not, so "C:\Windows\notepad a.txt" gives nothing while the same with .exe launches. That
    // also keeps "C:\Program Files\y" from starting C:\Program.exe.
    const EnterCase cases[] = {
        {L"   ", L"C:\\data", 0, L"", Nothing, L"", L""},
        {L"%windir%", L"C:\\data", 0, L"", Navigate, L"C:\\Windows", L""},
        {L" control panel ", L"C:\\data", 0, L"", Launch, L"shell:ControlPanelFolder", L""},
        {L"\\\\server\\share", L"C:\\data", 0, L"", Navigate, L"\\\\server\\share", L""},
        {L"desktop", L"C:\\data", 0, L"", Navigate, L"desktop", L""},
        {L"C:\\data\\b.zip", L"", 0, L"", Navigate, L"C:\\data\\b.zip", L""},
        {L"C:\\data\\a.txt", L"", 0, L"", Launch, L"C:\\data\\a.txt", L""},
        {L"sub", L"C:\\data", 0, L"", Navigate, L"C:\\data\\sub", L""},
        {L"a.txt", L"C:\\data\\", 0, L"", Launch, L"C:\\data\\a.txt", L""},
        {L"b.zip", L"C:\\data", 0, L"", Navigate, L"C:\\data\\b.zip", L""},
        {L"http://x", L"C:\\data", 0, L"", Launch, L"http://x", L""},
        {L"https://x", L"C:\\data", 0, L"", Launch, L"https://x", L""},
        {L"abcdef://x", L"C:\\data", 1, L"abcdef", Nothing, L"", L""},
        {L"notepad a.txt", L"C:\\data", 3, L"", Launch, L"C:\\Windows\\notepad.exe", L"a.txt"},
        {L"NOTEPAD.EXE  x y ", L"C:\\data", 0, L"", Launch, L"C:\\Windows\\notepad.exe", L"x y"},
        {L"tool -v", L"C:\\data", 0, L"", Launch, L"C:\\data\\tool.exe", L"-v"},
        {L"C:\\Windows\\notepad a.txt", L"", 0, L"", Nothing, L"", L""},
        {L"C:\\Windows\\notepad.exe a.txt", L"", 0, L"", Launch, L"C:\\Windows\\notepad.exe", L"a.txt"},
        // A planted program beside a folder with a blank in its name is never started.
        {L"C:\\Program Files\\x", L"", 0, L"", Navigate, L"C:\\Program Files\\x", L""},
        {L"C:\\Program Files\\y", L"", 0, L"", Nothing, L"", L""},
        {L"C:\\Program", L"", 0, L"", Launch, L"C:\\Program.exe", L""},
        // The one visible item opens only when its name begins with the text.
        {L"rep", L"C:\\data", 1, L"Report.doc", OpenSingleItem, L"Report.doc", L""},
        {L"port", L"C:\\data", 1, L"Report.doc", Nothing, L"", L""},
        {L"rep", L"C:\\data", 2, L"", Nothing, L"", L""},
        {L"notepad", L"C:\\data", 1, L"notepad", Nothing, L"", L""},
        {L"notepad", L"C:\\data", 1, L"notepad.txt", Launch, L"C:\\Windows\\notepad.exe", L""},
    };
    for (const EnterCase &c : cases)
    {
        // A fresh system for each row, since the expansion records what it was asked.
        FakeSystem system;
        const TQuickSearchEnter got = DecideQuickSearchEnter(c.Text, c.Path, system.Facts(c.Visible, c.Single));
        EXPECT_EQ(got.Action, c.Action) << c.Text;
        EXPECT_EQ(got.Target, c.Target) << c.Text;
        EXPECT_EQ(got.Parameters, c.Parameters) << c.Text;
    }
}

TEST(PaneCommandRules, EnterExpandsOnlyATextBetweenPercentSigns)
{
    FakeSystem system;
    DecideQuickSearchEnter(L"%windir%", L"C:\\data", system.Facts());
    DecideQuickSearchEnter(L"%x", L"C:\\data", system.Facts());
    DecideQuickSearchEnter(L"a%windir%", L"C:\\data", system.Facts());
    // The first and last characters must both be percent signs. "%x" lacks the last and
    // "a%windir%" the first, so neither reaches the expansion.
    EXPECT_EQ(system.Expanded, std::vector<std::wstring>{L"%windir%"});
}

TEST(PaneCommandRules, EnterCutsLongParameters)
{
    FakeSystem system;
    // Overlong parameters are shortened to the limit and the launch still goes ahead, rather than
    // being refused.
    const TQuickSearchEnter got =
        DecideQuickSearchEnter(L"notepad " + std::wstring(10000, L'a'), L"C:\\data", system.Facts());
    EXPECT_EQ(got.Action, TQuickSearchAction::Launch);
    EXPECT_EQ(got.Parameters, std::wstring(QuickSearchParametersMax, L'a'));
}

// --- new items

TEST(PaneCommandRules, NewNamesMovePastEveryTakenName)
{
    struct Case
    {
        std::set<std::wstring> Taken; // files and directories alike
        const wchar_t *Extension;
        const wchar_t *Base;
        const wchar_t *Expected;
    };
    // Numbering starts at 2 and takes the first free number, so a taken (3) still gives (2). The
    // number goes before the extension, and the name is compared with its extension: a folder
    // called "New Text Document" does not block "New Text Document.txt".
    const Case cases[] = {
        {{}, L"", L"New Folder", L"New Folder"},
        {{L"New Folder", L"New Folder (2)"}, L"", L"New Folder", L"New Folder (3)"},
        {{L"New Folder", L"New Folder (3)"}, L"", L"New Folder", L"New Folder (2)"},
        {{L"New Text Document.txt"}, L".txt", L"New Text Document", L"New Text Document (2).txt"},
        {{L"New Text Document"}, L".txt", L"New Text Document", L"New Text Document.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NewItemName(c.Base, c.Extension, [&](const std::wstring &n) { return c.Taken.contains(n); }),
                  c.Expected)
            << c.Expected;
}

TEST(PaneCommandRules, CaptionLosesOnlyTheFirstAcceleratorMark)
{
    EXPECT_EQ(CaptionWithoutAccelerator(L"New &Folder"), L"New Folder");
    // The doubled mark stays doubled, because only the first ampersand in the text is taken out.
    EXPECT_EQ(CaptionWithoutAccelerator(L"&A && B"), L"A && B");
    EXPECT_EQ(CaptionWithoutAccelerator(L"Plain"), L"Plain");
}

// --- sort toggle

TEST(PaneCommandRules, SortByNameThreeTimesToggles)
{
    const std::wstring name = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10";
    struct Step
    {
        std::wstring ViewSort; // "" when the view cannot report its sort
        std::optional<std::wstring> Expected;
    };
    // Runs the sequence twice, since the current sort comes from the view when it reports one and
    // from the stored text otherwise.
    for (bool viewReports : {false, true})
    {
        std::wstring stored = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14DRCTN=1"; // sorted by size
        // Coming from another column gives ascending; the same column then turns to descending and
        // back.
        const std::wstring expected[] = {name + L"DRCTN=1", name + L"DRCTN=-1", name + L"DRCTN=1"};
        for (const std::wstring &want : expected)
        {
            const std::optional<std::wstring> next = NextSortText(name, viewReports ? stored : L"", stored, true);
            ASSERT_TRUE(next.has_value()) << viewReports;
            EXPECT_EQ(*next, want) << viewReports;
            // The result becomes the current sort of the next step, as it would after being saved.
            stored = *next;
        }
    }
}

TEST(PaneCommandRules, SortToggleTable)
{
    const std::wstring col = L"{X} 4";
    struct Case
    {
        std::wstring ViewSort, Stored;
        bool WithDirection;
        std::optional<std::wstring> Expected;
    };
    // The new text is compared with the stored one, not with the view's. In the fourth row the
    // view is sorted by another column, so the result would be ascending on this one, which is
    // already stored, and nothing is returned. Without a direction the column text stands alone
    // and nothing toggles.
    const Case cases[] = {
        // A stored descending of either spelling turns ascending.
        {L"", col + L"DRCTN=0", true, col + L"DRCTN=1"},
        {L"", col + L"DRCTN=-1", true, col + L"DRCTN=1"},
        // The view's own answer wins over the stored text.
        {col + L"DRCTN=1", L"{Y} 2DRCTN=1", true, col + L"DRCTN=-1"},
        // Nothing to do when the text is already stored.
        {L"{Y} 2DRCTN=1", col + L"DRCTN=1", true, std::nullopt},
        {L"", col, false, std::nullopt},
        {L"", L"1", false, col},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextSortText(col, c.ViewSort, c.Stored, c.WithDirection), c.Expected) << c.Stored;
}

TEST(PaneCommandRules, SortDirectionReadsZeroAsDescending)
{
    EXPECT_EQ(SortDirectionOf(L"{X} 4DRCTN=1"), 1);
    EXPECT_EQ(SortDirectionOf(L"{X} 4DRCTN=-1"), -1);
    EXPECT_EQ(SortDirectionOf(L"{X} 4DRCTN=0"), -1);
    // A text without a direction counts as ascending.
    EXPECT_EQ(SortDirectionOf(L"2"), 1);
}

// --- view styles

TEST(PaneCommandRules, NextViewStyleTable)
{
    const TZivuvuruViewStyles all{esLargeIcons, esMediumIcons, esSmallIcons, esThumbnails, esIcons,
                                  esList,       esDetails,     esTiles,      esContent,    esAuto};
    // Ordinals beyond the styles listed above must yield no style, even when they are both
    // configured and supported.
    TZivuvuruViewStyles high; // members 11-15 only
    for (int ordinal = 11; ordinal < 16; ++ordinal)
        high.Include(static_cast<TZivuvuruViewStyle>(ordinal));
    struct Case
    {
        TZivuvuruViewStyle Current;
        TZivuvuruViewStyles Configured, Supported;
        std::optional<TZivuvuruViewStyle> Expected;
    };
    // The search starts after the current style and wraps round, so details, the last of three,
    // leads to large icons. A sole configured style leads back to itself. The current style need
    // not be configured: from details with thumbnails and list, where thumbnails are unsupported,
    // the answer is list.
    const Case cases[] = {
        {esDetails, {esLargeIcons, esList, esDetails}, all, esLargeIcons},
        {esLargeIcons, {esLargeIcons, esList, esDetails}, all, esList},
        {esAuto, {esIcons, esAuto}, all, esIcons},
        {esList, {esList}, all, esList},
        // A configured style this system lacks is passed over.
        {esList, {esThumbnails, esList, esDetails}, {esList, esDetails}, esDetails},
        {esDetails, {esThumbnails, esList}, {esList, esDetails}, esList},
        {esList, {esThumbnails}, {esList, esDetails}, std::nullopt},
        {esDetails, high, all, std::nullopt},
        {esDetails, high, high, std::nullopt},
        {esDetails, {}, all, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextViewStyle(c.Current, c.Configured, c.Supported), c.Expected)
            << c.Current << " " << c.Configured.Bits() << " " << c.Supported.Bits();
}

TEST(PaneCommandRules, SupportedStylesHoldOnlyKnownStyles)
{
    const TZivuvuruViewStyles supported = SupportedViewStyles();
    EXPECT_TRUE(supported.Contains(esList));
    EXPECT_TRUE(supported.Contains(esDetails));
    EXPECT_FALSE(supported.Contains(esUnknown));
    // No bit from 11 upwards may be set, as those stand for no known style.
    EXPECT_EQ(supported.Bits() >> 11, 0);
}

TEST(PaneCommandRules, AutomaticViewCodeReadsAsAuto)
{
    EXPECT_EQ(ConvertToViewStyle(-1000), esAuto);
}

// --- status label

TEST(PaneCommandRules, StatusLabelTable)
{
    // A plain format in place of the real one, so the expected texts do not depend on units or
    // locale.
    const auto format = [](uint64_t size) { return Rtl::IntToStr(static_cast<long long>(size)) + L" bytes"; };
    struct Case
    {
        bool Fixed;
        int Items, Selected;
        uint64_t Size;
        bool Visible;
        const wchar_t *Text;
        bool ClearSelectAll;
    };
    // With Fixed set, a selection shows its size, and its count only from two items on: one item
    // of 3 gives "3 bytes", two of 6 give "2 items 6 bytes". A size of 0 falls back to the count,
    // and without Fixed the size is ignored. ClearSelectAll is false only when everything is
    // selected; an empty folder, where 0 equals 0, does not count as that.
    const Case cases[] = {
        {true, 0, 0, 0, false, L"", true},
        {true, 1, 0, 0, true, L"1 item", true},
        {true, 5, 0, 0, true, L"5 items", true},
        {true, 5, 1, 3, true, L"3 bytes", true},
        {true, 5, 2, 6, true, L"2 items 6 bytes", true},
        {true, 2, 2, 6, true, L"2 items 6 bytes", false},
        {true, 5, 1, 0, true, L"1 item", true},
        {true, 5, 3, 0, true, L"3 items", true},
        {false, 0, 0, 0, false, L"", true},
        {false, 1, 0, 0, true, L"1 item", true},
        {false, 5, 0, 0, true, L"5 items", true},
        {false, 5, 2, 6, true, L"2 items", true},
        {false, 5, 1, 6, true, L"1 item", true},
        {false, 5, 5, 6, true, L"5 items", false},
    };
    for (const Case &c : cases)
    {
        const TStatusLabel got = StatusLabelFor(c.Fixed, c.Items, c.Selected, c.Size, format);
        EXPECT_EQ(got.Visible, c.Visible) << c.Text;
        EXPECT_EQ(got.Text, c.Text);
        EXPECT_EQ(got.ClearSelectAll, c.ClearSelectAll) << c.Text;
    }
}

// The room between a toolbar's two groups, whatever order the parts come in.
TEST(PaneCommandRules, StatusLabelRoomLiesBetweenTheGroups)
{
    struct Case
    {
        const char *Name;
        int StripWidth;
        std::vector<TToolbarPart> Parts;
        int Room;
    };
    // Each part gives its group (true for the right one), its left edge and its width. The room
    // runs from the furthest right edge of the left group to the nearest left edge of the right
    // group, or to the strip's end: 252 - 48 = 204 when both are there. Overlapping groups would
    // give 32 - 48 = -16, which is raised to 0.
    const Case cases[] = {
        {"an empty strip", 300, {}, 300},
        {"left group only", 300, {{false, 0, 24}, {false, 24, 24}}, 252},
        {"right group only", 300, {{true, 276, 24}, {true, 252, 24}}, 252},
        {"both, in any order", 300, {{true, 252, 24}, {false, 24, 24}, {true, 276, 24}, {false, 0, 24}}, 204},
        {"the groups meet", 96, {{false, 0, 48}, {true, 48, 48}}, 0},
        {"the groups overlap", 80, {{false, 0, 48}, {true, 32, 48}}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatusLabelRoom(c.StripWidth, c.Parts), c.Room) << c.Name;
}

// --- command prompt

TEST(PaneCommandRules, CommandPromptArguments)
{
    struct Case
    {
        const wchar_t *Path;
        bool KeepsDirectory;
        const wchar_t *Parameters;
        const wchar_t *Directory;
    };
    // A local path is passed as the start directory when that is kept, and needs no quoting.
    // Otherwise, and for a share in either case because cmd.exe cannot use one as its current
    // directory, pushd goes there. The quotes are closed round each percent sign so that cmd.exe
    // looks for a variable whose name includes the quotes, finds none and leaves the text alone. A
    // bare C: gains its backslash, since without it the drive's own current directory would be
    // meant.
    const Case cases[] = {
        {L"C:\\a%PATH%b", true, L"", L"C:\\a%PATH%b"},
        {L"C:", true, L"", L"C:\\"},
        {L"C:\\a%PATH%b", false, L"/s /k pushd \"C:\\a\"%\"PATH\"%\"b\"", L""},
        {L"\\\\srv\\a%PATH%b", true, L"/s /k pushd \"\\\\srv\\a\"%\"PATH\"%\"b\"", L""},
        {L"\\\\srv\\share", true, L"/s /k pushd \"\\\\srv\\share\"", L""},
    };
    for (const Case &c : cases)
    {
        const TCommandPromptLaunch got = CommandPromptLaunch(c.Path, c.KeepsDirectory);
        EXPECT_EQ(got.File, L"cmd.exe");
        EXPECT_EQ(got.Parameters, c.Parameters) << c.Path;
        EXPECT_EQ(got.Directory, c.Directory) << c.Path;
    }
}

// The real cmd.exe lands in a folder whose name holds a variable reference, not in its expansion.
TEST(PaneCommandRules, CommandPromptReachesAFolderNamedLikeAVariable)
{
    TestSupport::TempDir temp;
    const std::wstring target = temp.File(L"a%PATH%b");
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    const TCommandPromptLaunch launch = CommandPromptLaunch(target, false);
    // /k would keep the prompt open and the wait below would run out; /c ends it after the
    // command.
    std::wstring parameters = Rtl::StringReplace(launch.Parameters, L"/s /k ", L"/s /c ");
    // The file is written to whatever directory the prompt is in after pushd, which shows where it
    // landed.
    parameters += L" & cd > here.txt";
    std::wstring line = L"cmd.exe " + parameters;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Starts in the parent folder, so a failed pushd would leave here.txt there, which the last
    // check rules out. The command line is passed as a writable buffer because CreateProcessW may
    // change it.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               temp.Path().c_str(), &si, &pi));
    // Does not stop the test on a timeout, so both handles are closed in any case.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(TestSupport::FileExists(target + L"\\here.txt"));
    EXPECT_FALSE(TestSupport::FileExists(temp.File(L"here.txt")));
}

} // namespace
