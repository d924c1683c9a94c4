/*
 * Draws on a caller's device context, keeping colors and font as plain values. The setters leave
 * the context alone; each drawing call applies what it needs just before it draws. The constructor
 * saves the context's state and the destructor restores it, so the context must outlive the
 * canvas.
 */
#include "Platform/Ui/Canvas.h"

#include "Platform/Ui/GdiCache.h"

namespace Ui
{

TCanvas::TCanvas(HDC dc) : dc_(dc), saved_(SaveDC(dc))
{
}

TCanvas::~TCanvas()
{
    RestoreDC(dc_, saved_);
}

void TCanvas::ApplyFont()
{
    SelectObject(dc_, font_.Handle());
    SetTextColor(dc_, ColorToRGB(font_.Color()));
    // A clear brush draws the glyphs alone; otherwise their background is filled with the brush
    // color.
    if (brushClear_)
        SetBkMode(dc_, TRANSPARENT);
    else
    {
        SetBkMode(dc_, OPAQUE);
        SetBkColor(dc_, ColorToRGB(brushColor_));
    }
}

void TCanvas::ApplyPen()
{
    SelectObject(dc_, CachedPen(ColorToRGB(penColor_)));
}

void TCanvas::FillRect(const RECT &r)
{
    if (brushClear_)
        return;
    ::FillRect(dc_, &r, CachedBrush(ColorToRGB(brushColor_)));
}

void TCanvas::FrameRect(const RECT &r)
{
    ::FrameRect(dc_, &r, CachedBrush(ColorToRGB(penColor_)));
}

void TCanvas::Rectangle(const RECT &r)
{
    // Filled first, so the frame stays on top; with a clear brush only the frame is drawn.
    FillRect(r);
    FrameRect(r);
}

void TCanvas::MoveTo(int x, int y)
{
    MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    ApplyPen();
    ::LineTo(dc_, x, y);
}

void TCanvas::TextOut(int x, int y, std::wstring_view text)
{
    ApplyFont();
    ::TextOutW(dc_, x, y, text.data(), static_cast<int>(text.size()));
}

void TCanvas::TextRect(RECT r, std::wstring_view text, UINT format)
{
    ApplyFont();
    DrawTextW(dc_, text.data(), static_cast<int>(text.size()), &r, format);
}

SIZE TCanvas::TextExtent(std::wstring_view text)
{
    // The extent depends on the selected font, so it is applied for measuring too.
    ApplyFont();
    SIZE s{};
    GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &s);
    return s;
}

void TCanvas::DrawIcon(int x, int y, HICON icon, int size)
{
    DrawIconEx(dc_, x, y, icon, size, size, 0, nullptr, DI_NORMAL);
}

} // namespace Ui
