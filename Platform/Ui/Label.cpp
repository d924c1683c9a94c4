/*
 * Draws a text label and, with auto-size on, fits its bounds to the text. Changes of caption,
 * font, word wrap or auto-size go through AdjustSize, while alignment and layout only ask for a
 * repaint. AdjustSize and Paint both take their format from DrawFlags, so the text is measured
 * with the same line breaking it is drawn with.
 */
#include "Platform/Ui/Label.h"

#include "Platform/Ui/Canvas.h"

namespace Ui
{

TLabel::TLabel(TComponent *owner) : TControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
}

UINT TLabel::DrawFlags() const
{
    UINT f = DT_NOPREFIX | DT_EXPANDTABS;
    f |= wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE;
    if (alignment_ == TAlignment::taCenter)
        f |= DT_CENTER;
    else if (alignment_ == TAlignment::taRightJustify)
        f |= DT_RIGHT;
    // DrawText honours DT_VCENTER and DT_BOTTOM only for single-line text; for wrapped text Paint
    // works out the vertical place itself.
    if (!wordWrap_)
    {
        if (layout_ == TTextLayout::tlCenter)
            f |= DT_VCENTER;
        else if (layout_ == TTextLayout::tlBottom)
            f |= DT_BOTTOM;
    }
    return f;
}

void TLabel::SetCaption(const std::wstring &caption)
{
    TControl::SetCaption(caption);
    AdjustSize();
    Invalidate();
}

void TLabel::SetAlignment(TAlignment v)
{
    alignment_ = v;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout v)
{
    layout_ = v;
    Invalidate();
}

void TLabel::SetAutoSize(bool v)
{
    autoSize_ = v;
    AdjustSize();
}

void TLabel::SetWordWrap(bool v)
{
    wordWrap_ = v;
    AdjustSize();
    Invalidate();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!autoSize_ || Align() == TAlign::alClient)
        return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font().Handle());
    // With word wrap the present width goes in as the limit and only the measured height is used;
    // otherwise both sizes come from the text.
    RECT r{0, 0, wordWrap_ ? Width() : 0, 0};
    // An empty caption is measured as one blank, so the label keeps the height of a line instead
    // of shrinking to nothing.
    std::wstring text = caption_.empty() ? L" " : caption_;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              (DrawFlags() & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    SetBounds(Left(), Top(), wordWrap_ ? Width() : r.right, r.bottom);
}

void TLabel::Paint(TCanvas &canvas)
{
    RECT r = ClientRect();
    canvas.SetBrushClear(true);
    if (!Enabled())
        canvas.Font().SetColor(clGrayText);
    if (wordWrap_ && layout_ != TTextLayout::tlTop)
    {
        RECT calc = r;
        DrawTextW(canvas.Handle(), caption_.c_str(), static_cast<int>(caption_.size()), &calc,
                  DrawFlags() | DT_CALCRECT);
        int h = calc.bottom - calc.top;
        // Wrapped text 40 high in a client area 100 high starts at (100 - 40) / 2 = 30 when
        // centred and at 100 - 40 = 60 at the bottom.
        if (layout_ == TTextLayout::tlCenter)
            r.top += (r.bottom - r.top - h) / 2;
        else
            r.top = r.bottom - h;
    }
    canvas.TextRect(r, caption_, DrawFlags());
}

} // namespace Ui
