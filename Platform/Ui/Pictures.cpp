/*
 * Turns PNG bytes and icons into premultiplied 32-bit pixels and paints such pixels in a single
 * colour. Lookups by name first try a map keyed by name and size, and on a miss read the resource,
 * convert it and keep the result. One mutex guards the maps, the module, the test reader and the
 * counter; changing the module or the reader empties both maps. The conversions themselves touch
 * none of that state, so they run with or without the lock.
 */
#include "Platform/Ui/Pictures.h"

#include <wincodec.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Ui/Wic.h"

namespace Ui
{

namespace
{

// Named pictures and icons live on the main thread; the lock keeps a stray worker's call sound.
std::mutex cacheLock;
HMODULE pictureModule = nullptr;
std::function<std::string_view(const std::wstring &)> testReader;
// A null entry is kept too: it records that the lookup failed, so the resources are not searched
// again until the map is cleared.
std::map<std::pair<std::wstring, int>, PictureRef> namedCache;
std::map<std::pair<std::wstring, int>, PictureRef> iconCache;
size_t decodeCount = 0;

// Callers hold cacheLock. The mutex is not recursive, so code under the lock must use this and not
// PictureModule.
HMODULE ModuleNow()
{
    return pictureModule ? pictureModule : GetModuleHandleW(nullptr);
}

std::string_view ReadResource(const std::wstring &resource)
{
    if (testReader)
        return testReader(resource);
    return RcDataBytes(ModuleNow(), resource.c_str());
}

// COM for the decoder on a thread that has not started it (the program's set-up runs before COM).
class TComForDecoding
{
  public:
    TComForDecoding() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
    }
    ~TComForDecoding()
    {
        // S_FALSE (already started on this thread) also counts as success and needs its own
        // CoUninitialize. RPC_E_CHANGED_MODE is a failure that took no reference, so nothing is
        // given back.
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    TComForDecoding(const TComForDecoding &) = delete;
    TComForDecoding &operator=(const TComForDecoding &) = delete;

  private:
    HRESULT hr_;
};

} // namespace

HMODULE PictureModule()
{
    std::lock_guard<std::mutex> lock(cacheLock);
    return ModuleNow();
}

void SetPictureModule(HMODULE module)
{
    std::lock_guard<std::mutex> lock(cacheLock);
    // Pictures already handed out stay valid, since their holders share ownership.
    pictureModule = module;
    namedCache.clear();
    iconCache.clear();
}

const std::vector<int> &NamedPictureSizes()
{
    static const std::vector<int> sizes{16, 20, 24, 32};
    return sizes;
}

std::wstring NamedPictureResource(const std::wstring &name, int size)
{
    return size == 16 ? name : name + L"_" + std::to_wstring(size);
}

int NearestPictureSize(const std::vector<int> &available, int size)
{
    // Zero means none found yet. With 16 and 32 available, 20 gives 32; 40 finds nothing larger
    // and also gives 32.
    int larger = 0, smaller = 0;
    for (int s : available)
    {
        if (s == size)
            return s;
        if (s > size && (!larger || s < larger))
            larger = s;
        if (s < size && s > smaller)
            smaller = s;
    }
    return larger ? larger : smaller;
}

PictureRef PictureFromPng(std::string_view png, int width, int height)
{
    if (png.empty() || width <= 0 || height <= 0)
        return nullptr;
    // Must outlive the DecodePng call, so COM stays started on both return paths.
    TComForDecoding com;
    auto picture = std::make_shared<TPicture>();
    picture->Width = width;
    picture->Height = height;
    picture->Pixels.resize(static_cast<size_t>(width) * height);
    if (!DecodePng(png, width, height, true, picture->Pixels.data()))
        return nullptr;
    return picture;
}

PictureRef PictureFromIcon(HICON icon, int size)
{
    if (!icon || size <= 0)
        return nullptr;
    // Drawn twice, on black and on white: where the two differ the icon lets the ground through,
    // which gives its alpha whether it carries one or only a mask.
    void *black = nullptr, *white = nullptr;
    HBITMAP onBlack = CreateDib32(size, size, &black), onWhite = CreateDib32(size, size, &white);
    PictureRef result;
    if (onBlack && onWhite)
    {
        const size_t n = static_cast<size_t>(size) * size;
        // Only the white ground is filled here; the black one relies on CreateDib32 handing out
        // zeroed pixels.
        std::fill_n(static_cast<uint32_t *>(white), n, 0x00FFFFFFu);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, onBlack);
        DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
        SelectObject(dc, onWhite);
        DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
        SelectObject(dc, old);
        DeleteDC(dc);
        // GDI may batch drawing calls, so they are flushed before the pixels are read directly.
        GdiFlush();
        auto picture = std::make_shared<TPicture>();
        picture->Width = picture->Height = size;
        picture->Pixels.resize(n);
        const auto *b = static_cast<const uint32_t *>(black);
        const auto *w = static_cast<const uint32_t *>(white);
        for (size_t i = 0; i < n; ++i)
        {
            // On black the drawn colour is already premultiplied; white minus it is 255 - alpha.
            const int through = ((w[i] >> 8) & 0xFF) - ((b[i] >> 8) & 0xFF);
            // Green alone is enough, as a white ground adds the same amount to each channel. Green
            // 200 at alpha 128 gives 100 on black and 227 on white: through is 127, alpha 128. A
            // pixel that inverts the ground gives -255, which the clamp turns into alpha 255.
            const uint32_t alpha = static_cast<uint32_t>(255 - std::clamp(through, 0, 255));
            picture->Pixels[i] = (b[i] & 0x00FFFFFFu) | (alpha << 24);
        }
        result = std::move(picture);
    }
    if (onBlack)
        DeleteObject(onBlack);
    if (onWhite)
        DeleteObject(onWhite);
    return result;
}

PictureRef NamedPicture(const std::wstring &name, int size)
{
    if (name.empty() || size <= 0)
        return nullptr;
    // Held through the decoding as well, so two threads asking for the same key do not decode it
    // twice.
    std::lock_guard<std::mutex> lock(cacheLock);
    auto key = std::make_pair(name, size);
    if (auto it = namedCache.find(key); it != namedCache.end())
        return it->second;
    std::vector<int> available;
    for (int s : NamedPictureSizes())
        if (!ReadResource(NamedPictureResource(name, s)).empty())
            available.push_back(s);
    PictureRef picture;
    if (int from = NearestPictureSize(available, size))
    {
        picture = PictureFromPng(ReadResource(NamedPictureResource(name, from)), size, size);
        // Counts attempts: bytes that fail to decode are included.
        ++decodeCount;
    }
    namedCache[key] = picture;
    return picture;
}

bool HasNamedPicture(const std::wstring &name)
{
    if (name.empty())
        return false;
    std::lock_guard<std::mutex> lock(cacheLock);
    for (int s : NamedPictureSizes())
        if (!ReadResource(NamedPictureResource(name, s)).empty())
            return true;
    return false;
}

bool HasIconResource(const std::wstring &name)
{
    if (name.empty())
        return false;
    std::lock_guard<std::mutex> lock(cacheLock);
    return FindResourceW(ModuleNow(), name.c_str(), RT_GROUP_ICON) != nullptr;
}

PictureRef IconResourcePicture(const std::wstring &name, int size)
{
    if (name.empty() || size <= 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(cacheLock);
    auto key = std::make_pair(name, size);
    if (auto it = iconCache.find(key); it != iconCache.end())
        return it->second;
    PictureRef picture;
    if (auto icon = static_cast<HICON>(LoadImageW(ModuleNow(), name.c_str(), IMAGE_ICON, size, size, 0)))
    {
        picture = PictureFromIcon(icon, size);
        // Loaded without LR_SHARED, so the icon is ours to destroy; the picture has its own copy
        // of the pixels.
        DestroyIcon(icon);
        ++decodeCount;
    }
    iconCache[key] = picture;
    return picture;
}

bool DrawGlyph(HDC dc, int x, int y, const TPicture *picture, COLORREF color)
{
    if (!dc || !picture || picture->Pixels.empty())
        return false;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDib32(picture->Width, picture->Height, &bits);
    if (!bitmap)
        return false;
    auto *out = static_cast<uint32_t *>(bits);
    for (size_t i = 0; i < picture->Pixels.size(); ++i)
    {
        // Only the alpha of the picture is used, its own colours are dropped. AlphaBlend wants
        // premultiplied channels: red 255 at alpha 128 is stored as 128. COLORREF keeps red in the
        // low byte, the bitmap keeps blue there, hence the shifts.
        const uint32_t a = picture->Pixels[i] >> 24;
        out[i] = (a << 24) | ((GetRValue(color) * a / 255) << 16) | ((GetGValue(color) * a / 255) << 8) |
                 (GetBValue(color) * a / 255);
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL drawn =
        AlphaBlend(dc, x, y, picture->Width, picture->Height, mem, 0, 0, picture->Width, picture->Height, blend);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
    return drawn != FALSE;
}

size_t PictureDecodeCount()
{
    std::lock_guard<std::mutex> lock(cacheLock);
    return decodeCount;
}

namespace PicturesTesting
{
// The reader is called with cacheLock held, so it must not call the functions here that take the
// lock. An empty view means no such resource; other bytes must stay valid until they are decoded.
void SetReader(std::function<std::string_view(const std::wstring &resource)> reader)
{
    std::lock_guard<std::mutex> lock(cacheLock);
    testReader = std::move(reader);
    namedCache.clear();
    iconCache.clear();
}
} // namespace PicturesTesting

} // namespace Ui
