/*
 * Keeps pictures from several kinds of source at the size of one resolution and serves them as
 * blended bitmaps, icons or a native image list. Each entry keeps its source, so Load can decode
 * it anew when SetDpi changes the size; Bitmap caches its tinted or greyed results until Clear or
 * SetDpi. ForDpi makes a further list per resolution, and Add, Clear and SetDeferDecoding are
 * passed on to those. A list around a shared handle has no entries, and its handle is neither
 * changed nor destroyed here.
 */
#include "Platform/Ui/ImageList.h"

#include <algorithm>

#include "Platform/Ui/Control.h"
#include "Platform/Ui/Wic.h"

namespace Ui
{

namespace
{

constexpr int DesignDpi = 96;

// Pixels are 0xAARRGGBB with the colour scaled by alpha, as AlphaBlend wants them: red 200 at
// alpha 128 is stored as 100. COLORREF has red in the low byte, hence the reordering.
uint32_t Premultiplied(COLORREF color, uint32_t alpha)
{
    const uint32_t r = GetRValue(color) * alpha / 255, g = GetGValue(color) * alpha / 255,
                   b = GetBValue(color) * alpha / 255;
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}

// An icon of premultiplied pixels (icons carry straight alpha); null on failure.
HICON IconFromPixels(const std::vector<uint32_t> &pixels, int width, int height)
{
    void *bits = nullptr;
    HBITMAP color = CreateDib32(width, height, &bits);
    if (!color)
        return nullptr;
    auto *out = static_cast<uint32_t *>(bits);
    for (size_t i = 0; i < pixels.size() && i < static_cast<size_t>(width) * height; ++i)
    {
        const uint32_t p = pixels[i], a = p >> 24;
        // A fully transparent pixel has no colour to restore, and dividing by its alpha would
        // fail.
        if (!a)
        {
            out[i] = 0;
            continue;
        }
        // Undoes the scaling by alpha, with integer rounding: 100 at alpha 128 gives 199. The cap
        // keeps a channel larger than its alpha from spilling into the next one.
        auto straight = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 0xFF) * 255 / a); };
        out[i] = (a << 24) | (straight(16) << 16) | (straight(8) << 8) | straight(0);
    }
    return IconFromDib32(color, width, height);
}

} // namespace

TImageList::TImageList(TComponent *owner, int width, int height)
    : TComponent(owner), designWidth_(width), designHeight_(height), width_(width), height_(height)
{
    // Made for a control that already shows at another resolution: its size starts there.
    if (auto *control = dynamic_cast<TControl *>(owner))
        SetDpi(control->Dpi());
}

TImageList::TImageList(TComponent *owner, HIMAGELIST shared)
    : TComponent(owner), list_(shared), shared_(true), designWidth_(0), designHeight_(0), width_(0), height_(0)
{
    if (list_)
        ImageList_GetIconSize(list_, &width_, &height_);
    designWidth_ = width_;
    designHeight_ = height_;
}

TImageList::~TImageList()
{
    BeginDestroy();
    for (TEntry &e : entries_)
        if (e.Icon)
            DestroyIcon(e.Icon);
    ForgetBitmaps();
    if (list_ && !shared_)
        ImageList_Destroy(list_);
}

int TImageList::Count() const
{
    if (shared_)
        return list_ ? ImageList_GetImageCount(list_) : 0;
    return static_cast<int>(entries_.size());
}

HIMAGELIST TImageList::Handle() const
{
    // The native list is made only when first asked for; entries added before that are copied in
    // by FillHandle.
    if (!list_ && !shared_ && width_ > 0 && height_ > 0)
    {
        list_ = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, std::max(4, Count()), 4);
        FillHandle();
    }
    return list_;
}

void TImageList::FillHandle() const
{
    if (!list_ || shared_)
        return;
    // Setting the size empties the list; the handle itself stays the one controls were given.
    ImageList_SetIconSize(list_, width_, height_);
    for (int i = 0; i < Count(); ++i)
    {
        HICON icon = GetIcon(i);
        if (!icon)
            icon = IconFromPixels(std::vector<uint32_t>(static_cast<size_t>(width_) * height_, 0), width_, height_);
        ImageList_AddIcon(list_, icon);
        // The image list has made its own copy.
        if (icon)
            DestroyIcon(icon);
    }
}

void TImageList::Load(const TEntry &entry) const
{
    // Set even if decoding fails, so that a bad source is not tried again at every paint; SetDpi
    // clears it.
    entry.Decoded = true;
    switch (entry.Source)
    {
    case TSource::Named:
        // These sources are asked for by one size, the longer side: a 24 by 16 list asks for 24.
        // Only PNG gets both sides.
        entry.Image = NamedPicture(entry.Name, std::max(width_, height_));
        break;
    case TSource::IconResource:
        entry.Image = IconResourcePicture(entry.Name, std::max(width_, height_));
        break;
    case TSource::Icon:
        entry.Image = PictureFromIcon(entry.Icon, std::max(width_, height_));
        break;
    case TSource::Png:
        entry.Image = PictureFromPng(entry.Png, width_, height_);
        break;
    }
}

// Takes over entry.Icon, also when a shared list refuses the entry with -1.
int TImageList::Add(TEntry entry)
{
    if (shared_)
    {
        if (entry.Icon)
            DestroyIcon(entry.Icon);
        return -1;
    }
    // Done before the entry is moved away below. Each variant gets its own icon copy, since each
    // list destroys its icons, and decodes the picture at its own size.
    for (auto &[dpi, variant] : variants_)
    {
        TEntry copy = entry;
        copy.Icon = entry.Icon ? CopyIcon(entry.Icon) : nullptr;
        copy.Image = nullptr;
        copy.Decoded = false;
        variant->Add(std::move(copy));
    }
    if (!deferDecoding_)
        Load(entry);
    entries_.push_back(std::move(entry));
    const int index = static_cast<int>(entries_.size()) - 1;
    if (list_)
    {
        // Once the native list exists, even a deferred entry is decoded here, through GetIcon.
        HICON icon = GetIcon(index);
        if (!icon)
            icon = IconFromPixels(std::vector<uint32_t>(static_cast<size_t>(width_) * height_, 0), width_, height_);
        ImageList_AddIcon(list_, icon);
        if (icon)
            DestroyIcon(icon);
    }
    return index;
}

int TImageList::AddNamed(const std::wstring &name)
{
    TEntry e;
    e.Source = TSource::Named;
    e.Name = name;
    return Add(std::move(e));
}

int TImageList::AddIconResource(const std::wstring &name)
{
    TEntry e;
    e.Source = TSource::IconResource;
    e.Name = name;
    return Add(std::move(e));
}

int TImageList::AddIcon(HICON icon)
{
    if (!icon || shared_)
        return -1;
    TEntry e;
    e.Source = TSource::Icon;
    // The list keeps a copy; the caller's icon remains the caller's.
    e.Icon = CopyIcon(icon);
    if (!e.Icon)
        return -1;
    return Add(std::move(e));
}

int TImageList::AddPng(std::string_view png)
{
    // A trial decode at one pixel rejects bytes that are no image before an entry is made.
    if (png.empty() || shared_ || !PictureFromPng(png, 1, 1))
        return -1;
    TEntry e;
    e.Source = TSource::Png;
    e.Png.assign(png);
    return Add(std::move(e));
}

void TImageList::Clear()
{
    for (auto &[dpi, variant] : variants_)
        variant->Clear();
    for (TEntry &e : entries_)
        if (e.Icon)
            DestroyIcon(e.Icon);
    entries_.clear();
    ForgetBitmaps();
    // Only the contents go: the handle stays valid for the controls that were given it.
    if (list_ && !shared_)
        ImageList_RemoveAll(list_);
}

void TImageList::SetDpi(int dpi)
{
    if (shared_ || dpi <= 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    // Scaled from the design size, not the current one, so repeated changes add up no rounding: 16
    // becomes 20 at 120 and 24 at 144.
    width_ = MulDiv(designWidth_, dpi, DesignDpi);
    height_ = MulDiv(designHeight_, dpi, DesignDpi);
    for (TEntry &e : entries_)
    {
        e.Image = nullptr;
        e.Decoded = false;
        if (!deferDecoding_)
            Load(e);
    }
    ForgetBitmaps();
    // Comes last, as it draws on the new size and the reset entries. With a native list it decodes
    // them all, deferred or not.
    FillHandle();
}

TImageList *TImageList::ForDpi(int dpi)
{
    if (shared_ || dpi <= 0 || dpi == dpi_)
        return this;
    if (auto it = variants_.find(dpi); it != variants_.end())
        return it->second;
    auto *variant = Own<TImageList>(this, designWidth_, designHeight_);
    // Size and deferral are set before the entries go in, because Add decodes at once, at the
    // current size, unless told to wait.
    variant->SetDpi(dpi);
    variant->SetDeferDecoding(deferDecoding_);
    for (const TEntry &e : entries_)
    {
        TEntry copy = e;
        copy.Icon = e.Icon ? CopyIcon(e.Icon) : nullptr;
        copy.Image = nullptr;
        copy.Decoded = false;
        variant->Add(std::move(copy));
    }
    variants_[dpi] = variant;
    return variant;
}

PictureRef TImageList::Picture(int index) const
{
    if (shared_ || index < 0 || index >= Count())
        return nullptr;
    const TEntry &entry = entries_[index];
    if (!entry.Decoded)
        Load(entry);
    return entry.Image;
}

void TImageList::SetDeferDecoding(bool defer)
{
    deferDecoding_ = defer;
    for (auto &[dpi, variant] : variants_)
        variant->SetDeferDecoding(defer);
}

// Decodes at most count waiting entries and returns true when none is left. With five waiting and
// a count of 2, the calls return false, false, true.
bool TImageList::DecodeDeferred(int count)
{
    for (const TEntry &e : entries_)
    {
        if (e.Decoded)
            continue;
        if (count-- <= 0)
            return false;
        Load(e);
    }
    return true;
}

void TImageList::ForgetBitmaps() const
{
    for (auto &[key, bitmap] : bitmaps_)
        if (bitmap)
            DeleteObject(bitmap);
    bitmaps_.clear();
}

// The bitmap stays the cache's: callers must not delete it, and it lasts only until Clear or
// SetDpi.
HBITMAP TImageList::Bitmap(int index, bool enabled, COLORREF color) const
{
    PictureRef picture = Picture(index);
    if (!picture || picture->Pixels.empty())
        return nullptr;
    const bool glyph = entries_[index].Source == TSource::Named;
    // Named pictures serve as a shape only: their alpha is filled with the colour. The grey is
    // chosen before the key is built, so it is cached under its own colour.
    if (glyph && !enabled)
        color = GetSysColor(COLOR_GRAYTEXT);
    // Index above bit 31, enabled in bit 31, colour in the low 24 bits: index 2, enabled, colour
    // 0xFF gives 0x2800000FF. Other pictures ignore the colour, so one bitmap serves every colour
    // asked for.
    const unsigned long long key =
        (static_cast<unsigned long long>(index) << 32) | (enabled ? 1ull << 31 : 0) | (glyph ? (color & 0xFFFFFF) : 0);
    if (auto it = bitmaps_.find(key); it != bitmaps_.end())
        return it->second;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDib32(picture->Width, picture->Height, &bits);
    if (bitmap)
    {
        auto *out = static_cast<uint32_t *>(bits);
        for (size_t i = 0; i < picture->Pixels.size(); ++i)
        {
            const uint32_t p = picture->Pixels[i], a = p >> 24;
            if (glyph)
                out[i] = Premultiplied(color, a);
            else if (enabled)
                out[i] = p;
            else
            {
                // Greyed: the image's lightness at half its opacity.
                const uint32_t grey = (((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 151 + (p & 0xFF) * 28) >> 8;
                // The grey is still scaled by the old alpha, so it is rescaled to the new one:
                // grey 100 at alpha 200 becomes 50 at alpha 100.
                const uint32_t half = a / 2, g = a ? grey * half / a : 0;
                out[i] = (half << 24) | (g << 16) | (g << 8) | g;
            }
        }
    }
    bitmaps_[key] = bitmap;
    return bitmap;
}

void TImageList::Draw(HDC dc, int x, int y, int index, bool enabled, TColor color) const
{
    if (!list_ && shared_)
        return;
    if (shared_)
    {
        if (index < 0 || index >= Count())
            return;
        ImageList_DrawEx(list_, index, dc, x, y, 0, 0, CLR_NONE, CLR_NONE, enabled ? ILD_TRANSPARENT : ILD_BLEND50);
        return;
    }
    HBITMAP bitmap = Bitmap(index, enabled, ColorToRGB(color));
    if (!bitmap)
        return;
    // Not null here, since Bitmap has just used the same picture.
    const TPicture &picture = *Picture(index);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, picture.Width, picture.Height, mem, 0, 0, picture.Width, picture.Height, blend);
    // The cached bitmap must leave the device context, or it could not be selected or deleted
    // later.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// Makes a new icon at each call, which the caller has to destroy.
HICON TImageList::GetIcon(int index) const
{
    if (shared_)
        return list_ && index >= 0 && index < Count() ? ImageList_GetIcon(list_, index, ILD_TRANSPARENT) : nullptr;
    PictureRef picture = Picture(index);
    if (!picture)
        return nullptr;
    if (entries_[index].Source != TSource::Named)
        return IconFromPixels(picture->Pixels, picture->Width, picture->Height);
    // An icon cannot be tinted when drawn, so a named picture gets the button text colour now.
    const COLORREF color = GetSysColor(COLOR_BTNTEXT);
    std::vector<uint32_t> tinted(picture->Pixels.size());
    std::transform(picture->Pixels.begin(), picture->Pixels.end(), tinted.begin(),
                   [color](uint32_t p) { return Premultiplied(color, p >> 24); });
    return IconFromPixels(tinted, picture->Width, picture->Height);
}

} // namespace Ui
