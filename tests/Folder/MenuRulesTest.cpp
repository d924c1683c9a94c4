// The folder menu's plain decisions: placement, the workspace window's status text, what each kind of
// target offers, and the shell names of special folders.
#include <gtest/gtest.h>

#include <string>

#include "Common/WorkspaceMessages.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/MenuRules.h"
#include "Platform/Runtime/Strings.h"

using namespace MenuRules;

namespace
{

// The right and bottom of a RECT lie just outside it, so this monitor is 1920 by 1080 pixels and a
// menu whose right edge comes to 1920 still fits.
constexpr RECT kMonitor{0, 0, 1920, 1080};

// Normally the left edge is the point plus 5, and the top is the point less half the height. If
// the right edge would pass the monitor's, the menu flips to end 5 pixels left of the point: from
// 1900 with width 300, 1905 + 300 is too far, so Left is 1900 - 5 - 300 = 1595.
TEST(FolderMenuRules, TheMenuStandsBesideThePointAndStaysOnItsMonitor)
{
    struct Case
    {
        const char *name;
        POINT point;
        int width, height;
        RECT monitor;
        int left, top;
        bool flipped;
    };
    // The pair at 1615 and 1616 pins the limit: 1615 + 5 + 300 is exactly 1920 and stays, one
    // pixel more flips. Vertically the menu is pushed back inside instead: 1000 - 200 = 800 would
    // end at 1200, so Top becomes 1080 - 400 = 680. The second monitor ends at x = 0, which shows
    // that the limits come from the rectangle passed in and not from zero or the screen size.
    const Case cases[] = {
        {"room on the right", {500, 500}, 300, 200, kMonitor, 505, 400, false},
        {"right edge: left of the point", {1900, 500}, 300, 200, kMonitor, 1595, 400, true},
        {"ends on the right edge", {1615, 500}, 300, 200, kMonitor, 1620, 400, false},
        {"a pixel past the right edge", {1616, 500}, 300, 200, kMonitor, 1311, 400, true},
        {"too high: the monitor's top", {500, 100}, 300, 400, kMonitor, 505, 0, false},
        {"too low: the monitor's bottom", {500, 1000}, 300, 400, kMonitor, 505, 680, false},
        {"point above every monitor: the nearest one's top", {1900, -300}, 300, 400, kMonitor, 1595, 0, true},
        {"second monitor left of the primary", {-100, 500}, 300, 200, {-1280, 0, 0, 1024}, -405, 400, true},
        {"odd height halves toward zero", {500, 500}, 300, 201, kMonitor, 505, 400, false},
    };
    for (const Case &c : cases)
    {
        // No favourites width is passed here, so the width of the whole menu decides the side.
        const TMenuPlacement p = PlaceMenu(c.point, c.width, c.height, c.monitor);
        EXPECT_EQ(p.Left, c.left) << c.name;
        EXPECT_EQ(p.Top, c.top) << c.name;
        EXPECT_EQ(p.Flipped, c.flipped) << c.name;
    }
}

// The side depends on the favourites column alone, so a recent column that changes between
// showings can't make the menu jump across the point. At 1400, 1405 + 300 fits and the side stays
// right; a whole width of 601 would end at 2006, so Left moves back to 1920 - 601 = 1319. At 1700,
// 1705 + 300 is too far and the menu flips, with Left at 1700 - 5 - 401 = 1294.
TEST(FolderMenuRules, TheFavouritesDecideTheSideAndARecentColumnThatDoesNotFitMovesTheMenuLeft)
{
    struct Case
    {
        const char *name;
        POINT point;
        int favourites, width; // the favourites column with its frame, the whole menu
        int left;
        // Being moved left to fit is not a flip: this stays false even where the menu then covers
        // the point.
        bool flipped;
    };
    // Over the same window (the same point) with recent columns of 100, 300 and 500 pixels: the same side.
    const Case cases[] = {
        {"both fit on the right", {1400, 500}, 300, 401, 1405, false},
        {"the recent column does not: moved left", {1400, 500}, 300, 601, 1319, false},
        {"nor a wider one", {1400, 500}, 300, 801, 1119, false},
        {"the favourites do not fit: flipped", {1700, 500}, 300, 401, 1294, true},
        {"flipped whatever the recent column", {1700, 500}, 300, 801, 894, true},
        {"a menu wider than the monitor starts at its left", {100, 500}, 300, 2100, 0, false},
    };
    for (const Case &c : cases)
    {
        const TMenuPlacement p = PlaceMenu(c.point, c.width, 200, kMonitor, c.favourites);
        EXPECT_EQ(p.Left, c.left) << c.name;
        EXPECT_EQ(p.Flipped, c.flipped) << c.name;
        // Moving sideways leaves the height alone: 500 - 200 / 2 is 400 in every case.
        EXPECT_EQ(p.Top, 400) << c.name;
    }
}

// Parsing never rejects a text: a number that can't be read gives flags 0, a missing path gives an
// empty one, and either half is still used when the other is bad.
TEST(FolderMenuRules, AStatusTextIsReadAsFarAsItMakesSense)
{
    // Three characters of drive and 297 letters make 300, which is past the 260 that are kept.
    const std::wstring longPath = L"C:\\" + std::wstring(297, L'a');
    struct Case
    {
        std::wstring text;
        int flags;
        std::wstring path;
    };
    // The path starts after the blanks that follow the first word, so the x of "4x" is dropped
    // with the number. Blanks at the ends go, those inside the path stay. A minus sign gives 0 and
    // not a negative set of flags, and an overlong number ends at nine nines, which still fits an
    // int.
    const Case cases[] = {
        {L"4 C:\\x", 4, L"C:\\x"},
        {L"6 C:\\Data", 6, L"C:\\Data"},
        {L"  14   C:\\Two  Blanks  ", 14, L"C:\\Two  Blanks"},
        {L"abc", 0, L""},
        {L"abc C:\\x", 0, L"C:\\x"},
        {L"4x C:\\x", 4, L"C:\\x"},
        {L"", 0, L""},
        {L"2", 2, L""},
        {L"-2 C:\\x", 0, L"C:\\x"},
        {L"99999999999999999999 C:\\x", 999999999, L"C:\\x"},
        {L"8 " + longPath, 8, longPath.substr(0, 260)},
    };
    for (const Case &c : cases)
    {
        const TWorkspaceStatus s = ParseWorkspaceStatus(c.text);
        EXPECT_EQ(s.Flags, c.flags) << Rtl::ToUtf8(c.text);
        EXPECT_EQ(s.Path, c.path) << Rtl::ToUtf8(c.text);
    }
    EXPECT_EQ(ParseWorkspaceStatus(L"8 " + longPath).Path.size(), 260u);
}

// For a workspace window, 2 in the flags allows the vertical split and 4 the horizontal one; the
// other kinds ignore these flags. The reserved width is one row for each button that is both
// allowed and switched on in the settings.
TEST(FolderMenuRules, EachKindOfTargetOffersItsButtonsAndReservesTheirWidth)
{
    TFolderSettings all; // every button on
    TFolderSettings noTab;
    noTab.NewTab = false;
    TFolderSettings noWorkspace;
    noWorkspace.Workspace = false;
    constexpr int row = 26;
    struct Case
    {
        const char *name;
        TWindowType kind;
        int flags;
        // A reference, so the settings objects above must outlive the table.
        const TFolderSettings &settings;
        TPathSource source;
        bool tab, vertical, horizontal, workspace, recent, refresh;
        int reserved;
    };
    // Switching a button off takes away its width but not the permission: with noTab, AllowTab
    // stays true and only the reserved width shrinks. Flags 14 are 2 + 4 + 8; the 8 adds no
    // button, so the two splits make 2 * row.
    const Case cases[] = {
        {"file manager", wtZivuvuru, 0, all, TPathSource::ZivuvuruWindow, true, false, false, false, true, true, row},
        {"file manager, no tab button", wtZivuvuru, 0, noTab, TPathSource::ZivuvuruWindow, true, false, false, false,
         true, true, 0},
        {"workspace, horizontal only", wtQuorvelle, 4, all, TPathSource::WorkspaceStatus, true, false, true, false,
         true, false, 2 * row},
        {"workspace, both splits", wtQuorvelle, 6, all, TPathSource::WorkspaceStatus, true, true, true, false, true,
         false, 3 * row},
        {"workspace, both splits, temporary", wtQuorvelle, 14, noTab, TPathSource::WorkspaceStatus, true, true, true,
         false, true, false, 2 * row},
        {"workspace, no split", wtQuorvelle, 0, all, TPathSource::WorkspaceStatus, true, false, false, false, true,
         false, row},
        {"open dialog", wtOpenSaveDialog, 6, all, TPathSource::Dialog, false, false, false, false, true, true, 0},
        {"office dialog", wtOfficeDialog, 0, all, TPathSource::Dialog, false, false, false, false, true, true, 0},
        {"desktop", wtDesktop, 6, all, TPathSource::None, false, false, false, true, true, true, row},
        {"taskbar, no workspace button", wtTaskbar, 0, noWorkspace, TPathSource::None, false, false, false, true, true,
         true, 0},
        {"browse dialog", wtBrowseFolder, 0, all, TPathSource::None, false, false, false, false, true, true, 0},
        {"installer's browse dialog", wtBrowseFolderInno, 0, all, TPathSource::None, false, false, false, false, true,
         true, 0},
        {"unknown", wtUnknown, 6, all, TPathSource::None, false, false, false, false, false, false, 0},
        {"the menu itself", wtMenuItself, 0, all, TPathSource::None, false, false, false, false, false, false, 0},
    };
    for (const Case &c : cases)
    {
        const TKindState s = KindState(c.kind, c.flags, c.settings, row);
        EXPECT_EQ(s.PathSource, c.source) << c.name;
        EXPECT_EQ(s.AllowTab, c.tab) << c.name;
        EXPECT_EQ(s.AllowVertical, c.vertical) << c.name;
        EXPECT_EQ(s.AllowHorizontal, c.horizontal) << c.name;
        EXPECT_EQ(s.AllowWorkspace, c.workspace) << c.name;
        EXPECT_EQ(s.ShowRecent, c.recent) << c.name;
        EXPECT_EQ(s.RefreshPaths, c.refresh) << c.name;
        EXPECT_EQ(s.ReservedWidth, c.reserved) << c.name;
    }
}

// A click on the workspace button is handled as one on the desktop, even over an unknown target;
// the other buttons keep the target's own kind.
TEST(FolderMenuRules, TheWorkspaceButtonOpensANewWorkspaceWhateverTheTarget)
{
    for (TWindowType kind : {wtZivuvuru, wtQuorvelle, wtOpenSaveDialog, wtBrowseFolder, wtTaskbar, wtUnknown})
    {
        EXPECT_EQ(ClickKind(kind, fbWorkspace), wtDesktop) << int(kind);
        for (TFolderButton other : {fbMain, fbTab, fbVertical, fbHorizontal, fbPin})
            EXPECT_EQ(ClickKind(kind, other), kind) << int(kind) << " " << int(other);
    }
}

TEST(FolderMenuRules, TheSearchBarAndTheKeyRepeat)
{
    // The first argument is the group index, 0 for the main menu, and the second the number of
    // entries. The main menu has its bar even with one entry, a group only from four.
    EXPECT_TRUE(ShowsSearchBar(0, 1));
    EXPECT_FALSE(ShowsSearchBar(2, 3));
    EXPECT_TRUE(ShowsSearchBar(2, 4));

    // The arguments are the present time and that of the last forwarded key. The gap must be more
    // than 10: 1011 - 1000 passes, 1010 - 1000 doesn't.
    EXPECT_TRUE(KeyForwarded(1000, 0));
    EXPECT_TRUE(KeyForwarded(1011, 1000));
    EXPECT_FALSE(KeyForwarded(1010, 1000));
    EXPECT_FALSE(KeyForwarded(1003, 1000));
}

TEST(FolderMenuRules, TheMenuHidesOnDeactivationOnlyWhenNothingOfItsOwnTookTheActivation)
{
    struct Case
    {
        const char *name;
        bool visible, inShowing, popupTracks;
        bool hides;
    };
    // Each row after the first changes a single input of it, so each condition is shown to prevent
    // the hiding by itself.
    const Case cases[] = {
        {"another window activated", true, false, false, true},
        {"its own pop-up menu's owner took it", true, false, true, false},
        {"in the middle of being shown", true, true, false, false},
        {"hidden already", false, false, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HidesOnDeactivation(c.visible, c.inShowing, c.popupTracks), c.hides) << c.name;
}

TEST(FolderMenuRules, AGroupMenuStaysWhileItsGroupIsListedAndHasMembers)
{
    // Both conditions are needed: a listed group without members closes its menu, and so does a
    // group no longer listed, whatever its count.
    EXPECT_TRUE(GroupMenuStays(true, 3));
    EXPECT_FALSE(GroupMenuStays(true, 0)) << "its last member went";
    EXPECT_FALSE(GroupMenuStays(false, 3)) << "reloaded, or the group went";
}

// A name must match the whole path, without regard to case. A path below a special folder, such as
// Libraries\Music, comes back unchanged, as an ordinary path does.
TEST(FolderMenuRules, SpecialFoldersGoToTheFileManagerByShellName)
{
    // The names are set in lower case while the paths below vary theirs, so the match on NETWORK
    // depends on case being ignored.
    TSpecialNames names;
    names.Computer = L"this pc";
    names.Libraries = L"libraries";
    names.Network = L"network";
    names.ControlPanel = L"control panel";
    names.RecycleBin = L"recycle bin";
    names.Profile = L"user";
    // No home group on this system: an empty name matches nothing.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L"shell:mycomputerfolder"},
        {L"This PC", L"shell:mycomputerfolder"},
        {L"Libraries", L"shell:Libraries"},
        {L"NETWORK", L"shell:NetworkPlacesFolder"},
        {L"Control Panel", L"shell:ControlPanelFolder"},
        {L"Recycle Bin", L"shell:RecycleBinFolder"},
        {L"user", L"shell:Profile"},
        {L"C:\\Data", L"C:\\Data"},
        {L"Libraries\\Music", L"Libraries\\Music"},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(ShellNameForPath(path, names), expected) << Rtl::ToUtf8(path);
}

} // namespace
