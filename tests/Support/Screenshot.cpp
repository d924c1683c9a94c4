/*
 * Copies window pixels with GDI into a 32-bit bitmap and hands them on as bytes or to the PNG
 * writer. CaptureWindow repaints the window first and serves the functions that save files;
 * ScreenPixels copies what is there without a repaint. Both copy the bytes out before the bitmap
 * goes and then set the alpha themselves. An empty Bgra carries a failed capture up to the savers,
 * which then return false.
 */
#include "tests/Support/Screenshot.h"

#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Wic.h"

#include <algorithm>
#include <vector>

namespace TestSupport
{

std::wstring ScreenshotFolder()
{
    std::wstring dir = Rtl::ProgramFilePath();
    // Cuts the file name, then the exe's folder: C:\b\tests\t.exe becomes C:\b\tests and then
    // C:\b.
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

WindowPixels CaptureWindow(HWND wnd)
{
    RECT r;
    if (!GetWindowRect(wnd, &r))
        return {};
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return {};
    // RDW_UPDATENOW has the painting done before the call returns, so the copy below sees the
    // finished window.
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    void *bits = nullptr;
    HBITMAP bmp = Ui::CreateDib32(width, height, &bits);
    if (!bmp)
        return {};
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC src = GetWindowDC(wnd);
    BOOL ok = BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY);
    ReleaseDC(wnd, src);
    // The bitmap is taken out of the DC first, as GDI does not delete a bitmap that is still
    // selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    // The bits belong to bmp, so they are copied before DeleteObject.
    WindowPixels result{
        width, height, std::vector<uint8_t>(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + width * height * 4)};
    DeleteObject(bmp);
    if (!ok)
        return {};
    for (size_t i = 3; i < result.Bgra.size(); i += 4)
        result.Bgra[i] = 0xFF;
    return result;
}

bool SaveWindowPng(HWND wnd, const std::wstring &fileName)
{
    WindowPixels pixels = CaptureWindow(wnd);
    if (pixels.Bgra.empty())
        return false;
    return Ui::WritePngFile(fileName, pixels.Width, pixels.Height, pixels.Bgra);
}

bool SaveScreenshot(HWND wnd, const std::wstring &name)
{
    return SaveWindowPng(wnd, ScreenshotFolder() + name + L".png");
}

WindowPixels ScreenPixels(HWND wnd, bool whole)
{
    RECT r;
    if (whole)
    {
        GetWindowRect(wnd, &r);
        // Moved to the origin so that right and bottom are the size, as GetClientRect gives them:
        // (100, 50, 400, 250) becomes (0, 0, 300, 200).
        OffsetRect(&r, -r.left, -r.top);
    }
    else
        GetClientRect(wnd, &r);
    WindowPixels px{r.right, r.bottom, {}};
    void *bits = nullptr;
    HBITMAP bmp = Ui::CreateDib32(px.Width, px.Height, &bits);
    if (!bmp)
        return {};
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC src = whole ? GetWindowDC(wnd) : GetDC(wnd);
    BitBlt(mem, 0, 0, px.Width, px.Height, src, 0, 0, SRCCOPY);
    ReleaseDC(wnd, src);
    SelectObject(mem, old);
    DeleteDC(mem);
    px.Bgra.assign(static_cast<uint8_t *>(bits), static_cast<uint8_t *>(bits) + px.Width * px.Height * 4);
    DeleteObject(bmp);
    for (size_t i = 3; i < px.Bgra.size(); i += 4)
        px.Bgra[i] = 0xFF;
    return px;
}

bool SaveScreenshotWithMenu(HWND wnd, HWND menu, const std::wstring &name)
{
    RECT w{}, m{};
    GetWindowRect(wnd, &w);
    GetWindowRect(menu, &m);
    RECT all{};
    UnionRect(&all, &w, &m);
    const int width = all.right - all.left, height = all.bottom - all.top;
    // Opaque white, which stays wherever neither window covers the joint rectangle.
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
    auto paste = [&](HWND from, const RECT &r) {
        WindowPixels shot = CaptureWindow(from);
        if (shot.Bgra.empty())
            return false;
        // Rows are shifted by the window's place in the joint rectangle: with the window's left at
        // 100 and the menu's at 80, the window starts at column 20.
        for (int y = 0; y < shot.Height; ++y)
            std::copy_n(&shot.Bgra[static_cast<size_t>(y) * shot.Width * 4], shot.Width * 4,
                        &pixels[(static_cast<size_t>(y + r.top - all.top) * width + (r.left - all.left)) * 4]);
        return true;
    };
    // The menu is pasted second so that it covers the window where they overlap.
    if (!paste(wnd, w) || !paste(menu, m))
        return false;
    return Ui::WritePngFile(ScreenshotFolder() + name + L".png", width, height, pixels);
}

} // namespace TestSupport
