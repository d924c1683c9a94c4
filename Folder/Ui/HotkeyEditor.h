#pragma once
// The small dialog in which the user presses the key combination that opens the folder menu, or picks
// "Default": no hot key, Ctrl pressed twice instead.
#include <windows.h>

#include "Platform/Ui/Form.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{
class TButton;
class THotKey;
class TLabel;
} // namespace Ui
class TfrmFolderMenu;

// True when the user chose a value other than hotKey, which then holds it (0: Ctrl twice).
bool ShowFolderHotkeyEditor(TfrmFolderMenu *menu, Ui::TForm *owner, Ui::TShortCut &hotKey);

// Whether a stored or chosen value can open the folder menu as a system hot key: a 16-bit menu
// shortcut of a real key with Ctrl or Alt; the function keys F1 to F24 may do without. A combination
// of Shift and a typing key would take that character from every program. 0 (Ctrl twice) is none.
bool IsUsableFolderHotkey(long long value);

class TfrmFolderHotkeyEditor : public Ui::TForm
{
  public:
    explicit TfrmFolderHotkeyEditor(Ui::TComponent *owner);
    ~TfrmFolderHotkeyEditor() override;
    std::wstring ClassName() const override
    {
        return L"TfrmFolderHotkeyEditor";
    }

    Ui::TShortCut ShortCutInitial = 0;
    // The value the hot-key control holds.
    Ui::TShortCut ShortCut() const;
    void SetShortCut(Ui::TShortCut shortCut);
    void htkHotkeyChange();
    void btnOkClick();
    void btnDefaultClick();

    Ui::TLabel *lblText;
    Ui::THotKey *htkHotkey;
    Ui::TButton *btnDefault;
    Ui::TButton *btnOk;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;
};

// The editor once ShowFolderHotkeyEditor made it, else null.
TfrmFolderHotkeyEditor *FolderHotkeyEditorForm();
