#include "Platform/Ui/ListBox.h"

#include "Platform/Ui/SysControl.h"

namespace Ui
{

TListBox::TListBox(TComponent *owner) : TControl(owner)
{
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
}

void TListBox::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    p.SysClassName = L"LISTBOX";
    p.Style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWnd()
{
    TControl::CreateWnd();
    AddStrings(Handle(), LB_ADDSTRING, items_);
    if (itemIndex_ >= 0)
        SendMessageW(Handle(), LB_SETCURSEL, itemIndex_, 0);
}

void TListBox::SetItems(const Rtl::StringList &items)
{
    items_ = items;
    itemIndex_ = -1;
    if (!HandleAllocated())
        return;
    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
    AddStrings(Handle(), LB_ADDSTRING, items_);
}

void TListBox::AddItem(const std::wstring &item)
{
    items_.Add(item);
    if (HandleAllocated())
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

int TListBox::ItemIndex() const
{
    auto *self = const_cast<TListBox *>(this);
    if (self->HandleAllocated())
        return static_cast<int>(SendMessageW(self->Handle(), LB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TListBox::SetItemIndex(int index)
{
    itemIndex_ = index;
    if (HandleAllocated())
        SendMessageW(Handle(), LB_SETCURSEL, index, 0);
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
