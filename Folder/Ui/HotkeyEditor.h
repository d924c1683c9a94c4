#pragma once
// The small dialog in which the user presses the key combination that opens the folder menu, or picks
// "Default": no hot key, Ctrl pressed twice instead.
#include <windows.h>

#include "Common/HotkeyEditor.h"
#include "Platform/Ui/ShortCut.h"

// Shows the dialog over the menu (or owner). True when the user chose a value other than hotKey, which then holds it
// (0: Ctrl twice).
bool ShowFolderHotkeyEditor(Ui::TForm *menu, Ui::TForm *owner, Ui::TShortCut &hotKey);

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
