#include "Platform/Ui/Wic.h"

#include "Platform/Runtime/ComPtr.h"

#include <wincodec.h>

#include <vector>

namespace Ui
{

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

HICON IconFromPng(std::string_view png, int width, int height)
{
    if (png.empty() || width <= 0 || height <= 0)
        return nullptr;
    Rtl::ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.PutVoid())))
        return nullptr;
    Rtl::ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Put())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE *>(const_cast<char *>(png.data())),
                                            static_cast<DWORD>(png.size()))))
        return nullptr;
    Rtl::ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.Put())))
        return nullptr;
    Rtl::ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Put())))
        return nullptr;
    Rtl::ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Put())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    IWICBitmapSource *source = converter.Get();
    Rtl::ComPtr<IWICBitmapScaler> scaler;
    UINT w = 0, h = 0;
    converter->GetSize(&w, &h);
    if (static_cast<int>(w) != width || static_cast<int>(h) != height)
    {
        if (FAILED(factory->CreateBitmapScaler(scaler.Put())) ||
            FAILED(scaler->Initialize(converter.Get(), width, height, WICBitmapInterpolationModeFant)))
            return nullptr;
        source = scaler.Get();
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

bool WritePngFile(const std::wstring &fileName, int width, int height, const std::vector<BYTE> &pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height * 4)
        return false;
    Rtl::ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.PutVoid())))
        return false;
    Rtl::ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Put())) ||
        FAILED(stream->InitializeFromFilename(fileName.c_str(), GENERIC_WRITE)))
        return false;
    Rtl::ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put())) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
        return false;
    Rtl::ComPtr<IWICBitmapFrameEncode> frame;
    if (FAILED(encoder->CreateNewFrame(frame.Put(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height)))
        return false;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->SetPixelFormat(&format)))
        return false;
    if (FAILED(
            frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size()), const_cast<BYTE *>(pixels.data()))))
        return false;
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace Ui
