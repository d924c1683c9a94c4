#include "Platform/Ui/HotKey.h"

#include <commctrl.h>

namespace Ui
{

TShortCut HotKeyValueToShortCut(WORD value)
{
    const BYTE key = LOBYTE(value);
    const BYTE flags = HIBYTE(value);
    if (!key)
        return 0;
    TShortCut result = key;
    if (flags & HOTKEYF_SHIFT)
        result |= scShift;
    if (flags & HOTKEYF_CONTROL)
        result |= scCtrl;
    if (flags & HOTKEYF_ALT)
        result |= scAlt;
    return result;
}

WORD ShortCutToHotKeyValue(TShortCut shortCut)
{
    const BYTE key = static_cast<BYTE>(shortCut & 0xFF);
    if (!key)
        return 0;
    BYTE flags = 0;
    if (shortCut & scShift)
        flags |= HOTKEYF_SHIFT;
    if (shortCut & scCtrl)
        flags |= HOTKEYF_CONTROL;
    if (shortCut & scAlt)
        flags |= HOTKEYF_ALT;
    return MAKEWORD(key, flags);
}

THotKey::THotKey(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 121, 19);
    SetTabStop(true);
}

void THotKey::CreateParams(TCreateParams &p)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    TControl::CreateParams(p);
    p.SysClassName = HOTKEY_CLASSW;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

void THotKey::CreateWnd()
{
    TControl::CreateWnd();
    SetHotKey(hotKey_);
}

void THotKey::SaveWindowState()
{
    TControl::SaveWindowState();
    hotKey_ = HotKey();
}

TShortCut THotKey::HotKey() const
{
    auto *self = const_cast<THotKey *>(this);
    if (!self->HandleAllocated())
        return hotKey_;
    return HotKeyValueToShortCut(static_cast<WORD>(SendMessageW(self->Handle(), HKM_GETHOTKEY, 0, 0)));
}

void THotKey::SetHotKey(TShortCut shortCut)
{
    hotKey_ = shortCut;
    if (!HandleAllocated())
        return;
    setting_ = true;
    SendMessageW(Handle(), HKM_SETHOTKEY, ShortCutToHotKeyValue(shortCut), 0);
    setting_ = false;
}

void THotKey::CNCommand(WORD code)
{
    if (code != EN_CHANGE || setting_)
        return;
    hotKey_ = HotKey();
    if (OnChange)
        OnChange(this);
}

} // namespace Ui
