#include "Platform/Ui/Wic.h"

#include <wincodec.h>

#include <vector>

namespace Ui
{

namespace
{

template <class T> struct ComRelease
{
    T *p = nullptr;
    ~ComRelease()
    {
        if (p)
            p->Release();
    }
    T **operator&()
    {
        return &p;
    }
    T *operator->() const
    {
        return p;
    }
};

HBITMAP CreateDib32(int width, int height, void **bits)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}

} // namespace

HICON IconFromPng(std::string_view png, int width, int height)
{
    if (png.empty() || width <= 0 || height <= 0)
        return nullptr;
    ComRelease<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(&factory))))
        return nullptr;
    ComRelease<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE *>(const_cast<char *>(png.data())),
                                            static_cast<DWORD>(png.size()))))
        return nullptr;
    ComRelease<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnLoad, &decoder)))
        return nullptr;
    ComRelease<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame)))
        return nullptr;
    ComRelease<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    IWICBitmapSource *source = converter.p;
    ComRelease<IWICBitmapScaler> scaler;
    UINT w = 0, h = 0;
    converter->GetSize(&w, &h);
    if (static_cast<int>(w) != width || static_cast<int>(h) != height)
    {
        if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
            FAILED(scaler->Initialize(converter.p, width, height, WICBitmapInterpolationModeFant)))
            return nullptr;
        source = scaler.p;
    }
    void *bits = nullptr;
    HBITMAP color = CreateDib32(width, height, &bits);
    if (!color)
        return nullptr;
    if (FAILED(source->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE *>(bits))))
    {
        DeleteObject(color);
        return nullptr;
    }
    std::vector<BYTE> maskBits(static_cast<size_t>((width + 15) / 16 * 2 * height), 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

HBITMAP AlphaBitmapFromIcon(HICON icon, int width, int height)
{
    if (!icon)
        return nullptr;
    void *bits = nullptr;
    HBITMAP bmp = CreateDib32(width, height, &bits);
    if (!bmp)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

} // namespace Ui
