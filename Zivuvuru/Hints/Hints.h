#pragma once
// The first-use hints: a modal picture that explains a feature the first time the user meets it,
// once per kind and user (the flags live in the settings, so a restart does not show it again).
#include <windows.h>

#include <functional>
#include <string>

#include "Common/HintForm.h"

// The kinds, each with its settings flag: HintWorkspace, HintSplit, HintFind, HintFavorite, HintFilter.
enum THintKind : int
{
    hkWorkspace = 0,
    hkSplit = 1,
    hkFind = 2,
    hkFavorite = 3,
    hkFilter = 4,
};

class TfrmHints : public THintForm
{
  public:
    explicit TfrmHints(Ui::TComponent *owner);

    Ui::TImage *imgWorkspace = nullptr;
    Ui::TImage *imgSplit = nullptr;
    Ui::TImage *imgFind = nullptr;
    Ui::TImage *imgFavorite = nullptr;
    Ui::TImage *imgFilter = nullptr;
};

// (namespaced: the workspace services' DisableHint(int) of OpenRoutines.h forwards here)
namespace ZivuvuruHints
{
// Shows the kind's hint modally the first time (DisableHint gives true), centred over form or, without
// one, on the screen; afterwards nothing.
void HintShow(Ui::TForm *form, int kind);
// True when the kind's hint was still due; marks it as shown and saves the settings when that changed.
// An unknown kind logs and gives false.
bool DisableHint(int kind);
// Marks every kind as shown (a user who has a workspace window knows the features).
void DisableAllHints();
} // namespace ZivuvuruHints

namespace HintsTesting
{
// The module whose RCDATA resources hold the pictures (null: the program file).
void SetPictureModule(HMODULE module);
// The hint form shown now, or null.
TfrmHints *ShownForm();
// Runs in place of the hint's modal loop (null: the modal loop); the form is freed afterwards.
void SetModalHook(std::function<void(TfrmHints &)> hook);
} // namespace HintsTesting
