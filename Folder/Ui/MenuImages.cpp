#include "Folder/Ui/MenuImages.h"

#include "Common/Logger.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ImageList.h"

namespace
{

// The image numbers are an interface: the context menu and the menu window's buttons name them.
constexpr const wchar_t *MenuImageNames[] = {
    L"add",     L"up",     L"copy",      L"cut",        L"delete",    L"paste",      L"refresh",
    L"Filter",  L"search", L"vertical",  L"horizontal", L"add_fav",   L"remove_fav", L"back",
    L"forward", L"close",  L"list_view", L"More",       L"workspace", L"pin",
};

} // namespace

Ui::TImageList &FolderMenuImages()
{
    static Ui::TImageList *images = [] {
        auto *list = Ui::Own<Ui::TImageList>(&Ui::Application());
        list->SetName(L"imlIconsSmall");
        // A menu shows a few of them; the others are decoded when first drawn.
        list->SetDeferDecoding(true);
        for (const wchar_t *name : MenuImageNames)
            if (list->AddNamed(name) >= 0 && !Ui::HasNamedPicture(name))
                XLog::Error(L"FolderMenuImages", L"Picture not found", name);
        return list;
    }();
    return *images;
}
