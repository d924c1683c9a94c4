#include "tests/Support/Screenshot.h"

#include <wincodec.h>

#include <vector>

namespace TestSupport
{

namespace
{

template <class T> struct Com
{
    T *p = nullptr;
    ~Com()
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

bool EncodePng(const std::wstring &fileName, int width, int height, std::vector<BYTE> &pixels)
{
    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(&factory))))
        return false;
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(fileName.c_str(), GENERIC_WRITE)))
        return false;
    Com<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)))
        return false;
    Com<IWICBitmapFrameEncode> frame;
    if (FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height)))
        return false;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->SetPixelFormat(&format)))
        return false;
    if (FAILED(frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size()), pixels.data())))
        return false;
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace

std::wstring ScreenshotFolder()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    for (int i = 0; i < 2; ++i)
    {
        size_t slash = dir.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            dir.resize(slash);
    }
    dir += L"\\screenshots\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool SaveWindowPng(HWND wnd, const std::wstring &fileName)
{
    RECT r;
    if (!GetWindowRect(wnd, &r))
        return false;
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return false;
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp)
        return false;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC src = GetWindowDC(wnd);
    BOOL ok = BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY);
    ReleaseDC(wnd, src);
    SelectObject(mem, old);
    DeleteDC(mem);
    std::vector<BYTE> pixels(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + width * height * 4);
    DeleteObject(bmp);
    if (!ok)
        return false;
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 0xFF;
    return EncodePng(fileName, width, height, pixels);
}

bool SaveScreenshot(HWND wnd, const std::wstring &name)
{
    return SaveWindowPng(wnd, ScreenshotFolder() + name + L".png");
}

} // namespace TestSupport
