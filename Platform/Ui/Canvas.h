#pragma once
// Drawing on a device context with the class library's brush, pen and font; every GDI object it
// selects is put back when the canvas ends. The objects come from the shared cache.
#include <windows.h>

#include <string>
#include <string_view>

#include "Platform/Ui/Font.h"
#include "Platform/Ui/Types.h"

namespace Ui
{

class TCanvas
{
  public:
    explicit TCanvas(HDC dc);
    ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    HDC Handle() const
    {
        return dc_;
    }
    TFont &Font()
    {
        return font_;
    }
    void SetFont(const TFont &font)
    {
        font_ = font;
    }
    TColor BrushColor() const
    {
        return brushColor_;
    }
    void SetBrushColor(TColor c)
    {
        brushColor_ = c;
    }
    // Text is drawn without a background when the brush is clear.
    void SetBrushClear(bool clear)
    {
        brushClear_ = clear;
    }
    TColor PenColor() const
    {
        return penColor_;
    }
    void SetPenColor(TColor c)
    {
        penColor_ = c;
    }

    void FillRect(const RECT &r);
    void FrameRect(const RECT &r);
    void Rectangle(const RECT &r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void TextOut(int x, int y, std::wstring_view text);
    // DrawText with the given DT_ flags inside r.
    void TextRect(RECT r, std::wstring_view text, UINT format);
    SIZE TextExtent(std::wstring_view text);
    int TextWidth(std::wstring_view text)
    {
        return TextExtent(text).cx;
    }
    int TextHeight(std::wstring_view text)
    {
        return TextExtent(text).cy;
    }
    void DrawIcon(int x, int y, HICON icon, int size);

  private:
    void ApplyFont();
    void ApplyPen();

    HDC dc_;
    int saved_;
    TFont font_;
    TColor brushColor_ = clWhite;
    bool brushClear_ = false;
    TColor penColor_ = clBlack;
};

} // namespace Ui
