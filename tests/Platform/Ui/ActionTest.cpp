/*
 * Drives actions through the buttons, menu items and keys linked to them, and checks what arrives
 * in the real windows and menu handles. A value set on an action flows out to its clients; a click
 * or a shortcut flows back to its handler, with the update handler deciding first whether it is
 * enabled. The later tests make actions from one static row, whose routines receive the owner of
 * the action's list and cast it to TRowOwner. Lists, buttons and edits made with Own belong to the
 * form or owner passed in and go with it.
 */
#include <functional>
#include <stdexcept>

#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

using ActionTest = UiTest;

namespace
{

// Reads the text from the window itself, so a test sees what reached the system and not what the
// control remembers. Text beyond 255 characters is cut to fit the buffer.
std::wstring WindowText(HWND h)
{
    wchar_t buf[256];
    GetWindowTextW(h, buf, 256);
    return buf;
}

} // namespace

TEST_F(ActionTest, UpdatedAtIdleOnlyWhileTheFormShowsAndLinkedClientsFollow)
{
    TForm form(nullptr);
    auto *list = Own<TActionList>(&form);
    TAction *action = list->NewAction(L"actCopy");
    action->SetCaption(L"Copy");
    bool allow = true;
    int updates = 0;
    // The handler reads allow by reference, so the test can change the answer from outside and see
    // it only after the next update.
    action->OnUpdate = [&](TComponent *) {
        ++updates;
        action->SetEnabled(allow);
    };
    auto *button = Own<TButton>(&form);
    button->SetParent(&form);
    button->SetAction(action);
    auto *speed = Own<TSpeedButton>(&form);
    speed->SetParent(&form);
    speed->SetAction(action);
    TPopupMenu menu(&form);
    TMenuItem *item = menu.Items()->NewItem(L"");
    item->SetAction(action);

    // The hidden pass comes first, while the count is still 0; once the form shows, the same call
    // must count.
    Application().RunIdle();
    EXPECT_EQ(updates, 0) << "hidden form: no idle updates";

    form.Show();
    // The variable changes before the single idle pass, so the count of 1 and the three disabled
    // clients below come from the same update.
    allow = false;
    Application().RunIdle();
    EXPECT_EQ(updates, 1);
    // The button's state is read from its window, while the speed button and the menu item are
    // asked through their own Enabled.
    EXPECT_FALSE(IsWindowEnabled(button->Handle()));
    EXPECT_FALSE(speed->Enabled());
    EXPECT_FALSE(item->Enabled());
    EXPECT_EQ(WindowText(button->Handle()), L"Copy");
    EXPECT_EQ(item->Caption(), L"Copy");

    // No idle pass stands between the new caption and the checks: captions reach the clients at
    // once, unlike the enabled state, which waits for OnUpdate.
    action->SetCaption(L"Copy again");
    EXPECT_EQ(WindowText(button->Handle()), L"Copy again");
    EXPECT_EQ(item->Caption(), L"Copy again");

    // The action goes first: its clients forget it and keep working.
    delete action;
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(item->Action(), nullptr);
    // A client that had kept its pointer would call into the freed action here. Neither has a
    // click handler of its own, so both clicks must simply do nothing.
    button->Click();
    item->Click();
}

TEST_F(ActionTest, ShortcutRunsTheEnabledActionOfTheFocusedForm)
{
    TForm form(nullptr);
    auto *edit = Own<TEdit>(&form);
    edit->SetParent(&form);
    auto *list = Own<TActionList>(&form);
    TAction *action = list->NewAction();
    action->SetShortCut(ShortCut('N', ssCtrl));
    int runs = 0;
    bool enabled = true;
    action->OnExecute = [&](TComponent *) { ++runs; };
    action->OnUpdate = [&](TComponent *) { action->SetEnabled(enabled); };
    // Holds the keys that got as far as the edit; a shortcut that ran its action must leave no
    // entry.
    std::vector<WORD> keysSeen;
    edit->OnKeyDown = [&](TComponent *, WORD &key, TShiftState) { keysSeen.push_back(key); };
    form.Show();

    // Three presses follow. Ctrl+N while enabled runs the action and is kept from the edit; Ctrl+N
    // while disabled and plain N both reach the edit. That gives one run and two N keys.
    HoldKey(VK_CONTROL, true);
    PressKey(edit->Handle(), 'N');
    // Only the variable changes here. The action learns of it when OnUpdate runs, which has to
    // happen before the second key is judged, or runs would become 2.
    enabled = false;
    PressKey(edit->Handle(), 'N');
    HoldKey(VK_CONTROL, false);
    PressKey(edit->Handle(), 'N');

    EXPECT_EQ(runs, 1);
    // The disabled shortcut and the plain key reach the control.
    EXPECT_EQ(keysSeen, (std::vector<WORD>{'N', 'N'}));
}

TEST(ShortCut, TextRoundTrip)
{
    // Each pair is checked in both directions, so Text must be the exact spelling that is written
    // out: Shift comes before Ctrl, although the flags are given the other way round.
    struct
    {
        TShortCut Sc;
        const wchar_t *Text;
    } cases[] = {
        {ShortCut('N', ssCtrl), L"Ctrl+N"},
        {ShortCut('W', ssCtrl | ssShift), L"Shift+Ctrl+W"},
        {ShortCut(VK_LEFT, ssAlt), L"Alt+Left"},
        {ShortCut(VK_DELETE, ssShift), L"Shift+Del"},
        {ShortCut(VK_F5, 0), L"F5"},
        {ShortCut(VK_BACK, 0), L"BkSp"},
    };
    for (auto &c : cases)
    {
        EXPECT_EQ(ShortCutToText(c.Sc), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), c.Sc) << c.Sc;
    }
    // The modifiers sit above the key code. Ctrl adds 0x4000, so Ctrl+N is 0x404E; all three
    // together add 0xE000, so with W the value is 0xE057.
    EXPECT_EQ(ShortCut('N', ssCtrl), 0x4000 + 'N');
    EXPECT_EQ(ShortCut('W', ssCtrl | ssShift | ssAlt), 0xE000 + 'W');
}

TEST_F(ActionTest, PopupMenuIsBuiltFromItsItems)
{
    TPopupMenu menu(nullptr);
    TAction action(nullptr);
    action.SetCaption(L"From action");
    bool updated = false;
    // The update disables its own action, which gives the built menu something to show: the linked
    // item must come out grayed.
    action.OnUpdate = [&](TComponent *) {
        updated = true;
        action.SetEnabled(false);
    };
    TMenuItem *root = menu.Items();
    TMenuItem *open = root->NewItem(L"Open");
    open->SetDefault(true);
    open->SetShortCut(ShortCut('O', ssCtrl));
    root->NewItem(L"-");
    TMenuItem *a = root->NewItem(L"Small");
    a->SetRadioItem(true);
    a->SetGroupIndex(1);
    TMenuItem *b = root->NewItem(L"Large");
    b->SetRadioItem(true);
    b->SetGroupIndex(1);
    // Both items are radio items of group 1, so checking the second takes the mark from the first.
    // Positions 2 and 3 are read back below as unchecked and checked.
    a->SetChecked(true);
    b->SetChecked(true);
    TMenuItem *hidden = root->NewItem(L"Hidden");
    // Six items are added to the root but a hidden one gets no place in the menu. The five left
    // are Open, the separator, Small, Large and More, at positions 0 to 4.
    hidden->SetVisible(false);
    TMenuItem *sub = root->NewItem(L"More");
    TMenuItem *linked = sub->NewItem(L"");
    linked->SetAction(&action);

    // The updates must run before the menu is built, since the built menu shows the state found at
    // that moment. The linked item sits one level down, so this also shows that submenus are
    // reached.
    root->InitiateActions();
    EXPECT_TRUE(updated);
    HMENU m = menu.BuildMenu();
    ASSERT_EQ(GetMenuItemCount(m), 5);
    wchar_t text[64];
    GetMenuStringW(m, 0, text, 64, MF_BYPOSITION);
    // The tab splits the caption from the shortcut text, which Windows then sets in a column of
    // its own.
    EXPECT_STREQ(text, L"Open\tCtrl+O");
    EXPECT_TRUE(GetMenuState(m, 0, MF_BYPOSITION) & MFS_DEFAULT);
    EXPECT_TRUE(GetMenuState(m, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_FALSE(GetMenuState(m, 2, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(m, 3, MF_BYPOSITION) & MF_CHECKED);
    MENUITEMINFOW mi{};
    // The system call fails unless the size is filled in first.
    mi.cbSize = sizeof(mi);
    mi.fMask = MIIM_FTYPE;
    // TRUE makes 3 a position; with FALSE it would be taken for a command identifier.
    GetMenuItemInfoW(m, 3, TRUE, &mi);
    EXPECT_TRUE(mi.fType & MFT_RADIOCHECK);
    HMENU subMenu = GetSubMenu(m, 4);
    ASSERT_NE(subMenu, nullptr);
    GetMenuStringW(subMenu, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"From action");
    EXPECT_TRUE(GetMenuState(subMenu, 0, MF_BYPOSITION) & MF_GRAYED);
    // The built handle is the test's to destroy. Its submenus go with it, so subMenu is not to be
    // used after this.
    DestroyMenu(m);

    int opened = 0;
    open->OnClick = [&](TComponent *) { ++opened; };
    // More than a question: a match also clicks the item. Ctrl+O therefore raises opened to 1, and
    // Ctrl+P leaves it there.
    EXPECT_TRUE(menu.IsShortCut('O', ssCtrl));
    EXPECT_FALSE(menu.IsShortCut('P', ssCtrl));
    EXPECT_EQ(opened, 1);
}

namespace
{

// The owner of a list whose actions come from a table row: the row's routines count on it.
struct TRowOwner : TComponent
{
    using TComponent::TComponent;
    // Raised by the row's Execute routine, so it tells for which list's owner an action ran.
    int Runs = 0;
    // Copied into the action's enabled state whenever the row's Update routine runs.
    bool Allow = true;
};

// Rows outlive every action made from them.
const TActionRow &RunRow()
{
    // Made by the first call and never deleted. Every caller gets the same address, which the
    // tests rely on when they compare Row() with it.
    static const TActionRow *row = [] {
        auto *r = new TActionRow;
        r->Name = TSharedText(L"actRun");
        r->Caption = TSharedText(L"Run");
        r->Hint = TSharedText(L"Runs it");
        r->ShortCut = ShortCut('R', ssCtrl);
        r->ImageIndex = 3;
        // The cast is unchecked: a list whose actions get executed or updated through this row
        // must be owned by a TRowOwner.
        r->Execute = [](TComponent &owner, TAction &) { ++static_cast<TRowOwner &>(owner).Runs; };
        r->Update = [](TComponent &owner, TAction &a) { a.SetEnabled(static_cast<TRowOwner &>(owner).Allow); };
        return r;
    }();
    return *row;
}

} // namespace

// Two lists' actions of one row: each reads the row's name, texts, shortcut and picture, keeps its
// own state and runs the row's routine for the owner of its own list, by every way of running it.
TEST_F(ActionTest, ActionsOfOneRowKeepTheirOwnStateAndRunForTheirOwnList)
{
    TRowOwner first(nullptr), second(nullptr);
    const TActionRow *rows[] = {&RunRow()};
    auto *one = Own<TActionList>(&first);
    auto *two = Own<TActionList>(&second);
    one->AddRows(rows);
    two->AddRows(rows);
    // The second call on the list throws and adds nothing, as the count of 1 shows. Repeating a
    // row within one call is accepted, which the last test uses.
    EXPECT_THROW(one->AddRows(rows), std::logic_error);
    ASSERT_EQ(one->ActionCount(), 1u);
    TAction *a = one->Actions(0);
    TAction *b = two->FindAction(L"actRun");
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(a->Row(), &RunRow());
    // Compares addresses, not text: both actions refer to one stored name.
    EXPECT_EQ(&a->Name(), &b->Name());
    EXPECT_EQ(a->Caption(), L"Run");
    EXPECT_EQ(b->Hint(), L"Runs it");
    EXPECT_EQ(b->ShortCut(), ShortCut('R', ssCtrl));
    EXPECT_EQ(a->ImageIndex(), 3);
    EXPECT_EQ(a->Owner(), nullptr) << "the list frees its row actions";

    // Neither action has been updated by the test yet. Execute asks the row's Update first, finds
    // Allow false for the second owner, and so returns false without running; the first owner's
    // action is untouched.
    second.Allow = false;
    EXPECT_TRUE(a->Execute());
    EXPECT_FALSE(b->Execute());
    EXPECT_TRUE(a->Enabled());
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(first.Runs, 1);
    EXPECT_EQ(second.Runs, 0);
    // A caller that runs the handler whatever the state (the shortcuts of a disabled clipboard
    // command) and one that keeps the handler and puts it back.
    ASSERT_TRUE(b->OnExecute);
    // Calling the handler directly passes by the enabled check, so the second owner's count goes
    // from 0 to 1 although b is disabled.
    b->OnExecute(b);
    EXPECT_EQ(second.Runs, 1);
    EXPECT_EQ(first.Runs, 1);
    // The copy must stay tied to this action's list. While the replacement is set, the first
    // owner's count rests at 1; once the copy is back, it becomes 2.
    const TNotifyEvent kept = a->OnExecute;
    int own = 0;
    a->OnExecute = [&](TComponent *) { ++own; };
    a->Execute();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(first.Runs, 1);
    a->OnExecute = kept;
    a->Execute();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(first.Runs, 2);
    a->OnUpdate = nullptr;
    EXPECT_FALSE(a->Update()) << "a cleared update leaves the action as it is";
    EXPECT_TRUE(b->Update());
}

// A value given to one action is its own: the other actions of the row keep the row's, a client
// follows the one it links, and the row's value given back is the row's again. A freed list leaves
// the row to the others.
TEST_F(ActionTest, AValueGivenToOneActionOfARowIsItsOwnAndAFreedListLeavesTheRow)
{
    // The first list belongs to a plain form, not a TRowOwner, so the row's routines must not run
    // for its action. The test executes only the second list's.
    TForm form(nullptr);
    TRowOwner other(nullptr);
    const TActionRow *rows[] = {&RunRow()};
    auto *one = Own<TActionList>(&form);
    auto *two = Own<TActionList>(&other);
    one->AddRows(rows);
    two->AddRows(rows);
    TAction *a = one->Actions(0);
    TAction *b = two->Actions(0);
    auto *button = Own<TButton>(&form);
    button->SetParent(&form);
    button->SetAction(a);
    TPopupMenu menu(&form);
    TMenuItem *item = menu.Items()->NewItem(L"");
    item->SetAction(a);
    EXPECT_EQ(WindowText(button->Handle()), L"Run");

    // Each entry pairs a setter with a check for the row's own value. The given values are not put
    // back in the loop, so afterwards the first action carries all four at once.
    struct
    {
        const char *What;
        std::function<void(TAction *)> Give;
        std::function<bool(TAction *)> IsRows;
    } values[] = {
        {"caption", [](TAction *x) { x->SetCaption(L"Run now"); }, [](TAction *x) { return x->Caption() == L"Run"; }},
        {"hint", [](TAction *x) { x->SetHint(L"Runs it (Ctrl+R)"); },
         [](TAction *x) { return x->Hint() == L"Runs it"; }},
        {"shortcut", [](TAction *x) { x->SetShortCut(ShortCut('Q', ssCtrl)); },
         [](TAction *x) { return x->ShortCut() == ShortCut('R', ssCtrl); }},
        {"picture", [](TAction *x) { x->SetImageIndex(7); }, [](TAction *x) { return x->ImageIndex() == 3; }},
    };
    for (const auto &v : values)
    {
        v.Give(a);
        EXPECT_FALSE(v.IsRows(a)) << v.What;
        EXPECT_TRUE(v.IsRows(b)) << v.What;
    }
    EXPECT_EQ(WindowText(button->Handle()), L"Run now");
    EXPECT_EQ(item->Caption(), L"Run now");
    EXPECT_EQ(item->ShortCut(), ShortCut('Q', ssCtrl));
    // A match in the list runs the action too: Ctrl+R accounts for the single run below, and
    // Ctrl+Q, given only to the other list's action, adds none.
    EXPECT_TRUE(two->IsShortCut(ShortCut('R', ssCtrl)));
    EXPECT_FALSE(two->IsShortCut(ShortCut('Q', ssCtrl)));
    EXPECT_EQ(other.Runs, 1);
    a->SetCaption(L"Run");
    EXPECT_TRUE(values[0].IsRows(a));
    EXPECT_EQ(WindowText(button->Handle()), L"Run");

    // The first list goes with its actions: its clients forget them, the other list's still run.
    Ui::FreeAndNil(one);
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(item->Action(), nullptr);
    button->Click();
    EXPECT_TRUE(b->Execute());
    // One run came from the shortcut and one from Execute; the click on the unlinked button added
    // nothing.
    EXPECT_EQ(other.Runs, 2);
    EXPECT_EQ(b->Caption(), L"Run");
}

// The list's order holds when one of its row actions leaves it, and for the actions added after.
TEST_F(ActionTest, ARowActionLeavingItsListKeepsTheOthersInOrder)
{
    TRowOwner owner(nullptr);
    // Three actions of one row share the same name, so only their pointers tell them apart.
    const TActionRow *rows[] = {&RunRow(), &RunRow(), &RunRow()};
    auto *list = Own<TActionList>(&owner);
    list->AddRows(rows);
    TAction *first = list->Actions(0), *middle = list->Actions(1), *last = list->Actions(2);
    TAction *later = list->NewAction(L"actLater");
    ASSERT_EQ(list->ActionCount(), 4u);
    // The gap closes: last moves from index 2 to 1 and later from 3 to 2.
    middle->SetActionList(nullptr);
    ASSERT_EQ(list->ActionCount(), 3u);
    EXPECT_EQ(list->Actions(0), first);
    EXPECT_EQ(list->Actions(1), last);
    EXPECT_EQ(list->Actions(2), later);
    EXPECT_EQ(list->FindAction(L"actLater"), later);
    list->UpdateActions();
    // Two remaining actions answer to Ctrl+R, yet one key press runs just one of them.
    EXPECT_TRUE(list->IsShortCut(ShortCut('R', ssCtrl)));
    EXPECT_EQ(owner.Runs, 1);
    EXPECT_FALSE(middle->Execute()) << "an action out of every list has no owner to run for";
    EXPECT_EQ(owner.Runs, 1);
}
