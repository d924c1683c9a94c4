#pragma once
// A font description with its GDI font made on demand.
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

// Pixels per logical inch of the screen.
int ScreenPixelsPerInch();

class TFont
{
  public:
    TFont() = default;
    ~TFont();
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
    // Negative: character height in pixels; positive: cell height.
    int Height() const
    {
        return height_;
    }
    void SetHeight(int height);
    // Points, from the height at the screen's resolution.
    int Size() const;
    void SetSize(int points);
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
        return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_;
    }

    std::function<void()> OnChange;

  private:
    void Changed(bool handleChanged);

    std::wstring name_ = L"Tahoma";
    int height_ = -11;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
    mutable HFONT handle_ = nullptr;
};

} // namespace Ui
