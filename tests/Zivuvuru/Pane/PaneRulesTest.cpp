/*
 * Checks the pane's decision rules as plain functions, mostly through tables of inputs and
 * expected results, with no pane or window created. The rules decide when a listing counts as
 * complete, how to find out whether a folder is empty, what to select or open on going up, which
 * unavailable-path page to show and how view modes map to the shell's. Times, drive types and
 * folder existence are passed in as values or callbacks, so the cases need no waiting, network or
 * particular drive. The visible-entry test is the exception and works on a real temporary folder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shobjidl.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Zivuvuru/Pane/PaneRules.h"
#include "Zivuvuru/View/ViewStateText.h"
#include "tests/Support/TempDir.h"

using namespace JamViewMode;

namespace
{

// --- the completion poll

struct PollCase
{
    const char *Name;
    // The tick count at which the poll starts; the times in Ticks are added to it, so a case can
    // start close to the 32-bit limit.
    uint32_t Start;
    // (ms after the start, item count) per tick.
    std::vector<std::pair<uint32_t, int>> Ticks;
    int EmptyFromCheck; // the emptiness check answers "empty" from this call on; 0: never
    int CompleteAtTick; // 1-based; 0: never within the ticks
    // How often the emptiness check must have been called in the whole poll. It catches a poll
    // that decides rightly but asks too often.
    int EmptyChecks;
    int FirstLoadingTick; // 1-based; 0: never
    int StartCount = -1;  // the count the first tick may take as final
    int FolderCount = -1; // the folder's own enumeration's count; -1 unknown
};

// Turns a list of counts into ticks 100 ms apart, the first at 100 ms and not at 0: {7, 7} becomes
// (100, 7), (200, 7).
std::vector<std::pair<uint32_t, int>> Every100ms(std::vector<int> counts)
{
    std::vector<std::pair<uint32_t, int>> ticks;
    for (size_t i = 0; i < counts.size(); ++i)
        ticks.emplace_back(static_cast<uint32_t>(100 * (i + 1)), counts[i]);
    return ticks;
}

std::vector<std::pair<uint32_t, int>> Zeros(int n)
{
    return Every100ms(std::vector<int>(static_cast<size_t>(n), 0));
}

TEST(PaneRules, TheCompletionPollDecidesOnTheTickTheTableSays)
{
    // The limits are exclusive. Seven items seen at 50 ms and still seven at 100 ms do not settle
    // until the tick at 150 ms; the loading look comes at 600 ms, the sixth tick, not at 500; and
    // a folder said not to be empty completes on tick 51, at 5100 ms. The wrapping case starts 100
    // below 2^32, so its first tick arrives as 0. With a start count of 7, the counts 9, 7, 7
    // complete on the third tick, because that start count is good for the first tick alone.
    const PollCase cases[] = {
        {"items settle on the first unchanged tick", 1000, Every100ms({7, 7}), 0, 2, 0, 0},
        {"an unchanged count at exactly 100 ms waits", 1000, {{50, 7}, {100, 7}, {150, 7}}, 0, 3, 0, 0},
        {"a burst completes only after a tick without change", 1000, Every100ms({5, 10, 15, 15}), 0, 4, 0, 0},
        {"an empty folder completes on the third tick", 1000, Every100ms({0, 0, 0}), 1, 3, 1, 0},
        {"a folder said not empty waits for 5000 ms", 1000, Zeros(51), 0, 51, 1, 6},
        {"items after the emptiness check settle", 1000, Every100ms({0, 0, 0, 3, 3}), 0, 5, 1, 0},
        {"a second quiet spell asks again", 1000, Every100ms({0, 0, 0, 2, 0, 0, 0}), 2, 7, 2, 6},
        {"a slow listing shows the loading look after 500 ms", 1000, Every100ms({1, 2, 3, 4, 5, 6, 7, 7}), 0, 8, 0, 6},
        {"the tick count wrapping does not matter", 0xFFFFFF9Cu, Every100ms({4, 4}), 0, 2, 0, 0},
        // A view that listed while it navigated.
        {"a count already final completes on the first tick", 1000, Every100ms({7}), 0, 1, 0, 0, 7},
        {"an early first tick still takes a final count", 1000, {{60, 7}}, 0, 1, 0, 0, 7},
        {"a count still growing waits as before", 1000, Every100ms({9, 12, 12}), 0, 3, 0, 0, 7},
        {"a count that fell (listed anew) waits as before", 1000, Every100ms({3, 3}), 0, 2, 0, 0, 7},
        {"the first tick's count is its own only once", 1000, Every100ms({9, 7, 7}), 0, 3, 0, 0, 7},
        {"nothing listed yet never decides early", 1000, Every100ms({0, 0, 0}), 1, 3, 1, 0, 0},
        {"nothing listed yet waits for items", 1000, Every100ms({0, 5, 5}), 0, 3, 0, 0, 0},
        // A view that announces no end, with the folder's own count.
        {"the folder's count completes on the first tick", 1000, Every100ms({9}), 0, 1, 0, 0, -1, 9},
        {"the folder's count completes a growing list at once", 1000, Every100ms({4, 9}), 0, 2, 0, 0, -1, 9},
        {"a list short of the folder's count waits for quiet", 1000, Every100ms({4, 4}), 0, 2, 0, 0, -1, 9},
        {"a list above the folder's count waits for quiet", 1000, Every100ms({10, 10}), 0, 2, 0, 0, -1, 9},
        {"a folder counted empty completes without asking", 1000, Every100ms({0}), 0, 1, 0, 0, -1, 0},
        {"a folder counted full still asks before taking none as done", 1000, Every100ms({0, 0, 0}), 1, 3, 1, 0, -1, 9},
        {"the folder's count decides also past 500 ms", 1000, Every100ms({1, 2, 3, 4, 5, 9}), 0, 6, 0, 6, -1, 9},
    };
    for (const PollCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The state carries what the poll remembers from tick to tick, so each case needs its own.
        TPopulatedPollState state = StartPopulatedPoll(c.Start, c.StartCount, c.FolderCount);
        int checks = 0;
        int completeAt = 0;
        int firstLoading = 0;
        // Stops feeding ticks once the poll completes. Completing too early gives a smaller tick
        // number than the table, and never completing leaves 0.
        for (size_t i = 0; i < c.Ticks.size() && !completeAt; ++i)
        {
            // The counter goes up before it is compared, so calls are numbered from 1. With
            // EmptyFromCheck 2 the first call answers "not empty" and the second "empty", which is
            // how the second quiet spell comes to complete on tick 7.
            TPopulatedPollStep step = PopulatedPollTick(state, c.Start + c.Ticks[i].first, c.Ticks[i].second, [&] {
                ++checks;
                return c.EmptyFromCheck > 0 && checks >= c.EmptyFromCheck;
            });
            // Looked at before completion because one step may report both: the counts 1, 2, 3, 4,
            // 5, 9 with a folder count of 9 show the loading look and complete on the same sixth
            // tick.
            if (step.ShowLoadingLook && !firstLoading)
                firstLoading = static_cast<int>(i + 1);
            if (step.Complete)
                completeAt = static_cast<int>(i + 1);
        }
        EXPECT_EQ(completeAt, c.CompleteAtTick);
        EXPECT_EQ(checks, c.EmptyChecks);
        EXPECT_EQ(firstLoading, c.FirstLoadingTick);
    }
}

TEST(PaneRules, AFolderOnANetworkOrAMediumMayPauseWhileItLists)
{
    using TJ = TJamSpecialFolder;
    // Drive type 0 stands with paths that have no drive letter. The network folder must then be
    // recognised by its kind and the share by its leading backslashes, while the lettered paths
    // are told apart by drive type.
    const struct
    {
        TJ Kind;
        const wchar_t *Path;
        UINT DriveType;
        bool MayPause;
    } cases[] = {
        {TJ::sfFileSystem, L"C:\\x", DRIVE_FIXED, false},
        {TJ::sfNone, L"R:\\x", DRIVE_RAMDISK, false},
        {TJ::sfDrives, L"", 0, false},
        {TJ::sfRecycleBin, L"", 0, false},
        {TJ::sfNetwork, L"", 0, true},
        {TJ::sfFileSystem, L"\\\\srv\\share\\x", 0, true},
        {TJ::sfFileSystem, L"N:\\mapped", DRIVE_REMOTE, true},
        {TJ::sfFileSystem, L"E:\\Photos", DRIVE_REMOVABLE, true},
        {TJ::sfFileSystem, L"D:\\", DRIVE_CDROM, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListingMayPause(c.Kind, c.Path, c.DriveType), c.MayPause)
            << testing::PrintToString(std::wstring(c.Path)) << " kind " << static_cast<int>(c.Kind);
}

TEST(PaneRules, TheEmptinessCheckNeverSearchesANetworkOrRemovablePath)
{
    using TJ = TJamSpecialFolder;
    using EC = TEmptinessCheck;
    struct Case
    {
        bool QuickSearch;
        int Filter;
        bool DisableTillRefresh;
        TJ Kind;
        const wchar_t *Path;
        UINT DriveType;
        EC Expected;
    };
    // The first rows show the order of the rules: a quick search or an active filter gives ecEmpty
    // without looking at the folder, unless the filter is disabled until a refresh, which leads
    // back to searching. The kind also goes before the path, as the desktop is enumerated although
    // its path lies on a fixed drive. For sfNone the path decides: with a local one the folder is
    // searched, without one it is enumerated. Places that may be slow to answer get ecWait.
    const Case cases[] = {
        {true, 0, false, TJ::sfFileSystem, L"C:\\x", DRIVE_FIXED, EC::ecEmpty},
        {false, 2, false, TJ::sfFileSystem, L"C:\\x", DRIVE_FIXED, EC::ecEmpty},
        {false, 2, true, TJ::sfFileSystem, L"C:\\x", DRIVE_FIXED, EC::ecSearchFolder},
        {false, 0, false, TJ::sfFileSystem, L"C:\\x", DRIVE_FIXED, EC::ecSearchFolder},
        {false, 0, false, TJ::sfNone, L"R:\\x", DRIVE_RAMDISK, EC::ecSearchFolder},
        {false, 0, false, TJ::sfRecycleBin, L"", 0, EC::ecRecycleBin},
        {false, 0, false, TJ::sfDrives, L"", 0, EC::ecEnumerate},
        {false, 0, false, TJ::sfDesktop, L"C:\\users\\u\\Desktop", DRIVE_FIXED, EC::ecEnumerate},
        {false, 0, false, TJ::sfNone, L"", 0, EC::ecEnumerate},
        {false, 0, false, TJ::sfNetwork, L"", 0, EC::ecWait},
        {false, 0, false, TJ::sfFileSystem, L"\\\\srv\\share\\x", 0, EC::ecWait},
        {false, 0, false, TJ::sfFileSystem, L"E:\\Photos", DRIVE_REMOVABLE, EC::ecWait},
        {false, 0, false, TJ::sfFileSystem, L"D:\\", DRIVE_CDROM, EC::ecWait},
        {false, 0, false, TJ::sfFileSystem, L"N:\\mapped", DRIVE_REMOTE, EC::ecWait},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << testing::PrintToString(std::wstring(c.Path)) << " kind "
                                        << static_cast<int>(c.Kind));
        TEmptinessInputs inputs;
        inputs.QuickSearch = c.QuickSearch;
        inputs.Filter = c.Filter;
        inputs.DisableTillRefresh = c.DisableTillRefresh;
        inputs.Kind = c.Kind;
        inputs.Path = c.Path;
        inputs.DriveType = c.DriveType;
        EXPECT_EQ(ChooseEmptinessCheck(inputs), c.Expected);
    }
}

TEST(PaneRules, AFolderOfHiddenEntriesHasNoVisibleEntry)
{
    TestSupport::TempDir dir;
    std::wstring folder = dir.File(L"f");
    // The folder has not been created yet; a failed search must read as no visible entry.
    EXPECT_FALSE(FolderHasVisibleEntry(folder)) << "a missing folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(FolderHasVisibleEntry(folder)) << "only . and ..";

    std::wstring hidden = folder + L"\\h.txt";
    HANDLE h = CreateFileW(hidden.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Replaces the file's whole attribute set, so that hidden is what the check finds whatever the
    // creation added.
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(FolderHasVisibleEntry(folder)) << "a hidden file only";
    // Both spellings of the folder must give the same answer, here and again once a visible entry
    // exists.
    EXPECT_FALSE(FolderHasVisibleEntry(folder + L"\\")) << "with a trailing backslash";

    ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
    EXPECT_TRUE(FolderHasVisibleEntry(folder)) << "a visible subfolder";
    EXPECT_TRUE(FolderHasVisibleEntry(folder + L"\\"));
}

// --- selection after going up

TEST(PaneRules, GoingUpSelectsTheFirstComponentBelowTheNewFolder)
{
    struct Case
    {
        const wchar_t *LastPathRaw;
        const wchar_t *Path;
        const wchar_t *Expected;
    };
    // The match is by whole components and ignores case. From C:\A\B\C up to C:\A the answer is
    // C:\A\B, not the full old path. C:\Ab\x does not lie below C:\A although the text begins
    // alike, so it gives an empty string, as do an equal path, a deeper one, another drive and an
    // empty input on either side.
    const Case cases[] = {
        {L"C:\\A\\B", L"C:\\A", L"C:\\A\\B"},
        {L"C:\\A\\B\\C", L"C:\\A", L"C:\\A\\B"},
        {L"C:\\Alpha\\Beta\\Gamma", L"c:\\alpha", L"C:\\Alpha\\Beta"},
        {L"C:\\A", L"C:\\", L"C:\\A"},
        {L"C:\\A\\B", L"C:\\", L"C:\\A"},
        {L"\\\\srv\\share\\Dir\\x", L"\\\\srv\\share", L"\\\\srv\\share\\Dir"},
        {L"C:\\Ab\\x", L"C:\\A", L""},
        {L"C:\\A", L"C:\\A", L""},
        {L"C:\\A", L"C:\\A\\B", L""},
        {L"D:\\A\\B", L"C:\\A", L""},
        {L"", L"C:\\A", L""},
        {L"C:\\A\\B", L"", L""},
    };
    for (const Case &c : cases)
    {
        std::wstring raw = c.LastPathRaw;
        // Lowered one character at a time, so it keeps the length of the raw path and a position
        // found in one is valid in the other. The result must come from the raw text: going up to
        // c:\alpha still answers C:\Alpha\Beta.
        std::wstring lower = raw;
        for (wchar_t &ch : lower)
            ch = static_cast<wchar_t>(towlower(ch));
        SCOPED_TRACE(testing::PrintToString(raw) + " -> " + testing::PrintToString(std::wstring(c.Path)));
        EXPECT_EQ(ChildAfterGoingUp(lower, raw, c.Path), c.Expected);
    }
}

// --- the unavailable-path page

TEST(PaneRules, ThePageKindFollowsTheDriveType)
{
    struct Case
    {
        UINT DriveType;
        const wchar_t *Path;
        int Expected;
    };
    // For removable and CD drives the path matters as well as the type: the root, with or without
    // its backslash, gives 0 and a folder below it gives 2. A drive with no root gives 0 even for
    // a subfolder, and fixed, remote and unknown drives give 1.
    const Case cases[] = {
        {DRIVE_NO_ROOT_DIR, L"Q:\\", 0}, {DRIVE_NO_ROOT_DIR, L"Q:\\Photos", 0}, {DRIVE_REMOVABLE, L"E:\\", 0},
        {DRIVE_REMOVABLE, L"E:", 0},     {DRIVE_REMOVABLE, L"E:\\Photos", 2},   {DRIVE_CDROM, L"D:\\", 0},
        {DRIVE_CDROM, L"D:\\Setup", 2},  {DRIVE_RAMDISK, L"R:\\x", 2},          {DRIVE_REMOTE, L"\\\\srv\\share\\x", 1},
        {DRIVE_FIXED, L"C:\\gone", 1},   {DRIVE_UNKNOWN, L"X:\\y", 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Path)));
        EXPECT_EQ(NonConnectedPageKind(c.DriveType, c.Path), c.Expected);
    }

    // A root always ends in a backslash, even where the input has none, and keeps the case of the
    // drive letter. For a share it is the server and share together; text with neither a drive nor
    // a share gives an empty string.
    const std::pair<const wchar_t *, const wchar_t *> roots[] = {
        {L"C:\\A\\B", L"C:\\"},
        {L"e:", L"e:\\"},
        {L"\\\\srv\\share\\x\\y", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share", L"\\\\srv\\share\\"},
        {L"::{bogus}", L""},
        {L"", L""},
    };
    for (const auto &[path, root] : roots)
        EXPECT_EQ(PathDriveRoot(path), root) << testing::PrintToString(std::wstring(path));
}

TEST(PaneRules, UpFromThePageWalksToTheNearestExistingFolder)
{
    struct Case
    {
        const wchar_t *Path;
        std::set<std::wstring> Existing;
        std::optional<std::wstring> Expected;
    };
    // 315 characters in all, more than MAX_PATH, so a fixed buffer of that size would not hold it.
    // The string must outlive the table, which stores a pointer into it.
    const std::wstring longPath =
        L"C:\\" + std::wstring(60, L'a') + L"\\" + std::wstring(120, L'b') + L"\\" + std::wstring(130, L'c');
    // An empty target and no target are different results. C:\A with nothing existing, not even
    // the drive, gives an empty string, while text that is no file system path, such as 1:\x or a
    // bare name, gives nullopt. A path starting with two backslashes goes up exactly one level
    // although no folder is listed as existing, and from the share itself it gives the empty
    // string.
    const Case cases[] = {
        {L"C:\\A\\B\\C", {L"C:\\A"}, L"C:\\A"},
        {L"C:\\nonexistent\\x", {L"C:\\"}, L"C:\\"},
        {L"C:\\A", {}, L""},
        {L"Q:\\", {}, L""},
        {L"Q:\\", {L"Q:\\"}, L"Q:\\"},
        {L"Q:", {}, L""},
        {longPath.c_str(), {L"C:\\"}, L"C:\\"},
        {L"\\\\srv\\share\\Dir\\Sub", {}, L"\\\\srv\\share\\Dir"},
        {L"\\\\srv\\share\\Dir", {}, L"\\\\srv\\share"},
        {L"\\\\srv\\share", {}, L""},
        {L"\\\\?\\C:\\A\\B", {}, L"\\\\?\\C:\\A"},
        {L"::{bogus}", {}, std::nullopt},
        {L"1:\\x", {}, std::nullopt},
        {L"relative", {}, std::nullopt},
        {L"", {}, std::nullopt},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Path)));
        std::vector<std::wstring> asked;
        std::optional<std::wstring> target = UpTargetFromPage(c.Path, [&](const std::wstring &folder) {
            asked.push_back(folder);
            return c.Existing.count(folder) > 0;
        });
        EXPECT_EQ(target, c.Expected);
        for (const std::wstring &folder : asked)
            EXPECT_FALSE(folder.starts_with(L"\\\\")) << "a network folder is never asked on the main thread";
    }
}

TEST(PaneRules, UpIsOfferedForTextsThatReadAsFileSystemPaths)
{
    // A backslash counts from the fifth character on: abcd\e is accepted, while abc\d and ab\c are
    // not. A colon in second place is not enough by itself, since the text beginning with two
    // colons is refused although C: is accepted.
    const std::pair<const wchar_t *, bool> cases[] = {
        {L"C:", true},      {L"C:\\x", true},         {L"\\\\srv", true},   {L"Libraries\\Music", true},
        {L"abcd\\e", true}, {L"abc\\d", false},       {L"ab\\c", false},    {L"C", false},
        {L"", false},       {L"::{20D04FE0}", false}, {L"Computer", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(LooksLikeFileSystemPath(text), expected) << testing::PrintToString(std::wstring(text));
}

// --- view modes

TEST(PaneRules, ViewModesMapOntoStyleIconSizeAndTheShellsMode)
{
    struct Case
    {
        int Value;
        int ImageSize;
        bool Vista;
        bool Valid;
        int Style;
        bool SetsSize;
        int IconSize;
        UINT ShellMode;
    };
    // The image size passed in matters for value 1 alone, and there only with the Vista flag set;
    // without it the size becomes isMedium. The other modes bring their own size, so value 5 gives
    // isLarge although isSmall went in. Value -1 chooses the automatic style and leaves the icon
    // size as it is. 0, 8 and the far-off values are invalid.
    const Case cases[] = {
        {1, isLarge, true, true, vmIcon, true, isLarge, FVM_ICON},
        {1, isExtraLarge, true, true, vmIcon, true, isExtraLarge, FVM_ICON},
        {1, isLarge, false, true, vmIcon, true, isMedium, FVM_ICON},
        {2, isLarge, true, true, vmSmallIcon, true, isSmall, FVM_SMALLICON},
        {3, isLarge, true, true, vmList, true, isSmall, FVM_LIST},
        {4, isLarge, true, true, vmDetails, true, isSmall, FVM_DETAILS},
        {5, isSmall, true, true, vmThumbnail, true, isLarge, FVM_THUMBNAIL},
        {6, isSmall, true, true, vmTile, true, isMedium, FVM_TILE},
        {7, isSmall, true, true, vmContent, true, isMedium, FVM_CONTENT},
        {-1, isLarge, true, true, vmAuto, false, 0, static_cast<UINT>(FVM_AUTO)},
        {0, 0, true, false, 0, false, 0, 0},
        {8, 0, true, false, 0, false, 0, 0},
        {-666, 0, true, false, 0, false, 0, 0},
        {4000, 0, true, false, 0, false, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "value " << c.Value << " vista " << c.Vista);
        TViewModeChange change = ViewModeChange(c.Value, c.ImageSize, c.Vista);
        EXPECT_EQ(change.Valid, c.Valid);
        // For a refused value the other fields are not part of the rule and are not compared.
        if (!c.Valid)
            continue;
        EXPECT_EQ(change.Style, c.Style);
        EXPECT_EQ(change.SetIconSize, c.SetsSize);
        // When the change sets no size, IconSize has no agreed value, so the table's 0 for the
        // automatic mode is just a filler.
        if (c.SetsSize)
        {
            EXPECT_EQ(change.IconSize, c.IconSize);
        }
        EXPECT_EQ(FolderViewModeOfStyle(change.Style), c.ShellMode);
    }
    // A stored view code reads back into a mode that the table takes.
    int mode = 0, size = 0;
    // A round trip: style and size are packed into one code, unpacked into mode and size, and fed
    // to ViewModeChange, which must arrive at the same style again. The two encodings have to be
    // changed together.
    ViewStyleCodeToMode(ViewStyleCode(vmDetails, isSmall), mode, size);
    EXPECT_EQ(FolderViewModeOfStyle(ViewModeChange(mode, size, true).Style), static_cast<UINT>(FVM_DETAILS));
    ViewStyleCodeToMode(ViewStyleCode(vmIcon, isLarge), mode, size);
    TViewModeChange large = ViewModeChange(mode, size, true);
    EXPECT_EQ(large.Style, vmIcon);
    // Checks that the size survives the trip too, not just the style: isLarge must still come out
    // as 96 pixels.
    EXPECT_EQ(IconSizePixels(large.IconSize), 96);
}

} // namespace
