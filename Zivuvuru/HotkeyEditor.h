#pragma once
// The small modal dialog in which the user changes one shortcut (from the command palette).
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

// The editor once EditShortcut made it, else null (tests).
TfrmHotkeyEditor *HotkeyEditorForm();
