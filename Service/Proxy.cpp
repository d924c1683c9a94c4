/*
 * Lets the user choose between no proxy, the detected one and one entered by hand, and keeps the
 * choice in the global proxy settings. ShowProxyDialog makes one form on first use, fills it from
 * those globals before each showing and runs it modally. A click on a choice leads to
 * UpdateEnabled, which opens or greys the manual boxes. OK copies the controls back into the
 * globals and saves them; Cancel leaves the globals alone, and the next Fill drops what was typed.
 */
#include "Service/Proxy.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "Common/Settings.h"
#include "Common/XWindow.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/SpinEdit.h"

namespace
{

Ui::ComponentRef<TProxyForm> proxyForm;

// A label of the system's own: it shows the caption's "&" as the mnemonic and greys itself when
// disabled.
class TProxyLabel : public Ui::TControl
{
  public:
    explicit TProxyLabel(Ui::TComponent *owner) : Ui::TControl(owner)
    {
        SetParentColor(true);
    }
    std::wstring ClassName() const override
    {
        return L"TLabel";
    }

  protected:
    void CreateParams(Ui::TCreateParams &p) override
    {
        // The base class fills p first; the class name and style set afterwards would otherwise be
        // overwritten.
        Ui::TControl::CreateParams(p);
        p.SysClassName = L"STATIC";
        p.Style |= SS_LEFT;
    }
};

// One choice of a group; checking it unchecks its siblings of the same kind.
class TRadioButton : public Ui::TControl
{
  public:
    explicit TRadioButton(Ui::TComponent *owner) : Ui::TControl(owner)
    {
        SetParentColor(true);
        SetTabStop(true);
    }
    std::wstring ClassName() const override
    {
        return L"TRadioButton";
    }
    bool Checked() const
    {
        // While a window exists, the system's button is the authority: it unchecks a sibling
        // without a click reaching that sibling's object, so checked_ there may be out of date.
        auto *self = const_cast<TRadioButton *>(this);
        if (self->HandleAllocated())
            return SendMessageW(self->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
        return checked_;
    }
    void SetChecked(bool v)
    {
        // Remembered as well as sent, so a choice made before the window exists is not lost.
        // BM_SETCHECK leaves the siblings alone, which is why Choose sets all three.
        checked_ = v;
        if (HandleAllocated())
            SendMessageW(Handle(), BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // Has to be set before the window is made, since CreateParams reads it.
    bool firstOfGroup = false;

  protected:
    void CreateParams(Ui::TCreateParams &p) override
    {
        Ui::TControl::CreateParams(p);
        p.SysClassName = L"BUTTON";
        // The system unchecks the other buttons of the same group by itself; WS_GROUP on the first
        // button marks where that group begins.
        p.Style |= BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP : 0);
    }
    void CreateWnd() override
    {
        Ui::TControl::CreateWnd();
        // A new window starts unchecked, so the remembered state is put into it.
        SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void SaveWindowState() override
    {
        Ui::TControl::SaveWindowState();
        // Brings checked_ up to date from the window, so that CreateWnd can restore the state in
        // the next one.
        checked_ = Checked();
    }
    void CNCommand(WORD code) override
    {
        if (code == BN_CLICKED)
        {
            // By the time of BN_CLICKED the system has already moved the mark, so the OnClick
            // handler reads the new choice.
            checked_ = Checked();
            Click();
        }
    }

  private:
    bool checked_ = false;
};

// ES_PASSWORD only masks what is displayed; Caption still gives the real text, which btnOkClick
// stores.
class TPasswordEdit : public Ui::TEdit
{
  public:
    using Ui::TEdit::TEdit;

  protected:
    void CreateParams(Ui::TCreateParams &p) override
    {
        Ui::TEdit::CreateParams(p);
        p.Style |= ES_PASSWORD;
    }
};

// The form declares its choices as plain controls because TRadioButton exists only in this file.
// The cast is valid just for those three.
TRadioButton *Radio(Ui::TControl *control)
{
    return static_cast<TRadioButton *>(control);
}

} // namespace

TProxyForm::TProxyForm(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Configure Proxies to Access the Internet");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetKeyPreview(true);
    SetDialogKeys(true);
    UseSegoeUIOnVista();
    SetClientWidth(401);
    SetClientHeight(208);

    auto radio = [this](const wchar_t *caption, int top, bool first) {
        auto *r = Ui::CreateControl<TRadioButton>(this, this);
        r->firstOfGroup = first;
        r->SetCaption(caption);
        r->SetBounds(12, top, 377, 19);
        r->OnClick = [this](Ui::TComponent *) { UpdateEnabled(); };
        return r;
    };
    rbNoProxy = radio(L"No prox&y", 10, true);
    rbAutoDetect = radio(L"Auto-detect proxy settings for the net&work", 33, false);
    rbManual = radio(L"&Manual proxy configuration:", 56, false);
    // A start value for a form that Fill has not reached yet.
    Radio(rbAutoDetect)->SetChecked(true);

    auto label = [this](const wchar_t *caption, int left, int top, int width) {
        auto *l = Ui::CreateControl<TProxyLabel>(this, this);
        l->SetCaption(caption);
        l->SetBounds(left, top, width, 17);
        return l;
    };
    auto edit = [this](Ui::TEdit *e, int left, int top, int width) {
        e->SetBounds(left, top, width, 23);
        return e;
    };
    lblServer = label(L"HTTP Pro&xy:", 32, 88, 110);
    edtServer = edit(Ui::CreateControl<Ui::TEdit>(this, this), 150, 85, 140);
    lblPort = label(L"&Port:", 298, 88, 32);
    // The box is narrowed by the width of its arrows, so that both together take 60 and end at 330
    // + 60 = 390, in line with the name box at 180 + 210.
    spePort =
        edit(Ui::CreateControl<Ui::TSpinEdit>(this, this, MinPort, MaxPort), 330, 85, 60 - Ui::TSpinEdit::ArrowsWidth);
    static_cast<Ui::TSpinEdit *>(spePort)->SetValue(1);
    lblName = label(L"&User name (optional):", 32, 119, 140);
    edtName = edit(Ui::CreateControl<Ui::TEdit>(this, this), 180, 116, 210);
    lblPassword = label(L"Pa&ssword (optional):", 32, 150, 140);
    edtPassword = edit(Ui::CreateControl<TPasswordEdit>(this, this), 180, 147, 210);

    btnOk = Ui::CreateControl<Ui::TButton>(this, this);
    btnOk->SetCaption(L"OK");
    btnOk->SetBounds(234, 177, 75, 25);
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](Ui::TComponent *) { btnOkClick(); };
    btnCancel = Ui::CreateControl<Ui::TButton>(this, this);
    btnCancel->SetCaption(L"Cancel");
    btnCancel->SetBounds(315, 177, 75, 25);
    btnCancel->SetCancel(true);
    // Closes the form without btnOkClick, so no setting changes.
    btnCancel->SetModalResult(Ui::mrCancel);

    OnShow = [this](Ui::TComponent *) {
        // The order must match the numbers Choice returns, as these index the array; the focus
        // then starts on the checked button.
        Ui::TControl *choices[] = {rbNoProxy, rbAutoDetect, rbManual};
        SetActiveControl(choices[Choice()]);
    };
}

// Gives 0 also when no button is checked.
int TProxyForm::Choice() const
{
    if (Radio(rbManual)->Checked())
        return 2;
    if (Radio(rbAutoDetect)->Checked())
        return 1;
    return 0;
}

void TProxyForm::Choose(int choice)
{
    Radio(rbNoProxy)->SetChecked(choice == 0);
    Radio(rbAutoDetect)->SetChecked(choice == 1);
    Radio(rbManual)->SetChecked(choice == 2);
    // SetChecked raises no click, so the boxes have to be updated by hand.
    UpdateEnabled();
}

int TProxyForm::Port() const
{
    return static_cast<Ui::TSpinEdit *>(spePort)->Value();
}

void TProxyForm::SetPort(int port)
{
    static_cast<Ui::TSpinEdit *>(spePort)->SetValue(port);
}

void TProxyForm::Fill()
{
    // ProxyOn decides first: when it is 0 the result is "no proxy", whatever ProxyAutoDetect
    // holds. On with auto-detect gives 1, on without it 2.
    Choose(ProxyOn ? (ProxyAutoDetect ? 1 : 2) : 0);
    edtServer->SetCaption(ProxyServer);
    SetPort(ProxyPort);
    edtName->SetCaption(ProxyName);
    edtPassword->SetCaption(ProxyPassword);
}

void TProxyForm::UpdateEnabled()
{
    const bool manual = Radio(rbManual)->Checked();
    for (Ui::TControl *c : {static_cast<Ui::TControl *>(edtServer), static_cast<Ui::TControl *>(spePort),
                            static_cast<Ui::TControl *>(edtName), static_cast<Ui::TControl *>(edtPassword), lblServer,
                            lblPort, lblName, lblPassword})
        c->SetEnabled(manual);
}

void TProxyForm::btnOkClick()
{
    // The server, port and credentials are stored under each choice, so they are there again when
    // the user returns to the manual one.
    ProxyAutoDetect = Radio(rbAutoDetect)->Checked() ? 1 : 0;
    ProxyServer = edtServer->Caption();
    ProxyPort = Port();
    ProxyName = edtName->Caption();
    ProxyPassword = edtPassword->Caption();
    ProxyOn = Radio(rbNoProxy)->Checked() ? 0 : 1;
    // Saved before the modal result is set, so mrOk tells the caller that the settings are stored.
    XSettings::SaveSettings();
    SetModalResult(Ui::mrOk);
}

TProxyForm *ProxyForm()
{
    return proxyForm.Get();
}

bool ShowProxyDialog(Ui::TForm *owner)
{
    TProxyForm *form = proxyForm.Get();
    if (!form)
    {
        form = Ui::Own<TProxyForm>(&Ui::Application());
        proxyForm = form;
    }
    form->Fill();
    if (owner && owner->HandleAllocated())
    {
        // The position must be "as designed", or the bounds computed below would not hold.
        form->SetPosition(Ui::TPosition::poDesigned);
        form->SetPopupParent(owner->Handle());
        const RECT r = owner->BoundsRect();
        const POINT at = Ui::CenterOn(r, form->Width(), form->Height());
        form->SetBounds(at.x, at.y, form->Width(), form->Height());
    }
    else
    {
        // The form is kept between calls, so the parent and position of an earlier showing have to
        // be undone.
        form->SetPopupParent(nullptr);
        form->SetPosition(Ui::TPosition::poScreenCenter);
    }
    const bool ok = form->ShowModal() == Ui::mrOk;
    // Tested again, because the owner's window may have gone while the dialog was open.
    if (owner && owner->HandleAllocated())
        XWindow::MoveWindowToFront(owner->Handle());
    return ok;
}
