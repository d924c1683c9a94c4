/*
 * Exercises forms through real windows: class names and styles, modal loops, keyboard routing,
 * placement, embedding and release on close. ShowModal does not return until the loop ends, so the
 * modal tests first set up a delayed call or an idle handler, which then acts from inside the
 * loop. Controls are made with Own, attached with SetParent and driven by key presses or messages
 * to their window handles. Much of the outcome is read back from the system, so the tests see the
 * windows as other programs would.
 */
#include "Platform/Ui/Button.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

namespace
{

// Has a class name of its own, so that its window can be told from those of plain forms.
class TfrmProbe : public TForm
{
  public:
    explicit TfrmProbe(TComponent *owner) : TForm(owner)
    {
    }
    std::wstring ClassName() const override
    {
        return L"TfrmProbe";
    }
};

} // namespace

using FormTest = UiTest;

TEST_F(FormTest, WindowClassNamesAreTheClassNames)
{
    TfrmProbe form(nullptr);
    form.SetCaption(L"probe");
    auto *panel = Own<TPanel>(&form);
    panel->SetParent(&form);
    auto *edit = Own<TEdit>(&form);
    edit->SetParent(panel);
    form.Show();
    HWND found = FindWindowW(L"TfrmProbe", L"probe");
    EXPECT_EQ(found, form.Handle());
    // FindWindowExW looks at direct children only, so the search goes down one level at a time:
    // form, panel, edit. That also proves the nesting of the windows.
    HWND p = FindWindowExW(found, nullptr, L"TPanel", nullptr);
    EXPECT_EQ(p, panel->Handle());
    EXPECT_EQ(FindWindowExW(p, nullptr, L"TEdit", nullptr), edit->Handle());
}

TEST_F(FormTest, ShowModalEndsWithModalResultAndReenablesOtherWindows)
{
    TForm owner(nullptr);
    owner.Show();
    TForm dialog(&owner);
    // Serves as a three-way flag: mrNone while the delayed call has not run, 1 if it found the
    // owner enabled, -1 if disabled. Expecting -1 therefore also proves that the call ran.
    TModalResult seenInside = mrNone;
    // Must be set up before ShowModal, which blocks this function until the call sets a result.
    CallDelayed(20, [&] {
        seenInside = IsWindowEnabled(owner.Handle()) ? 1 : -1;
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(seenInside, -1);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog.Visible());

    // Close inside a modal loop cancels; a refusing CloseQuery keeps the loop running.
    int queries = 0;
    // The first Close makes queries 1, and 1 > 1 refuses; the second makes it 2 and is let
    // through. A final count of 2 shows that the refused Close left the loop running.
    dialog.OnCloseQuery = [&](TComponent *, bool &can) { can = ++queries > 1; };
    CallDelayed(10, [&] { dialog.Close(); });
    CallDelayed(40, [&] { dialog.Close(); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
}

// The system takes an owned window with its owner: the modal loop ends then, however the owner went.
TEST_F(FormTest, ShowModalEndsWithCancelWhenItsOwnerWindowIsDestroyed)
{
    // The routes by which the owner can vanish: inside a delayed call, through a message that the
    // loop dispatches, or while the loop is idle.
    enum class How
    {
        Timer,
        PostedClose,
        Idle
    };
    struct
    {
        How Way;
        const char *Name;
    } cases[] = {{How::Timer, "timer"}, {How::PostedClose, "posted WM_CLOSE"}, {How::Idle, "idle handler"}};
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A plain system window and not a TForm, so no form code of the owner can tell the dialog
        // that it is going.
        HWND owner = CreateWindowExW(0, L"STATIC", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(owner);
        // Unrelated to the dialog's owner; it shows that the modal state is also lifted from
        // windows that outlive the loop.
        TForm other(nullptr);
        other.Show();
        TForm dialog(nullptr);
        dialog.SetPopupParent(owner);
        bool ownerDisabled = false;
        int idle = 0;
        TDelayedCall destroy, rescue;
        switch (c.Way)
        {
        case How::Timer:
            destroy.Start(20, [&] {
                // Has to be read before DestroyWindow, since the handle is dead afterwards and the
                // dialog's window has gone with it.
                ownerDisabled = !IsWindowEnabled(owner);
                DestroyWindow(owner);
            });
            break;
        case How::PostedClose:
            destroy.Start(20, [&] {
                ownerDisabled = !IsWindowEnabled(owner);
                // Posted, so that the loop itself takes it from the queue. The default handling of
                // WM_CLOSE then destroys the window.
                PostMessageW(owner, WM_CLOSE, 0, 0);
            });
            break;
        case How::Idle:
            idle = Application().AddIdleHandler([&](bool &done) {
                done = true;
                // The handler can run more than once, and outside the modal loop too. The two
                // conditions keep it from acting before the dialog is modal or on an owner already
                // destroyed.
                if (dialog.Modal() && IsWindow(owner))
                {
                    ownerDisabled = !IsWindowEnabled(owner);
                    DestroyWindow(owner);
                }
            });
            break;
        }
        // Ends a loop left waiting, so that the case fails instead of hanging.
        rescue.Start(3000, [&] { dialog.SetModalResult(mrNone - 1); });
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
        // The handler holds references to this round's locals, so it must be gone before they are.
        // Zero means that this case added none.
        if (idle)
            Application().RemoveIdleHandler(idle);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_FALSE(IsWindow(owner));
        EXPECT_FALSE(dialog.Modal());
        EXPECT_FALSE(dialog.Visible());
        EXPECT_TRUE(IsWindowEnabled(other.Handle())) << "the other windows are enabled again";

        // The form is still usable: it makes a new window the next time.
        dialog.SetPopupParent(nullptr);
        // The popup parent was cleared first because its handle no longer names a window. This
        // second run must end with mrOk, which shows that no cancel is left over from the first.
        CallDelayed(10, [&] { dialog.SetModalResult(mrOk); });
        EXPECT_EQ(dialog.ShowModal(), mrOk);
    }
}

TEST_F(FormTest, ButtonWithModalResultEndsTheModalForm)
{
    TForm dialog(nullptr);
    auto *ok = Own<TButton>(&dialog);
    ok->SetParent(&dialog);
    ok->SetModalResult(mrYes);
    // Sent from within the loop, when the button's window is up; BM_CLICK makes the button behave
    // as if the user had clicked it.
    CallDelayed(10, [&] { PostMessageW(ok->Handle(), BM_CLICK, 0, 0); });
    EXPECT_EQ(dialog.ShowModal(), mrYes);
}

TEST_F(FormTest, KeyPreviewSeesKeysFirstAndCanEatThem)
{
    TForm form(nullptr);
    auto *edit = Own<TEdit>(&form);
    edit->SetParent(&form);
    std::vector<std::wstring> order;
    form.SetKeyPreview(true);
    // The key is passed by reference, and setting it to 0 swallows it: 'A' reaches form and edit,
    // 'X' only the form, which gives the three entries expected below.
    form.OnKeyDown = [&](TComponent *, WORD &key, TShiftState) {
        order.push_back(L"form");
        if (key == 'X')
            key = 0;
    };
    edit->OnKeyDown = [&](TComponent *, WORD &, TShiftState) { order.push_back(L"edit"); };
    form.Show();
    PressKey(edit->Handle(), 'A');
    PressKey(edit->Handle(), 'X');
    EXPECT_EQ(order, (std::vector<std::wstring>{L"form", L"edit", L"form"}));
}

TEST_F(FormTest, EscapeAndEnterOnADialogWithoutModifiers)
{
    TForm dialog(nullptr);
    dialog.SetDialogKeys(true);
    auto *edit = Own<TEdit>(&dialog);
    edit->SetParent(&dialog);
    struct
    {
        WORD Key;
        int Modifier;
        // mrNone here means that the key must leave the dialog open.
        TModalResult Expected;
    } cases[] = {
        {VK_ESCAPE, 0, mrCancel},
        {VK_RETURN, 0, mrOk},
        {VK_RETURN, VK_SHIFT, mrNone},
        {VK_ESCAPE, VK_CONTROL, mrNone},
    };
    for (auto &c : cases)
    {
        TModalResult result = -1;
        CallDelayed(10, [&] {
            if (c.Modifier)
                HoldKey(c.Modifier, true);
            // The dialog's result is looked at right afterwards, so the press has to be fully
            // handled when PressKey returns. A modifier is held around it and released before the
            // next case.
            PressKey(edit->Handle(), c.Key);
            if (c.Modifier)
                HoldKey(c.Modifier, false);
            // Still open: end it by hand so the case finishes.
            if (dialog.ModalResult() == mrNone)
                dialog.SetModalResult(mrNone - 1);
        });
        result = dialog.ShowModal();
        // Where the dialog should have stayed open, the result is the value set by hand, mrNone -
        // 1, which no key produces.
        EXPECT_EQ(result, c.Expected == mrNone ? mrNone - 1 : c.Expected) << c.Key << " " << c.Modifier;
    }
}

TEST_F(FormTest, DefaultAndCancelButtonsAnswerEnterAndEscape)
{
    TForm dialog(nullptr);
    auto *edit = Own<TEdit>(&dialog);
    edit->SetParent(&dialog);
    auto *ok = Own<TButton>(&dialog);
    ok->SetParent(&dialog);
    ok->SetDefault(true);
    auto *cancel = Own<TButton>(&dialog);
    cancel->SetParent(&dialog);
    cancel->SetCancel(true);
    std::vector<std::wstring> clicks;
    ok->OnClick = [&](TComponent *) { clicks.push_back(L"ok"); };
    cancel->OnClick = [&](TComponent *) { clicks.push_back(L"cancel"); };
    dialog.Show();
    // Both keys go to the edit and not to a button, so the clicks can only come from the form
    // passing them to its default and cancel buttons.
    PressKey(edit->Handle(), VK_RETURN);
    PressKey(edit->Handle(), VK_ESCAPE);
    EXPECT_EQ(clicks, (std::vector<std::wstring>{L"ok", L"cancel"}));
}

TEST_F(FormTest, CentredOnItsOwner)
{
    // Half the spare room is added to the owner's corner: 100 + (600 - 200) / 2 = 300. An odd rest
    // is cut, (201 - 100) / 2 = 50, and a dialog larger than its owner gets a negative offset, 10
    // + (100 - 300) / 2 = -90, with no clamping to the screen.
    struct
    {
        RECT Owner;
        int W, H;
        POINT Expected;
    } cases[] = {
        {{100, 100, 700, 500}, 200, 100, {300, 250}},
        {{0, 0, 201, 101}, 100, 50, {50, 25}},
        {{10, 10, 110, 60}, 300, 200, {-90, -65}},
    };
    for (auto &c : cases)
    {
        POINT p = CenterOn(c.Owner, c.W, c.H);
        EXPECT_EQ(p.x, c.Expected.x);
        EXPECT_EQ(p.y, c.Expected.y);
    }

    TForm owner(nullptr);
    owner.SetBounds(100, 100, 600, 400);
    owner.Show();
    TForm dialog(&owner);
    // Placement replaces the left and top of the bounds set next: the dialog given 0, 0 must
    // appear at 100 + (600 - 200) / 2 = 300 and 100 + (400 - 100) / 2 = 250.
    dialog.SetPosition(TPosition::poOwnerFormCenter);
    dialog.SetBounds(0, 0, 200, 100);
    dialog.Show();
    RECT r;
    GetWindowRect(dialog.Handle(), &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 250);
}

TEST_F(FormTest, CreateParamsHookSetsStylesAndClassStyle)
{
    TfrmProbe form(nullptr);
    // The hook has to be in place before Handle is first asked for, because that call creates the
    // window with these parameters.
    form.OnCreateParams = [](TCreateParams &p) {
        p.ClassStyle |= CS_DROPSHADOW;
        p.ExStyle = (p.ExStyle & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    };
    form.SetBorderStyle(TBorderStyle::bsNone);
    HWND h = form.Handle();
    // The shadow is a style of the window class, so it is read from the class and not from the
    // window.
    EXPECT_TRUE(GetClassLongW(h, GCL_STYLE) & CS_DROPSHADOW);
    EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // WS_CAPTION consists of two bits, border and dialog frame; the test passes only if both are
    // clear.
    EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & WS_CAPTION);
}

TEST_F(FormTest, ClientSizeAndEmbeddedForm)
{
    TForm host(nullptr);
    host.SetBorderStyle(TBorderStyle::bsSingle);
    // These are sizes of the client area, so the window itself must come out larger by its frame.
    // Client coordinates start at 0, which makes right and bottom the width and height.
    host.SetClientWidth(711);
    host.SetClientHeight(297);
    host.Show();
    RECT c;
    GetClientRect(host.Handle(), &c);
    EXPECT_EQ(c.right, 711);
    EXPECT_EQ(c.bottom, 297);

    // Without a border the pane's outer size equals the host's client area once it is aligned to
    // fill it, hence the same 711 and 297 below.
    auto *pane = Own<TForm>(&host);
    pane->SetBorderStyle(TBorderStyle::bsNone);
    pane->SetParent(&host);
    pane->SetAlign(TAlign::alClient);
    pane->Show();
    EXPECT_TRUE(GetWindowLongW(pane->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetParent(pane->Handle()), host.Handle());
    EXPECT_EQ(pane->Width(), 711);
    EXPECT_EQ(pane->Height(), 297);
}

TEST_F(FormTest, CloseActionFreeReleasesTheForm)
{
    // Owned by the application and not a local, because the form is going to delete itself; ref
    // becomes null when that happens.
    auto *form = Own<TForm>(&Application());
    ComponentRef<TForm> ref(form);
    form->OnClose = [](TComponent *, TCloseAction &a) { a = TCloseAction::caFree; };
    form->Show();
    form->Close();
    // Close must not delete at once: the form stays alive until messages are processed, so code
    // still running in it after Close can finish.
    EXPECT_NE(ref.Get(), nullptr);
    Application().ProcessMessages();
    EXPECT_EQ(ref.Get(), nullptr);
}
