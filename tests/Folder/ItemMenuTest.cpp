// The entry context menu and the press on an entry: the menu of a live entry, its items' actions by
// tag, one real pop-up over a list (with its picture), and a press that is a click or a drag.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Folder/Ui/Container.h"
#include "Folder/Ui/DropRules.h"
#include "Folder/Ui/Item.h"
#include "Folder/Ui/ItemEditor.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/Wic.h"
#include "tests/Folder/ListTestSupport.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Support/MenuShot.h"

using namespace FavoritesTest;
using namespace FolderCollection;

namespace
{

using FolderTesting::Centre;
using FolderTesting::Entry;

// One call of a list's click callback. The callback's fourth argument, a second string, is not
// recorded.
struct ClickCall
{
    TFolderButton Part;
    std::wstring Path;
};

// Gives each test an empty favourites file, a visible form to hold the lists, and recorders for
// what an entry causes: clicks and questions are stored and never reach a user. The hooks capture
// this fixture, so TearDown has to take them out again before it goes.
class ItemMenu : public FavoritesFixture
{
  protected:
    void SetUp() override
    {
        FavoritesFixture::SetUp();
        WriteFavorites("");
        // The tests compare whole caption lists, so a favourite left over from elsewhere would
        // break them; the start must be empty.
        ASSERT_EQ(GetFavoriteCollection().Count(), 0);
        // Each question is answered at once with the current value of answer, so a test sets
        // answer before the step that asks.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            questions.push_back(text);
            return answer;
        });
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(100, 100, 300, 300);
        form->SetClientHeight(260);
        form->SetCaption(L"Favorites");
        form->Show();
    }
    void TearDown() override
    {
        // A test that stops between press and release leaves an entry as the drag source. Ending
        // the drag first keeps the manager from pointing at an entry freed just below.
        Ui::TDragManager::Finish(false);
        // The lists go before the form that was passed to them as owner. The loop variable is a
        // reference, so the vector's own pointers become null; a list that a test has already
        // freed is null here and is passed over.
        for (TFolders *&list : lists)
            Ui::FreeAndNil(list);
        form.reset();
        Ui::SetAskUserHook(nullptr);
        Ui::SetInputQueryHook(nullptr);
        FolderEditorTesting::SetFavoriteHook(nullptr);
        FavoritesFixture::TearDown();
    }

    // Builds a list over the current collection and fills it with an empty search. Favourites
    // should be added before the call, or the rows rebuilt afterwards with CreateItems and Search.
    // The fixture keeps the pointer and frees the list.
    TFolders *List()
    {
        auto *list = new TFolders(
            form.get(), nullptr, true, false, false,
            [this](Ui::TComponent *, TFolderButton part, const std::wstring &path, const std::wstring &) {
                clicks.push_back({part, path});
            },
            Ui::clWindow, 0, ctMain);
        FolderTesting::PresentAsMenu(*list);
        lists.push_back(list);
        list->SetMainForm(form.get());
        list->UpdateState(wtUnknown, true, true, true, true, NoPathEntered);
        list->Search(L"", true);
        // Messages queued while the list was being built are handled here, so a test finds its
        // entries in their settled state.
        Ui::Application().ProcessMessages();
        return list;
    }
    // The action of a menu item with tag, as if chosen from the entry's menu.
    static void Choose(TFolderItem *item, int tag)
    {
        // A failed ASSERT leaves just this function, not the test that called it. The tag in the
        // message tells which choice had no entry.
        ASSERT_NE(item, nullptr) << "tag " << tag;
        TFolderItemMenu menu(nullptr);
        menu.Favorite = item->Favorite();
        menu.Container = item->Container();
        menu.FolderItem = item;
        // A bare menu item is enough, because the tag is what tells MouseClick which action to
        // take; no menu is shown.
        Ui::TMenuItem chosen(nullptr);
        chosen.SetTag(tag);
        menu.MouseClick(&chosen);
    }
    // The condition is never true, so the wait lasts the full time. Used where something must be
    // given time to happen, or to show that it does not.
    static void Pump(unsigned ms)
    {
        (void)TestSupport::WaitUntil([] { return false; }, ms);
    }

    std::unique_ptr<Ui::TForm> form;
    std::vector<TFolders *> lists;
    std::vector<ClickCall> clicks;
    std::vector<std::wstring> questions;
    int answer = IDYES;
};

std::wstring BuiltProgram(const wchar_t *name)
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\'));
    p.resize(p.find_last_of(L'\\') + 1);
    return p + name;
}

} // namespace

TEST_F(ItemMenu, ALiveEntrysMenuFollowsItsPathOnDisk)
{
    TestSupport::WriteBytes(dir.File(L"notes.txt"), "x");
    ASSERT_TRUE(AddToFavorites(Folder(L"Docs"), -1, L"", L"", 0, false));
    ASSERT_TRUE(AddToFavorites(dir.File(L"notes.txt"), -1, L"", L"", 0, false));
    // Nothing is created under this path, which makes it the entry whose target is missing.
    ASSERT_TRUE(AddToFavorites(dir.File(L"gone"), -1, L"Gone", L"", 0, false));
    ASSERT_TRUE(CreateFavoriteGroup(L"Work"));
    TFolders *list = List();
    auto tags = [&](const wchar_t *caption) {
        std::vector<int> t;
        for (const TItemMenuEntry &e : FolderItemMenuEntries(Entry(list, caption)))
            t.push_back(e.Tag);
        return t;
    };
    // Tag 0 is the separator. The open-in items stand before it, the edit and remove items after
    // it; 9 is offered for the folder that exists.
    EXPECT_EQ(tags(L"Docs"), (std::vector<int>{9, 3, 4, 5, 0, 1, 2}));
    // A file that exists has 10 after the open-in items and no 9.
    EXPECT_EQ(tags(L"notes.txt"), (std::vector<int>{3, 4, 5, 10, 0, 1, 2}));
    // With its target gone the entry has neither 9 nor 10, but it can still be edited and removed.
    EXPECT_EQ(tags(L"Gone"), (std::vector<int>{3, 4, 5, 0, 1, 2}));
    // A group ends at tag 1: it has no remove item, tag 2.
    EXPECT_EQ(tags(L"Work"), (std::vector<int>{3, 4, 5, 0, 1}));
}

TEST_F(ItemMenu, ItemsActByTheirTags)
{
    ASSERT_TRUE(AddToFavorites(Folder(L"A"), -1, L"", L"", 0, false));
    ASSERT_TRUE(AddToFavorites(Folder(L"B"), -1, L"", L"", 0, false));
    TFavoritePtr work = CreateFavoriteGroup(L"Work");
    ASSERT_TRUE(work);
    TFolders *list = List();

    // An open-in item clicks the entry with its part, and lets the part follow the pointer again.
    TFolderItem *a = Entry(list, L"A");
    Choose(a, imtVertical);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Part, fbVertical);
    EXPECT_EQ(Rtl::LowerCase(clicks[0].Path), Rtl::LowerCase(Folder(L"A")));
    // The entry is looked up again because the action may have rebuilt the rows and freed the old
    // pointer. If it is not found, the check is skipped.
    if ((a = Entry(list, L"A")))
    {
        EXPECT_FALSE(TFolderItemAccess::HotPartFixed(*a));
    }

    // Removing asks; No keeps it.
    answer = IDNO;
    Choose(Entry(list, L"B"), imtRemove);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], L"Are you sure you want to remove it from Favorites?");
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"B", L"Work"}));
    answer = IDYES;
    Choose(Entry(list, L"B"), imtRemove);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"Work"}));
    EXPECT_EQ(Entry(list, L"B"), nullptr) << "the list is rebuilt";

    // A group is renamed by a prompt, and the file keeps the name.
    Ui::SetInputQueryHook([](const std::wstring &prompt, std::wstring &value) {
        EXPECT_EQ(prompt, L"Name");
        EXPECT_EQ(value, L"Work");
        // The value is passed in and out: it arrives as the old name and leaves as the new one,
        // and true stands for OK.
        value = L"Projects";
        return true;
    });
    Choose(Entry(list, L"Work"), imtEdit);
    // The collection is reset first, so the captions compared next have to come from the file and
    // not from memory.
    FolderCollectionTesting::Reset();
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"Projects"}));

    // A favourite edited into a group goes to the end of the collection.
    list->CreateItems(false, false, 0);
    list->Search(L"", true);
    ASSERT_TRUE(AddToFavorites(Folder(L"C"), -1, L"", L"", 0, false));
    list->CreateItems(false, false, 0);
    list->Search(L"", true);
    ASSERT_EQ(GetFavoriteGroups().size(), 1u);
    // The index is copied into the hook by value, since the hook stays set until TearDown, when
    // this test's locals are gone.
    const int group = GetFavoriteGroups()[0]->GroupIndex;
    FolderEditorTesting::SetFavoriteHook([group](TFavorite &edited, const std::wstring &) {
        edited.GroupIndex = group;
        return true;
    });
    Choose(Entry(list, L"A"), imtEdit);
    // The order before the edit is A, Projects, C. A takes the group's index and moves behind C,
    // which leaves Projects, C, A.
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Projects", L"C", L"A"}));
    EXPECT_EQ(FindFavoriteByCaption(L"A")->GroupIndex, group);

    Choose(Entry(list, L"C"), 77);
    EXPECT_TRUE(log.Contains(L"Unknown tag"));
}

TEST_F(ItemMenu, ARightPressOpensTheMenuWhichClosesWithoutActing)
{
    // Mapped as data, the program gives its resources without any of its code being run.
    HMODULE program = LoadLibraryExW(BuiltProgram(L"QuorvelleFolder.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    Ui::SetPictureModule(program);
    // Both programs carry the menu's pictures in their fixed order.
    Ui::TImageList &images = FolderMenuImages();
    EXPECT_EQ(images.Count(), 20);
    for (const wchar_t *name : {L"add", L"vertical", L"horizontal", L"add_fav", L"remove_fav", L"workspace", L"pin"})
        EXPECT_TRUE(Ui::HasNamedPicture(name)) << Rtl::ToUtf8(name);
    for (int i = 0; i < images.Count(); ++i)
        EXPECT_NE(images.Picture(i), nullptr) << i;

    ASSERT_TRUE(AddToFavorites(Folder(L"Projects"), -1, L"", L"", 0, false));
    ASSERT_TRUE(AddToFavorites(Folder(L"Music"), -1, L"", L"", 0, false));
    TFolders *list = List();
    TFolderItem *entry = Entry(list, L"Projects");
    ASSERT_NE(entry, nullptr);
    // The centre is in screen coordinates, as SetCursorPos takes them; the message needs the same
    // point in client coordinates.
    const POINT at = Centre(entry);
    SetCursorPos(at.x, at.y);
    const POINT client = entry->ScreenToClient(at);
    const TestSupport::MenuShot shot = TestSupport::TakeMenuShot(form->Handle(), L"TFolderItem_ContextMenu", [&] {
        SendMessageW(entry->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
    });
    // A click or question that came late would arrive during this wait, before the checks that
    // there were none.
    Pump(100);
    EXPECT_TRUE(shot.Seen) << "no menu window while the menu tracked";
    EXPECT_TRUE(shot.Saved);
    // The same order as the tags 9, 3, 4, 5, 0, 1, 2 of a live folder; the empty caption is the
    // separator.
    EXPECT_EQ(shot.Captions,
              (std::vector<std::wstring>{L"Open in New Workspace", L"New tab", L"Vertical split", L"Horizontal split",
                                         L"", L"Edit...", L"Remove from Favorites"}));
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Projects", L"Music"}));
    // The picture module is cleared before the library is freed, so it does not refer to an
    // unloaded module.
    Ui::SetPictureModule(nullptr);
    FreeLibrary(program);
}

TEST_F(ItemMenu, APressReleasedNearWhereItStartedIsOneClick)
{
    ASSERT_TRUE(AddToFavorites(Folder(L"A"), -1, L"", L"", 0, false));
    TFolders *list = List();
    struct Case
    {
        const char *name;
        int moveBy;
        bool dragOverItself;
        size_t clicks;
    };
    // Four pixels of movement still make a click and six do not. The last case is released exactly
    // where it was pressed, so it is the drag over itself that cancels the click, not the
    // distance.
    const Case cases[] = {
        {"still", 0, false, 1},
        {"moved 4 pixels", 4, false, 1},
        {"moved 6 pixels", 6, false, 0},
        {"dragged over itself", 0, true, 0},
    };
    for (const Case &c : cases)
    {
        clicks.clear();
        TFolderItem *entry = Entry(list, L"A");
        ASSERT_NE(entry, nullptr) << c.name;
        const POINT at = Centre(entry);
        SetCursorPos(at.x, at.y);
        const POINT client = entry->ScreenToClient(at);
        SendMessageW(entry->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        // The press alone makes the entry the drag source, before the pointer has moved.
        EXPECT_EQ(Ui::TDragManager::Source(), entry) << c.name;
        if (c.dragOverItself)
        {
            // Starts as true, so the false checked below must have been set by ItemDragOver.
            bool accept = true;
            entry->ItemDragOver(entry, client.x, client.y, Ui::TDragState::dsDragMove, accept);
            EXPECT_FALSE(accept) << c.name;
        }
        SetCursorPos(at.x + c.moveBy, at.y);
        SendMessageW(entry->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(client.x + c.moveBy, client.y));
        // The click is counted after a wait, which also gives an unwanted one time to show up in
        // the cases that expect none.
        Pump(60);
        EXPECT_EQ(clicks.size(), c.clicks) << c.name;
        EXPECT_EQ(Ui::TDragManager::Source(), nullptr) << c.name;
    }
}

TEST_F(ItemMenu, AWorkspaceRowOffersItsCommandsOnlyInTheMainProgram)
{
    FolderTesting::FakeListHost host;
    host.workspaces = {{L"7", L"Travel", 1, false}};
    SetFolderListHost(&host);
    // The lists go before the host they ask, whatever fails below.
    struct Restore
    {
        // A reference to the fixture's own vector, so TearDown later finds null pointers and does
        // not free the lists twice.
        std::vector<TFolders *> &lists;
        // Declared after the host, this object is destroyed before it, also when an ASSERT leaves
        // the test early.
        ~Restore()
        {
            for (TFolders *&l : lists)
                Ui::FreeAndNil(l);
            SetFolderListHost(nullptr);
        }
    } restore{lists};
    ASSERT_TRUE(AddToFavorites(Folder(L"A"), -1, L"", L"", 0, false));
    TFolders *list = List();
    TFolderItem *travel = Entry(list, L"Travel");
    ASSERT_NE(travel, nullptr);
    std::vector<int> tags;
    for (const TItemMenuEntry &e : FolderItemMenuEntries(travel))
        tags.push_back(e.Tag);
    EXPECT_EQ(tags, (std::vector<int>{imtWorkspaceEdit, imtWorkspaceDelete}));
    Choose(travel, imtWorkspaceEdit);
    // Looked up again, as the edit may have replaced the row.
    Choose(Entry(list, L"Travel"), imtWorkspaceDelete);
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"edit 7", L"delete 7"}));

    // The folder-menu program: a right press on a workspace row opens nothing.
    host.folderProgram = true;
    // The flag is set before this second list is built; the first one stays alive beside it until
    // the end of the test.
    TFolders *folderList = List();
    travel = Entry(folderList, L"Travel");
    ASSERT_NE(travel, nullptr);
    EXPECT_TRUE(FolderItemMenuEntries(travel).empty());
    const POINT at = Centre(travel);
    const TestSupport::MenuShot shot = TestSupport::TakeMenuShot(form->Handle(), L"TFolderItem_ContextMenu", [&] {
        SetCursorPos(at.x, at.y);
        const POINT client = travel->ScreenToClient(at);
        SendMessageW(travel->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
        // The wait is inside the callback, so a menu that opened with a delay would still be
        // caught by the shot.
        Pump(150);
    });
    EXPECT_FALSE(shot.Seen);
}
