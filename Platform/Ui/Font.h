#pragma once
// A font description held in points, drawn at the pixels per inch of the control that uses it.
// Its GDI font comes from the shared cache, so copies of a font share one object.
#include <windows.h>

#include <functional>
#include <string>

#include "Platform/Ui/Types.h"

namespace Ui
{

enum TFontStyle : unsigned
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};
using TFontStyles = unsigned;

// The resolution design sizes are given for.
constexpr int DesignPixelsPerInch = 96;

// Pixels per logical inch of the screen.
int ScreenPixelsPerInch();

class TFont
{
  public:
    TFont() = default;
    TFont(const TFont &other)
    {
        Assign(other);
    }
    TFont &operator=(const TFont &other)
    {
        Assign(other);
        return *this;
    }
    void Assign(const TFont &other);

    const std::wstring &Name() const
    {
        return name_;
    }
    void SetName(const std::wstring &name);
    // Pixels at PixelsPerInch. Negative: character height; positive: cell height.
    int Height() const;
    void SetHeight(int height);
    // Points (rounded; the font keeps twentieths of a point).
    int Size() const;
    void SetSize(int points);
    // The resolution the font is drawn at: the control's DPI. Changing it keeps the points.
    int PixelsPerInch() const
    {
        return ppi_;
    }
    void SetPixelsPerInch(int ppi);
    TFontStyles Style() const
    {
        return style_;
    }
    void SetStyle(TFontStyles style);
    TColor Color() const
    {
        return color_;
    }
    void SetColor(TColor color);

    HFONT Handle() const;
    bool operator==(const TFont &o) const
    {
        return name_ == o.name_ && twips_ == o.twips_ && style_ == o.style_ && color_ == o.color_ && ppi_ == o.ppi_;
    }

    std::function<void()> OnChange;

  private:
    void Changed(bool handleChanged);

    std::wstring name_ = L"Tahoma";
    // Twentieths of a point, with the sign of the class library's Size: 11 pixels at 96 DPI.
    int twips_ = 165;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
    int ppi_ = DesignPixelsPerInch;
    // The cache's font for this description (not owned).
    mutable HFONT handle_ = nullptr;
};

} // namespace Ui
