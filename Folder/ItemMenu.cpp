// The entry context menu. Filled in with the lists' drag and drop; until then no menu shows.
#include "Folder/Container.h"
#include "Folder/Item.h"

TPopupMenu::TPopupMenu(Ui::TComponent *owner) : Ui::TPopupMenu(owner)
{
}

void TPopupMenu::MouseClick(Ui::TComponent *)
{
}

void ShowFolderItemMenu(TFolderItem *)
{
}
