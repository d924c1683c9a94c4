#pragma once
// The small modal dialog in which the user changes one shortcut (from the command palette).
#include <string>

#include "Platform/Ui/Form.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{
class TButton;
class THotKey;
class TLabel;
} // namespace Ui

class TfrmHotkeyEditor : public Ui::TForm
{
  public:
    explicit TfrmHotkeyEditor(Ui::TComponent *owner);
    ~TfrmHotkeyEditor() override;
    std::wstring ClassName() const override
    {
        return L"TfrmHotkeyEditor";
    }

    Ui::TShortCut ShortCutInitial = 0;
    // The shortcut the hot-key control holds.
    Ui::TShortCut ShortCut() const;
    void SetShortCut(Ui::TShortCut shortCut);
    void htkHotkeyChange();
    void btnOkClick();

    Ui::TLabel *lblText;
    Ui::THotKey *htkHotkey;
    Ui::TButton *btnOk;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;
};

// Shortcuts the editor never assigns (the basic editing keys, help, closing).
bool IsReservedShortCut(Ui::TShortCut shortCut);

// Who holds a shortcut for the editor: the registered action, else an action not registered now whose
// entry in "shortcuts.ini" gives it the shortcut when it comes (a workspace not loaded, a filter of a
// pane not made yet); empty when none. Lives with the registry (Hotkeys.cpp).
std::wstring ShortCutHolder(Ui::TShortCut shortCut);

// The editor once EditShortcut made it, else null (tests).
TfrmHotkeyEditor *HotkeyEditorForm();
