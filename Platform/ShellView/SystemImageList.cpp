#include "Platform/ShellView/SystemImageList.h"

#include <commoncontrols.h>
#include <shellapi.h>

namespace Shl
{

TSystemImageList::TSystemImageList(Ui::TComponent *owner, TSystemImageSize size) : Ui::TComponent(owner), size_(size)
{
    // The shell keeps the list for the whole process; we hold a reference while we use it and
    // never destroy it.
    if (SUCCEEDED(SHGetImageList(size == TSystemImageSize::Small ? SHIL_SMALL : SHIL_LARGE, __uuidof(IImageList),
                                 reference_.PutVoid())))
        list_ = reinterpret_cast<HIMAGELIST>(reference_.Get());
}

int TSystemImageList::Width() const
{
    int cx = 0, cy = 0;
    return list_ && ImageList_GetIconSize(list_, &cx, &cy) ? cx : 0;
}

int TSystemImageList::Height() const
{
    int cx = 0, cy = 0;
    return list_ && ImageList_GetIconSize(list_, &cx, &cy) ? cy : 0;
}

int TSystemImageList::Query(const wchar_t *item, DWORD attributes, UINT flags) const
{
    SHFILEINFOW info{};
    flags |= SHGFI_SYSICONINDEX | (size_ == TSystemImageSize::Small ? SHGFI_SMALLICON : SHGFI_LARGEICON);
    if (!SHGetFileInfoW(item, attributes, &info, sizeof(info), flags))
        return -1;
    return info.iIcon;
}

int TSystemImageList::IconIndex(const std::wstring &path) const
{
    if (path.empty())
        return -1;
    return Query(path.c_str(), 0, 0);
}

int TSystemImageList::IconIndex(PCIDLIST_ABSOLUTE idList) const
{
    if (!idList)
        return -1;
    return Query(reinterpret_cast<const wchar_t *>(idList), 0, SHGFI_PIDL);
}

int TSystemImageList::IconIndexOfName(const std::wstring &name, DWORD attributes) const
{
    if (name.empty())
        return -1;
    return Query(name.c_str(), attributes, SHGFI_USEFILEATTRIBUTES);
}

} // namespace Shl
