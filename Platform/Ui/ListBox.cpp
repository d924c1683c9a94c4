/*
 * Wraps the system list box: the base class keeps the items and selection, and this code creates
 * the window, fills it and turns its notifications into events.
 */
#include "Platform/Ui/ListBox.h"

namespace Ui
{

TListBox::TListBox(TComponent *owner) : TListControl(owner, {LB_RESETCONTENT, LB_ADDSTRING, LB_GETCURSEL, LB_SETCURSEL})
{
    SetBounds(0, 0, 121, 97);
}

void TListBox::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    p.SysClassName = L"LISTBOX";
    // Without LBS_NOTIFY the list box would not send the selection and double-click notifications
    // CNCommand handles.
    p.Style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWnd()
{
    TControl::CreateWnd();
    FillWindow();
    if (itemIndex_ >= 0)
        SendMessageW(Handle(), LB_SETCURSEL, itemIndex_, 0);
}

void TListBox::CNCommand(WORD code)
{
    if (code == LBN_SELCHANGE)
    {
        itemIndex_ = ItemIndex();
        Click();
    }
    else if (code == LBN_DBLCLK && OnDblClick)
        OnDblClick(this);
}

} // namespace Ui
