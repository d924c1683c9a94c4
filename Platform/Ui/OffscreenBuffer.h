#pragma once
// An off-screen picture kept between paints: a control that paints often draws into it and copies
// the result to the screen, so that it never flickers, without making and freeing a bitmap per
// paint (which costs more than the drawing of a small control).
#include <windows.h>

#include <algorithm>

namespace Ui
{

class TOffscreenBuffer
{
  public:
    TOffscreenBuffer() = default;
    ~TOffscreenBuffer()
    {
        Free();
    }
    TOffscreenBuffer(const TOffscreenBuffer &) = delete;
    TOffscreenBuffer &operator=(const TOffscreenBuffer &) = delete;

    // A DC like target's with a picture of at least w by h pixels (it only grows), or null when
    // none can be made (out of GDI memory: the caller then paints straight on).
    HDC For(HDC target, int w, int h)
    {
        if (dc_ && w <= size_.cx && h <= size_.cy)
            return dc_;
        const SIZE size{std::max(w, static_cast<int>(size_.cx)), std::max(h, static_cast<int>(size_.cy))};
        Free();
        dc_ = CreateCompatibleDC(target);
        bitmap_ = dc_ ? CreateCompatibleBitmap(target, size.cx, size.cy) : nullptr;
        if (!bitmap_)
        {
            Free();
            return nullptr;
        }
        old_ = SelectObject(dc_, bitmap_);
        size_ = size;
        return dc_;
    }
    void Free()
    {
        if (dc_)
        {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (bitmap_)
            DeleteObject(bitmap_);
        dc_ = nullptr;
        bitmap_ = nullptr;
        old_ = nullptr;
        size_ = {};
    }

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    SIZE size_{};
};

} // namespace Ui
