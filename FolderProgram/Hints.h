#pragma once
// The folder-menu program's one-time hint after installation: a picture that tells how the folder menu
// opens, closable only after five seconds so that the user looks at it. Shown at most once per user and
// data folder (the flag lives in the folder menu's settings).
#include <windows.h>

#include <functional>
#include <string>

#include "Common/HintForm.h"

class TfrmFolderHints : public THintForm
{
  public:
    explicit TfrmFolderHints(Ui::TComponent *owner);

    Ui::TImage *imgFavorite = nullptr;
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
