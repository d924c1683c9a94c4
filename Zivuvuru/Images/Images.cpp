/*
 * Builds the two shared image lists and remembers them for the rest of the program.
 * MakeProgramImages gives them to the owner and stores references, which SmallIconList and
 * WorkspaceIconList hand out. Decoding is deferred, so the lists are filled by name without
 * drawing anything.
 */
#include "Zivuvuru/Images/Images.h"

#include <string>

#include "Common/Logger.h"
#include "Platform/Ui/Component.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Pictures.h"

namespace
{

Ui::ComponentRef<Ui::TImageList> iconsSmall;
Ui::ComponentRef<Ui::TImageList> workspacesSmall;

} // namespace

const std::vector<const wchar_t *> &SmallIconNames()
{
    // The position is the image index and must match TSmallIcon: "refresh" is the seventh name,
    // hence siRefresh = 6. Add new names at the end or renumber the enum.
    static const std::vector<const wchar_t *> names{
        L"add",        L"up",           L"copy",         L"cut",           L"delete",     L"paste",
        L"refresh",    L"Filter",       L"search",       L"vertical",      L"horizontal", L"add_fav",
        L"remove_fav", L"back",         L"forward",      L"close",         L"list_view",  L"More",
        L"workspace",  L"IconVertical", L"IconHorizont", L"IconWorkspace", L"IconTab"};
    return names;
}

TProgramImages MakeProgramImages(Ui::TComponent *owner)
{
    TProgramImages images;
    images.IconsSmall = Ui::Own<Ui::TImageList>(owner);
    images.IconsSmall->SetName(L"imlIconsSmall");
    images.IconsSmall->SetDeferDecoding(true);
    // A picture that is not found is logged and the loop goes on with the next name.
    for (const wchar_t *name : SmallIconNames())
        if (images.IconsSmall->AddNamed(name) >= 0 && !Ui::HasNamedPicture(name))
            XLog::Error(L"TfrmData.FormCreate", L"Picture not found", name, 0);
    images.WorkspacesSmall = Ui::Own<Ui::TImageList>(owner, 16, 16);
    images.WorkspacesSmall->SetName(L"imlWorkspacesSmall");
    images.WorkspacesSmall->SetDeferDecoding(true);
    // Stops at the first icon the program file lacks, so that icon n stays image n - 1.
    for (int n = 1; n <= 26; ++n)
    {
        // With Icon_5 absent the list ends at four images, 0 to 3, even if Icon_6 exists.
        const std::wstring name = L"Icon_" + std::to_wstring(n);
        if (!Ui::HasIconResource(name))
            break;
        images.WorkspacesSmall->AddIconResource(name);
    }
    iconsSmall = images.IconsSmall;
    workspacesSmall = images.WorkspacesSmall;
    return images;
}

Ui::TImageList *SmallIconList()
{
    return iconsSmall.Get();
}

Ui::TImageList *WorkspaceIconList()
{
    return workspacesSmall.Get();
}
