// Folder-menu entries in a real list on a form: their paint, clicks, keys, icons and what they keep
// alive. The system around them (shell starts, pins, the beep, the disk, the program's host) is
// replaced by recorders, so no test starts or pins anything for real.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Paths.h"
#include "Common/Utils.h"
#include "Folder/Ui/Container.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Ui/ItemEditor.h"
#include "Folder/Ui/Item.h"
#include "Folder/Ui/ItemRules.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/Menu.h"
#include "Folder/Ui/MenuPresenter.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Pictures.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Support/Screenshot.h"

namespace
{

// The current and the initial kind are set alike, because unpinning a row goes back to the initial
// one. What a test needs beyond that, such as GroupIndex or IconIndex, it sets on the returned
// favourite before it makes the list.
TFavoritePtr Favorite(const std::wstring &caption, const std::wstring &path, TFavoriteType type,
                      const std::wstring &params = L"")
{
    auto favorite = std::make_shared<TFavorite>(caption, path, params);
    favorite->ItemType = favorite->ItemTypeInitial = type;
    return favorite;
}

// Fixture that sends every outside effect of a row into one list of texts, so a test clears
// events, acts and compares the whole list. The hooks are global and capture the fixture, so
// whatever SetUp installs must be taken out again in TearDown.
class FolderItem : public FavoritesTest::FavoritesFixture
{
  protected:
    void SetUp() override
    {
        FavoritesFixture::SetUp();
        // An exception handed to the application's handler does not fail a test by itself. Its
        // text is kept here, and tests that paint or click end by checking that errors is empty.
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
        host.log = &events;
        SetFolderListHost(&host);
        PinsTesting::SetHook([this](const std::wstring &call, const std::wstring &caption, const std::wstring &path) {
            events.push_back(L"pins " + call + L" " + caption + L"|" + path);
        });
        ExternalDialogsTesting::SetUpdateOpenedHook(
            [this](const std::wstring &path, bool) { events.push_back(L"dialog used " + path); });
        Ui::SetErrorBeepHook([this] { events.push_back(L"beep"); });
        // The space after the path is written even without parameters: notes.txt with -v gives
        // "start notes.txt -v", and the same start as administrator gives "start notes.txt admin
        // -v". The last argument is not recorded.
        MenuPresenterTesting::SetShellStarter(
            [this](const std::wstring &path, bool asAdmin, const std::wstring &params, const std::wstring &) {
                events.push_back(L"start " + path + (asAdmin ? L" admin " : L" ") + params);
            });
        // The form comes after the hooks, so nothing on it can run before they are in place.
        // Without a border its client area begins at the window's corner, which lets the tests use
        // row coordinates directly as pixel positions in a capture.
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBorderStyle(Ui::TBorderStyle::bsNone);
        form->SetColor(Ui::clWindow);
        form->SetBounds(50, 50, 320, 200);
    }
    void TearDown() override
    {
        // The form goes first, and the messages still queued are run while the recorders are in
        // place; only then are the hooks taken out. In the other order a late call from a row
        // could reach the real shell, pins or disk.
        form.reset();
        Ui::Application().ProcessMessages();
        MenuPresenterTesting::SetShellStarter(nullptr);
        FolderItemTesting::SetDiskSleep(nullptr);
        FolderItemTesting::SetDiskSpace(nullptr);
        FolderItemTesting::SetIconIndex(nullptr);
        FolderItemTesting::SetOsMajor(0);
        FolderItemTesting::ClearIconCache();
        Rtl::SetTickSource(nullptr);
        Ui::SetErrorBeepHook(nullptr);
        Ui::SetAskUserHook(nullptr);
        ExternalDialogsTesting::SetUpdateOpenedHook(nullptr);
        PinsTesting::SetHook(nullptr);
        SetFolderListHost(nullptr);
        if (module)
        {
            // The pictures are told to forget the module before it is unloaded, otherwise they
            // would keep a handle that is no longer valid.
            Ui::SetPictureModule(nullptr);
            FreeLibrary(module);
        }
        Ui::Application().OnException = nullptr;
        FavoritesFixture::TearDown();
    }

    // A list of these favourites on the form, laid out and numbered as the menus show them; each
    // click is recorded.
    TFolders *List(const std::vector<TFavoritePtr> &favorites, bool isFloatMenu = true, const std::wstring &path = L"")
    {
        // The collection moves into the list, but the favourites are shared pointers. A test
        // therefore keeps its own pointers and can find the row of each one with Row.
        auto recent = std::make_unique<TFavoriteCollection>();
        for (const TFavoritePtr &f : favorites)
            recent->Add(f);
        auto *list = new TFolders(
            form.get(), std::move(recent), false, isFloatMenu, false,
            [this](Ui::TComponent *, TFolderButton button, const std::wstring &p, const std::wstring &params) {
                // The button is written as its number, and path and parameters follow each other
                // without a separator. The main part gives "click 1 ", the tab part "click 2 ",
                // the vertical part "click 3 " and the workspace part "click 5 ".
                events.push_back(L"click " + std::to_wstring(button) + L" " + p + params);
            },
            Ui::clWindow, 0, ctRecent);
        FolderTesting::PresentAsMenu(*list);
        list->SetShowGroups(true);
        // Without a path the list is told NoPathEntered, so no row is taken for the target's
        // current folder. The empty search comes last, when groups and state are already set, and
        // lets every favourite through.
        list->UpdateState(wtUnknown, true, true, true, true, path.empty() ? std::wstring(NoPathEntered) : path);
        list->Search(L"", true);
        return list;
    }
    // Compares the pointers, not paths or captions, so two favourites of one folder each find
    // their own row. The result is null when the list has no row for the favourite; a caller that
    // is unsure must check before using it.
    static TFolderItem *Row(TFolders *list, const TFavoritePtr &favorite)
    {
        for (TFolderItem *item : TFoldersAccess::Items(*list))
            if (item->Favorite() == favorite)
                return item;
        return nullptr;
    }
    // Loads the pictures the built program carries: the part pictures and the icons.
    bool UseProgramPictures()
    {
        // The first cut drops the test program's name, the second its folder but keeps the
        // backslash: C:\out\tests\t.exe becomes C:\out\tests and then C:\out\. The built programs
        // are expected in that upper folder.
        std::wstring program = Rtl::ProgramFilePath();
        program.resize(program.find_last_of(L'\\'));
        program.resize(program.find_last_of(L'\\') + 1);
        // Loaded as data the program runs no code and only its resources can be read. The handle
        // stays in module until TearDown, since pictures may be fetched from it at any time during
        // the test.
        module = LoadLibraryExW((program + L"QuorvelleZivuvuru.exe").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (!module)
            return false;
        FolderItemTesting::LoadPartImagesFrom(module);
        Ui::SetPictureModule(module);
        // Answers for the part pictures only. A program that loads but lacks them also gives
        // false, and a test that asserts this stops before it compares any pixels.
        return FolderItemTesting::PartImagesLoaded();
    }
    // Only the height is set; the width stays as the test left it. The messages are run before
    // returning, so the rows have their windows and have painted when a capture or a mouse message
    // follows.
    void ShowForm(int height)
    {
        form->SetClientHeight(height);
        form->Show();
        Ui::Application().ProcessMessages();
    }

    FolderTesting::FakeListHost host;
    // One list for all recorders, so the order between different effects can be checked too: a
    // recent dialog folder must give its click first and "dialog used" after it.
    std::vector<std::wstring> events;
    std::vector<std::wstring> errors;
    std::unique_ptr<Ui::TForm> form;
    // Null unless UseProgramPictures loaded the program; TearDown frees it only then.
    HMODULE module = nullptr;
};

// The BGRA pixel of a capture as a COLORREF.
COLORREF PixelAt(const TestSupport::WindowPixels &shot, int x, int y)
{
    // Four bytes a pixel, rows from the top without padding: in a capture 320 wide, x 2 and y 1
    // give (320 + 2) * 4 = 1288. Blue comes first, so red is read at i + 2. Nothing checks the
    // range, so the caller must first see that the capture is not empty and keep x and y inside
    // it.
    const size_t i = (static_cast<size_t>(y) * shot.Width + x) * 4;
    return RGB(shot.Bgra[i + 2], shot.Bgra[i + 1], shot.Bgra[i]);
}

// Makes one row active and one of its parts hot, so that a single capture shows both fills: the
// stronger one of the hot part and the lighter one of the active row's main part.
TEST_F(FolderItem, ScreenshotOfRecentRowsWithAHotRowShowingAllFiveButtons)
{
    ASSERT_TRUE(UseProgramPictures()) << "the built program carries the part pictures";
    FolderItemTesting::SetOsMajor(6);
    const std::wstring docs = Folder(L"Documents");
    const std::wstring music = Folder(L"Music");
    std::vector<TFavoritePtr> favorites = {Favorite(L"Documents", docs, ftRecentQuorvelle),
                                           Favorite(L"Music", music, ftRecentPin),
                                           Favorite(L"Projects", Folder(L"Projects"), ftRecentDialog)};
    TFolders *list = List(favorites);
    ShowForm(list->GetHeight());
    TFolderItem *hot = Row(list, favorites[0]);
    list->SetActiveItem(hot);
    TFolderItemAccess::SetHotPart(*hot, fbVertical);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(hot->TopDownPosition(), 0);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"TFolderItemRecentRows"));

    // The hot part's fill, then the main part's, in the colours before Windows 10.
    const TestSupport::WindowPixels shot = TestSupport::CaptureWindow(form->Handle());
    ASSERT_FALSE(shot.Bgra.empty());
    const RECT main = TFolderItemAccess::Main(*hot);
    // A COLORREF holds blue, green and red from its high byte down, so 0xFFEFDE is a light blue
    // with red DE. The probe lies three pixels in from the right and top edges of the main part.
    EXPECT_EQ(PixelAt(shot, hot->BoundsRect().left + main.right - 3, hot->Top() + 3), 0xFFEFDEu);
    // The tab part stands between the main and the vertical part. It is as wide as the row is
    // high, with one pixel between parts: with main.right at 200 and a height of 22 the vertical
    // part begins at 200 + 1 + 22 + 1 = 224.
    const int vertical = main.right + 1 + hot->Height() + 1;
    EXPECT_EQ(PixelAt(shot, hot->BoundsRect().left + vertical + 1, hot->Top() + 1), 0xFFDFBFu);
    EXPECT_TRUE(errors.empty());
}

// Puts a current folder, a group, a disk and nine recent folders in one list, so that one picture
// covers the frame, the group's fill, the free space and positions of two digits.
TEST_F(FolderItem, ScreenshotOfNumberedRowsAGroupAndADiskWithLowFreeSpace)
{
    ASSERT_TRUE(UseProgramPictures());
    FolderItemTesting::SetOsMajor(10);
    // The disk has to count as awake, because the space of a sleeping one is not read and the row
    // would have nothing to write at its right end.
    FolderItemTesting::SetDiskSleep([](const std::wstring &) { return false; });
    FolderItemTesting::SetDiskSpace([](const std::wstring &, uint64_t &total, uint64_t &free) {
        // The shift needs 64 bits: 500 shifted by 30 does not fit an int, hence the ull on both
        // numbers.
        total = 500ull << 30;
        free = 20ull << 30; // 4 %
        return true;
    });
    const std::wstring docs = Folder(L"Documents");
    auto group = Favorite(L"Work", L"", ftGroup);
    group->GroupIndex = 1;
    std::vector<TFavoritePtr> favorites = {Favorite(L"Documents", docs, ftFavorite), group,
                                           Favorite(L"System (C:)", L"C:", ftFavorite)};
    // Nine more rows make twelve, which takes the positions past 9. The checks below look at both
    // sides of that step, 9 and 10.
    for (int i = 0; i < 9; ++i)
        favorites.push_back(
            Favorite(L"Folder " + std::to_wstring(i + 1), Folder(L"F" + std::to_wstring(i)), ftRecentQuorvelle));
    // Passing the path of the first favourite makes its row the one of the target's folder, whose
    // frame is probed at the end.
    TFolders *list = List(favorites, true, docs);
    ShowForm(list->GetHeight());
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"TFolderItemNumberedGroupDisk"));

    TFolderItem *disk = Row(list, favorites[2]);
    ASSERT_TRUE(disk->IsDisk());
    ASSERT_FALSE(TFolderItemAccess::FreeSize(*disk).empty());
    EXPECT_EQ(Row(list, favorites[9])->TopDownPosition(), 9);
    EXPECT_EQ(Row(list, favorites[10])->TopDownPosition(), 10);

    // The free space is written in the warning colour at the right end.
    const TestSupport::WindowPixels shot = TestSupport::CaptureWindow(form->Handle());
    const RECT whole = TFolderItemAccess::Whole(*disk);
    int warning = 0;
    // Only the strip that holds the free-space text is searched, its width plus three pixels from
    // the right edge. Smoothed letters blend their edges with the background, so few pixels have
    // the exact colour; more than five are enough to tell the warning from ordinary text.
    for (int y = disk->Top(); y < disk->Top() + disk->Height(); ++y)
        for (int x = disk->BoundsRect().left + whole.right - TFolderItemAccess::RightTextWidth(*disk) - 3;
             x < disk->BoundsRect().left + whole.right; ++x)
            warning += PixelAt(shot, x, y) == 0x2626DAu;
    EXPECT_GT(warning, 5);
    // A group row is filled in its colour; the row of the target's folder only framed.
    TFolderItem *groupRow = Row(list, group);
    EXPECT_EQ(PixelAt(shot, groupRow->BoundsRect().left + groupRow->Width() - 2, groupRow->Top() + 2), 0xFFF8F2u);
    TFolderItem *current = Row(list, favorites[0]);
    // Outside the folder program a row that belongs to no group leaves its last column free: with
    // a width of 320 the drawing ends at column 318, which is Width() - 2. The top pixel there
    // must have the frame's colour, while the one further in must still be plain window
    // background.
    EXPECT_EQ(PixelAt(shot, current->BoundsRect().left + current->Width() - 2, current->Top()), 0xFFE8CCu);
    EXPECT_EQ(PixelAt(shot, current->BoundsRect().left + current->Width() - 3, current->Top() + 3),
              static_cast<COLORREF>(GetSysColor(COLOR_WINDOW)));
    EXPECT_TRUE(errors.empty());
}

// The text "doc" is found in "Documents" and in "My docs", whatever the case and the place in the
// caption, but not in "Music", so two rows remain.
TEST_F(FolderItem, ScreenshotOfASearchWithBoldLetters)
{
    ASSERT_TRUE(UseProgramPictures());
    std::vector<TFavoritePtr> favorites = {Favorite(L"Documents", Folder(L"Documents"), ftRecentQuorvelle),
                                           Favorite(L"My docs", Folder(L"My docs"), ftRecentQuorvelle),
                                           Favorite(L"Music", Folder(L"Music"), ftRecentQuorvelle)};
    TFolders *list = List(favorites);
    list->Search(L"doc", true);
    ShowForm(std::max(list->GetHeight(), 30));
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"TFolderItemSearch"));
    // Matched letters are drawn in the highlight colour.
    const TestSupport::WindowPixels shot = TestSupport::CaptureWindow(form->Handle());
    int highlighted = 0;
    // Goes over the whole capture and leaves out the alpha byte. Adding 3 to i, rather than taking
    // it from the size, keeps an empty capture from wrapping around; the count then stays 0 and
    // the check below fails.
    for (size_t i = 0; i + 3 < shot.Bgra.size(); i += 4)
        highlighted += RGB(shot.Bgra[i + 2], shot.Bgra[i + 1], shot.Bgra[i]) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(highlighted, 10);
    EXPECT_TRUE(errors.empty());
}

// Empty and very long captions, right-to-left text and surrogate pairs, plain, hot and searched.
TEST_F(FolderItem, UnusualCaptionsPaintWithoutFault)
{
    const std::wstring folder = Folder(L"Any");
    // The last caption starts with half a surrogate pair that has no partner. It is joined from
    // two literals because the b of "broken" is a hex digit and would otherwise be read as part of
    // the escape.
    const std::wstring captions[] = {
        L"",
        std::wstring(1000, L'W'),
        L"\u05EA\u05D9\u05E7\u05D9\u05D4 \u0645\u062C\u0644\u062F",
        L"\U0001F4C1 \U0001F600\U0001F680 x",
        std::wstring(L"\xD83D") + L"broken",
    };
    std::vector<TFavoritePtr> favorites;
    for (const std::wstring &caption : captions)
        favorites.push_back(Favorite(caption, folder, ftRecentQuorvelle));
    TFolders *list = List(favorites, false);
    ShowForm(list->GetHeight());
    TestSupport::LogCapture &log = this->log;
    for (const TFavoritePtr &f : favorites)
    {
        TFolderItem *row = Row(list, f);
        list->SetActiveItem(row);
        row->Repaint();
        // The mask has one character for each UTF-16 unit of the caption, and 1 marks a match.
        // Here all are marked, so a surrogate pair takes two of them and the empty caption gets an
        // empty mask. The search text is set on the list as well, and both are cleared before the
        // next row.
        row->SetSearchMask(std::wstring(f->Caption.size(), L'1'));
        TFoldersAccess::SetSearchText(*list, L"x");
        row->Repaint();
        TFoldersAccess::SetSearchText(*list, L"");
        row->SetSearchMask({});
        EXPECT_GT(row->GetCaptionWidth(0), 0);
    }
    EXPECT_TRUE(errors.empty());
    // The log is looked at too, since errors holds only what reached the application's handler.
    EXPECT_FALSE(log.Contains(L"TFolderItem.Paint"));
}

struct ClickCase
{
    const wchar_t *Name;
    TFavoriteType Type;
    const wchar_t *Path; // "<dir>" stands for the test's folder
    const wchar_t *Params;
    TFolderButton Part;
    // Handed to the host before the list is made. It swaps the roles of the two builds: the folder
    // program shows a known workspace itself where the other reports a click, and reports a click
    // for a folder's workspace part where the other asks for a temporary workspace.
    bool FolderProgram;
    // Set on the row itself; it turns the "pin" command from pinning into removing.
    bool MenuPinned;
    // The expected records in order, with the same placeholders as Path. An empty list means that
    // the click must do nothing that a recorder would see.
    std::vector<std::wstring> Events;
};

// What a click does, by entry and part, in both programs' builds.
TEST_F(FolderItem, ClickActsByEntryAndPart)
{
    const std::wstring docs = Folder(L"Docs");
    TestSupport::WriteBytes(dir.File(L"notes.txt"), "x");
    // Only 001 is known to the host, so an entry for 002 stands for a workspace removed since the
    // entry was made.
    host.workspaces = {{L"001", L"Home", 2, false}};
    const std::wstring missing = dir.Path() + L"Missing";
    const std::wstring file = dir.File(L"notes.txt");
    const ClickCase cases[] = {
        {L"workspace", ftWorkspace, L"001", L"", fbMain, false, false, {L"click 5 001"}},
        {L"workspace, folder program", ftWorkspace, L"001", L"", fbMain, true, false, {L"show workspace Home"}},
        {L"removed workspace", ftWorkspace, L"002", L"", fbMain, false, false, {}},
        {L"folder, tab", ftFavorite, L"<docs>", L"", fbTab, false, false, {L"click 2 <docs>"}},
        {L"folder, workspace", ftFavorite, L"<docs>", L"", fbWorkspace, false, false, {L"temporary workspace <docs>"}},
        {L"folder, workspace, folder program",
         ftFavorite,
         L"<docs>",
         L"",
         fbWorkspace,
         true,
         false,
         {L"click 5 <docs>"}},
        {L"recent dialog folder",
         ftRecentDialog,
         L"<docs>",
         L"",
         fbMain,
         false,
         false,
         {L"click 1 <docs>", L"dialog used <docs>"}},
        {L"recent folder, pin", ftRecentQuorvelle, L"<docs>", L"", fbPin, false, false, {L"pins add Caption|<docs>"}},
        {L"pinned folder, pin", ftRecentPin, L"<docs>", L"", fbPin, false, false, {L"pins remove |<docs>"}},
        {L"missing folder", ftFavorite, L"<missing>", L"", fbMain, false, false, {L"beep"}},
        {L"file", ftFavorite, L"<file>", L"-v", fbMain, false, false, {L"start <file> -v"}},
        {L"missing file", ftFavorite, L"<missing>.txt", L"", fbMain, false, false, {L"beep"}},
        {L"pin command", ftMenu, L"<docs>", L"pin", fbMain, false, false, {L"pins pin |<docs>"}},
        {L"pin command, pinned", ftMenu, L"<docs>", L"pin", fbMain, false, true, {L"pins remove |<docs>"}},
        {L"add command's pin", ftMenu, L"<docs>", L"add", fbPin, false, false, {L"pins pin |<docs>"}},
        {L"unknown command", ftMenu, L"<docs>", L"what", fbMain, false, false, {}},
    };
    auto expand = [&](std::wstring text) {
        for (auto [key, value] : {std::pair<std::wstring, std::wstring>{L"<docs>", CleanPath(docs)},
                                  {L"<missing>", missing},
                                  {L"<file>", file}})
            for (size_t at; (at = text.find(key)) != std::wstring::npos;)
                text.replace(at, key.size(), value);
        return text;
    };
    for (const ClickCase &c : cases)
    {
        host.folderProgram = c.FolderProgram;
        auto favorite = Favorite(L"Caption", expand(c.Path), c.Type, c.Params);
        // Each case gets a list of its own, freed at the end of the round, so neither the program
        // chosen nor a pin carries over into the next case.
        TFolders *list = List({});
        // Workspace and command entries are made by the list itself; here one is made directly.
        auto *row = new TFolderItem(list, false, true, favorite);
        row->SetMenuPinned(c.MenuPinned);
        TFolderItemAccess::SetHotPart(*row, c.Part);
        // Cleared after the row is set up, so that only what Activate causes is compared.
        events.clear();
        row->Activate();
        std::vector<std::wstring> expected;
        for (const std::wstring &e : c.Events)
            expected.push_back(expand(e));
        EXPECT_EQ(events, expected) << c.Name;
        Ui::FreeAndNil(list);
    }
    // A click of the mouse on a row that cannot be dragged runs once the mouse message is done.
    const std::wstring docsPath = CleanPath(docs);
    auto favorite = Favorite(L"Docs", docs, ftFavorite);
    TFolders *list = List({favorite});
    ShowForm(list->GetHeight());
    events.clear();
    HWND row = Row(list, favorite)->Handle();
    // The messages are sent, not posted, so the row has handled both when the calls return. The
    // click must not have been recorded by then; it may arrive within the two seconds that follow.
    SendMessageW(row, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(row, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(events.empty()) << "not inside the mouse message";
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !events.empty(); }, 2000));
    EXPECT_EQ(events, (std::vector<std::wstring>{L"click 1 " + docsPath}));

    // The removed workspace and the unknown command leave no event, so their log lines are what
    // shows that the click was seen and turned down. A missing path may be logged in either of two
    // wordings.
    EXPECT_TRUE(log.Contains(L"Workspace not found"));
    EXPECT_TRUE(log.Contains(L"Not exists 1 MessageBeep") || log.Contains(L"Not exists 2 MessageBeep"));
    EXPECT_TRUE(log.Contains(L"Unknown command"));
    EXPECT_TRUE(errors.empty());
}

// An entry acts on nothing itself: it reports the favourite, the part and whether the mouse chose it
// to its list, whose presenter decides; the part chosen stays hot while the choice runs.
TEST_F(FolderItem, AnEntryOnlyReportsItsChoiceToItsList)
{
    const std::wstring docs = Folder(L"Docs");
    auto favorite = Favorite(L"Docs", docs, ftRecentQuorvelle);
    TFolders *list = List({favorite});
    TFolderItem *row = Row(list, favorite);
    // Taken down inside the callback, because the hot part and its fixed state are only of
    // interest while the choice runs; after Activate returns the part is no longer fixed.
    struct Seen
    {
        TFavoritePtr Favorite;
        TFolderButton Part;
        bool ByMouse;
        TFolderButton HotPartMeanwhile;
        bool Fixed;
    };
    std::vector<Seen> seen;
    // Takes the place of the presenter that List attached, so nothing is left to carry out the
    // choice and events must stay empty.
    list->OnRowActivated = [&](TFolderItem &chosen, const TFolderActivation &a) {
        seen.push_back({a.Favorite, a.Part, a.ByMouse, chosen.HotPart(), TFolderItemAccess::HotPartFixed(chosen)});
    };
    events.clear();
    // Three ways to choose: without arguments Activate takes the part that is hot and reports no
    // mouse; with arguments it makes the given part hot first; ClickItemByIndex chooses the main
    // part, although another part was hot just before.
    TFolderItemAccess::SetHotPart(*row, fbVertical);
    row->Activate();
    row->Activate(fbTab, true);
    list->ClickItemByIndex(1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Favorite, favorite);
    EXPECT_EQ(seen[0].Part, fbVertical);
    EXPECT_FALSE(seen[0].ByMouse);
    EXPECT_EQ(seen[1].Part, fbTab);
    EXPECT_TRUE(seen[1].ByMouse);
    EXPECT_EQ(seen[1].HotPartMeanwhile, fbTab);
    EXPECT_EQ(seen[2].Part, fbMain) << "a digit chooses the main part";
    for (const Seen &s : seen)
        EXPECT_TRUE(s.Fixed);
    EXPECT_FALSE(TFolderItemAccess::HotPartFixed(*row));
    EXPECT_TRUE(events.empty()) << "nothing acted but the presenter";

    // A list nobody gave a presenter logs the choice and does nothing.
    list->OnRowActivated = nullptr;
    row->Activate();
    EXPECT_TRUE(log.Contains(L"No presenter"));
    EXPECT_TRUE(events.empty());
}

// A pinned recent folder unpinned returns to the kind it was made as; one made as a pin becomes a
// recent dialog folder.
TEST_F(FolderItem, PinToggleKeepsTheInitialKind)
{
    const std::wstring docs = Folder(L"Docs");
    auto recent = Favorite(L"Docs", docs, ftRecentZivuvuru);
    auto madeAsPin = Favorite(L"Docs", docs, ftRecentPin);
    TFolders *list = List({recent, madeAsPin});
    // The pin part stays hot between the calls, so each further Activate toggles the pin again.
    for (TFolderItem *row : {Row(list, recent), Row(list, madeAsPin)})
        TFolderItemAccess::SetHotPart(*row, fbPin);
    Row(list, recent)->Activate();
    // The first click turns ftRecentZivuvuru into ftRecentPin, the second takes the kind back from
    // ItemTypeInitial. The other favourite has ftRecentPin as its initial kind, so going back to
    // that would leave it pinned; it becomes ftRecentDialog instead.
    EXPECT_EQ(recent->ItemType, ftRecentPin);
    Row(list, recent)->Activate();
    EXPECT_EQ(recent->ItemType, ftRecentZivuvuru);
    Row(list, madeAsPin)->Activate();
    EXPECT_EQ(madeAsPin->ItemType, ftRecentDialog);
}

// A group opens its menu; the add command goes through the editor; the remove command asks first and
// removes only on Yes.
TEST_F(FolderItem, GroupOpensItsMenuAndCommandsAddAndRemove)
{
    const std::wstring docs = Folder(L"Docs");
    // Gives the remove command further down something to remove.
    ASSERT_TRUE(FolderCollection::AddToFavorites(docs, -1, L"Docs", L"", 0, false));
    auto group = Favorite(L"Work", L"", ftGroup);
    TFolders *list = List({group});
    Row(list, group)->Activate();
    EXPECT_TRUE(log.Contains(L"ShowGroupFolderMenu"));
    // Frees the menu that the group opened before the commands below are tried.
    FolderMenuTesting::FreeMenus();

    int asked = 0;
    int answer = IDNO;
    // The hook reads answer by reference, so the same command is refused at the first click and
    // accepted at the second. Two questions in all show that it asks each time.
    Ui::SetAskUserHook([&](const std::wstring &text, UINT) {
        ++asked;
        EXPECT_EQ(text, L"Are you sure you want to remove it from Favorites?");
        return answer;
    });
    const std::wstring music = Folder(L"Music");
    int edited = 0;
    // Stands for the editor's window: true at the first call accepts the favourite, and any
    // further call would be refused. The count shows that the command asks for the editor exactly
    // once.
    FolderEditorTesting::SetFavoriteHook([&](TFavorite &, const std::wstring &) { return ++edited == 1; });
    auto *add = new TFolderItem(list, false, true, Favorite(L"Add", music, ftMenu, L"add"));
    add->Activate();
    FolderEditorTesting::SetFavoriteHook(nullptr);
    EXPECT_EQ(edited, 1);
    EXPECT_NE(FolderCollection::FindFavoriteByPath(music), nullptr);

    auto *remove = new TFolderItem(list, false, true, Favorite(L"Remove", docs, ftMenu, L"remove"));
    remove->Activate();
    EXPECT_NE(FolderCollection::FindFavoriteByPath(docs), nullptr);
    answer = IDYES;
    remove->Activate();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(FolderCollection::FindFavoriteByPath(docs), nullptr);
}

// What a drag rests on, the presenter opens: a folder in the part under the pointer, a group's menu
// beside the pointer; a file, a workspace or a command opens nothing, and no menu closes.
TEST_F(FolderItem, APresenterOpensTheFolderOrTheGroupADragRestsOn)
{
    const std::wstring docs = CleanPath(Folder(L"Docs"));
    TestSupport::WriteBytes(dir.File(L"notes.txt"), "x");
    host.workspaces = {{L"001", L"Home", 2, false}};
    TFolders *list = List({});
    std::vector<std::wstring> windows;
    // These recorders take the place of the real menu windows. They write into a vector declared
    // before the presenter, which therefore outlives it. The close callbacks are set only to show
    // that resting on an entry does not call them.
    TFolderMenuWindows menuWindows;
    menuWindows.CloseMain = [&] { windows.push_back(L"close main"); };
    menuWindows.CloseGroup = [&] { windows.push_back(L"close group"); };
    menuWindows.ShowGroup = [&](TFolderItem *group, bool atCursor) {
        windows.push_back(L"show " + group->Favorite()->Caption + (atCursor ? L" at the pointer" : L""));
    };
    // A second presenter over the list, used directly for Hover. Folders it opens still go through
    // the list's click callback and so end up in events, while the groups go to windows.
    TFolderMenuPresenter presenter(list, menuWindows);
    const struct
    {
        TFavoriteType Type;
        std::wstring Path;
        TFolderButton Part;
        std::vector<std::wstring> Events, Windows;
    } cases[] = {
        {ftFavorite, docs, fbTab, {L"click 2 " + docs}, {}},
        {ftRecentZivuvuru, docs, fbVertical, {L"click 3 " + docs}, {}},
        {ftGroup, L"", fbMain, {}, {L"show Caption at the pointer"}},
        {ftFavorite, dir.File(L"notes.txt"), fbMain, {}, {}},
        {ftWorkspace, L"001", fbMain, {}, {}},
        {ftMenu, docs, fbMain, {}, {}},
    };
    for (const auto &c : cases)
    {
        // The command gets "pin" as its parameter, one that acts when clicked, so an empty result
        // shows that resting differs from clicking.
        auto favorite = Favorite(L"Caption", c.Path, c.Type, c.Type == ftMenu ? L"pin" : L"");
        auto *row = new TFolderItem(list, false, true, favorite);
        events.clear();
        windows.clear();
        presenter.Hover(*row, {favorite, c.Part});
        EXPECT_EQ(events, c.Events) << c.Type;
        EXPECT_EQ(windows, c.Windows) << c.Type;
    }
    EXPECT_TRUE(errors.empty());
}

// An entry dropped within a list is the presenter's to follow: a drop on the top-level list closes the
// group's menu (its rows may no longer be its group's), one on a group's own list fits that menu to
// its rows. Whether a group's menu shows, the list asks the same way.
TEST_F(FolderItem, APresenterClosesOrFitsTheGroupMenuAfterADropWithinItsList)
{
    const struct
    {
        // Zero is the top-level list, any other number here the list of a group.
        int GroupID;
        std::vector<std::wstring> Windows;
    } cases[] = {{0, {L"close group"}}, {7, {L"fit group"}}};
    for (const auto &c : cases)
    {
        std::vector<std::wstring> windows;
        bool groupShows = false;
        TFolderMenuWindows menuWindows;
        menuWindows.CloseMain = [&] { windows.push_back(L"close main"); };
        menuWindows.CloseGroup = [&] { windows.push_back(L"close group"); };
        menuWindows.FitGroup = [&] { windows.push_back(L"fit group"); };
        menuWindows.GroupShows = [&] { return groupShows; };
        auto *list = new TFolders(form.get(), nullptr, true, true, false, {}, Ui::clWindow, c.GroupID, ctMain);
        TFolderMenuPresenter::Attach(*list, menuWindows);
        // The three callbacks are called or relied on below; if Attach left one unset, the test
        // stops here instead of calling it.
        ASSERT_TRUE(list->OnEntryDropped && list->GroupMenuShows && list->PopupEntryMenu);
        list->OnEntryDropped();
        EXPECT_EQ(windows, c.Windows) << c.GroupID;
        EXPECT_FALSE(list->GroupMenuShows());
        // Changed after the first question to show that the list asks for the state anew and does
        // not keep the earlier answer.
        groupShows = true;
        EXPECT_TRUE(list->GroupMenuShows());
        // The callbacks refer to the locals of this round, so the list has to go before they do.
        delete list;
    }
}

// A favourite in a group keeps the right edge its group's frame needs; the folder-menu program keeps it
// for every row.
TEST_F(FolderItem, RightEdgeByGroupAndProgram)
{
    auto plain = Favorite(L"Plain", Folder(L"Plain"), ftFavorite);
    auto member = Favorite(L"Member", Folder(L"Member"), ftFavorite);
    // The group below has the same index, but it is the ftGroup entry itself and not a member, so
    // it keeps the ordinary edge.
    member->GroupIndex = 1;
    auto group = Favorite(L"Work", L"", ftGroup);
    group->GroupIndex = 1;
    for (bool folderProgram : {false, true})
    {
        host.folderProgram = folderProgram;
        TFolders *list = List({plain, member, group});
        const int width = list->Width();
        ASSERT_GT(width, 100);
        // A member shows in its group's list, not at the top: it is laid out here by hand.
        Row(list, member)->SetBounds(0, 0, width, MenuRowHeight);
        // For a width of 300 the right edges of the plain row, the member and the group are 299,
        // 300 and 299; in the folder program all three are 300.
        EXPECT_EQ(TFolderItemAccess::Whole(*Row(list, plain)).right, folderProgram ? width : width - 1);
        EXPECT_EQ(TFolderItemAccess::Whole(*Row(list, member)).right, width);
        EXPECT_EQ(TFolderItemAccess::Whole(*Row(list, group)).right, folderProgram ? width : width - 1);
        Ui::FreeAndNil(list);
    }
}

TEST_F(FolderItem, ArrowKeysAndThePointerPickTheHotPart)
{
    auto docs = Favorite(L"Docs", Folder(L"Docs"), ftRecentQuorvelle);
    auto notes = Favorite(L"Notes", dir.File(L"notes.txt"), ftRecentQuorvelle);
    // The file has to exist before the list is made, so that its row can be told from a folder's.
    TestSupport::WriteBytes(notes->Path, "x");
    TFolders *list = List({docs, notes});
    ShowForm(list->GetHeight());
    TFolderItem *row = Row(list, docs);
    row->SetActive();
    std::vector<TFolderButton> seen;
    // Five steps to the right pass the tab, vertical, horizontal, workspace and pin parts in turn,
    // and the sixth comes round to the main part. One step left from there wraps back to the pin.
    for (int i = 0; i < 6; ++i)
    {
        row->Right();
        seen.push_back(row->HotPart());
    }
    EXPECT_EQ(seen, (std::vector<TFolderButton>{fbTab, fbVertical, fbHorizontal, fbWorkspace, fbPin, fbMain}));
    row->Left();
    EXPECT_EQ(row->HotPart(), fbPin);
    EXPECT_TRUE(row->IsRightestActive());

    // The pointer: one pixel left of the pin is the pin; held parts do not follow it.
    const RECT pin = TFolderItemAccess::Pin(*row);
    // The pixel between two parts counts for the part on its right, so moving along the row does
    // not fall back to the main part in between. This move goes through the window; the later ones
    // call the row directly.
    SendMessageW(row->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(pin.left - 1, 5));
    EXPECT_EQ(row->HotPart(), fbPin);
    row->ItemMouseMove(0, 5, 5);
    EXPECT_EQ(row->HotPart(), fbMain);
    // While the part is fixed, a move over the pin changes nothing. It is released again so that
    // the row follows the pointer afterwards.
    TFolderItemAccess::SetHotPartFixed(*row, true);
    row->ItemMouseMove(0, pin.left + 2, 5);
    EXPECT_EQ(row->HotPart(), fbMain);
    TFolderItemAccess::SetHotPartFixed(*row, false);

    // A file shows only its pin and is its main part everywhere else.
    TFolderItem *file = Row(list, notes);
    file->ItemMouseMove(0, 3, 5);
    EXPECT_EQ(file->HotPart(), fbMain);
    file->ItemMouseMove(0, TFolderItemAccess::Pin(*file).left + 2, 5);
    EXPECT_EQ(file->HotPart(), fbPin);

    // The mouse makes the entry the list's active one, unless the keys lead.
    Row(list, notes)->MouseEnter();
    EXPECT_EQ(list->ActiveItem(), Row(list, notes));
    // With the keyboard leading, a pointer that merely lies over another row must not take the
    // choice away. Once it no longer leads, leaving the active row clears the choice.
    TFoldersAccess::SetKeyboard(*list, true);
    row->MouseEnter();
    EXPECT_EQ(list->ActiveItem(), Row(list, notes));
    TFoldersAccess::SetKeyboard(*list, false);
    Row(list, notes)->MouseLeave();
    EXPECT_EQ(list->ActiveItem(), nullptr);
}

// An absent drive and a sleeping disk are never asked for the icon: the icon of the kind stands in,
// and the real icon comes once the disk answers.
TEST_F(FolderItem, StandByIconForAnAbsentDriveOrASleepingDisk)
{
    const DWORD drives = GetLogicalDrives();
    wchar_t absent = 0;
    // Goes down from Y to E and stops at the first letter without a drive. Bit 0 of the mask is A,
    // so Y is bit 24. If all of these letters are taken the assertion below ends the test.
    for (wchar_t letter = L'Y'; letter > L'D' && !absent; --letter)
        if (!(drives & (1u << (letter - L'A'))))
            absent = letter;
    ASSERT_NE(absent, 0);
    int lookups = 0;
    FolderItemTesting::SetIconIndex([&](const std::wstring &) {
        ++lookups;
        return 3;
    });
    bool sleeping = true;
    FolderItemTesting::SetDiskSleep([&](const std::wstring &) { return sleeping; });
    auto gone = Favorite(L"Gone", std::wstring(1, absent) + L":\\Projects", ftFavorite);
    auto asleep = Favorite(L"Docs", Folder(L"Docs"), ftFavorite);
    TFolders *list = List({gone, asleep});
    ShowForm(list->GetHeight());

    EXPECT_NE(Row(list, gone)->ItemIcon(), nullptr);
    EXPECT_NE(Row(list, asleep)->ItemIcon(), nullptr);
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(FolderItemTesting::IconCacheCount(), 0u);

    sleeping = false;
    HICON real = Row(list, asleep)->ItemIcon();
    EXPECT_NE(real, nullptr);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(FolderItemTesting::IconCacheCount(), 1u);
    // The row keeps what it shows when the cache lets it go.
    FolderItemTesting::ClearIconCache();
    // GetIconInfo fails for an icon that has been destroyed, so its success shows that the row
    // still holds this one. The two bitmaps it creates belong to the caller and are deleted here.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(real, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // The same handle without a second lookup: the row uses its own icon and does not go back to
    // the emptied cache.
    EXPECT_EQ(Row(list, asleep)->ItemIcon(), real);
    EXPECT_EQ(lookups, 1);
}

// The group and the numbered workspace take their icons from the loaded program. A workspace
// without an index has no icon, which is not an error: it adds nothing to the cache, whose count
// stays at two, and logs no failed load.
TEST_F(FolderItem, WorkspaceAndGroupIconsComeFromTheProgram)
{
    ASSERT_TRUE(UseProgramPictures());
    auto group = Favorite(L"Work", L"", ftGroup);
    group->IconIndex = 1;
    TFolders *list = List({group});
    auto numbered = Favorite(L"Home", L"001", ftWorkspace);
    numbered->IconIndex = 3;
    auto plain = Favorite(L"Plain", L"002", ftWorkspace);
    EXPECT_NE(Row(list, group)->ItemIcon(), nullptr);
    EXPECT_NE((new TFolderItem(list, false, true, numbered))->ItemIcon(), nullptr);
    EXPECT_EQ((new TFolderItem(list, false, true, plain))->ItemIcon(), nullptr);
    EXPECT_EQ(FolderItemTesting::IconCacheCount(), 2u);
    EXPECT_FALSE(log.Contains(L"Icon was not loaded"));
}

// Both programs carry what the entries draw.
TEST_F(FolderItem, BothProgramsCarryThePartPicturesAndIcons)
{
    std::wstring folder = Rtl::ProgramFilePath();
    folder.resize(folder.find_last_of(L'\\'));
    folder.resize(folder.find_last_of(L'\\') + 1);
    for (const wchar_t *program : {L"QuorvelleZivuvuru.exe", L"QuorvelleFolder.exe"})
    {
        HMODULE m = LoadLibraryExW((folder + program).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m, nullptr) << program;
        // The part pictures are looked for as raw data, resource type 10, and the icons below as
        // icon groups, type 14. Looking up the names is enough; nothing is loaded or drawn.
        for (const wchar_t *name : {L"IconTab", L"IconVertical", L"IconHorizont", L"IconWorkspace", L"IconPin"})
            EXPECT_NE(FindResourceW(m, name, MAKEINTRESOURCEW(10)), nullptr) << program << " " << name;
        for (const wchar_t *name : {L"GROUP", L"Icon_1", L"Icon_26"})
            EXPECT_NE(FindResourceW(m, name, MAKEINTRESOURCEW(14)), nullptr) << program << " " << name;
        FreeLibrary(m);
    }
}

// A narrow disk row measures its caption again now and then; while its disk sleeps that costs no
// read of the disk's space.
TEST_F(FolderItem, ANarrowDiskRowReadsNoSpaceWhileItsDiskSleeps)
{
    bool sleeping = false;
    int reads = 0;
    FolderItemTesting::SetDiskSleep([&](const std::wstring &) { return sleeping; });
    FolderItemTesting::SetDiskSpace([&](const std::wstring &, uint64_t &total, uint64_t &free) {
        ++reads;
        total = 100ull << 30;
        free = 50ull << 30;
        return true;
    });
    // The clock stands still until the test moves it, so what is read again depends on the steps
    // below and not on the speed of the machine.
    uint64_t now = 1000000;
    Rtl::SetTickSource([&] { return now; });
    // Makes the row narrower than 150 pixels, the case in which a repaint measures the caption
    // again.
    form->SetClientWidth(120);
    auto disk = Favorite(L"System (C:)", L"C:", ftFavorite);
    TFolders *list = List({disk}, false);
    ShowForm(list->GetHeight());
    TFolderItem *row = Row(list, disk);
    ASSERT_TRUE(row->IsDisk());
    ASSERT_LT(row->Width(), 150);
    EXPECT_GT(reads, 0) << "an awake disk is read";

    sleeping = true;
    reads = 0;
    // At 1006000 the repaint is due to measure again, but the disk sleeps and nothing is read. At
    // 1012000 it is awake, and the same repaint reads exactly once.
    now += 6000;
    row->Repaint();
    EXPECT_EQ(reads, 0);
    sleeping = false;
    now += 6000;
    row->Repaint();
    EXPECT_EQ(reads, 1);
}

// A menu lists a disk in many rows and measures every row at every showing: the disk's space is read
// once for all of them, and read anew at a later showing.
TEST_F(FolderItem, TheRowsOfOneDiskReadItsSpaceOncePerShowing)
{
    int reads = 0;
    uint64_t freeBytes = 50ull << 30;
    FolderItemTesting::SetDiskSleep([](const std::wstring &) { return false; });
    FolderItemTesting::SetDiskSpace([&](const std::wstring &, uint64_t &total, uint64_t &free) {
        ++reads;
        total = 100ull << 30;
        free = freeBytes;
        return true;
    });
    uint64_t now = 1000000;
    Rtl::SetTickSource([&] { return now; });
    std::vector<TFavoritePtr> disks;
    // Eight favourites with different captions but one path, so they share one disk.
    for (int i = 0; i < 8; ++i)
        disks.push_back(Favorite(L"System " + std::to_wstring(i), L"C:", ftFavorite));
    TFolders *list = List(disks, true);
    ASSERT_TRUE(Row(list, disks[0])->IsDisk());
    // Moves past the readings made while the list was built, so that the count starts with a fresh
    // showing.
    now += 5000;
    reads = 0;
    // Asking the list for its width measures all its rows, as a showing of the menu does.
    list->GetWidth(0);
    EXPECT_EQ(reads, 1) << "eight rows of one disk";
    const std::wstring half = TFolderItemAccess::FreeSize(*Row(list, disks[0]));
    EXPECT_FALSE(half.empty());

    now += 5000;
    // The free space drops from 50 of 100 to 2 of 100, so the text must change. All eight rows are
    // checked, not just the one that caused the reading.
    freeBytes = 2ull << 30;
    reads = 0;
    list->GetWidth(0);
    EXPECT_EQ(reads, 1) << "a later showing";
    for (const TFavoritePtr &disk : disks)
    {
        const std::wstring shown = TFolderItemAccess::FreeSize(*Row(list, disk));
        EXPECT_FALSE(shown.empty());
        EXPECT_NE(shown, half) << "the new reading";
    }
}

// A row whose favourite was removed and whose collection was read anew while the row was hovered
// still paints and clicks.
TEST_F(FolderItem, ARowOutlivesTheRemovalAndReloadOfItsFavorite)
{
    const std::wstring docs = Folder(L"Docs");
    ASSERT_TRUE(FolderCollection::AddToFavorites(docs, -1, L"Docs", L"", 0, false));
    // No collection is handed over: this list shows the saved favourites themselves, which is what
    // makes their removal and reload matter to its row.
    auto *list = new TFolders(
        form.get(), nullptr, false, true, false,
        [this](Ui::TComponent *, TFolderButton button, const std::wstring &p, const std::wstring &) {
            events.push_back(L"click " + std::to_wstring(button) + L" " + p);
        },
        Ui::clWindow, 0, ctMain);
    FolderTesting::PresentAsMenu(*list);
    list->Search(L"", true);
    ShowForm(std::max(list->GetHeight(), 30));
    TFolderItem *row = Row(list, FolderCollection::FindFavoriteByPath(docs));
    ASSERT_NE(row, nullptr);
    row->MouseEnter();
    ASSERT_TRUE(row->IsHot());

    // After the removal the collection is dropped and read anew, so the row's favourite is no
    // longer part of it. The row has to live on its own shared pointer for the repaint and the
    // click that follow.
    ASSERT_TRUE(FolderCollection::RemoveFromFavorites(FolderCollection::FindFavoriteByPath(docs)));
    FolderCollectionTesting::Reset();
    FolderCollection::GetFavoriteCollection();
    row->Repaint();
    TFolderItemAccess::SetHotPart(*row, fbTab);
    row->Activate();
    EXPECT_EQ(events, (std::vector<std::wstring>{L"click 2 " + CleanPath(docs)}));
    EXPECT_TRUE(errors.empty());
}

// A search renumbers the rows and marks their letters. A row that keeps its window through it (the
// menu's active row, moved up by one) showed the digit of its old place: what the list tells a row
// must reach its window.
TEST_F(FolderItem, ARowToldANewDigitOrNewMatchesPaintsThem)
{
    auto alpha = Favorite(L"Alpha", L"C:\\qz-alpha", ftFavorite);
    auto gamma = Favorite(L"Gamma", L"C:\\qz-gamma", ftFavorite);
    TFolders *list = List({alpha, gamma});
    // The form must be on screen, since a hidden window collects no area to repaint and the cases
    // that expect one would fail.
    ShowForm(list->GetHeight());
    Ui::Application().ProcessMessages();
    TFolderItem *row = Row(list, gamma);
    // Checked before Handle is asked for, so that the test works on the window the row already
    // has.
    ASSERT_TRUE(row->HandleAllocated());
    const HWND wnd = row->Handle();
    struct Case
    {
        const wchar_t *what;
        std::function<void()> tell;
        bool repaints;
    } cases[] = {
        {L"a new digit", [&] { row->SetTopDownPosition(row->TopDownPosition() == 0 ? 1 : 0); }, true},
        {L"the same digit", [&] { row->SetTopDownPosition(row->TopDownPosition()); }, false},
        {L"new matched letters", [&] { row->SetSearchMask(L"11"); }, true},
        {L"the same letters", [&] { row->SetSearchMask(row->SearchMask()); }, false},
    };
    for (const Case &c : cases)
    {
        // Paints whatever is still due, so the area found after the call comes from that call
        // alone. GetUpdateRect gives zero when nothing waits to be painted, which is what an
        // unchanged value must leave.
        UpdateWindow(wnd);
        c.tell();
        RECT update{};
        EXPECT_EQ(GetUpdateRect(wnd, &update, FALSE) != FALSE, c.repaints) << c.what;
    }
}

} // namespace
