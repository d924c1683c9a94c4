/*
 * Decodes and encodes PNG through WIC and moves the pixels to and from GDI bitmaps and icons.
 * Decoding runs from DecodePng through a memory stream, decoder, first frame and format converter
 * to CopyPixelsAtSize, which scales if needed and writes the caller's buffer. A TWicScope on the
 * thread supplies a shared factory and PNG class object to that path; without one, each decode
 * makes its own factory. Encoding to a file or to memory meets in EncodePng and does not use the
 * scope. The icon functions build on 32-bit top-down DIB sections from CreateDib32.
 */
#include "Platform/Ui/Wic.h"

#include "Platform/Runtime/ComPtr.h"

#include <wincodec.h>

#include <string>
#include <vector>

namespace Ui
{

namespace
{

// The innermost living scope of this thread; the outer ones are reached through outer_. Being per
// thread, it never hands one thread's COM pointers to another.
thread_local TWicScope *currentScope = nullptr;
// Counts the factories DecodeFactory had to make itself. Those of a TWicScope or of ImagingFactory
// are not included, so decoding within a working scope leaves the number unchanged.
thread_local int decodeFactoriesMade = 0;

Rtl::ComPtr<IWICImagingFactory> DecodeFactory()
{
    if (currentScope && currentScope->Factory())
    {
        // This reference is for the returned pointer to release; the scope keeps its own until it
        // ends.
        currentScope->Factory()->AddRef();
        return Rtl::ComPtr<IWICImagingFactory>(currentScope->Factory());
    }
    Rtl::ComPtr<IWICImagingFactory> factory;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   factory.PutVoid())))
        ++decodeFactoriesMade;
    return factory;
}

// The PNG decoder straight from its class object where the scope holds it; else (or when it refuses
// the bytes) the one the factory finds for them.
bool CreatePngDecoder(IWICImagingFactory *factory, IWICStream *stream, IWICBitmapDecoder **decoder)
{
    // On success the caller receives the decoder with its reference through Detach. A failure here
    // is not final, since the factory gets its turn below.
    if (currentScope && currentScope->PngDecoders())
    {
        Rtl::ComPtr<IWICBitmapDecoder> png;
        if (SUCCEEDED(currentScope->PngDecoders()->CreateInstance(nullptr, IID_IWICBitmapDecoder, png.PutVoid())) &&
            SUCCEEDED(png->Initialize(stream, WICDecodeMetadataCacheOnLoad)))
        {
            *decoder = png.Detach();
            return true;
        }
        // The refused decoder may have read part of the stream, so it is rewound before the
        // factory examines the same bytes. If that fails there is nothing sound to decode from.
        LARGE_INTEGER start{};
        if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
            return false;
    }
    return SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, decoder));
}

} // namespace

// The two objects are fetched independently, and a failed one is left null. The decoding helpers
// then do without it: a missing factory is made for each picture, and a missing class object means
// asking the factory for a decoder. The helpers look at the innermost scope alone and do not fall
// back to an outer one.
TWicScope::TWicScope() : outer_(currentScope)
{
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(&factory_))))
        factory_ = nullptr;
    if (FAILED(CoGetClassObject(CLSID_WICPngDecoder, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void **>(&pngDecoders_))))
        pngDecoders_ = nullptr;
    currentScope = this;
}

TWicScope::~TWicScope()
{
    // Restores the scope that was current before this one, so scopes must end in the reverse order
    // of their making. If A encloses B, ending B makes A current again and ending A restores null.
    currentScope = outer_;
    if (pngDecoders_)
        pngDecoders_->Release();
    if (factory_)
        factory_->Release();
}

int WicTesting::DecodeFactoriesMade()
{
    return decodeFactoriesMade;
}

std::string_view RcDataBytes(HMODULE module, const wchar_t *name)
{
    HRSRC res = FindResourceW(module, name, MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!res)
        return {};
    HGLOBAL data = LoadResource(module, res);
    if (!data)
        return {};
    // Nothing is copied or needs freeing: the view points into the loaded module and is valid
    // until that is unloaded. The bytes carry no terminator, so the length has to come from
    // SizeofResource.
    return {static_cast<const char *>(LockResource(data)), SizeofResource(module, res)};
}

HBITMAP CreateDib32(int width, int height, void **bits)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the first row in memory the top one, the order WIC delivers. Rows of
    // 32-bit pixels need no padding, so the stride is exactly width * 4, as CopyPixelsAtSize
    // assumes.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}

bool DecodePng(std::string_view png, int width, int height, bool premultiplied, void *pixels)
{
    if (png.empty() || width <= 0 || height <= 0 || !pixels)
        return false;
    Rtl::ComPtr<IWICImagingFactory> factory = DecodeFactory();
    if (!factory)
        return false;
    Rtl::ComPtr<IWICStream> stream;
    // The stream reads the caller's bytes in place, without a copy. They need to last just for
    // this call, as the stream and everything built on it are released on return.
    if (FAILED(factory->CreateStream(stream.Put())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE *>(const_cast<char *>(png.data())),
                                            static_cast<DWORD>(png.size()))))
        return false;
    Rtl::ComPtr<IWICBitmapDecoder> decoder;
    Rtl::ComPtr<IWICBitmapFrameDecode> frame;
    Rtl::ComPtr<IWICFormatConverter> converter;
    // PBGRA has its colours already multiplied by alpha, BGRA has them straight. The converter
    // yields this format whatever the PNG holds, palette or greyscale included.
    const GUID &format = premultiplied ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA;
    // Each step needs the object made by the one before, and the chain stops at the first failure.
    // The converter hardly does more than remember its source here: the pixels are pulled through
    // it by CopyPixels later.
    if (!CreatePngDecoder(factory.Get(), stream.Get(), decoder.Put()) || FAILED(decoder->GetFrame(0, frame.Put())) ||
        FAILED(factory->CreateFormatConverter(converter.Put())) ||
        FAILED(converter->Initialize(frame.Get(), format, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    return CopyPixelsAtSize(factory.Get(), converter.Get(), width, height, pixels);
}

bool CopyPixelsAtSize(IWICImagingFactory *factory, IWICBitmapSource *picture, int width, int height, void *pixels)
{
    if (!factory || !picture || width <= 0 || height <= 0 || !pixels)
        return false;
    // Without its own size the picture can be neither copied as it is nor scaled from a known size.
    UINT w = 0, h = 0;
    if (FAILED(picture->GetSize(&w, &h)))
        return false;
    IWICBitmapSource *source = picture;
    Rtl::ComPtr<IWICBitmapScaler> scaler;
    // A picture of the right size skips the scaler and is copied unchanged. A 32 x 32 picture
    // wanted at 16 x 16 goes through it, and CopyPixels below then gets a stride of 64 and a
    // buffer size of 1024 bytes.
    if (static_cast<int>(w) != width || static_cast<int>(h) != height)
    {
        if (FAILED(factory->CreateBitmapScaler(scaler.Put())) ||
            FAILED(scaler->Initialize(picture, width, height, WICBitmapInterpolationModeFant)))
            return false;
        // source is a plain pointer, so scaler is declared outside this block to keep the object
        // alive until CopyPixels has run.
        source = scaler.Get();
    }
    return SUCCEEDED(source->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE *>(pixels)));
}

// Takes over color in every case: it is deleted even when no icon comes of it, so the caller must
// not use or free it afterwards.
HICON IconFromDib32(HBITMAP color, int width, int height)
{
    if (!color)
        return nullptr;
    // The colour's alpha draws the icon; the mask only has to exist.
    std::vector<BYTE> maskBits(static_cast<size_t>((width + 15) / 16 * 2 * height), 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so neither is needed once it returns.
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

HICON IconFromPng(std::string_view png, int width, int height)
{
    if (png.empty() || width <= 0 || height <= 0)
        return nullptr;
    void *bits = nullptr;
    HBITMAP color = CreateDib32(width, height, &bits);
    // The alpha is asked for straight, as IconFromDib32 expects. On a failed decode the bitmap is
    // freed here because it has not been handed over yet; a null bitmap passes on and yields a
    // null icon.
    if (color && !DecodePng(png, width, height, false, bits))
    {
        DeleteObject(color);
        return nullptr;
    }
    return IconFromDib32(color, width, height);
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
    // The bitmap must be out of the device context before that is deleted, so the caller gets one
    // that can be selected elsewhere and deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

namespace
{

// Encodes top-down pixels of the given format, stride bytes a row, as PNG into stream.
bool EncodePng(IWICImagingFactory *factory, IStream *stream, int width, int height, size_t stride,
               const std::vector<BYTE> &pixels, const WICPixelFormatGUID &pixelFormat)
{
    // WIC takes stride and buffer size as 32-bit values, so larger ones are refused before the
    // casts below. The buffer must also cover all rows: 2 rows with a stride of 12 need at least
    // 24 bytes. The sign of height is tested before its cast to size_t.
    if (width <= 0 || height <= 0 || stride > UINT32_MAX || pixels.size() > UINT32_MAX ||
        pixels.size() < stride * static_cast<size_t>(height))
        return false;
    Rtl::ComPtr<IWICBitmapEncoder> encoder;
    Rtl::ComPtr<IWICBitmapFrameEncode> frame;
    // A copy, because SetPixelFormat writes back the format the encoder will really use. If that
    // differs from the one asked for, the chain below stops, since WritePixels would read the
    // bytes with the wrong layout.
    WICPixelFormatGUID format = pixelFormat;
    // The order is fixed by WIC: encoder and frame are initialized before use, size and format
    // precede the pixels, and the frame is committed before the encoder. The file is complete only
    // after that last Commit.
    return SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put())) &&
           SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(frame.Put(), nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
           format == pixelFormat &&
           SUCCEEDED(frame->WritePixels(height, static_cast<UINT>(stride), static_cast<UINT>(pixels.size()),
                                        const_cast<BYTE *>(pixels.data()))) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

// Makes a new factory on each call and ignores any TWicScope. Failure shows as a null pointer,
// which the callers test.
Rtl::ComPtr<IWICImagingFactory> ImagingFactory()
{
    Rtl::ComPtr<IWICImagingFactory> factory;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, factory.PutVoid());
    return factory;
}

} // namespace

bool WritePngFile(const std::wstring &fileName, int width, int height, const std::vector<BYTE> &pixels)
{
    Rtl::ComPtr<IWICImagingFactory> factory = ImagingFactory();
    Rtl::ComPtr<IWICStream> stream;
    // width is tested before the cast further down, where a negative value would turn into a huge
    // stride; height is left to EncodePng.
    return factory && width > 0 && SUCCEEDED(factory->CreateStream(stream.Put())) &&
           SUCCEEDED(stream->InitializeFromFilename(fileName.c_str(), GENERIC_WRITE)) &&
           EncodePng(factory.Get(), stream.Get(), width, height, static_cast<size_t>(width) * 4, pixels,
                     GUID_WICPixelFormat32bppBGRA);
}

namespace
{

bool EncodePngToMemory(int width, int height, size_t stride, const std::vector<BYTE> &pixels,
                       const WICPixelFormatGUID &format, std::string &png)
{
    Rtl::ComPtr<IWICImagingFactory> factory = ImagingFactory();
    Rtl::ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, which frees it on release. That is why the bytes
    // are copied into png before stream goes out of scope.
    if (!factory || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) ||
        !EncodePng(factory.Get(), stream.Get(), width, height, stride, pixels, format))
        return false;
    STATSTG stat{};
    HGLOBAL memory = nullptr;
    // The length is taken from the stream because the memory block may be larger than what was
    // written. png is not touched unless all steps succeed.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.Get(), &memory)))
        return false;
    const void *data = GlobalLock(memory);
    if (!data)
        return false;
    png.assign(static_cast<const char *>(data), static_cast<size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return true;
}

} // namespace

// The stride comes from the caller because 24-bit rows are often padded: 5 pixels take 15 bytes,
// but 16 in a DIB.
bool EncodePngBgr24(int width, int height, size_t stride, const std::vector<BYTE> &pixels, std::string &png)
{
    return EncodePngToMemory(width, height, stride, pixels, GUID_WICPixelFormat24bppBGR, png);
}

bool EncodePngBgra32(int width, int height, const std::vector<BYTE> &pixels, std::string &png)
{
    return width > 0 &&
           EncodePngToMemory(width, height, static_cast<size_t>(width) * 4, pixels, GUID_WICPixelFormat32bppBGRA, png);
}

} // namespace Ui
