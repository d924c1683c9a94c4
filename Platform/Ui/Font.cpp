/*
 * Keeps a font as twentieths of a point plus a resolution, and works out pixel heights and the GDI
 * font from them on demand. A change of look drops the handle, and the next call of Handle fetches
 * a fitting one from the cache; a change of colour keeps it.
 */
#include "Platform/Ui/Font.h"

#include "Platform/Ui/GdiCache.h"

namespace Ui
{

int ScreenPixelsPerInch()
{
    static int ppi = [] {
        HDC dc = GetDC(nullptr);
        int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc)
            ReleaseDC(nullptr, dc);
        return v > 0 ? v : 96;
    }();
    return ppi;
}

void TFont::Assign(const TFont &other)
{
    if (this == &other)
        return;
    bool handleChanged =
        name_ != other.name_ || Height() != other.Height() || style_ != other.style_ || ppi_ != other.ppi_;
    name_ = other.name_;
    twips_ = other.twips_;
    style_ = other.style_;
    color_ = other.color_;
    ppi_ = other.ppi_;
    Changed(handleChanged);
}

void TFont::SetName(const std::wstring &name)
{
    if (name == name_)
        return;
    name_ = name;
    Changed(true);
}

int TFont::Height() const
{
    // An inch has 1440 twentieths of a point: 165 at 96 DPI give -11, and at 144 DPI 16.5, rounded
    // to -17.
    return -MulDiv(twips_, ppi_, 1440);
}

void TFont::SetHeight(int height)
{
    int twips = -MulDiv(height, 1440, ppi_);
    if (twips == twips_)
        return;
    twips_ = twips;
    Changed(true);
}

int TFont::Size() const
{
    return MulDiv(twips_, 1, 20);
}

void TFont::SetSize(int points)
{
    if (points * 20 == twips_)
        return;
    twips_ = points * 20;
    Changed(true);
}

void TFont::SetPixelsPerInch(int ppi)
{
    if (ppi <= 0 || ppi == ppi_)
        return;
    int oldHeight = Height();
    ppi_ = ppi;
    // Nearby resolutions can round to the same height, and then the present handle still fits.
    if (Height() != oldHeight)
        Changed(true);
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == style_)
        return;
    style_ = style;
    Changed(true);
}

void TFont::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    Changed(false);
}

void TFont::Changed(bool handleChanged)
{
    // The cache owns the font, so the handle is only forgotten here and not deleted.
    if (handleChanged)
        handle_ = nullptr;
    if (OnChange)
        OnChange();
}

HFONT TFont::Handle() const
{
    if (!handle_)
    {
        LOGFONTW lf{};
        lf.lfHeight = Height();
        lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style_ & fsItalic) ? TRUE : FALSE;
        lf.lfUnderline = (style_ & fsUnderline) ? TRUE : FALSE;
        lf.lfStrikeOut = (style_ & fsStrikeOut) ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = DEFAULT_QUALITY;
        // Cuts a longer name to 31 characters and ends it with a null.
        lstrcpynW(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
        handle_ = CachedFont(lf);
    }
    return handle_;
}

} // namespace Ui
