#include "Platform/Ui/Edit.h"

#include <commctrl.h>

namespace Ui
{

TEdit::TEdit(TComponent *owner) : TControl(owner)
{
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

void TEdit::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    p.SysClassName = L"EDIT";
    p.Style |= ES_AUTOHSCROLL | (readOnly_ ? ES_READONLY : 0);
    if (border_)
        p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::CreateWnd()
{
    TControl::CreateWnd();
    if (!textHint_.empty())
        SendMessageW(Handle(), EM_SETCUEBANNER, hintFocused_, reinterpret_cast<LPARAM>(textHint_.c_str()));
}

std::wstring TEdit::Caption() const
{
    if (!const_cast<TEdit *>(this)->HandleAllocated())
        return caption_;
    HWND h = const_cast<TEdit *>(this)->Handle();
    int n = GetWindowTextLengthW(h);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

void TEdit::SetTextHint(const std::wstring &hint, bool showFocused)
{
    textHint_ = hint;
    hintFocused_ = showFocused;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETCUEBANNER, showFocused, reinterpret_cast<LPARAM>(textHint_.c_str()));
}

void TEdit::SetReadOnly(bool v)
{
    readOnly_ = v;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETREADONLY, v, 0);
}

void TEdit::SelectAll()
{
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TEdit::CNCommand(WORD code)
{
    if (code == EN_CHANGE)
    {
        if (HandleAllocated())
            caption_ = Caption();
        if (OnChange)
            OnChange(this);
    }
}

} // namespace Ui
