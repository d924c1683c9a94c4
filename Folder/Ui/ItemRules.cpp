/*
 * Works out how one entry of a folder list is laid out, measured, hit and painted, and draws and
 * caches its icon. The layout comes first: hit testing and the paint plan both read it, so what is
 * painted and what the mouse finds agree. These rules keep no state and draw nothing themselves.
 * The icon half holds GDI handles: an icon builds an alpha picture when first drawn, through a
 * memory DC shared by all icons, and falls back to plain icon drawing when that fails. The cache
 * keeps icons by key and drops the least recently used.
 */
#include "Folder/Ui/ItemRules.h"

#include <algorithm>

#include "Platform/Ui/Wic.h"

namespace
{

// The buttons in their order on screen and for the arrow keys.
constexpr TFolderButton ButtonOrder[] = {fbTab, fbVertical, fbHorizontal, fbWorkspace, fbPin};

// The narrowest main part that still shows a caption beside its buttons.
constexpr int NarrowMain = 70;

// fbMain and every value that names no button share the default, so the result is never null.
RECT *PartRect(TItemLayout &layout, TFolderButton part)
{
    switch (part)
    {
    case fbTab:
        return &layout.Tab;
    case fbVertical:
        return &layout.Vertical;
    case fbHorizontal:
        return &layout.Horizontal;
    case fbWorkspace:
        return &layout.Workspace;
    case fbPin:
        return &layout.Pin;
    default:
        return &layout.Main;
    }
}

} // namespace

// fbMain is not a button and answers false here, so callers test for it themselves.
bool TItemButtons::Has(TFolderButton part) const
{
    switch (part)
    {
    case fbTab:
        return Tab;
    case fbVertical:
        return Vertical;
    case fbHorizontal:
        return Horizontal;
    case fbWorkspace:
        return Workspace;
    case fbPin:
        return Pin;
    default:
        return false;
    }
}

// The cast only lets a const read share PartRect's switch; nothing is written through it.
const RECT &TItemLayout::Part(TFolderButton part) const
{
    return *PartRect(const_cast<TItemLayout &>(*this), part);
}

// avail is where the main part would end with every wanted button shown, so buttons drop out one
// by one as it shrinks. With height 20, Horizontal needs at least 71, Vertical more than 50, Tab
// more than 30 and Pin more than 10; at 60 only Horizontal goes. Workspace stays at any width.
TItemButtons FolderItemShownButtons(const TItemButtons &wanted, int avail, int height, bool isFloatMenu)
{
    if (isFloatMenu)
        return wanted;
    TItemButtons shown;
    shown.Horizontal = wanted.Horizontal && avail >= NarrowMain + 1;
    shown.Vertical = wanted.Vertical && avail > NarrowMain - height;
    shown.Tab = wanted.Tab && avail > NarrowMain - 2 * height;
    shown.Pin = wanted.Pin && avail > NarrowMain - 3 * height;
    shown.Workspace = wanted.Workspace;
    return shown;
}

TItemLayout FolderItemLayout(const TItemLayoutInput &input)
{
    TItemLayout layout;
    const int h = input.Height;
    layout.Client = input.Client;
    layout.Whole = input.Client;
    layout.Whole.left += 1;
    if (!input.KeepRightEdge)
        layout.Whole.right -= 1;
    layout.Main = layout.Whole;

    if (input.Kind == TItemLayoutKind::FolderWithButtons)
    {
        // This is a right coordinate, not a width, so the limits suit a client area that starts at
        // 0.
        const int avail = layout.Main.right - (h + 1) * input.Wanted.Count();
        layout.Shown = FolderItemShownButtons(input.Wanted, avail, h, input.IsFloatMenu);
    }
    else if (input.Kind == TItemLayoutKind::PinOnly)
        layout.Shown.Pin = input.Wanted.Pin && layout.Main.right > NarrowMain;

    // Each shown button takes the height plus one pixel of gap. For a client from 0 to 200, height
    // 20 and Tab, Vertical and Horizontal shown, Whole is 1 to 199, Main ends at 136 and the
    // buttons cover 137-157, 158-178 and 179-199, the last flush with Whole.
    layout.Main.right -= (h + 1) * layout.Shown.Count();
    int edge = layout.Main.right;
    for (TFolderButton part : ButtonOrder)
    {
        if (!layout.Shown.Has(part))
            continue;
        *PartRect(layout, part) = {edge + 1, layout.Main.top, edge + 1 + h, layout.Main.bottom};
        edge += h + 1;
    }
    return layout;
}

// The gap pixel left of a part counts as that part, so no dead column lies between neighbours:
// with Main ending at 136 and Tab starting at 137, x = 136 belongs to Tab.
bool FolderItemPointIn(const RECT &part, POINT p)
{
    return part.left - 1 <= p.x && p.x < part.right && part.top <= p.y && p.y < part.bottom;
}

TFolderButton FolderItemHotPartAt(const TItemLayout &layout, bool isFolder, POINT p, TFolderButton current)
{
    // Tested before the folder check, because an entry that is no folder can show a pin too.
    if (layout.Shown.Pin && FolderItemPointIn(layout.Pin, p))
        return fbPin;
    if (!isFolder || FolderItemPointIn(layout.Main, p))
        return fbMain;
    for (TFolderButton part : {fbTab, fbVertical, fbHorizontal, fbWorkspace})
        if (layout.Shown.Has(part) && FolderItemPointIn(layout.Part(part), p))
            return part;
    // A point on none of the shown parts leaves the hot part as it was.
    return current;
}

// Steps part through the enum values, passing over hidden buttons; the main part is always a stop.
// At either end the walk wraps if allowRevert is set and otherwise answers false.
bool FolderItemMoveFocus(const TItemButtons &shown, TFolderButton &part, bool right, bool allowRevert, bool *invalid)
{
    if (!shown.Any())
        return false;
    // With a button shown and the ends wrapping, the walk meets a shown part within one round.
    for (int steps = 0; steps <= fbPin; ++steps)
    {
        if (right)
        {
            if (part == fbPin)
            {
                if (!allowRevert)
                    return false;
                part = fbMain;
            }
            else
                part = static_cast<TFolderButton>(part + 1);
        }
        else
        {
            if (part == fbMain)
            {
                if (!allowRevert)
                    return false;
                part = fbPin;
            }
            else
                part = static_cast<TFolderButton>(part - 1);
        }
        if (part < fbMain || part > fbPin)
        {
            // Reached only when part came in outside fbMain to fbPin. invalid is not written
            // anywhere else, so the caller must clear it beforehand.
            if (invalid)
                *invalid = true;
            return true;
        }
        if (part == fbMain || shown.Has(part))
            return true;
    }
    return false;
}

// Index 0 gives "1: ", 8 gives "9: " and 9 gives "0: "; a negative or higher index gives no
// prefix.
std::wstring FolderItemCaptionPrefix(int indexVisible)
{
    if (indexVisible >= 0 && indexVisible <= 8)
        return std::to_wstring(indexVisible + 1) + L": ";
    return indexVisible == 9 ? L"0: " : L"";
}

std::wstring FolderItemMask(const std::wstring &textMask, int indexVisible)
{
    if (textMask.empty() || FolderItemCaptionPrefix(indexVisible).empty())
        return textMask;
    // One mask character for each of the prefix's three, so the rest of the mask still lines up
    // with the caption.
    return L"000" + textMask;
}

int FolderItemWidth(const std::function<int(std::wstring_view)> &measure, const std::wstring &caption, int indexVisible,
                    int buttonsWidth, const std::wstring &freeSize, int height, bool isFloatMenu, int *textWidth)
{
    // Every numbered entry measures as the widest number, so the first ten entries line up.
    const std::wstring text = (indexVisible >= 0 && indexVisible <= 9 ? L"9: " : L"") + caption;
    const int width = std::max(measure(text), 50);
    if (textWidth)
        *textWidth = width;
    const int margins = height + 7 + 6;
    int w = width + buttonsWidth + margins;
    // The free size competes with the buttons for the same room instead of adding to it. With
    // height 20 the margins are 33: a text of 80 and buttons of 63 need 176, but if text and free
    // size measure 150 together, the result is 183.
    if (!freeSize.empty())
        w = std::max(w, measure(text + L"  " + freeSize) + margins);
    if (isFloatMenu)
        w = std::min(w, 200);
    return w;
}

// The limit is 95 in 1000: 94 free of 1000 is low, 95 is not. Floating point keeps the product
// from wrapping on huge sizes.
bool FolderItemIsLowSpace(uint64_t freeBytes, uint64_t totalBytes)
{
    // free * 100 / total < 9.5, without the division (and a disk that reports no size is not full).
    return totalBytes > 0 && static_cast<long double>(freeBytes) * 1000 < static_cast<long double>(totalBytes) * 95;
}

// The values are matched to the members of TItemColors by position, so the two orders must change
// together.
TItemColors FolderItemColors(DWORD osMajor)
{
    if (osMajor >= 10)
        return {0xF6C890, 0xF6C890, 0xFFF3E5, 0xFFE8CC, 0xFFF8F2, 0x2626DA};
    return {0xECB57F, 0xFFDFBF, 0xFFEFDE, 0xECB57F, 0xFFF8F2, 0x2626DA};
}

// Steps are listed in painting order. One background wins: hot, then current path, then group. A
// hot entry being dragged is one block without separate buttons.
TItemPaintPlan FolderItemPaintPlan(const TItemPaintInput &input)
{
    const TItemLayout &layout = input.Layout;
    const TItemColors colors = FolderItemColors(input.OsMajor);
    const int h = layout.Client.bottom - layout.Client.top;
    TItemPaintPlan plan;
    // The main part is entered as fbInvalid, like the whole-row steps, so a step names a part only
    // for a button or the pin mark.
    auto part = [&](const RECT &r, TFolderButton which) {
        const bool hot = which == input.HotPart;
        plan.Steps.push_back(
            {r, true, true, hot ? colors.HotFill : colors.PartFill, colors.Frame, which == fbMain ? fbInvalid : which});
    };
    if (input.IsHot)
    {
        if (input.Dragging)
            plan.Steps.push_back({layout.Whole, true, true, colors.HotFill, colors.Frame, fbInvalid});
        else
        {
            part(layout.Main, fbMain);
            for (TFolderButton which : ButtonOrder)
                if (layout.Shown.Has(which))
                    part(layout.Part(which), which);
        }
    }
    else if (input.IsCurrentPath)
        plan.Steps.push_back({layout.Whole, true, false, 0, colors.CurrentPath, fbInvalid});
    else if (input.IsGroup)
        plan.Steps.push_back({layout.Client, true, true, colors.Group, colors.Group, fbInvalid});

    const RECT markSquare{layout.Whole.right - h, layout.Whole.top, layout.Whole.right, layout.Whole.bottom};
    // The mark takes the right end of the row, where the Pin button goes, so it gives way when
    // that button is painted.
    if (input.PinnedMark && !(input.IsHot && !input.Dragging && layout.Shown.Pin))
        plan.Steps.push_back({markSquare, false, false, 0, 0, fbPin});

    // Buttons are painted only on a hot entry that is not dragged, so only then is the text
    // confined to Main.
    if (input.IsHot && !input.Dragging)
        plan.Text = layout.Main;
    else if (input.PinnedMark)
    {
        plan.Text = layout.Whole;
        plan.Text.right -= h + 1;
    }
    else
        plan.Text = layout.Whole;
    return plan;
}

namespace
{

// The memory DC the icon pictures are blended from: one for the process, on the main thread.
HDC IconPictureDC()
{
    // Made once and kept; if creation fails it stays null, and Draw then uses the plain icon.
    static HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

// The caller owns the bitmap; bits points into its memory and is valid only while the bitmap
// lives.
HBITMAP NewPicture(int size, DWORD *&bits)
{
    void *memory = nullptr;
    HBITMAP bitmap = Ui::CreateDib32(size, size, &memory);
    bits = static_cast<DWORD *>(memory);
    return bitmap;
}

} // namespace

TFolderIcon::~TFolderIcon()
{
    if (picture_)
        DeleteObject(picture_);
    if (icon_)
        DestroyIcon(icon_);
}

bool TFolderIcon::MakePicture(int size)
{
    // The icon drawn over black gives each pixel's colour times its opacity, over white what the
    // opacity lets through besides: together a picture that blends as the icon draws, whatever mix
    // of mask and alpha the icon is made of.
    HDC dc = IconPictureDC();
    DWORD *black = nullptr, *white = nullptr;
    HBITMAP overBlack = NewPicture(size, black);
    HBITMAP overWhite = NewPicture(size, white);
    bool made = false;
    if (dc && overBlack && overWhite)
    {
        const size_t n = static_cast<size_t>(size) * static_cast<size_t>(size);
        std::fill(white, white + n, 0x00FFFFFFu);
        HGDIOBJ old = SelectObject(dc, overBlack);
        made = DrawIconEx(dc, 0, 0, icon_, size, size, 0, nullptr, DI_NORMAL);
        SelectObject(dc, overWhite);
        made = made && DrawIconEx(dc, 0, 0, icon_, size, size, 0, nullptr, DI_NORMAL);
        SelectObject(dc, old);
        // GDI may batch drawing, so it must finish before the pixels are read directly.
        GdiFlush();
        for (size_t i = 0; made && i < n; ++i)
        {
            const DWORD b = black[i], w = white[i];
            // What shows through over white is the same in every channel for a blend; an inverting
            // mask pixel differs, and the icon is drawn as an icon then.
            const int through[3] = {static_cast<int>(w & 0xFF) - static_cast<int>(b & 0xFF),
                                    static_cast<int>((w >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF),
                                    static_cast<int>((w >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF)};
            // The spread of 2 allows for rounding. A fully inverted pixel reads 255 over black and
            // 0 over white, which is -255 alike in every channel, so the negative test is needed
            // to catch it.
            if (std::max({through[0], through[1], through[2]}) - std::min({through[0], through[1], through[2]}) > 2 ||
                through[1] < 0)
                made = false;
            // A colour of 200 at opacity 128 reads about 100 over black and 227 over white: 127
            // shows through, so alpha is 128 and the stored channel stays 100. Capping channels at
            // alpha keeps the pixel valid as premultiplied colour.
            const DWORD alpha = 255 - static_cast<DWORD>(std::clamp(through[1], 0, 255));
            auto channel = [&](int shift) { return std::min((b >> shift) & 0xFF, alpha) << shift; };
            black[i] = (alpha << 24) | channel(16) | channel(8) | channel(0);
        }
    }
    if (overWhite)
        DeleteObject(overWhite);
    if (!made)
    {
        if (overBlack)
            DeleteObject(overBlack);
        return false;
    }
    // The black bitmap, rewritten in place, becomes the picture. picture_ must be null on entry,
    // which Draw sees to, or the old handle would leak.
    picture_ = overBlack;
    pictureSize_ = size;
    return true;
}

void TFolderIcon::Draw(HDC dc, int x, int y, int size)
{
    if (!icon_)
        return;
    // Only one size is kept, so drawing at another size rebuilds the picture.
    if (picture_ && pictureSize_ != size)
    {
        DeleteObject(picture_);
        picture_ = nullptr;
    }
    HDC source = IconPictureDC();
    if (!picture_ && (!source || !MakePicture(size)))
    {
        DrawIconEx(dc, x, y, icon_, size, size, 0, nullptr, DI_NORMAL);
        return;
    }
    HGDIOBJ old = SelectObject(source, picture_);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (!GdiAlphaBlend(dc, x, y, size, size, source, 0, 0, size, size, blend))
        DrawIconEx(dc, x, y, icon_, size, size, 0, nullptr, DI_NORMAL);
    // Takes the picture out of the shared DC; a bitmap still selected there could not be deleted
    // later.
    SelectObject(source, old);
}

TFolderIconPtr TFolderIconCache::Find(const std::wstring &key)
{
    auto found = map_.find(key);
    if (found == map_.end())
        return nullptr;
    // The front of the list is the most recently used. splice moves the node without invalidating
    // the iterators held in map_.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

void TFolderIconCache::Add(const std::wstring &key, TFolderIconPtr icon)
{
    if (auto found = map_.find(key); found != map_.end())
    {
        found->second->second = std::move(icon);
        entries_.splice(entries_.begin(), entries_, found->second);
        return;
    }
    entries_.emplace_front(key, std::move(icon));
    map_[key] = entries_.begin();
    while (map_.size() > capacity_ && !entries_.empty())
    {
        // The map entry goes first, because its key is read from the list node that pop_back
        // destroys. With a capacity of 0 even the icon just added is dropped.
        map_.erase(entries_.back().first);
        entries_.pop_back();
    }
}

void TFolderIconCache::Clear()
{
    map_.clear();
    entries_.clear();
}
