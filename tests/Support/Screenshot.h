#pragma once
// Pictures of our own windows for a look by eye: a window rendered into a 32-bpp image and
// written as PNG.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport
{

// The folder "screenshots" beside the folder of the test exe (made when missing), with a
// trailing backslash.
std::wstring ScreenshotFolder();
// The window with its children as it is on screen after a redraw: 32-bpp pixels as WritePngFile
// takes them, with the alpha byte set. Empty on failure.
struct WindowPixels
{
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Bgra;
};
WindowPixels CaptureWindow(HWND wnd);
// What the screen shows of the window now, without a redraw (so that a test sees what its partial
// paints left): the client area, or with whole the frame too.
WindowPixels ScreenPixels(HWND wnd, bool whole);
// Writes the window with its children to fileName as PNG. False on failure.
bool SaveWindowPng(HWND wnd, const std::wstring &fileName);
// SaveWindowPng into ScreenshotFolder() under name (".png" added).
bool SaveScreenshot(HWND wnd, const std::wstring &name);
// The window with an open popup menu over it, as one picture in ScreenshotFolder() under name: each
// top-level window is drawn from its own surface, so the two are put together here.
bool SaveScreenshotWithMenu(HWND wnd, HWND menu, const std::wstring &name);

} // namespace TestSupport
