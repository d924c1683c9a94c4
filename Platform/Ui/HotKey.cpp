/*
 * Wraps the system's hot-key control and translates between its packed value and the program's
 * shortcut codes. Without a window the combination lives in hotKey_; once there is one the control
 * itself is asked, and the field carries the value from one window to the next through
 * SaveWindowState and CreateWnd. The user's edits arrive as EN_CHANGE in CNCommand. WndProc takes
 * over the painting while the control holds no key and a replacement text is set.
 */
#include "Platform/Ui/HotKey.h"

#include <commctrl.h>

namespace Ui
{

TShortCut HotKeyValueToShortCut(WORD value)
{
    const BYTE key = LOBYTE(value);
    const BYTE flags = HIBYTE(value);
    // Modifiers without a key count as no shortcut. With a key, 0x0341 (key 0x41, HOTKEYF_SHIFT 1
    // and HOTKEYF_CONTROL 2) becomes 0x41 | scShift | scCtrl.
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
    // The hot-key class has to be registered before a window of it can be created.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    // The base fills the structure first, so that the class name and edge set below are the ones
    // that stand.
    TControl::CreateParams(p);
    p.SysClassName = HOTKEY_CLASSW;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

void THotKey::CreateWnd()
{
    TControl::CreateWnd();
    // A new window starts with no combination, so the kept one is put into it.
    SetHotKey(hotKey_);
}

void THotKey::SaveWindowState()
{
    TControl::SaveWindowState();
    // Read while the window still exists: afterwards HotKey() could only return the old field.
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
    // Kept even without a window; CreateWnd applies it later.
    hotKey_ = shortCut;
    if (!HandleAllocated())
        return;
    // An EN_CHANGE sent during this message is ignored by CNCommand, so OnChange stays reserved
    // for the user's edits.
    setting_ = true;
    SendMessageW(Handle(), HKM_SETHOTKEY, ShortCutToHotKeyValue(shortCut), 0);
    setting_ = false;
}

void THotKey::SetNoneText(std::wstring text)
{
    noneText_ = std::move(text);
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, TRUE);
}

bool THotKey::ShowsNoneText()
{
    if (noneText_.empty() || !HandleAllocated())
        return false;
    // The low byte is the key; modifiers alone still count as empty.
    if (LOBYTE(SendMessageW(Handle(), HKM_GETHOTKEY, 0, 0)))
        return false;
    // A modifier held down in the control is a combination being pressed: the control shows it.
    if (GetFocus() == Handle())
        for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
            if (GetKeyState(key) < 0)
                return false;
    return true;
}

// Drawn where and as the control draws its own text, so that only the words differ.
void THotKey::PaintNoneText(HDC dc)
{
    RECT client{};
    GetClientRect(Handle(), &client);
    const bool enabled = IsWindowEnabled(Handle());
    HBRUSH brush = nullptr;
    // An enabled control takes its background from the parent, as an edit does; a null answer, or
    // a disabled control, falls back to a system colour.
    if (enabled)
        brush = reinterpret_cast<HBRUSH>(SendMessageW(
            GetParent(Handle()), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Handle())));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const int x = GetSystemMetrics(SM_CXBORDER);
    const int y = GetSystemMetrics(SM_CYBORDER);
    const int length = static_cast<int>(noneText_.size());
    TextOutW(dc, x, y, noneText_.c_str(), length);
    SIZE extent{};
    GetTextExtentPoint32W(dc, noneText_.c_str(), length, &extent);
    SelectObject(dc, oldFont);
    // The caret belongs to the focused window, so it is moved behind the text only then.
    if (GetFocus() == Handle())
        SetCaretPos(x + extent.cx, y);
}

void THotKey::WndProc(Rtl::WindowMessage &msg)
{
    if ((msg.Msg == WM_PAINT || msg.Msg == WM_PRINTCLIENT) && ShowsNoneText())
    {
        // WM_PRINTCLIENT brings its device context in WParam. A plain WM_PAINT brings none and
        // needs BeginPaint, which also validates the window; otherwise the system would keep
        // sending WM_PAINT.
        if (msg.WParam)
            PaintNoneText(reinterpret_cast<HDC>(msg.WParam));
        else
        {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(Handle(), &ps);
            PaintNoneText(dc);
            EndPaint(Handle(), &ps);
        }
        msg.Result = 0;
        return;
    }
    // Handlers run by the base may destroy this control, so the token is taken before the call and
    // checked before a member is touched again.
    auto alive = AliveToken();
    TControl::WndProc(msg);
    if (!*alive)
        return;
    switch (msg.Msg)
    {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case HKM_SETHOTKEY:
        // The control may have drawn its own text already, or set the caret after it.
        if (HandleAllocated() && ShowsNoneText())
            InvalidateRect(Handle(), nullptr, TRUE);
        break;
    default:
        break;
    }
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
