/*
 * Keeps the items and selection shared by list-like controls, using the message numbers the
 * derived class hands in. Items are always stored here and also sent to the window if there is
 * one; the selection is read from the window while it exists.
 */
#include "Platform/Ui/ListControl.h"

#include "Platform/Ui/SysControl.h"

namespace Ui
{

TListControl::TListControl(TComponent *owner, const TListMessages &messages) : TControl(owner), messages_(messages)
{
    SetColor(clWindow);
    SetTabStop(true);
}

void TListControl::FillWindow()
{
    AddStrings(Handle(), messages_.AddString, items_);
}

void TListControl::SaveWindowState()
{
    TControl::SaveWindowState();
    // The user may have moved the selection since itemIndex_ was set, so it is fetched while the
    // window can still answer.
    itemIndex_ = ItemIndex();
}

void TListControl::SetItems(const Rtl::StringList &items)
{
    items_ = items;
    // New items start with none selected; an index into the old list would mean nothing here.
    itemIndex_ = -1;
    if (!HandleAllocated())
        return;
    SendMessageW(Handle(), messages_.ResetContent, 0, 0);
    FillWindow();
}

void TListControl::AddItem(const std::wstring &item)
{
    items_.Add(item);
    if (HandleAllocated())
        SendMessageW(Handle(), messages_.AddString, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

int TListControl::ItemIndex() const
{
    auto *self = const_cast<TListControl *>(this);
    if (self->HandleAllocated())
        return static_cast<int>(SendMessageW(self->Handle(), messages_.GetCurSel, 0, 0));
    return itemIndex_;
}

void TListControl::SetItemIndex(int index)
{
    itemIndex_ = index;
    if (HandleAllocated())
        SendMessageW(Handle(), messages_.SetCurSel, index, 0);
}

} // namespace Ui
