// Dragging entries onto entries and lists, and shell items dropped from other programs onto a list:
// real lists of real favourites in a test folder, in-process drags through the drag manager, and the
// list's OLE drop target called with the shell's own data objects of real files.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "Folder/Ui/Container.h"
#include "Folder/Ui/DropRules.h"
#include "Folder/Ui/Item.h"
#include "Folder/Ui/ItemEditor.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/Menu.h"
#include "Folder/Model/Pins.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "tests/Autoplay/AutoplayDataObject.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Folder/FavoritesTestSupport.h"

using namespace FavoritesTest;
using namespace FolderCollection;

namespace
{

using FolderTesting::Centre;
using FolderTesting::Entry;

// One call seen by the hook on the pins, kept in the order of arrival.
struct PinCall
{
    std::wstring Call, Caption, Path;
};

// Puts hooks in place of the pins and the question box, so that tests read what a drop asked for
// from pins and questions. Lists made by List() are children of one real form and are freed before
// it.
class Drops : public FavoritesFixture
{
  protected:
    void SetUp() override
    {
        FavoritesFixture::SetUp();
        WriteFavorites("");
        ASSERT_EQ(GetFavoriteCollection().Count(), 0);
        // This hook and the next capture the fixture, so TearDown has to take them away before the
        // fixture is destroyed.
        PinsTesting::SetHook([this](const std::wstring &call, const std::wstring &caption, const std::wstring &path) {
            pins.push_back({call, caption, path});
        });
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            questions.push_back(text);
            // Once set, the flag stays set: a single question asked while Drop runs is still
            // visible after later questions asked at the right time.
            askedWhileDropRuns = askedWhileDropRuns || insideDrop;
            return answer;
        });
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(100, 100, 360, 400);
        // A client height of 400 leaves room for lists of 380 and, in the breadcrumb test, for a
        // bar from 385 to 400 below them.
        form->SetClientHeight(400);
        form->Show();
    }
    void TearDown() override
    {
        FolderEditorTesting::SetFavoriteHook(nullptr);
        // The loop goes by reference so that the stored pointers become null. A test that has
        // already freed its lists this way leaves only nulls here.
        for (TFolders *&list : lists)
            Ui::FreeAndNil(list);
        form.reset();
        Ui::SetAskUserHook(nullptr);
        PinsTesting::SetHook(nullptr);
        FavoritesFixture::TearDown();
    }

    // A list as a menu window holds it, built and laid out.
    TFolders *List(TContainerType type, int groupID = 0, int left = 0,
                   std::unique_ptr<TFavoriteCollection> recent = nullptr)
    {
        auto *list = new TFolders(
            form.get(), std::move(recent), true, false, false,
            [this](Ui::TComponent *, TFolderButton part, const std::wstring &path, const std::wstring &) {
                clicks.push_back({part, path});
            },
            Ui::clWindow, groupID, type);
        FolderTesting::PresentAsMenu(*list);
        // Recorded before the rest of the setup, so that TearDown finds the list whatever happens
        // later in the test.
        lists.push_back(list);
        list->SetAlign(Ui::TAlign::alNone);
        list->SetBounds(left, 0, 170, 380);
        list->SetMainForm(form.get());
        list->CreateItems(true, false, groupID);
        list->UpdateState(wtUnknown, true, true, true, true, NoPathEntered);
        list->Search(L"", true);
        // Handles the messages the setup has queued before the caller looks up entries and
        // measures their centres.
        Ui::Application().ProcessMessages();
        return list;
    }
    // An in-process drag of source that is released over point.
    static void DragAndDrop(TFolderItem *source, POINT point)
    {
        // The real cursor is put where the drag ends, so code that asks for the cursor position
        // sees the same place that DragTo is given.
        SetCursorPos(point.x, point.y);
        Ui::TDragManager::NoteMouseDown(Centre(source));
        Ui::TDragManager::Begin(source, true, 10);
        Ui::TDragManager::DragTo(point);
        // True completes the drag with a drop on what lies under the last point; the tests about
        // resting pass false to end a drag without dropping.
        Ui::TDragManager::Finish(true);
    }
    // Whether the entry still lives when its drag ends (the drag manager then calls it).
    static void WatchEnd(TFolderItem *entry, bool &aliveAtEnd)
    {
        // Wraps the handler already there: the old one is copied into end before the assignment
        // replaces it. The token is asked before the entry is touched, and the old handler runs
        // only if it still lives. The flag is held by reference, so the caller's variable must
        // outlast the drag; it stays false if the end is never reported.
        entry->OnEndDrag = [&aliveAtEnd, alive = entry->AliveToken(),
                            end = entry->OnEndDrag](Ui::TComponent *sender, Ui::TComponent *target, int x, int y) {
            aliveAtEnd = *alive;
            if (*alive)
                end(sender, target, x, y);
        };
    }
    void AddFolders(std::initializer_list<const wchar_t *> names)
    {
        // A failed assertion leaves only this helper, not the calling test. The names are added at
        // the end one after another, so the list's order is the collection's order.
        for (const wchar_t *name : names)
            ASSERT_TRUE(AddToFavorites(Folder(name), -1, L"", L"", 0, false));
    }

    std::unique_ptr<Ui::TForm> form;
    std::vector<TFolders *> lists;
    std::vector<PinCall> pins;
    std::vector<std::pair<TFolderButton, std::wstring>> clicks;
    std::vector<std::wstring> questions;
    // What the question hook returns; a test sets IDNO before the drop whose question it wants
    // refused.
    int answer = IDYES;
    bool insideDrop = false;
    bool askedWhileDropRuns = false;
};

} // namespace

TEST_F(Drops, AnEntryTakesThePlaceOfTheEntryItIsDroppedOn)
{
    AddFolders({L"A", L"B", L"C", L"D", L"E"});
    TFolders *list = List(ctMain);
    // From above: the gap it leaves must not push it one further.
    DragAndDrop(Entry(list, L"A"), Centre(Entry(list, L"D")));
    // A goes from index 0 to index 3, the place D had, and B, C and D each move up by one.
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"B", L"C", L"D", L"A", L"E"}));
    // The list is rebuilt after the drag, so the next drag must wait for the new rows before it
    // takes their pointers and centres.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Entry(list, L"A") != nullptr && list->Count() == 5; }));
    // From below.
    DragAndDrop(Entry(list, L"E"), Centre(Entry(list, L"C")));
    // E was at index 4 and takes index 1 from C; from below nothing above the target has gone, so
    // no correction is due.
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"B", L"E", L"C", L"D", L"A"}));
}

TEST_F(Drops, AGroupIsRefusedOverAGroupedEntryAndTakenOverATopLevelOne)
{
    AddFolders({L"A", L"B"});
    TFavoritePtr work = CreateFavoriteGroup(L"Work");
    TFavoritePtr other = CreateFavoriteGroup(L"Other");
    ASSERT_TRUE(work && other);
    AddItemToFavoriteGroup(FindFavoriteByCaption(L"B"), work);
    TFolders *top = List(ctMain);
    // The second list shows only the members of Work. It starts at 180, clear of the first one,
    // which is 170 wide, so a screen point belongs to one list only.
    TFolders *members = List(ctMain, work->GroupIndex, 180);
    TFolderItem *grouped = Entry(members, L"B");
    TFolderItem *otherGroup = Entry(top, L"Other");
    ASSERT_TRUE(grouped && otherGroup);
    // The flag starts with the opposite of the expected answer, here and below, so a handler that
    // leaves it alone fails the test.
    bool accept = true;
    grouped->ItemDragOver(otherGroup, 5, 5, Ui::TDragState::dsDragMove, accept);
    EXPECT_FALSE(accept);
    accept = false;
    Entry(top, L"A")->ItemDragOver(otherGroup, 5, 5, Ui::TDragState::dsDragMove, accept);
    EXPECT_TRUE(accept);

    // The same refusal through a whole drag: releasing over an entry that did not accept must
    // leave the collection's order as it was.
    DragAndDrop(otherGroup, Centre(grouped));
    EXPECT_EQ(FindFavoriteGroup(other->GroupIndex)->GroupIndex, other->GroupIndex);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"B", L"Work", L"Other"})) << "nothing moved";
}

TEST_F(Drops, AnEntryDroppedOnARecentListIsPinned)
{
    AddFolders({L"A"});
    TFolders *favorites = List(ctMain);
    TFolders *recent = List(ctRecent, 0, 180);
    // The point is the centre of the list and not of a row; the list was given no recent entries,
    // so the drop falls to the list itself.
    DragAndDrop(Entry(favorites, L"A"), Centre(recent));
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].Call, L"pin");
    EXPECT_EQ(pins[0].Caption, L"A");
    EXPECT_EQ(Rtl::LowerCase(pins[0].Path), Rtl::LowerCase(Folder(L"A")));
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A"})) << "the favourites stay";
}

TEST_F(Drops, AGroupedEntryDroppedOnEmptySpaceLeavesItsGroupAndGoesLast)
{
    AddFolders({L"A", L"B", L"C"});
    TFavoritePtr work = CreateFavoriteGroup(L"Work");
    AddItemToFavoriteGroup(FindFavoriteByCaption(L"A"), work);
    AddItemToFavoriteGroup(FindFavoriteByCaption(L"B"), work);
    TFolders *top = List(ctMain);
    TFolders *members = List(ctMain, work->GroupIndex, 180);
    TFolderItem *a = Entry(members, L"A");
    ASSERT_NE(a, nullptr);
    // Below the last entry of the top-level list.
    RECT r{};
    GetWindowRect(top->Handle(), &r);
    bool aliveAtEnd = false;
    WatchEnd(a, aliveAtEnd);
    DragAndDrop(a, {r.left + 20, r.bottom - 5});
    EXPECT_TRUE(aliveAtEnd);
    // Captions() gives the whole collection, grouped entries included. A moves from the front to
    // behind Work, while B keeps its place although it shows only inside the group.
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"B", L"C", L"Work", L"A"}));
    EXPECT_EQ(FindFavoriteByCaption(L"A")->GroupIndex, 0);
    EXPECT_EQ(FindFavoriteByCaption(L"B")->GroupIndex, work->GroupIndex);
    // The list the drag came from is rebuilt after the drag, not under it.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Entry(members, L"A") == nullptr; }));
}

TEST_F(Drops, ARecentEntryDroppedOnItsOwnListIsPinnedAndTheListRefilledAfterTheDrag)
{
    auto recent = std::make_unique<TFavoriteCollection>();
    auto folder = std::make_shared<TFavorite>(L"Reports", Folder(L"Reports"), L"");
    // Both type fields are set before the entry is added, so the list built from this collection
    // sees a recent folder from the start.
    folder->ItemType = folder->ItemTypeInitial = ftRecentZivuvuru;
    recent->Add(folder);
    // The collection is handed over to the list here; the local pointer is empty afterwards.
    TFolders *list = List(ctRecent, 0, 0, std::move(recent));
    TFolderItem *entry = Entry(list, L"Reports");
    ASSERT_NE(entry, nullptr);
    RECT r{};
    GetWindowRect(list->Handle(), &r);
    // The entry is the drag's source: the refill must not free it under the drag.
    bool aliveAtEnd = false;
    WatchEnd(entry, aliveAtEnd);
    DragAndDrop(entry, {r.left + 20, r.bottom - 5});
    EXPECT_TRUE(aliveAtEnd);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].Caption, L"Reports");
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Entry(list, L"Reports") == nullptr; }));
}

TEST_F(Drops, ABreadcrumbItemBecomesAFavoriteBeforeTheEntryOrAPin)
{
    AddFolders({L"A", L"B"});
    // The main program's host as far as drags are concerned: one control that is a breadcrumb bar.
    FolderTesting::FakeListHost host;
    SetFolderListHost(&host);
    // Runs on every way out of the test, failed assertions included. The lists go first, while the
    // host is still registered, and only then is the host withdrawn. Being declared after host,
    // this object is destroyed before it, so no registered pointer outlives the local host.
    struct Restore
    {
        std::vector<TFolders *> &lists;
        ~Restore()
        {
            for (TFolders *&l : lists)
                Ui::FreeAndNil(l);
            SetFolderListHost(nullptr);
        }
    } restore{lists};
    auto *bar = Ui::Own<Ui::TPanel>(form.get());
    bar->SetParent(form.get());
    bar->SetBounds(0, 385, 300, 15);
    const std::wstring crumb = Folder(L"Crumb");
    // Stands in for the main program's knowledge of its controls: only this bar is a drag source
    // and supplies a path; any other component gives None.
    host.dragSource = [bar, crumb](Ui::TComponent *source, std::wstring &path) {
        if (source != bar)
            return TDragSourceKind::None;
        path = crumb;
        return TDragSourceKind::BreadcrumbBar;
    };
    int edits = 0;
    // Counts the call and confirms the editor in one go, as the count is above zero from the first
    // call on.
    FolderEditorTesting::SetFavoriteHook([&](TFavorite &, const std::wstring &) { return ++edits > 0; });
    TFolders *favorites = List(ctMain);
    TFolders *recent = List(ctRecent, 0, 180);
    Ui::Application().ProcessMessages();

    // The steps are written out because DragAndDrop takes an entry as its source, and here the
    // source is a panel.
    const POINT onB = Centre(Entry(favorites, L"B"));
    SetCursorPos(onB.x, onB.y);
    Ui::TDragManager::NoteMouseDown(Centre(bar));
    Ui::TDragManager::Begin(bar, true, 10);
    Ui::TDragManager::DragTo(onB);
    Ui::TDragManager::Finish(true);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"Crumb", L"B"}));

    const POINT onRecent = Centre(recent);
    SetCursorPos(onRecent.x, onRecent.y);
    Ui::TDragManager::NoteMouseDown(Centre(bar));
    Ui::TDragManager::Begin(bar, true, 10);
    Ui::TDragManager::DragTo(onRecent);
    Ui::TDragManager::Finish(true);
    ASSERT_EQ(pins.size(), 1u);
    // A breadcrumb brings only a path, so the pin gets an empty caption, unlike an entry, which
    // passes its own.
    EXPECT_EQ(pins[0].Caption, L"");
    EXPECT_EQ(Rtl::LowerCase(pins[0].Path), Rtl::LowerCase(Folder(L"Crumb")));
}

namespace
{

// Adds real files and calls the list's drop target directly, in the order the system would. The
// work of a drop is done after Drop returns, so the tests wait for results and use Settle() where
// none may come.
class OleDrops : public Drops
{
  protected:
    void SetUp() override
    {
        Drops::SetUp();
        for (int i = 0; i < 5; ++i)
        {
            names.push_back(L"file" + std::to_wstring(i) + L".txt");
            // The files must exist, because the shell builds its data object from real items.
            TestSupport::WriteBytes(dir.File(names.back()), "x");
        }
    }
    std::wstring FolderPath() const
    {
        std::wstring p = dir.Path();
        // The trailing backslash goes, except for a drive root: "C:\" has three characters and
        // must stay whole, since "C:" means the current directory of that drive.
        if (p.size() > 3 && p.back() == L'\\')
            p.pop_back();
        return p;
    }
    // Takes the first count names, so count must not exceed the number of names held at that
    // moment.
    Rtl::ComPtr<IDataObject> Files(size_t count)
    {
        return AutoplayTesting::ShellDataObject(FolderPath(),
                                                std::vector<std::wstring>(names.begin(), names.begin() + count));
    }
    // The system's steps of a drag that ends over the list: enter, a move, the drop.
    HRESULT Drop(TFolders *list, IDataObject *data, DWORD offered, DWORD &effect, DWORD *enterEffect = nullptr)
    {
        IDropTarget *target = list->DropTargetInterface();
        EXPECT_NE(target, nullptr);
        // The function returns a value, which rules out a fatal assertion, so a missing target is
        // reported above and left here by hand.
        if (!target)
            return E_FAIL;
        const POINT p = Centre(list);
        const POINTL pl{p.x, p.y};
        DWORD e = offered;
        target->DragEnter(data, MK_LBUTTON, pl, &e);
        if (enterEffect)
            *enterEffect = e;
        // The effect is both input and output: it goes in as what the source allows and comes back
        // as the target's answer. It is therefore reset before each call, or the next step would
        // be offered only the last answer.
        e = offered;
        target->DragOver(MK_LBUTTON, pl, &e);
        effect = offered;
        // The flag covers exactly the call to Drop, so the question hook can tell a question asked
        // inside it from one asked later.
        insideDrop = true;
        HRESULT hr = target->Drop(data, 0, pl, &effect);
        insideDrop = false;
        return hr;
    }
    // The system's first steps of a drag of data that comes to rest over a row: enter and a move at the
    // row's centre, which is returned; moved (when given) runs just before the move.
    POINTL RestOn(IDropTarget *target, IDataObject *data, TFolderItem *row, const std::function<void()> &moved = {})
    {
        const POINT p = Centre(row);
        const POINTL pl{p.x, p.y};
        DWORD effect = DROPEFFECT_COPY;
        target->DragEnter(data, MK_LBUTTON, pl, &effect);
        effect = DROPEFFECT_COPY;
        // Runs between enter and move, so a start time taken here lies just before the move that
        // begins the rest over the row.
        if (moved)
            moved();
        target->DragOver(MK_LBUTTON, pl, &effect);
        return pl;
    }
    // The condition is never true, so the wait runs its full 100 ms and its result is dropped.
    // Used where the proof is that nothing more happens, or to let one drop finish before the
    // next.
    void Settle()
    {
        (void)TestSupport::WaitUntil([] { return false; }, 100);
    }

    std::vector<std::wstring> names;
};

} // namespace

TEST_F(OleDrops, FourItemsAskNothingFiveAskAndNoChangesNothing)
{
    TFolders *recent = List(ctRecent);
    DWORD effect = 0;
    auto four = Files(4);
    ASSERT_TRUE(four);
    EXPECT_EQ(Drop(recent, four.Get(), DROPEFFECT_COPY | DROPEFFECT_LINK, effect), S_OK);
    // No messages have been handled since Drop returned, so pins recorded by now could only have
    // been made inside it.
    EXPECT_TRUE(pins.empty()) << "the drop has returned before anything is added";
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return pins.size() == 4; }));
    EXPECT_TRUE(questions.empty());
    for (const PinCall &pin : pins)
        EXPECT_EQ(pin.Caption, L"") << Rtl::ToUtf8(pin.Path);

    pins.clear();
    answer = IDNO;
    auto five = Files(5);
    ASSERT_TRUE(five);
    EXPECT_EQ(Drop(recent, five.Get(), DROPEFFECT_COPY, effect), S_OK);
    EXPECT_TRUE(questions.empty()) << "asked inside Drop, while the source program waits";
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !questions.empty(); }));
    EXPECT_FALSE(askedWhileDropRuns);
    EXPECT_EQ(questions[0], L"Are you sure you want to proceed with 5 items?");
    // After No there is no event to wait for, so the queue gets time to show a pin that should not
    // come.
    Settle();
    EXPECT_TRUE(pins.empty());

    // A favourites list: No adds nothing either, and the list goes on taking drops.
    TFolders *favorites = List(ctMain, 0, 180);
    questions.clear();
    EXPECT_EQ(Drop(favorites, five.Get(), DROPEFFECT_COPY, effect), S_OK);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !questions.empty(); }));
    Settle();
    EXPECT_EQ(GetFavoriteCollection().Count(), 0);
    // The same five items and the same recent list as before, now with Yes: the earlier refusal
    // must not have left the list unable to take a drop.
    answer = IDYES;
    EXPECT_EQ(Drop(recent, five.Get(), DROPEFFECT_COPY, effect), S_OK);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pins.size() == 5; }));
}

TEST_F(OleDrops, AMoveOfferedIsAnsweredWithALinkOrACopy)
{
    TFolders *recent = List(ctRecent);
    auto one = Files(1);
    ASSERT_TRUE(one);
    struct Case
    {
        DWORD offered, answer;
    };
    const Case cases[] = {
        {DROPEFFECT_MOVE | DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_MOVE | DROPEFFECT_COPY, DROPEFFECT_COPY},
        {DROPEFFECT_MOVE, DROPEFFECT_NONE},
    };
    for (const Case &c : cases)
    {
        DWORD effect = 0, enter = 0;
        Drop(recent, one.Get(), c.offered, effect, &enter);
        EXPECT_EQ(enter, c.answer) << c.offered;
        EXPECT_EQ(effect, c.answer) << c.offered;
        Settle();
    }
    // Three drops of one file: those answered with a link and with a copy each pin it, the one
    // answered with nothing does not.
    EXPECT_EQ(pins.size(), 2u) << "nothing is taken without a link or a copy";
}

TEST_F(OleDrops, ABlockThatLiesAboutItsBoundsGivesNothing)
{
    TFolders *recent = List(ctRecent);
    auto one = Files(1);
    ASSERT_TRUE(one);
    // A genuine block from the shell is the starting point; the crafted ones are derived from it,
    // each offered under the shell's own ID list format so that the list tries to read it.
    const AutoplayTesting::Bytes block = AutoplayTesting::IdListBlock(one.Get());
    ASSERT_FALSE(block.empty());
    for (const AutoplayTesting::TCrafted &crafted : AutoplayTesting::CraftedBlocks(block))
    {
        auto data = AutoplayTesting::TBlockDataObject::Make(AutoplayTesting::ShellIdListFormat(), crafted.Block);
        DWORD effect = 0;
        EXPECT_EQ(Drop(recent, data.Get(), DROPEFFECT_COPY, effect), S_OK) << crafted.Name;
        // Copy was offered, yet the effect must come back as none while the call itself succeeds:
        // the source learns that nothing was taken, without an error.
        EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE)) << crafted.Name;
    }
    Settle();
    EXPECT_TRUE(pins.empty());
    EXPECT_TRUE(log.Contains(L"TFolders.Drop"));
}

TEST_F(OleDrops, ADropOntoAListRebuiltOrFreedMeanwhileDoesNoHarm)
{
    TFolders *recent = List(ctRecent);
    auto two = Files(2);
    ASSERT_TRUE(two);
    DWORD effect = 0;
    Drop(recent, two.Get(), DROPEFFECT_COPY, effect);
    // Rebuilt before any message is handled, so the work still pending from the drop meets new
    // rows. Both pins must arrive all the same.
    recent->CreateItems(false, false, 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pins.size() == 2; }));

    pins.clear();
    TFolders *doomed = List(ctRecent, 0, 180);
    Drop(doomed, two.Get(), DROPEFFECT_COPY, effect);
    // Taken out of the fixture's vector first: the call below clears only the local pointer, and
    // TearDown would free the list a second time through the stored one.
    std::erase(lists, doomed);
    Ui::FreeAndNil(doomed);
    // The pending work must end with its list: no pin comes, and nothing may reach the freed
    // object while the messages run.
    Settle();
    EXPECT_TRUE(pins.empty());
}

TEST_F(OleDrops, RestingOnAnEntryOpensItAndLeavingStopsIt)
{
    AddFolders({L"A"});
    ASSERT_TRUE(CreateFavoriteGroup(L"Work"));
    TFolders *list = List(ctMain);
    TFolderItem *a = Entry(list, L"A");
    ASSERT_NE(a, nullptr);
    IDropTarget *target = list->DropTargetInterface();
    ASSERT_NE(target, nullptr);
    auto one = Files(1);
    const POINTL pl = RestOn(target, one.Get(), a);
    // Opening takes a rest of 2 s, so the limit of 3.5 s leaves room for a late timer.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !clicks.empty(); }, 3500));
    EXPECT_EQ(clicks[0].first, a->HotPart());
    EXPECT_EQ(Rtl::LowerCase(clicks[0].second), Rtl::LowerCase(Folder(L"A")));

    clicks.clear();
    DWORD effect = DROPEFFECT_COPY;
    // A move of one pixel stays over the row, and the leave follows at once. The wait below, 2.3
    // s, is longer than the 2 s of rest, so a timer that was not stopped would record a click.
    target->DragOver(MK_LBUTTON, {pl.x, pl.y + 1}, &effect);
    target->DragLeave();
    (void)TestSupport::WaitUntil([] { return false; }, 2300);
    EXPECT_TRUE(clicks.empty());

    // An entry dragged onto a group rests there: the group's menu opens.
    TFolderItem *work = Entry(list, L"Work");
    ASSERT_NE(work, nullptr);
    const POINT w = Centre(work);
    SetCursorPos(w.x, w.y);
    Ui::TDragManager::NoteMouseDown(Centre(a));
    Ui::TDragManager::Begin(a, true, 10);
    Ui::TDragManager::DragTo(w);
    // The group's menu is asked for; the group has no member, so it beeps instead of showing.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return log.Contains(L"Empty result"); }, 2500));
    // Ends the drag without a drop, so A is not moved by a test that is only about resting.
    Ui::TDragManager::Finish(false);
    FolderMenuTesting::FreeMenus();
}

// A list opens nothing a drag rests on: it reports the entry and its part to its presenter once the
// drag has rested its time there (shell items 2 s on an entry, an entry 1 s on a group).
TEST_F(OleDrops, ARestIsReportedAfterItsTimeAndOpensNothingItself)
{
    AddFolders({L"A"});
    ASSERT_TRUE(CreateFavoriteGroup(L"Work"));
    TFolders *list = List(ctMain);
    TFolderItem *a = Entry(list, L"A");
    TFolderItem *work = Entry(list, L"Work");
    ASSERT_TRUE(a && work);
    struct Report
    {
        TFolderItem *Row;
        TFavoritePtr Favorite;
        TFolderButton Part;
        DWORD Elapsed;
    };
    std::vector<Report> reports;
    DWORD start = 0;
    // The test takes the presenter's place and only records. With no one acting on the report, a
    // click or a group menu seen below could come only from the list itself.
    list->OnDragHover = [&](TFolderItem &row, const TFolderDragHover &hover) {
        reports.push_back({&row, hover.Favorite, hover.Part, GetTickCount() - start});
    };

    IDropTarget *target = list->DropTargetInterface();
    ASSERT_NE(target, nullptr);
    auto one = Files(1);
    RestOn(target, one.Get(), a, [&] { start = GetTickCount(); });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !reports.empty(); }, 3500));
    target->DragLeave();
    EXPECT_EQ(reports[0].Row, a);
    EXPECT_EQ(reports[0].Favorite, a->Favorite());
    EXPECT_EQ(reports[0].Part, a->HotPart());
    // A timer message may come a tick early, never half a second.
    EXPECT_GE(reports[0].Elapsed, 1900u);
    EXPECT_TRUE(clicks.empty()) << "the list opened the folder itself";

    reports.clear();
    // The second half repeats the check for an entry dragged inside the program; the shell drag
    // has left by now, so its rest cannot add a report.
    const POINT w = Centre(work);
    SetCursorPos(w.x, w.y);
    Ui::TDragManager::NoteMouseDown(Centre(a));
    Ui::TDragManager::Begin(a, true, 10);
    start = GetTickCount();
    Ui::TDragManager::DragTo(w);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !reports.empty(); }, 2500));
    Ui::TDragManager::Finish(false);
    // Exactly one: a rest is reported once and not again while the drag stays where it is.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Row, work);
    EXPECT_EQ(reports[0].Favorite, work->Favorite());
    EXPECT_GE(reports[0].Elapsed, 900u);
    EXPECT_FALSE(log.Contains(L"Empty result")) << "the list asked for the group's menu itself";
    EXPECT_FALSE(TfrmFolderMenu::GroupShows());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(OleDrops, ItemsDroppedOnAFavoriteGoBeforeItUntilTheEditorIsCancelled)
{
    AddFolders({L"A", L"B"});
    TFolders *list = List(ctMain);
    IDropTarget *target = list->DropTargetInterface();
    ASSERT_NE(target, nullptr);
    int edits = 0;
    bool confirm = true;
    FolderEditorTesting::SetFavoriteHook([&](TFavorite &, const std::wstring &) {
        ++edits;
        return confirm;
    });
    auto two = Files(2);
    ASSERT_TRUE(two);
    // The centre of B is taken once and serves both drops. After the first one another row may lie
    // there, which does no harm, as the second part checks only the number of edits and entries.
    const POINT p = Centre(Entry(list, L"B"));
    const POINTL pl{p.x, p.y};
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(two.Get(), MK_LBUTTON, pl, &effect);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(two.Get(), 0, pl, &effect), S_OK);
    EXPECT_EQ(edits, 0) << "the editor showed inside Drop";
    // One call of the editor for each file. The files then stand before B in the order they were
    // dragged, not reversed.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return edits == 2; }));
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"file0.txt", L"file1.txt", L"B"}));

    // The first item refused ends the walk.
    names = {L"file2.txt", L"file3.txt"};
    TestSupport::WriteBytes(dir.File(names[0]), "x");
    TestSupport::WriteBytes(dir.File(names[1]), "x");
    confirm = false;
    edits = 0;
    auto more = Files(2);
    ASSERT_TRUE(more);
    effect = DROPEFFECT_COPY;
    target->DragEnter(more.Get(), MK_LBUTTON, pl, &effect);
    effect = DROPEFFECT_COPY;
    target->Drop(more.Get(), 0, pl, &effect);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return edits == 1; }));
    // The first edit has been refused by now; the extra time would let an editor for the second
    // file show up.
    Settle();
    EXPECT_EQ(edits, 1);
    // A and B plus the two files of the first drop; neither file of the refused one was added.
    EXPECT_EQ(GetFavoriteCollection().Count(), 4);
}
