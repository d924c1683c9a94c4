#pragma once
// The small modal dialog in which the user presses one key combination: the main program's shortcut of
// a command and the folder menu's hot key. What a program takes, refuses and calls the empty value, it
// answers itself (THotkeyEditor's virtual questions and THotkeyEditorLook); the dialog, its keys and the
// control's way back to the value it opened with are this one.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Form.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{
class TButton;
class THotKey;
class TLabel;
} // namespace Ui

struct THotkeyEditorLook
{
    std::wstring Caption;
    int ClientWidth = 0;
    // The label's and the hot-key control's width; OK stands flush with their right edge.
    int ControlWidth = 0;
    // What the control shows for the value 0 (empty: the system's "None").
    std::wstring NoneText;
    // The program's icons tried, in order, for the window's large icon (none found: the default one).
    std::vector<const wchar_t *> IconNames;
};

class THotkeyEditor : public Ui::TForm
{
  public:
    THotkeyEditor(Ui::TComponent *owner, THotkeyEditorLook look);
    ~THotkeyEditor() override;

    // Runs the dialog modally on shortCut: true when the user chose another value, which shortCut then
    // holds. A request while the dialog shows takes it over, and the earlier one answers false. place
    // puts the dialog where it shows, told whether it takes over a dialog that shows already.
    bool Edit(Ui::TShortCut &shortCut, const std::function<void(bool takesOver)> &place);

    Ui::TShortCut ShortCutInitial = 0;
    // The value the hot-key control holds.
    Ui::TShortCut ShortCut() const;
    void SetShortCut(Ui::TShortCut shortCut);
    // A combination the program refuses beeps and the control goes back to ShortCutInitial.
    void htkHotkeyChange();
    // An unchanged value closes as cancelled; a changed one closes with OK once the program confirms it.
    void btnOkClick();

    Ui::TLabel *lblText;
    Ui::THotKey *htkHotkey;
    Ui::TButton *btnOk;

  protected:
    // True when the program will not take the combination the user pressed (one with a key, other than
    // the value the dialog opened with). dialog is the editor's window.
    virtual bool Refuses(Ui::TShortCut shortCut, HWND dialog) = 0;
    // True when OK may close with the changed value; false keeps the dialog open.
    virtual bool Confirms(Ui::TShortCut shortCut) = 0;

    void CreateWnd() override;
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    THotkeyEditorLook look_;
    // Counts the runs: a run that another one took over answers false.
    unsigned runs_ = 0;
};
