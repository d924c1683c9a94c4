#pragma once
// The small dialog in which the user presses the key combination that opens the folder menu, or picks
// "Default": no hot key, Ctrl pressed twice instead.
#include "Platform/Ui/ShortCut.h"

namespace Ui
{
class TForm;
}
class TfrmFolderMenu;

// True when the user chose a value other than hotKey, which then holds it (0: Ctrl twice).
bool ShowFolderHotkeyEditor(TfrmFolderMenu *menu, Ui::TForm *owner, Ui::TShortCut &hotKey);
