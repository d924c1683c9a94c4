#pragma once
// PNG images through the Windows Imaging Component (COM must be initialized on the thread).
#include <windows.h>

#include <string_view>

namespace Ui
{

// An icon of the given size made from PNG bytes (scaled when the sizes differ), or null. The
// caller destroys it.
HICON IconFromPng(std::string_view png, int width, int height);

// A 32-bit top-down DIB section with premultiplied alpha made from an icon (for menus), or null.
HBITMAP AlphaBitmapFromIcon(HICON icon, int width, int height);

} // namespace Ui
