#include "Platform/Ui/PopupMenu.h"

#include "Platform/Ui/Application.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/UtilityWindow.h"

namespace Ui
{

namespace
{

int showing = 0;

HWND PopupWindow()
{
    static TUtilityWindow *wnd = new TUtilityWindow(
        [](Rtl::WindowMessage &msg) { msg.Result = DefWindowProcW(PopupWindow(), msg.Msg, msg.WParam, msg.LParam); });
    return wnd->Handle();
}

TMenuItem *FindShortCut(TMenuItem *item, TShortCut sc)
{
    for (size_t i = 0; i < item->Count(); ++i)
    {
        TMenuItem *c = item->Items(i);
        if (c->ShortCut() == sc && !c->IsLine())
            return c;
        if (TMenuItem *f = FindShortCut(c, sc))
            return f;
    }
    return nullptr;
}

} // namespace

TPopupMenu::TPopupMenu(TComponent *owner) : TComponent(owner), items_(new TMenuItem(this))
{
}

TPopupMenu::~TPopupMenu()
{
    BeginDestroy();
}

bool TPopupMenu::IsPopupShowing()
{
    return showing > 0;
}

void TPopupMenu::BuildInto(HMENU menu, TMenuItem *parent)
{
    UINT pos = 0;
    for (size_t i = 0; i < parent->Count(); ++i)
    {
        TMenuItem *item = parent->Items(i);
        if (!item->Visible())
            continue;
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof(mi);
        if (item->IsLine())
        {
            mi.fMask = MIIM_FTYPE;
            mi.fType = MFT_SEPARATOR;
            InsertMenuItemW(menu, pos++, TRUE, &mi);
            continue;
        }
        std::wstring text = item->Caption();
        if (item->ShortCut())
            text += L"\t" + ShortCutToText(item->ShortCut());
        mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        mi.fType = item->RadioItem() ? MFT_RADIOCHECK : 0;
        mi.fState = (item->Enabled() ? 0 : MFS_DISABLED) | (item->Checked() ? MFS_CHECKED : 0) |
                    (item->Default() ? MFS_DEFAULT : 0);
        mi.wID = item->Command();
        mi.dwTypeData = text.data();
        if (item->Count() > 0)
        {
            mi.fMask |= MIIM_SUBMENU;
            mi.hSubMenu = CreatePopupMenu();
            BuildInto(mi.hSubMenu, item);
        }
        if (TImageList *images = Images(); images && item->ImageIndex() >= 0)
            if (HBITMAP bmp = images->MenuBitmap(item->ImageIndex()))
            {
                mi.fMask |= MIIM_BITMAP;
                mi.hbmpItem = bmp;
            }
        InsertMenuItemW(menu, pos++, TRUE, &mi);
    }
}

HMENU TPopupMenu::BuildMenu()
{
    HMENU menu = CreatePopupMenu();
    BuildInto(menu, items_);
    return menu;
}

void TPopupMenu::Popup(int x, int y)
{
    auto alive = AliveToken();
    if (OnPopup)
        OnPopup(this);
    if (!*alive)
        return;
    items_->InitiateActions();
    if (!*alive)
        return;
    HMENU menu = BuildMenu();
    HWND owner = PopupWindow();
    SetForegroundWindow(owner);
    ++showing;
    UINT cmd = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, x, y, owner, nullptr));
    --showing;
    DestroyMenu(menu);
    PostMessageW(owner, WM_NULL, 0, 0);
    if (!*alive)
        return;
    if (OnClose)
        OnClose(this);
    if (cmd && *alive)
        if (TMenuItem *item = items_->FindByCommand(cmd))
            item->Click();
}

bool TPopupMenu::IsShortCut(WORD key, TShiftState shift)
{
    TShortCut sc = ShortCut(key, shift);
    if (!sc)
        return false;
    TMenuItem *item = FindShortCut(items_, sc);
    if (!item)
        return false;
    if (TAction *a = item->Action())
        a->Update();
    if (!item->Enabled() || !item->Visible())
        return false;
    item->Click();
    return true;
}

} // namespace Ui
