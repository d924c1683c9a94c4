#include <windowsx.h>

#include "tests/Support/TempDir.h"

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/Timer.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

namespace
{

using LifetimeTest = UiTest;

// Lives in a handler's captures: its flag drops when the handler that holds it is destroyed.
struct Canary
{
    bool Live = true;
    Canary() = default;
    Canary(const Canary &) = default;
    ~Canary()
    {
        Live = false;
    }
};

// A handler for any event that frees the component holding it, then reads its own captures: it
// counts its runs and notes whether its captures were still there after the free.
template <class T> auto FreeingHandler(T *component, int &runs, bool &canaryAfterFree)
{
    return [&runs, &canaryAfterFree, component, canary = Canary()](auto &&...) mutable {
        ++runs;
        T *c = component;
        FreeAndNil(c);
        canaryAfterFree = canary.Live;
    };
}

} // namespace

TEST_F(LifetimeTest, AControlFreedInsideItsOwnEventHandler)
{
    enum class Trigger
    {
        ButtonClick,
        PanelClick,
        MouseDown,
        KeyDown,
        KeyUp,
        MouseEnter,
        MouseMove,
        MouseWheel,
        Resize,
    };
    for (Trigger trigger :
         {Trigger::ButtonClick, Trigger::PanelClick, Trigger::MouseDown, Trigger::KeyDown, Trigger::KeyUp,
          Trigger::MouseEnter, Trigger::MouseMove, Trigger::MouseWheel, Trigger::Resize})
    {
        TForm form(nullptr);
        form.SetBounds(100, 100, 300, 200);
        TControl *control = trigger == Trigger::ButtonClick
                                ? static_cast<TControl *>(CreateControl<TButton>(&form, &form))
                            : trigger == Trigger::KeyDown || trigger == Trigger::KeyUp
                                ? static_cast<TControl *>(CreateControl<TEdit>(&form, &form))
                                : static_cast<TControl *>(CreateControl<TPanel>(&form, &form));
        control->SetBounds(10, 10, 80, 30);
        ComponentRef<TControl> ref(control);
        int runs = 0;
        bool canaryAfterFree = false;
        // The handler keeps running after its control, and the handler's own copy, went.
        auto freeIt = FreeingHandler(control, runs, canaryAfterFree);
        form.Show();
        HWND wnd = control->Handle();
        switch (trigger)
        {
        case Trigger::ButtonClick:
        case Trigger::PanelClick:
            control->OnClick = freeIt;
            break;
        case Trigger::MouseDown:
            control->OnMouseDown = freeIt;
            break;
        case Trigger::KeyDown:
            control->OnKeyDown = freeIt;
            break;
        case Trigger::KeyUp:
            control->OnKeyUp = freeIt;
            break;
        case Trigger::MouseEnter:
            control->OnMouseEnter = freeIt;
            control->OnMouseMove = [&runs](auto &&...) { runs += 100; };
            break;
        case Trigger::MouseMove:
            control->OnMouseMove = freeIt;
            break;
        case Trigger::MouseWheel:
            control->OnMouseWheel = freeIt;
            break;
        case Trigger::Resize:
            // Sized by its parent's layout, in the batch that moves the parent's children.
            control->SetAlign(TAlign::alClient);
            control->OnResize = freeIt;
            break;
        }
        switch (trigger)
        {
        case Trigger::ButtonClick:
            PostMessageW(wnd, BM_CLICK, 0, 0);
            break;
        case Trigger::PanelClick:
        case Trigger::MouseDown:
            PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            break;
        case Trigger::KeyDown:
        case Trigger::KeyUp:
            PostMessageW(wnd, WM_KEYDOWN, 'A', 1);
            PostMessageW(wnd, WM_KEYUP, 'A', 0xC0000001);
            break;
        case Trigger::MouseEnter:
        case Trigger::MouseMove:
            PostMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
            break;
        case Trigger::MouseWheel:
            PostMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(150, 150));
            break;
        case Trigger::Resize:
            form.SetBounds(100, 100, 400, 300);
            break;
        }
        Application().ProcessMessages();
        int which = static_cast<int>(trigger);
        EXPECT_EQ(runs, 1) << which;
        EXPECT_TRUE(canaryAfterFree) << which;
        EXPECT_EQ(ref.Get(), nullptr) << which;
        EXPECT_FALSE(IsWindow(wnd)) << which;
        EXPECT_EQ(form.ControlCount(), 0u) << which;
        EXPECT_EQ(form.ComponentCount(), 0u) << which;
        EXPECT_TRUE(errors.empty()) << which;
    }
}

// The components that are not controls: a timer, a menu item and a popup menu, each freed by the
// handler it runs (a tick that ends a one-shot timer, a menu command that closes the pane owning
// the menu).
TEST_F(LifetimeTest, AComponentFreedInsideItsOwnHandler)
{
    enum class Trigger
    {
        TimerTick,
        ItemShortCut,
        ItemClick,
        ItemRightClick,
        SubMenuClose,
        MenuPopup,
    };
    for (Trigger trigger : {Trigger::TimerTick, Trigger::ItemShortCut, Trigger::ItemClick, Trigger::ItemRightClick,
                            Trigger::SubMenuClose, Trigger::MenuPopup})
    {
        TPanel pane(nullptr);
        auto *timer = Own<TTimer>(&pane);
        auto *menu = Own<TPopupMenu>(&pane);
        TMenuItem *item = menu->Items()->NewItem(L"Close");
        item->SetShortCut(ShortCut('W', ssCtrl));
        item->NewItem(L"Without saving");
        TComponent *target = trigger == Trigger::TimerTick ? static_cast<TComponent *>(timer)
                             : trigger == Trigger::ItemRightClick || trigger == Trigger::SubMenuClose
                                 ? static_cast<TComponent *>(item)
                                 : menu;
        ComponentRef<TComponent> ref(target);
        int runs = 0;
        bool canaryAfterFree = false;
        auto freeIt = FreeingHandler(target, runs, canaryAfterFree);
        switch (trigger)
        {
        case Trigger::TimerTick:
            timer->SetInterval(5);
            timer->SetOnTimer(freeIt);
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return runs > 0; }, 2000));
            break;
        case Trigger::ItemShortCut:
            item->OnClick = freeIt;
            EXPECT_TRUE(menu->IsShortCut('W', ssCtrl));
            break;
        case Trigger::ItemClick:
            item->OnClick = freeIt;
            item->Click();
            break;
        case Trigger::ItemRightClick:
        case Trigger::SubMenuClose: {
            // The messages the menu loop sends to the popup list while the menu shows.
            HMENU built = menu->BuildMenu();
            if (trigger == Trigger::ItemRightClick)
            {
                item->OnRightClick = freeIt;
                SendMessageW(PopupList().Window(), WM_MENURBUTTONUP, 0, reinterpret_cast<LPARAM>(built));
            }
            else
            {
                item->OnSubMenuClose = freeIt;
                SendMessageW(PopupList().Window(), WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(built, 0)),
                             0);
            }
            DestroyMenu(built);
            break;
        }
        case Trigger::MenuPopup:
            menu->OnPopup = freeIt;
            menu->Popup(100, 100);
            break;
        }
        Application().ProcessMessages();
        int which = static_cast<int>(trigger);
        EXPECT_EQ(runs, 1) << which;
        EXPECT_TRUE(canaryAfterFree) << which;
        EXPECT_EQ(ref.Get(), nullptr) << which;
        EXPECT_TRUE(errors.empty()) << which;
    }
}

// The form's key preview replaces the pane that holds the focused edit by a new one and leaves
// the key as it was. The key was for the edit that went: the new pane's edit (likely made in the
// memory the old one had) does not get it.
TEST_F(LifetimeTest, AKeyPreviewThatReplacesTheFocusedControl)
{
    for (UINT message : {WM_KEYDOWN, WM_KEYUP, WM_CHAR})
    {
        TForm form(nullptr);
        form.SetKeyPreview(true);
        int previews = 0, own = 0;
        auto mine = [&own](auto &&...) { ++own; };
        TPanel *pane = nullptr;
        TEdit *edit = nullptr;
        auto makePane = [&] {
            pane = CreateControl<TPanel>(&form, &form);
            edit = CreateControl<TEdit>(pane, pane);
            edit->OnKeyDown = mine;
            edit->OnKeyUp = mine;
            edit->OnKeyPress = mine;
        };
        makePane();
        auto replace = [&](auto &&...) {
            ++previews;
            delete pane;
            makePane();
        };
        form.OnKeyDown = replace;
        form.OnKeyUp = replace;
        form.OnKeyPress = replace;
        form.Show();
        HWND wnd = edit->Handle();
        PostMessageW(wnd, message, message == WM_CHAR ? L'w' : 'W', message == WM_KEYUP ? 0xC0000001 : 1);
        Application().ProcessMessages();
        EXPECT_EQ(previews, 1) << message;
        EXPECT_EQ(own, 0) << message;
        EXPECT_FALSE(IsWindow(wnd)) << message;
        EXPECT_TRUE(errors.empty()) << message;
    }
}

TEST_F(LifetimeTest, AHandlerBoundToAFreedComponentDoesNotRun)
{
    TForm form(nullptr);
    auto *button = CreateControl<TButton>(&form, &form);
    // The pane that the button's handler works on goes first (a tab closed).
    auto *pane = CreateControl<TPanel>(&form, &form);
    std::vector<std::wstring> seen;
    button->OnClick =
        BindTo(pane, [&seen, pane](TComponent *sender) { seen.push_back(pane->Name() + L" by " + sender->Name()); });
    button->OnKeyDown = BindTo(pane, [&seen](TComponent *, WORD &key, TShiftState) {
        seen.push_back(L"key");
        key = 0;
    });
    pane->SetName(L"pane");
    button->SetName(L"button");
    button->Click();
    WORD key = 'A';
    button->DoKeyDown(key, 0);
    EXPECT_EQ(key, 0);
    FreeAndNil(pane);
    button->Click();
    key = 'A';
    button->DoKeyDown(key, 0);
    EXPECT_EQ(key, 'A');
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"pane by button", L"key"}));
}

TEST_F(LifetimeTest, ReleaseFreesAHeapFormOnlyAfterItsOwnRequest)
{
    auto *form = Own<TForm>(&Application());
    ComponentRef<TForm> ref(form);
    form->Show();
    HWND wnd = form->Handle();
    // No message that another process can post frees the form: not the private range of its
    // class, not the application range, not a registered message. (Sent here: the window
    // procedure sees them as it would posted ones, at a fraction of the cost.)
    for (UINT m = WM_USER; m < 0xC000; ++m)
        SendMessageW(wnd, m, 0, 0);
    PostMessageW(wnd, RegisterWindowMessageW(L"Ui.ReleaseForm"), 0, 0);
    Application().ProcessMessages();
    ASSERT_EQ(ref.Get(), form);

    form->Release();
    EXPECT_EQ(ref.Get(), form);
    Application().ProcessMessages();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(LifetimeTest, ReleaseSurvivesTheFormsWindowMadeAnew)
{
    auto *form = Own<TForm>(&Application());
    ComponentRef<TForm> ref(form);
    form->Show();
    form->Release();
    // The request went to the old window, which is gone before the loop reads it.
    form->RecreateWnd();
    Application().ProcessMessages();
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(LifetimeTest, ReleaseNeverDeletesAFormThatIsNotHeapOwned)
{
    TForm form(nullptr);
    form.OnClose = [](TComponent *, TCloseAction &a) { a = TCloseAction::caFree; };
    form.Show();
    form.Close();
    Application().ProcessMessages();
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    form.Show();
    form.Release();
    Application().ProcessMessages();
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Destroying());
    EXPECT_TRUE(errors.empty());
}
