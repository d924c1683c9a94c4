/*
 * Pairs an edit box with an up-down control that is its sibling window, not its child. The edit's
 * text holds the value: Value() parses and clamps it on each read, and SetValue writes it back and
 * moves the arrows along. Because the arrows are a separate window, changes of bounds, visibility,
 * enabled state and lifetime are passed on to them by hand.
 */
#include "Platform/Ui/SpinEdit.h"

#include <commctrl.h>

#include <algorithm>

namespace Ui
{

TSpinEdit::TSpinEdit(TComponent *owner, int minValue, int maxValue)
    : TEdit(owner), minValue_(minValue), maxValue_(maxValue)
{
}

int TSpinEdit::Value() const
{
    const std::wstring text = const_cast<TSpinEdit *>(this)->Caption();
    long long value = minValue_;
    // The limit of ten digits keeps stoll within a long long. With a range of 1 to 100, "250"
    // reads as 100 and an empty text as 1.
    if (!text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), iswdigit))
        value = std::stoll(text);
    return static_cast<int>(std::clamp<long long>(value, minValue_, maxValue_));
}

void TSpinEdit::SetValue(int v)
{
    SetCaption(std::to_wstring(std::clamp(v, minValue_, maxValue_)));
    if (arrows_)
        SendMessageW(arrows_, UDM_SETPOS32, 0, Value());
}

void TSpinEdit::SetMinValue(int v)
{
    // Read before the minimum moves, as Value() clamps with it. The new minimum is capped at the
    // maximum because std::clamp needs low <= high.
    const int value = Value();
    minValue_ = std::min(v, maxValue_);
    if (arrows_)
        SendMessageW(arrows_, UDM_SETRANGE32, minValue_, maxValue_);
    SetValue(value);
}

void TSpinEdit::CreateParams(TCreateParams &p)
{
    TEdit::CreateParams(p);
    p.Style |= ES_NUMBER;
}

void TSpinEdit::CreateWnd()
{
    TEdit::CreateWnd();
    arrows_ =
        CreateWindowExW(0, UPDOWN_CLASSW, L"",
                        WS_CHILD | (Visible() ? WS_VISIBLE : 0) | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                        0, 0, 0, GetParent(Handle()), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!arrows_)
        return;
    SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
    // The range goes first, since the up-down control limits a position to the range it has.
    SendMessageW(arrows_, UDM_SETRANGE32, minValue_, maxValue_);
    SendMessageW(arrows_, UDM_SETPOS32, 0, Value());
    PlaceArrows();
    EnableWindow(arrows_, Enabled());
}

void TSpinEdit::DestroyWnd()
{
    if (arrows_)
        DestroyWindow(arrows_);
    arrows_ = nullptr;
    TEdit::DestroyWnd();
}

void TSpinEdit::SetBounds(int left, int top, int width, int height)
{
    TEdit::SetBounds(left, top, width, height);
    PlaceArrows();
}

void TSpinEdit::SetVisible(bool visible)
{
    TEdit::SetVisible(visible);
    if (arrows_)
        ShowWindow(arrows_, visible ? SW_SHOWNA : SW_HIDE);
}

void TSpinEdit::Resize()
{
    TEdit::Resize();
    PlaceArrows();
}

void TSpinEdit::EnabledChanged()
{
    TEdit::EnabledChanged();
    if (arrows_)
        EnableWindow(arrows_, Enabled());
}

void TSpinEdit::PlaceArrows()
{
    if (arrows_)
        SetWindowPos(arrows_, nullptr, Left() + Width(), Top(), ArrowsWidth, Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace Ui
