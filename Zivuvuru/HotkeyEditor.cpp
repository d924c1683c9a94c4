/*
 * EditShortcut returns false and leaves the caller's shortcut as it was; the form's ShortCut gives
 * back ShortCutInitial, and no shortcut counts as reserved.
 */
#include "Zivuvuru/HotkeyEditor.h"

#include "Zivuvuru/Hotkeys.h"

// Contract stand-in; the editor replaces it.

TfrmHotkeyEditor::TfrmHotkeyEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
}

TfrmHotkeyEditor::~TfrmHotkeyEditor() = default;

Ui::TShortCut TfrmHotkeyEditor::ShortCut() const
{
    return ShortCutInitial;
}

void TfrmHotkeyEditor::SetShortCut(Ui::TShortCut)
{
}

void TfrmHotkeyEditor::htkHotkeyChange()
{
}

void TfrmHotkeyEditor::btnOkClick()
{
}

bool IsReservedShortCut(Ui::TShortCut)
{
    return false;
}

bool EditShortcut(Ui::TForm *, TfrmWorkspace *, Ui::TShortCut &)
{
    return false;
}
