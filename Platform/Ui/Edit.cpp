/*
 * Wraps the system's EDIT control as a single-line box. The hint is kept in members as well as
 * sent to the window, so that CreateWnd can give it to a window made later.
 */
#include "Platform/Ui/Edit.h"

#include <commctrl.h>

namespace Ui
{

TEdit::TEdit(TComponent *owner) : TCustomEdit(owner)
{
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

void TEdit::SetTextHint(const std::wstring &hint, bool showFocused)
{
    textHint_ = hint;
    hintFocused_ = showFocused;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETCUEBANNER, showFocused, reinterpret_cast<LPARAM>(textHint_.c_str()));
}

void TEdit::SelectAll()
{
    // A start of 0 with an end of -1 selects the whole text.
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TEdit::CNCommand(WORD code)
{
    if (code == EN_CHANGE)
    {
        // The stored text is brought up to date before OnChange runs.
        if (HandleAllocated())
            caption_ = Caption();
        if (OnChange)
            OnChange(this);
    }
}

} // namespace Ui
