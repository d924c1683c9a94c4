// The folder-menu lists as real windows: what they build from the favourites and workspaces, search,
// the target window, the keys and digits, the rebuild of every list of a kind, and the folder-menu
// program's command entries.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Utils.h"
#include "Folder/Ui/Container.h"
#include "Folder/Model/Settings.h"
#include "Folder/Model/Services.h"
#include "Folder/Ui/ContainerRules.h"
#include "Folder/Ui/Item.h"
#include "Folder/ListHost.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/Timer.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Support/Screenshot.h"

using FavoritesTest::FavoritesFixture;
using FolderCollection::GetFavoriteCollection;
using FolderTesting::AddFavorite;
using FolderTesting::FakeListHost;

namespace
{

struct Click
{
    TFolderButton Button;
    std::wstring Path;
};

class Lists : public FavoritesFixture
{
  protected:
    void SetUp() override
    {
        FavoritesFixture::SetUp();
        WriteFavorites("");
        ASSERT_EQ(GetFavoriteCollection().Count(), 0);
        SetFolderListHost(&host);
        Ui::SetErrorBeepHook([this] { ++beeps; });
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(100, 100, 320, 600);
        form->SetColor(Ui::clWindow);
        form->Show();
    }
    void TearDown() override
    {
        form.reset();
        Ui::Application().ProcessMessages();
        Ui::Application().OnException = nullptr;
        Ui::SetErrorBeepHook(nullptr);
        SetFolderListHost(nullptr);
        IsProgramTerminated = false;
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
        FavoritesFixture::TearDown();
    }

    // A list as a menu window or a left pane holds it: made, told its target and laid out.
    TFolders *List(TContainerType type = ctMain, int group = 0, Ui::TControl *parent = nullptr,
                   std::unique_ptr<TFavoriteCollection> recent = nullptr)
    {
        Ui::TControl *into = parent ? parent : form.get();
        // The list takes its parent as owner, which frees it.
        auto *list = new TFolders(
            into, std::move(recent), true, true, false,
            [this](Ui::TComponent *, TFolderButton button, const std::wstring &path, const std::wstring &) {
                clicks.push_back({button, path});
            },
            Ui::clWindow, group, type);
        FolderTesting::PresentAsMenu(*list);
        list->SetMainForm(form.get());
        list->UpdateState(wtZivuvuru, true, true, true, true, NoPathEntered);
        list->Search(L"", true);
        Ui::Application().ProcessMessages();
        return list;
    }
    // A recent list as a workspace's left pane holds it (no menu window's: the menu fills its own at
    // each showing).
    TFolders *PaneRecentList(Ui::TControl *parent)
    {
        auto *list = new TFolders(parent, nullptr, false, false, false, {}, Ui::clWindow, 0, ctRecent);
        FolderTesting::PresentAsMenu(*list);
        list->SetMainForm(form.get());
        list->Search(L"", false);
        return list;
    }
    // Captions of the rows shown, top to bottom.
    static std::vector<std::wstring> Shown(const TFolders *list)
    {
        std::vector<std::wstring> captions;
        const std::vector<TFolderItem *> shown = list->VisibleItems();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        {
            EXPECT_TRUE((*it)->Visible()) << Rtl::ToUtf8((*it)->Favorite()->Caption);
            captions.push_back((*it)->Favorite()->Caption);
        }
        return captions;
    }
    static TFolderItem *Row(const TFolders *list, const std::wstring &caption)
    {
        for (TFolderItem *item : TFoldersAccess::Items(*list))
            if (item->Favorite()->Caption == caption)
                return item;
        return nullptr;
    }
    static int Timers(const TFolders *list)
    {
        int n = 0;
        for (size_t i = 0; i < list->ComponentCount(); ++i)
            n += dynamic_cast<Ui::TTimer *>(list->Components(i)) != nullptr;
        return n;
    }
    // The program's loop: the messages, then the idle turn that follows them.
    template <class Pred> static bool PumpUntil(Pred pred, DWORD ms, bool idle = true)
    {
        const ULONGLONG end = GetTickCount64() + ms;
        while (!pred() && GetTickCount64() < end)
        {
            Ui::Application().ProcessMessages();
            if (idle)
                Ui::Application().RunIdle();
            Sleep(20);
        }
        return pred();
    }

    FakeListHost host;
    std::unique_ptr<Ui::TForm> form;
    std::vector<Click> clicks;
    std::vector<std::wstring> errors;
    int beeps = 0;
};

const int H = MenuRowHeight;

TEST_F(Lists, AnEmptyCollectionShowsNoRowsAndTakesNoHeight)
{
    TFolders *list = List();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->GetHeight(), 0);
    EXPECT_TRUE(TFoldersAccess::Items(*list).empty());
    EXPECT_EQ(TFoldersAccess::Separator(*list), nullptr);
    EXPECT_EQ(list->GetWidth(0), 100) << "never narrower than 100";
    EXPECT_NE(list->DropTargetInterface(), nullptr) << "the main program's lists take drops";
    EXPECT_FALSE(log.Contains(L"RegisterDragDrop"));
    list->SelectFirst();
    list->Down();
    EXPECT_EQ(list->ActiveItem(), nullptr);
}

// Favourites in collection order on top; below a line the workspaces, the highest ID first; the
// shared collection gets none of the workspace favourites, however often the list is rebuilt.
TEST_F(Lists, TheOtherProgramsSaveRebuildsEveryMainList)
{
    AddFavorite(L"Old", Folder(L"Old"));
    TFolders *menu = List();
    TFolders *pane = List();
    ASSERT_EQ(Shown(menu), (std::vector<std::wstring>{L"Old"}));

    // The other program saved: its notice reloads the file, and every list shows what it holds now.
    const std::wstring kept = Folder(L"Kept");
    WriteFavorites("[0]\r\nPath=" + Rtl::ToUtf8(kept) + "\r\nCaption=Kept\r\nItemType=0\r\nGroupIndex=0\r\n\r\n");
    ReloadFavorites();
    // A turn of the message loop later.
    PumpUntil([&] { return TFoldersAccess::Items(*pane).size() == 1 && Row(pane, L"Kept"); }, 3000);
    EXPECT_EQ(Shown(menu), (std::vector<std::wstring>{L"Kept"}));
    EXPECT_EQ(Shown(pane), (std::vector<std::wstring>{L"Kept"}));
}

// A change of the favourites from anywhere reaches every main list through the model's event, a turn
// of the message loop later; a list its command rebuilt at once meanwhile is not built a second time,
// and a list under the user's pointer waits.
TEST_F(Lists, ListsFollowTheFavouritesAndAreRebuiltOncePerChange)
{
    AddFavorite(L"Old", Folder(L"Old"));
    TFolders *acting = List();
    TFolders *other = List();
    TFolders *recent = List(ctRecent);
    int actingBuilds = 0, otherBuilds = 0, recentBuilds = 0;
    acting->OnChange = [&](Ui::TComponent *) { ++actingBuilds; };
    other->OnChange = [&](Ui::TComponent *) { ++otherBuilds; };
    recent->OnChange = [&](Ui::TComponent *) { ++recentBuilds; };

    // A change no list asked for: every main list shows it at the next turn.
    ASSERT_TRUE(FolderCollection::AddToFavorites(Folder(L"New"), -1, L"New", L"", 0, false));
    EXPECT_EQ(Shown(other), std::vector<std::wstring>{L"Old"}) << "not inside the model's call";
    EXPECT_TRUE(PumpUntil([&] { return actingBuilds == 1 && otherBuilds == 1; }, 3000));
    EXPECT_EQ(Shown(acting), (std::vector<std::wstring>{L"Old", L"New"}));
    EXPECT_EQ(Shown(other), (std::vector<std::wstring>{L"Old", L"New"}));
    EXPECT_EQ(actingBuilds, 1);
    EXPECT_EQ(otherBuilds, 1);
    EXPECT_EQ(recentBuilds, 0) << "a recent list does not show favourites";

    // A row's command: the change, then its own list rebuilt at once with the others.
    ASSERT_TRUE(FolderCollection::RemoveFromFavorites(FolderCollection::FindFavoriteByPath(Folder(L"Old"))));
    UpdateContainers(acting, ctMain);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Shown(acting), std::vector<std::wstring>{L"New"});
    EXPECT_EQ(actingBuilds, 2);
    EXPECT_EQ(otherBuilds, 2) << "the event's rebuild was needless after the command's";

    // Under the user's pointer the list waits for it to leave.
    host.canRefresh = false;
    ASSERT_TRUE(FolderCollection::AddToFavorites(Folder(L"Third"), -1, L"Third", L"", 0, false));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(otherBuilds, 2);
    EXPECT_TRUE(other->RefreshPending());
    host.canRefresh = true;
    EXPECT_TRUE(PumpUntil([&] { return otherBuilds == 3; }, 3000));
    EXPECT_EQ(Shown(other), (std::vector<std::wstring>{L"New", L"Third"}));
}

TEST_F(Lists, WorkspacesFollowTheFavouritesBelowALineAndStayOutOfTheCollection)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    AddFavorite(L"Music", Folder(L"Music"));
    host.workspaces = {{L"001", L"Alpha", 0, false}, {L"TMP1234", L"", 0, true}, {L"002", L"Beta", 1, false}};
    TFolders *list = List();
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"Docs", L"Music", L"Beta", L"Alpha"}));
    ASSERT_NE(TFoldersAccess::Separator(*list), nullptr);
    EXPECT_TRUE(TFoldersAccess::Separator(*list)->Visible());
    TFolderItem *beta = Row(list, L"Beta");
    EXPECT_EQ(Row(list, L"Docs")->Top(), 1);
    EXPECT_EQ(beta->Top(), 2 * H + 2) << "one pixel below the line";
    EXPECT_EQ(TFoldersAccess::Separator(*list)->Top(), beta->Top() - 1);
    EXPECT_EQ(beta->WorkspaceID(), L"002");
    EXPECT_EQ(TFoldersAccess::ExtraFavorites(*list).size(), 2u);

    UpdateContainers(nullptr, ctMain);
    UpdateContainers(list, ctMain);
    EXPECT_EQ(GetFavoriteCollection().Count(), 2);
    EXPECT_EQ(Shown(list).size(), 4u);
    ASSERT_TRUE(FolderCollection::SaveFolderConfiguration());
    const std::string saved = TestSupport::ReadBytes(FileName());
    EXPECT_EQ(saved.find("Alpha"), std::string::npos) << "a workspace was saved as a favourite";
}

TEST_F(Lists, OnlyTemporaryWorkspacesGiveNoWorkspaceRowsAndNoLine)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    host.workspaces = {{L"TMP1", L"", 0, true}, {L"TMP2", L"", 0, true}};
    TFolders *list = List();
    EXPECT_EQ(Shown(list), std::vector<std::wstring>{L"Docs"});
    EXPECT_EQ(TFoldersAccess::Separator(*list), nullptr);
    EXPECT_EQ(list->GetHeight(), H);
}

TEST_F(Lists, WithoutBuiltInFavouritesOnlyWorkspacesShowWithoutALine)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    host.showItems = false;
    host.workspaces = {{L"001", L"Alpha", 0, false}};
    TFolders *main = List();
    EXPECT_EQ(Shown(main), std::vector<std::wstring>{L"Alpha"});
    EXPECT_EQ(TFoldersAccess::Separator(*main), nullptr);

    auto recent = std::make_unique<TFavoriteCollection>();
    recent->Add(std::make_shared<TFavorite>(L"Recent", Folder(L"Recent"), L""));
    recent->operator[](0)->ItemType = ftRecentDialog;
    TFolders *recentList = List(ctRecent, 0, nullptr, std::move(recent));
    EXPECT_EQ(recentList->Count(), 0);
}

TEST_F(Lists, SearchPutsTheBetterMatchOnTopAndRunsOnceForTheSameText)
{
    AddFavorite(L"My docs", Folder(L"My docs"));
    AddFavorite(L"Documents", Folder(L"Documents"));
    AddFavorite(L"Music", Folder(L"Music"));
    TFolders *list = List();
    ASSERT_TRUE(list->Search(L"DOC", false));
    EXPECT_EQ(list->SearchText(), L"doc");
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"Documents", L"My docs"}));
    EXPECT_EQ(Row(list, L"Documents")->SearchMask(), L"111000000");
    EXPECT_FALSE(Row(list, L"Music")->Visible());
    EXPECT_EQ(Row(list, L"Documents")->Top(), 1);
    EXPECT_EQ(Row(list, L"My docs")->Top(), H + 1);

    EXPECT_FALSE(list->Search(L"DOC", false));
    EXPECT_TRUE(list->Search(L"DOC", true));
    list->CreateItems(false, true, -1);
    EXPECT_TRUE(list->Search(L"DOC", false)) << "a rebuild runs the same text again";
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"Documents", L"My docs"}));

    ASSERT_TRUE(list->Search(L"", false));
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"My docs", L"Documents", L"Music"}));
    EXPECT_TRUE(Row(list, L"Documents")->SearchMask().empty());
}

TEST_F(Lists, ATopLevelSearchFindsGroupMembersAndClearingItHidesThem)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    AddFavorite(L"Work", L"", ftGroup, 1);
    AddFavorite(L"Reports", Folder(L"Reports"), ftFavorite, 1);
    TFolders *top = List();
    EXPECT_EQ(Shown(top), (std::vector<std::wstring>{L"Docs", L"Work"}));
    top->Search(L"rep", false);
    EXPECT_EQ(Shown(top), std::vector<std::wstring>{L"Reports"});
    top->Search(L"", false);
    EXPECT_EQ(Shown(top), (std::vector<std::wstring>{L"Docs", L"Work"}));
    EXPECT_FALSE(Row(top, L"Reports")->Visible());

    TFolders *group = List(ctMain, 1);
    EXPECT_EQ(Shown(group), std::vector<std::wstring>{L"Reports"});
    EXPECT_EQ(TFoldersAccess::Separator(*group), nullptr);
}

TEST_F(Lists, DialogTargetsHideWorkspacesAndUnfriendlyEntriesAndRenumber)
{
    AddFavorite(L"Packed", Folder(L"Packed.zip"));
    AddFavorite(L"Plain", Folder(L"Plain"));
    host.workspaces = {{L"001", L"Alpha", 0, false}};
    TFolders *list = List();
    list->SetShowGroups(true);
    list->UpdateState(wtOpenSaveDialog, false, false, false, false, NoPathEntered);
    list->Search(L"", true);
    EXPECT_EQ(Shown(list), std::vector<std::wstring>{L"Plain"});
    EXPECT_FALSE(TFoldersAccess::Separator(*list)->Visible());
    EXPECT_EQ(Row(list, L"Plain")->TopDownPosition(), 0);

    list->ClickItemByIndex(1);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Path, Row(list, L"Plain")->Favorite()->Path);

    list->UpdateState(wtZivuvuru, true, true, true, true, NoPathEntered);
    list->Search(L"", true);
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"Packed", L"Plain", L"Alpha"}));
    EXPECT_TRUE(TFoldersAccess::Separator(*list)->Visible());
    EXPECT_EQ(Row(list, L"Plain")->TopDownPosition(), 1);
}

TEST_F(Lists, DigitZeroClicksTheTenthRowAndAMissingRowBeepsAndLogs)
{
    std::vector<std::wstring> paths;
    for (int i = 1; i <= 11; ++i)
        paths.push_back(AddFavorite(L"F" + std::to_wstring(i), Folder(L"F" + std::to_wstring(i)))->Path);
    TFolders *list = List();
    list->SetShowGroups(true);
    list->Search(L"", true);
    list->ClickItemByIndex(0);
    list->ClickItemByIndex(1);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].Path, paths[9]);
    EXPECT_EQ(clicks[0].Button, fbMain);
    EXPECT_EQ(clicks[1].Path, paths[0]);
    EXPECT_EQ(beeps, 0);

    list->Search(L"f1", false); // F1, F10, F11
    ASSERT_EQ(list->Count(), 3);
    list->ClickItemByIndex(4);
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(log.Contains(L"Not found:3"));
}

TEST_F(Lists, KeysStepThroughTheRowsAndReachTheForm)
{
    AddFavorite(L"A", Folder(L"A"));
    AddFavorite(L"B", Folder(L"B"));
    AddFavorite(L"C", Folder(L"C"));
    TFolders *list = List();
    EXPECT_TRUE(list->IsFirstActive());
    list->Down();
    EXPECT_EQ(list->ActiveItem(), Row(list, L"A"));
    list->Down();
    EXPECT_EQ(list->ActiveItem(), Row(list, L"B"));
    list->Up();
    EXPECT_TRUE(list->IsFirstActive());
    list->Up();
    EXPECT_EQ(list->ActiveItem(), Row(list, L"A")) << "the top row stays";
    list->SelectLast();
    EXPECT_TRUE(list->IsLastActive());
    list->Down();
    EXPECT_EQ(list->ActiveItem(), Row(list, L"C")) << "the bottom row stays";
    EXPECT_TRUE(list->IsLeftestActive());
    EXPECT_FALSE(list->IsKeyboard());

    std::vector<WORD> keys;
    form->OnKeyDown = [&](Ui::TComponent *sender, WORD &key, Ui::TShiftState) {
        EXPECT_EQ(sender, list);
        keys.push_back(key);
    };
    SendMessageW(list->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(keys, std::vector<WORD>{VK_DOWN});
    EXPECT_EQ(list->ActiveItem(), Row(list, L"C")) << "the list leaves keys to its form";
}

TEST_F(Lists, TheWheelScrollsTheBoxAListSitsIn)
{
    for (int i = 0; i < 30; ++i)
        AddFavorite(L"F" + std::to_wstring(i), L"C:\\F" + std::to_wstring(i));
    auto *box = Ui::CreateControl<Ui::TScrollBox>(form.get(), form.get());
    box->SetBounds(0, 0, 300, 200);
    TFolders *list = List(ctMain, 0, box);
    list->SetAlign(Ui::TAlign::alNone);
    list->SetBounds(0, 0, 280, list->GetHeight());
    Ui::Application().ProcessMessages();
    ASSERT_EQ(box->VertPosition(), 0);
    SendMessageW(list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(box->VertPosition(), 40);
}

// A list under the user's pointer waits without a clock: no message of its own wakes the program while
// it waits; the idle turn after whatever wakes it next (the pointer leaving, another window activated)
// asks again and rebuilds once it may. However many rebuilds were asked for meanwhile, one waits.
TEST_F(Lists, ARefreshUnderThePointerWaitsForTheNextWakeUpWithoutAClock)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    TFolders *sender = List();
    TFolders *waiting = List();
    int recentChanges = 0, waitingBuilds = 0;
    TFolders *recent = List(ctRecent);
    recent->OnChange = [&](Ui::TComponent *) { ++recentChanges; };
    waiting->OnChange = [&](Ui::TComponent *) { ++waitingBuilds; };
    const int timersBefore = Timers(waiting);

    AddFavorite(L"Music", Folder(L"Music"));
    host.canRefresh = false;
    UpdateContainers(sender, ctMain);
    UpdateContainers(sender, ctMain);
    EXPECT_EQ(Shown(sender).size(), 2u);
    EXPECT_EQ(Shown(waiting).size(), 1u);
    EXPECT_TRUE(waiting->RefreshPending());
    EXPECT_EQ(Timers(waiting), timersBefore) << "no clock waits";
    EXPECT_EQ(recentChanges, 0) << "a recent list is no main list";

    // Nothing happens for a second and a half: nothing asks.
    const int asked = host.refreshAsks;
    PumpUntil([] { return false; }, 1500, false);
    EXPECT_EQ(host.refreshAsks, asked) << "the wait woke the program by itself";
    EXPECT_TRUE(waiting->RefreshPending());

    // A wake-up while the pointer still rests there asks once and waits on.
    Ui::Application().RunIdle();
    EXPECT_GT(host.refreshAsks, asked);
    EXPECT_EQ(Shown(waiting).size(), 1u);
    EXPECT_TRUE(waiting->RefreshPending());

    host.canRefresh = true;
    Ui::Application().RunIdle();
    EXPECT_FALSE(waiting->RefreshPending());
    EXPECT_EQ(Shown(waiting), (std::vector<std::wstring>{L"Docs", L"Music"}));
    EXPECT_EQ(waitingBuilds, 1);
    Ui::Application().RunIdle();
    EXPECT_EQ(waitingBuilds, 1) << "one rebuild for all that was asked";
}

// A pin (here or told by the other program) rebuilds the recent lists that show at once; one that does
// not show (the spare window's) is rebuilt once, as it shows, and shows the pin then.
TEST_F(Lists, APinRebuildsTheShowingRecentListsAndAHiddenOneAsItShows)
{
    Ui::TForm hidden(nullptr);
    hidden.SetBounds(500, 100, 320, 600);
    TFolders *shown = PaneRecentList(form.get());
    TFolders *pooled = PaneRecentList(&hidden);
    int shownBuilds = 0, pooledBuilds = 0;
    shown->OnChange = [&](Ui::TComponent *) { ++shownBuilds; };
    pooled->OnChange = [&](Ui::TComponent *) { ++pooledBuilds; };
    const std::wstring path = Folder(L"Pinned");
    auto has = [](const TFolders *list, const std::wstring &caption) {
        return std::ranges::any_of(list->VisibleItems(),
                                   [&](const TFolderItem *item) { return item->Favorite()->Caption == caption; });
    };

    struct Step
    {
        const char *Name;
        bool Pin;
    } steps[] = {{"pin", true}, {"unpin", false}};
    for (const Step &step : steps)
    {
        if (step.Pin)
            PinsAdd(L"Pinned", path, false, true);
        else
            PinsRemove(path, false);
        EXPECT_EQ(shownBuilds, 1) << step.Name;
        EXPECT_EQ(has(shown, L"Pinned"), step.Pin) << step.Name;
        EXPECT_EQ(pooledBuilds, 0) << step.Name << ": a hidden list was rebuilt";
        EXPECT_TRUE(pooled->RefreshPending()) << step.Name;
        shownBuilds = 0;
    }
    Ui::Application().RunIdle();
    EXPECT_EQ(pooledBuilds, 0) << "still hidden";

    // As its window shows: one rebuild, and what it shows is current.
    PinsAdd(L"Pinned", path, false, true);
    hidden.Show();
    pooled->RunDeferredRefresh();
    EXPECT_EQ(pooledBuilds, 1);
    EXPECT_TRUE(has(pooled, L"Pinned"));
    EXPECT_FALSE(pooled->RefreshPending());
    Ui::Application().RunIdle();
    EXPECT_EQ(pooledBuilds, 1);

    // Showing, it follows the next change at once.
    PinsRemove(path, false);
    EXPECT_EQ(pooledBuilds, 2);
    EXPECT_FALSE(has(pooled, L"Pinned"));
}

// A hidden list left waiting is rebuilt at the first idle turn after it shows, however it came to show.
TEST_F(Lists, AHiddenRecentListShownAnyWayIsRebuiltAtTheNextIdleTurn)
{
    auto *box = Ui::CreateControl<Ui::TPanel>(form.get(), form.get());
    box->SetBounds(0, 0, 300, 300);
    box->SetVisible(false);
    TFolders *list = PaneRecentList(box);
    const std::wstring path = Folder(L"Pinned");
    PinsAdd(L"Pinned", path, false, true);
    EXPECT_EQ(list->Count(), 0);
    ASSERT_TRUE(list->RefreshPending());
    box->SetVisible(true);
    Ui::Application().RunIdle();
    EXPECT_FALSE(list->RefreshPending());
    EXPECT_EQ(Shown(list), std::vector<std::wstring>{L"Pinned"});
    PinsRemove(path, false);
}

// Recent lists refill their own collection from the recent folders (none here); main lists stay.
TEST_F(Lists, RecentListsRebuildFromTheRecentFoldersAndMainListsStay)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    TFolders *main = List();
    int mainChanges = 0;
    main->OnChange = [&](Ui::TComponent *) { ++mainChanges; };
    auto recent = std::make_unique<TFavoriteCollection>();
    recent->Add(std::make_shared<TFavorite>(L"Old", Folder(L"Old"), L""));
    (*recent)[0]->ItemType = ftRecentDialog;
    TFolders *recentList = List(ctRecent, 0, nullptr, std::move(recent));
    ASSERT_EQ(Shown(recentList), std::vector<std::wstring>{L"Old"});

    RefreshAllContainers(nullptr);
    EXPECT_EQ(recentList->Count(), 0);
    EXPECT_EQ(recentList->Favorites()->Count(), 0);
    EXPECT_EQ(mainChanges, 0);
    EXPECT_FALSE(log.Contains(L"Different ContainerType"));

    // A list of the other kind given as the sender is rebuilt anyway, and the mix-up logged.
    UpdateContainers(main, ctRecent);
    EXPECT_EQ(mainChanges, 1);
    EXPECT_TRUE(log.Contains(L"Different ContainerType"));
}

TEST_F(Lists, ADeferredRefreshEndsWithItsListOrWithTheProgram)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    TFolders *sender = List();
    TFolders *closing = List();
    TFolders *staying = List();
    host.canRefresh = false;
    AddFavorite(L"Music", Folder(L"Music"));
    UpdateContainers(sender, ctMain);
    ASSERT_TRUE(closing->RefreshPending());
    ASSERT_TRUE(staying->RefreshPending());
    delete closing;

    IsProgramTerminated = true;
    host.canRefresh = true;
    EXPECT_TRUE(PumpUntil([&] { return !staying->RefreshPending(); }, 3000));
    EXPECT_EQ(Shown(staying).size(), 1u) << "no rebuild while the program ends";
}

TEST_F(Lists, FiveHundredFavouritesStackInOrder)
{
    for (int i = 0; i < 500; ++i)
        AddFavorite(L"Favourite " + std::to_wstring(i), L"C:\\Folder" + std::to_wstring(i));
    TFolders *list = List();
    ASSERT_EQ(list->Count(), 500);
    EXPECT_EQ(list->GetHeight(), 500 * H);
    EXPECT_EQ(list->VisibleItems().back()->Favorite()->Caption, L"Favourite 0");
    EXPECT_EQ(list->VisibleItems().back()->Top(), 1);
    EXPECT_EQ(list->VisibleItems().front()->Top(), 499 * H + 1);
    list->Search(L"499", false);
    EXPECT_EQ(Shown(list).front(), L"Favourite 499");
    list->Search(L"", false);
    EXPECT_EQ(list->Count(), 500);
}

// A thousand favourites in a list a screen high: row windows only for the rows in view, and the keys
// and the wheel bring the rows they reach into view.
TEST_F(Lists, AThousandFavouritesMakeRowWindowsOnlyForTheRowsInView)
{
    for (int i = 0; i < 999; ++i)
        AddFavorite(L"Favourite " + std::to_wstring(i), L"C:\\Folder" + std::to_wstring(i));
    const std::wstring lastPath = AddFavorite(L"Favourite 999", Folder(L"Last"))->Path;
    TFolders *list = List();
    list->SetShowGroups(true);
    list->Search(L"", true);
    Ui::Application().ProcessMessages();
    ASSERT_EQ(list->Count(), 1000);
    ASSERT_GT(list->Height(), 0);
    const int fit = (list->Height() + H - 1) / H + 2;
    EXPECT_LE(FolderTesting::RowWindows(list, false), fit) << "a row window per favourite";
    EXPECT_EQ(list->GetHeight(), 1000 * H) << "the list still counts every row";

    // The key that reaches the bottom row scrolls it into view, with its window.
    list->SelectLast();
    TFolderItem *last = list->ActiveItem();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Favorite()->Caption, L"Favourite 999");
    ASSERT_TRUE(last->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(last->Handle()));
    EXPECT_EQ(last->Top() + last->Height(), list->Height()) << "the bottom row sits at the list's bottom edge";
    EXPECT_LE(FolderTesting::RowWindows(list, true), fit);
    EXPECT_LE(FolderTesting::RowWindows(list, false), fit) << "the rows scrolled out gave their windows back";
    list->Up();
    ASSERT_NE(list->ActiveItem(), nullptr);
    EXPECT_EQ(list->ActiveItem()->Favorite()->Caption, L"Favourite 998");
    EXPECT_TRUE(list->ActiveItem()->HandleAllocated() && IsWindowVisible(list->ActiveItem()->Handle()));
    list->SelectLast();
    list->ActiveItem()->Activate(false);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Path, lastPath) << "the row activated is the favourite it shows";

    // The wheel scrolls three rows a notch, up to the top and no further.
    const int scrolled = list->RowsScrolled();
    SendMessageW(list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(list->RowsScrolled(), scrolled - 3 * H);
    for (int i = 0; i < 400; ++i)
        SendMessageW(list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(list->RowsScrolled(), 0);
    TFolderItem *top = list->VisibleItems().back();
    EXPECT_EQ(top->Top(), 1);
    EXPECT_TRUE(top->HandleAllocated() && IsWindowVisible(top->Handle()));
    EXPECT_LE(FolderTesting::RowWindows(list, true), fit);

    // A search lists its matches from the top.
    list->Search(L"favourite 99", false);
    EXPECT_EQ(list->RowsScrolled(), 0);
    EXPECT_LE(FolderTesting::RowWindows(list, false), fit);
    ASSERT_GT(list->Count(), fit) << "the search lists more than the view holds";
    EXPECT_TRUE(IsWindowVisible(list->VisibleItems().back()->Handle()));
    EXPECT_FALSE(list->VisibleItems().front()->Visible()) << "the bottom match is out of view";
}

// A rebuild keeps the row of every entry that stays, its window with it, and shows what changed on it;
// the row of an entry that left is no entry any more (a left pane's list keeps it aside, hidden, for the
// next new entry), and a new entry gets a row that is not one of the shown entries'.
TEST_F(Lists, ARebuildKeepsTheRowsOfTheEntriesThatStay)
{
    const std::wstring a = Folder(L"A"), b = Folder(L"B"), c = Folder(L"C");
    ExternalDialogsJustAdd(NoDialogWindow(), a, false);
    PinsAdd(L"B", b, false, false);
    TFolders *list = PaneRecentList(form.get());
    RefreshContainer(list);
    auto rowOf = [list](const std::wstring &path) -> TFolderItem * {
        for (TFolderItem *item : TFoldersAccess::Items(*list))
            if (lstrcmpiW(item->Favorite()->Path.c_str(), path.c_str()) == 0)
                return item;
        return nullptr;
    };
    TFolderItem *rowA = rowOf(a), *rowB = rowOf(b);
    ASSERT_TRUE(rowA && rowB);
    ASSERT_EQ(rowA->Favorite()->ItemType, ftRecentDialog);
    ASSERT_TRUE(rowA->HandleAllocated()) << "a row in view has its window";
    const HWND windowA = rowA->Handle();
    const TFavoritePtr dialogA = rowA->Favorite();
    const Ui::ComponentRef<TFolderItem> keptA(rowA), leavingB(rowB);

    // Pinned, A keeps its row and window; the row shows the pin and the pin's caption.
    PinsAdd(L"A pinned", a, false, true);
    ASSERT_EQ(keptA.Get(), rowA) << "the row of an entry that stays was freed";
    EXPECT_EQ(rowOf(a), rowA);
    EXPECT_NE(rowA->Favorite(), dialogA) << "the row shows the refilled favourite";
    EXPECT_EQ(rowA->Favorite()->ItemType, ftRecentPin);
    EXPECT_EQ(rowA->Handle(), windowA);
    wchar_t text[64] = {};
    GetWindowTextW(windowA, text, 64);
    EXPECT_STREQ(text, L"A pinned");
    EXPECT_EQ(leavingB.Get(), rowB);

    // B leaves with its row; C comes with a row of its own.
    PinsRemove(b, false);
    EXPECT_EQ(rowOf(b), nullptr);
    if (leavingB.Get())
    {
        EXPECT_FALSE(rowB->Visible()) << "the row of an entry that left shows";
        EXPECT_FALSE(rowB->HandleAllocated() && IsWindowVisible(rowB->Handle()));
        const std::vector<TFolderItem *> shown = list->VisibleItems();
        EXPECT_EQ(std::ranges::find(shown, rowB), shown.end());
    }
    PinsAdd(L"C", c, false, true);
    TFolderItem *rowC = rowOf(c);
    ASSERT_NE(rowC, nullptr);
    EXPECT_NE(rowC, rowA);
    EXPECT_EQ(list->Count(), 2);

    // Unpinned, A is a recent dialog folder again, in the same row.
    PinsRemove(a, false);
    EXPECT_EQ(keptA.Get(), rowA);
    EXPECT_EQ(rowOf(a), rowA);
    EXPECT_EQ(rowA->Favorite()->ItemType, ftRecentDialog);
    PinsRemove(c, false);
    ExternalDialogsTesting::Reset();
}

// A left pane's list keeps a hidden row with its window aside: a new entry shows in that window, so a pin
// makes no window on the user's wait, the first one after the list was made included, and the next idle
// turn puts a new spare aside. The spare is no entry and never shows. A menu's list, filled anew at each
// showing, keeps none.
TEST_F(Lists, ANewEntryOfAPaneListShowsInTheSpareRowsWindow)
{
    TFolders *list = PaneRecentList(form.get());
    Ui::Application().RunIdle();
    auto rowWindows = [](TFolders *of) {
        std::vector<HWND> windows;
        for (HWND w = GetWindow(of->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (dynamic_cast<TFolderItem *>(Ui::TControl::FromHandle(w)))
                windows.push_back(w);
        return windows;
    };
    ASSERT_EQ(rowWindows(list).size(), 1u) << "the spare";
    std::vector<std::wstring> paths, captions;
    for (const wchar_t *caption : {L"A", L"B", L"C"})
    {
        const std::vector<HWND> before = rowWindows(list);
        paths.push_back(Folder(caption));
        captions.push_back(caption);
        PinsAdd(caption, paths.back(), false, true);
        TFolderItem *row = Row(list, caption);
        ASSERT_NE(row, nullptr) << Rtl::ToUtf8(caption);
        ASSERT_TRUE(row->HandleAllocated());
        EXPECT_TRUE(IsWindowVisible(row->Handle()));
        EXPECT_NE(std::ranges::find(before, row->Handle()), before.end()) << "the pin made a window";
        wchar_t text[64] = {};
        GetWindowTextW(row->Handle(), text, 64);
        EXPECT_EQ(text, std::wstring(caption));
        EXPECT_FALSE(row->IsHot());
        EXPECT_EQ(Shown(list), captions);
        EXPECT_EQ(rowWindows(list).size(), before.size()) << "the next spare waits for the idle turn";
        Ui::Application().RunIdle();
        EXPECT_EQ(rowWindows(list).size(), before.size() + 1);
        EXPECT_EQ(FolderTesting::RowWindows(list, true), static_cast<int>(captions.size())) << "the spare shows";
        EXPECT_EQ(TFoldersAccess::Items(*list).size(), captions.size()) << "the spare is an entry";
    }

    // A menu's recent list makes its rows as it always did.
    TFolders *menu = List(ctRecent);
    UpdateContainers(menu, ctRecent);
    Ui::Application().RunIdle();
    EXPECT_EQ(rowWindows(menu).size(), static_cast<size_t>(menu->Count()));
    for (const std::wstring &path : paths)
        PinsRemove(path, false);
}

// An unpinned entry's row goes aside, hidden, with its window, and a later pin shows in it: pinning and
// unpinning again and again makes and destroys no window, a row aside never shows, a row taken by
// another entry shows that entry's caption and path, and an entry coming back takes the row that
// showed it (its icon is still good).
TEST_F(Lists, PinningAndUnpinningMakeAndDestroyNoWindow)
{
    TFolders *list = PaneRecentList(form.get());
    Ui::Application().RunIdle();
    auto rowWindows = [list] {
        std::vector<HWND> windows;
        for (HWND w = GetWindow(list->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (dynamic_cast<TFolderItem *>(Ui::TControl::FromHandle(w)))
                windows.push_back(w);
        std::ranges::sort(windows);
        return windows;
    };
    const std::wstring a = Folder(L"A"), b = Folder(L"B");
    PinsAdd(L"A", a, false, true);
    Ui::Application().RunIdle();
    ASSERT_NE(Row(list, L"A"), nullptr);
    const HWND windowA = Row(list, L"A")->Handle();
    const std::vector<HWND> windows = rowWindows();
    const struct
    {
        const wchar_t *Caption;
        const std::wstring &Path;
        bool Pin;
        bool SameRowAsA; // the row that first showed A
    } steps[] = {
        {L"A", a, false, false}, {L"A", a, true, true},   {L"A", a, false, false},
        {L"B", b, true, false},  {L"B", b, false, false}, {L"A", a, true, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const auto &step = steps[i];
        if (step.Pin)
            PinsAdd(step.Caption, step.Path, false, true);
        else
            PinsRemove(step.Path, false);
        EXPECT_EQ(rowWindows(), windows) << "step " << i << ": a window was made or destroyed";
        EXPECT_EQ(FolderTesting::RowWindows(list, true), list->Count()) << "step " << i << ": a row aside shows";
        TFolderItem *row = Row(list, step.Caption);
        EXPECT_EQ(row != nullptr, step.Pin) << "step " << i;
        if (row)
        {
            ASSERT_TRUE(row->HandleAllocated());
            EXPECT_TRUE(IsWindowVisible(row->Handle())) << "step " << i;
            wchar_t text[64] = {};
            GetWindowTextW(row->Handle(), text, 64);
            EXPECT_STREQ(text, step.Caption) << "step " << i;
            EXPECT_EQ(row->Favorite()->Path, step.Path) << "step " << i;
            EXPECT_EQ(row->Favorite()->ItemType, ftRecentPin) << "step " << i;
            if (step.SameRowAsA)
            {
                EXPECT_EQ(row->Handle(), windowA) << "step " << i;
            }
        }
        // What the idle turn does after a pin makes no window either: a row is aside already.
        Ui::Application().RunIdle();
        EXPECT_EQ(rowWindows(), windows) << "step " << i << ": the idle turn made a window";
    }
    PinsRemove(a, false);
}

// The row the pointer or the keys are on stays active through a rebuild that keeps its entry; a rebuild
// that frees it leaves no row active and none hot.
TEST_F(Lists, TheActiveRowStaysActiveOnlyWhileItsEntryStays)
{
    const std::wstring a = Folder(L"A"), b = Folder(L"B"), c = Folder(L"C");
    PinsAdd(L"A", a, false, false);
    PinsAdd(L"B", b, false, false);
    TFolders *list = PaneRecentList(form.get());
    RefreshContainer(list);
    TFolderItem *rowA = Row(list, L"A"), *rowB = Row(list, L"B");
    ASSERT_TRUE(rowA && rowB);
    list->SetActiveItem(rowA);

    PinsAdd(L"C", c, false, true);
    EXPECT_EQ(list->ActiveItem(), rowA);
    EXPECT_TRUE(rowA->IsHot());

    list->SetActiveItem(rowB);
    PinsRemove(b, false);
    EXPECT_EQ(list->ActiveItem(), nullptr);
    for (TFolderItem *item : TFoldersAccess::Items(*list))
        EXPECT_FALSE(item->IsHot()) << Rtl::ToUtf8(item->Favorite()->Caption);
    PinsRemove(a, false);
    PinsRemove(c, false);
}

// A main list keeps its rows as favourites come, and through a reload that makes every favourite anew.
TEST_F(Lists, AMainListKeepsItsRowsThroughAChangeAndAReload)
{
    const std::wstring docs = Folder(L"Docs");
    ASSERT_TRUE(FolderCollection::AddToFavorites(docs, -1, L"Docs", L"", 0, false));
    TFolders *list = List();
    const Ui::ComponentRef<TFolderItem> row(Row(list, L"Docs"));
    ASSERT_NE(row.Get(), nullptr);

    ASSERT_TRUE(FolderCollection::AddToFavorites(Folder(L"Music"), -1, L"Music", L"", 0, false));
    UpdateContainers(list, ctMain);
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"Docs", L"Music"}));
    EXPECT_EQ(Row(list, L"Docs"), row.Get());

    FolderCollectionTesting::Reset();
    UpdateContainers(list, ctMain);
    ASSERT_NE(row.Get(), nullptr);
    EXPECT_EQ(Row(list, L"Docs"), row.Get());
    EXPECT_EQ(row->Favorite(), FolderCollection::FindFavoriteByPath(docs)) << "the row shows the favourite read anew";
}

TEST_F(Lists, ARecentPinThatWasUnpinnedReturnsToItsKind)
{
    auto recent = std::make_unique<TFavoriteCollection>();
    auto pinned = std::make_shared<TFavorite>(L"Pinned", L"C:\\Pinned", L"");
    pinned->ItemType = pinned->ItemTypeInitial = ftRecentPin;
    auto media = std::make_shared<TFavorite>(L"Media", L"E:\\", L"");
    media->ItemTypeInitial = ftRecentMedia;
    media->ItemType = ftRecentPin;
    recent->Add(pinned);
    recent->Add(media);
    List(ctRecent, 0, nullptr, std::move(recent));
    UpdateRecentPinStates();
    EXPECT_EQ(pinned->ItemType, ftRecentDialog);
    EXPECT_EQ(media->ItemType, ftRecentMedia);
}

// A showing asks the rows nothing while what their state is made of stays: every change of it (the
// kind of target, the buttons it allows, the settings) still reaches every row at the next showing.
TEST_F(Lists, EveryShowingShowsTheStateOfItsTargetAndSettings)
{
    AddFavorite(L"Packed", Folder(L"Packed.zip"));
    AddFavorite(L"Plain", Folder(L"Plain"));
    TFolders *list = List();
    const std::vector<std::wstring> all{L"Packed", L"Plain"}, dialog{L"Plain"};
    auto show = [&](TWindowType type, bool allow) {
        list->UpdateState(type, allow, allow, allow, allow, NoPathEntered);
        list->Search(L"", true);
        return Shown(list);
    };
    // The main part ends where the buttons the row shows begin.
    auto mainEnd = [&] { return TFolderItemAccess::Main(*Row(list, L"Plain")).right; };
    const TFolderSettings saved = FolderSettings;
    FolderSettings.NewTab = FolderSettings.VertSplit = FolderSettings.HorzSplit = FolderSettings.Workspace = true;

    EXPECT_EQ(show(wtZivuvuru, true), all);
    const int allButtons = mainEnd();
    EXPECT_EQ(show(wtOpenSaveDialog, false), dialog) << "a dialog after a file manager window";
    EXPECT_EQ(show(wtOpenSaveDialog, false), dialog) << "the same dialog again";
    EXPECT_EQ(show(wtZivuvuru, true), all) << "a file manager window after a dialog";
    EXPECT_EQ(mainEnd(), allButtons);
    EXPECT_EQ(show(wtZivuvuru, false), all);
    EXPECT_EQ(mainEnd(), allButtons + 4 * (H + 1)) << "a window that allows no buttons";
    show(wtZivuvuru, true);
    EXPECT_EQ(mainEnd(), allButtons);
    FolderSettings.NewTab = false;
    show(wtZivuvuru, true);
    EXPECT_EQ(mainEnd(), allButtons + H + 1) << "a setting changed between two showings over the same window";
    FolderSettings = saved;
}

// A group shows over a dialog while one of its members suits the dialog: its members change without
// its row knowing, and each showing over a dialog asks them again.
TEST_F(Lists, AGroupOverADialogFollowsItsMembersAtEveryShowing)
{
    AddFavorite(L"Work", L"", ftGroup, 1);
    const TFavoritePtr member = AddFavorite(L"Packed", Folder(L"Packed.zip"), ftFavorite, 1);
    AddFavorite(L"Plain", Folder(L"Plain"));
    TFolders *list = List();
    auto overDialog = [&] {
        list->UpdateState(wtOpenSaveDialog, false, false, false, false, NoPathEntered);
        list->Search(L"", true);
        return Shown(list);
    };
    EXPECT_EQ(overDialog(), std::vector<std::wstring>{L"Plain"});
    member->Path = Folder(L"Unpacked");
    EXPECT_EQ(overDialog(), (std::vector<std::wstring>{L"Work", L"Plain"}));
}

// Entries made after the list was told its target (a list made ahead, told before its slices ended)
// take the target's state at the next showing, though the target is the same.
TEST_F(Lists, EntriesMadeSinceTheLastShowingTakeTheTargetsState)
{
    AddFavorite(L"Packed", Folder(L"Packed.zip"));
    AddFavorite(L"Plain", Folder(L"Plain"));
    auto *ahead = new TFolders(form.get(), nullptr, true, true, false, nullptr, Ui::clWindow, 0, ctMain, true);
    ahead->UpdateState(wtOpenSaveDialog, false, false, false, false, NoPathEntered);
    ASSERT_TRUE(PumpUntil([&] { return !ahead->BuildingInSlices(); }, 30000));
    ahead->UpdateState(wtOpenSaveDialog, false, false, false, false, NoPathEntered);
    ahead->Search(L"", true);
    EXPECT_EQ(Shown(ahead), std::vector<std::wstring>{L"Plain"});

    // A favourite added meanwhile: the rebuild keeps the rows and adds one.
    AddFavorite(L"Packed too", Folder(L"Other.zip"));
    UpdateContainers(nullptr, ctMain);
    ahead->UpdateState(wtOpenSaveDialog, false, false, false, false, NoPathEntered);
    ahead->Search(L"", true);
    EXPECT_EQ(Shown(ahead), std::vector<std::wstring>{L"Plain"});
}

// The menu is as wide as its widest caption at every showing: a favourite renamed wider than every
// other widens it, renamed back it narrows again, whatever showings came between.
TEST_F(Lists, ARenamedFavouriteSetsTheWidthOfTheNextShowing)
{
    AddFavorite(L"A", Folder(L"A"));
    const TFavoritePtr b = AddFavorite(L"B", Folder(L"B"));
    TFolders *list = List();
    auto showingWidth = [&] {
        list->UpdateState(wtZivuvuru, true, true, true, true, NoPathEntered);
        list->Search(L"", true);
        return list->GetWidth(0);
    };
    auto rename = [&](const std::wstring &caption) {
        b->Caption = caption;
        UpdateContainers(nullptr, ctMain);
    };
    const int narrow = showingWidth();
    EXPECT_EQ(showingWidth(), narrow);
    rename(L"A caption wider than A");
    const int wide = showingWidth();
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(showingWidth(), wide);
    rename(L"B");
    EXPECT_EQ(showingWidth(), narrow);
}

class FolderProgramLists : public Lists
{
  protected:
    void SetUp() override
    {
        Lists::SetUp();
        host.folderProgram = true;
    }
    // As the menu window shows its list over a target.
    static void Target(TFolders *list, const std::wstring &path, const std::wstring &search = L"")
    {
        list->UpdateState(wtZivuvuru, true, true, true, true, path);
        list->Init();
        list->Search(search, true);
    }
};

TEST_F(FolderProgramLists, TheCommandEntryFollowsTheFolderOfTheTarget)
{
    const std::wstring favourite = AddFavorite(L"Docs", Folder(L"Docs"))->Path;
    const std::wstring other = Folder(L"Other");
    TFolders *list = List();
    ASSERT_NE(TFoldersAccess::CommandSeparator(*list), nullptr);
    EXPECT_EQ(TFoldersAccess::Separator(*list), nullptr) << "no workspaces from the host";
    EXPECT_EQ(list->DropTargetInterface(), nullptr) << "the folder program's lists take no drops";

    struct Case
    {
        const char *Name;
        std::wstring Path;
        std::vector<std::wstring> Shown;
        bool Line;
    } cases[] = {
        {"a folder that is no favourite", other, {L"Docs", L"Add to Favorites"}, true},
        {"a favourite", favourite, {L"Docs", L"Remove from Favorites"}, true},
        {"no folder", NoPathEntered, {L"Docs"}, false},
        {"not a folder", dir.File(L"missing.txt"), {L"Docs"}, false},
    };
    for (const Case &c : cases)
    {
        Target(list, c.Path);
        EXPECT_EQ(Shown(list), c.Shown) << c.Name;
        EXPECT_EQ(TFoldersAccess::CommandSeparator(*list)->Visible(), c.Line) << c.Name;
        EXPECT_EQ(list->GetHeight(), static_cast<int>(c.Shown.size()) * H + (c.Line ? 1 : 0)) << c.Name;
    }
    Target(list, other);
    EXPECT_EQ(TFoldersAccess::AddItem(*list)->Favorite()->Path, other);
    EXPECT_EQ(TFoldersAccess::AddItem(*list)->Top(), H + 1);
    EXPECT_EQ(TFoldersAccess::CommandSeparator(*list)->Top(), H);
    EXPECT_EQ(GetFavoriteCollection().Count(), 1) << "command favourites are never stored";

    Target(list, other, L"add");
    EXPECT_EQ(Shown(list), std::vector<std::wstring>{L"Add to Favorites"});
    EXPECT_FALSE(TFoldersAccess::CommandSeparator(*list)->Visible());
}

// After the folder became a favourite, a rebuild shows the other command at once.
TEST_F(FolderProgramLists, ARebuildShowsTheCommandThatFitsTheDataNow)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    const std::wstring other = Folder(L"Other");
    TFolders *list = List();
    Target(list, other);
    ASSERT_EQ(Shown(list).back(), L"Add to Favorites");
    AddFavorite(L"Other", other);
    UpdateContainers(nullptr, ctMain);
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"Docs", L"Other", L"Remove from Favorites"}));
}

// The same text searches again when the target turns from a file manager window into a dialog: the
// dialog sees fewer entries.
TEST_F(FolderProgramLists, ASwitchToADialogSearchesTheSameTextAgain)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    AddFavorite(L"Docs.zip", Folder(L"Docs.zip"));
    TFolders *list = List();
    Target(list, NoPathEntered, L"doc");
    EXPECT_EQ(Shown(list).size(), 2u);
    EXPECT_FALSE(list->Search(L"doc", false));
    list->UpdateState(wtOpenSaveDialog, false, false, false, false, NoPathEntered);
    EXPECT_TRUE(list->Search(L"doc", false));
    EXPECT_EQ(Shown(list), std::vector<std::wstring>{L"Docs"});
    EXPECT_FALSE(list->Search(L"doc", false));

    host.folderProgram = false;
    list->UpdateState(wtZivuvuru, true, true, true, true, NoPathEntered);
    EXPECT_FALSE(list->Search(L"doc", false)) << "the main program's list waits for its caller to force it";
}

TEST_F(FolderProgramLists, WorkspacesSitBetweenTwoLinesAndNoneIsSkipped)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    host.workspaces = {{L"001", L"Alpha", 0, false}, {L"TMP1", L"Spare", 0, true}};
    TFolders *list = List();
    Target(list, Folder(L"Other"));
    EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"Docs", L"Spare", L"Alpha", L"Add to Favorites"}));
    ASSERT_NE(TFoldersAccess::Separator(*list), nullptr);
    EXPECT_EQ(Row(list, L"Docs")->Top(), 0);
    EXPECT_EQ(Row(list, L"Spare")->Top(), H + 1);
    EXPECT_EQ(TFoldersAccess::Separator(*list)->Top(), H);
    EXPECT_EQ(TFoldersAccess::AddItem(*list)->Top(), 3 * H + 2);
    EXPECT_EQ(TFoldersAccess::CommandSeparator(*list)->Top(), 3 * H + 1);
    EXPECT_EQ(list->GetHeight(), 4 * H + 2);
}

// "Add to Favorites" is the widest entry here: the list leaves room beside its caption for the pin it
// shows at its right end, so the caption is not cut.
TEST_F(FolderProgramLists, TheCommandEntryLeavesRoomForItsPin)
{
    AddFavorite(L"Docs", Folder(L"Docs"));
    TFolders *list = List();
    Target(list, Folder(L"Other"));
    const bool pin = FolderSettings.Pin;
    FolderSettings.Pin = false;
    const int without = list->GetWidth(0);
    FolderSettings.Pin = true;
    const int with = list->GetWidth(0);
    FolderSettings.Pin = pin;
    EXPECT_EQ(with, without + H + 1);
}

// The pins stand alone: nothing reaches the shell or the other program.
class QuietPins : public PinsTesting::ISystem
{
  public:
    DWORD Now() override
    {
        return 1;
    }
    bool RecentListsFollowChanges() override
    {
        return false;
    }
    void PathAndCaption(std::wstring &, std::wstring &caption) override
    {
        caption = L"Pin";
    }
    bool Send(TPeerCommand code, LPARAM lParam) override
    {
        sent.push_back(code);
        GlobalDeleteAtom(static_cast<ATOM>(lParam));
        return true;
    }
    bool OtherProgramRuns() override
    {
        return true;
    }
    void RecordRecent(const std::wstring &, bool) override
    {
    }
    void RefreshContainers() override
    {
    }
    std::vector<TPeerCommand> sent;
};

// The command entry's pin shows whether the target's folder is pinned, whichever program pinned it, and
// its pin part toggles the pin.
TEST_F(FolderProgramLists, TheCommandEntrysPinIsPressedWhileTheTargetsFolderIsPinned)
{
    QuietPins pins;
    PinsTesting::Reset();
    PinsTesting::SetSystem(&pins);
    const std::wstring target = Folder(L"Target");
    TFolders *list = List();
    Target(list, target);
    EXPECT_FALSE(TFoldersAccess::AddItem(*list)->MenuPinned());

    // Code 17 from the main program: shown pressed at the next show of the menu.
    PinsHandleMessages(pcRecentPinAdd, GlobalAddAtomW((L"QZ Pin||" + target).c_str()));
    Target(list, target);
    EXPECT_TRUE(TFoldersAccess::AddItem(*list)->MenuPinned());
    Target(list, Folder(L"Elsewhere"));
    EXPECT_FALSE(TFoldersAccess::AddItem(*list)->MenuPinned());
    Target(list, dir.File(L"missing.txt"));
    EXPECT_FALSE(TFoldersAccess::AddItem(*list)->MenuPinned()) << "no folder, no pin";

    // The pin part unpins and pins here and tells the main program; the entry follows at once.
    Target(list, target);
    TFolderItemAccess::SetHotPart(*TFoldersAccess::AddItem(*list), fbPin);
    TFoldersAccess::AddItem(*list)->Activate();
    EXPECT_FALSE(IsPinned(target));
    EXPECT_FALSE(TFoldersAccess::AddItem(*list)->MenuPinned());
    TFoldersAccess::AddItem(*list)->Activate();
    EXPECT_TRUE(IsPinned(target));
    EXPECT_TRUE(TFoldersAccess::AddItem(*list)->MenuPinned());
    EXPECT_EQ(pins.sent, (std::vector<TPeerCommand>{pcRecentPinRemove, pcRecentPinAdd}));

    std::wstring program = Rtl::ProgramFilePath();
    program.resize(program.find_last_of(L'\\'));
    program.resize(program.find_last_of(L'\\') + 1);
    HMODULE module = LoadLibraryExW((program + L"QuorvelleZivuvuru.exe").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    FolderItemTesting::LoadPartImagesFrom(module);
    FreeLibrary(module);
    form->SetClientWidth(260);
    form->SetClientHeight(list->GetHeight() + 2);
    TFoldersAccess::AddItem(*list)->Invalidate();
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(list->Handle(), L"TFolders_CommandPinned"));

    PinsTesting::SetSystem(nullptr);
    PinsTesting::Reset();
}

// Pictures for a look by eye: a main list with a group, numbered rows, its line and workspaces; the
// folder program's list with its command entry.
TEST_F(Lists, Screenshots)
{
    std::wstring program = Rtl::ProgramFilePath();
    program.resize(program.find_last_of(L'\\'));
    program.resize(program.find_last_of(L'\\') + 1);
    HMODULE module = LoadLibraryExW((program + L"QuorvelleZivuvuru.exe").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    FolderItemTesting::LoadPartImagesFrom(module);
    FreeLibrary(module);

    AddFavorite(L"Documents", Folder(L"Documents"));
    AddFavorite(L"Work", L"", ftGroup, 1);
    AddFavorite(L"Reports", Folder(L"Reports"), ftFavorite, 1);
    AddFavorite(L"Music", Folder(L"Music"));
    host.workspaces = {{L"001", L"Alpha", 0, false}, {L"002", L"Beta", 1, false}};
    form->SetClientWidth(260);
    TFolders *list = List();
    list->SetShowGroups(true);
    list->Search(L"", true);
    form->SetClientHeight(list->GetHeight() + 2);
    list->SetActiveItem(Row(list, L"Music"));
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(list->Handle(), L"TFolders_Main"));
    // The line above the workspaces is drawn in the gap the rows leave for it.
    const TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(list->Handle());
    ASSERT_GT(pixels.Height, TFoldersAccess::Separator(*list)->Top());
    const size_t at = (static_cast<size_t>(TFoldersAccess::Separator(*list)->Top()) * pixels.Width + 5) * 4;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(pixels.Bgra[at + 2], GetRValue(face));
    EXPECT_EQ(pixels.Bgra[at + 1], GetGValue(face));
    EXPECT_EQ(pixels.Bgra[at], GetBValue(face));
    delete list;

    host.folderProgram = true;
    host.workspaces.clear();
    TFolders *program2 = List();
    program2->SetShowGroups(true);
    program2->UpdateState(wtZivuvuru, true, true, true, true, Folder(L"Other"));
    program2->Init();
    program2->Search(L"", true);
    form->SetClientHeight(program2->GetHeight() + 2);
    Ui::Application().ProcessMessages();
    EXPECT_TRUE(TestSupport::SaveScreenshot(program2->Handle(), L"TFolders_FolderProgram"));
    // The folder program's list: the favourites without workspaces, then, below its line, the
    // command entry for the target, drawn with its caption.
    EXPECT_EQ(Shown(program2), (std::vector<std::wstring>{L"Documents", L"Work", L"Music", L"Add to Favorites"}));
    EXPECT_EQ(TFoldersAccess::Separator(*program2), nullptr);
    ASSERT_NE(TFoldersAccess::CommandSeparator(*program2), nullptr);
    ASSERT_TRUE(TFoldersAccess::CommandSeparator(*program2)->Visible());
    ASSERT_TRUE(TFoldersAccess::AddItem(*program2)->Visible());
    const TestSupport::WindowPixels shot = TestSupport::CaptureWindow(program2->Handle());
    ASSERT_GE(shot.Height, TFoldersAccess::AddItem(*program2)->Top() + TFoldersAccess::AddItem(*program2)->Height());
    auto colourAt = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * shot.Width + x) * 4;
        return RGB(shot.Bgra[i + 2], shot.Bgra[i + 1], shot.Bgra[i]);
    };
    EXPECT_EQ(colourAt(5, TFoldersAccess::CommandSeparator(*program2)->Top()), GetSysColor(COLOR_BTNFACE))
        << "the line over the command";
    EXPECT_EQ(TFoldersAccess::AddItem(*program2)->Top(), TFoldersAccess::CommandSeparator(*program2)->Top() + 1);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    int inked = 0;
    for (int y = TFoldersAccess::AddItem(*program2)->Top();
         y < TFoldersAccess::AddItem(*program2)->Top() + TFoldersAccess::AddItem(*program2)->Height(); ++y)
        for (int x = 0; x < shot.Width; ++x)
            inked += colourAt(x, y) != window;
    EXPECT_GT(inked, 20) << "the command entry's caption and picture are drawn";
}

} // namespace

// A list made ahead makes its entries a slice at a time between messages: it has none at first, a
// message loop brings all of them in their order, and a showing that cannot wait makes the rest at
// once. A rebuild asked meanwhile slices again and leaves no entry twice.
TEST_F(Lists, AListMadeAheadMakesItsEntriesInSlicesBetweenMessages)
{
    const int total = 600;
    for (int i = 0; i < total; ++i)
        AddFavorite(L"F" + std::to_wstring(i), L"C:\\nowhere\\f" + std::to_wstring(i));
    auto made = [this] {
        return new TFolders(form.get(), nullptr, true, true, false, nullptr, Ui::clWindow, 0, ctMain, true);
    };

    TFolders *ahead = made();
    EXPECT_TRUE(ahead->BuildingInSlices());
    EXPECT_TRUE(TFoldersAccess::Items(*ahead).empty()) << "nothing is made before the message loop runs";
    ASSERT_TRUE(PumpUntil([&] { return !ahead->BuildingInSlices(); }, 30000));
    ASSERT_EQ(TFoldersAccess::Items(*ahead).size(), static_cast<size_t>(total));
    EXPECT_EQ(TFoldersAccess::Items(*ahead).back()->Favorite()->Caption, L"F0") << "kept bottom entry first";
    EXPECT_EQ(TFoldersAccess::Items(*ahead).front()->Favorite()->Caption, L"F" + std::to_wstring(total - 1));
    ahead->Search(L"", true);
    EXPECT_EQ(ahead->Count(), total);

    // A showing right away, and a rebuild in the middle of the slices.
    TFolders *hurried = made();
    Ui::Application().ProcessMessages();
    RefreshContainer(hurried);
    EXPECT_TRUE(hurried->BuildingInSlices()) << "a rebuild meanwhile slices again";
    hurried->FinishItems();
    EXPECT_FALSE(hurried->BuildingInSlices());
    ASSERT_EQ(TFoldersAccess::Items(*hurried).size(), static_cast<size_t>(total));
    size_t rows = 0;
    for (size_t i = 0; i < hurried->ComponentCount(); ++i)
        rows += dynamic_cast<TFolderItem *>(hurried->Components(i)) != nullptr;
    EXPECT_EQ(rows, static_cast<size_t>(total)) << "the entries of the stopped slices are gone";
    hurried->Search(L"F59", true);
    EXPECT_GE(hurried->Count(), 1);
}
