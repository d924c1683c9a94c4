#pragma once
// A list of same-sized images (icons, PNG) over a system image list.
#include <windows.h>

#include <commctrl.h>

#include <string_view>
#include <vector>

#include "Platform/Ui/Component.h"

namespace Ui
{

class TImageList : public TComponent
{
  public:
    TImageList(TComponent *owner, int width = 16, int height = 16);
    // Draws from a list that belongs to someone else (the system's icon list): never added to,
    // cleared or destroyed here.
    TImageList(TComponent *owner, HIMAGELIST shared);
    ~TImageList() override;

    HIMAGELIST Handle() const
    {
        return list_;
    }
    int Width() const
    {
        return width_;
    }
    int Height() const
    {
        return height_;
    }
    int Count() const;
    // Each returns the new image's index, or -1.
    int AddIcon(HICON icon);
    int AddPng(std::string_view png);
    int AddPngResource(HMODULE module, const wchar_t *name);
    void Clear();
    void Draw(HDC dc, int x, int y, int index, bool enabled = true) const;
    // A copy of an image as an icon; the caller destroys it.
    HICON GetIcon(int index) const;
    // An alpha bitmap of an image for menu items, kept by the list.
    HBITMAP MenuBitmap(int index);

  private:
    HIMAGELIST list_ = nullptr;
    bool shared_ = false;
    int width_;
    int height_;
    std::vector<HBITMAP> menuBitmaps_;
};

} // namespace Ui
