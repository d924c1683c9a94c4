#pragma once
// The small modal dialog in which the user changes one shortcut (from the command palette).
#include <string>

#include "Common/HotkeyEditor.h"
#include "Platform/Ui/ShortCut.h"

// The shortcut dialog of the command palette: it refuses the reserved shortcuts and asks before it takes
// one that another command holds.
class TfrmHotkeyEditor : public THotkeyEditor
{
  public:
    explicit TfrmHotkeyEditor(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TfrmHotkeyEditor";
    }

  protected:
    bool Refuses(Ui::TShortCut shortCut, HWND dialog) override;
    bool Confirms(Ui::TShortCut shortCut) override;
};

// Shortcuts the editor never assigns (the basic editing keys, help, closing).
bool IsReservedShortCut(Ui::TShortCut shortCut);

// Who holds a shortcut for the editor: the registered action, else an action not registered now whose
// entry in "shortcuts.ini" gives it the shortcut when it comes (a workspace not loaded, a filter of a
// pane not made yet); empty when none. Lives with the registry (Hotkeys.cpp).
std::wstring ShortCutHolder(Ui::TShortCut shortCut);

// The editor once EditShortcut made it, else null (tests).
TfrmHotkeyEditor *HotkeyEditorForm();
