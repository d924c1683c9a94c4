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

    Application().RunIdle();
    EXPECT_EQ(updates, 0) << "hidden form: no idle updates";

    form.Show();
    allow = false;
    Application().RunIdle();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(IsWindowEnabled(button->Handle()));
    EXPECT_FALSE(speed->Enabled());
    EXPECT_FALSE(item->Enabled());
    EXPECT_EQ(WindowText(button->Handle()), L"Copy");
    EXPECT_EQ(item->Caption(), L"Copy");

    action->SetCaption(L"Copy again");
    EXPECT_EQ(WindowText(button->Handle()), L"Copy again");
    EXPECT_EQ(item->Caption(), L"Copy again");

    // The action goes first: its clients forget it and keep working.
    delete action;
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(item->Action(), nullptr);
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
    std::vector<WORD> keysSeen;
    edit->OnKeyDown = [&](TComponent *, WORD &key, TShiftState) { keysSeen.push_back(key); };
    form.Show();

    HoldKey(VK_CONTROL, true);
    PressKey(edit->Handle(), 'N');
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
    EXPECT_EQ(ShortCut('N', ssCtrl), 0x4000 + 'N');
    EXPECT_EQ(ShortCut('W', ssCtrl | ssShift | ssAlt), 0xE000 + 'W');
}

TEST_F(ActionTest, PopupMenuIsBuiltFromItsItems)
{
    TPopupMenu menu(nullptr);
    TAction action(nullptr);
    action.SetCaption(L"From action");
    bool updated = false;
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
    a->SetChecked(true);
    b->SetChecked(true);
    TMenuItem *hidden = root->NewItem(L"Hidden");
    hidden->SetVisible(false);
    TMenuItem *sub = root->NewItem(L"More");
    TMenuItem *linked = sub->NewItem(L"");
    linked->SetAction(&action);

    root->InitiateActions();
    EXPECT_TRUE(updated);
    HMENU m = menu.BuildMenu();
    ASSERT_EQ(GetMenuItemCount(m), 5);
    wchar_t text[64];
    GetMenuStringW(m, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Open\tCtrl+O");
    EXPECT_TRUE(GetMenuState(m, 0, MF_BYPOSITION) & MFS_DEFAULT);
    EXPECT_TRUE(GetMenuState(m, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_FALSE(GetMenuState(m, 2, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(m, 3, MF_BYPOSITION) & MF_CHECKED);
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(m, 3, TRUE, &mi);
    EXPECT_TRUE(mi.fType & MFT_RADIOCHECK);
    HMENU subMenu = GetSubMenu(m, 4);
    ASSERT_NE(subMenu, nullptr);
    GetMenuStringW(subMenu, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"From action");
    EXPECT_TRUE(GetMenuState(subMenu, 0, MF_BYPOSITION) & MF_GRAYED);
    DestroyMenu(m);

    int opened = 0;
    open->OnClick = [&](TComponent *) { ++opened; };
    EXPECT_TRUE(menu.IsShortCut('O', ssCtrl));
    EXPECT_FALSE(menu.IsShortCut('P', ssCtrl));
    EXPECT_EQ(opened, 1);
}
