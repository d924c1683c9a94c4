#pragma once
// A list of same-sized images (icons, PNG, the program's named pictures).
//
// Sizes given are design sizes for 96 DPI: a list holds its images at the size of its DPI (16 px
// become 20, 24, 32 at 120, 144, 192) and makes them anew when the DPI changes; a list owned by a
// control follows that control's resolution. Named pictures are monochrome glyphs: they are drawn
// in the colour asked for (the button or menu text colour, so high contrast stays readable), and
// greyed from the same image when disabled. The pictures themselves are decoded once per process
// and size (Pictures.h); a list keeps only references to them and the bitmaps it drew.
#include <windows.h>

#include <commctrl.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Ui/Component.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/Types.h"

namespace Ui
{

class TImageList : public TComponent
{
  public:
    TImageList(TComponent *owner, int width = 16, int height = 16);
    // Draws from a list that belongs to someone else (the system's icon list): never added to,
    // cleared, scaled or destroyed here.
    TImageList(TComponent *owner, HIMAGELIST shared);
    ~TImageList() override;

    // The system image list with these images (made on first use, kept while the list lives; its
    // images follow the list's size and content).
    HIMAGELIST Handle() const;
    int Width() const
    {
        return width_;
    }
    int Height() const
    {
        return height_;
    }
    int Count() const;
    int Dpi() const
    {
        return dpi_;
    }
    // Makes the images anew at the size for dpi.
    void SetDpi(int dpi);
    // This list when it is at dpi, else a list of the same images at dpi, made once and kept by this
    // one. Never null.
    TImageList *ForDpi(int dpi);

    // Each returns the new image's index, or -1. A named picture that the program lacks is logged and
    // still takes its place (drawn as nothing), so the indices of the ones after it hold.
    int AddNamed(const std::wstring &name);
    int AddIconResource(const std::wstring &name);
    int AddIcon(HICON icon);
    int AddPng(std::string_view png);
    void Clear();
    // enabled false draws the image greyed. color is the colour of a named picture's glyph.
    void Draw(HDC dc, int x, int y, int index, bool enabled = true, TColor color = clBtnText) const;
    // A copy of an image as an icon (in the button text colour); the caller destroys it.
    HICON GetIcon(int index) const;
    // The picture behind an image at the list's size, or null.
    PictureRef Picture(int index) const;

    // From now on pictures added (and all of them after a change of resolution) are decoded when
    // first asked for, or by DecodeDeferred, instead of at once: for lists whose images the first
    // window mostly does not show. Lists made for other resolutions follow.
    void SetDeferDecoding(bool defer);
    // Decodes up to count pictures not yet decoded; true when none is left.
    bool DecodeDeferred(int count);

  private:
    enum class TSource
    {
        Named,
        IconResource,
        Icon,
        Png
    };
    struct TEntry
    {
        TSource Source = TSource::Named;
        std::wstring Name;
        std::string Png;
        HICON Icon = nullptr; // owned copy
        // Filled on first use where decoding is deferred.
        mutable PictureRef Image;
        mutable bool Decoded = false;
    };

    int Add(TEntry entry);
    void Load(const TEntry &entry) const;
    HBITMAP Bitmap(int index, bool enabled, COLORREF color) const;
    void ForgetBitmaps() const;
    void FillHandle() const;

    mutable HIMAGELIST list_ = nullptr;
    bool shared_ = false;
    int designWidth_;
    int designHeight_;
    int width_;
    int height_;
    int dpi_ = 96;
    bool deferDecoding_ = false;
    std::vector<TEntry> entries_;
    mutable std::map<unsigned long long, HBITMAP> bitmaps_;
    std::map<int, TImageList *> variants_;
};

} // namespace Ui
