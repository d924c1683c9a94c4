#pragma once
// The folder-menu program's one-time hint after installation: a picture that tells how the folder menu
// opens, closable only after five seconds so that the user looks at it. Shown at most once per user and
// data folder (the flag lives in the folder menu's settings).
#include <windows.h>

#include <functional>
#include <string>

#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TImage;
class TTimer;
} // namespace Ui

class TfrmFolderHints : public Ui::TForm
{
  public:
    explicit TfrmFolderHints(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TfrmFolderHints";
    }

    void btnOKClick();
    // One second of the countdown (Timer1's Tag holds the seconds left): the button shows them, then
    // "Got it" and can close the window.
    void Timer1Timer();

    Ui::TImage *imgFavorite = nullptr;
    Ui::TButton *btnOK = nullptr;
    Ui::TTimer *Timer1 = nullptr;
};

namespace FolderHints
{
enum : BYTE
{
    hkFavorite = 0,
};
// Shows the kind's hint modally when it is still due, centred over form or, without one, on the screen.
void HintShow(Ui::TForm *form, BYTE kind);
// True when the kind's hint was still due; marks it shown and saves the settings then. An unknown kind
// logs and gives false.
bool DisableHint(BYTE kind);
} // namespace FolderHints

namespace FolderHintsTesting
{
// The module whose RCDATA holds the picture (null: the program file).
void SetPictureModule(HMODULE module);
// The hint shown now, or null.
TfrmFolderHints *ShownForm();
// Runs in place of the modal loop (null: the modal loop); the form is freed afterwards.
void SetModalHook(std::function<void(TfrmFolderHints &)> hook);
// Runs in place of saving the settings (null: SaveFolderSettings).
void SetSaveHook(std::function<void()> hook);
} // namespace FolderHintsTesting
