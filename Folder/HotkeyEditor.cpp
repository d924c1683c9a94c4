// The hot key editor comes with the folder menu's options; until then nothing changes.
#include "Folder/HotkeyEditor.h"

bool ShowFolderHotkeyEditor(TfrmFolderMenu *, Ui::TForm *, Ui::TShortCut &)
{
    return false;
}
