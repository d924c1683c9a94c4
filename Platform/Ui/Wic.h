#pragma once
// PNG images through the Windows Imaging Component (COM must be initialized on the thread).
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

struct IClassFactory;
struct IWICBitmapSource;
struct IWICImagingFactory;

namespace Ui
{

// While one lives on a thread, that thread's PNG decoding reuses one imaging factory and the PNG
// decoder's class object: otherwise every picture looks both up in the registry again and finds its
// decoder by asking each registered one. Made and ended on one thread, inside its COM
// initialization; scopes nest.
class TWicScope
{
  public:
    TWicScope();
    ~TWicScope();
    TWicScope(const TWicScope &) = delete;
    TWicScope &operator=(const TWicScope &) = delete;

    IWICImagingFactory *Factory() const
    {
        return factory_;
    }
    IClassFactory *PngDecoders() const
    {
        return pngDecoders_;
    }

  private:
    IWICImagingFactory *factory_ = nullptr;
    IClassFactory *pngDecoders_ = nullptr;
    TWicScope *outer_ = nullptr;
};

// A 32-bit top-down DIB section of the given size; bits receives its pixels. Null on failure.
HBITMAP CreateDib32(int width, int height, void **bits);

// The bytes of an RCDATA resource (a PNG), mapped with the module; empty when it has none of that name.
std::string_view RcDataBytes(HMODULE module, const wchar_t *name);

// Decodes PNG bytes into 32-bit BGRA top-down pixels of the given size (scaled when the sizes differ),
// with premultiplied or straight alpha; pixels holds width * height * 4 bytes. False on failure.
bool DecodePng(std::string_view png, int width, int height, bool premultiplied, void *pixels);

// The pixels of a decoded picture at the given size, through the factory's scaler when its own size
// differs; pixels holds width * height * 4 bytes. False, with nothing written, when the picture
// cannot tell its size or a step fails.
bool CopyPixelsAtSize(IWICImagingFactory *factory, IWICBitmapSource *picture, int width, int height, void *pixels);

// An icon drawn by the alpha of a filled 32-bit DIB section (straight alpha), which it takes over and
// frees; null on failure. The caller destroys the icon.
HICON IconFromDib32(HBITMAP color, int width, int height);

// An icon of the given size made from PNG bytes (scaled when the sizes differ), or null. The
// caller destroys it.
HICON IconFromPng(std::string_view png, int width, int height);

// A 32-bit top-down DIB section with premultiplied alpha made from an icon (for menus), or null.
HBITMAP AlphaBitmapFromIcon(HICON icon, int width, int height);

// Writes 32-bit BGRA top-down pixels (width * height * 4 bytes) to fileName as PNG. False on failure.
bool WritePngFile(const std::wstring &fileName, int width, int height, const std::vector<BYTE> &pixels);

// The PNG bytes of 32-bit BGRA top-down pixels (straight alpha). False on failure.
bool EncodePngBgra32(int width, int height, const std::vector<BYTE> &pixels, std::string &png);

// The PNG bytes of 24-bit BGR top-down pixels, stride bytes a row. False on failure.
bool EncodePngBgr24(int width, int height, size_t stride, const std::vector<BYTE> &pixels, std::string &png);

namespace WicTesting
{
// The imaging factories made for decoding on this thread so far.
int DecodeFactoriesMade();
} // namespace WicTesting

} // namespace Ui
