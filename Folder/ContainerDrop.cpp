// Drops onto a list and the hover timers. Filled in with the lists' drag and drop; until then a list
// takes no drop.
#include "Folder/Container.h"

void TFolders::ListDragOver(Ui::TComponent *, int, int, Ui::TDragState, bool &accept)
{
    accept = false;
}

void TFolders::ListDragDrop(Ui::TComponent *, int, int)
{
}

void TFolders::OleDragEnter(Ui::TOleDragEvent &)
{
}

void TFolders::OleDragOver(Ui::TOleDragEvent &)
{
}

void TFolders::OleDragLeave()
{
}

void TFolders::OleDrop(Ui::TOleDragEvent &e)
{
    e.Effect = DROPEFFECT_NONE;
}

void TFolders::StartTimerOverGroup(TFolderItem *)
{
}

void TFolders::StopTimerOverGroup()
{
}
