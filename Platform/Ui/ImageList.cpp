#include "Platform/Ui/ImageList.h"

#include "Platform/Ui/Wic.h"

namespace Ui
{

TImageList::TImageList(TComponent *owner, int width, int height) : TComponent(owner), width_(width), height_(height)
{
    list_ = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4);
}

TImageList::TImageList(TComponent *owner, HIMAGELIST shared)
    : TComponent(owner), list_(shared), shared_(true), width_(0), height_(0)
{
    if (list_)
        ImageList_GetIconSize(list_, &width_, &height_);
}

TImageList::~TImageList()
{
    BeginDestroy();
    Clear();
    if (list_ && !shared_)
        ImageList_Destroy(list_);
}

int TImageList::Count() const
{
    return list_ ? ImageList_GetImageCount(list_) : 0;
}

int TImageList::AddIcon(HICON icon)
{
    if (!list_ || !icon || shared_)
        return -1;
    return ImageList_AddIcon(list_, icon);
}

int TImageList::AddPng(std::string_view png)
{
    HICON icon = IconFromPng(png, width_, height_);
    if (!icon)
        return -1;
    int index = AddIcon(icon);
    DestroyIcon(icon);
    return index;
}

int TImageList::AddPngResource(HMODULE module, const wchar_t *name)
{
    std::string_view png = RcDataBytes(module, name);
    return png.empty() ? -1 : AddPng(png);
}

void TImageList::Clear()
{
    for (HBITMAP b : menuBitmaps_)
        if (b)
            DeleteObject(b);
    menuBitmaps_.clear();
    if (list_ && !shared_)
        ImageList_RemoveAll(list_);
}

void TImageList::Draw(HDC dc, int x, int y, int index, bool enabled) const
{
    if (!list_ || index < 0 || index >= Count())
        return;
    ImageList_DrawEx(list_, index, dc, x, y, 0, 0, CLR_NONE, CLR_NONE, enabled ? ILD_TRANSPARENT : ILD_BLEND50);
}

HICON TImageList::GetIcon(int index) const
{
    if (!list_ || index < 0 || index >= Count())
        return nullptr;
    return ImageList_GetIcon(list_, index, ILD_TRANSPARENT);
}

HBITMAP TImageList::MenuBitmap(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    if (menuBitmaps_.size() < static_cast<size_t>(Count()))
        menuBitmaps_.resize(static_cast<size_t>(Count()), nullptr);
    if (!menuBitmaps_[index])
    {
        HICON icon = GetIcon(index);
        menuBitmaps_[index] = AlphaBitmapFromIcon(icon, width_, height_);
        if (icon)
            DestroyIcon(icon);
    }
    return menuBitmaps_[index];
}

} // namespace Ui
