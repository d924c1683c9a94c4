/*
 * Keeps a button's down state and image and paints its look from them. A click or SetDown changes
 * down_, a changed action overwrites the image index and sometimes down_, and the change then
 * invalidates the button. Paint works out the look later from down_ and the inherited mouse flags.
 * The image list is looked up again at each paint, so a list that comes from the action is not
 * stored here.
 */
#include "Platform/Ui/SpeedButton.h"

#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Canvas.h"

namespace Ui
{

TSpeedButton::TSpeedButton(TComponent *owner) : TControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetFlat(bool v)
{
    flat_ = v;
    Invalidate();
}

TImageList *TSpeedButton::Images() const
{
    if (TImageList *i = images_.Get())
        return i;
    if (TAction *a = Action(); a && a->ActionList())
        return a->ActionList()->Images();
    return nullptr;
}

void TSpeedButton::SetImages(TImageList *images)
{
    images_ = images;
    Invalidate();
}

void TSpeedButton::SetImageIndex(int v)
{
    imageIndex_ = v;
    Invalidate();
}

// Going down raises the group's other buttons under the same parent. The nested SetDown(false)
// calls skip the loop because v is false, so the recursion is one level deep.
void TSpeedButton::SetDown(bool v)
{
    if (v == down_)
        return;
    down_ = v;
    if (v && groupIndex_ > 0 && Parent())
        for (size_t i = 0; i < Parent()->ControlCount(); ++i)
            if (auto *b = dynamic_cast<TSpeedButton *>(Parent()->Controls(i));
                b && b != this && b->groupIndex_ == groupIndex_)
                b->SetDown(false);
    Invalidate();
}

void TSpeedButton::Click()
{
    if (groupIndex_ > 0)
    {
        if (!down_)
            SetDown(true);
        else if (allowAllUp_)
            SetDown(false);
    }
    // Comes after the state change, so what the inherited click runs already sees the new Down().
    // It also runs when a group button simply stays down.
    TControl::Click();
}

void TSpeedButton::ActionChanged(TAction &action)
{
    TControl::ActionChanged(action);
    imageIndex_ = action.ImageIndex();
    if (groupIndex_ > 0 || action.Checked())
        down_ = action.Checked();
    Invalidate();
}

void TSpeedButton::WndProc(Rtl::WindowMessage &msg)
{
    TControl::WndProc(msg);
    switch (msg.Msg)
    {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        Invalidate();
        break;
    }
}

void TSpeedButton::Paint(TCanvas &canvas)
{
    RECT r = ClientRect();
    // A held press looks pressed only while the mouse is inside; down_ looks pressed regardless.
    bool pressed = (mousePressed_ && mouseInside_) || down_;
    bool hot = mouseInside_ && Enabled();
    if (pressed || hot || !flat_)
    {
        canvas.SetBrushColor(pressed ? static_cast<TColor>(0xE5C9A8) : static_cast<TColor>(0xF7E8D9));
        canvas.SetPenColor(pressed ? static_cast<TColor>(0xB38A5C) : static_cast<TColor>(0xE0B98F));
        if (!flat_ && !pressed && !hot)
        {
            canvas.SetBrushColor(Color());
            canvas.SetPenColor(clBtnShadow);
        }
        canvas.Rectangle(r);
    }
    TImageList *images = Images();
    if (images)
        images = images->ForDpi(Dpi());
    std::wstring text = caption_;
    int glyphW = (images && imageIndex_ >= 0) ? images->Width() : 0;
    int glyphH = glyphW ? images->Height() : 0;
    int textW = text.empty() ? 0 : canvas.TextWidth(text);
    int gap = (glyphW && textW) ? 4 : 0;
    // Glyph, gap and text are centred as one block: in a width of 23 a 16 pixel glyph alone starts
    // at (23 - 16) / 2 = 3, or at 4 when pressed.
    int x = (r.right - (glyphW + gap + textW)) / 2 + (pressed ? 1 : 0);
    int yOff = pressed ? 1 : 0;
    if (glyphW)
        images->Draw(canvas.Handle(), x, (r.bottom - glyphH) / 2 + yOff, imageIndex_, Enabled(), clBtnText);
    if (textW)
    {
        canvas.SetBrushClear(true);
        if (!Enabled())
            canvas.Font().SetColor(clGrayText);
        RECT tr{x + glyphW + gap, yOff, r.right, r.bottom + yOff};
        canvas.TextRect(tr, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

} // namespace Ui
