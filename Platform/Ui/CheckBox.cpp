/*
 * Keeps a check state that lives in the BUTTON window while there is one and in checked_
 * otherwise. CreateWnd writes the field to the window and SaveWindowState reads it back, so the
 * state can outlast the window. A user's click and SetChecked both end in Click.
 */
#include "Platform/Ui/CheckBox.h"

#include "Platform/Ui/Action.h"

namespace Ui
{

TCheckBox::TCheckBox(TComponent *owner) : TControl(owner)
{
    SetParentColor(true);
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    p.SysClassName = L"BUTTON";
    // With this style the window flips its own mark, so CNCommand only has to read it.
    p.Style |= BS_AUTOCHECKBOX;
}

void TCheckBox::CreateWnd()
{
    TControl::CreateWnd();
    SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::SaveWindowState()
{
    TControl::SaveWindowState();
    checked_ = Checked();
}

bool TCheckBox::Checked() const
{
    auto *self = const_cast<TCheckBox *>(this);
    if (self->HandleAllocated())
        return SendMessageW(self->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return checked_;
}

void TCheckBox::SetChecked(bool v)
{
    // Setting the present state again does not run Click.
    if (v == Checked())
        return;
    checked_ = v;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
    Click();
}

void TCheckBox::CNCommand(WORD code)
{
    if (code == BN_CLICKED)
    {
        checked_ = Checked();
        Click();
    }
}

void TCheckBox::ActionChanged(TAction &action)
{
    TControl::ActionChanged(action);
    // Set directly and not through SetChecked, so that following the action does not run Click.
    checked_ = action.Checked();
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace Ui
