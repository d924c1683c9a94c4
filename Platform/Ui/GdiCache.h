#pragma once
// The fonts, brushes and pens every paint draws with, made once per description and shared: a
// paint selects them and never frees them. The cache owns them and frees them when the process
// ends.
#include <windows.h>

#include <cstddef>

namespace Ui
{

// The font of this description (the face name up to its terminator counts, the rest of the
// buffer does not).
HFONT CachedFont(const LOGFONTW &description);
HBRUSH CachedBrush(COLORREF color);
HPEN CachedPen(COLORREF color, int width = 1, int style = PS_SOLID);
// How many objects the cache holds.
size_t GdiCacheCount();

} // namespace Ui
