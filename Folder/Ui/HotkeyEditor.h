#pragma once
// The small dialog in which the user presses the key combination that opens the folder menu, or picks
// "Default": no hot key, Ctrl pressed twice instead.
#include <windows.h>

#include "Common/HotkeyEditor.h"
#include "Platform/Ui/ShortCut.h"
class TfrmFolderMenu;

// True when the user chose a value other than hotKey, which then holds it (0: Ctrl twice).
bool ShowFolderHotkeyEditor(TfrmFolderMenu *menu, Ui::TForm *owner, Ui::TShortCut &hotKey);

// Whether a stored or chosen value can open the folder menu as a system hot key: a 16-bit menu
// shortcut of a real key with Ctrl or Alt; the function keys F1 to F24 may do without. A combination
// of Shift and a typing key would take that character from every program. 0 (Ctrl twice) is none.
bool IsUsableFolderHotkey(long long value);

// What the folder menu's hot key shows for 0: no hot key, Ctrl pressed twice instead.
extern const wchar_t CtrlTwiceText[];

// The hot key dialog with "Default" beside OK. It takes only a combination that can be a system hot key
// and that no other program holds.
class TfrmFolderHotkeyEditor : public THotkeyEditor
{
  public:
    explicit TfrmFolderHotkeyEditor(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TfrmFolderHotkeyEditor";
    }

    void btnDefaultClick();

    Ui::TButton *btnDefault;

  protected:
    bool Refuses(Ui::TShortCut shortCut, HWND dialog) override;
    bool Confirms(Ui::TShortCut shortCut) override;
};

// The editor once ShowFolderHotkeyEditor made it, else null.
TfrmFolderHotkeyEditor *FolderHotkeyEditorForm();
