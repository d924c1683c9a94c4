/*
 * Creates the one shared image list, at the first call.
 */
#include "Folder/Menu.h"

#include "Platform/Ui/Application.h"
#include "Platform/Ui/ImageList.h"

Ui::TImageList &FolderMenuImages()
{
    static Ui::TImageList *images = Ui::Own<Ui::TImageList>(&Ui::Application());
    return *images;
}
