/*
 * Wraps the system's BUTTON window: its click notification arrives in CNCommand and goes on to
 * Click.
 */
#include "Platform/Ui/Button.h"

#include "Platform/Ui/Form.h"

namespace Ui
{

TButton::TButton(TComponent *owner) : TControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TButton::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    p.SysClassName = L"BUTTON";
    p.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool v)
{
    // Kept even without a window, as CreateParams reads it when one is made.
    default_ = v;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETSTYLE, v ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::CNCommand(WORD code)
{
    if (code == BN_CLICKED)
        Click();
}

void TButton::Click()
{
    if (!EventsAllowed())
        return;
    // Set before the base class's click, so code run by that click finds the result in place and
    // can still change it.
    if (modalResult_ != mrNone)
        if (TForm *form = TopForm())
            form->SetModalResult(modalResult_);
    TControl::Click();
}

} // namespace Ui
