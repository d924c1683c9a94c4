#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/ShortCut.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

namespace
{

class KeyboardTest : public UiTest
{
  protected:
    void TearDown() override
    {
        Application().OnPreTranslateMessage = nullptr;
        UiTest::TearDown();
    }
    // Posts one key message to wnd and lets the loop handle it.
    static void Post(HWND wnd, UINT message, WORD key)
    {
        LPARAM lParam = 1;
        if (message == WM_KEYUP || message == WM_SYSKEYUP)
            lParam |= 0xC0000000;
        if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
            lParam |= 0x20000000;
        PostMessageW(wnd, message, key, lParam);
        Application().ProcessMessages();
    }
    static void PressTab(bool shift)
    {
        if (shift)
            HoldKey(VK_SHIFT, true);
        Post(GetFocus(), WM_KEYDOWN, VK_TAB);
        Post(GetFocus(), WM_KEYUP, VK_TAB);
        if (shift)
            HoldKey(VK_SHIFT, false);
    }
};

TAction *AddAction(TActionList *list, std::vector<std::wstring> &order, std::wstring name, TShortCut shortCut)
{
    TAction *a = list->NewAction();
    a->SetShortCut(shortCut);
    a->OnExecute = [&order, name](TComponent *) { order.push_back(name); };
    return a;
}

} // namespace

// A workspace window holding a pane (an embedded form) that holds a panel with an edit; both
// forms have shortcuts, the pane's Ctrl+N hides the workspace's.
TEST_F(KeyboardTest, EachMessageGoesFromTheFocusedControlUpToTheApplication)
{
    TForm workspace(nullptr);
    auto *pane = CreateControl<TForm>(&workspace, &workspace);
    pane->SetBorderStyle(TBorderStyle::bsNone);
    pane->SetAlign(TAlign::alClient);
    auto *panel = CreateControl<TPanel>(pane, pane);
    auto *edit = CreateControl<TEdit>(pane, panel);
    std::vector<std::wstring> order;
    AddAction(Own<TActionList>(pane), order, L"pane:Ctrl+N", ShortCut('N', ssCtrl));
    auto *outer = Own<TActionList>(&workspace);
    AddAction(outer, order, L"workspace:Ctrl+N", ShortCut('N', ssCtrl));
    AddAction(outer, order, L"workspace:Alt+Left", ShortCut(VK_LEFT, ssAlt));

    bool editConsumes = false;
    auto place = [&](std::wstring name, bool consume) {
        return [&order, name, consume](TComponent *, MSG &msg, bool &handled) {
            if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.message != WM_CHAR)
            {
                order.push_back(name);
                handled = consume;
            }
        };
    };
    edit->OnPreTranslateMessage = [&](TComponent *s, MSG &msg, bool &handled) {
        place(L"edit", editConsumes)(s, msg, handled);
    };
    panel->OnPreTranslateMessage = place(L"panel", false);
    pane->OnPreTranslateMessage = place(L"pane", false);
    workspace.OnPreTranslateMessage = place(L"workspace", false);
    Application().OnPreTranslateMessage = [&](MSG &msg, bool &) {
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.message != WM_CHAR)
            order.push_back(L"application");
    };
    edit->OnKeyDown = [&](TComponent *, WORD &, TShiftState) { order.push_back(L"edit:KeyDown"); };
    edit->OnKeyUp = [&](TComponent *, WORD &, TShiftState) { order.push_back(L"edit:KeyUp"); };
    workspace.Show();
    pane->Show();

    struct
    {
        UINT Message;
        WORD Key;
        int Modifier;
        bool EditConsumes;
        std::vector<std::wstring> Expected;
    } cases[] = {
        // The focused control consumes: no form sees the key, no shortcut runs.
        {WM_KEYDOWN, 'N', VK_CONTROL, true, {L"edit"}},
        // Else the nearest form's shortcut runs, and the key goes no further.
        {WM_KEYDOWN, 'N', VK_CONTROL, false, {L"edit", L"panel", L"pane", L"pane:Ctrl+N"}},
        // A system key takes the same route to the outer form's shortcut.
        {WM_SYSKEYDOWN, VK_LEFT, VK_MENU, false, {L"edit", L"panel", L"pane", L"workspace", L"workspace:Alt+Left"}},
        // A key nobody consumes reaches the application, then the control.
        {WM_KEYDOWN, 'Q', 0, false, {L"edit", L"panel", L"pane", L"workspace", L"application", L"edit:KeyDown"}},
        // Key releases take the same route.
        {WM_KEYUP, 'N', VK_CONTROL, false, {L"edit", L"panel", L"pane", L"workspace", L"application", L"edit:KeyUp"}},
        {WM_KEYUP, 'N', VK_CONTROL, true, {L"edit"}},
    };
    for (auto &c : cases)
    {
        order.clear();
        editConsumes = c.EditConsumes;
        if (c.Modifier)
            HoldKey(c.Modifier, true);
        Post(edit->Handle(), c.Message, c.Key);
        if (c.Modifier)
            HoldKey(c.Modifier, false);
        EXPECT_EQ(order, c.Expected) << c.Message << " " << c.Key << " " << c.EditConsumes;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(KeyboardTest, TabAndShiftTabFollowTheTabOrderAndSkipDisabledAndHiddenControls)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 400, 300);
    // Made in another order than the Tab order: "last" is made first and moved to the end.
    auto *last = CreateControl<TButton>(&form, &form);
    auto *first = CreateControl<TEdit>(&form, &form);
    auto *disabled = CreateControl<TEdit>(&form, &form);
    disabled->SetEnabled(false);
    auto *label = CreateControl<TLabel>(&form, &form);
    auto *panel = CreateControl<TPanel>(&form, &form);
    auto *inner1 = CreateControl<TEdit>(&form, panel);
    auto *hidden = CreateControl<TEdit>(&form, panel);
    hidden->SetVisible(false);
    auto *noStop = CreateControl<TEdit>(&form, panel);
    noStop->SetTabStop(false);
    auto *inner2 = CreateControl<TButton>(&form, panel);
    auto *hiddenPanel = CreateControl<TPanel>(&form, &form);
    CreateControl<TEdit>(&form, hiddenPanel);
    hiddenPanel->SetVisible(false);
    last->SetTabOrder(99);
    EXPECT_EQ(first->TabOrder(), 0);
    EXPECT_EQ(last->TabOrder(), 5);
    EXPECT_EQ(inner2->TabOrder(), 3);
    (void)label;
    form.Show();
    first->SetFocus();
    EXPECT_TRUE(GetWindowLongW(panel->Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);

    std::vector<TControl *> forward, backward;
    for (int i = 0; i < 4; ++i)
    {
        PressTab(false);
        forward.push_back(TControl::FindControl(GetFocus()));
    }
    for (int i = 0; i < 4; ++i)
    {
        PressTab(true);
        backward.push_back(TControl::FindControl(GetFocus()));
    }
    EXPECT_EQ(forward, (std::vector<TControl *>{inner1, inner2, last, first}));
    EXPECT_EQ(backward, (std::vector<TControl *>{last, inner2, inner1, first}));
    // The Tab never reached the edit as a character.
    EXPECT_EQ(first->Text(), L"");
    EXPECT_TRUE(errors.empty());
}

TEST_F(KeyboardTest, ArrowsMoveWithinTheGroupUnlessTheControlWantsThem)
{
    TForm form(nullptr);
    // Two groups of buttons; a label between them is no stop for the arrows.
    TButton *a = CreateControl<TButton>(&form, &form);
    TButton *b = CreateControl<TButton>(&form, &form);
    CreateControl<TLabel>(&form, &form);
    TButton *c = CreateControl<TButton>(&form, &form);
    TButton *d = CreateControl<TButton>(&form, &form);
    TEdit *edit = CreateControl<TEdit>(&form, &form);
    form.Show();
    for (TControl *start : {static_cast<TControl *>(a), static_cast<TControl *>(d)})
        SetWindowLongW(start->Handle(), GWL_STYLE, GetWindowLongW(start->Handle(), GWL_STYLE) | WS_GROUP);
    struct
    {
        TControl *From;
        WORD Key;
        TControl *To;
    } cases[] = {
        {a, VK_RIGHT, b},   {b, VK_DOWN, c},       {c, VK_RIGHT, a},       {a, VK_LEFT, c},
        {d, VK_DOWN, edit}, {edit, VK_LEFT, edit}, {edit, VK_RIGHT, edit},
    };
    for (auto &k : cases)
    {
        k.From->SetFocus();
        Post(k.From->Handle(), WM_KEYDOWN, k.Key);
        EXPECT_EQ(TControl::FindControl(GetFocus()), k.To) << k.Key;
    }
}

// A form that holds controls stays a container for the system's dialog navigation when its frame
// changes after its window was made, and when it is embedded in another window.
TEST_F(KeyboardTest, AFormWithControlsStaysAControlParent)
{
    enum class Change
    {
        BorderStyle,
        FormStyle,
        Embedded,
    };
    for (Change change : {Change::BorderStyle, Change::FormStyle, Change::Embedded})
    {
        TForm host(nullptr);
        TForm form(nullptr);
        CreateControl<TEdit>(&form, &form);
        form.Show();
        ASSERT_TRUE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
        switch (change)
        {
        case Change::BorderStyle:
            form.SetBorderStyle(TBorderStyle::bsDialog);
            break;
        case Change::FormStyle:
            form.SetFormStyle(TFormStyle::fsStayOnTop);
            break;
        case Change::Embedded:
            host.Show();
            form.SetParent(&host);
            ASSERT_EQ(GetParent(form.Handle()), host.Handle());
            break;
        }
        EXPECT_TRUE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT) << static_cast<int>(change);
        form.SetParent(nullptr);
    }
    EXPECT_TRUE(errors.empty());
}

// The popup menu of a control inside a pane (an embedded form) answers its shortcut at the pane's
// place in the chain, once, before the outer form's action; a disabled item leaves the key to it.
TEST_F(KeyboardTest, PopupMenuShortcutsOfTheFocusedControlsRunAtTheirFormsPlace)
{
    TForm workspace(nullptr);
    auto *pane = CreateControl<TForm>(&workspace, &workspace);
    pane->SetBorderStyle(TBorderStyle::bsNone);
    pane->SetAlign(TAlign::alClient);
    auto *panel = CreateControl<TPanel>(pane, pane);
    auto *edit = CreateControl<TEdit>(pane, panel);
    std::vector<std::wstring> order;
    AddAction(Own<TActionList>(&workspace), order, L"workspace:Ctrl+W", ShortCut('W', ssCtrl));
    auto *menu = Own<TPopupMenu>(pane);
    TMenuItem *close = menu->Items()->NewItem(L"Close", [&order](TComponent *) { order.push_back(L"menu:Close"); });
    close->SetShortCut(ShortCut('W', ssCtrl));
    panel->SetPopupMenu(menu);
    workspace.Show();
    pane->Show();
    edit->SetFocus();

    for (bool enabled : {true, false})
    {
        order.clear();
        close->SetEnabled(enabled);
        HoldKey(VK_CONTROL, true);
        Post(edit->Handle(), WM_KEYDOWN, 'W');
        HoldKey(VK_CONTROL, false);
        EXPECT_EQ(order, std::vector<std::wstring>{enabled ? L"menu:Close" : L"workspace:Ctrl+W"}) << enabled;
    }
    EXPECT_TRUE(errors.empty());
}
