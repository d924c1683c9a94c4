/*
 * Wraps the system's COMBOBOX window over the item list of TListControl. Items, selection and text
 * are held in fields while there is no window, and CreateWnd carries them into a new one.
 * Notifications come back through CNCommand, which raises the events.
 */
#include "Platform/Ui/ComboBox.h"

#include "Platform/Ui/SysControl.h"

#include <commctrl.h>

namespace Ui
{

TComboBox::TComboBox(TComponent *owner)
    : TListControl(owner, {CB_RESETCONTENT, CB_ADDSTRING, CB_GETCURSEL, CB_SETCURSEL})
{
    SetBounds(0, 0, 145, 21);
}

void TComboBox::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    p.SysClassName = L"COMBOBOX";
    p.Style |=
        WS_VSCROLL | CBS_AUTOHSCROLL | (style_ == TComboBoxStyle::csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
}

void TComboBox::CreateWnd()
{
    TControl::CreateWnd();
    HWND h = Handle();
    // The items go in before the selection, which can only name an entry already in the list.
    FillWindow();
    SendMessageW(h, CB_SETMINVISIBLE, dropDownCount_, 0);
    // A selection brings its own text, so the kept caption is used only when nothing is selected.
    if (itemIndex_ >= 0)
        SendMessageW(h, CB_SETCURSEL, itemIndex_, 0);
    else if (!caption_.empty())
        SetWindowTextW(h, caption_.c_str());
}

std::wstring TComboBox::Caption() const
{
    auto *self = const_cast<TComboBox *>(this);
    // Without a window, index 1 of the items "a" and "b" gives "b"; index -1, or one past the end,
    // gives the kept caption.
    if (!self->HandleAllocated())
        return itemIndex_ >= 0 && static_cast<size_t>(itemIndex_) < items_.Count() ? items_[itemIndex_] : caption_;
    return WindowText(self->Handle());
}

void TComboBox::CNCommand(WORD code)
{
    if (code == CBN_SELCHANGE)
    {
        // Stored before the events run, so the field already holds the new selection. A selection
        // raises OnSelect and then OnChange; typing raises OnChange alone.
        itemIndex_ = ItemIndex();
        if (OnSelect)
            OnSelect(this);
        if (OnChange)
            OnChange(this);
    }
    else if (code == CBN_EDITCHANGE && OnChange)
        OnChange(this);
}

bool TComboBox::WantsDialogKey(WORD key)
{
    // An open list takes Enter and Esc for itself.
    if (key == VK_RETURN || key == VK_ESCAPE)
        return HandleAllocated() && SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
    return TControl::WantsDialogKey(key);
}

} // namespace Ui
