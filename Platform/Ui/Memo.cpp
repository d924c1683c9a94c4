/*
 * Wraps the multi-line system edit control. Scroll bars, word wrap and wanted returns become
 * window styles in CreateParams, so their setters recreate the window when the value really
 * changes. Lines and SetLines are views of the caption, which holds the whole text.
 */
#include "Platform/Ui/Memo.h"

namespace Ui
{

TMemo::TMemo(TComponent *owner) : TCustomEdit(owner)
{
    SetBounds(0, 0, 185, 89);
}

void TMemo::CreateParams(TCreateParams &p)
{
    TControl::CreateParams(p);
    p.SysClassName = L"EDIT";
    p.Style |= ES_MULTILINE | ES_AUTOVSCROLL | (wantReturns_ ? ES_WANTRETURN : 0) | (readOnly_ ? ES_READONLY : 0);
    // A multi-line edit wraps only without ES_AUTOHSCROLL, so a horizontal scroll bar turns
    // wrapping off: with wordWrap_ true and ssBoth, long lines still run on to the right.
    if (!wordWrap_ || scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth)
        p.Style |= ES_AUTOHSCROLL;
    if (scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth)
        p.Style |= WS_VSCROLL;
    if (scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth)
        p.Style |= WS_HSCROLL;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TMemo::CreateWnd()
{
    TControl::CreateWnd();
    // Logs run to hundreds of kilobytes; lift the default limit.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
    if (!caption_.empty())
        SetWindowTextW(Handle(), caption_.c_str());
}

void TMemo::SetScrollBars(TScrollStyle v)
{
    if (v == scrollBars_)
        return;
    scrollBars_ = v;
    RecreateWnd();
}

void TMemo::SetWordWrap(bool v)
{
    if (v == wordWrap_)
        return;
    wordWrap_ = v;
    RecreateWnd();
}

void TMemo::SetWantReturns(bool v)
{
    if (v == wantReturns_)
        return;
    wantReturns_ = v;
    RecreateWnd();
}

Rtl::StringList TMemo::Lines() const
{
    Rtl::StringList l;
    l.SetText(Caption());
    return l;
}

void TMemo::SetLines(const Rtl::StringList &lines)
{
    SetCaption(lines.Text());
}

int TMemo::LineCount()
{
    // Without a window the lines of the stored text are counted; the edit control counts lines as
    // displayed, so a long line wrapped into three counts as three.
    if (!HandleAllocated())
        return static_cast<int>(Lines().Count());
    return static_cast<int>(SendMessageW(Handle(), EM_GETLINECOUNT, 0, 0));
}

void TMemo::ScrollLines(int lines)
{
    // The third argument is the horizontal scroll in characters, kept at 0.
    SendMessageW(Handle(), EM_LINESCROLL, 0, lines);
}

int TMemo::TopLine()
{
    return static_cast<int>(SendMessageW(Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
}

void TMemo::CNCommand(WORD code)
{
    if (code == EN_CHANGE && OnChange)
        OnChange(this);
}

bool TMemo::WantsDialogKey(WORD key)
{
    // A read-only memo gives up Enter even when wantReturns_ is set, since it could not insert a
    // line break.
    if (key == VK_RETURN)
        return wantReturns_ && !readOnly_;
    // Escape is never claimed, whatever the base class would answer.
    if (key == VK_ESCAPE)
        return false;
    // The arrows stay in the text; Tab moves on (the edit does not ask for it).
    return TControl::WantsDialogKey(key);
}

} // namespace Ui
