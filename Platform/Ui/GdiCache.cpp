/*
 * Hands out shared GDI fonts, brushes and pens, creating one object per distinct description and
 * reusing it on later requests. The free functions at the end first test a flag, then ask a single
 * static cache, which searches a map under its mutex and creates the object on a miss. The cache
 * owns every handle it stores, so callers must not delete what they receive.
 */
#include "Platform/Ui/GdiCache.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>

namespace Ui
{

namespace
{

struct GdiObjectDeleter
{
    void operator()(HGDIOBJ object) const
    {
        DeleteObject(object);
    }
};
using GdiObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiObjectDeleter>;

// A font description compared byte for byte, with the unused tail of the face name cleared.
struct FontKey
{
    LOGFONTW Font;
    explicit FontKey(const LOGFONTW &lf)
    {
        std::memset(&Font, 0, sizeof(Font));
        Font = lf;
        size_t n = wcsnlen(lf.lfFaceName, LF_FACESIZE - 1);
        // Clears from the terminator to the end, so leftover characters there cannot make equal
        // fonts differ: for "Arial" n is 5 and 27 characters are zeroed. As n is at most 31, the
        // last character always becomes zero.
        std::memset(Font.lfFaceName + n, 0, (LF_FACESIZE - n) * sizeof(wchar_t));
    }
    bool operator<(const FontKey &o) const
    {
        // The byte order means nothing as a sort; the map only needs it to be consistent. Face
        // names differing only in case get separate entries.
        return std::memcmp(&Font, &o.Font, sizeof(Font)) < 0;
    }
};

class TGdiCache
{
  public:
    ~TGdiCache()
    {
        std::lock_guard lock(mutex_);
        // Set before the maps are destroyed, since members go after this body has run.
        gone_ = true;
    }

    HFONT Font(const LOGFONTW &lf)
    {
        std::lock_guard lock(mutex_);
        FontKey key(lf);
        auto it = fonts_.find(key);
        if (it == fonts_.end())
            it = fonts_.emplace(key, GdiObject(CreateFontIndirectW(&key.Font))).first;
        return static_cast<HFONT>(it->second.get());
    }

    HBRUSH Brush(COLORREF color)
    {
        std::lock_guard lock(mutex_);
        auto it = brushes_.find(color);
        if (it == brushes_.end())
            it = brushes_.emplace(color, GdiObject(CreateSolidBrush(color))).first;
        return static_cast<HBRUSH>(it->second.get());
    }

    HPEN Pen(COLORREF color, int width, int style)
    {
        std::lock_guard lock(mutex_);
        auto key = std::make_tuple(color, width, style);
        auto it = pens_.find(key);
        if (it == pens_.end())
            it = pens_.emplace(key, GdiObject(CreatePen(style, width, color))).first;
        return static_cast<HPEN>(it->second.get());
    }

    size_t Count()
    {
        std::lock_guard lock(mutex_);
        return fonts_.size() + brushes_.size() + pens_.size();
    }

    // True once the cache was freed at exit: late painters get stock objects.
    static bool Gone()
    {
        return gone_;
    }

  private:
    std::mutex mutex_;
    std::map<FontKey, GdiObject> fonts_;
    std::map<COLORREF, GdiObject> brushes_;
    std::map<std::tuple<COLORREF, int, int>, GdiObject> pens_;
    // Static, so it can still be read after the cache object is destroyed.
    static inline bool gone_ = false;
};

TGdiCache &Cache()
{
    static TGdiCache cache;
    return cache;
}

} // namespace

HFONT CachedFont(const LOGFONTW &description)
{
    if (TGdiCache::Gone())
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    return Cache().Font(description);
}

HBRUSH CachedBrush(COLORREF color)
{
    if (TGdiCache::Gone())
        return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    return Cache().Brush(color);
}

HPEN CachedPen(COLORREF color, int width, int style)
{
    if (TGdiCache::Gone())
        return static_cast<HPEN>(GetStockObject(BLACK_PEN));
    return Cache().Pen(color, width, style);
}

size_t GdiCacheCount()
{
    // Reports 0 after destruction, because the maps can no longer be read.
    return TGdiCache::Gone() ? 0 : Cache().Count();
}

} // namespace Ui
