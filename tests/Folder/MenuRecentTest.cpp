/*
 * Checks how the recent-folders list is put together from file dialogs, pins, arrived media,
 * file-manager windows and the main program's shared block of open folders. The first cases record
 * dialogs and pins and let FillRecentFavorites turn them into favourites; the join cases hand
 * made-up sources straight to JoinRecentFolders; the last ones write a block of their own and read
 * it through ReadOpenFoldersBlock and CreateCurrentFoldersSubmenu. Dialog records, pins, the list
 * host and the block name outlive a test, so whoever sets them has to undo them.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "Common/Globals.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/ListHost.h"
#include "Folder/Model/MenuRecent.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

std::wstring Key(std::wstring path)
{
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return Rtl::LowerCase(path);
}

class MenuRecent : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        IsProgramTerminated = false;
        ExternalDialogsTesting::Reset();
        // A real window that is never shown plays the open dialog, so its handle stays valid for
        // the whole case.
        dialog = CreateWindowExW(0, L"STATIC", L"Open", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        // The records that name the window go before the window does.
        ExternalDialogsTesting::Reset();
        DestroyWindow(dialog);
    }

    // Real folders, because some cases ask the disk whether the path exists and is a folder.
    TestSupport::TempDir closedFolder;
    TestSupport::TempDir openFolder;
    HWND dialog = nullptr;
};

} // namespace

TEST_F(MenuRecent, TheRecentListShowsTheDialogsFoldersOnceEachAndLeavesOutTheMenusOwnDialog)
{
    ExternalDialogsJustAdd(NoDialogWindow(), closedFolder.Path(), false);
    ExternalDialogsJustAdd(dialog, openFolder.Path(), false);
    // The same folder from a dialog closed earlier, written otherwise.
    ExternalDialogsJustAdd(NoDialogWindow(), Rtl::UpperCase(openFolder.Path()), false);

    TFavoriteCollection collection;
    // Put in beforehand to show that a fill replaces what the collection held instead of adding to
    // it.
    collection.Add(std::make_shared<TFavorite>(L"stale", L"C:\\Stale", L""));
    FillRecentFavorites(collection, false, nullptr, false);
    // A multiset keeps duplicates, so a folder listed twice would fail the comparison; a plain set
    // would hide it. The order is not checked here.
    std::multiset<std::wstring> paths;
    for (const TFavoritePtr &favorite : collection)
    {
        paths.insert(Key(favorite->Path));
        EXPECT_EQ(favorite->ItemType, ftRecentDialog);
        EXPECT_EQ(favorite->ItemTypeInitial, ftRecentDialog);
        EXPECT_FALSE(favorite->Caption.empty());
        EXPECT_TRUE(favorite->Params.empty());
    }
    EXPECT_EQ(paths, (std::multiset<std::wstring>{Key(closedFolder.Path()), Key(openFolder.Path())}));

    // The menu opened over the dialog does not offer the dialog's own folder from it.
    ExternalDialogsTesting::Reset();
    // Without the reset above, openFolder would still have its record from the closed dialog, and
    // the result would not depend on the open dialog alone.
    ExternalDialogsJustAdd(NoDialogWindow(), closedFolder.Path(), false);
    ExternalDialogsJustAdd(dialog, openFolder.Path(), false);
    FillRecentFavorites(collection, false, dialog, false);
    ASSERT_EQ(collection.Count(), 1);
    EXPECT_EQ(Key(collection[0]->Path), Key(closedFolder.Path()));
}

// A refill keeps the favourite of an entry that stayed as it was (a list finds its row by it); one
// changed meanwhile is made anew as the list has it now.
TEST_F(MenuRecent, ARefillKeepsTheFavouritesOfTheEntriesThatStayedAsTheyWere)
{
    ExternalDialogsJustAdd(NoDialogWindow(), closedFolder.Path(), false);
    TFavoriteCollection collection;
    FillRecentFavorites(collection, false, nullptr, false);
    ASSERT_EQ(collection.Count(), 1);
    const TFavoritePtr first = collection[0];
    FillRecentFavorites(collection, false, nullptr, false);
    ASSERT_EQ(collection.Count(), 1);
    // Compares the pointers, so an equal copy would not pass.
    EXPECT_EQ(collection[0], first);

    // The entry now differs from what the list has for its path, which must make the next fill
    // replace it. Holding first keeps the old object alive, so the new one cannot turn up at the
    // same address.
    first->ItemType = ftRecentPin;
    FillRecentFavorites(collection, false, nullptr, false);
    ASSERT_EQ(collection.Count(), 1);
    EXPECT_NE(collection[0], first);
    EXPECT_EQ(collection[0]->ItemType, ftRecentDialog);
    EXPECT_EQ(Key(collection[0]->Path), Key(closedFolder.Path()));
}

// A folder listed as a dialog's and then pinned is made anew in its new kind; what the old entry knew of
// its path comes along, and the disk is not asked again for it.
TEST_F(MenuRecent, AnEntryMadeAnewInAnotherKindKeepsWhatWasKnownOfItsPath)
{
    ExternalDialogsJustAdd(NoDialogWindow(), closedFolder.Path(), false);
    TFavoriteCollection collection;
    FillRecentFavorites(collection, false, nullptr, false);
    ASSERT_EQ(collection.Count(), 1);
    const TFavoritePtr dialogEntry = collection[0];
    // These two questions make the entry learn its answers; they must come before the counter is
    // set, or there would be nothing to hand on.
    ASSERT_TRUE(dialogEntry->IsFolder(false));
    ASSERT_TRUE(dialogEntry->IsExists(false));

    int asks = 0;
    // Counts the times the disk is asked from here on. It refers to a local variable, so it has to
    // be taken out before the test ends.
    FolderCollectionTesting::SetDiskSleep([&asks](const std::wstring &) {
        ++asks;
        return false;
    });
    // The pin has the path of the dialog's entry, so the list still holds one entry, now of the
    // pin's kind.
    PinsAdd(L"Pinned", dialogEntry->Path, false, false);
    FillRecentFavorites(collection, false, nullptr, false);
    ASSERT_EQ(collection.Count(), 1);
    const TFavoritePtr pinEntry = collection[0];
    EXPECT_NE(pinEntry, dialogEntry);
    EXPECT_EQ(pinEntry->ItemType, ftRecentPin);
    EXPECT_TRUE(pinEntry->IsFolder(false));
    EXPECT_TRUE(pinEntry->IsExists(false));
    EXPECT_EQ(asks, 0) << "the disk was asked again";

    // An entry of another path takes nothing: its path is asked as before.
    auto other = std::make_shared<TFavorite>(L"Other", openFolder.Path(), L"");
    other->TakeKnownAnswers(*pinEntry);
    EXPECT_TRUE(other->IsFolder(false));
    // Also proves that the counter works, so the 0 above does not come from a hook that is never
    // called.
    EXPECT_EQ(asks, 1);
    FolderCollectionTesting::SetDiskSleep(nullptr);
    // The fixture resets only the dialog records, so the pin has to be removed by hand.
    PinsRemove(dialogEntry->Path, false);
}

TEST_F(MenuRecent, WithNoDialogsTheListIsEmpty)
{
    TFavoriteCollection collection;
    collection.Add(std::make_shared<TFavorite>(L"stale", L"C:\\Stale", L""));
    // The stale favourite must go even when there is nothing to put in its place.
    FillRecentFavorites(collection, true, nullptr, true);
    EXPECT_EQ(collection.Count(), 0);
}

namespace
{

// The path fills both text fields, as the join cases compare only path and kind.
TRecentFolder Row(const std::wstring &path, DWORD opened, TFavoriteType type)
{
    return {path, path, opened, type};
}

TZivuvuruWindow Window(const std::wstring &path, HWND handle)
{
    return {path, path, handle, L""};
}

// One run of the join: no window is left out when except is null, and now is the tick from which
// ages are counted. Passing it in lets a case place itself just after a wrap.
struct JoinCase
{
    const char *name;
    TRecentSources sources;
    HWND except;
    DWORD now;
    std::vector<std::pair<std::wstring, TFavoriteType>> expected; // top to bottom
};

// Dialog folders grow older by one millisecond each, D0 being the newest at 1000 seconds before
// now. Both pins are far older, so their place in the result cannot come from their time alone.
TRecentSources ManyDialogs(int count, DWORD now)
{
    TRecentSources sources;
    for (int i = 0; i < count; ++i)
        sources.Dialogs.push_back(Row(L"C:\\D" + std::to_wstring(i), now - 1000000 - i, ftRecentDialog));
    sources.Pins = {Row(L"C:\\P1", now - 5000000, ftRecentPin), Row(L"C:\\P2", now - 4000000, ftRecentPin)};
    return sources;
}

} // namespace

TEST(MenuRecentJoin, TheSourcesJoinSortedCutAndOncePerFolder)
{
    // Made-up handles with no window behind them; the case that uses them turns on whether a
    // window's handle equals except.
    const HWND w1 = reinterpret_cast<HWND>(0x1234);
    const HWND w2 = reinterpret_cast<HWND>(0x5678);
    // Just after the tick count wrapped: two minutes ago and ten minutes ago lie before the wrap.
    const DWORD wrapped = 30000;
    std::vector<std::pair<std::wstring, TFavoriteType>> twentyAndPins;
    // Of 25 dialog folders the newest 20 stay, D0 to D19, and D20 to D24 are cut. The two pins
    // come on top of the 20, which makes 22 rows.
    for (int i = 0; i < 20; ++i)
        twentyAndPins.push_back({L"C:\\D" + std::to_wstring(i), ftRecentDialog});
    twentyAndPins.insert(twentyAndPins.begin(), {{L"C:\\P1", ftRecentPin}, {L"C:\\P2", ftRecentPin}});

    std::vector<JoinCase> cases;
    cases.push_back({"nothing", {}, nullptr, 100000, {}});
    {
        TRecentSources s;
        s.Dialogs = {Row(L"C:\\Other", 99000, ftRecentDialog), Row(L"C:\\Both", 99500, ftRecentDialog)};
        // The paths match without regard to case, and the pin wins with its own spelling although
        // its tick of 10 is far older than the dialog's 99500. The other folder, opened one second
        // before now, stands above the pin.
        s.Pins = {Row(L"c:\\BOTH", 10, ftRecentPin)};
        cases.push_back({"pin and dialog of one folder",
                         s,
                         nullptr,
                         100000,
                         {{L"C:\\Other", ftRecentDialog}, {L"c:\\BOTH", ftRecentPin}}});
    }
    cases.push_back({"more than 20 besides the pins", ManyDialogs(25, 10000000), nullptr, 10000000, twentyAndPins});
    {
        TRecentSources s;
        // 30000 - 600000 wraps to 4294397296, which looks later than now, but now minus that is
        // 600000 again. Ages must be taken by unsigned subtraction, not by comparing ticks. The
        // drive from two minutes ago stands above the pin, the folder from ten minutes ago below
        // it.
        s.Dialogs = {Row(L"C:\\Ten", wrapped - 600000, ftRecentDialog)};
        s.Media = {Row(L"E:\\", wrapped - 120000, ftRecentMedia)};
        s.Pins = {Row(L"C:\\Pin", wrapped - 3000000, ftRecentPin)};
        cases.push_back({"across the wrap",
                         s,
                         nullptr,
                         wrapped,
                         {{L"E:\\", ftRecentMedia}, {L"C:\\Pin", ftRecentPin}, {L"C:\\Ten", ftRecentDialog}}});
    }
    {
        TRecentSources s;
        s.Windows = {Window(L"C:\\Over", w1), Window(L"C:\\Beside", w2)};
        // Only the window whose handle equals except drops out; the other one stays.
        cases.push_back({"the window the menu is over", s, w1, 100000, {{L"C:\\Beside", ftRecentZivuvuru}}});
    }
    {
        TRecentSources s;
        // When the block and a window name the same folder, the block's row is kept, with its own
        // spelling and kind.
        s.OpenFolders = {{L"system32", L"C:\\windows\\system32", 99000}};
        s.Windows = {Window(L"C:\\Windows\\System32", w2)};
        cases.push_back({"block and file-manager window of one folder",
                         s,
                         nullptr,
                         100000,
                         {{L"C:\\windows\\system32", ftRecentQuorvelle}}});
    }

    for (JoinCase &c : cases)
    {
        const std::vector<TRecentFolder> list = JoinRecentFolders(c.sources, c.except, c.now);
        std::vector<std::pair<std::wstring, TFavoriteType>> got;
        for (const TRecentFolder &r : list)
            got.push_back({r.Path, r.FavoriteType});
        // Compares order, spelling and kind at once, and a failing case does not keep the rest
        // from running.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

namespace
{

// A stand-in for the main program's block under a name of the test's own.
class FixtureBlock
{
  public:
    // The mapping has no file behind it, and Windows hands it out filled with zeros. If making it
    // fails the view stays null, so Ok must be asked before Block is used.
    explicit FixtureBlock(const std::wstring &name, DWORD size = sizeof(TOpenFoldersBlock))
    {
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
        view_ = static_cast<std::byte *>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
    }
    // A named mapping lasts while a handle or a view of it is open; once both are released here,
    // the name can no longer be opened.
    ~FixtureBlock()
    {
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
    }
    TOpenFoldersBlock &Block()
    {
        return *reinterpret_cast<TOpenFoldersBlock *>(view_);
    }
    bool Ok() const
    {
        return view_ != nullptr;
    }

  private:
    HANDLE mapping_ = nullptr;
    std::byte *view_ = nullptr;
};

std::wstring TestBlockName()
{
    // The process id keeps test runs at the same time from sharing one block.
    return L"QZ-MenuRecentTest-" + std::to_wstring(GetCurrentProcessId());
}

void WriteThree(TOpenFoldersBlock &block)
{
    const std::wstring paths[] = {L"C:\\windows", L"C:\\windows\\inf", L"C:\\windows\\system32"};
    for (int i = 0; i < 3; ++i)
    {
        wcscpy(block.Records[i].TabCaption, (L"Tab " + std::to_wstring(i)).c_str());
        wcscpy(block.Records[i].FolderPath, paths[i].c_str());
        // The ticks are 1000, 1001 and 1002, so each record can be told apart by its time.
        block.Records[i].LastActive = 1000u + i;
    }
    block.FolderCount = 3;
}

// Differs from the plain host in one answer, so what changes under it comes from reading the
// block.
class FolderProgramHost : public TPlainFolderListHost
{
  public:
    bool RecentReadsOpenFoldersBlock() override
    {
        return true;
    }
};

} // namespace

TEST(MenuRecentBlock, TheBlockIsReadWithItsCountAndFieldsClamped)
{
    const std::wstring name = TestBlockName();
    FixtureBlock fixture(name);
    ASSERT_TRUE(fixture.Ok());
    WriteThree(fixture.Block());
    // Records past the third are filled, so a count beyond 3 shows up as more rows.
    for (int i = 3; i < OpenFoldersMaxRecords; ++i)
    {
        fixture.Block().Records[i] = fixture.Block().Records[0];
        // Record 3 becomes G:\windows, record 4 H:\windows and so on, so the extra rows have paths
        // of their own.
        fixture.Block().Records[i].FolderPath[0] = static_cast<wchar_t>(L'D' + i);
    }

    const std::vector<TOpenFolder> three = ReadOpenFoldersBlock(name);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].Caption, L"Tab 2");
    EXPECT_EQ(three[2].Path, L"C:\\windows\\system32");
    EXPECT_EQ(three[2].LastActive, 1002u);

    // The count is clamped at both ends: negative ones read nothing, and 11 reads only the 10
    // records there is room for.
    const struct
    {
        int32_t count;
        size_t read;
    } counts[] = {{-1, 0}, {11, 10}, {INT32_MIN /* 2^31 as stored */, 0}, {0, 0}};
    for (const auto &c : counts)
    {
        fixture.Block().FolderCount = c.count;
        EXPECT_EQ(ReadOpenFoldersBlock(name).size(), c.read) << c.count;
    }

    // Fields filled to their last unit carry no terminator: they end with their field.
    fixture.Block().FolderCount = 1;
    // With no zero left in the field, a reader looking for one would run on past its end; the
    // texts expected below have exactly the length of their fields.
    std::fill(std::begin(fixture.Block().Records[0].TabCaption), std::end(fixture.Block().Records[0].TabCaption), L'c');
    std::fill(std::begin(fixture.Block().Records[0].FolderPath), std::end(fixture.Block().Records[0].FolderPath), L'p');
    const std::vector<TOpenFolder> full = ReadOpenFoldersBlock(name);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].Caption, std::wstring(OpenFoldersCaptionUnits, L'c'));
    EXPECT_EQ(full[0].Path, std::wstring(OpenFoldersPathUnits, L'p'));
}

TEST(MenuRecentBlock, OnlyTheFolderProgramListsTheBlockAndOnlyAfterFindingTheMainProgram)
{
    const std::wstring name = TestBlockName();
    // Keeps a block of a running main program out of the test.
    MenuRecentTesting::SetBlockName(name);
    FolderProgramHost folderProgram;
    // Counts only the rows that came from the block, as the list may hold rows of other sources
    // too.
    auto typesOf = [](const std::vector<TRecentFolder> &list) {
        size_t quorvelle = 0;
        for (const TRecentFolder &r : list)
            quorvelle += r.FavoriteType == ftRecentQuorvelle;
        return quorvelle;
    };
    {
        // Lives only in this scope, so the block is gone for the checks on the log further down.
        FixtureBlock fixture(name);
        ASSERT_TRUE(fixture.Ok());
        WriteThree(fixture.Block());
        // The main program's build, whatever it is told.
        SetFolderListHost(nullptr);
        EXPECT_EQ(typesOf(CreateCurrentFoldersSubmenu(true, nullptr, true)), 0u);
        SetFolderListHost(&folderProgram);
        // All three conditions hold here: a host that reads the block and both flags true. The
        // line before and the two after each take one away and get no rows.
        EXPECT_EQ(typesOf(CreateCurrentFoldersSubmenu(true, nullptr, true)), 3u);
        EXPECT_EQ(typesOf(CreateCurrentFoldersSubmenu(false, nullptr, true)), 0u);
        EXPECT_EQ(typesOf(CreateCurrentFoldersSubmenu(true, nullptr, false)), 0u);
    }

    // No block: said in the log only when a workspace window was found, and the reader makes none.
    TestSupport::LogCapture log;
    log.Start();
    CreateCurrentFoldersSubmenu(false, nullptr, true);
    EXPECT_FALSE(log.Contains(L"Not found"));
    CreateCurrentFoldersSubmenu(true, nullptr, true);
    EXPECT_TRUE(log.Contains(L"Not found"));
    log.Stop();
    // Opening succeeds only if a mapping of that name exists, so null shows that the reader opens
    // the block and does not create it.
    HANDLE left = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    EXPECT_EQ(left, nullptr);
    // The check above does not end the test when it fails, and a handle left open would keep the
    // name alive.
    if (left)
        CloseHandle(left);

    // The host is a local object, so the lists must let go of it before the test returns.
    SetFolderListHost(nullptr);
    MenuRecentTesting::SetBlockName(L"");
}
