/*
 * Shows one icon that the control owns, at its own size, centred or stretched. An icon given to
 * SetIcon or decoded by LoadPng replaces the previous one and destroys it.
 */
#include "Platform/Ui/Image.h"

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Wic.h"

namespace Ui
{

TImage::TImage(TComponent *owner) : TControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage()
{
    BeginDestroy();
    if (icon_)
        DestroyIcon(icon_);
}

void TImage::SetIcon(HICON icon)
{
    // Setting the same handle again must not destroy the icon still in use.
    if (icon_ && icon_ != icon)
        DestroyIcon(icon_);
    icon_ = icon;
    Invalidate();
}

bool TImage::LoadPng(std::string_view png)
{
    HICON icon = IconFromPng(png, Width(), Height());
    if (!icon)
        return false;
    SetIcon(icon);
    return true;
}

void TImage::Paint(TCanvas &canvas)
{
    if (!icon_)
        return;
    ICONINFO ii{};
    int w = 32, h = 32;
    // GetIconInfo hands out new bitmaps, which are deleted below on each paint.
    if (GetIconInfo(icon_, &ii))
    {
        BITMAP bm{};
        if (GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof(bm), &bm))
        {
            w = bm.bmWidth;
            // Without a colour bitmap the mask holds two images stacked: 64 rows mean a 32-pixel
            // icon.
            h = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
        }
        if (ii.hbmColor)
            DeleteObject(ii.hbmColor);
        if (ii.hbmMask)
            DeleteObject(ii.hbmMask);
    }
    RECT r = ClientRect();
    if (stretch_)
    {
        w = r.right;
        h = r.bottom;
    }
    int x = center_ ? (r.right - w) / 2 : 0, y = center_ ? (r.bottom - h) / 2 : 0;
    DrawIconEx(canvas.Handle(), x, y, icon_, w, h, 0, nullptr, DI_NORMAL);
}

} // namespace Ui
