#pragma once
// The system's image list of file icons, small or large, and the index of an item's icon in it.
// The list belongs to the system and serves the whole process: it is never destroyed here, so
// any number of these may come and go while controls keep drawing from the list.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <string>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Ui/Component.h"

namespace Shl
{

enum class TSystemImageSize
{
    Small,
    Large
};

class TSystemImageList : public Ui::TComponent
{
  public:
    explicit TSystemImageList(Ui::TComponent *owner, TSystemImageSize size = TSystemImageSize::Small);

    TSystemImageSize Size() const
    {
        return size_;
    }
    // Null when the system has no such list.
    HIMAGELIST Handle() const
    {
        return list_;
    }
    int Width() const;
    int Height() const;

    // The index of the icon of an existing file, folder or drive; -1 when the shell cannot tell.
    int IconIndex(const std::wstring &path) const;
    // The same for any item of the namespace.
    int IconIndex(PCIDLIST_ABSOLUTE idList) const;
    // The icon a file or folder of that name and attributes (FILE_ATTRIBUTE_*) would have, whether
    // or not it exists: the icon of an extension, or with FILE_ATTRIBUTE_DIRECTORY the plain
    // folder's. -1 when the shell cannot tell.
    int IconIndexOfName(const std::wstring &name, DWORD attributes) const;

  private:
    int Query(const wchar_t *item, DWORD attributes, UINT flags) const;

    TSystemImageSize size_;
    // Our reference to the list, when the shell handed one out; the list itself stays the shell's.
    Rtl::ComPtr<IUnknown> reference_;
    HIMAGELIST list_ = nullptr;
};

// Makes the system's icon lists ready on a thread of their own, once per process: their first
// making (the shell loads its standard icons) then overlaps the building of the first window, and
// the window's first ask waits only for what is left of it.
void PrepareSystemImageLists();

namespace SystemImageListTesting
{
// The small list the preparation took and the thread it ran on; null when it has not ended within ms.
HIMAGELIST WaitPrepared(DWORD ms, DWORD &thread);
} // namespace SystemImageListTesting

} // namespace Shl
