#include "Platform/Ui/ComboBoxEx.h"

#include <commctrl.h>

#include "Platform/Ui/ImageList.h"

namespace Ui
{

TComboBoxEx::TComboBoxEx(TComponent *owner) : TControl(owner)
{
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 145, 22);
}

void TComboBoxEx::CreateParams(TCreateParams &p)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_USEREX_CLASSES};
    InitCommonControlsEx(&icc);
    TControl::CreateParams(p);
    p.SysClassName = WC_COMBOBOXEXW;
    p.Style |= WS_VSCROLL | CBS_DROPDOWNLIST;
}

void TComboBoxEx::CreateWnd()
{
    TControl::CreateWnd();
    HWND h = Handle();
    if (images_)
        SendMessageW(h, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
    for (const Item &item : items_)
        InsertIntoWindow(item);
    if (HWND combo = reinterpret_cast<HWND>(SendMessageW(h, CBEM_GETCOMBOCONTROL, 0, 0)))
        SendMessageW(combo, CB_SETMINVISIBLE, dropDownCount_, 0);
    SendMessageW(h, CB_SETCURSEL, itemIndex_, 0);
}

void TComboBoxEx::SaveWindowState()
{
    TControl::SaveWindowState();
    itemIndex_ = ItemIndex();
}

void TComboBoxEx::ChangeScale(int m, int d)
{
    TControl::ChangeScale(m, d);
    // The owner's image list took the new size with the owner (before its children): the control
    // measures its rows again when given the list anew. It then sizes its window itself, which reports
    // the window's unscaled place back; the scaled bounds are put back for the layout to apply.
    if (images_ && HandleAllocated())
    {
        const int left = Left(), top = Top(), width = Width(), height = Height();
        SendMessageW(Handle(), CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
        SetBounds(left, top, width, height);
    }
}

void TComboBoxEx::SetImages(TImageList *images)
{
    images_ = images;
    if (HandleAllocated())
        SendMessageW(Handle(), CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

void TComboBoxEx::InsertIntoWindow(const Item &item)
{
    COMBOBOXEXITEMW row{};
    row.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    row.iItem = -1;
    // The system's control keeps no text for an empty caption, and copies that missing text when a
    // pick ends: an image-only item gets a blank.
    static const wchar_t blank[] = L" ";
    row.pszText = item.Caption.empty() ? const_cast<wchar_t *>(blank) : const_cast<wchar_t *>(item.Caption.c_str());
    row.iImage = item.ImageIndex;
    row.iSelectedImage = item.ImageIndex;
    SendMessageW(Handle(), CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
}

void TComboBoxEx::AddItem(const std::wstring &caption, int imageIndex)
{
    items_.push_back({caption, imageIndex});
    if (HandleAllocated())
        InsertIntoWindow(items_.back());
}

int TComboBoxEx::ItemIndex() const
{
    auto *self = const_cast<TComboBoxEx *>(this);
    if (self->HandleAllocated())
        return static_cast<int>(SendMessageW(self->Handle(), CB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TComboBoxEx::SetItemIndex(int index)
{
    itemIndex_ = index >= 0 && index < Count() ? index : -1;
    if (HandleAllocated())
        SendMessageW(Handle(), CB_SETCURSEL, itemIndex_, 0);
}

void TComboBoxEx::CNCommand(WORD code)
{
    if (code != CBN_SELCHANGE)
        return;
    itemIndex_ = ItemIndex();
    if (OnSelect)
        OnSelect(this);
}

bool TComboBoxEx::WantsDialogKey(WORD key)
{
    // An open list takes Enter and Esc for itself.
    if (key == VK_RETURN || key == VK_ESCAPE)
        return HandleAllocated() && SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
    return TControl::WantsDialogKey(key);
}

} // namespace Ui
