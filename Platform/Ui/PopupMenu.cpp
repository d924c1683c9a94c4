#include "Platform/Ui/PopupMenu.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/Dpi.h"
#include "Platform/Ui/Hints.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/MouseTracking.h"

namespace Ui
{

namespace
{

int showing = 0;

std::unique_ptr<TPopupList> &PopupListSlot()
{
    // Never freed: its window may still get messages while the process ends.
    static auto *slot = new std::unique_ptr<TPopupList>();
    return *slot;
}

// The menus of ours that exist, each with the item whose sub-items it shows. The menu keeps a
// serial of its own (its menu data) that is checked on every look-up: a handle value the system
// gave again to somebody else's menu is never taken for ours.
struct TMenuEntry
{
    UINT Command;
    ULONG_PTR Serial;
    ComponentRef<TPopupMenu> Popup;
};

std::unordered_map<HMENU, TMenuEntry> &MenuEntries()
{
    static std::unordered_map<HMENU, TMenuEntry> entries;
    return entries;
}

ULONG_PTR MenuSerial(HMENU menu)
{
    MENUINFO mi{};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIM_MENUDATA;
    return GetMenuInfo(menu, &mi) ? mi.dwMenuData : 0;
}

void MarkMenu(HMENU menu, TMenuItem *item, TPopupMenu *popup)
{
    static ULONG_PTR serial = 0x5E7A0000;
    MENUINFO mi{};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIM_MENUDATA;
    mi.dwMenuData = ++serial;
    SetMenuInfo(menu, &mi);
    MenuEntries()[menu] = TMenuEntry{item->Command(), serial, popup};
}

// Forgets a menu and its submenus before they are destroyed.
void ForgetMenu(HMENU menu)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (HMENU sub = GetSubMenu(menu, i))
            ForgetMenu(sub);
    MenuEntries().erase(menu);
}

// Forgets the menus that whoever asked for them has destroyed.
void ForgetDestroyedMenus()
{
    auto &entries = MenuEntries();
    for (auto it = entries.begin(); it != entries.end();)
        if (!IsMenu(it->first) || MenuSerial(it->first) != it->second.Serial)
            it = entries.erase(it);
        else
            ++it;
}

struct TFoundMenu
{
    TMenuItem *Item = nullptr;
    ComponentRef<TPopupMenu> Popup;
};

// The item whose sub-items a menu of ours shows; no item for any other menu.
TFoundMenu FindMenu(HMENU menu)
{
    auto &entries = MenuEntries();
    auto it = entries.find(menu);
    if (!menu || it == entries.end())
        return {};
    if (MenuSerial(menu) != it->second.Serial)
    {
        entries.erase(it);
        return {};
    }
    TMenuItem *item = TMenuItem::FromCommand(it->second.Command);
    if (!item || item->Destroying() || !it->second.Popup)
        return {};
    return {item, it->second.Popup};
}

// The sub-item of parent with the command id (a separator has none).
TMenuItem *ChildByCommand(TMenuItem *parent, UINT command)
{
    TMenuItem *item = command ? TMenuItem::FromCommand(command) : nullptr;
    return item && item->Parent() == parent && !item->Destroying() ? item : nullptr;
}

// The sub-item of parent at a position of the menu that shows parent's sub-items.
TMenuItem *ChildAt(HMENU menu, TMenuItem *parent, UINT pos)
{
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIIM_ID;
    if (!GetMenuItemInfoW(menu, pos, TRUE, &mi))
        return nullptr;
    return ChildByCommand(parent, mi.wID);
}

// The resolution a menu's images are drawn for: that of the control it pops up for, else of the
// control that owns it, else the screen's.
int ImageDpi(const TPopupMenu &popup)
{
    if (auto *control = dynamic_cast<TControl *>(popup.PopupComponent()))
        return control->Dpi();
    for (TComponent *c = popup.Owner(); c; c = c->Owner())
        if (auto *control = dynamic_cast<TControl *>(c))
            return control->Dpi();
    return WindowDpi(nullptr);
}

void BuildInto(HMENU menu, TMenuItem *parent, TPopupMenu *popup)
{
    MarkMenu(menu, parent, popup);
    // Every text item of a menu with pictures takes the picture's room, pictured or not: the system
    // may place the shortcuts' column by the items' own widths while it shifts every caption past the
    // widest picture, and a long caption without one would run into its shortcut.
    bool pictured = false;
    if (TImageList *images = popup->Images())
        for (size_t i = 0; i < parent->Count() && !pictured; ++i)
        {
            TMenuItem *item = parent->Items(i);
            pictured = item->Visible() && !item->IsLine() && !item->OwnerDraw() && images->Picture(item->ImageIndex());
        }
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
        std::wstring text;
        if (item->PlainText())
        {
            for (wchar_t ch : item->Caption())
                text += ch == L'&' ? std::wstring(L"&&") : std::wstring(1, ch);
        }
        else
            text = item->Caption();
        if (item->ShortCut())
            text += L"\t" + ShortCutToText(item->ShortCut());
        mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
        mi.fType = item->RadioItem() ? MFT_RADIOCHECK : 0;
        // An owner-drawn item has no text in the menu: its owner draws it and matches its
        // mnemonic (WM_MENUCHAR).
        if (item->OwnerDraw())
            mi.fType |= MFT_OWNERDRAW;
        else
            mi.fMask |= MIIM_STRING;
        mi.fState = (item->Enabled() ? 0 : MFS_DISABLED) | (item->Checked() ? MFS_CHECKED : 0) |
                    (item->Default() ? MFS_DEFAULT : 0);
        mi.wID = item->Command();
        // The owner-draw messages carry the id of a submenu's item only here.
        mi.dwItemData = item->Command();
        mi.dwTypeData = text.data();
        if (item->Count() > 0)
        {
            mi.fMask |= MIIM_SUBMENU;
            mi.hSubMenu = CreatePopupMenu();
            BuildInto(mi.hSubMenu, item, popup);
        }
        // The picture is drawn by us (WM_DRAWITEM): a menu does not blend an alpha bitmap everywhere,
        // and a glyph's clear ground would show black.
        if (pictured && !item->OwnerDraw())
        {
            mi.fMask |= MIIM_BITMAP;
            mi.hbmpItem = HBMMENU_CALLBACK;
        }
        InsertMenuItemW(menu, pos++, TRUE, &mi);
    }
}

// Builds a menu's content again from its item's sub-items.
void RebuildMenu(HMENU menu, TMenuItem *parent, TPopupMenu *popup)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (HMENU sub = GetSubMenu(menu, i))
            ForgetMenu(sub);
    while (GetMenuItemCount(menu) > 0)
        if (!DeleteMenu(menu, 0, MF_BYPOSITION))
            break;
    BuildInto(menu, parent, popup);
}

wchar_t Mnemonic(const std::wstring &caption)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == L'&')
        {
            if (caption[i + 1] != L'&')
                return caption[i + 1];
            ++i;
        }
    return 0;
}

wchar_t UpperChar(wchar_t c)
{
    CharUpperBuffW(&c, 1);
    return c;
}

TFont MenuFont()
{
    TFont font;
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
    {
        font.SetName(ncm.lfMenuFont.lfFaceName);
        font.SetHeight(ncm.lfMenuFont.lfHeight);
        TFontStyles style = 0;
        if (ncm.lfMenuFont.lfWeight >= FW_BOLD)
            style |= fsBold;
        if (ncm.lfMenuFont.lfItalic)
            style |= fsItalic;
        font.SetStyle(style);
    }
    font.SetColor(SysColor(COLOR_MENUTEXT));
    return font;
}

// Room for the check mark at the left of an owner-drawn item's text.
int TextIndent()
{
    return GetSystemMetrics(SM_CXMENUCHECK) + 4;
}

bool InitMenuPopup(Rtl::WindowMessage &msg)
{
    HMENU menu = reinterpret_cast<HMENU>(msg.WParam);
    TFoundMenu found = FindMenu(menu);
    if (!found.Item)
        return false;
    msg.Result = 0;
    // The root's popup menu ran OnPopup and updated the actions before it showed.
    if (!found.Item->Parent())
        return true;
    TMenuItem *item = found.Item;
    auto alive = item->AliveToken();
    item->InitiateActions();
    if (*alive)
        item->Click();
    if (*alive && found.Popup && IsMenu(menu))
        RebuildMenu(menu, item, found.Popup.Get());
    return true;
}

bool UninitMenuPopup(Rtl::WindowMessage &msg)
{
    TFoundMenu found = FindMenu(reinterpret_cast<HMENU>(msg.WParam));
    if (!found.Item)
        return false;
    msg.Result = 0;
    if (found.Item->Parent())
        FireEvent(found.Item->OnSubMenuClose, found.Item);
    return true;
}

bool MenuSelect(Rtl::WindowMessage &msg)
{
    UINT flags = HIWORD(msg.WParam);
    HMENU menu = reinterpret_cast<HMENU>(msg.LParam);
    if (flags == 0xFFFF && !menu)
    {
        // The menu closed: its hint goes; whoever else watches the message still sees it.
        Application().SetHint(L"");
        return false;
    }
    TFoundMenu found = FindMenu(menu);
    if (!found.Item)
        return false;
    UINT idOrPos = LOWORD(msg.WParam);
    TMenuItem *item = (flags & MF_POPUP) ? ChildAt(menu, found.Item, idOrPos) : ChildByCommand(found.Item, idOrPos);
    Application().SetHint(item ? GetLongHint(item->Hint()) : std::wstring());
    msg.Result = 0;
    return true;
}

// Mnemonics of owner-drawn items are ours to match: the system does not read their text.
bool MenuChar(Rtl::WindowMessage &msg)
{
    HMENU menu = reinterpret_cast<HMENU>(msg.LParam);
    TFoundMenu found = FindMenu(menu);
    if (!found.Item)
        return false;
    wchar_t key = UpperChar(static_cast<wchar_t>(LOWORD(msg.WParam)));
    int count = GetMenuItemCount(menu);
    int current = -1;
    std::vector<int> matches;
    for (int i = 0; i < count; ++i)
    {
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE)
            current = i;
        TMenuItem *item = ChildAt(menu, found.Item, static_cast<UINT>(i));
        if (item && item->Enabled() && key && UpperChar(Mnemonic(item->Caption())) == key)
            matches.push_back(i);
    }
    if (matches.empty())
        msg.Result = MAKELRESULT(0, MNC_IGNORE);
    else if (matches.size() == 1)
        msg.Result = MAKELRESULT(matches[0], MNC_EXECUTE);
    else
    {
        // Several items share the letter: each press selects the next of them.
        auto next = std::upper_bound(matches.begin(), matches.end(), current);
        msg.Result = MAKELRESULT(next != matches.end() ? *next : matches[0], MNC_SELECT);
    }
    return true;
}

bool MenuRButtonUp(Rtl::WindowMessage &msg)
{
    HMENU menu = reinterpret_cast<HMENU>(msg.LParam);
    TFoundMenu found = FindMenu(menu);
    if (!found.Item)
        return false;
    msg.Result = 0;
    TMenuItem *item = ChildAt(menu, found.Item, static_cast<UINT>(msg.WParam));
    if (item)
        FireEvent(item->OnRightClick, item);
    return true;
}

// Our item of a measure or draw message, with the popup menu it shows in: its id and its data are
// both the command, and its parent's sub-items are in a menu of ours that exists.
TFoundMenu OwnerDrawItem(UINT type, UINT id, ULONG_PTR data)
{
    if (type != ODT_MENU || data != id)
        return {};
    TMenuItem *item = TMenuItem::FromCommand(id);
    if (!item || item->Destroying() || !item->Parent())
        return {};
    for (auto &[menu, entry] : MenuEntries())
        if (entry.Command == item->Parent()->Command() && MenuSerial(menu) == entry.Serial && entry.Popup)
            return {item, entry.Popup};
    return {};
}

// The picture of an item that is not owner-drawn (its bitmap is HBMMENU_CALLBACK), at the menu's
// resolution; null when it has none.
TImageList *ItemPictures(const TFoundMenu &found)
{
    if (!found.Item || found.Item->OwnerDraw() || !found.Popup)
        return nullptr;
    TImageList *images = found.Popup->Images();
    if (!images || !images->Picture(found.Item->ImageIndex()))
        return nullptr;
    images = images->ForDpi(ImageDpi(*found.Popup.Get()));
    return images->Picture(found.Item->ImageIndex()) ? images : nullptr;
}

bool MeasureItem(Rtl::WindowMessage &msg)
{
    auto *ms = reinterpret_cast<MEASUREITEMSTRUCT *>(msg.LParam);
    if (msg.WParam != 0 || !ms)
        return false;
    TFoundMenu found = OwnerDrawItem(ms->CtlType, ms->itemID, ms->itemData);
    TMenuItem *item = found.Item;
    if (!item)
        return false;
    if (!item->OwnerDraw())
    {
        // The picture's room, also for an item without one beside others that have it.
        TImageList *images = found.Popup ? found.Popup->Images() : nullptr;
        if (images)
            images = images->ForDpi(ImageDpi(*found.Popup.Get()));
        ms->itemWidth = images ? static_cast<UINT>(images->Width()) : 0;
        ms->itemHeight = images ? static_cast<UINT>(images->Height()) : 0;
        msg.Result = TRUE;
        return true;
    }
    // The screen's DC goes back even when the item's handler raises.
    std::unique_ptr<std::remove_pointer_t<HDC>, void (*)(HDC)> dc(GetDC(nullptr), [](HDC h) { ReleaseDC(nullptr, h); });
    {
        TCanvas canvas(dc.get());
        canvas.SetFont(MenuFont());
        std::wstring text = item->Caption();
        if (item->ShortCut())
            text += L"    " + ShortCutToText(item->ShortCut());
        SIZE size = canvas.TextExtent(text);
        int width = TextIndent() + size.cx + 8;
        int height = std::max<int>(size.cy + 6, GetSystemMetrics(SM_CYMENUCHECK) + 4);
        if (item->OnMeasureItem)
            item->OnMeasureItem(item, canvas, width, height);
        ms->itemWidth = static_cast<UINT>(std::max(width, 0));
        ms->itemHeight = static_cast<UINT>(std::max(height, 0));
    }
    msg.Result = TRUE;
    return true;
}

bool DrawItem(Rtl::WindowMessage &msg)
{
    auto *ds = reinterpret_cast<DRAWITEMSTRUCT *>(msg.LParam);
    if (msg.WParam != 0 || !ds)
        return false;
    TFoundMenu found = OwnerDrawItem(ds->CtlType, ds->itemID, ds->itemData);
    TMenuItem *item = found.Item;
    if (!item)
        return false;
    if (!item->OwnerDraw())
    {
        // The item's picture, centred in the room the menu gave it, over the ground the menu drew.
        if (TImageList *images = ItemPictures(found))
        {
            const RECT &r = ds->rcItem;
            images->Draw(ds->hDC, r.left + (r.right - r.left - images->Width()) / 2,
                         r.top + (r.bottom - r.top - images->Height()) / 2, item->ImageIndex(), item->Enabled(),
                         SysColor(COLOR_MENUTEXT));
        }
        msg.Result = TRUE;
        return true;
    }
    bool selected = (ds->itemState & ODS_SELECTED) != 0;
    TCanvas canvas(ds->hDC);
    TFont font = MenuFont();
    font.SetColor(!item->Enabled() ? clGrayText : selected ? clHighlightText : SysColor(COLOR_MENUTEXT));
    canvas.SetFont(font);
    canvas.SetBrushColor(selected ? clHighlight : SysColor(COLOR_MENU));
    if (item->OnDrawItem)
        item->OnDrawItem(item, canvas, ds->rcItem, selected);
    else
    {
        canvas.FillRect(ds->rcItem);
        canvas.SetBrushClear(true);
        RECT r = ds->rcItem;
        r.left += TextIndent();
        r.right -= 8;
        canvas.TextRect(r, item->Caption(), DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (item->ShortCut())
            canvas.TextRect(r, ShortCutToText(item->ShortCut()), DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    msg.Result = TRUE;
    return true;
}

} // namespace

// --- popup list

TPopupList::TPopupList() : window_([this](Rtl::WindowMessage &msg) { WndProc(msg); })
{
}

TPopupList::~TPopupList() = default;

void TPopupList::WndProc(Rtl::WindowMessage &msg)
{
    // The owner of our menus hears their loops begin.
    PaceMouseTracking(Window(), msg.Msg, msg.WParam, msg.LParam);
    if (!DispatchMenuMessage(msg))
        msg.Result = DefaultResult(msg);
}

bool TPopupList::DispatchMenuMessage(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_INITMENUPOPUP:
        return InitMenuPopup(msg);
    case WM_UNINITMENUPOPUP:
        return UninitMenuPopup(msg);
    case WM_MENUSELECT:
        return MenuSelect(msg);
    case WM_MENUCHAR:
        return MenuChar(msg);
    case WM_MENURBUTTONUP:
        return MenuRButtonUp(msg);
    case WM_MEASUREITEM:
        return MeasureItem(msg);
    case WM_DRAWITEM:
        return DrawItem(msg);
    }
    return false;
}

TPopupList &PopupList()
{
    auto &slot = PopupListSlot();
    if (!slot)
        slot = std::make_unique<TPopupList>();
    return *slot;
}

void SetPopupList(std::unique_ptr<TPopupList> list)
{
    PopupListSlot() = std::move(list);
}

// --- popup menu

namespace
{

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

TPopupMenu::TPopupMenu(TComponent *owner) : TComponent(owner)
{
}

TPopupMenu::~TPopupMenu()
{
    BeginDestroy();
}

TMenuItem *TPopupMenu::Items() const
{
    // The root item is made on first use too: a menu never opened costs no item.
    if (!items_)
        items_ = new TMenuItem(const_cast<TPopupMenu *>(this));
    // Taken out before it runs: the builder reads the items too.
    if (std::function<void()> build = std::exchange(builder_, nullptr))
        build();
    return items_;
}

bool TPopupMenu::IsPopupShowing()
{
    return showing > 0;
}

HMENU TPopupMenu::BuildMenu()
{
    ForgetDestroyedMenus();
    HMENU menu = CreatePopupMenu();
    BuildInto(menu, Items(), this);
    return menu;
}

void TPopupMenu::Popup(int x, int y)
{
    auto alive = AliveToken();
    Items();
    FireEvent(OnPopup, this);
    if (!*alive)
        return;
    items_->InitiateActions();
    if (!*alive)
        return;
    HMENU menu = BuildMenu();
    HWND owner = PopupList().Window();
    HWND previous = GetForegroundWindow();
    SetForegroundWindow(owner);
    ++showing;
    UINT cmd = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, x, y, owner, nullptr));
    --showing;
    // The hidden owner held the foreground only for the menu: the window the user worked in gets it
    // back, unless the user went to another window meanwhile.
    if (previous && previous != owner && IsWindow(previous) && GetForegroundWindow() == owner)
        SetForegroundWindow(previous);
    ForgetMenu(menu);
    DestroyMenu(menu);
    PostMessageW(owner, WM_NULL, 0, 0);
    if (!*alive)
        return;
    FireEvent(OnClose, this);
    if (cmd && *alive)
        if (TMenuItem *item = items_->FindByCommand(cmd))
            item->Click();
}

bool TPopupMenu::IsShortCut(WORD key, TShiftState shift)
{
    TShortCut sc = ShortCut(key, shift);
    if (!sc)
        return false;
    TMenuItem *item = FindShortCut(Items(), sc);
    if (!item || (item->Action() && TActionList::IsShortCutClaimed(*item->Action())))
        return false;
    if (TAction *a = item->Action())
        a->Update();
    if (!item->Enabled() || !item->Visible())
        return false;
    item->Click();
    return true;
}

} // namespace Ui
