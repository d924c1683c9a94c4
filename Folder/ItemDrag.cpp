// Pressing, dragging and dropping entries. Filled in with the lists' drag and drop; until then a
// press does nothing here.
#include "Folder/Container.h"
#include "Folder/Item.h"

void TFolderItem::ItemMouseDown(Ui::TMouseButton, Ui::TShiftState, int, int)
{
}

void TFolderItem::ItemEndDrag(Ui::TComponent *, int, int)
{
}

void TFolderItem::ItemDragOver(Ui::TComponent *, int, int, Ui::TDragState, bool &accept)
{
    accept = false;
}

void TFolderItem::ItemDragDrop(Ui::TComponent *, int, int)
{
}
